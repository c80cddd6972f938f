// tavrixctl backup OUT.fwc: the keyboard's key maps and macros into a profile file ("-": to
// standard output).
#include "cli/CliTexts.h"
#include "cli/verbs/KeyboardSession.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "device/DeviceBridge.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileTransfer.h"

#include <array>
#include <ostream>

namespace tavrix::cli {

namespace {

class BackupVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        if (args.size() != 1) return usageError(context, "backup", "backup takes one OUT.fwc");
        const std::string& path = args.front();
        // Refused before the keyboard is read: a link, device node or pipe at the path is
        // never replaced.
        if (!checkOutputPath(context, path)) return kExitFailure;
        KeyboardSession session;
        if (const int code = openKeyboard(context, session); code != kExitOk) return code;
        if (session.info.activeProfile < 0) {
            context.err << "tavrixctl: the keyboard reports no active profile; nothing was "
                           "backed up\n";
            return kExitFailure;
        }
        const CliTexts texts;
        if (path == "-") return backupToStandardOutput(context, session, texts);
        if (dumpKeyboardToFile(*session.bridge, session.info.activeProfile, session.defaults, path,
                               texts) != 1) {
            // The dump tells only that it failed; an existing file at the path is unchanged.
            // A keyboard that no longer answers is told apart by asking it once more.
            std::array<std::uint8_t, device::kInfoBlockSize> block{};
            if (const int result = session.bridge->readInfoBlock(block);
                result != device::kResultSuccess)
                return context.transactionFailed("backup", result);
            if (!checkOutputPath(context, path)) return kExitFailure;
            context.err << "tavrixctl: backup failed: the keyboard's configuration could not be "
                           "read, or "
                        << path << " could not be written\n";
            return kExitFailure;
        }
        context.out << "Backed up the keyboard to " << path << "\n";
        return kExitOk;
    }

private:
    static int backupToStandardOutput(VerbContext& context, KeyboardSession& session,
                                      const CliTexts& texts) {
        const auto content = readKeyboardContent(*session.bridge, session.info.activeProfile,
                                                 session.defaults, texts);
        const auto image = content ? buildProfileImage(*content) : std::nullopt;
        if (!image) {
            std::array<std::uint8_t, device::kInfoBlockSize> block{};
            if (const int result = session.bridge->readInfoBlock(block);
                result != device::kResultSuccess)
                return context.transactionFailed("backup", result);
            context.err << "tavrixctl: backup failed: the keyboard's configuration could not be "
                           "read\n";
            return kExitFailure;
        }
        return writeOutputFile(context, "-", *image);
    }
};

} // namespace

std::unique_ptr<Verb> makeBackupVerb() {
    return std::make_unique<BackupVerb>();
}

} // namespace tavrix::cli
