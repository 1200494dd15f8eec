// The platform's pure rules, including the Windows ones, tested through their inputs; this file is
// built for Linux and for Windows.
#include <gtest/gtest.h>

#include "platform/cloud.hpp"
#include "platform/os_error.hpp"
#include "platform/path_components.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace qav::platform {
namespace {

// Each case gives a path, a folder and whether the path lies inside it under Windows rules: the
// drive letter matches in either case and either slash separates, but every other component must
// match exactly and whole, so a longer sibling name, a relative path or another drive is never
// inside. A folder counts as inside itself; its parent does not.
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
    // Repeated slashes, "." components and a trailing slash are ignored before the comparison.
    EXPECT_TRUE(starts_with_folder("/home/me/OneDrive//./x.mp4", "/home/me/OneDrive/", PathStyle::posix));
    // Under POSIX rules a backslash belongs to the name, so the last component is one name that
    // merely begins like the folder and is not inside it.
    EXPECT_FALSE(starts_with_folder("/home/me/OneDrive\\x.mp4", "/home/me/OneDrive", PathStyle::posix));
    // A relative path never lies inside an absolute folder, and an empty folder holds nothing.
    EXPECT_FALSE(starts_with_folder("home/me/OneDrive/x", "/home/me/OneDrive", PathStyle::posix));
    EXPECT_FALSE(starts_with_folder("/x", "", PathStyle::posix));
    // A Windows split keeps the drive and the root separator as components of their own and drops
    // ".".
    EXPECT_EQ(path_components(R"(C:\a\.\b)", PathStyle::windows), (std::vector<std::string>{"C:", "\\", "a", "b"}));
}

TEST(CloudFiles, MaskAndErrorCodes) {
    EXPECT_EQ(online_only_mask, 0x441000u);
    // 0x400000 meets the mask and makes the attributes online-only; 0x20 and 0x80 do not.
    EXPECT_TRUE(is_online_only(0x20 | 0x400000));
    EXPECT_FALSE(is_online_only(0x20 | 0x80));
    // Each accepted code is paired below with its neighbours one away, which are refused, as are 0
    // and 2.
    for (int code : {358, 380, 404, 426}) EXPECT_TRUE(is_cloud_file_error(code)) << code;
    for (int code : {0, 2, 357, 405, 425, 427}) EXPECT_FALSE(is_cloud_file_error(code)) << code;
}

// Each case pairs input with the exact lossy output; the replacement character U+FFFD is the three
// bytes EF BF BD, so counting those in the output counts the replacements.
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
    // A lone 0xFF makes the whole text invalid.
    EXPECT_FALSE(is_valid_utf8("a\xFF"));
    // Latin-1 maps each byte to one code point, so the single byte E9 becomes the two bytes C3 A9.
    EXPECT_EQ(latin1_to_utf8("caf\xE9"), "caf\xC3\xA9");
}

// Lowercasing goes beyond ASCII: two-byte accented capitals and Greek capitals map to their small
// forms, while spaces stay as they are.
TEST(Text, LowerCaseFollowsUnicode) {
    EXPECT_EQ(unicode_lower("\xC3\x89T\xC3\x89 ABC"), "\xC3\xA9t\xC3\xA9 abc");
    EXPECT_EQ(unicode_lower("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");  // Greek
}

// Converting to a path and back must return the same bytes for ASCII, for accented and four-byte
// text, and for the empty string.
TEST(Text, Utf8TextAndPathsConvertBothWays) {
    for (std::string text : {"clip.mp4", "caf\xC3\xA9 \xF0\x9F\x98\x80.mp4", ""})
        EXPECT_EQ(path_text(text_path(text)), text);
    // The converted name contains no separator, so the path is a single component and equals its
    // own filename.
    EXPECT_EQ(text_path("caf\xC3\xA9").filename(), text_path("caf\xC3\xA9"));
}

// The standard library's file errors carry errno values on every system; only system_category codes
// are the system's own.
TEST(OsError, StandardLibraryErrorsKeepTheirOwnMessages) {
    auto library = std::make_error_code(std::errc::not_a_directory);
    EXPECT_EQ(os_error(library).text(), library.message() + " (os error " + std::to_string(library.value()) + ")");
    // A system_category code takes the same route as a bare number, so code 2 reads exactly like
    // os_error(2).
    std::error_code system(2, std::system_category());
    EXPECT_EQ(os_error(system).text(), os_error(2).text());
}

}  // namespace
}  // namespace qav::platform
