// Windows paths on the real system calls: UTF-16 names (with what UTF-8 cannot hold), and drive
// letters compared without regard to case.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/path_components.hpp"
#include "platform/services_fixture.hpp"
#include "platform/text.hpp"
#include "platform/windows/wide.hpp"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;

TEST(WidePaths, UnpairedSurrogatesBecomeOneReplacementEach) {
    struct Case {
        std::wstring in;
        std::string out;
    } cases[] = {
        {L"clip.mp4", "clip.mp4"},
        {L"caf\u00e9.mp4", "caf\xC3\xA9.mp4"},
        {L"\U0001F600.mp4", "\xF0\x9F\x98\x80.mp4"},              // a surrogate pair is one character
        {std::wstring(L"a") + wchar_t(0xD800) + L"b", "a\xEF\xBF\xBD" "b"},   // lone high half
        {std::wstring(1, wchar_t(0xDC00)) + wchar_t(0xD800), "\xEF\xBF\xBD\xEF\xBF\xBD"},  // halves the wrong way round
    };
    for (const auto& c : cases) EXPECT_EQ(path_text(fs::path(c.in)), c.out);
    EXPECT_EQ(widen("caf\xC3\xA9"), L"caf\u00e9");
    EXPECT_EQ(text_path("caf\xC3\xA9").native(), L"caf\u00e9");  // UTF-8, whatever the code page
}

TEST(WidePaths, LowerCaseUsesTheSystemsMapping) {
    EXPECT_EQ(unicode_lower("\xC3\x89T\xC3\x89 ABC"), "\xC3\xA9t\xC3\xA9 abc");
}

using WindowsFiles = ServicesTest;

TEST_F(WindowsFiles, NonAsciiNamesSurviveListingAndOpening) {
    auto name = fs::path(L"\u00e9t\u00e9 \U0001F600.mp4");
    write(name, "abc");
    auto entries = services_->list_folder(dir_);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(path_text(entries->front().filename()), "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.mp4");
    auto open = services_->open_read(entries->front());  // the listed path, not a converted one
    ASSERT_TRUE(open);
    EXPECT_EQ((*open)->size().value_or(0), 3u);
}

TEST_F(WindowsFiles, DriveLettersMatchInEitherCase) {
    auto file = write("a.mp4", "x");
    std::wstring other = file.native();
    ASSERT_TRUE(other.size() > 2 && other[1] == L':') << path_text(file);
    other[0] = iswupper(other[0]) ? towlower(other[0]) : towupper(other[0]);
    EXPECT_TRUE(services_->metadata(other));
    EXPECT_TRUE(starts_with_folder(path_text(other), path_text(dir_), services_->path_style()));
    EXPECT_EQ(services_->path_style(), PathStyle::windows);
}

}  // namespace
}  // namespace qav::platform
