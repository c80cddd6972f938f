// What may be found at the path of a file the programs read or write: the table the file
// policy tests run every reader and writer over (docs/ARCHITECTURE.md, "Files").
//
// Each row puts one thing at the path: a regular file, nothing, a symbolic link to another
// file of the person's, a symbolic link to a device node, a named pipe, a folder, an empty file,
// a file over the reader's size limit, or an unreadable file. afterwards() then checks that
// nothing but the path itself was touched: the person's other file keeps its bytes and the
// device node is still a device node.
//
// The device node is made with mknod in the test's own folder (major 1, minor 3: the null
// device, so a faulty write through it lands nowhere). Rows that cannot be set up say why:
// mknod needs privileges a container may withhold, and permissions do not keep root out.
// Header only.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavrix::testsupport {

enum class Planted {
    Regular,
    Missing,
    LinkToFile,
    LinkToDevice,
    Pipe,
    Folder,
    Empty,
    OverLimit,
    Unreadable,
};

inline constexpr Planted kAllPlanted[] = {
    Planted::Regular, Planted::Missing, Planted::LinkToFile, Planted::LinkToDevice, Planted::Pipe,
    Planted::Folder,  Planted::Empty,   Planted::OverLimit,  Planted::Unreadable,
};

inline std::string_view plantedName(Planted p) {
    switch (p) {
    case Planted::Regular:
        return "regular file";
    case Planted::Missing:
        return "missing";
    case Planted::LinkToFile:
        return "symlink to the person's file";
    case Planted::LinkToDevice:
        return "symlink to a device node";
    case Planted::Pipe:
        return "named pipe";
    case Planted::Folder:
        return "folder";
    case Planted::Empty:
        return "0 bytes";
    case Planted::OverLimit:
        return "over the size limit";
    case Planted::Unreadable:
        return "unreadable";
    }
    return "?";
}

// One planted path and its neighbours in `folder`.
class PlantedFile {
public:
    static constexpr std::string_view kOtherContent = "the person's own file\n";

    // `regularContent`: the bytes of the Regular and Unreadable rows; `limit`: the reader's size
    // limit, the OverLimit row's file is one byte larger (a sparse file, so cheap at any size).
    PlantedFile(const std::filesystem::path& folder, std::string_view name, Planted what,
                std::string_view regularContent, std::uintmax_t limit)
        : path_(folder / name), other_(folder / "persons-file.txt"),
          device_(folder / "device-node"), what_(what) {
        std::ofstream(other_, std::ios::binary) << kOtherContent;
        switch (what) {
        case Planted::Regular:
            writeBytes(path_, regularContent);
            break;
        case Planted::Missing:
            break;
        case Planted::LinkToFile:
            std::filesystem::create_symlink(other_, path_);
            break;
        case Planted::LinkToDevice:
            if (::mknod(device_.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                skip_ = std::string("mknod is not permitted here (") + std::strerror(errno) +
                        "); the device-node row needs it";
                return;
            }
            std::filesystem::create_symlink(device_, path_);
            break;
        case Planted::Pipe:
            ::mkfifo(path_.c_str(), 0600);
            break;
        case Planted::Folder:
            std::filesystem::create_directories(path_ / "inside");
            break;
        case Planted::Empty:
            writeBytes(path_, "");
            break;
        case Planted::OverLimit: {
            writeBytes(path_, "");
            std::filesystem::resize_file(path_, limit + 1);
            break;
        }
        case Planted::Unreadable:
            if (::geteuid() == 0) {
                skip_ = "running as root, which file permissions do not keep out";
                return;
            }
            writeBytes(path_, regularContent);
            std::filesystem::permissions(path_, std::filesystem::perms::none);
            break;
        }
    }
    ~PlantedFile() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    Planted what() const { return what_; }
    // Why this row cannot be set up here; empty when it can.
    const std::string& skipReason() const { return skip_; }

    // Empty when everything beside the path is as it was: the person's file keeps its bytes,
    // the device node is still a device node, a planted link, pipe or folder is still there.
    std::string afterwards() const {
        if (read(other_) != kOtherContent) return "the person's other file was changed";
        struct stat st {};
        if (what_ == Planted::LinkToDevice &&
            (::lstat(device_.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)))
            return "the device node is no longer a device node";
        const bool stays = what_ == Planted::LinkToFile || what_ == Planted::LinkToDevice;
        if (stays && (::lstat(path_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)))
            return "the symbolic link was replaced";
        if (what_ == Planted::Pipe && (::lstat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)))
            return "the named pipe was replaced";
        if (what_ == Planted::Folder && !std::filesystem::is_directory(path_ / "inside"))
            return "the folder was replaced";
        return {};
    }

    // True for the rows where the path holds a regular file of the program's to read whole.
    bool holdsUsableFile() const { return what_ == Planted::Regular || what_ == Planted::Empty; }
    // True for the rows that must be refused (neither read nor replaced).
    bool mustBeRefused() const {
        return what_ == Planted::LinkToFile || what_ == Planted::LinkToDevice ||
               what_ == Planted::Pipe || what_ == Planted::Folder;
    }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static void writeBytes(const std::filesystem::path& p, std::string_view bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path path_, other_, device_;
    Planted what_;
    std::string skip_;
};

} // namespace tavrix::testsupport
