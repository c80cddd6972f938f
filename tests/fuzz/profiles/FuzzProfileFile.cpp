// Profile files from anywhere. Every input is loaded into a store from memory: a refusal must
// name the problem the validity test finds, and what loads must build into an image that
// decodes to the same content. One input in kDeepShare is also decoded on its own, away from
// any store, and must give what the store holds; and goes through a real file: the validity
// test and the loader on the file must agree with the in-memory load, and a loaded store
// written back must load again to the same content. The file trip costs a folder, two writes
// and three reads, so doing it for every input would leave the decoder, the richest format of
// all, the least fuzzed.
//
// Most byte changes break the header's checksum or total, and a file with a broken header
// never reaches the checks behind it (lengths, macro records, text offsets). So the mutator
// repairs the header of one mutated input in two, in place: each input is checked once, and
// the input libFuzzer keeps, and hands back for a crash, is the very one that was checked.
#include "base/LittleEndian.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// One input in this many is decoded a second time on its own and goes through a file; the first
// one always does, so running a single input again (a crash's reproducer) takes every check.
// At one in 64 the file trip (a folder, two writes, three reads) still took a tenth of the time.
constexpr unsigned kDeepShare = 256;

// Tables and texts compared as the plain values they are: the harness's own comparisons tell
// the fuzzer nothing about the input, so they need not be walked field by field.
bool sameContent(const tavrix::ProfileContent& a, const tavrix::ProfileContent& b) {
    static_assert(sizeof(a.header.tables) ==
                  tavrix::kProfileTableCount * tavrix::kAssignmentTableBytes);
    if (std::memcmp(a.header.tables.data(), b.header.tables.data(), sizeof(a.header.tables)) != 0 ||
        a.macros.size() != b.macros.size() || a.texts != b.texts)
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
// load cannot keep anything of what the store held before. True when the bytes loaded.
bool checkImage(std::span<const std::uint8_t> bytes, bool deep) {
    tavrix::ProfileStore& store = sharedStore();
    std::lock_guard lock(store.lock);
    const tavrix::ProfileFileOutcome<void> loaded = tavrix::loadProfileBytes(store, bytes);
    if (!loaded) {
        // A refusal says why, and for the same reason as the validity test.
        if (loaded.problem().kind == tavrix::ProfileFileProblem::None ||
            loaded.problem().message.empty() ||
            loaded.problem().kind != tavrix::checkProfileImage(bytes))
            std::abort();
        return false;
    }
    if (deep) {
        if (tavrix::checkProfileImage(bytes) != tavrix::ProfileFileProblem::None) std::abort();
        const auto parsed = tavrix::parseProfileImage(bytes);
        if (!parsed || !sameContent(store.content, *parsed)) std::abort();
    }

    // Building refreshes the content's header and text offsets, as writing a store does.
    const auto image = tavrix::buildProfileImage(store.content);
    if (!image) std::abort();
    // A file already in the form the writer gives comes back byte for byte, and those bytes
    // were decoded by the load above; only an image the writer changed needs decoding again.
    if (image->size() == bytes.size() &&
        std::memcmp(image->data(), bytes.data(), bytes.size()) == 0)
        return true;
    const auto again = tavrix::parseProfileImage(*image);
    if (!again || !sameContent(store.content, *again)) std::abort();
    return true;
}

// The file-level validity test and loader on the same bytes, and a write back of what loads.
void checkFileTrip(std::span<const std::uint8_t> bytes, bool loadedFromMemory) {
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
    const auto valid = tavrix::validateProfileFile(path, prompts, texts);
    auto store = std::make_unique<tavrix::ProfileStore>();
    tavrix::initStore(*store);
    std::lock_guard lock(store->lock);
    const auto loaded = tavrix::loadProfileFile(*store, path);
    if (static_cast<bool>(valid) != static_cast<bool>(loaded) ||
        valid.problem().kind != loaded.problem().kind)
        std::abort();
    if (static_cast<bool>(loaded) != loadedFromMemory) std::abort();
    if (!loaded) return;

    const std::string back = folder.file("back.fwc").string();
    if (!tavrix::writeProfileFile(*store, false, back)) std::abort();
    auto reloaded = std::make_unique<tavrix::ProfileStore>();
    tavrix::initStore(*reloaded);
    std::lock_guard reloadedLock(reloaded->lock);
    if (!tavrix::loadProfileFile(*reloaded, back)) std::abort();
    if (!sameContent(store->content, reloaded->content)) std::abort();
}

// Sets the header's counts, total, flag and checksum to agree with each other, keeping the
// macro count (at most 100) and the text size the mutation left.
void repairHeader(std::uint8_t* data) {
    const std::span<std::uint8_t, tavrix::kProfileFileHeaderSize> header(
        data, tavrix::kProfileFileHeaderSize);
    const std::uint16_t macros = tavrix::le::get16(header, tavrix::profile_header::kMacroCount);
    const std::uint32_t text = tavrix::le::get32(header, tavrix::profile_header::kTextSize);
    tavrix::refreshHeader(header, macros > 100 ? std::uint16_t{100} : macros, text,
                          header[tavrix::profile_header::kFlag] & 1);
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (size >= tavrix::kHeaderBlockSize && (seed & 1) != 0) repairHeader(data);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    static unsigned inputs = 0;
    const bool deep = inputs++ % kDeepShare == 0;
    const bool loaded = checkImage(bytes, deep);
    if (deep) checkFileTrip(bytes, loaded);
    return 0;
}
