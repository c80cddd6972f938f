#include "profiles/ProfileTransfer.h"

#include "base/Prompts.h"
#include "base/TextLookup.h"
#include "device/DeviceBridge.h"
#include "keys/KeyMapSend.h"
#include "macros/MacroBlock.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreMacroList.h"

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace tavrix {

namespace {

// The key-map send's writes, carried out by the bridge's builders, keeping the result of the
// first one that failed.
class BridgeKeyMapDevice : public KeyMapDevice {
public:
    explicit BridgeKeyMapDevice(device::DeviceBridge& bridge) : bridge_(bridge) {}
    int beginAccess() override { return note(bridge_.beginAccess()); }
    int writeMacroMemory(std::span<const std::uint8_t> block) override {
        return note(bridge_.writeMacroMemory(block));
    }
    int writeKeyMap(int profile, std::span<const std::uint8_t, kKeyMapBlockBytes> map) override {
        return note(bridge_.writeKeyMap(map, profile));
    }
    int endAccess() override { return note(bridge_.endAccess()); }

    device::DeviceResult firstFailure = device::kResultSuccess;

private:
    int note(int result) {
        if (result != device::kResultSuccess && firstFailure == device::kResultSuccess)
            firstFailure = result;
        return result;
    }
    device::DeviceBridge& bridge_;
};

constexpr int kLastDumpableProfile = 3;

} // namespace

std::optional<KeyboardInfo> readKeyboardInfo(device::DeviceBridge& bridge,
                                             device::DeviceResult* result) {
    std::array<std::uint8_t, device::kInfoBlockSize> block{};
    const device::DeviceResult read = bridge.readInfoBlock(block);
    if (result) *result = read;
    if (read != device::kResultSuccess) return std::nullopt;
    KeyboardInfo info;
    const int active = block[kInfoActiveProfileByte];
    info.activeProfile = active < kOnBoardProfiles ? active : -1;
    info.macroCapacity = block[kInfoMacroCapacityByte] * kMacroCapacityUnit;
    return info;
}

std::unique_ptr<ProfileContent> readKeyboardContent(device::DeviceBridge& bridge, int activeProfile,
                                                    const DefaultMatrix& defaults,
                                                    const TextLookup& texts) {
    if (activeProfile < 0 || activeProfile > kLastDumpableProfile) return nullptr;
    try {
        std::array<KeyMapBlock, kOnBoardProfiles> maps{};
        for (int p = 0; p < kOnBoardProfiles; ++p) {
            std::array<std::uint8_t, kKeyMapBlockBytes> bytes{};
            if (bridge.readKeyMap(bytes, p) != device::kResultSuccess) return nullptr;
            maps[static_cast<std::size_t>(p)] = readKeyMapBlock(bytes);
        }
        const std::optional<MacroBlockRead> read = readMacroBlock(bridge);
        if (!read) return nullptr;
        // A block that does not hold together is a failed read, not a list to half-believe.
        std::optional<std::vector<MacroRecord>> macros = parseMacroBlock(read->block, texts);
        if (!macros) return nullptr;

        // Zero-filled like a fresh file image: table 3 and the texts stay empty.
        auto content = std::make_unique<ProfileContent>();
        content->header.infoBlock = kProfileFileInfoBlock;
        for (int p = 0; p < kOnBoardProfiles; ++p)
            decodeKeyMap(content->header.tables[static_cast<std::size_t>(p)],
                         maps[static_cast<std::size_t>(p)], defaults);
        content->macros = std::move(*macros);
        refreshHeader(content->header.fileHeader,
                      static_cast<std::uint16_t>(content->macros.size()), 0, 0);
        return content;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int dumpKeyboardToFile(device::DeviceBridge& bridge, int activeProfile,
                       const DefaultMatrix& defaults, const std::string& path,
                       const TextLookup& texts, FileWriteSeam* seam) {
    try {
        const auto content = readKeyboardContent(bridge, activeProfile, defaults, texts);
        if (!content) return 0;
        const auto image = buildProfileImage(*content);
        if (!image) return 0;
        return writeFileBytesAtomically(path, *image, seam) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int reloadFromKeyboard(ProfileStore& store, device::DeviceBridge& bridge, int activeProfile,
                       const DefaultMatrix& defaults, const std::string& cachePath,
                       const TextLookup& texts, bool* fromKeyboard, FileWriteSeam* seam) {
    // The image is what the cache file holds once the dump succeeded, so the store is loaded
    // from it rather than from a second read of the file just written.
    std::optional<std::vector<std::uint8_t>> image;
    try {
        if (activeProfile >= 0) {
            if (const auto content = readKeyboardContent(bridge, activeProfile, defaults, texts))
                image = buildProfileImage(*content);
        }
    } catch (const std::bad_alloc&) {
        image.reset();
    }
    // Attaching the keyboard the cache was last written from dumps the very bytes the file
    // holds; the atomic write then leaves the file as it is.
    const bool cached = image && writeFileBytesAtomically(cachePath, *image, seam);
    std::lock_guard lock(store.lock);
    const bool loaded = cached && loadProfileBytes(store, *image);
    if (!loaded) initStore(store);
    if (fromKeyboard) *fromKeyboard = loaded;
    return 1;
}

void keepEditsOver(ProfileContent& keyboard, const ProfileContent& edited, int editedProfile) {
    if (editedProfile < 0 || editedProfile >= kOnBoardProfiles) editedProfile = 0;
    const auto table = static_cast<std::size_t>(editedProfile);
    keyboard.header.tables[table] = edited.header.tables[table];
    keyboard.macros = edited.macros;
    // The texts belong to their records: those of the kept table come along, the rest stay
    // the keyboard's (which keeps none).
    const std::size_t first = table * kAssignmentRows;
    for (std::size_t slot = first; slot < first + kAssignmentRows; ++slot) {
        if (const TextSlot text = edited.texts[slot])
            keyboard.setText(slot, *text);
        else
            keyboard.clearText(slot);
    }
    refreshHeader(keyboard.header.fileHeader, static_cast<std::uint16_t>(keyboard.macros.size()),
                  keyboard.textTotal, 0);
}

int sendToKeyboard(ProfileStore& store, bool allProfiles, device::DeviceBridge& bridge,
                   const KeyboardInfo& info, const DefaultMatrix& defaults, Prompts& prompts,
                   const TextLookup& texts, device::DeviceResult* firstFailure) {
    if (firstFailure) *firstFailure = device::kResultSuccess;
    try {
        std::lock_guard storeLock(store.lock);
        const auto snapshotLock = takeSendSnapshot(store);
        const SendSnapshot& snapshot = store.snapshot;

        const MacroBlockSizes sizes = macroBlockSizes(snapshot);
        KeyMapSendInput input;
        input.tables = snapshot.header.tables;
        input.defaults = &defaults;
        input.activeProfile = info.activeProfile;
        input.macroSpace = {sizes.full, sizes.bare, info.macroCapacity};
        input.buildMacroBlock =
            [&snapshot, &sizes](bool withNames) -> std::optional<std::vector<std::uint8_t>> {
            try {
                std::vector<std::uint8_t> block(withNames ? sizes.full : sizes.bare);
                if (!buildMacroBlock(snapshot, block, withNames)) return std::nullopt;
                return block;
            } catch (const std::bad_alloc&) {
                return std::nullopt;
            }
        };
        input.macroIndexOfId = [&store](std::uint32_t id) {
            return static_cast<std::size_t>(macroIndexOfId(store, id));
        };
        BridgeKeyMapDevice device(bridge);
        const bool sent = encodeKeyMaps(allProfiles, input, device, prompts, texts);
        if (firstFailure) *firstFailure = device.firstFailure;
        return sent ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

RestoreOutcome restoreFromBackup(ProfileStore& store, const std::string& path,
                                 const std::string* cachePath, device::DeviceBridge& bridge,
                                 const KeyboardInfo& info, const DefaultMatrix& defaults,
                                 Prompts& prompts, const TextLookup& texts, FileWriteSeam* seam) {
    RestoreOutcome outcome;
    outcome.validation = validateProfileFile(path, prompts, texts);
    if (!outcome.validation) {
        prompts.message(texts.text("MAIN_PROMPT_INPORT"));
        return outcome;
    }
    // The file goes to the keyboard from a copy of its own: the store (what the window shows)
    // and the cache take it only once the keyboard holds all of it, so a send cut short never
    // leaves them showing a configuration the keyboard does not have.
    std::unique_ptr<ProfileStore> incoming;
    try {
        incoming = std::make_unique<ProfileStore>();
    } catch (const std::bad_alloc&) {
        return outcome;
    }
    initStore(*incoming);
    std::lock_guard lock(store.lock);
    {
        std::lock_guard incomingLock(incoming->lock);
        outcome.loaded = static_cast<bool>(loadProfileFile(*incoming, path));
    }
    if (!outcome.loaded) return outcome; // changed between the check and the load
    outcome.sent = sendToKeyboard(*incoming, true, bridge, info, defaults, prompts, texts,
                                  &outcome.firstFailure);
    if (outcome.sent != 1) return outcome;
    {
        std::lock_guard incomingLock(incoming->lock);
        store.content = std::move(incoming->content);
    }
    outcome.stored = true;
    if (cachePath) outcome.cacheSaved = saveProfileCache(store, false, *cachePath, seam);
    return outcome;
}

} // namespace tavrix
