/*
 * Builds a profile file image from its JSON form and checks it before handing it back. FormReader
 * works in a fixed order: format and version, macros, tables, text area, assembly, final checks.
 * Macros come before tables so that key records can name them, and texts are held back until the
 * tables are read, because their layout follows record order. The readers carry the place of a
 * value along as a JSON pointer, and the first failure stores place and reason in the shared
 * error. The two entry functions turn JSON library exceptions and memory shortage into the same
 * kind of error.
 */
#include "profiles/json/ProfileJsonImport.h"

#include "base/LittleEndian.h"
#include "keys/AssignmentKindNames.h"
#include "keys/EnglishKeyNames.h"
#include "keys/KeyMap.h"
#include "profiles/ProfileFile.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>

namespace tavrix::profile_json {

namespace {

// Escapes `~` and `/` as JSON pointers require, so a member name cannot be taken for two steps of
// the path: "a/b~c" becomes "a~1b~0c". Going character by character keeps a `~` just written from
// being escaped again.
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

// The place of a member below `parent`. The root is the empty string, so the member "flag" of the
// root gives "/flag".
std::string at(const std::string& parent, std::string_view member) {
    return parent + "/" + escapePointerToken(member);
}
// An element's place uses its 0-based index; digits need no escaping.
std::string at(const std::string& parent, std::size_t index) {
    return parent + "/" + std::to_string(index);
}

// The wording completes "expected ..., found ..." in the messages, which is why the article is
// part of it.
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

// Null when the member is absent. A member that is present with the value null still gives a
// pointer, so it fails a type check instead of counting as left out. The pointer reaches into
// `object`.
const Json* member(const Json& object, std::string_view name) {
    auto it = object.find(std::string(name));
    return it == object.end() ? nullptr : &*it;
}

// A macro reduced to its stored record bytes and the two things a key record may refer to it by.
struct ImportedMacro {
    std::array<std::uint8_t, kMacroRecordSize> bytes{};
    std::string name; // UTF-8, for references by name
    std::uint16_t id = 0;
};

// A text waiting for its place in the text area. `text` is what gets written, in UTF-16; `utf8`
// keeps the spelling from the form for the comparison with a given area. `offset` is set only when
// the form gives `textOffset`, and `place` is kept because errors about the text can come long
// after its entry was read.
struct PendingText {
    // Index over all tables: table * kAssignmentRows + row.
    std::size_t record;
    std::u16string text;
    std::optional<std::uint32_t> offset;
    std::string place;
    std::string utf8;
    // False for an entry that gives only an offset; then there is no text to compare with the
    // given area.
    bool hasText = false;
};

// What the steps pass to each other: readMacros fills `macros`, readTables fills `tables` and
// `texts`, the text area step completes the text records' values, and assembleImage writes out the
// tables and macros.
struct ImportState {
    std::array<AssignmentTable, kProfileTableCount> tables{};
    std::vector<ImportedMacro> macros;
    std::vector<PendingText> texts; // in record order once sorted
};

// Widens the result to the 32 bits of a record's value, so that key names and media names fit the
// same function pointer in nameOrNumber.
std::optional<std::uint32_t> keyCodeOfName(std::string_view name) {
    return keyCodeFromEnglishName(name);
}
std::optional<std::uint32_t> mediaIndexOfName(std::string_view name) {
    const auto index = mediaIndexFromEnglishName(name);
    if (!index) return std::nullopt;
    return static_cast<std::uint32_t>(*index);
}

// Splits the record index back into table and row and stores the offset as the record's value. It
// must run after the tables have been read, since recordAt overwrites the whole record.
void setTextOffset(ImportState& state, const PendingText& text, std::uint32_t offset) {
    state.tables[text.record / kAssignmentRows][text.record % kAssignmentRows].value = offset;
}

// Reads one JSON form into a file image. Every step hands back its value, or nothing (false)
// after it has put the place and the reason into the error; the first problem found ends the
// import, so the caller passes the nothing on.
class FormReader {
public:
    // The error belongs to the caller and must outlive the reader. A reader serves one import,
    // because `state_` is filled and never cleared.
    explicit FormReader(JsonImportError& error) : error_(error) {}

    std::optional<std::vector<std::uint8_t>> image(const Json& json);

private:
    // Always returns false, so a bool step can return the call itself; steps that hand back an
    // optional or a pointer call it and then return nothing.
    bool fail(std::string place, std::string message,
              JsonImportProblem kind = JsonImportProblem::BadField) {
        error_ = {kind, std::move(place), std::move(message)};
        return false;
    }

