// The main window's two dispatch tables: private messages (number, the tag its wParam must
// carry, handler) and commands (control or menu id, or a range of ids, to handler).
//
// Later parts of the program plug their handlers in by adding rows; the window itself only
// looks rows up. Plain C++ so the tables are tested without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavrix::app {

enum class DispatchResult {
    Handled,  // a row matched and its handler ran
    WrongTag, // the message is known but its wParam does not carry the tag: ignored
    Unknown,  // no row for this message or command
};

class MessageTable {
public:
    using Handler = std::function<void(std::uint64_t wParam, std::int64_t lParam)>;

    // A message whose wParam must equal `tag` (compared on its low 32 bits, as a window message
    // parameter carries it); any other wParam is ignored.
    void addTagged(std::uint32_t message, std::uint32_t tag, Handler handler);
    // A message that carries no tag: every wParam reaches the handler.
    void addUntagged(std::uint32_t message, Handler handler);
    // Replaces the handler of a message already in the table, keeping its tag rule; false when
    // the message has no row.
    bool replaceHandler(std::uint32_t message, Handler handler);

    DispatchResult dispatch(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) const;
    bool contains(std::uint32_t message) const { return rows_.count(message) != 0; }
    std::optional<std::uint32_t> tagOf(std::uint32_t message) const;

private:
    struct Row {
        std::optional<std::uint32_t> tag;
        Handler handler;
    };
    std::map<std::uint32_t, Row> rows_;
};

class CommandTable {
public:
    using Handler = std::function<void(int id)>;

    // One id, or every id of first..last. A single id wins over a range that covers it; a
    // later row for the same single id replaces the earlier one.
    void add(int id, Handler handler);
    void addRange(int first, int last, Handler handler);
    DispatchResult dispatch(int id) const;
    bool contains(int id) const;

private:
    const Handler* find(int id) const;
    struct Range {
        int first;
        int last;
        Handler handler;
    };
    std::map<int, Handler> single_;
    std::vector<Range> ranges_;
};

} // namespace tavrix::app
