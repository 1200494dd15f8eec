// The platform layer: the pure Windows rules, tested here through their inputs, and the POSIX
// services this machine really has.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/cloud.hpp"
#include "platform/path_components.hpp"
#include "platform/services.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;

TEST(PathComponents, WindowsFoldersMatchWholeComponentsAndDrivesInAnyCase) {
    struct Case {
        const char* path;
        const char* folder;
        bool under;
    } cases[] = {
        {R"(C:\Users\me\OneDrive\Videos\a.mp4)", R"(C:\Users\me\OneDrive)", true},
        {R"(c:\Users\me\OneDrive\a.mp4)", R"(C:\Users\me\OneDrive)", true},        // drive letter case
        {R"(C:/Users/me/OneDrive/a.mp4)", R"(C:\Users\me\OneDrive\)", true},       // either separator
        {R"(C:\Users\me\OneDriveBackup\a.mp4)", R"(C:\Users\me\OneDrive)", false},
        {R"(C:\Users\me\OneDrive2\a.mp4)", R"(C:\Users\me\OneDrive)", false},
        {R"(C:\Users\ME\OneDrive\a.mp4)", R"(C:\Users\me\OneDrive)", false},       // other components exactly
        {R"(D:\Users\me\OneDrive\a.mp4)", R"(C:\Users\me\OneDrive)", false},
        {R"(C:\Users\me\OneDrive)", R"(C:\Users\me\OneDrive)", true},
        {R"(C:\Users\me)", R"(C:\Users\me\OneDrive)", false},
        {R"(Users\me\OneDrive\a.mp4)", R"(C:\Users\me\OneDrive)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(starts_with_folder(c.path, c.folder, PathStyle::windows), c.under) << c.path << " in " << c.folder;
}

TEST(PathComponents, PosixPathsKeepBackslashesInNames) {
    EXPECT_TRUE(starts_with_folder("/home/me/OneDrive//./x.mp4", "/home/me/OneDrive/", PathStyle::posix));
    EXPECT_FALSE(starts_with_folder("/home/me/OneDrive\\x.mp4", "/home/me/OneDrive", PathStyle::posix));
    EXPECT_FALSE(starts_with_folder("home/me/OneDrive/x", "/home/me/OneDrive", PathStyle::posix));
    EXPECT_FALSE(starts_with_folder("/x", "", PathStyle::posix));
    EXPECT_EQ(path_components(R"(C:\a\.\b)", PathStyle::windows), (std::vector<std::string>{"C:", "\\", "a", "b"}));
}

TEST(CloudFiles, MaskAndErrorCodes) {
    EXPECT_EQ(online_only_mask, 0x441000u);
    EXPECT_TRUE(is_online_only(0x20 | 0x400000));
    EXPECT_FALSE(is_online_only(0x20 | 0x80));
    for (int code : {358, 380, 404, 426}) EXPECT_TRUE(is_cloud_file_error(code)) << code;
    for (int code : {0, 2, 357, 405, 425, 427}) EXPECT_FALSE(is_cloud_file_error(code)) << code;
}

TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD"},               // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is three bad bytes
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out);
    EXPECT_FALSE(is_valid_utf8("a\xFF"));
    EXPECT_EQ(latin1_to_utf8("caf\xE9"), "caf\xC3\xA9");
}

TEST(Text, LowerCaseFollowsUnicode) {
    EXPECT_EQ(unicode_lower("\xC3\x89T\xC3\x89 ABC"), "\xC3\xA9t\xC3\xA9 abc");
    EXPECT_EQ(unicode_lower("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");  // Greek
}

TEST(OsError, TextNamesTheCode) {
    EXPECT_EQ(os_error(2).text(), "No such file or directory (os error 2)");
    EXPECT_EQ((OsError{std::nullopt, "plain"}).text(), "plain");
}

class PosixServices : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qav-platform-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    fs::path dir_;
    std::shared_ptr<Services> services_ = system_services();
};

TEST_F(PosixServices, MetadataFollowsLinksAndCarriesNoCloudBits) {
    auto file = write("a.mp4", "12345");
    fs::create_symlink(file, dir_ / "link.mp4");
    auto meta = services_->metadata(dir_ / "link.mp4");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->size, 5u);
    EXPECT_TRUE(meta->regular);
    EXPECT_EQ(meta->attributes, 0u);
    EXPECT_EQ(services_->metadata(dir_ / "missing").error().code, 2);
}

TEST_F(PosixServices, AnOpenFileMayStillBeDeletedAndKeepsReading) {
    auto file = write("a.txt", "hello");
    auto open = services_->open_read(file);
    ASSERT_TRUE(open);
    fs::remove(file);
    std::uint8_t buffer[8];
    EXPECT_EQ((*open)->read_at(1, buffer), 4u);
    EXPECT_EQ((*open)->read(buffer), 5u);
    EXPECT_EQ((*open)->read(buffer), 0u);
}

TEST_F(PosixServices, ListsOnlyDirectEntries) {
    write("a", "");
    fs::create_directories(dir_ / "sub/deeper");
    auto entries = services_->list_folder(dir_);
    ASSERT_TRUE(entries);
    std::sort(entries->begin(), entries->end());
    EXPECT_EQ(*entries, (std::vector<fs::path>{dir_ / "a", dir_ / "sub"}));
    EXPECT_EQ(services_->list_folder(dir_ / "a").error().text(), "Not a directory (os error 20)");
}

TEST_F(PosixServices, StartsProgramsDetachedAndReportsWhyNot) {
    EXPECT_TRUE(services_->start_detached("/bin/true"));
    auto not_program = write("OneDrive.exe", "not a program");
    EXPECT_EQ(services_->start_detached(not_program).error().text(), "Permission denied (os error 13)");
    EXPECT_EQ(services_->start_detached(dir_ / "missing").error().code, 2);
}

TEST_F(PosixServices, ProcessListNamesRunningPrograms) {
    auto list = services_->process_list();
    ASSERT_TRUE(list);
    EXPECT_NE(list->find("qav_platform_te"), std::string::npos);  // names are cut to 15 characters
}

}  // namespace
}  // namespace qav::platform
