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

struct ImportFailure {
    std::string place;
    std::string message;
};

[[noreturn]] void fail(const std::string& place, std::string message) {
    throw ImportFailure{place, std::move(message)};
}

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

void expectOnly(const Json& object, const std::string& place,
                std::initializer_list<std::string_view> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            fail(at(place, it.key()), "unknown field '" + it.key() + "'");
}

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
    if (!value.is_number_integer())
        fail(place, "expected a whole number, found " + std::string(typeName(value)));
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0)
        fail(place,
             "expected a number from 0 to " + std::to_string(max) + ", found " + value.dump());
    const auto number = value.get<std::uint64_t>();
    if (number > max)
        fail(place, "expected a number from 0 to " + std::to_string(max) + ", found " +
                        std::to_string(number));
    return number;
}

const std::string& stringAt(const Json& value, const std::string& place) {
    if (!value.is_string()) fail(place, "expected a string, found " + std::string(typeName(value)));
    return value.get_ref<const std::string&>();
}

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
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
    return out;
}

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
        std::copy(bytes.begin(), bytes.end(), out.bytes.begin());
        const MacroRecord record = loadMacroRecord(out.bytes);
        out.name = macroNameUtf8(record);
        out.id = record.id;
        return out;
    }
    auto record = std::make_unique<MacroRecord>();
    const std::string& name = stringAt(required(value, place, "name"), at(place, "name"));
    const std::u16string name16 = utf16FromUtf8(name);
    if (name16.size() > kMacroNameMaxLength)
        fail(at(place, "name"),
             "a macro name holds at most " + std::to_string(kMacroNameMaxLength) + " UTF-16 units");
    if (name16.find(u'\0') != std::u16string::npos)
        fail(at(place, "name"), "a macro name cannot hold a NUL character");
    setMacroName(*record, name16);
    record->id = static_cast<std::uint16_t>(
        unsignedIn(required(value, place, "id"), at(place, "id"), 0xFFFF));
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
    if (row) return static_cast<KeyRow>(unsignedIn(*row, at(place, "row"), kAssignmentRows - 1));
    if (!key) fail(at(place, "key"), "missing field 'key'");
    const std::string& name = stringAt(*key, at(place, "key"));
    const auto code = keyCodeFromEnglishName(name);
    if (!code) fail(at(place, "key"), unknownKeyNameMessage(name));
    const KeyRow keyRow = keyRowFromCode(*code);
    if (keyRow == 0) fail(at(place, "key"), "'" + name + "' has no assignment record");
    return keyRow;
}

struct PendingText {
    std::size_t record;
    std::u16string text;
    std::optional<std::uint32_t> offset;
    std::string place;
    std::string utf8;
    bool hasText = false;
};

struct ImportState {
    std::array<AssignmentTable, kProfileTableCount> tables{};
    std::vector<ImportedMacro> macros;
    std::vector<PendingText> texts; // in record order once sorted
};

