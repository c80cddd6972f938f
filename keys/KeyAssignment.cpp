#include "keys/KeyAssignment.h"

namespace tavrix {

namespace {

std::uint16_t readLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void writeLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void writeLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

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
    record.kind = static_cast<AssignmentKind>(readLe16(bytes.data() + kKindOffset));
    record.tag = readLe16(bytes.data() + kTagOffset);
    record.value = readLe32(bytes.data() + kValueOffset);
    record.mark = readLe32(bytes.data() + kMarkOffset);
    record.reserved = readLe32(bytes.data() + kReservedOffset);
    return record;
}

void writeKeyAssignment(const KeyAssignment& record,
                        std::span<std::uint8_t, kKeyAssignmentBytes> bytes) {
    writeLe16(bytes.data() + kKindOffset, static_cast<std::uint16_t>(record.kind));
    writeLe16(bytes.data() + kTagOffset, record.tag);
    writeLe32(bytes.data() + kValueOffset, record.value);
    writeLe32(bytes.data() + kMarkOffset, record.mark);
    writeLe32(bytes.data() + kReservedOffset, record.reserved);
}

void readAssignmentTable(AssignmentTable& table,
                         std::span<const std::uint8_t, kAssignmentTableBytes> bytes) {
    for (std::size_t row = 0; row < table.size(); ++row)
        table[row] = readKeyAssignment(
            bytes.subspan(row * kKeyAssignmentBytes).first<kKeyAssignmentBytes>());
}

void writeAssignmentTable(const AssignmentTable& table,
                          std::span<std::uint8_t, kAssignmentTableBytes> bytes) {
    for (std::size_t row = 0; row < table.size(); ++row)
        writeKeyAssignment(table[row],
                           bytes.subspan(row * kKeyAssignmentBytes).first<kKeyAssignmentBytes>());
}

} // namespace tavrix
