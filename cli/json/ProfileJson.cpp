/*
 * Converts a binary profile image to JSON and back, keeping bytes that the readable fields cannot
 * express. Export parses the image, writes named fields and compares what import would rebuild
 * from them with the real bytes; where they differ it adds hexadecimal for the header, info block,
 * macro or text area. Import reads macros first, then key records, then lays out the text area,
 * which supplies the offsets the text records were waiting for, and checks the assembled image
 * last. Errors found while building are thrown as ImportFailure and become a JsonImportError in
 * profileImageFromJson.
 */
#include "cli/json/ProfileJson.h"

#include "keys/EnglishKeyNames.h"
#include "keys/KeyAssignment.h"
#include "keys/KeyMap.h"
#include "profiles/ProfileFile.h"
#include "base/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

namespace tavrix::cli {

namespace {

// ---------------------------------------------------------------- names shared by both ways

struct KindName {
    AssignmentKind kind;
    std::string_view name;
};

// The kind names follow the actions of `tavrixctl assign`.
constexpr std::array<KindName, kAssignmentKindCount> kKindNames = {{
    {AssignmentKind::Default, "default"},
    {AssignmentKind::Disabled, "disabled"},
    {AssignmentKind::SingleKey, "key"},
    {AssignmentKind::LaunchProgram, "launch-program"},
    {AssignmentKind::PlayMacro, "macro"},
    {AssignmentKind::StopMacro, "stop-macro"},
    {AssignmentKind::TextBlock, "text-block"},
    {AssignmentKind::Media, "media"},
    {AssignmentKind::FunctionKey, "function"},
}};

// Two lower-case digits for a byte, high half first: 0x3F gives "3f". hexAt reads this back and
// takes upper case as well.
std::string hexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

// The bytes of a reset record of `row`: zero apart from a macro-key slot's tag.
KeyAssignment defaultRecord(KeyRow row) {
    KeyAssignment record;
    record.tag = macroKeyTag(row);
    return record;
}

// The conversion can change a name that is not valid UTF-16, so code that relies on the result
// converts it back and compares.
std::string macroNameUtf8(const MacroRecord& macro) {
    return utf8FromUtf16(macroName(macro));
}

// ---------------------------------------------------------------- export

struct TextLayout {
    // True while import, given the texts alone, would arrive at the same offsets and bytes. False
    // makes export write 'textArea' and a 'textOffset' for the text records.
    bool canonical = true;
    std::uint32_t needed = 0; // bytes the texts take back to back
};

// Whether the text area and the text offsets are exactly what the writer lays out for these
// texts: every launch/text record's text back to back in record order, then zeros.
TextLayout checkTextLayout(const ProfileContent& content, std::span<const std::uint8_t> area) {
    TextLayout layout;
    // As large as the real area, so the final comparison stays within both. Bytes behind the last
    // text must be zero to match.
    std::vector<std::uint8_t> expected(area.size(), 0);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kKeyRecordCount; ++i) {
        const KeyAssignment& record = content.header.record(i);
        if (!kindHasText(record.kind)) continue;
        // The text goes through UTF-8 in the JSON form; it must come back unit for unit.
        const std::u16string& text = content.texts[i] ? *content.texts[i] : std::u16string();
        if (utf16FromUtf8(utf8FromUtf16(text)) != text) layout.canonical = false;
        // For these kinds the record's value is a byte offset. With the texts "ab" and "c" the
        // first record must hold 0 and the second 6, because "ab" takes two units and a terminator
        // of two bytes each.
        if (record.value != sum) layout.canonical = false;
        const std::uint64_t size = 2 * (text.size() + 1);
        // A text that would run past the area is not written, which keeps put16 inside the buffer.
        // The terminator needs no write because the buffer starts zeroed.
        if (sum + size <= expected.size())
            for (std::size_t k = 0; k < text.size(); ++k)
                le::put16(expected, sum + 2 * k, static_cast<std::uint16_t>(text[k]));
        else
            layout.canonical = false;
        sum += size;
    }
    // The 64-bit sum is clamped instead of cut to 32 bits, so a huge total cannot pass for a small
    // one.
    layout.needed = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
    if (!std::equal(expected.begin(), expected.end(), area.begin())) layout.canonical = false;
    return layout;
}

// Writes a number wherever a name would not lead import back to the same value, and leaves out
// fields that hold what import fills in by itself. `index` is the record's position across all
// tables and selects its text; `rawTexts` asks for the offsets that a raw text area needs beside
// it.
Json recordJson(KeyRow row, const KeyAssignment& record, const std::vector<MacroRecord>& macros,
                const ProfileContent& content, std::size_t index, bool rawTexts) {
    Json entry;
    const KeyCode code = codeFromKeyRow(row);
    // A non-empty name from portableKeyName is one that keyCodeFromEnglishName accepts, so the
    // optional dereferenced below has a value. The row comparison then turns down a name that
    // would lead import to a different row.
    const std::string name = code != 0 ? portableKeyName(code) : std::string();
    if (!name.empty() && keyRowFromCode(*keyCodeFromEnglishName(name)) == row)
        entry["key"] = name;
    else
        entry["row"] = row;

    // The number indexes kKindNames directly, so the rows of that table must stand in the numeric
    // order of the kinds.
    const auto kindNumber = static_cast<std::uint16_t>(record.kind);
    if (isKnownAssignmentKind(record.kind))
        entry["kind"] = kKindNames[kindNumber].name;
    else
        entry["kind"] = kindNumber;

    // Cleared for kinds without a field of their own, unknown numbers included; their value is
    // then written as 'value' when it is not zero.
    bool valueShown = true;
    switch (record.kind) {
    case AssignmentKind::SingleKey: {
        // A value above 0xFFFF is not cast to a key code: 0x10041 is written as the number 65601
        // instead of being taken for some key.
        const std::string target =
            record.value <= 0xFFFF ? portableKeyName(static_cast<KeyCode>(record.value)) : "";
        if (!target.empty())
            entry["target"] = target;
        else
            entry["target"] = record.value;
        break;
    }
    case AssignmentKind::PlayMacro: {
        // By name only when that name picks exactly this macro.
        std::optional<std::string> byName;
        for (const MacroRecord& macro : macros) {
            if (macro.id != record.value) continue;
            const std::string candidate = macroNameUtf8(macro);
            // Names are compared in UTF-8 because import matches references in that form. Two
            // macros both called "Copy" make the count 2, and the record is written with 'macroId'
            // instead.
            const auto sameName =
                std::count_if(macros.begin(), macros.end(), [&](const MacroRecord& other) {
                    return macroNameUtf8(other) == candidate;
                });
            if (sameName == 1 && utf16FromUtf8(candidate) == macroName(macro)) byName = candidate;
            // The first macro with this id decides; later ones with the same id are not
            // considered.
            break;
        }
        if (byName)
            entry["macro"] = *byName;
        else
            entry["macroId"] = record.value;
        // For this kind the tag holds the play count. It gets its own field here, and the general
        // 'tag' field below leaves this kind out.
        entry["playCount"] = record.tag;
        break;
    }
    case AssignmentKind::Media:
        if (record.value < kMediaFunctionCount)
            entry["media"] = englishMediaName(record.value);
        else
            entry["media"] = record.value;
        break;
    case AssignmentKind::FunctionKey:
        entry["function"] = record.value;
        break;
    case AssignmentKind::LaunchProgram:
    case AssignmentKind::TextBlock:
        entry["text"] = utf8FromUtf16(content.texts[index] ? *content.texts[index] : u"");
        if (rawTexts) entry["textOffset"] = record.value;
        break;
    default:
        valueShown = false;
        break;
    }
    // Import starts from value 0 and the row's own tag, so these fields are needed just where a
    // record departs from that.
    if (!valueShown && record.value != 0) entry["value"] = record.value;
    if (record.kind != AssignmentKind::PlayMacro && record.tag != macroKeyTag(row))
        entry["tag"] = record.tag;
    if (record.mark != 0) entry["mark"] = record.mark;
    if (record.reserved != 0) entry["reserved"] = record.reserved;
    return entry;
}

// The record a macro's JSON fields describe, as import builds it.
MacroRecord canonicalMacro(const MacroRecord& macro) {
    MacroRecord out;
    // The name makes the same trip through UTF-8 as in the JSON, so a name altered by it shows up
    // in macroJson's byte comparison.
    setMacroName(out, utf16FromUtf8(macroNameUtf8(macro)));
    out.cycles = macro.cycles;
    out.isNew = macro.isNew;
    out.id = macro.id;
    out.actionCount = macro.actionCount;
    // Copies no further than the count. Leftover actions behind it in the original then make the
    // bytes differ, and macroJson adds 'raw'.
    std::copy_n(macro.actions.begin(), macro.actionCount, out.actions.begin());
    return out;
}

// `bytes` is the stored record that `macro` was read from. The readable fields are written even
// when 'raw' joins them, but import then builds the macro from 'raw', so editing the other fields
// has an effect only once 'raw' is removed.
Json macroJson(const MacroRecord& macro, std::span<const std::uint8_t> bytes) {
    Json entry;
    entry["name"] = macroNameUtf8(macro);
    entry["id"] = macro.id;
    entry["cycles"] = macro.cycles;
    if (macro.isNew != 0) entry["isNew"] = macro.isNew;
    Json actions = Json::array();
    for (std::size_t a = 0; a < macro.actionCount; ++a)
        actions.push_back(macroActionJson(macro.actions[a]));
    entry["actions"] = std::move(actions);

    std::array<std::uint8_t, kMacroRecordSize> rebuilt{};
    storeMacroRecord(canonicalMacro(macro), rebuilt);
    if (!std::equal(rebuilt.begin(), rebuilt.end(), bytes.begin())) {
        // Something the fields cannot say (bytes behind the name's terminator, reserved
        // fields, actions past the count, a name that is not valid UTF-16): carry the record.
        std::size_t used = bytes.size();
        // Trailing zeros can go because import pads the record with zeros: one that ends in 3f 00
        // 00 is written up to 3f.
        while (used > 0 && bytes[used - 1] == 0)
            --used;
        entry["raw"] = hexOf(bytes.first(used));
    }
    return entry;
}

// ---------------------------------------------------------------- import

struct ImportFailure {
    // A JSON Pointer to the offending value, such as /tables/0/keys/3/kind; empty means the
    // document as a whole.
    std::string place;
    std::string message;
};

// Marked noreturn so that a function can end in a call of it without returning a value, as the
// digit lambda in hexAt does. Readers can also use a value right after its check, since a failed
// check does not come back.
[[noreturn]] void fail(const std::string& place, std::string message) {
    throw ImportFailure{place, std::move(message)};
}

// Escapes a member name for a JSON Pointer: "a/b~c" becomes "a~1b~0c". Going character by
// character keeps the "~" put in for a slash from being escaped again.
std::string escapePointerToken(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string at(const std::string& parent, std::string_view member) {
    return parent + "/" + escapePointerToken(member);
}
std::string at(const std::string& parent, std::size_t index) {
    return parent + "/" + std::to_string(index);
}

std::string_view typeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_float:
        return "a fraction";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "a number";
    default:
        return "something else";
    }
}

