/*
 * Turns blocking calls from any thread into modal boxes and file dialogs on the window's thread.
 * Each public method first checks the closed flag, then hands a lambda to one helper that returns
 * only when the lambda has run. The lambdas can therefore capture the caller's arguments and write
 * the answer into its locals by reference.
 */
#include "app/WindowPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

namespace tavrix::app {

namespace {

// Runs `f` on the window's thread and waits for it.
template <typename F> void onWindowThread(QWidget& window, F f) {
    // A blocking queued call to the caller's own thread would deadlock, so the window's thread
    // runs `f` directly.
    if (QThread::currentThread() == window.thread())
        f();
    else
        QMetaObject::invokeMethod(&window, f, Qt::BlockingQueuedConnection);
}

QString toQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

void WindowPrompts::message(std::string_view text) {
    if (closed_) return;
    onWindowThread(window_, [&] {
        const QString shown = toQ(text);
        // The open box runs a nested event loop, so another worker's call can get here meanwhile.
        // If its text is already in the set, it returns at once without waiting for the first box.
        if (!shownMessages_.insert(shown).second) return;
        QMessageBox::information(&window_, QString(), shown, QMessageBox::Ok);
        shownMessages_.erase(shown);
    });
}

bool WindowPrompts::ask(std::string_view text) {
    if (closed_) return false;
    bool yes = false;
    onWindowThread(window_, [&] {
        // No is the default answer of every question.
        yes = QMessageBox::question(&window_, QString(), toQ(text),
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    });
    return yes;
}

Choice WindowPrompts::askWithCancel(std::string_view text, Choice preferred) {
    if (closed_) return Choice::Cancel;
    static constexpr struct {
        Choice choice;
        QMessageBox::StandardButton button;
    } kButtons[] = {{Choice::Yes, QMessageBox::Yes},
                    {Choice::No, QMessageBox::No},
                    {Choice::Cancel, QMessageBox::Cancel}};
    // Stays Cancel if `preferred` matches no row of the table.
    QMessageBox::StandardButton preferredButton = QMessageBox::Cancel;
    for (const auto& b : kButtons)
        if (b.choice == preferred) preferredButton = b.button;
    Choice answer = Choice::Cancel;
    onWindowThread(window_, [&] {
        // Escape and the title bar's close button answer Cancel.
        const auto pressed = QMessageBox::question(
            &window_, QString(), toQ(text),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, preferredButton);
        for (const auto& b : kButtons)
            if (b.button == pressed) answer = b.choice;
    });
    return answer;
}

std::optional<std::string> WindowPrompts::chooseFile(bool save, std::string_view pattern) {
    if (closed_) return std::nullopt;
    QString chosen;
    onWindowThread(window_, [&] {
        const QString filter = toQ(pattern);
        chosen = save ? QFileDialog::getSaveFileName(&window_, QString(), QString(), filter)
                      : QFileDialog::getOpenFileName(&window_, QString(), QString(), filter);
    });
    // A cancelled dialog returns an empty string, which becomes no choice rather than an empty
    // path.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

} // namespace tavrix::app
