/*
 * Prepares a session for the verbs that work with user modes, and translates between on-screen
 * keys and their typed names. openUserModes fills the session in a fixed order: keyboard and
 * colours if needed, then texts and files, and last the modes, which are built from the files and
 * colours. Operations on the modes return a result code, which userModeRefusal sorts into file
 * troubles, answered here with a message, and everything else, left to the caller.
 */
#include "cli/verbs/UserModeSupport.h"

#include "cli/verbs/VerbArguments.h"
#include "keys/EnglishKeyNames.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramPaths.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace tavrix::cli {

namespace {

// The sizes are compared first because std::equal would otherwise read past a shorter b. The casts
// matter because tolower is undefined for negative char values.
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "D1" for the first extra key, "G1" for the first macro key.
std::string numbered(char letter, lighting::OnScreenKeyKind kind, int id) {
    // The number is the key's rank among the keys of its kind in table order, so the third extra
    // key gives "D3". Reordering the table would rename keys.
    int n = 0;
    for (const lighting::OnScreenKey& key : lighting::onScreenKeys()) {
        if (key.kind != kind) continue;
        ++n;
        if (key.id == id) break;
    }
    return std::string(1, letter) + std::to_string(n);
}

} // namespace

std::filesystem::path userModeDataFolder() {
    return platform::toPath(platform::DataPaths::current().folder);
}

std::filesystem::path userModeSkinFolder() {
    return std::filesystem::path(platform::executableFolder()) / "Skins";
}

int openUserModes(VerbContext& context, std::optional<int> profile, bool sends,
                  UserModeSession& session) {
    // The keyboard is opened to send, or to learn the active profile. Listing with a given profile
    // needs neither and works from the files alone.
    if (sends || !profile) {
        if (const int code = openLighting(context, profile, session.lighting); code != kExitOk)
            return code;
        profile = session.lighting.profile;
        // Possible only after openLighting has succeeded, since the bridge is dereferenced here.
        session.colours =
            std::make_unique<lighting::KeyColours>(*session.lighting.bridge, session.outlines);
    }
    session.profile = *profile;
    session.texts = std::make_unique<CliTexts>();
    session.files = std::make_unique<lighting::UserModeFiles>(
        userModeDataFolder(), userModeSkinFolder(), context.prompts, *session.texts);
    // A failed preparation ends the run only if the data folder is not there either; with the
    // folder in place the session goes on.
    if (!session.files->initUserModeFiles() &&
        !std::filesystem::is_directory(session.files->dataFolder())) {
        context.err << "tavrixctl: cannot make the folder " << session.files->dataFolder().string()
                    << "\n";
        return kExitFailure;
    }
    // modes stays null when the keyboard was not opened, so callers that use it must have passed
    // sends as true.
    if (session.colours)
        session.modes = std::make_unique<lighting::UserModes>(*session.files, *session.colours);
    return kExitOk;
}

std::string onScreenKeyName(const lighting::OnScreenKey& key) {
    using K = lighting::OnScreenKeyKind;
    switch (key.kind) {
    case K::Ordinary:
        return englishKeyName(key.code);
    case K::Extra:
        return numbered('D', key.kind, key.id);
    case K::MacroKey:
        return numbered('G', key.kind, key.id);
    case K::Fn:
        return "Fn";
    }
    // Reached only for a kind outside the four cases; the name is then empty.
    return {};
}

const lighting::OnScreenKey* onScreenKeyFromName(std::string_view name) {
    const auto keys = lighting::onScreenKeys();
    // Extra, macro and Fn keys are matched first by their generated names, so "g1" finds the first
    // macro key before any key name is looked up.
    for (const lighting::OnScreenKey& key : keys)
        if (key.kind != lighting::OnScreenKeyKind::Ordinary && sameWord(onScreenKeyName(key), name))
            return &key;
    const auto code = keyCodeFromEnglishName(name);
    if (!code) return nullptr;
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const lighting::OnScreenKey& k) {
        return k.kind == lighting::OnScreenKeyKind::Ordinary && k.code == *code;
    });
    // A valid key name can still have no button on screen; that gives nullptr as an unknown name
    // does.
    return it == keys.end() ? nullptr : &*it;
}

int damagedUserModeFile(VerbContext& context, const std::filesystem::path& path) {
    context.err << "tavrixctl: " << path.string()
                << " cannot be read as a user-mode file; nothing was sent and the keyboard "
                   "keeps its colours\n";
    return kExitFailure;
}

// Must be asked before a result is treated as the keyboard's answer. The damaged-file case reads
// session.modes, so it needs a session opened for sending.
std::optional<int> userModeRefusal(VerbContext& context, UserModeSession& session, int result) {
    if (result == lighting::kUserModeFileDamaged)
        return damagedUserModeFile(context, session.modes->damagedFile());
    if (result == lighting::kUserModeNotStored) {
        context.err << "tavrixctl: cannot write " << session.file().path().string()
                    << "; nothing was sent\n";
        return kExitFailure;
    }
    return std::nullopt;
}

std::optional<int> parseUserModeNumber(std::string_view text) {
    // The largest number accepted is one below the count: with ten modes "9" passes and "10" gives
    // nothing.
    const auto n = parseNumber(text, lighting::kUserModeCount - 1);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}

} // namespace tavrix::cli