void expectObject(const Json& value, const std::string& place) {
    if (!value.is_object())
        fail(place, "expected an object, found " + std::string(typeName(value)));
}

// Called with the fields of one particular kind or level, so a field that belongs elsewhere is an
// error instead of being ignored: 'playCount' on a media key is refused.
void expectOnly(const Json& object, const std::string& place,
                std::initializer_list<std::string_view> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            fail(at(place, it.key()), "unknown field '" + it.key() + "'");
}

// The pointer refers into `object`. Null means that the field is absent; a field holding a JSON
// null is returned like any other and fails in the type check of its reader.
const Json* member(const Json& object, std::string_view name) {
    auto it = object.find(std::string(name));
    return it == object.end() ? nullptr : &*it;
}

const Json& required(const Json& object, const std::string& place, std::string_view name) {
    const Json* value = member(object, name);
    if (!value) fail(at(place, name), "missing field '" + std::string(name) + "'");
    return *value;
}

std::uint64_t unsignedIn(const Json& value, const std::string& place, std::uint64_t max) {
    // Signed and unsigned integers both pass this test, but 3.0 is a fraction to the parser and is
    // refused.
    if (!value.is_number_integer())
        fail(place, "expected a whole number, found " + std::string(typeName(value)));
    // Read as unsigned, -1 would become 18446744073709551615 and the message would quote that.
    // Negatives are therefore refused first, with the number as it was written.
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0)
        fail(place,
             "expected a number from 0 to " + std::to_string(max) + ", found " + value.dump());
    const auto number = value.get<std::uint64_t>();
    if (number > max)
        fail(place, "expected a number from 0 to " + std::to_string(max) + ", found " +
                        std::to_string(number));
    return number;
}

