/*
 * Turns a Qt locale into a Windows language id by one pass over a constant table of language,
 * territory and id. A row for the exact pair ends the pass, while a row for the language in
 * general is only remembered and used when nothing closer turns up. The system's own language goes
 * through the same lookup, and no state is kept between calls.
 */
#include "platform/SystemLanguage.h"

#include <array>

namespace tavrix::platform {

namespace {

// The mapping runs one way: several territories may share an id, as Bahamas and Barbados share
// 9225, so an id does not lead back to one row. A language and territory pair belongs in the table
// once, since a second such row would never be reached.
struct LanguageRow {
    QLocale::Language language;
    QLocale::Territory territory; // AnyTerritory: the language in general
    // Unsigned matters here: the largest id in the table, 58380, fits in 16 bits but is above the
    // signed limit of 32767.
    std::uint16_t id;
};

// Every id the language choice maps from, plus the common languages. Regions without a single
// territory of their own (the Caribbean, North Africa) are listed through their territories.
constexpr LanguageRow kRows[] = {
    // English
    {QLocale::English, QLocale::UnitedStates, 1033},
    {QLocale::English, QLocale::UnitedKingdom, 2057},
    {QLocale::English, QLocale::Australia, 3081},
    {QLocale::English, QLocale::Canada, 4105},
    {QLocale::English, QLocale::NewZealand, 5129},
    {QLocale::English, QLocale::Ireland, 6153},
    {QLocale::English, QLocale::SouthAfrica, 7177},
    {QLocale::English, QLocale::Jamaica, 8201},
    {QLocale::English, QLocale::Bahamas, 9225},
    {QLocale::English, QLocale::Barbados, 9225},
    {QLocale::English, QLocale::AntiguaAndBarbuda, 9225},
    {QLocale::English, QLocale::Dominica, 9225},
    {QLocale::English, QLocale::Grenada, 9225},
    {QLocale::English, QLocale::SaintLucia, 9225},
    {QLocale::English, QLocale::SaintKittsAndNevis, 9225},
    {QLocale::English, QLocale::SaintVincentAndGrenadines, 9225},
    {QLocale::English, QLocale::Belize, 10249},
    {QLocale::English, QLocale::TrinidadAndTobago, 11273},
    {QLocale::English, QLocale::India, 16393},
    {QLocale::English, QLocale::Malaysia, 17417},
    {QLocale::English, QLocale::Singapore, 18441},
    {QLocale::English, QLocale::Philippines, 13321},
    {QLocale::English, QLocale::Zimbabwe, 12297},
    {QLocale::English, QLocale::AnyTerritory, 1033},
    // Chinese
    {QLocale::Chinese, QLocale::China, 2052},
    {QLocale::Chinese, QLocale::Taiwan, 1028},
    {QLocale::Chinese, QLocale::HongKong, 3076},
    {QLocale::Chinese, QLocale::Singapore, 4100},
    {QLocale::Chinese, QLocale::Macau, 5124},
    {QLocale::Chinese, QLocale::AnyTerritory, 2052},
    // French
    {QLocale::French, QLocale::France, 1036},
    {QLocale::French, QLocale::Belgium, 2060},
    {QLocale::French, QLocale::Canada, 3084},
    {QLocale::French, QLocale::Switzerland, 4108},
    {QLocale::French, QLocale::Luxembourg, 5132},
    {QLocale::French, QLocale::Monaco, 6156},
    {QLocale::French, QLocale::Guadeloupe, 7180},
    {QLocale::French, QLocale::Martinique, 7180},
    {QLocale::French, QLocale::FrenchGuiana, 7180},
    {QLocale::French, QLocale::SaintBarthelemy, 7180},
    {QLocale::French, QLocale::SaintMartin, 7180},
    {QLocale::French, QLocale::Reunion, 8204},
    {QLocale::French, QLocale::CongoKinshasa, 9228},
    {QLocale::French, QLocale::Senegal, 10252},
    {QLocale::French, QLocale::Cameroon, 11276},
    {QLocale::French, QLocale::IvoryCoast, 12300},
    {QLocale::French, QLocale::Mali, 13324},
    {QLocale::French, QLocale::Morocco, 14348},
    {QLocale::French, QLocale::Haiti, 15372},
    {QLocale::French, QLocale::Algeria, 58380},
    {QLocale::French, QLocale::Tunisia, 58380},
    {QLocale::French, QLocale::AnyTerritory, 1036},
    // Other common languages
    {QLocale::German, QLocale::Switzerland, 2055},
    {QLocale::German, QLocale::Austria, 3079},
    {QLocale::German, QLocale::AnyTerritory, 1031},
    {QLocale::Spanish, QLocale::Mexico, 2058},
    {QLocale::Spanish, QLocale::AnyTerritory, 3082},
    {QLocale::Portuguese, QLocale::Brazil, 1046},
    {QLocale::Portuguese, QLocale::AnyTerritory, 2070},
    {QLocale::Italian, QLocale::AnyTerritory, 1040},
    {QLocale::Dutch, QLocale::Belgium, 2067},
    {QLocale::Dutch, QLocale::AnyTerritory, 1043},
    {QLocale::Japanese, QLocale::AnyTerritory, 1041},
    {QLocale::Korean, QLocale::AnyTerritory, 1042},
    {QLocale::Russian, QLocale::AnyTerritory, 1049},
    {QLocale::Ukrainian, QLocale::AnyTerritory, 1058},
    {QLocale::Polish, QLocale::AnyTerritory, 1045},
    {QLocale::Czech, QLocale::AnyTerritory, 1029},
    {QLocale::Slovak, QLocale::AnyTerritory, 1051},
    {QLocale::Hungarian, QLocale::AnyTerritory, 1038},
    {QLocale::Romanian, QLocale::AnyTerritory, 1048},
    {QLocale::Bulgarian, QLocale::AnyTerritory, 1026},
    {QLocale::Croatian, QLocale::AnyTerritory, 1050},
    {QLocale::Slovenian, QLocale::AnyTerritory, 1060},
    {QLocale::Greek, QLocale::AnyTerritory, 1032},
    {QLocale::Turkish, QLocale::AnyTerritory, 1055},
    {QLocale::Swedish, QLocale::AnyTerritory, 1053},
    {QLocale::Danish, QLocale::AnyTerritory, 1030},
    {QLocale::Finnish, QLocale::AnyTerritory, 1035},
    {QLocale::NorwegianBokmal, QLocale::AnyTerritory, 1044},
    {QLocale::Estonian, QLocale::AnyTerritory, 1061},
    {QLocale::Latvian, QLocale::AnyTerritory, 1062},
    {QLocale::Lithuanian, QLocale::AnyTerritory, 1063},
    {QLocale::Arabic, QLocale::AnyTerritory, 1025},
    {QLocale::Hebrew, QLocale::AnyTerritory, 1037},
    {QLocale::Thai, QLocale::AnyTerritory, 1054},
    {QLocale::Vietnamese, QLocale::AnyTerritory, 1066},
    {QLocale::Indonesian, QLocale::AnyTerritory, 1057},
    {QLocale::Malay, QLocale::AnyTerritory, 1086},
    {QLocale::Hindi, QLocale::AnyTerritory, 1081},
    {QLocale::Catalan, QLocale::AnyTerritory, 1027},
};

} // namespace

// Only language and territory are compared; the script of the locale is not looked at, so Chinese
// for China gives 2052 in either script. French for Canada gives 3084 from its own row, and German
// for Germany, which has no row, gives 1031 from the general one.
std::uint32_t windowsLanguageId(const QLocale& locale) {
    // The C locale is a language value of its own in Qt and has no row, so without this check it
    // would come out as 0.
    if (locale.language() == QLocale::C) return 1033;
    const auto language = locale.language();
    const auto territory = locale.territory();
    // Zero means that no general row has been seen yet, which works because no row carries the id
    // 0.
    std::uint32_t general = 0;
    for (const auto& row : kRows) {
        if (row.language != language) continue;
        if (row.territory == territory) return row.id;
        // The pass goes on after this, as an exact row may still follow; the result therefore does
        // not depend on the order of the rows within a language. Spanish for Argentina passes over
        // Mexico's 2058, notes 3082 here and gets it after the loop.
        if (row.territory == QLocale::AnyTerritory && general == 0) general = row.id;
    }
    // Still 0 for a language without rows, such as Icelandic.
    return general;
}

// Asks for the system locale on each call, which QLocale::setDefault does not change.
std::uint32_t systemLanguageId() {
    return windowsLanguageId(QLocale::system());
}

} // namespace tavrix::platform
