// tavrixctl usermode [--profile N] [list | select M | rename M NAME]: the ten user lighting
// modes of a profile. `select` does what choosing a user mode in the window's list does: it
// becomes the current one and its colours go to the keyboard. `rename` stores a new name.
#include "cli/verbs/UserModeSupport.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

using namespace lighting;

// Works from the user-mode file alone. The names are collected first so that both output forms
// show the same data.
int list(VerbContext& context, UserModeSession& session) {
    UserModeFile& file = session.file();
    const int current = file.presentMode();
    std::vector<std::string> names;
    for (int n = 0; n < kUserModeCount; ++n)
        names.push_back(file.name(n));
    if (context.options.json) {
        context.out << nlohmann::json{{"profile", session.profile},
                                      {"current", current},
                                      {"names", names}}
                           .dump()
                    << "\n";
        return kExitOk;
    }
    context.out << "Profile " << session.profile << " user modes:\n";
    // The star marks the current mode; the others get two spaces so that the numbers line up.
    for (int n = 0; n < kUserModeCount; ++n)
        context.out << (n == current ? "* " : "  ") << n << " "
                    << names[static_cast<std::size_t>(n)] << "\n";
    return kExitOk;
}

// Sorts the arguments into an optional profile and plain words, checks the words completely, and
// only then opens the session. From there each action has its own path: list and rename need just
// the file, select also the keyboard.
class UserModeVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::optional<int> profile;
        std::vector<std::string> words;
        for (std::size_t i = 0; i < args.size(); ++i) {
            int usage = kExitOk;
            if (takeProfileOption(context, "usermode", args, i, profile, usage)) {
                if (usage != kExitOk) return usage;
            } else {
                // Words keep their order wherever --profile stands, so "select --profile 1 4"
                // leaves "select" and "4".
                words.push_back(args[i]);
            }
        }
        // No words at all means list, also when a profile was given.
        const std::string action = words.empty() ? "list" : words[0];
        std::optional<int> mode;
        if (action == "list") {
            if (words.size() > 1) return usageError(context, "usermode", "list takes nothing more");
        } else if (action == "select") {
            // The count is tested first so that words[1] exists when it is read. The assignment
            // inside the condition keeps the parsed mode for later.
            if (words.size() != 2 || !(mode = parseUserModeNumber(words[1])))
                return usageError(context, "usermode", "select takes a user mode 0..9");
        } else if (action == "rename") {
            // The name must be a single argument: rename 3 Night blue makes four words and is
            // refused, while "Night blue" in quotes is accepted.
            if (words.size() != 3 || !(mode = parseUserModeNumber(words[1])))
                return usageError(context, "usermode", "rename takes a user mode 0..9 and a name");
        } else {
            return usageError(context, "usermode", "unknown action '" + action + "'");
        }

        UserModeSession session;
        // Only select asks to send. This makes session.modes available to it below; the other two
        // actions must not rely on it.
        if (const int code = openUserModes(context, profile, action == "select", session);
            code != kExitOk)
            return code;
        if (action == "list") return list(context, session);
        if (action == "rename") {
            // The file's own explanation is preferred; when problem() is empty, the failure is
            // reported as a file that could not be written.
            if (!session.file().setName(*mode, words[2])) {
                const std::string why = session.file().problem();
                context.err << "tavrixctl: "
                            << (why.empty() ? "cannot write " + session.file().path().string()
                                            : why)
                            << "\n";
                return kExitFailure;
            }
            // The name is taken from the file object again, so the message shows what it now
            // holds, not what was typed.
            context.out << "User mode " << *mode << " of profile " << session.profile
                        << " renamed \"" << session.file().name(*mode) << "\"\n";
            return kExitOk;
        }
        // The result may be a user-mode code or the keyboard's answer. Refusals are sorted out
        // first, because transactionFailed would report a damaged or unwritable file as a failed
        // transfer.
        const int result = session.modes->chooseUserMode(*mode);
        if (const auto refused = userModeRefusal(context, session, result)) return *refused;
        if (result != device::kResultSuccess)
            return context.transactionFailed("sending the key colours", result);
        context.out << "User mode " << *mode << " \"" << session.file().name(*mode)
                    << "\" selected on profile " << session.profile << "\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeUserModeVerb() {
    return std::make_unique<UserModeVerb>();
}

} // namespace tavrix::cli
