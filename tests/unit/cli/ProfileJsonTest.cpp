// The JSON form of profile files: export then import gives back the writer's bytes, whatever
// the file holds; names are used where they exist; and every bad JSON form is refused with the
// place and the field named.
#include "profiles/json/JsonTextWriter.h"
#include "profiles/json/ProfileJsonExport.h"
#include "profiles/json/ProfileJsonImport.h"

#include "keys/KeyCode.h"
#include "profiles/ProfileFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace tavrix;
using tavrix::profile_json::Json;

constexpr KeyRow kEscRow = 0x01;
constexpr KeyRow kARow = 0x1E;
constexpr KeyRow kCapsRow = 0x3A;
constexpr KeyRow kF1Row = 0x3B;
constexpr KeyRow kF2Row = 0x3C;
constexpr KeyRow kF3Row = 0x3D;
constexpr KeyRow kF4Row = 0x3E;
constexpr KeyRow kF5Row = 0x3F;
constexpr KeyRow kF13Row = 0x64; // a key without a name
// Goes through keyRowFromCode instead of a literal because rows and key codes are separate
// numberings and need not agree for this key.
constexpr KeyRow kSecondRightShiftRow = keyRowFromCode(keycode::kRightShiftSecond);
// G1 is the first of the slot rows, which follow the 256 rows before it. Its default record
// carries a tag, as the store below relies on.
constexpr KeyRow kG1Row = 256;

// Takes the value before the tag, since most kinds need just the value. For PlayMacro the value is
// the macro's id and the tag the play count. Mark and reserved keep their initial values.
KeyAssignment record(AssignmentKind kind, std::uint32_t value = 0, std::uint16_t tag = 0) {
    KeyAssignment r;
    r.kind = kind;
    r.value = value;
    r.tag = tag;
    return r;
}

// Takes the id as an argument because the tables refer to macros by it. The actions have to fit
// into the record's own storage; the copy does not check.
MacroRecord macro(std::u16string_view name, std::uint16_t id, std::uint8_t cycles,
                  std::vector<MacroAction> actions) {
    MacroRecord m;
    setMacroName(m, name);
    m.id = id;
    m.cycles = cycles;
    m.actionCount = static_cast<std::uint16_t>(actions.size());
    std::copy(actions.begin(), actions.end(), m.actions.begin());
    return m;
}

