// A file-write seam that fails on request: each byte write passes on at most `allowBytes` bytes
// and reports failure when it had more, and the final rename fails when `failRename` is set.
// By default nothing fails.
//
// Use:
//     tavrix::testsupport::FailingWriteSeam seam;
//     seam.allowBytes = 100;                       // the disk fills up after 100 bytes
//     EXPECT_FALSE(writeFileAtomically(path, text, &seam));
#pragma once

#include "base/AtomicFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <span>

namespace tavrix::testsupport {

class FailingWriteSeam : public FileWriteSeam {
public:
    std::size_t allowBytes = std::numeric_limits<std::size_t>::max();
    bool failRename = false;

    bool writeBytes(std::ostream& out, std::span<const std::uint8_t> bytes) override {
        const std::size_t n = std::min(allowBytes, bytes.size());
        FileWriteSeam::writeBytes(out, bytes.first(n));
        return n == bytes.size();
    }
    bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return !failRename && FileWriteSeam::replace(from, to);
    }
};

} // namespace tavrix::testsupport
