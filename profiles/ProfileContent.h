// What a profile store and a profile file hold: the header block with the four key tables,
// the macro list and the texts of program-launch and text-block assignments.
//
// The same shape serves the live store, the snapshot a send works from, and a file being
// loaded, so loading can fill a fresh content and swap it in only when everything was good.
#pragma once

#include "keys/KeyAssignment.h"
#include "macros/MacroRecord.h"
#include "profiles/TextSlots.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

inline constexpr std::size_t kProfileFileHeaderSize = 32;
inline constexpr std::size_t kProfileInfoBlockSize = 32;
inline constexpr std::size_t kProfileTableCount = 4; // three on-board profiles and a spare
inline constexpr std::size_t kKeyRecordCount = kProfileTableCount * kAssignmentRows; // 2048
inline constexpr std::size_t kKeyTableOffset = kProfileFileHeaderSize + kProfileInfoBlockSize;
inline constexpr std::size_t kHeaderBlockSize =
    kKeyTableOffset + kProfileTableCount * kAssignmentTableBytes; // 32832
static_assert(kHeaderBlockSize == 32832);

// The first 32832 bytes of a profile file: file header, device information block, key tables.
struct HeaderBlock {
    std::array<std::uint8_t, kProfileFileHeaderSize> fileHeader{};
    std::array<std::uint8_t, kProfileInfoBlockSize> infoBlock{};
    std::array<AssignmentTable, kProfileTableCount> tables{};

    // Record i of the key table counts across all four tables (i = table * 512 + row).
    KeyAssignment& record(std::size_t i) {
        return tables[i / kAssignmentRows][i % kAssignmentRows];
    }
    const KeyAssignment& record(std::size_t i) const {
        return tables[i / kAssignmentRows][i % kAssignmentRows];
    }
};

static_assert(sizeof(HeaderBlock) == kHeaderBlockSize,
              "the header block mirrors the file's first bytes");
static_assert(offsetof(HeaderBlock, infoBlock) == kProfileFileHeaderSize);
static_assert(offsetof(HeaderBlock, tables) == kKeyTableOffset);

// Records of these kinds carry a text, kept in the text slot of the same index.
constexpr bool kindHasText(AssignmentKind kind) {
    return kind == AssignmentKind::LaunchProgram || kind == AssignmentKind::TextBlock;
}

struct ProfileContent {
    HeaderBlock header;
    std::vector<MacroRecord> macros;
    // A text without its terminator per launch/text record that has one.
    TextSlots texts;
    // Sum of the slot sizes; the size of the text area a writer produces.
    std::uint32_t textTotal = 0;

    void setText(std::size_t slot, std::u16string text);
    void clearText(std::size_t slot);
    void clearTexts();
};

} // namespace tavrix