// The reference points into `value`, so the JSON must stay alive while the string is in use.
const std::string& stringAt(const Json& value, const std::string& place) {
    if (!value.is_string()) fail(place, "expected a string, found " + std::string(typeName(value)));
    return value.get_ref<const std::string&>();
}

// Accepts fewer bytes than `maxBytes`, even none. A raw macro is padded by its reader, while the
// header and the info block compare the exact size themselves.
std::vector<std::uint8_t> hexAt(const Json& value, const std::string& place, std::size_t maxBytes) {
    const std::string& text = stringAt(value, place);
    if (text.size() % 2 != 0) fail(place, "hexadecimal bytes must come in pairs of digits");
    if (text.size() / 2 > maxBytes) fail(place, "more than " + std::to_string(maxBytes) + " bytes");
    auto digit = [&](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        fail(place, std::string("'") + c + "' is not a hexadecimal digit");
    };
    std::vector<std::uint8_t> out(text.size() / 2);
    // The shift binds tighter than the or, so "a5" becomes 0xA0 | 0x05, which is 0xA5.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
    return out;
}

// The number form is the one export falls back on for a code that has no portable name.
KeyCode keyCodeAt(const Json& value, const std::string& place) {
    if (value.is_string()) {
        const std::string& name = stringAt(value, place);
        const auto code = keyCodeFromEnglishName(name);
        if (!code) fail(place, unknownKeyNameMessage(name));
        return *code;
    }
    return static_cast<KeyCode>(unsignedIn(value, place, 0xFFFF));
}

MacroAction actionAt(const Json& value, const std::string& place) {
    expectObject(value, place);
    expectOnly(value, place, {"key", "action", "release", "delayMs"});
    MacroAction action;
    action.key = keyCodeAt(required(value, place, "key"), at(place, "key"));
    // 'action' covers the release values 0 and 1, and 'release' is the numeric form export uses
    // for other values. Given together they could contradict each other, so that is an error.
    const Json* upDown = member(value, "action");
    const Json* release = member(value, "release");
    if (upDown && release)
        fail(at(place, "release"), "give either 'action' or 'release', not both");
    if (upDown) {
        const std::string& word = stringAt(*upDown, at(place, "action"));
        if (word == "down")
            action.release = 0;
        else if (word == "up")
            action.release = 1;
        else
            fail(at(place, "action"), "expected \"down\" or \"up\", found \"" + word + "\"");
    } else if (release) {
        action.release =
            static_cast<std::uint16_t>(unsignedIn(*release, at(place, "release"), 0xFFFF));
    } else {
        fail(at(place, "action"), "missing field 'action'");
    }
    action.delayMs = static_cast<std::uint32_t>(
        unsignedIn(required(value, place, "delayMs"), at(place, "delayMs"), UINT32_MAX));
    return action;
}

// Holds the finished record, which buildImage copies unchanged, and beside it just what key
// records need to refer to the macro.
struct ImportedMacro {
    std::array<std::uint8_t, kMacroRecordSize> bytes{};
    std::string name; // UTF-8, for references by name
    std::uint16_t id = 0;
};

