#include "ui/SettingsStores.h"

namespace tavrix {

std::string IniSettingsStore::value(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    // No cut to a buffer size: settings hold paths, which may be longer than a visible text.
    const auto doc = file_.document();
    if (!doc) return std::string(fallback);
    const auto found = doc->find(section, key);
    return found ? std::string(*found) : std::string(fallback);
}

void IniSettingsStore::setValue(std::string_view section, std::string_view key,
                                std::string_view value) {
    file_.writeString(section, key, value);
}

} // namespace tavrix
