// Metadata through symbolic links: a link is a reparse point, like a cloud placeholder, but its own
// attributes and size are not what a caller asks about; the file or folder it names is.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/services_fixture.hpp"

namespace qav::platform {
namespace {

// Makes a symbolic link, or says why the system did not.
std::optional<std::string> make_link(const std::filesystem::path& link, const std::filesystem::path& target,
                                     bool folder) {
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
        return os_error(static_cast<int>(::GetLastError())).text();
    DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return "CreateSymbolicLinkW reported success, but no link exists";  // a stub of the call
    return std::nullopt;
}

using SymbolicLinks = ServicesTest;

TEST_F(SymbolicLinks, MetadataDescribesWhatTheLinkNames) {
    auto file = write("clip.mp4", std::string(100, 'c'));
    auto folder = dir_ / "folder";
    std::filesystem::create_directory(folder);
    if (auto refused = make_link(dir_ / "to-clip.mp4", file, false))
        GTEST_SKIP() << "this system makes no symbolic links here: " << *refused;
    ASSERT_EQ(make_link(dir_ / "to-folder", folder, true), std::nullopt);

    auto to_file = services_->metadata(dir_ / "to-clip.mp4");
    ASSERT_TRUE(to_file) << to_file.error().text();
    EXPECT_EQ(to_file->size, 100u);
    EXPECT_TRUE(to_file->regular);
    EXPECT_FALSE(to_file->directory);

    auto to_folder = services_->metadata(dir_ / "to-folder");
    ASSERT_TRUE(to_folder) << to_folder.error().text();
    EXPECT_TRUE(to_folder->directory);
    EXPECT_FALSE(to_folder->regular);
}

}  // namespace
}  // namespace qav::platform