ImportedMacro macroAt(const Json& value, const std::string& place) {
    expectObject(value, place);
    expectOnly(value, place, {"name", "id", "cycles", "isNew", "actions", "raw"});
    ImportedMacro out;
    if (const Json* raw = member(value, "raw")) {
        // The record as it was; the other fields are there for people to read.
        const auto bytes = hexAt(*raw, at(place, "raw"), kMacroRecordSize);
        // The target starts zeroed, so a raw string whose trailing zeros were dropped gives back
        // the full record.
        std::copy(bytes.begin(), bytes.end(), out.bytes.begin());
        // Name and id are taken from the raw record and not from the fields beside it, so
        // references by name match what is stored in the image.
        const MacroRecord record = loadMacroRecord(out.bytes);
        out.name = macroNameUtf8(record);
        out.id = record.id;
        return out;
    }
    auto record = std::make_unique<MacroRecord>();
    const std::string& name = stringAt(required(value, place, "name"), at(place, "name"));
    const std::u16string name16 = utf16FromUtf8(name);
    // The limit counts UTF-16 units, so a character outside the basic plane counts as two.
    if (name16.size() > kMacroNameMaxLength)
        fail(at(place, "name"),
             "a macro name holds at most " + std::to_string(kMacroNameMaxLength) + " UTF-16 units");
    // The stored name ends at its terminator, so a NUL inside it would cut off the rest.
    if (name16.find(u'\0') != std::u16string::npos)
        fail(at(place, "name"), "a macro name cannot hold a NUL character");
    setMacroName(*record, name16);
    record->id = static_cast<std::uint16_t>(
        unsignedIn(required(value, place, "id"), at(place, "id"), 0xFFFF));
    // Export writes 'cycles' for every macro; the default of 1 serves JSON that leaves it out.
    if (const Json* cycles = member(value, "cycles"))
        record->cycles = static_cast<std::uint8_t>(unsignedIn(*cycles, at(place, "cycles"), 255));
    else
        record->cycles = 1;
    if (const Json* isNew = member(value, "isNew"))
        record->isNew = static_cast<std::uint16_t>(unsignedIn(*isNew, at(place, "isNew"), 0xFFFF));
    const Json& actions = required(value, place, "actions");
    const std::string actionsPlace = at(place, "actions");
    if (!actions.is_array())
        fail(actionsPlace, "expected an array, found " + std::string(typeName(actions)));
    // Has to come before the loop, which writes into the record's action array by index.
    if (actions.size() > kMacroMaxActions)
        fail(actionsPlace,
             "a macro holds at most " + std::to_string(kMacroMaxActions) + " actions");
    for (std::size_t a = 0; a < actions.size(); ++a)
        record->actions[a] = actionAt(actions[a], at(actionsPlace, a));
    record->actionCount = static_cast<std::uint16_t>(actions.size());
    storeMacroRecord(*record, out.bytes);
    out.name = name;
    out.id = record->id;
    return out;
}

KeyRow rowAt(const Json& entry, const std::string& place) {
    const Json* key = member(entry, "key");
    const Json* row = member(entry, "row");
    if (key && row) fail(at(place, "row"), "give either 'key' or 'row', not both");
    // The upper bound makes the row a valid index into the assignment table and into recordAt's
    // `seen`.
    if (row) return static_cast<KeyRow>(unsignedIn(*row, at(place, "row"), kAssignmentRows - 1));
    if (!key) fail(at(place, "key"), "missing field 'key'");
    const std::string& name = stringAt(*key, at(place, "key"));
    const auto code = keyCodeFromEnglishName(name);
    if (!code) fail(at(place, "key"), unknownKeyNameMessage(name));
    const KeyRow keyRow = keyRowFromCode(*code);
    // Row 0 stands here for a key without a record, so it cannot be reached by name; giving 'row'
    // as 0 still addresses it.
    if (keyRow == 0) fail(at(place, "key"), "'" + name + "' has no assignment record");
    return keyRow;
}

// A launch or text record whose value has to wait until the text area is settled. recordAt
// collects these in the order the keys stand in the JSON; buildImage sorts them and then writes
// the offsets into the tables.
struct PendingText {
    std::size_t record;
    std::u16string text;
    std::optional<std::uint32_t> offset;
    std::string place;
    std::string utf8;
    // Tells an empty text that was given from one left out. With a raw text area an entry may
    // carry the offset alone, and there is then no text to compare with the area.
    bool hasText = false;
};

struct ImportState {
    std::array<AssignmentTable, kProfileTableCount> tables{};
    std::vector<ImportedMacro> macros;
    std::vector<PendingText> texts; // in record order once sorted
};

