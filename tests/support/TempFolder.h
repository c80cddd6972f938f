// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the test ends, pass or fail.
//
// The name is random rather than taken from the test's name: parameterised test names hold a
// "/", which would make the folder a nest of folders of which only the innermost is removed.
// Header only, so fuzz targets and benchmarks, which link no test library, can use it too.
//
// Use:
//     tavrix::testsupport::TempFolder folder;
//     const auto path = folder.write("a.ini", "[S]\nk=v\n");
//     EXPECT_EQ(TempFolder::read(path), "[S]\nk=v\n");
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tavrix::testsupport {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("tavrix-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // A test may have taken away the folder's write permission to make writes fail.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path_ / name; }

    // Writes `bytes` as the whole of the file `name` in the folder and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const {
        const auto p = file(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // How many files and folders the folder holds directly.
    std::size_t entryCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_),
                                                      std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path path_;
};

} // namespace tavrix::testsupport
