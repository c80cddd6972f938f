/*
 * Turns a profile file image into JSON that uses a name where the name leads back to the same
 * number, and falls back to numbers or hexadecimal bytes where it does not. profileJsonFromImage
 * parses the image first and then compares its parts with what the writer would produce: header,
 * information block, key records, macros and text area. A part that matches is left out or written
 * in its short form; one that differs is carried in more detail or raw. The text layout is judged
 * before the tables are written, because the result decides whether each text record also carries
 * its offset.
 */
#include "profiles/json/ProfileJsonExport.h"

#include "base/LittleEndian.h"
#include "keys/AssignmentKindNames.h"
#include "keys/EnglishKeyNames.h"
#include "keys/KeyMap.h"
#include "profiles/ProfileFile.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tavrix::profile_json {

namespace {

// `needed` lets the caller tell an area that is merely longer than its texts from one of exactly
// their size.
struct TextLayout {
    bool canonical = true;
    std::uint32_t needed = 0; // bytes the texts take back to back
};

// Whether the text area and the text offsets are exactly what the writer lays out for these
// texts: every launch/text record's text back to back in record order, then zeros.
TextLayout checkTextLayout(const ProfileContent& content, std::span<const std::uint8_t> area) {
    TextLayout layout;
    std::vector<std::uint8_t> expected(area.size(), 0);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kKeyRecordCount; ++i) {
        const KeyAssignment& record = content.header.record(i);
        if (!kindHasText(record.kind)) continue;
        // The text goes through UTF-8 in the JSON form; it must come back unit for unit.
        const std::u16string& text = content.texts[i] ? *content.texts[i] : std::u16string();
        if (utf16FromUtf8(utf8FromUtf16(text)) != text) layout.canonical = false;
        // A text record's value is the byte offset of its text. Texts "ab" and "" take 6 and 2
        // bytes, so their records must hold 0 and 6, and `needed` becomes 8.
        if (record.value != sum) layout.canonical = false;
        const std::uint64_t size = 2 * (text.size() + 1);
        if (sum + size <= expected.size())
            for (std::size_t k = 0; k < text.size(); ++k)
                le::put16(expected, sum + 2 * k, static_cast<std::uint16_t>(text[k]));
        else
            layout.canonical = false;
        sum += size;
    }
    layout.needed = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
    if (!std::equal(expected.begin(), expected.end(), area.begin())) layout.canonical = false;
    return layout;
}

