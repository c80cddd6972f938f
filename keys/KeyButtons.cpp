/*
 * Answers what an on-screen button id stands for by searching small constant id tables. An id that
 * matches nothing gives an empty result or false.
 */
#include "keys/KeyButtons.h"

#include <algorithm>
#include <iterator>

namespace tavrix {

std::span<const KeyButton> keyButtons() {
    return kKeyButtons;
}

std::optional<KeyCode> keyButtonCode(int id) {
    // Folding comes first, so 1057 is looked up as 1070 and both parts of Enter give one code.
    const int canonical = canonicalKeyButton(id);
    const auto found = std::find_if(kKeyButtons.begin(), kKeyButtons.end(),
                                    [canonical](const KeyButton& k) { return k.id == canonical; });
    if (found == kKeyButtons.end()) return std::nullopt;
    return found->code;
}

std::optional<int> macroKeyButtonSlot(int id) {
    // The index is the slot, so order matters: 1140 gives slot 5.
    const auto* found = std::find(std::begin(kMacroKeyButtonIds), std::end(kMacroKeyButtonIds), id);
    if (found == std::end(kMacroKeyButtonIds)) return std::nullopt;
    return static_cast<int>(found - std::begin(kMacroKeyButtonIds));
}

bool isPaintOnlyButton(int id) {
    return id == kFnButtonId ||
           std::find(std::begin(kTopRowAltButtonIds), std::end(kTopRowAltButtonIds), id) !=
               std::end(kTopRowAltButtonIds);
}

} // namespace tavrix
