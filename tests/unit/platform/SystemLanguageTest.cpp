/*
 * Checks how a QLocale becomes a numeric Windows language id and how that id leads to a supported
 * language. A table of locale names drives one parameterised test of windowsLanguageId. Another
 * test walks kSystemLanguageMap to see that its ids can be produced at all, and the last one
 * chains the result into supportedLanguageFor.
 */
#include "platform/SystemLanguage.h"

#include "ui/LanguageTexts.h"

#include <gtest/gtest.h>
#include <set>

namespace tavrix::platform {
namespace {

struct LocaleCase {
    const char* name;
    std::uint32_t id;
};

class LocaleToLanguageId : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleToLanguageId, GivesTheWindowsId) {
    EXPECT_EQ(windowsLanguageId(QLocale(QString::fromLatin1(GetParam().name))), GetParam().id)
        << GetParam().name;
}

// A territory without its own id takes the id of its language: de_LI gives 1031 like de_DE, while
// de_AT has its own 3079. The "C" locale counts as US English, 1033.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleToLanguageId,
    ::testing::Values(
        // The four supported languages.
        LocaleCase{"en_US", 1033}, LocaleCase{"zh_CN", 2052}, LocaleCase{"zh_TW", 1028},
        LocaleCase{"fr_FR", 1036},
        // Every system language of the language map.
        LocaleCase{"zh_HK", 3076}, LocaleCase{"zh_SG", 4100}, LocaleCase{"en_GB", 2057},
        LocaleCase{"en_AU", 3081}, LocaleCase{"en_CA", 4105}, LocaleCase{"en_NZ", 5129},
        LocaleCase{"en_IE", 6153}, LocaleCase{"en_ZA", 7177}, LocaleCase{"en_JM", 8201},
        LocaleCase{"en_BS", 9225}, LocaleCase{"en_BZ", 10249}, LocaleCase{"en_TT", 11273},
        LocaleCase{"fr_BE", 2060}, LocaleCase{"fr_CM", 11276}, LocaleCase{"fr_CA", 3084},
        LocaleCase{"fr_CD", 9228}, LocaleCase{"fr_CI", 12300}, LocaleCase{"fr_HT", 15372},
        LocaleCase{"fr_LU", 5132}, LocaleCase{"fr_ML", 13324}, LocaleCase{"fr_MC", 6156},
        LocaleCase{"fr_MA", 14348}, LocaleCase{"fr_DZ", 58380}, LocaleCase{"fr_RE", 8204},
        LocaleCase{"fr_SN", 10252}, LocaleCase{"fr_CH", 4108}, LocaleCase{"fr_GP", 7180},
        // Common others, and a territory without a row of its own.
        LocaleCase{"de_DE", 1031}, LocaleCase{"de_AT", 3079}, LocaleCase{"de_LI", 1031},
        LocaleCase{"ja_JP", 1041}, LocaleCase{"pt_BR", 1046}, LocaleCase{"es_ES", 3082},
        LocaleCase{"C", 1033}));

TEST(LocaleToLanguageId, EverySystemIdOfTheLanguageMapIsReachable) {
    std::set<std::uint32_t> tested;
    for (const char* name :
         {"zh_HK", "zh_SG", "en_GB", "en_AU", "en_CA", "en_NZ", "en_IE", "en_ZA", "en_JM",
          "en_BS", "en_BZ", "en_TT", "fr_BE", "fr_CM", "fr_CA", "fr_CD", "fr_CI", "fr_HT",
          "fr_LU", "fr_ML", "fr_MC", "fr_MA", "fr_DZ", "fr_RE", "fr_SN", "fr_CH", "fr_GP"})
        tested.insert(windowsLanguageId(QLocale(QString::fromLatin1(name))));
    // Looks from the map to the locales: a new map row fails here until a locale that yields its
    // id is added to the list above.
    for (const auto& entry : kSystemLanguageMap)
        EXPECT_TRUE(tested.count(entry.system)) << entry.system;
}

TEST(LocaleToLanguageId, BelgianSystemEndsInTheFrenchFile) {
    // Two steps: fr_BE gives 2060, which the map leads to 1036, the id of fr_FR.
    EXPECT_EQ(supportedLanguageFor(windowsLanguageId(QLocale(QStringLiteral("fr_BE")))), 1036u);
    // German is not a supported language, so 1031 ends at 1033, the id of en_US.
    EXPECT_EQ(supportedLanguageFor(windowsLanguageId(QLocale(QStringLiteral("de_DE")))), 1033u);
}

} // namespace
} // namespace tavrix::platform
