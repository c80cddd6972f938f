// The questions and messages of the model code, shown as message boxes and file dialogs of
// the main window. The model asks from its worker threads; the boxes open on the window's
// thread and the worker waits for the answer. Once the program closes, nothing is shown any
// more: messages are dropped, questions answered No (Cancel where offered) and file choices
// cancelled, so a worker never waits for a window that is going away. A message whose box is
// already open is not shown twice.
#pragma once

#include "base/Prompts.h"

#include <QString>
#include <atomic>
#include <set>

class QWidget;

namespace tavrix::app {

class WindowPrompts final : public Prompts {
public:
    explicit WindowPrompts(QWidget& window) : window_(window) {}

    void message(std::string_view text) override;
    bool ask(std::string_view text) override;
    Choice askWithCancel(std::string_view text, Choice preferred) override;
    std::optional<std::string> chooseFile(bool save, std::string_view pattern) override;

    void close() { closed_ = true; }

private:
    QWidget& window_;
    std::atomic<bool> closed_{false};
    // Window thread: the texts of the messages on the screen. The same message asked for
    // again (by another worker) while its box is open is not opened a second time.
    std::set<QString> shownMessages_;
};

} // namespace tavrix::app
