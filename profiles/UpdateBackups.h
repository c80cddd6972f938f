// The backups written before the keyboard is handed to a firmware updater.
//
// An update may leave the keyboard with its configuration erased, so the dialog saves it first
// into the data folder's "backups" folder, one file per hand-off named after its local time
// ("before-update-YYYYMMDD-HHMMSS.fwc"), so the names sort by time. Only the newest few are
// kept: they are a safety net, not an archive.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace tavrix {

inline constexpr const char* kUpdateBackupFolder = "backups";
inline constexpr std::size_t kUpdateBackupsKept = 10;

// "before-update-20261218-134502.fwc" for that local time.
std::string updateBackupFileName(const std::tm& localTime);

// True for a name updateBackupFileName could have made.
bool isUpdateBackupFileName(const std::string& name);

// The update backups in `folder` (regular files only), newest first, as full paths.
std::vector<std::string> listUpdateBackups(const std::string& folder);

// Removes all but the newest `keep` update backups of `folder`; other files stay.
void pruneUpdateBackups(const std::string& folder, std::size_t keep = kUpdateBackupsKept);

} // namespace tavrix