    // --- fields
    bool expectObject(const Json& value, const std::string& place);
    bool expectOnly(const Json& object, const std::string& place,
                    std::initializer_list<std::string_view> allowed);
    const Json* required(const Json& object, const std::string& place, std::string_view name);
    std::optional<std::uint64_t> unsignedIn(const Json& value, const std::string& place,
                                            std::uint64_t max);
    const std::string* stringAt(const Json& value, const std::string& place);
    std::optional<std::vector<std::uint8_t>> hexAt(const Json& value, const std::string& place,
                                                   std::size_t maxBytes);
    std::optional<std::vector<std::uint8_t>>
    exactBytesAt(const Json& value, const std::string& place, std::size_t size);
    template <class T>
    bool readNumber(const Json& value, const std::string& place, std::uint64_t max, T& out);
    template <class T>
    bool readOptionalNumber(const Json& object, const std::string& place, std::string_view name,
                            std::uint64_t max, T& out);
    bool readArray(const Json& value, const std::string& place);
    std::optional<KeyCode> keyCodeAt(const Json& value, const std::string& place);
    bool nameOrNumber(const Json& entry, const std::string& place, std::string_view field,
                      std::optional<std::uint32_t> (*find)(std::string_view),
                      std::string (*unknown)(std::string_view), std::uint32_t& out);

    // --- macros and key records
    std::optional<MacroAction> actionAt(const Json& value, const std::string& place);
    std::optional<ImportedMacro> macroAt(const Json& value, const std::string& place);
    std::optional<KeyRow> rowAt(const Json& entry, const std::string& place);
    bool kindAt(const Json& entry, const std::string& place, KeyAssignment& record);
    bool valueOf(const Json& entry, const std::string& place, std::size_t index,
                 KeyAssignment& record);
    bool macroReferenceAt(const Json& entry, const std::string& place, KeyAssignment& record);
    bool recordAt(const Json& entry, const std::string& place, std::size_t table,
                  std::vector<bool>& seen);

    // --- the steps of an import
    bool checkFormatAndVersion(const Json& json);
    bool readMacros(const Json& json);
    bool readTable(const Json& table, const std::string& place,
                   std::array<bool, kProfileTableCount>& tableSeen);
    bool readTables(const Json& json);
    std::optional<std::vector<std::uint8_t>> givenTextArea(const Json& json, const Json& raw);
    std::optional<std::vector<std::uint8_t>> laidOutTextArea(const Json& json);
    bool writeFileHeader(const Json& json, std::span<std::uint8_t, kProfileFileHeaderSize> header,
                         std::uint16_t macroCount, std::uint32_t textSize);
    bool writeInfoBlock(const Json& json, std::span<std::uint8_t> info);
    std::optional<std::vector<std::uint8_t>> assembleImage(const Json& json,
                                                           const std::vector<std::uint8_t>& area);
    bool checkTextsMatchGivenArea(const Json& json, const std::vector<std::uint8_t>& image);
    bool checkImageIsWhole(const std::vector<std::uint8_t>& image);

