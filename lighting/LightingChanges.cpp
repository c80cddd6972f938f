#include "lighting/LightingChanges.h"

#include "lighting/LightingModes.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tavrix::lighting {

namespace {

// Where the bytes of one field write come from.
enum class Source {
    Argument,          // the argument as one byte
    FiveMinusArgument, // 5 - the argument (the speed slider runs the other way)
    DirectionByte,     // 0xFF for argument 0, 0x00 for argument 1
    MulticolourFlag,   // the shown multicolour flag as 0 or 1
    Zero,              // one 0 byte
    ArgumentColour,    // the argument as a colour: R, G, B
    DefaultBytes,      // the 35 default bytes
};

// When a write of a row is sent.
enum class When {
    Always,
    ModeWritesMulticolour, // the chosen mode is one whose choice also writes byte 4
};

struct WriteSpec {
    std::size_t offset;
    std::array<Source, 2> sources; // the bytes in order: the first sourceCount of them
    std::size_t sourceCount;
    When when;
};

struct ChangeRow {
    LightingChange change;
    std::string_view name;
    std::uint32_t maxArgument;
    bool knownModeOnly;              // the argument is a mode number that must be in the mode table
    bool skipWhenUnchanged;          // a slider: the byte it would write is already there
    std::array<WriteSpec, 2> writes; // a write without sources is unused
};

constexpr WriteSpec kNone{0, {Source::Zero, Source::Zero}, 0, When::Always};

constexpr WriteSpec one(std::size_t offset, Source source, When when = When::Always) {
    return {offset, {source, Source::Zero}, 1, when};
}

// Byte 4 and the colour are neighbours: one write carries 0 (multicolour off) and R, G, B.
constexpr WriteSpec kColourWrite{
    kFieldMulticolour, {Source::Zero, Source::ArgumentColour}, 2, When::Always};

// clang-format off
constexpr ChangeRow kChanges[] = {
    // change                        name           max              mode   slider  writes
    {LightingChange::Mode,          "mode",        0xFF,            true,  false, {one(kFieldMode, Source::Argument),
                                                                                   one(kFieldMulticolour, Source::MulticolourFlag,
                                                                                       When::ModeWritesMulticolour)}},
    {LightingChange::Brightness,    "brightness",  kMaxBrightness,  false, true,  {one(kFieldBrightness, Source::Argument), kNone}},
    {LightingChange::Speed,         "speed",       kMaxSpeed,       false, true,  {one(kFieldSpeed, Source::FiveMinusArgument), kNone}},
    {LightingChange::Direction,     "direction",   1,               false, false, {one(kFieldDirection, Source::DirectionByte), kNone}},
    {LightingChange::Multicolour,   "multicolour", 1,               false, false, {one(kFieldMulticolour, Source::Argument), kNone}},
    {LightingChange::EffectColour,  "colour",      0xFFFFFF,        false, false, {kColourWrite, kNone}},
    {LightingChange::ReportRate,    "rate",        kMaxReportRate,  false, false, {one(kFieldReportRate, Source::Argument), kNone}},
    {LightingChange::FixedColour,   "fixed",       kMaxFixedColour, false, false, {one(kFieldFixedColour, Source::Argument), kNone}},
    {LightingChange::Defaults,      "defaults",    0xFFFFFFFF,      false, false, {one(0, Source::DefaultBytes), kNone}},
};
// clang-format on

const ChangeRow& rowOf(LightingChange change) {
    return *std::find_if(std::begin(kChanges), std::end(kChanges),
                         [change](const ChangeRow& row) { return row.change == change; });
}

void appendSource(std::vector<std::uint8_t>& out, Source source, std::uint32_t argument,
                  const LightingRecord& shown) {
    switch (source) {
    case Source::Argument:
        out.push_back(static_cast<std::uint8_t>(argument));
        break;
    case Source::FiveMinusArgument:
        out.push_back(static_cast<std::uint8_t>(kMaxSpeed - static_cast<int>(argument)));
        break;
    case Source::DirectionByte:
        out.push_back(argument == 0 ? kDirectionFirst : kDirectionSecond);
        break;
    case Source::MulticolourFlag:
        out.push_back(shown.multicolour() ? 1 : 0);
        break;
    case Source::Zero:
        out.push_back(0);
        break;
    case Source::ArgumentColour: {
        const auto rgb = colourBytes(argument);
        out.insert(out.end(), rgb.begin(), rgb.end());
        break;
    }
    case Source::DefaultBytes:
        out.insert(out.end(), defaultRecordBytes().begin(), defaultRecordBytes().end());
        break;
    }
}

} // namespace

ChangePlan planChange(LightingChange change, std::uint32_t argument, const LightingRecord& shown) {
    const ChangeRow& row = rowOf(change);
    ChangePlan plan;
    if (argument > row.maxArgument) return plan;
    const ModeTraits* mode = row.knownModeOnly ? findMode(static_cast<int>(argument)) : nullptr;
    if (row.knownModeOnly && !mode) {
        plan.status = PlanStatus::NothingToWrite;
        return plan;
    }
    for (const WriteSpec& spec : row.writes) {
        if (spec.sourceCount == 0) continue;
        if (spec.when == When::ModeWritesMulticolour && !(mode && mode->writesMulticolour))
            continue;
        FieldWrite write{spec.offset, {}};
        for (std::size_t s = 0; s < spec.sourceCount; ++s)
            appendSource(write.bytes, spec.sources[s], argument, shown);
        plan.writes.push_back(std::move(write));
    }
    if (row.skipWhenUnchanged && plan.writes.size() == 1 && plan.writes[0].bytes.size() == 1 &&
        shown.bytes[plan.writes[0].offset] == plan.writes[0].bytes[0]) {
        plan.writes.clear();
        plan.status = PlanStatus::Unchanged;
        return plan;
    }
    plan.status = PlanStatus::Write;
    return plan;
}

std::string_view changeName(LightingChange change) {
    return rowOf(change).name;
}

} // namespace tavrix::lighting