// `rawTexts` is set when the text layout is not canonical; it adds `textOffset`, which import
// demands when the area is given byte for byte.
Json recordJson(KeyRow row, const KeyAssignment& record, const std::vector<MacroRecord>& macros,
                const ProfileContent& content, std::size_t index, bool rawTexts) {
    Json entry;
    const KeyCode code = codeFromKeyRow(row);
    const std::string name = code != 0 ? portableKeyName(code) : std::string();
    // The name is written only when reading it back gives this very row; otherwise the row number
    // is.
    if (!name.empty() && keyRowFromCode(*keyCodeFromEnglishName(name)) == row)
        entry["key"] = name;
    else
        entry["row"] = row;

    const auto kindNumber = static_cast<std::uint16_t>(record.kind);
    if (isKnownAssignmentKind(record.kind))
        entry["kind"] = assignmentKindName(record.kind);
    else
        entry["kind"] = kindNumber;

    // Cleared for kinds without a field of their own; their value is then written as `value`, and
    // only when it is not 0.
    bool valueShown = true;
    switch (record.kind) {
    case AssignmentKind::SingleKey: {
        // A key code is at most 0xFFFF here; a larger value is written as a number rather than cut
        // down to some other key's name.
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
        // Only the first macro with the id is considered. Its name must be unique, since import
        // refuses a name that several macros share, and it must survive the trip through UTF-8.
        for (const MacroRecord& macro : macros) {
            if (macro.id != record.value) continue;
            const std::string candidate = macroNameUtf8(macro);
            const auto sameName =
                std::count_if(macros.begin(), macros.end(), [&](const MacroRecord& other) {
                    return macroNameUtf8(other) == candidate;
                });
            if (sameName == 1 && utf16FromUtf8(candidate) == macroName(macro)) byName = candidate;
            break;
        }
        if (byName)
            entry["macro"] = *byName;
        else
            entry["macroId"] = record.value;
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
    if (!valueShown && record.value != 0) entry["value"] = record.value;
    // For a PlayMacro record the tag is the play count and is already written; for the others it
    // is left out when it equals the tag defaultRecord gives.
    if (record.kind != AssignmentKind::PlayMacro && record.tag != macroKeyTag(row))
        entry["tag"] = record.tag;
    if (record.mark != 0) entry["mark"] = record.mark;
    if (record.reserved != 0) entry["reserved"] = record.reserved;
    return entry;
}

// The record a macro's JSON fields describe, as import builds it.
MacroRecord canonicalMacro(const MacroRecord& macro) {
    MacroRecord out;
    setMacroName(out, utf16FromUtf8(macroNameUtf8(macro)));
    out.cycles = macro.cycles;
    out.isNew = macro.isNew;
    out.id = macro.id;
    out.actionCount = macro.actionCount;
    std::copy_n(macro.actions.begin(), macro.actionCount, out.actions.begin());
    return out;
}

// The fields are written for people even when `raw` is added; import then builds the record from
// `raw` alone.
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
        // Trailing zeros are dropped because import copies the bytes into a zeroed record: 01 00
        // 02 00 00 becomes "010002".
        while (used > 0 && bytes[used - 1] == 0)
            --used;
        entry["raw"] = hexOf(bytes.first(used));
    }
    return entry;
}

} // namespace

Json macroActionJson(const MacroAction& action) {
    Json out;
    const std::string name = portableKeyName(action.key);
    if (!name.empty())
        out["key"] = name;
    else
        out["key"] = action.key;
    // 0 is down and 1 is up; other values keep their number under `release`, which import accepts
    // in place of `action`.
    if (action.release <= 1)
        out["action"] = action.release == 0 ? "down" : "up";
    else
        out["release"] = action.release;
    out["delayMs"] = action.delayMs;
    return out;
}

ProfileFileOutcome<Json> profileJsonFromImage(std::span<const std::uint8_t> image) {
    const auto content = parseProfileImage(image);
    if (!content) {
        ReadProblem<ProfileFileProblem> problem = content.problem();
        problem.message = "not a valid profile file: " + problem.message;
        return problem;
    }
    // Read from the raw header only after the parse succeeded, because the spans cut from the
    // image below depend on these sizes.
    const std::uint16_t macroCount = le::get16(image, profile_header::kMacroCount);
    const std::uint32_t textSize = le::get32(image, profile_header::kTextSize);
    const auto area = image.subspan(kHeaderBlockSize + kMacroRecordSize * macroCount, textSize);
    const TextLayout layout = checkTextLayout(*content, area);

    Json json;
    json["format"] = kProfileJsonFormat;
    json["version"] = kProfileJsonVersion;

    const auto header = image.first<kProfileFileHeaderSize>();
    std::array<std::uint8_t, kProfileFileHeaderSize> expected{};
    // Rebuilt from the image's own counts and flag. A raw header already contains the flag, and
    // import refuses both together, so `flag` is written only when the header matches.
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
            // A reset record is left out; import starts each table from its reset state, which
            // puts it back.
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

    // A raw area fixes its own size, so `textAreaSize` appears only for a canonical area with
    // spare zeros, such as 8 bytes of text in an area of 12.
    if (!layout.canonical)
        json["textArea"] = hexOf(area);
    else if (textSize != layout.needed)
        json["textAreaSize"] = textSize;
    return json;
}

} // namespace tavrix::profile_json
