/*
 * Names, recognises, lists and prunes backup files by a fixed name pattern. The fixed-width stamp
 * runs from year down to second, so sorting the names as plain text also sorts them by time, and
 * no file dates are read. Pruning works from the listing, so a file the listing leaves out is
 * never removed.
 */
#include "profiles/UpdateBackups.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tavrix {

namespace {

constexpr std::string_view kPrefix = "before-update-";
constexpr std::string_view kSuffix = ".fwc";
// 'd' stands for one digit; any other character must match itself.
constexpr std::string_view kStampShape = "dddddddd-dddddd";

} // namespace

std::string updateBackupFileName(const std::tm& localTime) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
    return std::string(kPrefix) + stamp + std::string(kSuffix);
}

bool isUpdateBackupFileName(const std::string& name) {
    // The exact length check comes first, so prefix, stamp and suffix cannot overlap and the stamp
    // cut out below has 15 characters.
    if (name.size() != kPrefix.size() + kStampShape.size() + kSuffix.size()) return false;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    const std::string_view stamp =
        std::string_view(name).substr(kPrefix.size(), kStampShape.size());
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (kStampShape[i] == 'd' ? !digit : stamp[i] != kStampShape[i]) return false;
    }
    return true;
}

std::vector<std::string> listUpdateBackups(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // A missing or unreadable folder sets `error`, which ends the loop with the names found so
    // far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A planted link or folder with a backup's name is not one of ours.
        std::error_code typeError;
        if (isUpdateBackupFileName(name) &&
            it->symlink_status(typeError).type() == fs::file_type::regular)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back((fs::path(folder) / name).string());
    return paths;
}

void pruneUpdateBackups(const std::string& folder, std::size_t keep) {
    const std::vector<std::string> backups = listUpdateBackups(folder);
    // With 12 backups and `keep` 10, indexes 10 and 11, the two oldest, go; with `keep` or fewer
    // the loop does not run.
    for (std::size_t i = keep; i < backups.size(); ++i) {
        std::error_code ignored; // one that cannot go is tried again after the next update
        std::filesystem::remove(backups[i], ignored);
    }
}

} // namespace tavrix