// A store using every kind of record in all four tables, macros that are referred to by name
// and by id, and texts in several scripts.
ProfileContent everyKind() {
    // None of this may force the export to fall back to raw bytes, although it includes codes,
    // kinds and references without a name. Anything added here has to be expressible by names and
    // numbers, or the EveryKind round trip fails.
    ProfileContent c;
    c.header = defaultHeaderBlock();
    auto& t0 = c.header.tables[0];
    t0[kCapsRow] = record(AssignmentKind::SingleKey, keycode::kLeftCtrl);
    // Id 1 with a play count of 3. The name "Hello" belongs to one macro alone, so the export can
    // refer to it by name.
    t0[kF1Row] = record(AssignmentKind::PlayMacro, 1, 3);
    t0[kF2Row] = record(AssignmentKind::Media, 7);
    t0[kF3Row] = record(AssignmentKind::FunctionKey, 4);
    t0[kF4Row] = record(AssignmentKind::StopMacro);
    t0[kF5Row] = record(AssignmentKind::Disabled);
    t0[kF5Row].mark = 1;
    t0[kEscRow] = record(AssignmentKind::LaunchProgram);
    c.setText(kEscRow, u"firefox --new-window");
    t0[kF13Row] = record(AssignmentKind::TextBlock);
    // Mixes an accented letter, Japanese and an emoji. The emoji takes two UTF-16 units, so it
    // checks that surrogate pairs become one UTF-8 character and come back as a pair.
    c.setText(kF13Row, u"h\u00e9llo \u65e5\u672c \U0001F600");
    t0[kG1Row] = record(AssignmentKind::SingleKey, keycode::kMouseLeft, macroKeyTag(kG1Row));

    auto& t1 = c.header.tables[1];
    t1[kSecondRightShiftRow] = record(AssignmentKind::Disabled);
    t1[kCapsRow] = record(AssignmentKind::SingleKey, 0x1FF); // a code that is no key
    t1[kF1Row] = record(AssignmentKind::Media, 40);          // outside the media table
    // The kind is given by its number, and value, tag and reserved are set with it. Each of the
    // four has to survive the trip through the JSON form.
    t1[kF2Row] = record(static_cast<AssignmentKind>(12), 9, 5);
    t1[kF2Row].reserved = 3;
    t1[kG1Row + 1].tag = 0; // a slot row that lost its tag

    auto& t2 = c.header.tables[2];
    t2[kF1Row] = record(AssignmentKind::PlayMacro, 2, 1);  // two macros share its name
    t2[kF2Row] = record(AssignmentKind::PlayMacro, 77, 9); // no such macro
    // The kind is Default but the value is not that of an untouched row. An export that left out
    // rows by kind alone would lose the 5.
    t2[kF3Row] = record(AssignmentKind::Default, 5);

    auto& t3 = c.header.tables[3];
    t3[kARow] = record(AssignmentKind::SingleKey, 0x30);
    t3[kEscRow] = record(AssignmentKind::LaunchProgram);
    // Texts of all tables share one numbering, so a row of table 3 comes after three full tables
    // of slots. A text that is set but empty has to stay distinct from no text at all.
    c.setText(3 * kAssignmentRows + kEscRow, u"");

    // Besides plain key strokes this holds a mouse button, a media key, a delay of 50000 ms that
    // needs all 16 bits of an unsigned field, a release value of 2 that is neither down nor up,
    // and 0x17F, a code without a key name.
    c.macros.push_back(macro(u"Hello", 1, 2,
                             {{0, 0x23, 0},
                              {30, 0x23, 1},
                              {10, keycode::kMouseLeft, 0},
                              {0, keycode::kMute, 0},
                              {50000, 0x1E, 2},
                              {0, 0x17F, 1}}));
    // The two macros called "Twin" differ in id, so a reference to either cannot be exported by
    // name without losing which one was meant.
    c.macros.push_back(macro(u"Twin", 2, 1, {}));
    c.macros.push_back(macro(u"Twin", 3, 1, {{10, 0x1E, 0}}));
    MacroRecord fresh = macro(u"\u00dcn\u00efc\u00f8d\u00e9 \U0001F600", 4, 255, {});
    fresh.isNew = 1;
    c.macros.push_back(fresh);
    return c;
}

// What names and UTF-8 cannot carry: a name and a text with lone surrogates, bytes behind a
// name's terminator, reserved fields, and a slot text on a record that has no text kind.
ProfileContent unnameable() {
    ProfileContent c = everyKind();
    MacroRecord odd = macro(u"ab", 5, 1, {{0, 0x1E, 0}});
    // Replaces the "b" with the first half of a surrogate pair that has no second half. UTF-8 has
    // no form for that, so the name cannot be written as a JSON string without loss.
    odd.name[1] = 0xD800;
    // The name ends at index 2, so this character lies behind the terminator. It is invisible as
    // text but still part of the file's bytes.
    odd.name[4] = u'x';
    odd.reserved1 = 7;
    c.macros.push_back(odd);
    c.header.tables[0][kF4Row] = record(AssignmentKind::TextBlock);
    // The lone surrogate is appended as a number because C++ does not allow it as a universal
    // character name in a literal.
    c.setText(kF4Row, std::u16string(u"a") + char16_t(0xDC00));
    return c;
}

ProfileContent paddedTextArea() {
    ProfileContent c = everyKind();
    // Caps Lock has a SingleKey record in table 0, which does not use a text, yet its slot is
    // given one. The round trip has to manage this without raw bytes.
    c.setText(kCapsRow, u"kept in the slot of a record without text");
    return c;
}

ProfileContent flagged() {
    ProfileContent c;
    c.header = defaultHeaderBlock();
    // One byte away from the default info block is enough: the export can then no longer leave the
    // block out and has to give it in hexadecimal.
    c.header.infoBlock[20] = 0x99;
    return c;
}