// Builds one record on top of the row's default, so fields left out keep their reset values, and
// stores it once the checks have passed. The value of a text record is filled in later by
// buildImage. `seen` covers a single table, so the same key may have an entry in several tables.
void recordAt(const Json& entry, const std::string& place, std::size_t table, ImportState& state,
              std::vector<bool>& seen) {
    expectObject(entry, place);
    const KeyRow row = rowAt(entry, place);
    // 'key' and 'row' have both been reduced to a row by now, so a key given once by name and once
    // by number counts as the same entry.
    if (seen[row]) fail(place, "a second entry for the same key");
    seen[row] = true;

    KeyAssignment record = defaultRecord(row);
    const Json& kindValue = required(entry, place, "kind");
    const std::string kindPlace = at(place, "kind");
    if (kindValue.is_string()) {
        const std::string& name = stringAt(kindValue, kindPlace);
        auto it = std::find_if(kKindNames.begin(), kKindNames.end(),
                               [&](const KindName& k) { return k.name == name; });
        if (it == kKindNames.end())
            fail(kindPlace, "unknown kind '" + name +
                                "' (default, disabled, key, launch-program, macro, stop-macro, "
                                "text-block, media, function, or a number)");
        record.kind = it->kind;
    } else {
        // The number form keeps kinds that have no name. A known kind given by its number goes
        // through the same switch as its name does.
        record.kind = static_cast<AssignmentKind>(unsignedIn(kindValue, kindPlace, 0xFFFF));
    }

    switch (record.kind) {
    case AssignmentKind::SingleKey: {
        expectOnly(entry, place, {"key", "row", "kind", "target", "tag", "mark", "reserved"});
        const Json& target = required(entry, place, "target");
        if (target.is_string())
            record.value = keyCodeAt(target, at(place, "target"));
        else
            record.value =
                static_cast<std::uint32_t>(unsignedIn(target, at(place, "target"), UINT32_MAX));
        break;
    }
    case AssignmentKind::PlayMacro: {
        expectOnly(entry, place,
                   {"key", "row", "kind", "macro", "macroId", "playCount", "mark", "reserved"});
        const Json* byName = member(entry, "macro");
        const Json* byId = member(entry, "macroId");
        if (byName && byId)
            fail(at(place, "macroId"), "give either 'macro' or 'macroId', not both");
        if (byName) {
            const std::string& name = stringAt(*byName, at(place, "macro"));
            // The matches are collected because none and several lead to different messages. The
            // list is complete at this point, since buildImage reads the macros before the tables.
            std::vector<const ImportedMacro*> found;
            for (const ImportedMacro& macro : state.macros)
                if (macro.name == name) found.push_back(&macro);
            if (found.empty()) fail(at(place, "macro"), "no macro is named '" + name + "'");
            if (found.size() > 1)
                fail(at(place, "macro"),
                     "several macros are named '" + name + "'; use 'macroId' instead");
            record.value = found.front()->id;
        } else if (byId) {
            // The id is not looked up among the macros: export also writes 'macroId' for a record
            // whose macro is not in the list, and that record has to come back as it was.
            record.value =
                static_cast<std::uint32_t>(unsignedIn(*byId, at(place, "macroId"), UINT32_MAX));
        } else {
            fail(at(place, "macro"), "missing field 'macro'");
        }
        record.tag = static_cast<std::uint16_t>(
            unsignedIn(required(entry, place, "playCount"), at(place, "playCount"), 0xFFFF));
        break;
    }
    case AssignmentKind::Media: {
        expectOnly(entry, place, {"key", "row", "kind", "media", "tag", "mark", "reserved"});
        const Json& media = required(entry, place, "media");
        if (media.is_string()) {
            const std::string& name = stringAt(media, at(place, "media"));
            const auto index = mediaIndexFromEnglishName(name);
            if (!index) fail(at(place, "media"), unknownMediaNameMessage(name));
            record.value = static_cast<std::uint32_t>(*index);
        } else {
            record.value =
                static_cast<std::uint32_t>(unsignedIn(media, at(place, "media"), UINT32_MAX));
        }
        break;
    }
    case AssignmentKind::FunctionKey:
        expectOnly(entry, place, {"key", "row", "kind", "function", "tag", "mark", "reserved"});
        record.value = static_cast<std::uint32_t>(
            unsignedIn(required(entry, place, "function"), at(place, "function"), UINT32_MAX));
        break;
    case AssignmentKind::LaunchProgram:
    case AssignmentKind::TextBlock: {
        expectOnly(entry, place,
                   {"key", "row", "kind", "text", "textOffset", "tag", "mark", "reserved"});
        PendingText text;
        // The position across all tables, which is also how the parsed content numbers its texts.
        // Row 5 of table 1 is kAssignmentRows + 5, and buildImage splits it again by division and
        // remainder.
        text.record = table * kAssignmentRows + row;
        text.place = at(place, "text");
        if (const Json* value = member(entry, "text")) {
            text.utf8 = stringAt(*value, text.place);
            text.hasText = true;
            text.text = utf16FromUtf8(text.utf8);
            // Texts lie back to back with a zero unit after each, so a NUL inside one would look
            // like its end.
            if (text.text.find(u'\0') != std::u16string::npos)
                fail(text.place, "a text cannot hold a NUL character");
        }
        // One of the two fields is enough. An offset without a text suits a raw 'textArea';
        // without that area the entry is laid out as an empty text and the offset has to agree
        // with its place.
        if (const Json* offset = member(entry, "textOffset"))
            text.offset = static_cast<std::uint32_t>(
                unsignedIn(*offset, at(place, "textOffset"), UINT32_MAX));
        else if (!member(entry, "text"))
            fail(text.place, "missing field 'text'");
        state.texts.push_back(std::move(text));
        break;
    }
    default:
        expectOnly(entry, place, {"key", "row", "kind", "value", "tag", "mark", "reserved"});
        if (const Json* value = member(entry, "value"))
            record.value =
                static_cast<std::uint32_t>(unsignedIn(*value, at(place, "value"), UINT32_MAX));
        break;
    }
    // This cannot overwrite a play count, because the field check for PlayMacro has already
    // refused 'tag'.
    if (const Json* tag = member(entry, "tag"))
        record.tag = static_cast<std::uint16_t>(unsignedIn(*tag, at(place, "tag"), 0xFFFF));
    if (const Json* mark = member(entry, "mark"))
        record.mark = static_cast<std::uint32_t>(unsignedIn(*mark, at(place, "mark"), UINT32_MAX));
    if (const Json* reserved = member(entry, "reserved"))
        record.reserved =
            static_cast<std::uint32_t>(unsignedIn(*reserved, at(place, "reserved"), UINT32_MAX));
    state.tables[table][row] = record;
}

