// Where the user-mode files live, and their copies of the default template.
//
// One file per on-board profile, "UserDengColor_<p>.userd" (p = 0..2), in the per-user data
// folder beside the language choice; the template "UserDengColor_3.userd" ships in the skin
// folder. Copies go through the atomic writer: a template that cannot be read leaves the
// target as it was (never an emptied file) and the person is told, since the user modes of
// that profile then start from the defaults rather than the shipped colourings.
#pragma once

#include "lighting/LightingLayout.h"
#include "lighting/UserModeFile.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace tavrix {
class FileWriteSeam;
class Prompts;
class TextLookup;
} // namespace tavrix

namespace tavrix::lighting {

inline constexpr int kUserModeTemplateNumber = 3;

// "UserDengColor_<number>.userd".
std::string userModeFileName(int number);

// Shown when the template cannot be copied; a format with one %s, the template's path.
inline constexpr std::string_view kTemplateCopyFailedText = "EXTRA_USERMODE_TEMPLATE_MISSING";

class UserModeFiles {
public:
    // `dataFolder`: the per-user folder; `skinFolder`: the folder that holds the template.
    // `prompts` and `texts` tell the person about a failed copy.
    UserModeFiles(std::filesystem::path dataFolder, std::filesystem::path skinFolder,
                  Prompts& prompts, const TextLookup& texts, FileWriteSeam* seam = nullptr);

    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    std::filesystem::path templatePath() const;

    // The file of profile 0..2 (other numbers give profile 0's).
    UserModeFile& file(int profile);

    // At start: only when the data folder does not exist yet, create it and copy the template
    // to the three profile files. Returns false when the folder could not be made or a copy
    // failed (the person has been told about the copy).
    bool initUserModeFiles();

    // The template over profile `profile`'s file, byte for byte; false (the file untouched,
    // the person told) when the template cannot be read or the file cannot be written.
    bool copyTemplate(int profile);

private:
    std::filesystem::path dataFolder_;
    std::filesystem::path skinFolder_;
    Prompts& prompts_;
    const TextLookup& texts_;
    FileWriteSeam* seam_;
    std::array<std::unique_ptr<UserModeFile>, kOnBoardProfiles> files_;
};

} // namespace tavrix::lighting