std::vector<std::uint8_t> written(ProfileContent content) {
    auto image = buildProfileImage(content);
    EXPECT_TRUE(image.has_value());
    // A failed build gives an empty image, which the caller's own checks then reject, so the test
    // fails without reading a value that is not there.
    return image.value_or(std::vector<std::uint8_t>{});
}

Json exported(std::span<const std::uint8_t> image) {
    auto json = profile_json::profileJsonFromImage(image);
    EXPECT_TRUE(json.has_value()) << json.problem().text();
    // Falls back to a null value so that the caller can go on after a failure instead of
    // dereferencing an empty result.
    return json ? *json : Json();
}

struct RoundTripCase {
    std::string name;
    // A function and not the bytes themselves, so the image is built inside the running test and a
    // failure in written() is reported there.
    std::function<std::vector<std::uint8_t>()> image;
    bool needsRawBytes; // whether some part cannot be said by names and numbers
};

class ProfileJsonRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ProfileJsonRoundTrip, ImportOfTheExportGivesTheSameBytes) {
    const std::vector<std::uint8_t> image = GetParam().image();
    // Makes sure the starting image is valid, so a later failure points at the conversion and not
    // at the test's own data.
    ASSERT_EQ(checkProfileImage(image), ProfileFileProblem::None);
    const std::string text = profile_json::profileJsonText(exported(image));
    // Takes the way through text and not just through the Json object, so escaping and UTF-8 are
    // part of what is checked.
    const auto back = profile_json::profileImageFromJsonText(text);
    ASSERT_TRUE(back.has_value()) << back.problem().text();
    ASSERT_EQ(back->size(), image.size());
    EXPECT_TRUE(*back == image);
    // Looks for the fields that carry bytes in hexadecimal. The closing quote is part of each
    // search, so "textAreaSize", which is a plain number, does not count as "textArea".
    const bool raw = text.find("\"raw\"") != std::string::npos ||
                     text.find("\"textArea\"") != std::string::npos ||
                     text.find("\"header\"") != std::string::npos ||
                     text.find("\"infoBlock\"") != std::string::npos;
    // Works in both directions: raw bytes where names would do are as much a failure as names
    // where bytes were needed.
    EXPECT_EQ(raw, GetParam().needsRawBytes) << text.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    WriterFiles, ProfileJsonRoundTrip,
    ::testing::Values(RoundTripCase{"DefaultFile", [] { return defaultProfileFile(); }, false},
                      RoundTripCase{"EveryKind", [] { return written(everyKind()); }, false},
                      RoundTripCase{"PaddedTextArea", [] { return written(paddedTextArea()); },
                                    false},
                      RoundTripCase{"Unnameable", [] { return written(unnameable()); }, true},
                      RoundTripCase{"ForeignInfoBlock", [] { return written(flagged()); }, true},
                      RoundTripCase{"FlagOne",
                                    [] {
                                        auto image = defaultProfileFile();
                                        // The flag goes from 0 to 1, which is still allowed, and
                                        // the checksum byte rises by the same 1 so that the header
                                        // stays valid.
                                        image[30] = 1;
                                        image[31] = static_cast<std::uint8_t>(image[31] + 1);
                                        return image;
                                    },
                                    false}),
    [](const auto& info) { return info.param.name; });

