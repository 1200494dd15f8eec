// Cloud placeholders as the file system shows them: the attribute bits our metadata carries and the
// system's messages for the cloud-file error codes.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/cloud.hpp"
#include "platform/services_fixture.hpp"

namespace qav::platform {
namespace {

static_assert(attribute_offline == FILE_ATTRIBUTE_OFFLINE);

using CloudAttributes = ServicesTest;

// Wine keeps only the DOS bits (read-only, hidden, system, archive) of a file, so the offline bit
// cannot be set here; the bits it keeps show that metadata passes the system's own bits through.
TEST_F(CloudAttributes, MetadataCarriesTheFilesOwnAttributeBits) {
    auto file = write("placeholder.mp4", std::string(100, 'p'));
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    auto meta = services_->metadata(file);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_FALSE(is_online_only(meta->attributes));
    EXPECT_EQ(meta->size, 100u);
    EXPECT_TRUE(meta->regular);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CloudErrors, SystemMessagesCarryTheCode) {
    // 362: the cloud file provider is not running; 426: a cloud file request timed out.
    for (int code : {362, 426}) {
        OsError error = os_error(code);
        EXPECT_TRUE(is_cloud_file_error(code));
        EXPECT_EQ(error.code, code);
        EXPECT_TRUE(error.text().ends_with(" (os error " + std::to_string(code) + ")")) << error.text();
        EXPECT_FALSE(error.message.empty());
        EXPECT_FALSE(error.message.ends_with("\n")) << error.message;
    }
    EXPECT_EQ(os_error(ERROR_FILE_NOT_FOUND).text().find("(os error 2)") != std::string::npos, true);
}

}  // namespace
}  // namespace qav::platform