// Returns a complete image or throws; no partial result leaves this function. `root` is empty
// because the empty JSON Pointer names the whole document.
std::vector<std::uint8_t> buildImage(const Json& json) {
    const std::string root;
    expectObject(json, root);
    expectOnly(json, root,
               {"format", "version", "flag", "header", "infoBlock", "tables", "macros",
                "textAreaSize", "textArea"});
    const std::string& format = stringAt(required(json, root, "format"), "/format");
    if (format != kProfileJsonFormat)
        fail("/format",
             "expected \"" + std::string(kProfileJsonFormat) + "\", found \"" + format + "\"");
    const Json& version = required(json, root, "version");
    if (!version.is_number_integer() || version.get<std::int64_t>() != kProfileJsonVersion)
        fail("/version", "unsupported version " + version.dump() + "; this program reads version " +
                             std::to_string(kProfileJsonVersion));

    ImportState state;
    // Tables and keys the JSON does not mention keep these reset records, which matches export
    // leaving default records out.
    for (AssignmentTable& table : state.tables)
        resetAssignmentTable(table);

    // Macros first: key records may refer to them by name.
    if (const Json* macros = member(json, "macros")) {
        if (!macros->is_array())
            fail("/macros", "expected an array, found " + std::string(typeName(*macros)));
        if (macros->size() > kMacroMaxCount)
            fail("/macros",
                 "a profile file holds at most " + std::to_string(kMacroMaxCount) + " macros");
        for (std::size_t m = 0; m < macros->size(); ++m)
            state.macros.push_back(macroAt((*macros)[m], at("/macros", m)));
    }

    if (const Json* tables = member(json, "tables")) {
        if (!tables->is_array())
            fail("/tables", "expected an array, found " + std::string(typeName(*tables)));
        // Entries may stand in any order because each names its table. A second entry for the same
        // table is refused, as its keys would get past the duplicate check, which starts afresh
        // for each entry.
        std::array<bool, kProfileTableCount> tableSeen{};
        for (std::size_t t = 0; t < tables->size(); ++t) {
            const std::string place = at("/tables", t);
            const Json& table = (*tables)[t];
            expectObject(table, place);
            expectOnly(table, place, {"table", "keys"});
            const auto index = static_cast<std::size_t>(unsignedIn(
                required(table, place, "table"), at(place, "table"), kProfileTableCount - 1));
            if (tableSeen[index])
                fail(at(place, "table"), "table " + std::to_string(index) + " is given twice");
            tableSeen[index] = true;
            const Json& keys = required(table, place, "keys");
            const std::string keysPlace = at(place, "keys");
            if (!keys.is_array())
                fail(keysPlace, "expected an array, found " + std::string(typeName(keys)));
            std::vector<bool> seen(kAssignmentRows, false);
            for (std::size_t k = 0; k < keys.size(); ++k)
                recordAt(keys[k], at(keysPlace, k), index, state, seen);
        }
    }
    // The texts are laid out in record order, whatever order the JSON lists them in;
    // checkTextLayout expects the same on export.
    std::sort(state.texts.begin(), state.texts.end(),
              [](const PendingText& a, const PendingText& b) { return a.record < b.record; });

    // The text area: laid out as the writer does, or given byte for byte.
    std::vector<std::uint8_t> area;
    if (const Json* raw = member(json, "textArea")) {
        if (member(json, "textAreaSize"))
            fail("/textAreaSize", "give either 'textArea' or 'textAreaSize', not both");
        area = hexAt(*raw, "/textArea", kMaxImportTextArea);
        // The raw bytes fix where each text lies, so the offset is taken as written and not worked
        // out. Without it the record would be left with no value to point at its text.
        for (PendingText& text : state.texts) {
            if (!text.offset) fail(text.place, "with 'textArea' every text needs 'textOffset'");
            state.tables[text.record / kAssignmentRows][text.record % kAssignmentRows].value =
                *text.offset;
        }
    } else {
        // Each text takes its UTF-16 units and a zero unit, two bytes apiece: "Hi" takes 6 bytes
        // and an empty text 2. The total is checked against the limit before the area is
        // allocated.
        std::uint64_t sum = 0;
        for (const PendingText& text : state.texts)
            sum += 2 * (text.text.size() + 1);
        if (sum > kMaxImportTextArea)
            fail("/tables",
                 "the texts take more than " + std::to_string(kMaxImportTextArea) + " bytes");
        // 'textAreaSize' can make the area larger than the texts need, the surplus staying zero,
        // but not smaller.
        std::uint64_t size = sum;
        if (const Json* given = member(json, "textAreaSize")) {
            size = unsignedIn(*given, "/textAreaSize", kMaxImportTextArea);
            if (size < sum)
                fail("/textAreaSize", "the texts need " + std::to_string(sum) +
                                          " bytes, more than " + std::to_string(size));
        }
        area.assign(size, 0);
        std::uint64_t offset = 0;
        for (const PendingText& text : state.texts) {
            // An offset left over from a raw export passes when it agrees with the new layout. A
            // different one is reported instead of being silently replaced.
            if (text.offset && *text.offset != offset)
                fail(text.place, "'textOffset' " + std::to_string(*text.offset) +
                                     " differs from where the text is laid out (" +
                                     std::to_string(offset) + "); give 'textArea' to place texts");
            for (std::size_t k = 0; k < text.text.size(); ++k)
                le::put16(area, offset + 2 * k, static_cast<std::uint16_t>(text.text[k]));
            state.tables[text.record / kAssignmentRows][text.record % kAssignmentRows].value =
                static_cast<std::uint32_t>(offset);
            // The terminator is already zero from the assign. These steps add up to `sum`, which
            // is at most `size`, so the writes above stay inside the area.
            offset += 2 * (text.text.size() + 1);
        }
    }

    const auto macroCount = static_cast<std::uint16_t>(state.macros.size());
    const auto textSize = static_cast<std::uint32_t>(area.size());
    // The header block comes first, with the file header, the info block and the key tables; the
    // macro records follow, then the text area. profileJsonFromImage cuts the image at the same
    // offsets.
    std::vector<std::uint8_t> image(kHeaderBlockSize + kMacroRecordSize * macroCount + area.size(),
                                    0);
    auto header = std::span<std::uint8_t>(image).first<kProfileFileHeaderSize>();
    if (const Json* raw = member(json, "header")) {
        // The flag is one of the header's own bytes, so giving both could contradict.
        if (member(json, "flag")) fail("/flag", "give either 'header' or 'flag', not both");
        const auto bytes = hexAt(*raw, "/header", kProfileFileHeaderSize);
        if (bytes.size() != kProfileFileHeaderSize)
            fail("/header", "expected " + std::to_string(kProfileFileHeaderSize) +
                                " bytes, found " + std::to_string(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), header.begin());
    } else {
        std::uint8_t flag = 0;
        if (const Json* value = member(json, "flag"))
            flag = static_cast<std::uint8_t>(unsignedIn(*value, "/flag", 1));
        // Count and size come from what was just assembled, so an edited JSON without 'header'
        // gets one that fits its new contents.
        refreshHeader(header, macroCount, textSize, flag);
    }
    auto info =
        std::span<std::uint8_t>(image).subspan(kProfileFileHeaderSize, kProfileInfoBlockSize);
    if (const Json* raw = member(json, "infoBlock")) {
        const auto bytes = hexAt(*raw, "/infoBlock", kProfileInfoBlockSize);
        if (bytes.size() != kProfileInfoBlockSize)
            fail("/infoBlock", "expected " + std::to_string(kProfileInfoBlockSize) +
                                   " bytes, found " + std::to_string(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), info.begin());
    } else {
        std::copy(kProfileFileInfoBlock.begin(), kProfileFileInfoBlock.end(), info.begin());
    }
    for (std::size_t t = 0; t < kProfileTableCount; ++t)
        writeAssignmentTable(state.tables[t],
                             std::span<std::uint8_t>(image)
                                 .subspan(kKeyTableOffset + t * kAssignmentTableBytes)
                                 .first<kAssignmentTableBytes>());
    for (std::size_t m = 0; m < macroCount; ++m)
        std::copy(state.macros[m].bytes.begin(), state.macros[m].bytes.end(),
                  image.begin() +
                      static_cast<std::ptrdiff_t>(kHeaderBlockSize + m * kMacroRecordSize));
    std::copy(area.begin(), area.end(),
              image.begin() +
                  static_cast<std::ptrdiff_t>(kHeaderBlockSize + kMacroRecordSize * macroCount));

    // With the raw text area, a text given beside its offset must be the one found there, so
    // an edit of the text is never silently lost.
    if (member(json, "textArea") && checkProfileImage(image) == ProfileFileProblem::None) {
        // The check has just passed, so parsing yields content. An image that fails the check
        // skips this comparison and is refused further down.
        const auto content = parseProfileImage(image);
        for (const PendingText& text : state.texts) {
            if (!text.hasText) continue;
            // A missing slot counts as an empty text, just as recordJson exports it.
            const auto& slot = content->texts[text.record];
            if (utf8FromUtf16(slot ? *slot : u"") != text.utf8)
                fail(text.place, "the text differs from the one at 'textOffset' in 'textArea'; "
                                 "drop 'textArea' and the offsets to lay the texts out anew");
        }
    }
    // A header given byte for byte must describe what the form holds: a file longer than its
    // header says passes the profile file checks, but its tail would belong to nothing.
    if (const std::uint32_t total = le::get32(image, profile_header::kTotalSize);
        total != image.size())
        fail("/header", "the header gives a total size of " + std::to_string(total) +
                            " bytes, but the tables, macros and texts take " +
                            std::to_string(image.size()));
    // Raw parts such as the header or the text offsets can still be wrong in themselves. With this
    // last check, an image that is returned has passed checkProfileImage as a whole.
    const ProfileFileProblem problem = checkProfileImage(image);
    if (problem != ProfileFileProblem::None)
        fail("", "the result would not be a valid profile file: " +
                     std::string(describeProfileFileProblem(problem)));
    return image;
}