// The readable part: keys, targets, media, macros and actions by name.
TEST(ProfileJsonExport, NamesKeysMediaMacrosAndActions) {
    const Json json = exported(written(everyKind()));
    EXPECT_EQ(json["format"], "tavrix-profile");
    EXPECT_EQ(json["version"], 1);
    const Json& keys = json["tables"][0]["keys"];
    // Finds an entry by its key and returns a copy. A key that is not listed gives null, which
    // equals none of the expected objects.
    auto find = [&](const Json& list, const std::string& key) {
        for (const Json& entry : list)
            if (entry.value("key", "") == key) return entry;
        return Json();
    };
    // Compares the whole object, so a field that has its default value, such as a mark of 0, must
    // not appear in the export.
    EXPECT_EQ(find(keys, "Caps Lock"),
              (Json{{"key", "Caps Lock"}, {"kind", "key"}, {"target", "Left Ctrl"}}));
    EXPECT_EQ(find(keys, "F1"),
              (Json{{"key", "F1"}, {"kind", "macro"}, {"macro", "Hello"}, {"playCount", 3}}));
    EXPECT_EQ(find(keys, "F2"), (Json{{"key", "F2"}, {"kind", "media"}, {"media", "Mute"}}));
    EXPECT_EQ(find(keys, "F5")["mark"], 1);
    EXPECT_EQ(find(keys, "Esc")["text"], "firefox --new-window");
    // A key without a name is listed under its code in hexadecimal, padded to three digits.
    EXPECT_EQ(find(keys, "0x064")["text"], "h\u00e9llo \u65e5\u672c \U0001F600");
    EXPECT_EQ(find(keys, "G1")["target"], "Left Button");
    // Two macros share the name "Twin": the reference keeps the id.
    EXPECT_EQ(find(json["tables"][2]["keys"], "F1")["macroId"], 2);
    const Json& hello = json["macros"][0];
    EXPECT_EQ(hello["name"], "Hello");
    EXPECT_EQ(hello["actions"][0], (Json{{"key", "H"}, {"action", "down"}, {"delayMs", 0}}));
    EXPECT_EQ(hello["actions"][1], (Json{{"key", "H"}, {"action", "up"}, {"delayMs", 30}}));
    // Down and up cover the release values 0 and 1. Any other value is exported as a number so
    // that it is not lost.
    EXPECT_EQ(hello["actions"][4]["release"], 2);
    // Untouched keys are left out.
    EXPECT_EQ(json["tables"][3]["keys"].size(), 2u);
}

TEST(ProfileJsonExport, RefusesAnInvalidFile) {
    auto image = defaultProfileFile();
    // Spoils the stored checksum and nothing else, so BadChecksum is the one problem to be found.
    image[31] ^= 1;
    const auto json = profile_json::profileJsonFromImage(image);
    EXPECT_FALSE(json.has_value());
    EXPECT_EQ(json.problem().kind, ProfileFileProblem::BadChecksum);
    EXPECT_NE(json.problem().message.find("checksum"), std::string::npos) << json.problem().text();
}

// --------------------------------------------------------------------- bad JSON forms

const char* const kBase = R"({
  "format": "tavrix-profile",
  "version": 1,
  "tables": [
    {"table": 0, "keys": [
      {"key": "Caps Lock", "kind": "key", "target": "Left Ctrl"},
      {"key": "F1", "kind": "macro", "macro": "Hello", "playCount": 2},
      {"key": "F2", "kind": "media", "media": "Mute"},
      {"key": "Esc", "kind": "launch-program", "text": "firefox"}
    ]}
  ],
  "macros": [
    {"name": "Hello", "id": 1, "cycles": 2, "actions": [
      {"key": "H", "action": "down", "delayMs": 0}
    ]}
  ]
})";

// The bad forms below each change one thing in this text. They prove something only as long as the
// unchanged text is accepted.
TEST(ProfileJsonImport, TheBaseFormIsGoodAndMeansWhatItSays) {
    const auto image = profile_json::profileImageFromJsonText(kBase);
    ASSERT_TRUE(image.has_value()) << image.problem().text();
    const auto content = parseProfileImage(*image);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->header.tables[0][kCapsRow],
              record(AssignmentKind::SingleKey, keycode::kLeftCtrl));
    // "macro": "Hello" has been turned into the id 1 from the macro list, and "playCount": 2 into
    // the record's tag.
    EXPECT_EQ(content->header.tables[0][kF1Row], record(AssignmentKind::PlayMacro, 1, 2));
    EXPECT_EQ(content->header.tables[0][kF2Row], record(AssignmentKind::Media, 7));
    // For table 0 the text slot is the row number itself, so no table offset is needed here.
    EXPECT_EQ(*content->texts[kEscRow], u"firefox");
    ASSERT_EQ(content->macros.size(), 1u);
    EXPECT_EQ(content->macros[0].actions[0].key, 0x23);
}

