/*
 * Maps each on-board profile to its user-mode file and puts the shipped template in place of one.
 * The constructor settles the paths and one UserModeFile per profile, which then live as long as
 * this object. The first start fills a new data folder through copyTemplate(), and the same method
 * later restores a single profile.
 */
#include "lighting/UserModeFiles.h"

#include "base/AtomicFile.h"
#include "base/Prompts.h"
#include "base/TextFormat.h"
#include "base/TextLookup.h"

#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace tavrix::lighting {

namespace {

// Far above any real template (ten modes of 107 short lines), far below memory trouble.
constexpr std::uintmax_t kTemplateMaxSize = 4u * 1024u * 1024u;

} // namespace

std::string userModeFileName(int number) {
    return "UserDengColor_" + std::to_string(number) + ".userd";
}

UserModeFiles::UserModeFiles(std::filesystem::path dataFolder, std::filesystem::path skinFolder,
                             Prompts& prompts, const TextLookup& texts, FileWriteSeam* seam)
    : dataFolder_(std::move(dataFolder)), skinFolder_(std::move(skinFolder)), prompts_(prompts),
      texts_(texts), seam_(seam) {
    // Built from the member dataFolder_, because the parameter has already been moved from.
    for (int p = 0; p < kOnBoardProfiles; ++p)
        files_[static_cast<std::size_t>(p)] =
            std::make_unique<UserModeFile>(dataFolder_ / userModeFileName(p));
}

std::filesystem::path UserModeFiles::templatePath() const {
    return skinFolder_ / userModeFileName(kUserModeTemplateNumber);
}

// The reference stays valid as long as this object, since the files are created once and not
// replaced.
UserModeFile& UserModeFiles::file(int profile) {
    const bool valid = profile >= 0 && profile < kOnBoardProfiles;
    return *files_[valid ? static_cast<std::size_t>(profile) : 0];
}

bool UserModeFiles::initUserModeFiles() {
    std::error_code ec;
    // A folder that exists returns true and is left alone, even if it lacks some profile files.
    // When the check itself fails the answer is false and nothing is created.
    if (std::filesystem::exists(dataFolder_, ec) || ec) return !ec;
    if (!std::filesystem::create_directories(dataFolder_, ec)) return false;
    bool ok = true;
    for (int p = 0; p < kOnBoardProfiles && ok; ++p)
        ok = copyTemplate(p); // one message is enough when the template is missing
    return ok;
}

bool UserModeFiles::copyTemplate(int profile) {
    std::vector<std::uint8_t> bytes;
    // The template is installed data, which may be a link; reading through one harms nothing.
    const bool read = readFileBytes(templatePath(), bytes, kTemplateMaxSize,
                                    LinkRule::FollowToRegularFile) == ReadResult::Ok;
    // The write is tried only after the whole template has been read, so a failed read cannot
    // touch the target.
    if (read && writeFileBytesAtomically(file(profile).path(), bytes, seam_)) return true;
    // The message names the path that failed: the profile's file when the read went well,
    // otherwise the template.
    const std::string where = read ? file(profile).path().string() : templatePath().string();
    prompts_.message(formatWithString(texts_.text(kTemplateCopyFailedText), where, 4096));
    return false;
}

} // namespace tavrix::lighting