// "line L, column C" of byte `offset` of `text` (both 1-based).
std::string lineAndColumn(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Decides what writeJson puts on one line: scalars, empty containers, and objects whose members
// are all scalars or empty containers. A macro action therefore takes one line, while a filled
// array is broken up even when it holds nothing but numbers.
bool isFlat(const Json& value) {
    if (!value.is_structured()) return true;
    if (value.empty()) return true;
    if (value.is_array()) return false;
    return std::all_of(value.begin(), value.end(), [](const Json& member) {
        return !member.is_structured() || member.empty();
    });
}

// With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
// default handler would throw out of dump.
std::string scalarText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends to `out`. The caller has already written the indentation and any member name, so the
// value starts where the line stands, and `indent` matters for the lines that follow. Each level
// of nesting adds two spaces.
void writeJson(const Json& value, std::size_t indent, std::string& out) {
    if (isFlat(value)) {
        if (!value.is_object() || value.empty()) {
            out += scalarText(value);
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? "" : ", ";
            first = false;
            out += scalarText(Json(it.key())) + ": " + scalarText(it.value());
        }
        out += '}';
        return;
    }
    const std::string inner(indent + 2, ' ');
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += first ? "" : ",\n";
        first = false;
        out += inner;
        if (object) out += scalarText(Json(it.key())) + ": ";
        writeJson(it.value(), indent + 2, out);
    }
    // The closing bracket returns to the indentation of the line that opened the value. No line
    // break follows, since a comma may come next; profileJsonText adds the final one.
    out += '\n' + std::string(indent, ' ') + (object ? '}' : ']');
}

} // namespace

std::string profileJsonText(const Json& json) {
    std::string out;
    writeJson(json, 0, out);
    out += '\n';
    return out;
}

// Gives out a name only when keyCodeFromEnglishName leads from it back to the same code. The plain
// English name is tried first, then a hexadecimal form, and an empty result tells the caller to
// write a number. Without the check, two codes sharing a name would become one on import.
std::string portableKeyName(KeyCode code) {
    if (code == kNoKey) return {};
    const std::string name = englishKeyName(code);
    if (!name.empty()) {
        const auto back = keyCodeFromEnglishName(name);
        if (back && *back == code) return name;
    }
    // A code up to 0xFFFF takes six characters and the terminator, which fits. The padding turns
    // 0x41 into "0x041".
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%03X", static_cast<unsigned>(code));
    const auto back = keyCodeFromEnglishName(hex);
    if (back && *back == code) return hex;
    return {};
}