struct BadCase {
    std::string name;
    std::string pointer;       // where to change the base form
    std::optional<Json> value; // nothing: remove the field
    // Often the same as the pointer, but not in every row: a second entry for the same key is
    // reported at the entry and not at its "key" field.
    std::string place;
    std::string message;
};

class ProfileJsonBadForm : public ::testing::TestWithParam<BadCase> {};

TEST_P(ProfileJsonBadForm, IsRefusedWithThePlaceAndTheField) {
    const BadCase& c = GetParam();
    // Parsed anew for each case, so the changes cannot add up.
    Json json = Json::parse(kBase);
    const Json::json_pointer pointer(c.pointer);
    if (c.value)
        json[pointer] = *c.value;
    else
        json[pointer.parent_pointer()].erase(pointer.back());
    // Written out and read again, so the case passes through the same text entry point as a file
    // would.
    const auto image = profile_json::profileImageFromJsonText(json.dump());
    EXPECT_FALSE(image.has_value());
    const profile_json::JsonImportError& error = image.problem();
    // The text is still valid JSON in each case, so the problem has to be the field and not the
    // syntax.
    EXPECT_EQ(error.kind, profile_json::JsonImportProblem::BadField);
    EXPECT_EQ(error.place, c.place);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
}

// Some rows rest on a calculation. "firefox" and its terminator are 8 units of 2 bytes, hence the
// 16 bytes that do not fit in a text area of 4. "4644" is 2 bytes where a header has 32. A cycles
// value of 256 is the first that no longer fits in a byte. SameKeyTwice writes "caps lock" in
// lower case, so it also shows that the two spellings count as one key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileJsonBadForm,
    ::testing::Values(
        BadCase{"WrongType", "/tables/0/keys/1/playCount", Json("two"),
                "/tables/0/keys/1/playCount", "expected a whole number, found a string"},
        BadCase{"WrongTypeOfList", "/macros", Json("Hello"), "/macros", "expected an array"},
        BadCase{"MissingField", "/macros/0/id", std::nullopt, "/macros/0/id", "missing field 'id'"},
        BadCase{"MissingKind", "/tables/0/keys/0/kind", std::nullopt, "/tables/0/keys/0/kind",
                "missing field 'kind'"},
        BadCase{"UnknownKeyName", "/tables/0/keys/0/key", Json("Caps Lok"), "/tables/0/keys/0/key",
                "unknown key name 'Caps Lok'; close matches: Caps Lock"},
        BadCase{"UnknownTargetName", "/tables/0/keys/0/target", Json("Left Ctl"),
                "/tables/0/keys/0/target", "close matches: Left Ctrl"},
        BadCase{"UnknownActionKey", "/macros/0/actions/0/key", Json("Hh"),
                "/macros/0/actions/0/key", "unknown key name 'Hh'"},
        BadCase{"UnknownMediaName", "/tables/0/keys/2/media", Json("Mutte"),
                "/tables/0/keys/2/media", "unknown media name 'Mutte'; close matches: Mute"},
        BadCase{"UnknownMacroName", "/tables/0/keys/1/macro", Json("Bye"), "/tables/0/keys/1/macro",
                "no macro is named 'Bye'"},
        BadCase{"BadVersion", "/version", Json(2), "/version", "unsupported version 2"},
        BadCase{"BadFormat", "/format", Json("something-else"), "/format",
                "expected \"tavrix-profile\""},
        BadCase{"UnknownField", "/macros/0/colour", Json("red"), "/macros/0/colour",
                "unknown field 'colour'"},
        BadCase{"OutOfRange", "/macros/0/cycles", Json(256), "/macros/0/cycles", "from 0 to 255"},
        BadCase{"Negative", "/macros/0/actions/0/delayMs", Json(-5), "/macros/0/actions/0/delayMs",
                "found -5"},
        BadCase{"Fraction", "/macros/0/actions/0/delayMs", Json(2.5), "/macros/0/actions/0/delayMs",
                "found a fraction"},
        BadCase{"BadUpDown", "/macros/0/actions/0/action", Json("press"),
                "/macros/0/actions/0/action", "expected \"down\" or \"up\""},
        BadCase{"BadKind", "/tables/0/keys/0/kind", Json("keys"), "/tables/0/keys/0/kind",
                "unknown kind 'keys'"},
        BadCase{"TableOutOfRange", "/tables/0/table", Json(4), "/tables/0/table", "from 0 to 3"},
        BadCase{"SameKeyTwice", "/tables/0/keys/2/key", Json("caps lock"), "/tables/0/keys/2",
                "a second entry for the same key"},
        BadCase{"BadHex", "/infoBlock", Json("zz"), "/infoBlock", "not a hexadecimal digit"},
        BadCase{"ShortHeader", "/header", Json("4644"), "/header", "expected 32 bytes"},
        // A good header of an empty file, beside a macro and a text: the file would be longer
        // than its header says.
        BadCase{"HeaderOfAnotherSize", "/header",
                Json("4644200003000100408000000008000000000000000000000000000000000076"), "/header",
                "the header gives a total size of 32832 bytes"},
        BadCase{"TextAreaTooSmall", "/textAreaSize", Json(4), "/textAreaSize",
                "the texts need 16 bytes"}),
    [](const auto& info) { return info.param.name; });

