// Profile files from anywhere. Every input is checked and decoded in memory, loaded into a
// store from memory, and what decodes must build into an image that decodes to the same
// content. One input in kFileShare also goes through a real file: the validity test and the
// loader on the file must agree with the in-memory load, and a loaded store written back must
// load again to the same content. The file trip costs a folder, two writes and three reads, so
// doing it for every input would leave the decoder, the richest format of all, the least
// fuzzed.
#include "base/LittleEndian.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// One input in this many goes through a file; the first one always does, so running a single
// input again (a crash's reproducer) takes the file trip too.
constexpr unsigned kFileShare = 64;

bool sameContent(const tavrix::ProfileContent& a, const tavrix::ProfileContent& b) {
    if (a.header.tables != b.header.tables || a.macros.size() != b.macros.size() ||
        a.texts != b.texts)
        return false;
    for (std::size_t i = 0; i < a.macros.size(); ++i) {
        const auto& x = a.macros[i];
        const auto& y = b.macros[i];
        if (x.name != y.name || x.id != y.id || x.cycles != y.cycles ||
            x.actionCount != y.actionCount)
            return false;
    }
    return true;
}

// A store kept from input to input: loading must replace all of it or none of it, whatever it
// held before.
tavrix::ProfileStore& sharedStore() {
    static const std::unique_ptr<tavrix::ProfileStore> store = [] {
        auto fresh = std::make_unique<tavrix::ProfileStore>();
        tavrix::initStore(*fresh);
        return fresh;
    }();
    return *store;
}

// Decodes `bytes` in memory, loads them into the shared store from memory, and checks the
// build/re-decode property of what decodes.
void checkImage(std::span<const std::uint8_t> bytes) {
    tavrix::ProfileFileProblem problem = tavrix::ProfileFileProblem::None;
    std::optional<tavrix::ProfileContent> parsed = tavrix::parseProfileImage(bytes, &problem);
    if (parsed.has_value() !=
        (tavrix::checkProfileImage(bytes) == tavrix::ProfileFileProblem::None))
        std::abort();

    tavrix::ProfileStore& store = sharedStore();
    std::lock_guard lock(store.lock);
    if (tavrix::loadProfileBytes(store, bytes) != (parsed ? 1 : 0)) std::abort();
    if (!parsed) return;
    if (!sameContent(store.content, *parsed)) std::abort();

    tavrix::ProfileContent copy = *parsed;
    const auto image = tavrix::buildProfileImage(copy);
    if (!image) std::abort();
    const auto again = tavrix::parseProfileImage(*image);
    if (!again || !sameContent(copy, *again)) std::abort();
}

// The file-level validity test and loader on the same bytes, and a write back of what loads.
void checkFileTrip(std::span<const std::uint8_t> bytes) {
    const tavrix::testsupport::TempFolder folder;
    const std::string path = folder.file("input.fwc").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    tavrix::testsupport::RecordingPrompts prompts;
    tavrix::testsupport::FakeTexts texts;
    texts.texts.clear();
    texts.missing = "bad file %s %d %n"; // a translation must never reach printf as a format
    const int valid = tavrix::validateProfileFile(path, prompts, texts);
    auto store = std::make_unique<tavrix::ProfileStore>();
    tavrix::initStore(*store);
    std::lock_guard lock(store->lock);
    const int loaded = tavrix::loadProfileFile(*store, path);
    if (valid != loaded) std::abort();
    if (loaded != (tavrix::checkProfileImage(bytes) == tavrix::ProfileFileProblem::None ? 1 : 0))
        std::abort();
    if (!loaded) return;

    const std::string back = folder.file("back.fwc").string();
    if (!tavrix::writeProfileFile(*store, false, back)) std::abort();
    auto reloaded = std::make_unique<tavrix::ProfileStore>();
    tavrix::initStore(*reloaded);
    std::lock_guard reloadedLock(reloaded->lock);
    if (tavrix::loadProfileFile(*reloaded, back) != 1) std::abort();
    if (!sameContent(store->content, reloaded->content)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkImage(bytes);
    // Most mutations break the header checksum or total; a repaired copy lets the checks behind
    // the header (lengths, macro records, text offsets) see the same bytes.
    if (size >= tavrix::kHeaderBlockSize) {
        std::vector<std::uint8_t> repaired(data, data + size);
        const std::uint16_t macros =
            tavrix::le::get16(repaired, tavrix::profile_header::kMacroCount);
        const std::uint32_t text = tavrix::le::get32(repaired, tavrix::profile_header::kTextSize);
        tavrix::refreshHeader(std::span<std::uint8_t>(repaired).first<32>(),
                              macros > 100 ? std::uint16_t{100} : macros, text,
                              repaired[tavrix::profile_header::kFlag] & 1);
        checkImage(repaired);
    }

    static unsigned inputs = 0;
    if (inputs++ % kFileShare == 0) checkFileTrip(bytes);
    return 0;
}
