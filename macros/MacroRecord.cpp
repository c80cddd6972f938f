/*
 * Moves a macro record between memory and its fixed-size byte form, and reads and sets the name
 * held in its fixed array. Storing and loading mirror each other, so a field added to one must be
 * added to the other at the same offset. The name functions share one rule: a name ends at the
 * first zero unit or at the length limit.
 */
#include "macros/MacroRecord.h"

#include "base/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace tavrix {

namespace {

// Where the host's byte order is the file's, the record's memory is its byte form (the header
// pins every offset and the size), so it moves in one copy instead of 6,000 field copies.
constexpr bool kRecordIsByteForm = std::endian::native == std::endian::little;
// memcpy into a record is defined only for such types; a string or vector member would stop the
// build here.
static_assert(std::is_trivially_copyable_v<MacroRecord>);

} // namespace

void storeMacroRecord(const MacroRecord& record, std::span<std::uint8_t, kMacroRecordSize> out) {
    using namespace macro_record;
    // The field-by-field code below is compiled on every host, even where this branch returns
    // first.
    if constexpr (kRecordIsByteForm) {
        std::memcpy(out.data(), &record, out.size());
        return;
    }
    for (std::size_t i = 0; i < kMacroNameUnits; ++i)
        le::put16(out, kName + 2 * i, static_cast<std::uint16_t>(record.name[i]));
    out[kCycles] = record.cycles;
    out[kReserved0] = record.reserved0;
    le::put16(out, kIsNew, record.isNew);
    le::put16(out, kReserved1, record.reserved1);
    le::put16(out, kId, record.id);
    le::put16(out, kActionCount, record.actionCount);
    le::put16(out, kReserved2, record.reserved2);
    // Every slot is written, not just the first actionCount, so no old bytes remain in `out`.
    for (std::size_t i = 0; i < kMacroMaxActions; ++i) {
        const std::size_t at = kActions + i * kMacroActionSize;
        le::put32(out, at + action::kDelay, record.actions[i].delayMs);
        le::put16(out, at + action::kKey, record.actions[i].key);
        le::put16(out, at + action::kRelease, record.actions[i].release);
    }
}

MacroRecord loadMacroRecord(std::span<const std::uint8_t, kMacroRecordSize> bytes) {
    using namespace macro_record;
    MacroRecord record;
    // Values are taken as stored, without range checks. Code that walks the actions must limit
    // actionCount itself, as entryActions does.
    if constexpr (kRecordIsByteForm) {
        std::memcpy(&record, bytes.data(), bytes.size());
        return record;
    }
    for (std::size_t i = 0; i < kMacroNameUnits; ++i)
        record.name[i] = static_cast<char16_t>(le::get16(bytes, kName + 2 * i));
    record.cycles = bytes[kCycles];
    record.reserved0 = bytes[kReserved0];
    record.isNew = le::get16(bytes, kIsNew);
    record.reserved1 = le::get16(bytes, kReserved1);
    record.id = le::get16(bytes, kId);
    record.actionCount = le::get16(bytes, kActionCount);
    record.reserved2 = le::get16(bytes, kReserved2);
    for (std::size_t i = 0; i < kMacroMaxActions; ++i) {
        const std::size_t at = kActions + i * kMacroActionSize;
        record.actions[i].delayMs = le::get32(bytes, at + action::kDelay);
        record.actions[i].key = le::get16(bytes, at + action::kKey);
        record.actions[i].release = le::get16(bytes, at + action::kRelease);
    }
    return record;
}

// The search stops at the limit, so an array without a zero unit still gives a valid length.
std::size_t macroNameLength(const MacroRecord& record) {
    const auto end = record.name.begin() + kMacroNameMaxLength;
    return static_cast<std::size_t>(std::find(record.name.begin(), end, u'\0') -
                                    record.name.begin());
}

std::u16string macroName(const MacroRecord& record) {
    return std::u16string(record.name.data(), macroNameLength(record));
}

void setMacroName(MacroRecord& record, std::u16string_view name) {
    const std::size_t length = std::min(name.size(), kMacroNameMaxLength);
    // Clearing first removes the old tail: "Run" over "Macro 12" would otherwise read "Runro 12".
    // `name` must therefore not point into this record's own name.
    record.name.fill(u'\0');
    std::copy_n(name.begin(), length, record.name.begin());
}

} // namespace tavrix
