// Profile files from anywhere. Every input is loaded into a store from memory, which must
// agree with the validity test, and what loads must build into an image that decodes to the
// same content. Each step decodes once: the load is the decode, and the build works on the
// store as a writer would. One input in kDeepShare is also decoded on its own, away from any
// store, and must give what the store holds; and one in kDeepShare goes through a real file:
// the validity test and the loader on the file must agree with the in-memory load, and a
// loaded store written back must load again to the same content. The file trip costs a folder,
// two writes and three reads, so doing it for every input would leave the decoder, the richest
// format of all, the least fuzzed.
#include "base/LittleEndian.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// One input in this many is decoded a second time on its own and goes through a file; the first
// one always does, so running a single input again (a crash's reproducer) takes every check.
constexpr unsigned kDeepShare = 64;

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

// Loads `bytes` into the shared store from memory and checks the build/re-decode property of
// what loads; with `deep`, also that a decode on its own gives what the store now holds, so a
// load cannot keep anything of what the store held before.
void checkImage(std::span<const std::uint8_t> bytes, bool deep) {
    tavrix::ProfileStore& store = sharedStore();
    std::lock_guard lock(store.lock);
    tavrix::ProfileFileProblem problem = tavrix::ProfileFileProblem::None;
    const int loaded = tavrix::loadProfileBytes(store, bytes, &problem);
    if (problem != tavrix::checkProfileImage(bytes)) std::abort();
    if (loaded != (problem == tavrix::ProfileFileProblem::None ? 1 : 0)) std::abort();
    if (!loaded) return;
    if (deep) {
        const auto parsed = tavrix::parseProfileImage(bytes);
        if (!parsed || !sameContent(store.content, *parsed)) std::abort();
    }

    // Building refreshes the content's header and text offsets, as writing a store does.
    const auto image = tavrix::buildProfileImage(store.content);
    if (!image) std::abort();
    const auto again = tavrix::parseProfileImage(*image);
    if (!again || !sameContent(store.content, *again)) std::abort();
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
    static unsigned inputs = 0;
    const bool deep = inputs++ % kDeepShare == 0;
    checkImage(bytes, deep);
    // Most mutations break the header checksum or total; a repaired copy lets the checks behind
    // the header (lengths, macro records, text offsets) see the same bytes. A fresh copy of
    // exactly `size` bytes each time, so AddressSanitizer sees any read past its end. Mutations
    // behind a sound header leave nothing to repair, and the same bytes need no second look.
    if (size >= tavrix::kHeaderBlockSize) {
        std::vector<std::uint8_t> repaired(data, data + size);
        const std::uint16_t macros =
            tavrix::le::get16(repaired, tavrix::profile_header::kMacroCount);
        const std::uint32_t text = tavrix::le::get32(repaired, tavrix::profile_header::kTextSize);
        const auto header =
            std::span<std::uint8_t>(repaired).first<tavrix::kProfileFileHeaderSize>();
        tavrix::refreshHeader(header, macros > 100 ? std::uint16_t{100} : macros, text,
                              repaired[tavrix::profile_header::kFlag] & 1);
        if (!std::equal(header.begin(), header.end(), data)) checkImage(repaired, deep);
    }
    if (deep) checkFileTrip(bytes);
    return 0;
}