namespace {
std::string unknownNameMessage(std::string_view what, std::string_view name,
                               const std::vector<std::string>& matches) {
    std::string out = "unknown " + std::string(what) + " '" + std::string(name) + "'";
    if (matches.empty()) return out + "; no close match";
    out += "; close matches: ";
    for (std::size_t i = 0; i < matches.size(); ++i)
        out += (i ? ", " : "") + matches[i];
    return out;
}
} // namespace

std::string unknownKeyNameMessage(std::string_view name) {
    return unknownNameMessage("key name", name, closeKeyNameMatches(name));
}

std::string unknownMediaNameMessage(std::string_view name) {
    return unknownNameMessage("media name", name, closeMediaNameMatches(name));
}

// The counterpart of actionAt. A release value other than 0 or 1 keeps its number under 'release',
// so it comes back unchanged.
Json macroActionJson(const MacroAction& action) {
    Json out;
    const std::string name = portableKeyName(action.key);
    if (!name.empty())
        out["key"] = name;
    else
        out["key"] = action.key;
    if (action.release <= 1)
        out["action"] = action.release == 0 ? "down" : "up";
    else
        out["release"] = action.release;
    out["delayMs"] = action.delayMs;
    return out;
}

std::optional<Json> profileJsonFromImage(std::span<const std::uint8_t> image, std::string& error) {
    ProfileFileProblem problem = ProfileFileProblem::None;
    const auto content = parseProfileImage(image, &problem);
    if (!content) {
        error = "not a valid profile file: " + std::string(describeProfileFileProblem(problem));
        return std::nullopt;
    }
    const std::uint16_t macroCount = le::get16(image, profile_header::kMacroCount);
    const std::uint32_t textSize = le::get32(image, profile_header::kTextSize);
    // This cut and the ones below rely on parseProfileImage having accepted the image, because the
    // count and the size are read from the image's own header.
    const auto area = image.subspan(kHeaderBlockSize + kMacroRecordSize * macroCount, textSize);
    const TextLayout layout = checkTextLayout(*content, area);

    Json json;
    json["format"] = kProfileJsonFormat;
    json["version"] = kProfileJsonVersion;

    const auto header = image.first<kProfileFileHeaderSize>();
    std::array<std::uint8_t, kProfileFileHeaderSize> expected{};
    // The flag is put into the expected header as well, so a flag that is set does not by itself
    // bring out the raw form; it has its own field.
    refreshHeader(expected, macroCount, textSize, header[profile_header::kFlag]);
    if (!std::equal(expected.begin(), expected.end(), header.begin()))
        json["header"] = hexOf(header);
    else if (header[profile_header::kFlag] != 0)
        json["flag"] = header[profile_header::kFlag];
    const auto info = image.subspan(kProfileFileHeaderSize, kProfileInfoBlockSize);
    if (!std::equal(info.begin(), info.end(), kProfileFileInfoBlock.begin()))
        json["infoBlock"] = hexOf(info);

    Json tables = Json::array();
    for (std::size_t t = 0; t < kProfileTableCount; ++t) {
        Json keys = Json::array();
        for (KeyRow row = 0; row < kAssignmentRows; ++row) {
            const KeyAssignment& record = content->header.tables[t][row];
            if (record == defaultRecord(row)) continue;
            keys.push_back(recordJson(row, record, content->macros, *content,
                                      t * kAssignmentRows + row, !layout.canonical));
        }
        tables.push_back(Json{{"table", t}, {"keys", std::move(keys)}});
    }
    json["tables"] = std::move(tables);

    Json macros = Json::array();
    for (std::size_t m = 0; m < macroCount; ++m)
        macros.push_back(
            macroJson(content->macros[m],
                      image.subspan(kHeaderBlockSize + m * kMacroRecordSize, kMacroRecordSize)));
    json["macros"] = std::move(macros);

    // A raw area carries its size with it. Otherwise the size is written just when zeros follow
    // the texts: texts of 6 bytes in an area of 64 give a 'textAreaSize' of 64.
    if (!layout.canonical)
        json["textArea"] = hexOf(area);
    else if (textSize != layout.needed)
        json["textAreaSize"] = textSize;
    return json;
}

// The exceptions listed below end here and become `error`, which is left alone on success. Those
// that do not come from fail() are reported with an empty place.
std::optional<std::vector<std::uint8_t>> profileImageFromJson(const Json& json,
                                                              JsonImportError& error) {
    try {
        return buildImage(json);
    } catch (const ImportFailure& failure) {
        error = {failure.place, failure.message};
    } catch (const Json::exception& e) {
        error = {"", e.what()};
    } catch (const std::bad_alloc&) {
        error = {"", "not enough memory"};
    }
    return std::nullopt;
}

// For a syntax error the place in `error` is a line and column; for an error in the contents it is
// the JSON Pointer set by profileImageFromJson.
std::optional<std::vector<std::uint8_t>> profileImageFromJsonText(std::string_view text,
                                                                  JsonImportError& error) {
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // The library's text repeats the place; keep only what it found.
        std::string what = e.what();
        if (const auto colon = what.rfind(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        // The parser counts bytes from 1 while lineAndColumn takes an offset from 0. A byte of 0
        // stays at the start instead of wrapping round to a huge offset.
        error = {lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0), "not valid JSON: " + what};
        return std::nullopt;
    } catch (const Json::exception& e) {
        // A number too large for 64 bits; the parser does not say where.
        std::string what = e.what();
        // The library's message begins with an identifier in brackets; what follows it is kept.
        if (const auto bracket = what.find("] "); bracket != std::string::npos)
            what = what.substr(bracket + 2);
        error = {"", "not valid JSON: " + what};
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        error = {"", "not enough memory"};
        return std::nullopt;
    }
    return profileImageFromJson(json, error);
}

} // namespace tavrix::cli
