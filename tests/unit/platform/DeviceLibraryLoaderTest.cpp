/*
 * Loads real shared objects built from one small fake source and checks the failure code and
 * message that the loader gives for each variant.
 */
#include "platform/DeviceLibraryLoader.h"

#include <gtest/gtest.h>

namespace tavrix::platform {
namespace {

// The variant is the last part of the file name, so fake("missing") ends in
// libtavrix_fake_devlib_missing.so. FAKE_DEVLIB_DIR has to be defined by the build.
std::string fake(const char* variant) {
    return std::string(FAKE_DEVLIB_DIR) + "/libtavrix_fake_devlib_" + variant + ".so";
}

TEST(DeviceLibraryLoaderTest, LoadsEveryExportAndStartsTheLibrary) {
    const auto result = loadDeviceLibrary(fake("complete"));
    ASSERT_TRUE(result) << result.message;
    EXPECT_EQ(result.failure, DeviceLibraryFailure::None);
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.library->complete());
    // The fake's Debug returns its argument, while Init would give 43 and the other exports 0 or
    // 1, so 42 shows that this entry was not mixed up with another.
    EXPECT_EQ(result.library->Debug(42), 42) << "entries point at the right exports";
}

TEST(DeviceLibraryLoaderTest, NamesALibraryThatCannotBeLoaded) {
    const auto result = loadDeviceLibrary(fake("absent"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, DeviceLibraryFailure::NotLoadable);
    EXPECT_NE(result.message.find("cannot load the device library"), std::string::npos);
    EXPECT_NE(result.message.find("libtavrix_fake_devlib_absent.so"), std::string::npos);
    // The message must stay on one line, whatever text the dynamic loader supplies.
    EXPECT_EQ(result.message.find('\n'), std::string::npos);
}

TEST(DeviceLibraryLoaderTest, NamesTheMissingExport) {
    const auto result = loadDeviceLibrary(fake("missing"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, DeviceLibraryFailure::ExportMissing);
    EXPECT_NE(result.message.find("does not export RequestStatusSetFeature"), std::string::npos)
        << result.message;
}

TEST(DeviceLibraryLoaderTest, ReportsWhatInitReturned) {
    const auto result = loadDeviceLibrary(fake("noinit"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, DeviceLibraryFailure::InitFailed);
    // The fake returns its argument minus 7, so -7 also shows that Init was called with 0.
    EXPECT_NE(result.message.find("Init returned -7"), std::string::npos) << result.message;
}

} // namespace
} // namespace tavrix::platform
