#include "ui/SettingsStores.h"

namespace tavrix {

namespace {
// Section and key names compare without letter case everywhere else; keep that here too.
std::string fold(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
} // namespace

std::string MemorySettingsStore::value(std::string_view section, std::string_view key,
                                       std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find({fold(section), fold(key)});
    return it == values_.end() ? std::string(fallback) : it->second;
}

void MemorySettingsStore::setValue(std::string_view section, std::string_view key,
                                   std::string_view value) {
    std::lock_guard lock(mutex_);
    values_[{fold(section), fold(key)}] = std::string(value);
}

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