    JsonImportError& error_;
    ImportState state_;
};

bool FormReader::expectObject(const Json& value, const std::string& place) {
    if (value.is_object()) return true;
    return fail(place, "expected an object, found " + std::string(typeName(value)));
}

// Misspelt or misplaced fields are refused rather than ignored, so an edit that would have no
// effect is reported at the field's own place.
bool FormReader::expectOnly(const Json& object, const std::string& place,
                            std::initializer_list<std::string_view> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            return fail(at(place, it.key()), "unknown field '" + it.key() + "'");
    return true;
}

// Reports the missing member itself, so the caller only has to test for null. The pointer lies
// inside `object`.
const Json* FormReader::required(const Json& object, const std::string& place,
                                 std::string_view name) {
    const Json* value = member(object, name);
    if (!value) fail(at(place, name), "missing field '" + std::string(name) + "'");
    return value;
}

// Gives a whole number from 0 to `max`. 3.0 is refused, because the library holds it as a
// fraction.
std::optional<std::uint64_t> FormReader::unsignedIn(const Json& value, const std::string& place,
                                                    std::uint64_t max) {
    if (!value.is_number_integer()) {
        fail(place, "expected a whole number, found " + std::string(typeName(value)));
        return std::nullopt;
    }
    // Reading a negative number as unsigned would wrap it to a huge value, so the sign is tested
    // before the conversion below. A non-negative number may also be held as signed when the Json
    // was built in code.
    if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
        fail(place,
             "expected a number from 0 to " + std::to_string(max) + ", found " + value.dump());
        return std::nullopt;
    }
    const auto number = value.get<std::uint64_t>();
    if (number > max) {
        fail(place, "expected a number from 0 to " + std::to_string(max) + ", found " +
                        std::to_string(number));
        return std::nullopt;
    }
    return number;
}

// `max` must fit T, since the value is cast after the range check alone. `out` is untouched on
// failure.
template <class T>
bool FormReader::readNumber(const Json& value, const std::string& place, std::uint64_t max,
                            T& out) {
    const auto number = unsignedIn(value, place, max);
    if (!number) return false;
    out = static_cast<T>(*number);
    return true;
}

// A number field that may be left out; `out` keeps its value then.
template <class T>
bool FormReader::readOptionalNumber(const Json& object, const std::string& place,
                                    std::string_view name, std::uint64_t max, T& out) {
    const Json* value = member(object, name);
    return !value || readNumber(*value, at(place, name), max, out);
}

// The result points into `value`, so that Json must stay alive and unchanged while the string is
// used.
const std::string* FormReader::stringAt(const Json& value, const std::string& place) {
    if (value.is_string()) return &value.get_ref<const std::string&>();
    fail(place, "expected a string, found " + std::string(typeName(value)));
    return nullptr;
}

bool FormReader::readArray(const Json& value, const std::string& place) {
    if (value.is_array()) return true;
    return fail(place, "expected an array, found " + std::string(typeName(value)));
}

// Takes up to `maxBytes` bytes from digits in either case; fewer are accepted, and an empty string
// gives no bytes.
std::optional<std::vector<std::uint8_t>>
FormReader::hexAt(const Json& value, const std::string& place, std::size_t maxBytes) {
    const std::string* text = stringAt(value, place);
    if (!text) return std::nullopt;
    if (text->size() % 2 != 0) {
        fail(place, "hexadecimal bytes must come in pairs of digits");
        return std::nullopt;
    }
    // Checked before the output is allocated, so the limit also bounds the memory.
    if (text->size() / 2 > maxBytes) {
        fail(place, "more than " + std::to_string(maxBytes) + " bytes");
        return std::nullopt;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> out(text->size() / 2);
    for (std::size_t i = 0; i < text->size(); ++i) {
        const int value4 = digit((*text)[i]);
        if (value4 < 0) {
            fail(place, std::string("'") + (*text)[i] + "' is not a hexadecimal digit");
            return std::nullopt;
        }
        // The first digit of a pair moves up when the second arrives: for "a5" the byte is 0x0a,
        // then 0xa5.
        out[i / 2] = static_cast<std::uint8_t>(out[i / 2] << 4 | value4);
    }
    return out;
}

// Raw bytes of exactly `size`, for the header and the information block.
std::optional<std::vector<std::uint8_t>>
FormReader::exactBytesAt(const Json& value, const std::string& place, std::size_t size) {
    // hexAt already refuses more than `size` bytes, so the mismatch left to find here is too few.
    auto bytes = hexAt(value, place, size);
    if (bytes && bytes->size() != size) {
        fail(place,
             "expected " + std::to_string(size) + " bytes, found " + std::to_string(bytes->size()));
        return std::nullopt;
    }
    return bytes;
}

// A number may be any 16-bit code, with a name or not, which is how export carries a key without a
// name.
std::optional<KeyCode> FormReader::keyCodeAt(const Json& value, const std::string& place) {
    if (!value.is_string()) {
        const auto number = unsignedIn(value, place, 0xFFFF);
        if (!number) return std::nullopt;
        return static_cast<KeyCode>(*number);
    }
    const std::string& name = value.get_ref<const std::string&>();
    const auto code = keyCodeFromEnglishName(name);
    if (!code) fail(place, unknownKeyNameMessage(name));
    return code;
}

// A record's value given by its name, or as a number.
bool FormReader::nameOrNumber(const Json& entry, const std::string& place, std::string_view field,
                              std::optional<std::uint32_t> (*find)(std::string_view),
                              std::string (*unknown)(std::string_view), std::uint32_t& out) {
    const Json* value = required(entry, place, field);
    if (!value) return false;
    // A number is taken up to 32 bits without asking whether a name exists for it; export writes
    // values without a name this way.
    if (!value->is_string()) return readNumber(*value, at(place, field), UINT32_MAX, out);
    const std::string& name = value->get_ref<const std::string&>();
    const auto found = find(name);
    if (!found) return fail(at(place, field), unknown(name));
    out = *found;
    return true;
}

// Exactly one of `action` and `release` must be present: the words cover 0 and 1, and the number
// carries what the words cannot. Key and delay are required.
std::optional<MacroAction> FormReader::actionAt(const Json& value, const std::string& place) {
    if (!expectObject(value, place) ||
        !expectOnly(value, place, {"key", "action", "release", "delayMs"}))
        return std::nullopt;
    MacroAction action;
    const Json* key = required(value, place, "key");
    if (!key) return std::nullopt;
    const auto code = keyCodeAt(*key, at(place, "key"));
    if (!code) return std::nullopt;
    action.key = *code;
    const Json* upDown = member(value, "action");
    const Json* release = member(value, "release");
    if (upDown && release) {
        fail(at(place, "release"), "give either 'action' or 'release', not both");
        return std::nullopt;
    }
    if (upDown) {
        const std::string* word = stringAt(*upDown, at(place, "action"));
        if (!word) return std::nullopt;
        if (*word != "down" && *word != "up") {
            fail(at(place, "action"), "expected \"down\" or \"up\", found \"" + *word + "\"");
            return std::nullopt;
        }
        // The inverse of macroActionJson: "down" is 0, "up" is 1.
        action.release = *word == "down" ? 0 : 1;
    } else if (release) {
        if (!readNumber(*release, at(place, "release"), 0xFFFF, action.release))
            return std::nullopt;
    } else {
        fail(at(place, "action"), "missing field 'action'");
        return std::nullopt;
    }
    const Json* delay = required(value, place, "delayMs");
    if (!delay || !readNumber(*delay, at(place, "delayMs"), UINT32_MAX, action.delayMs))
        return std::nullopt;
    return action;
}

// Builds the record bytes either from `raw` or from the fields. Both ways also set the name and id
// that key records are matched against.
std::optional<ImportedMacro> FormReader::macroAt(const Json& value, const std::string& place) {
    if (!expectObject(value, place) ||
        !expectOnly(value, place, {"name", "id", "cycles", "isNew", "actions", "raw"}))
        return std::nullopt;
    ImportedMacro out;
    if (const Json* raw = member(value, "raw")) {
        // The record as it was; the other fields are there for people to read.
        const auto bytes = hexAt(*raw, at(place, "raw"), kMacroRecordSize);
        if (!bytes) return std::nullopt;
        // `raw` may be shorter than a record because export drops trailing zeros; the rest of
        // `bytes` stays zero.
        std::copy(bytes->begin(), bytes->end(), out.bytes.begin());
        // Name and id are read from the record itself, not from the fields beside `raw`, so
        // references follow what is really stored.
        const MacroRecord record = loadMacroRecord(out.bytes);
        out.name = macroNameUtf8(record);
        out.id = record.id;
        return out;
    }
    auto record = std::make_unique<MacroRecord>();
    const Json* nameValue = required(value, place, "name");
    const std::string* name = nameValue ? stringAt(*nameValue, at(place, "name")) : nullptr;
    if (!name) return std::nullopt;
    const std::u16string name16 = utf16FromUtf8(*name);
    // The limit counts UTF-16 units, so a character outside the basic plane counts as two.
    if (name16.size() > kMacroNameMaxLength) {
        fail(at(place, "name"),
             "a macro name holds at most " + std::to_string(kMacroNameMaxLength) + " UTF-16 units");
        return std::nullopt;
    }
    // A stored name ends at its terminator, so whatever followed a NUL would be lost.
    if (name16.find(u'\0') != std::u16string::npos) {
        fail(at(place, "name"), "a macro name cannot hold a NUL character");
        return std::nullopt;
    }
    setMacroName(*record, name16);
    const Json* id = required(value, place, "id");
    if (!id || !readNumber(*id, at(place, "id"), 0xFFFF, record->id)) return std::nullopt;
    // The default when `cycles` is left out. Export always writes the field, so this serves forms
    // written by hand.
    record->cycles = 1;
    if (!readOptionalNumber(value, place, "cycles", 255, record->cycles) ||
        !readOptionalNumber(value, place, "isNew", 0xFFFF, record->isNew))
        return std::nullopt;
    const Json* actions = required(value, place, "actions");
    const std::string actionsPlace = at(place, "actions");
    if (!actions || !readArray(*actions, actionsPlace)) return std::nullopt;
    // Checked before the loop, which writes into the record's action array by index.
    if (actions->size() > kMacroMaxActions) {
        fail(actionsPlace,
             "a macro holds at most " + std::to_string(kMacroMaxActions) + " actions");
        return std::nullopt;
    }
    for (std::size_t a = 0; a < actions->size(); ++a) {
        const auto action = actionAt((*actions)[a], at(actionsPlace, a));
        if (!action) return std::nullopt;
        record->actions[a] = *action;
    }
    record->actionCount = static_cast<std::uint16_t>(actions->size());
    storeMacroRecord(*record, out.bytes);
    out.name = *name;
    out.id = record->id;
    return out;
}

// Finds the record an entry describes, by key name or by row number; giving both or neither is an
// error. A number may be any row of the table, including 0 and rows without a key name.
std::optional<KeyRow> FormReader::rowAt(const Json& entry, const std::string& place) {
    const Json* key = member(entry, "key");
    const Json* row = member(entry, "row");
    if (key && row) {
        fail(at(place, "row"), "give either 'key' or 'row', not both");
        return std::nullopt;
    }
    if (row) {
        const auto number = unsignedIn(*row, at(place, "row"), kAssignmentRows - 1);
        if (!number) return std::nullopt;
        return static_cast<KeyRow>(*number);
    }
    if (!key) {
        fail(at(place, "key"), "missing field 'key'");
        return std::nullopt;
    }
    const std::string* name = stringAt(*key, at(place, "key"));
    if (!name) return std::nullopt;
    const auto code = keyCodeFromEnglishName(*name);
    if (!code) {
        fail(at(place, "key"), unknownKeyNameMessage(*name));
        return std::nullopt;
    }
    const KeyRow keyRow = keyRowFromCode(*code);
    // Row 0 from a name means that the key has no record; row 0 itself can still be reached by
    // number.
    if (keyRow == 0) {
        fail(at(place, "key"), "'" + *name + "' has no assignment record");
        return std::nullopt;
    }
    return keyRow;
}

// The kind must be read before the value, since it decides which fields the entry may have. A name
// must be a known one, while a number may be any 16-bit value, so unknown kinds can be carried
// too.
bool FormReader::kindAt(const Json& entry, const std::string& place, KeyAssignment& record) {
    const Json* kindValue = required(entry, place, "kind");
    if (!kindValue) return false;
    const std::string kindPlace = at(place, "kind");
    if (!kindValue->is_string()) return readNumber(*kindValue, kindPlace, 0xFFFF, record.kind);
    const std::string& name = kindValue->get_ref<const std::string&>();
    const auto kind = assignmentKindFromName(name);
    if (!kind)
        return fail(kindPlace,
                    "unknown kind '" + name + "' (" + assignmentKindNameList() + ", or a number)");
    record.kind = *kind;
    return true;
}

// Resolves a macro reference to an id. `macroId` is stored as given, even if no imported macro has
// it; a name must match exactly one. Names are looked up in `state_.macros`, so readMacros must
// have run.
bool FormReader::macroReferenceAt(const Json& entry, const std::string& place,
                                  KeyAssignment& record) {
    const Json* byName = member(entry, "macro");
    const Json* byId = member(entry, "macroId");
    if (byName && byId)
        return fail(at(place, "macroId"), "give either 'macro' or 'macroId', not both");
    if (byId) return readNumber(*byId, at(place, "macroId"), UINT32_MAX, record.value);
    if (!byName) return fail(at(place, "macro"), "missing field 'macro'");
    const std::string* name = stringAt(*byName, at(place, "macro"));
    if (!name) return false;
    std::vector<const ImportedMacro*> found;
    for (const ImportedMacro& macro : state_.macros)
        if (macro.name == *name) found.push_back(&macro);
    if (found.empty()) return fail(at(place, "macro"), "no macro is named '" + *name + "'");
    if (found.size() > 1)
        return fail(at(place, "macro"),
                    "several macros are named '" + *name + "'; use 'macroId' instead");
    record.value = found.front()->id;
    return true;
}

// The fields that carry the record's value, which depend on its kind.
bool FormReader::valueOf(const Json& entry, const std::string& place, std::size_t index,
                         KeyAssignment& record) {
    switch (record.kind) {
    case AssignmentKind::SingleKey:
        // Each kind lists its own fields, so a field of another kind, say `media` on a SingleKey
        // entry, is reported as unknown.
        return expectOnly(entry, place,
                          {"key", "row", "kind", "target", "tag", "mark", "reserved"}) &&
               nameOrNumber(entry, place, "target", keyCodeOfName, unknownKeyNameMessage,
                            record.value);
    case AssignmentKind::PlayMacro: {
        // `tag` is not allowed here because a PlayMacro record keeps its play count there.
        if (!expectOnly(
                entry, place,
                {"key", "row", "kind", "macro", "macroId", "playCount", "mark", "reserved"}) ||
            !macroReferenceAt(entry, place, record))
            return false;
        const Json* playCount = required(entry, place, "playCount");
        return playCount && readNumber(*playCount, at(place, "playCount"), 0xFFFF, record.tag);
    }
    case AssignmentKind::Media:
        return expectOnly(entry, place,
                          {"key", "row", "kind", "media", "tag", "mark", "reserved"}) &&
               nameOrNumber(entry, place, "media", mediaIndexOfName, unknownMediaNameMessage,
                            record.value);
    case AssignmentKind::FunctionKey: {
        if (!expectOnly(entry, place,
                        {"key", "row", "kind", "function", "tag", "mark", "reserved"}))
            return false;
        const Json* function = required(entry, place, "function");
        return function && readNumber(*function, at(place, "function"), UINT32_MAX, record.value);
    }
    case AssignmentKind::LaunchProgram:
    case AssignmentKind::TextBlock: {
        if (!expectOnly(entry, place,
                        {"key", "row", "kind", "text", "textOffset", "tag", "mark", "reserved"}))
            return false;
        // Only queued here: the record's value, which is the text's offset, is set later by
        // givenTextArea or laidOutTextArea.
        PendingText text;
        text.record = index;
        text.place = at(place, "text");
        if (const Json* value = member(entry, "text")) {
            const std::string* utf8 = stringAt(*value, text.place);
            if (!utf8) return false;
            text.utf8 = *utf8;
            text.hasText = true;
            text.text = utf16FromUtf8(text.utf8);
            // A NUL ends a stored text, so one inside would cut it short.
            if (text.text.find(u'\0') != std::u16string::npos)
                return fail(text.place, "a text cannot hold a NUL character");
        }
        // An entry needs `text`, `textOffset` or both; how the offset is used is settled when the
        // text area is built.
        if (const Json* offset = member(entry, "textOffset")) {
            std::uint32_t value = 0;
            if (!readNumber(*offset, at(place, "textOffset"), UINT32_MAX, value)) return false;
            text.offset = value;
        } else if (!text.hasText) {
            return fail(text.place, "missing field 'text'");
        }
        state_.texts.push_back(std::move(text));
        return true;
    }
    default:
        // For kinds without a value field of their own and for unknown kinds; leaving `value` out
        // keeps the reset record's 0.
        return expectOnly(entry, place,
                          {"key", "row", "kind", "value", "tag", "mark", "reserved"}) &&
               readOptionalNumber(entry, place, "value", UINT32_MAX, record.value);
    }
}

// Reads one key entry into its table. The record is built in a local copy and stored only when all
// its fields are good.
bool FormReader::recordAt(const Json& entry, const std::string& place, std::size_t table,
                          std::vector<bool>& seen) {
    if (!expectObject(entry, place)) return false;
    const auto row = rowAt(entry, place);
    if (!row) return false;
    // Rows are compared, not names, so an entry by `key` and another by `row` collide when they
    // mean the same record.
    if (seen[*row]) return fail(place, "a second entry for the same key");
    seen[*row] = true;

    // Starting from the reset record gives `tag`, `mark` and `reserved` their defaults, the same
    // ones export leaves out.
    KeyAssignment record = defaultRecord(*row);
    // The order matters: valueOf depends on the kind, and it has already refused `tag` for
    // PlayMacro, so the optional `tag` cannot overwrite a play count.
    if (!kindAt(entry, place, record) ||
        !valueOf(entry, place, table * kAssignmentRows + *row, record) ||
        !readOptionalNumber(entry, place, "tag", 0xFFFF, record.tag) ||
        !readOptionalNumber(entry, place, "mark", UINT32_MAX, record.mark) ||
        !readOptionalNumber(entry, place, "reserved", UINT32_MAX, record.reserved))
        return false;
    state_.tables[table][*row] = record;
    return true;
}

// An unknown top-level field is reported before the format or the version is looked at.
bool FormReader::checkFormatAndVersion(const Json& json) {
    const std::string root;
    if (!expectObject(json, root) ||
        !expectOnly(json, root,
                    {"format", "version", "flag", "header", "infoBlock", "tables", "macros",
                     "textAreaSize", "textArea"}))
        return false;
    const Json* formatValue = required(json, root, "format");
    const std::string* format = formatValue ? stringAt(*formatValue, "/format") : nullptr;
    if (!format) return false;
    if (*format != kProfileJsonFormat)
        return fail("/format", "expected \"" + std::string(kProfileJsonFormat) + "\", found \"" +
                                   *format + "\"");
    const Json* version = required(json, root, "version");
    if (!version) return false;
    // The type is tested first, because reading a string as a number would throw. Both "1" in
    // quotes and 1.0 are therefore reported as unsupported versions.
    if (!version->is_number_integer() || version->get<std::int64_t>() != kProfileJsonVersion)
        return fail("/version", "unsupported version " + version->dump() +
                                    "; this program reads version " +
                                    std::to_string(kProfileJsonVersion));
    return true;
}

// Read before the tables: key records may refer to macros by name.
bool FormReader::readMacros(const Json& json) {
    // A form without `macros` is a profile with none.
    const Json* macros = member(json, "macros");
    if (!macros) return true;
    if (!readArray(*macros, "/macros")) return false;
    if (macros->size() > kMacroMaxCount)
        return fail("/macros",
                    "a profile file holds at most " + std::to_string(kMacroMaxCount) + " macros");
    for (std::size_t m = 0; m < macros->size(); ++m) {
        auto macro = macroAt((*macros)[m], at("/macros", m));
        if (!macro) return false;
        state_.macros.push_back(std::move(*macro));
    }
    return true;
}

// Tables may come in any order, as each says its own number, but none may come twice. One that is
// left out stays in its reset state.
bool FormReader::readTable(const Json& table, const std::string& place,
                           std::array<bool, kProfileTableCount>& tableSeen) {
    if (!expectObject(table, place) || !expectOnly(table, place, {"table", "keys"})) return false;
    const Json* indexValue = required(table, place, "table");
    std::size_t index = 0;
    if (!indexValue || !readNumber(*indexValue, at(place, "table"), kProfileTableCount - 1, index))
        return false;
    if (tableSeen[index])
        return fail(at(place, "table"), "table " + std::to_string(index) + " is given twice");
    tableSeen[index] = true;
    const Json* keys = required(table, place, "keys");
    const std::string keysPlace = at(place, "keys");
    if (!keys || !readArray(*keys, keysPlace)) return false;
    // Duplicates are looked for within one table only; the same key may have a record in each
    // table.
    std::vector<bool> seen(kAssignmentRows, false);
    for (std::size_t k = 0; k < keys->size(); ++k)
        if (!recordAt((*keys)[k], at(keysPlace, k), index, seen)) return false;
    return true;
}

// Fills the tables over their reset state and leaves the texts in record order.
bool FormReader::readTables(const Json& json) {
    // Reset first, so that records and tables the form leaves out end up in the state export took
    // for granted when it skipped them.
    for (AssignmentTable& table : state_.tables)
        resetAssignmentTable(table);
    if (const Json* tables = member(json, "tables")) {
        if (!readArray(*tables, "/tables")) return false;
        std::array<bool, kProfileTableCount> tableSeen{};
        for (std::size_t t = 0; t < tables->size(); ++t)
            if (!readTable((*tables)[t], at("/tables", t), tableSeen)) return false;
    }
    // No two texts share a record, since repeated tables and repeated rows were refused. The sort
    // therefore has no ties, and the layout is the same whatever order the entries came in.
    std::sort(state_.texts.begin(), state_.texts.end(),
              [](const PendingText& a, const PendingText& b) { return a.record < b.record; });
    return true;
}

// The text area given byte for byte: every text says where it lies.
std::optional<std::vector<std::uint8_t>> FormReader::givenTextArea(const Json& json,
                                                                   const Json& raw) {
    if (member(json, "textAreaSize")) {
        fail("/textAreaSize", "give either 'textArea' or 'textAreaSize', not both");
        return std::nullopt;
    }
    auto area = hexAt(raw, "/textArea", kMaxImportTextArea);
    if (!area) return std::nullopt;
    // Offsets are taken over as given; whether they lead to the right texts is checked on the
    // assembled image.
    for (const PendingText& text : state_.texts) {
        if (!text.offset) {
            fail(text.place, "with 'textArea' every text needs 'textOffset'");
            return std::nullopt;
        }
        setTextOffset(state_, text, *text.offset);
    }
    return area;
}

// The text area as the writer lays it out: the texts back to back in record order, then zeros
// up to 'textAreaSize' when that is given.
std::optional<std::vector<std::uint8_t>> FormReader::laidOutTextArea(const Json& json) {
    // Each text takes two bytes a unit plus a two-byte terminator: "ab" and "" need 6 + 2 = 8
    // bytes.
    std::uint64_t sum = 0;
    for (const PendingText& text : state_.texts)
        sum += 2 * (text.text.size() + 1);
    // Checked before the area is allocated; the same limit holds for a given `textAreaSize`.
    if (sum > kMaxImportTextArea) {
        fail("/tables",
             "the texts take more than " + std::to_string(kMaxImportTextArea) + " bytes");
        return std::nullopt;
    }
    std::uint64_t size = sum;
    // With 8 bytes of text, a `textAreaSize` of 12 leaves four zero bytes at the end, and 6 is
    // refused.
    if (const Json* given = member(json, "textAreaSize")) {
        if (!readNumber(*given, "/textAreaSize", kMaxImportTextArea, size)) return std::nullopt;
        if (size < sum) {
            fail("/textAreaSize", "the texts need " + std::to_string(sum) + " bytes, more than " +
                                      std::to_string(size));
            return std::nullopt;
        }
    }
    // Zeroed, which supplies the terminators and the padding, so the loop writes only the text
    // units.
    std::vector<std::uint8_t> area(size, 0);
    std::uint64_t offset = 0;
    for (const PendingText& text : state_.texts) {
        // Without `textArea` an offset has no say in the layout and may only confirm it. For "ab"
        // followed by "" the accepted offsets are 0 and 6.
        if (text.offset && *text.offset != offset) {
            fail(text.place, "'textOffset' " + std::to_string(*text.offset) +
                                 " differs from where the text is laid out (" +
                                 std::to_string(offset) + "); give 'textArea' to place texts");
            return std::nullopt;
        }
        for (std::size_t k = 0; k < text.text.size(); ++k)
            le::put16(area, offset + 2 * k, static_cast<std::uint16_t>(text.text[k]));
        setTextOffset(state_, text, static_cast<std::uint32_t>(offset));
        offset += 2 * (text.text.size() + 1);
    }
    return area;
}

// Writes the header as given, or builds it from the counts. A raw header is not compared with
// `macroCount` or `textSize` here; the finished image is tested in checkImageIsWhole.
bool FormReader::writeFileHeader(const Json& json,
                                 std::span<std::uint8_t, kProfileFileHeaderSize> header,
                                 std::uint16_t macroCount, std::uint32_t textSize) {
    if (const Json* raw = member(json, "header")) {
        if (member(json, "flag")) return fail("/flag", "give either 'header' or 'flag', not both");
        const auto bytes = exactBytesAt(*raw, "/header", kProfileFileHeaderSize);
        if (!bytes) return false;
        std::copy(bytes->begin(), bytes->end(), header.begin());
        return true;
    }
    std::uint8_t flag = 0;
    if (!readOptionalNumber(json, "", "flag", 1, flag)) return false;
    refreshHeader(header, macroCount, textSize, flag);
    return true;
}

// Without `infoBlock` the standard block is written, the one export leaves out when it matches.
bool FormReader::writeInfoBlock(const Json& json, std::span<std::uint8_t> info) {
    if (const Json* raw = member(json, "infoBlock")) {
        const auto bytes = exactBytesAt(*raw, "/infoBlock", kProfileInfoBlockSize);
        if (!bytes) return false;
        std::copy(bytes->begin(), bytes->end(), info.begin());
        return true;
    }
    std::copy(kProfileFileInfoBlock.begin(), kProfileFileInfoBlock.end(), info.begin());
    return true;
}

// The file: header, information block, the four key tables, the macro records, the text area.
std::optional<std::vector<std::uint8_t>>
FormReader::assembleImage(const Json& json, const std::vector<std::uint8_t>& area) {
    const auto macroCount = static_cast<std::uint16_t>(state_.macros.size());
    const std::size_t macrosAt = kHeaderBlockSize;
    // The macro records follow the header block directly and the text area follows the last of
    // them; with no macros both start at the same place.
    const std::size_t areaAt = macrosAt + kMacroRecordSize * macroCount;
    std::vector<std::uint8_t> image(areaAt + area.size(), 0);
    // A view into `image`, which must not be resized while the view is in use.
    const std::span<std::uint8_t> bytes(image);
    if (!writeFileHeader(json, bytes.first<kProfileFileHeaderSize>(), macroCount,
                         static_cast<std::uint32_t>(area.size())) ||
        !writeInfoBlock(json, bytes.subspan(kProfileFileHeaderSize, kProfileInfoBlockSize)))
        return std::nullopt;
    for (std::size_t t = 0; t < kProfileTableCount; ++t)
        writeAssignmentTable(state_.tables[t],
                             bytes.subspan(kKeyTableOffset + t * kAssignmentTableBytes)
                                 .first<kAssignmentTableBytes>());
    for (std::size_t m = 0; m < macroCount; ++m)
        std::copy(state_.macros[m].bytes.begin(), state_.macros[m].bytes.end(),
                  bytes.subspan(macrosAt + m * kMacroRecordSize).begin());
    std::copy(area.begin(), area.end(), bytes.subspan(areaAt).begin());
    return image;
}

// With the raw text area, a text given beside its offset must be the one found there, so an
// edit of the text is never silently lost.
bool FormReader::checkTextsMatchGivenArea(const Json& json,
                                          const std::vector<std::uint8_t>& image) {
    // An image that fails the check is let through here, so that checkImageIsWhole reports its
    // problem. Testing it first also matters because the parsed content below is used without a
    // test of its own.
    if (!member(json, "textArea") || checkProfileImage(image) != ProfileFileProblem::None)
        return true;
    const auto content = parseProfileImage(image);
    for (const PendingText& text : state_.texts) {
        // There is nothing to compare when only the offset was given.
        if (!text.hasText) continue;
        const auto& slot = content->texts[text.record];
        // Compared in UTF-8, against the spelling in the form; a record without a text counts as
        // empty.
        if (utf8FromUtf16(slot ? *slot : u"") != text.utf8)
            return fail(text.place, "the text differs from the one at 'textOffset' in 'textArea'; "
                                    "drop 'textArea' and the offsets to lay the texts out anew");
    }
    return true;
}

// A header given byte for byte must describe what the form holds: a file longer than its
// header says passes the profile file checks, but its tail would belong to nothing. And the
// whole must be a profile file this program loads.
bool FormReader::checkImageIsWhole(const std::vector<std::uint8_t>& image) {
    if (const std::uint32_t total = le::get32(image, profile_header::kTotalSize);
        total != image.size())
        return fail("/header", "the header gives a total size of " + std::to_string(total) +
                                   " bytes, but the tables, macros and texts take " +
                                   std::to_string(image.size()));
    // Such a problem belongs to the whole result rather than to one field, so it is reported with
    // an empty place and a kind of its own.
    const ProfileFileProblem problem = checkProfileImage(image);
    if (problem != ProfileFileProblem::None)
        return fail("",
                    "the result would not be a valid profile file: " +
                        std::string(describeProfileFileProblem(problem)),
                    JsonImportProblem::NotProfileFile);
    return true;
}

// Runs the steps in order and stops at the first that fails. The text area must be settled before
// assembly, since that step writes the offsets into the tables that assembleImage stores. The
// texts are compared before the whole image is judged, so a changed text is reported at its own
// place.
std::optional<std::vector<std::uint8_t>> FormReader::image(const Json& json) {
    if (!checkFormatAndVersion(json) || !readMacros(json) || !readTables(json)) return std::nullopt;
    const auto raw = member(json, "textArea");
    const auto area = raw ? givenTextArea(json, *raw) : laidOutTextArea(json);
    if (!area) return std::nullopt;
    auto image = assembleImage(json, *area);
    if (!image || !checkTextsMatchGivenArea(json, *image) || !checkImageIsWhole(*image))
        return std::nullopt;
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

} // namespace

JsonImportOutcome profileImageFromJson(const Json& json) {
    // The reader fills this through its reference; it is returned only when no image came back.
    JsonImportError error;
    try {
        if (auto image = FormReader(error).image(json)) return std::move(*image);
    } catch (const Json::exception& e) {
        // The JSON library's own complaint, such as a text that is not UTF-8 being printed.
        error = {JsonImportProblem::BadField, "", e.what()};
    } catch (const std::bad_alloc&) {
        error = {JsonImportProblem::NoMemory, "", "not enough memory"};
    }
    return error;
}

// Parses the text, then goes on as for a ready JSON value. The place of a syntax error is a line
// and column, since there is no JSON tree yet for a pointer to lead into.
JsonImportOutcome profileImageFromJsonText(std::string_view text) {
    Json json;
    try {
        // The handler for parse_error has to stand before the one for Json::exception, its base
        // class, which would otherwise catch it and lose the position.
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // The library's text repeats the place; keep only what it found.
        std::string what = e.what();
        if (const auto colon = what.rfind(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        // `byte` counts from 1 and lineAndColumn from 0, hence the minus one; a `byte` of 0 stays
        // at the start instead of wrapping around.
        return JsonImportError{JsonImportProblem::NotJson,
                               lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0),
                               "not valid JSON: " + what};
    } catch (const Json::exception& e) {
        // A number too large for 64 bits; the parser does not say where.
        std::string what = e.what();
        // Cuts off the library's bracketed tag, so "[json.exception.out_of_range.406] number
        // overflow ..." keeps only the part from "number" on.
        if (const auto bracket = what.find("] "); bracket != std::string::npos)
            what = what.substr(bracket + 2);
        return JsonImportError{JsonImportProblem::NotJson, "", "not valid JSON: " + what};
    } catch (const std::bad_alloc&) {
        return JsonImportError{JsonImportProblem::NoMemory, "", "not enough memory"};
    }
    return profileImageFromJson(json);
}

} // namespace tavrix::profile_json