void recordAt(const Json& entry, const std::string& place, std::size_t table, ImportState& state,
              std::vector<bool>& seen) {
    expectObject(entry, place);
    const KeyRow row = rowAt(entry, place);
    if (seen[row]) fail(place, "a second entry for the same key");
    seen[row] = true;

    KeyAssignment record = defaultRecord(row);
    const Json& kindValue = required(entry, place, "kind");
    const std::string kindPlace = at(place, "kind");
    if (kindValue.is_string()) {
        const std::string& name = stringAt(kindValue, kindPlace);
        const auto kind = assignmentKindFromName(name);
        if (!kind)
            fail(kindPlace,
                 "unknown kind '" + name + "' (" + assignmentKindNameList() + ", or a number)");
        record.kind = *kind;
    } else {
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
            std::vector<const ImportedMacro*> found;
            for (const ImportedMacro& macro : state.macros)
                if (macro.name == name) found.push_back(&macro);
            if (found.empty()) fail(at(place, "macro"), "no macro is named '" + name + "'");
            if (found.size() > 1)
                fail(at(place, "macro"),
                     "several macros are named '" + name + "'; use 'macroId' instead");
            record.value = found.front()->id;
        } else if (byId) {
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
        text.record = table * kAssignmentRows + row;
        text.place = at(place, "text");
        if (const Json* value = member(entry, "text")) {
            text.utf8 = stringAt(*value, text.place);
            text.hasText = true;
            text.text = utf16FromUtf8(text.utf8);
            if (text.text.find(u'\0') != std::u16string::npos)
                fail(text.place, "a text cannot hold a NUL character");
        }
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
    if (const Json* tag = member(entry, "tag"))
        record.tag = static_cast<std::uint16_t>(unsignedIn(*tag, at(place, "tag"), 0xFFFF));
    if (const Json* mark = member(entry, "mark"))
        record.mark = static_cast<std::uint32_t>(unsignedIn(*mark, at(place, "mark"), UINT32_MAX));
    if (const Json* reserved = member(entry, "reserved"))
        record.reserved =
            static_cast<std::uint32_t>(unsignedIn(*reserved, at(place, "reserved"), UINT32_MAX));
    state.tables[table][row] = record;
}

void checkFormatAndVersion(const Json& json) {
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
}

// Read before the tables: key records may refer to macros by name.
void readMacros(const Json& json, ImportState& state) {
    const Json* macros = member(json, "macros");
    if (!macros) return;
    if (!macros->is_array())
        fail("/macros", "expected an array, found " + std::string(typeName(*macros)));
    if (macros->size() > kMacroMaxCount)
        fail("/macros",
             "a profile file holds at most " + std::to_string(kMacroMaxCount) + " macros");
    for (std::size_t m = 0; m < macros->size(); ++m)
        state.macros.push_back(macroAt((*macros)[m], at("/macros", m)));
}

void readTable(const Json& table, const std::string& place, ImportState& state,
               std::array<bool, kProfileTableCount>& tableSeen) {
    expectObject(table, place);
    expectOnly(table, place, {"table", "keys"});
    const auto index = static_cast<std::size_t>(
        unsignedIn(required(table, place, "table"), at(place, "table"), kProfileTableCount - 1));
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

// Fills the tables over their reset state and leaves the texts in record order.
void readTables(const Json& json, ImportState& state) {
    for (AssignmentTable& table : state.tables)
        resetAssignmentTable(table);
    if (const Json* tables = member(json, "tables")) {
        if (!tables->is_array())
            fail("/tables", "expected an array, found " + std::string(typeName(*tables)));
        std::array<bool, kProfileTableCount> tableSeen{};
        for (std::size_t t = 0; t < tables->size(); ++t)
            readTable((*tables)[t], at("/tables", t), state, tableSeen);
    }
    std::sort(state.texts.begin(), state.texts.end(),
              [](const PendingText& a, const PendingText& b) { return a.record < b.record; });
}

void setTextOffset(ImportState& state, const PendingText& text, std::uint32_t offset) {
    state.tables[text.record / kAssignmentRows][text.record % kAssignmentRows].value = offset;
}

// The text area given byte for byte: every text says where it lies.
std::vector<std::uint8_t> givenTextArea(const Json& json, const Json& raw, ImportState& state) {
    if (member(json, "textAreaSize"))
        fail("/textAreaSize", "give either 'textArea' or 'textAreaSize', not both");
    std::vector<std::uint8_t> area = hexAt(raw, "/textArea", kMaxImportTextArea);
    for (const PendingText& text : state.texts) {
        if (!text.offset) fail(text.place, "with 'textArea' every text needs 'textOffset'");
        setTextOffset(state, text, *text.offset);
    }
    return area;
}

// The text area as the writer lays it out: the texts back to back in record order, then zeros
// up to 'textAreaSize' when that is given.
std::vector<std::uint8_t> laidOutTextArea(const Json& json, ImportState& state) {
    std::uint64_t sum = 0;
    for (const PendingText& text : state.texts)
        sum += 2 * (text.text.size() + 1);
    if (sum > kMaxImportTextArea)
        fail("/tables",
             "the texts take more than " + std::to_string(kMaxImportTextArea) + " bytes");
    std::uint64_t size = sum;
    if (const Json* given = member(json, "textAreaSize")) {
        size = unsignedIn(*given, "/textAreaSize", kMaxImportTextArea);
        if (size < sum)
            fail("/textAreaSize", "the texts need " + std::to_string(sum) + " bytes, more than " +
                                      std::to_string(size));
    }
    std::vector<std::uint8_t> area(size, 0);
    std::uint64_t offset = 0;
    for (const PendingText& text : state.texts) {
        if (text.offset && *text.offset != offset)
            fail(text.place, "'textOffset' " + std::to_string(*text.offset) +
                                 " differs from where the text is laid out (" +
                                 std::to_string(offset) + "); give 'textArea' to place texts");
        for (std::size_t k = 0; k < text.text.size(); ++k)
            le::put16(area, offset + 2 * k, static_cast<std::uint16_t>(text.text[k]));
        setTextOffset(state, text, static_cast<std::uint32_t>(offset));
        offset += 2 * (text.text.size() + 1);
    }
    return area;
}

std::vector<std::uint8_t> textAreaOf(const Json& json, ImportState& state) {
    if (const Json* raw = member(json, "textArea")) return givenTextArea(json, *raw, state);
    return laidOutTextArea(json, state);
}

// Raw bytes of exactly `size`, for the header and the information block.
std::vector<std::uint8_t> exactBytesAt(const Json& value, const std::string& place,
                                       std::size_t size) {
    const auto bytes = hexAt(value, place, size);
    if (bytes.size() != size)
        fail(place,
             "expected " + std::to_string(size) + " bytes, found " + std::to_string(bytes.size()));
    return bytes;
}

void writeFileHeader(const Json& json, std::span<std::uint8_t, kProfileFileHeaderSize> header,
                     std::uint16_t macroCount, std::uint32_t textSize) {
    if (const Json* raw = member(json, "header")) {
        if (member(json, "flag")) fail("/flag", "give either 'header' or 'flag', not both");
        const auto bytes = exactBytesAt(*raw, "/header", kProfileFileHeaderSize);
        std::copy(bytes.begin(), bytes.end(), header.begin());
        return;
    }
    std::uint8_t flag = 0;
    if (const Json* value = member(json, "flag"))
        flag = static_cast<std::uint8_t>(unsignedIn(*value, "/flag", 1));
    refreshHeader(header, macroCount, textSize, flag);
}

void writeInfoBlock(const Json& json, std::span<std::uint8_t> info) {
    if (const Json* raw = member(json, "infoBlock")) {
        const auto bytes = exactBytesAt(*raw, "/infoBlock", kProfileInfoBlockSize);
        std::copy(bytes.begin(), bytes.end(), info.begin());
        return;
    }
    std::copy(kProfileFileInfoBlock.begin(), kProfileFileInfoBlock.end(), info.begin());
}

// The file: header, information block, the four key tables, the macro records, the text area.
std::vector<std::uint8_t> assembleImage(const Json& json, const ImportState& state,
                                        const std::vector<std::uint8_t>& area) {
    const auto macroCount = static_cast<std::uint16_t>(state.macros.size());
    const std::size_t macrosAt = kHeaderBlockSize;
    const std::size_t areaAt = macrosAt + kMacroRecordSize * macroCount;
    std::vector<std::uint8_t> image(areaAt + area.size(), 0);
    const std::span<std::uint8_t> bytes(image);
    writeFileHeader(json, bytes.first<kProfileFileHeaderSize>(), macroCount,
                    static_cast<std::uint32_t>(area.size()));
    writeInfoBlock(json, bytes.subspan(kProfileFileHeaderSize, kProfileInfoBlockSize));
    for (std::size_t t = 0; t < kProfileTableCount; ++t)
        writeAssignmentTable(state.tables[t],
                             bytes.subspan(kKeyTableOffset + t * kAssignmentTableBytes)
                                 .first<kAssignmentTableBytes>());
    for (std::size_t m = 0; m < macroCount; ++m)
        std::copy(state.macros[m].bytes.begin(), state.macros[m].bytes.end(),
                  bytes.subspan(macrosAt + m * kMacroRecordSize).begin());
    std::copy(area.begin(), area.end(), bytes.subspan(areaAt).begin());
    return image;
}

// With the raw text area, a text given beside its offset must be the one found there, so an
// edit of the text is never silently lost.
void checkTextsMatchGivenArea(const Json& json, const ImportState& state,
                              const std::vector<std::uint8_t>& image) {
    if (!member(json, "textArea") || checkProfileImage(image) != ProfileFileProblem::None) return;
    const auto content = parseProfileImage(image);
    for (const PendingText& text : state.texts) {
        if (!text.hasText) continue;
        const auto& slot = content->texts[text.record];
        if (utf8FromUtf16(slot ? *slot : u"") != text.utf8)
            fail(text.place, "the text differs from the one at 'textOffset' in 'textArea'; "
                             "drop 'textArea' and the offsets to lay the texts out anew");
    }
}

// A header given byte for byte must describe what the form holds: a file longer than its
// header says passes the profile file checks, but its tail would belong to nothing. And the
// whole must be a profile file this program loads.
void checkImageIsWhole(const std::vector<std::uint8_t>& image) {
    if (const std::uint32_t total = le::get32(image, profile_header::kTotalSize);
        total != image.size())
        fail("/header", "the header gives a total size of " + std::to_string(total) +
                            " bytes, but the tables, macros and texts take " +
                            std::to_string(image.size()));
    const ProfileFileProblem problem = checkProfileImage(image);
    if (problem != ProfileFileProblem::None)
        fail("", "the result would not be a valid profile file: " +
                     std::string(describeProfileFileProblem(problem)));
}

std::vector<std::uint8_t> buildImage(const Json& json) {
    checkFormatAndVersion(json);
    ImportState state;
    readMacros(json, state);
    readTables(json, state);
    const std::vector<std::uint8_t> area = textAreaOf(json, state);
    std::vector<std::uint8_t> image = assembleImage(json, state, area);
    checkTextsMatchGivenArea(json, state, image);
    checkImageIsWhole(image);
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
        error = {lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0), "not valid JSON: " + what};
        return std::nullopt;
    } catch (const Json::exception& e) {
        // A number too large for 64 bits; the parser does not say where.
        std::string what = e.what();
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

} // namespace tavrix::profile_json