TEST(ProfileJsonImport, NotJsonNamesTheLineAndColumn) {
    const std::string text = "{\n  \"format\": \"tavrix-profile\"\n  \"version\": 1\n}";
    const auto image = profile_json::profileImageFromJsonText(text);
    EXPECT_FALSE(image.has_value());
    const profile_json::JsonImportError& error = image.problem();
    EXPECT_EQ(error.kind, profile_json::JsonImportProblem::NotJson);
    EXPECT_EQ(error.place, "line 3, column 11");
    EXPECT_NE(error.message.find("not valid JSON"), std::string::npos) << error.message;
}

// 1e999 is well-formed JSON but too large for a double. The nlohmann parser reports this as an
// out-of-range error and not as a parse error, so handling parse errors alone would let an
// exception escape.
TEST(ProfileJsonImport, ANumberBeyondEveryRangeIsRefusedNotThrown) {
    const auto image =
        profile_json::profileImageFromJsonText(R"({"format": "tavrix-profile", "version": 1e999})");
    EXPECT_FALSE(image.has_value());
    const profile_json::JsonImportError& error = image.problem();
    EXPECT_EQ(error.kind, profile_json::JsonImportProblem::NotJson);
    EXPECT_NE(error.message.find("not valid JSON"), std::string::npos) << error.text();
}

TEST(ProfileJsonImport, AnEditedTextBesideARawTextAreaIsNotLostSilently) {
    Json json = exported(written(unnameable()));
    // The raw area is there because of the lone surrogate in one of the texts. Without it there
    // would be nothing for the edited text to disagree with.
    ASSERT_TRUE(json.contains("textArea"));
    Json& keys = json["tables"][0]["keys"];
    // Changes the readable text while the raw area still holds "firefox --new-window". Import
    // cannot tell which of the two was meant, so it has to refuse.
    for (Json& entry : keys)
        if (entry.value("key", "") == "Esc") entry["text"] = "chromium";
    const auto image = profile_json::profileImageFromJson(json);
    EXPECT_FALSE(image.has_value());
    const profile_json::JsonImportError& error = image.problem();
    EXPECT_NE(error.message.find("differs from the one at 'textOffset'"), std::string::npos)
        << error.text();
}

TEST(ProfileJsonImport, AHugeTextAreaIsRefusedBeforeAnythingIsAllocated) {
    Json json = Json::parse(kBase);
    // About 4 GB. The number fits in 32 unsigned bits, so a check of the integer type alone would
    // let it pass, and a buffer of that size could exhaust memory.
    json["textAreaSize"] = 4000000000u;
    const auto image = profile_json::profileImageFromJson(json);
    EXPECT_FALSE(image.has_value());
    EXPECT_EQ(image.problem().place, "/textAreaSize");
}

} // namespace
