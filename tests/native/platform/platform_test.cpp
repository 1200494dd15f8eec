// The POSIX services as only POSIX has them: symbolic links, permission bits, /proc.
#include <gtest/gtest.h>

#include "platform/services_fixture.hpp"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;

// The text joins the system's message with its code in parentheses; an OsError built with no code
// gives its message alone.
TEST(OsError, TextNamesTheCode) {
    EXPECT_EQ(os_error(2).text(), "No such file or directory (os error 2)");
    EXPECT_EQ((OsError{std::nullopt, "plain"}).text(), "plain");
}

using PosixServices = ServicesTest;

// Metadata is read through the link, so size and the regular flag describe the five-byte target;
// attributes stay zero on POSIX.
TEST_F(PosixServices, MetadataFollowsLinksAndCarriesNoCloudBits) {
    auto file = write("a.mp4", "12345");
    fs::create_symlink(file, dir_ / "link.mp4");
    auto meta = services_->metadata(dir_ / "link.mp4");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->size, 5u);
    EXPECT_TRUE(meta->regular);
    EXPECT_EQ(meta->attributes, 0u);
}

TEST_F(PosixServices, ListingAFileSaysItIsNotAFolder) {
    write("a", "");
    EXPECT_EQ(services_->list_folder(dir_ / "a").error().text(), "Not a directory (os error 20)");
}

// The written file has no execute permission, so starting it fails with code 13 and not with code
// 2.
TEST_F(PosixServices, StartsProgramsDetachedAndReportsWhyNot) {
    EXPECT_TRUE(services_->start_detached("/bin/true"));
    auto not_program = write("OneDrive.exe", "not a program");
    EXPECT_EQ(services_->start_detached(not_program).error().text(), "Permission denied (os error 13)");
}

TEST_F(PosixServices, ProcessListNamesRunningPrograms) {
    // The test binary is itself running, so its own name must appear in the list.
    auto list = services_->process_list();
    ASSERT_TRUE(list);
    EXPECT_NE(list->find("qav_platform_te"), std::string::npos);  // names are cut to 15 characters
}

}  // namespace
}  // namespace qav::platform
