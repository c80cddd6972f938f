#include "keys/KeyAssignment.h"

#include "base/LittleEndian.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace tavrix {

namespace {

// Byte offsets of the record's fields in its file form.
constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kTagOffset = 2;
constexpr std::size_t kValueOffset = 4;
constexpr std::size_t kMarkOffset = 8;
constexpr std::size_t kReservedOffset = 12;

} // namespace

void resetAssignmentTable(AssignmentTable& table) {
    table.fill(KeyAssignment{});
    for (KeyRow row = kMacroKeySlotFirstRow; row < kMacroKeySlotFirstRow + kMacroKeySlotCount;
         ++row)
        table[row].tag = macroKeyTag(row);
}

KeyAssignment readKeyAssignment(std::span<const std::uint8_t, kKeyAssignmentBytes> bytes) {
    KeyAssignment record;
    record.kind = static_cast<AssignmentKind>(le::get16(bytes, kKindOffset));
    record.tag = le::get16(bytes, kTagOffset);
    record.value = le::get32(bytes, kValueOffset);
    record.mark = le::get32(bytes, kMarkOffset);
    record.reserved = le::get32(bytes, kReservedOffset);
    return record;
}

void writeKeyAssignment(const KeyAssignment& record,
                        std::span<std::uint8_t, kKeyAssignmentBytes> bytes) {
    le::put16(bytes, kKindOffset, static_cast<std::uint16_t>(record.kind));
    le::put16(bytes, kTagOffset, record.tag);
    le::put32(bytes, kValueOffset, record.value);
    le::put32(bytes, kMarkOffset, record.mark);
    le::put32(bytes, kReservedOffset, record.reserved);
}

// Where the host's byte order is the file's, a record's memory is its byte form (the header
// pins every offset and the size), so a whole table moves in one copy; decoding a profile
// touches 2,048 records and this is most of its work.
constexpr bool kTableIsByteForm = std::endian::native == std::endian::little;
static_assert(std::is_trivially_copyable_v<KeyAssignment>);
static_assert(sizeof(AssignmentTable) == kAssignmentTableBytes);

void readAssignmentTable(AssignmentTable& table,
                         std::span<const std::uint8_t, kAssignmentTableBytes> bytes) {
    if constexpr (kTableIsByteForm) {
        std::memcpy(table.data(), bytes.data(), bytes.size());
        return;
    }
    for (std::size_t row = 0; row < table.size(); ++row)
        table[row] = readKeyAssignment(
            bytes.subspan(row * kKeyAssignmentBytes).first<kKeyAssignmentBytes>());
}

void writeAssignmentTable(const AssignmentTable& table,
                          std::span<std::uint8_t, kAssignmentTableBytes> bytes) {
    if constexpr (kTableIsByteForm) {
        std::memcpy(bytes.data(), table.data(), bytes.size());
        return;
    }
    for (std::size_t row = 0; row < table.size(); ++row)
        writeKeyAssignment(table[row],
                           bytes.subspan(row * kKeyAssignmentBytes).first<kKeyAssignmentBytes>());
}

} // namespace tavrix
