// The help page, the Package folder and the copy of the data beside the programs.
#include "DataFiles.h"
#include "cli/Verb.h"
#include "platform/KeyboardNodeAccess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tavrix::datatest {
namespace {

namespace fs = std::filesystem;

// Both roots are set at build time, so the tests don't depend on the working directory.
const fs::path kData = fs::path(TAVRIX_SOURCE_DIR) / "data";
const fs::path kBin = fs::path(TAVRIX_BINARY_DIR) / "bin";

// Returns a string, so it can't use a fatal ASSERT, which needs a void function. A missing page is
// recorded as a failure and comes back empty.
std::string helpPage() {
    auto page = readFile((kData / "Help" / "index.html").string());
    if (!page) {
        ADD_FAILURE() << "data/Help/index.html is missing";
        return {};
    }
    return *page;
}

// Group 0 is the whole match, 1 the first capture. The matches are copied out, so the result
// outlives both text and expression.
std::vector<std::string> allMatches(const std::string& text, const std::regex& re, int group = 1) {
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        out.push_back((*it)[group].str());
    }
    return out;
}

TEST(HelpPage, IsAWholeUtf8Document) {
    const std::string page = helpPage();
    ASSERT_FALSE(page.empty());
    EXPECT_FALSE(firstInvalidUtf8(page).has_value());
    // rfind with position 0 can only match at the very start, which makes it a prefix test.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<title>"), std::string::npos);
    // Block elements that would swallow the rest of the page when left open.
    for (const char* tag :
         {"html", "head", "body", "section", "table", "ul", "ol", "pre", "nav", "style"}) {
        // The character after the name keeps "<head" from also counting "<header>". Only the
        // numbers of opening and closing tags are compared, not their nesting.
        const std::regex open("<" + std::string(tag) + "[\\s>]");
        const std::regex close("</" + std::string(tag) + ">");
        EXPECT_EQ(allMatches(page, open, 0).size(), allMatches(page, close, 0).size())
            << "<" << tag << ">";
    }
}

TEST(HelpPage, EveryLinkLeadsSomewhere) {
    const std::string page = helpPage();
    // The backslash before the last quote keeps the raw string from ending at the capture's
    // closing parenthesis. The leading \s stops attributes such as data-id from matching.
    const auto ids = allMatches(page, std::regex(R"(\sid="([^"]+)\")"));
    const std::set<std::string> idSet(ids.begin(), ids.end());
    // The set drops repeats, so differing sizes mean a duplicate id.
    EXPECT_EQ(idSet.size(), ids.size()) << "an id is used twice";

    int internal = 0;
    for (const auto& target : allMatches(page, std::regex(R"((?:href|src)="([^"]+)\")"))) {
        if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) {
            ADD_FAILURE() << "the help page is read offline, yet links to " << target;
        } else if (target.front() == '#') {
            ++internal;
            EXPECT_TRUE(idSet.count(target.substr(1))) << "no anchor for " << target;
        } else {
            // Other targets are taken as paths relative to the Help folder, as a browser would
            // resolve them from index.html.
            EXPECT_TRUE(fs::exists(kData / "Help" / target)) << "missing file " << target;
        }
    }
    // Keeps the test from passing with nothing checked, should the expression stop matching the
    // page's links.
    EXPECT_GT(internal, 10) << "the contents list should lead to the sections";
}

TEST(HelpPage, DescribesEveryLightingEffectByItsShownName) {
    // The page names the effects as the English mode list shows them.
    const std::string page = helpPage();
    const auto english = readFile((kData / "Lang0409.ini").string());
    ASSERT_TRUE(english);
    const IniDocument doc = parseIni(*english);
    const IniSection* modes = doc.section("MODE");
    ASSERT_NE(modes, nullptr);
    // Adding or removing a mode fails here until the number is updated, so a shortened list can't
    // pass unnoticed.
    EXPECT_EQ(modes->entries.size(), 19u);
    for (const auto& e : modes->entries) {
        // The angle brackets demand that the name is the whole text between two tags, not part of
        // a longer phrase.
        EXPECT_NE(page.find(">" + e.value + "<"), std::string::npos)
            << "mode " << e.key << " " << e.value;
    }
}

TEST(HelpPage, ListsEveryEnglishKeyAndMediaName) {
    // The list on the page is what a person looks up to type a name for tavrixctl.
    const std::string page = helpPage();
    const auto english = readFile((kData / "Lang0409.ini").string());
    ASSERT_TRUE(english);
    const IniDocument doc = parseIni(*english);
    const IniSection* text = doc.section("TEXT");
    ASSERT_NE(text, nullptr);
    int names = 0;
    for (const auto& e : text->entries) {
        const bool keyName = e.key.rfind("IDS_KEYBOARD_", 0) == 0;
        // MEDIA_EDIT_TISHI shares the prefix but is left out, so it needs no list item and is not
        // counted.
        const bool mediaName = e.key.rfind("MEDIA_", 0) == 0 && e.key != "MEDIA_EDIT_TISHI";
        if (!keyName && !mediaName) {
            continue;
        }
        ++names;
        std::string escaped;
        // The page holds names in escaped form. Going character by character means the ampersand
        // of an entity just written is not escaped again.
        for (char c : e.value) {
            escaped += c == '&'   ? std::string("&amp;")
                       : c == '<' ? std::string("&lt;")
                       : c == '>' ? std::string("&gt;")
                                  : std::string(1, c);
        }
        // The closing tag makes the match exact: an item for "F10" does not satisfy "F1".
        EXPECT_NE(page.find("<li><code>" + escaped + "</code>"), std::string::npos)
            << e.key << " " << e.value;
    }
    // Only the total of 155 is checked. A new name must be added to the page and to this sum.
    EXPECT_EQ(names, 137 + 18);
}

TEST(HelpPage, CoversTheCommandLine) {
    const std::string page = helpPage();
    for (const char* word :
         {"/Kill", "/Start", "--simulate", "--json", "--yes", "tavrixctl info", "tavrixctl backup",
          "tavrixctl restore", "tavrixctl validate", "tavrixctl export", "tavrixctl import",
          "tavrixctl keys", "tavrixctl assign", "tavrixctl macros", "tavrix-vkbd",
          "70-tavrix.rules", "uaccess"}) {
        // A plain, case-sensitive search anywhere in the page.
        EXPECT_NE(page.find(word), std::string::npos) << word;
    }
}

TEST(HelpPage, LinuxSectionGivesTheFixTheProgramsGive) {
    const std::string page = helpPage();
    const auto section = page.find("<section id=\"linux\">");
    // Has to be fatal, as substr below would throw when given npos.
    ASSERT_NE(section, std::string::npos);
    // Limits the search to this section, up to the first closing tag after its start, so the same
    // words elsewhere on the page don't count.
    const std::string part = page.substr(section, page.find("</section>", section) - section);
    // The paths and the exit code come from the programs' own constants; changing one there fails
    // this test until the page follows.
    for (const std::string& word :
         {std::string(tavrix::platform::kUdevRulePath), std::string(tavrix::platform::kLocalUdevRulePath),
          std::string("no access to /dev/hidrawN"), std::string("exit code ") +
          std::to_string(tavrix::cli::kExitNoAccess), std::string("unplug the keyboard")}) {
        EXPECT_NE(part.find(word), std::string::npos) << word;
    }
}

TEST(PackageFolder, ExplainsItself) {
    const auto readme = readFile((kData / "Package" / "README").string());
    ASSERT_TRUE(readme);
    EXPECT_NE(readme->find("updater"), std::string::npos);
}

TEST(InstalledData, BuildFolderHoldsTheCurrentCopy) {
    // The programs look for their data beside themselves; a stale or missing copy there is
    // what a person running from the build folder would see.
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(kData)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.rfind("Lang", 0) == 0 && e.path().extension() == ".ini") {
            sources.push_back(e.path());
        }
    }
    // Fails when a language file is added or removed, and shows that the filter above matched
    // anything at all.
    EXPECT_EQ(sources.size(), 4u);
    for (const char* dir : {"Help", "Package", "Skins"}) {
        // A folder absent from the source tree has nothing to compare, and iterating over it would
        // throw.
        if (!fs::is_directory(kData / dir)) {
            continue;
        }
        for (const auto& e : fs::recursive_directory_iterator(kData / dir)) {
            if (e.is_regular_file()) {
                sources.push_back(e.path());
            }
        }
    }
    for (const auto& src : sources) {
        // The path below data is kept below bin, so data/Help/index.html is compared with
        // bin/Help/index.html. Files found only in bin are not noticed.
        const fs::path copy = kBin / fs::relative(src, kData);
        const auto a = readFile(src.string());
        const auto b = readFile(copy.string());
        // Fatal, so the first missing copy ends the test.
        ASSERT_TRUE(b) << copy << " is missing";
        // Compares the optionals byte for byte; an unreadable source is empty and so differs from
        // any copy. Using EXPECT_TRUE makes a failure show the two paths rather than whole file
        // contents.
        EXPECT_TRUE(a == b) << copy << " differs from " << src;
    }
}

} // namespace
} // namespace tavrix::datatest
