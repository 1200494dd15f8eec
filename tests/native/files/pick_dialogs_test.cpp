// pick_file and pick_videos through a scripted dialog service.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/pick_dialogs.hpp"
#include "files/support.hpp"
#include "files/video_folder.hpp"
#include "platform/text.hpp"

namespace qav::test {
namespace {

// Collects the "name" member of each entry in an array of picked-file JSON objects, in the array's
// order.
std::vector<std::string> names_of(const nlohmann::json& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file["name"]);
    return names;
}

TEST(PickFile, FiltersFollowTheKindMatchedExactly) {
    auto labels = [](std::string_view kind) {
        std::vector<std::string> out;
        for (const auto& filter : files::filters_for_kind(kind)) out.push_back(filter.label);
        return out;
    };
    using L = std::vector<std::string>;
    // Only the exact kinds backup, media and image get their own filter.
    EXPECT_EQ(labels("backup"), L{"QAV wallet backup"});
    EXPECT_EQ(labels("media"), L{"Photos and videos"});
    EXPECT_EQ(labels("image"), L{"Images"});
    const L other{"3D models, audio, downloads and other files", "All files"};
    // Any other kind, including differently cased ones and the empty string, gets the same two
    // filters.
    for (auto kind : {"file", "Image", "", "MEDIA"}) EXPECT_EQ(labels(kind), other) << kind;
    // The second fallback filter's only extension is "*".
    EXPECT_EQ(files::filters_for_kind("file")[1].extensions, std::vector<std::string>{"*"});
    EXPECT_EQ(files::filters_for_kind("image")[0].extensions,
              (std::vector<std::string>{"jpg", "jpeg", "png", "gif", "webp"}));
}

TEST(PickFile, RegistersTheChosenFileOrResolvesNullWhenCancelled) {
    Harness h;
    auto photo = h.dir.write("Photo.JPG", "jpeg!");
    // Answers are used in order: the first dialog is cancelled, and the second returns the photo.
    h.dialogs.answers = {std::nullopt, shell::Paths{photo}};
    EXPECT_EQ(h.json("pick_file", {{"kind", "image"}}), nullptr);
    auto file = h.json("pick_file", {{"kind", "image"}});
    // The cancelled pick registered nothing, so the first handle issued is f0.
    EXPECT_EQ(file["id"], "f0");
    EXPECT_EQ(file["name"], "Photo.JPG");
    EXPECT_EQ(file["size"], 5);
    EXPECT_EQ(file["mime"], "image/jpeg");
    ASSERT_EQ(h.dialogs.asked.size(), 2u);
    // pick_file asks for a single file and gives the dialog no title.
    EXPECT_FALSE(h.dialogs.asked[0].multiple);
    EXPECT_TRUE(h.dialogs.asked[0].title.empty());
}

TEST(PickFile, AcceptsFileUrlsAndRefusesOtherUrls) {
    Harness h;
    auto file = h.dir.write("my clip.mp4", "x");
    // file:///tmp/x on POSIX, file:///C:/Users/x on Windows.
    std::string path = platform::path_text(h.dir.path() / "my%20clip.mp4");
    std::ranges::replace(path, '\\', '/');
    // A POSIX path already starts with '/'; a drive path needs the third slash added.
    std::string url = (path.starts_with('/') ? "file://" : "file:///") + path;
    h.dialogs.answers = {shell::Paths{url}, shell::Paths{"https://example.invalid/a.mp4"},
                         shell::Paths{"file://otherhost/a.mp4"}};
    EXPECT_EQ(h.json("pick_file", {{"kind", "media"}})["name"], "my clip.mp4");
    // Both the https URL and the file URL with a host are refused with the same text.
    EXPECT_EQ(h.failure("pick_file", {{"kind", "media"}}), "this file can't be opened here");
    EXPECT_EQ(h.failure("pick_file", {{"kind", "media"}}), "this file can't be opened here");
}

TEST(PickVideos, FilesKeepTheDialogsOrderAndOnlyVideos) {
    Harness h;
    auto b = h.dir.write("b.mp4", ""), a = h.dir.write("A.MOV", ""), text = h.dir.write("c.txt", "");
    // A file named just "mp4" has no dot, so it is not a video.
    auto bare = h.dir.write("mp4", "");
    h.dialogs.answers = {shell::Paths{b, text, a, bare, "https://x.invalid/v.mp4"}, std::nullopt};
    // Non-video files and the URL are dropped, and the rest keep the dialog's order rather than
    // being sorted.
    EXPECT_EQ(names_of(h.json("pick_videos", {{"mode", "files"}})), (std::vector<std::string>{"b.mp4", "A.MOV"}));
    // A cancelled dialog resolves null.
    EXPECT_EQ(h.json("pick_videos", {{"mode", "files"}}), nullptr);
    EXPECT_FALSE(h.dialogs.asked[0].folders);
    EXPECT_EQ(h.dialogs.asked[0].title, "Choose videos (Ctrl-click or Shift-click to pick several)");
    EXPECT_EQ(h.dialogs.asked[0].filters.at(0).label, "Videos");
}

TEST(PickVideos, FoldersAreListedSortedAndKeptInTheDialogsOrder) {
    Harness h;
    h.dir.write("one/b.mp4", "");
    h.dir.write("one/A.mov", "");
    h.dir.write("one/c.txt", "");
    std::filesystem::create_directories(h.dir.path() / "one/d.mkv");
    h.dir.write("one/\xC3\x89t\xC3\xA9.mp4", "");   // "Été" sorts after ASCII letters
    h.dir.write("two/a.mp4", "");
    h.dir.write("two/Z.webm", "");
    std::filesystem::create_directories(h.dir.path() / "empty");
    // The folders are listed in the dialog's order ("two" first). Within each folder the names are
    // sorted without regard to case, and c.txt and the folder named d.mkv are left out.
    h.dialogs.answers = {shell::Paths{h.dir.path() / "two", h.dir.path() / "one"},
                         shell::Paths{h.dir.path() / "empty"}};
    auto files = h.json("pick_videos", {{"mode", "folder"}});
    EXPECT_EQ(names_of(files),
              (std::vector<std::string>{"a.mp4", "Z.webm", "A.mov", "b.mp4", "\xC3\x89t\xC3\xA9.mp4"}));
    EXPECT_EQ(h.dialogs.asked[0].title, "Choose one or more folders of videos");
    EXPECT_TRUE(h.dialogs.asked[0].folders && h.dialogs.asked[0].multiple);
    // A folder with no videos gives an empty array, not null.
    EXPECT_EQ(h.json("pick_videos", {{"mode", "folder"}}), nlohmann::json::array());
}

TEST(PickVideos, ModeIsMatchedExactly) {
    Harness h;
    h.dialogs.answers = {std::nullopt};
    // "Folder" is not "folder", so the dialog is asked for files.
    h.json("pick_videos", {{"mode", "Folder"}});
    EXPECT_FALSE(h.dialogs.asked.at(0).folders);
}

TEST(PickVideos, FolderFailuresNameTheCause) {
    Harness h;
    // A URL is refused for folder mode, and a missing folder fails with list_folder's own error
    // text.
    h.dialogs.answers = {shell::Paths{"https://x.invalid/folder"}, shell::Paths{h.dir.path() / "missing"}};
    EXPECT_EQ(h.failure("pick_videos", {{"mode", "folder"}}), "this folder can't be opened here");
    EXPECT_EQ(h.failure("pick_videos", {{"mode", "folder"}}),
              platform::system_services()->list_folder(h.dir.path() / "missing").error().text());
}

TEST(PickVideos, UnicodeNamesSortByTheirLowerCase) {
    auto p = [](std::string_view utf8) { return platform::text_path(utf8); };
    std::vector<std::filesystem::path> paths = {p("/v/\xC3\x89" "b.mp4"), p("/v/\xC3\xA9" "a.mp4"), p("/v/"), p("/v/Z.mp4")};
    files::sort_by_name(paths);
    // "/v/" has no final component and sorts first; É and é are equal once lowered, so "éa" < "Éb".
    EXPECT_EQ(paths, (std::vector<std::filesystem::path>{p("/v/"), p("/v/Z.mp4"), p("/v/\xC3\xA9" "a.mp4"),
                                                         p("/v/\xC3\x89" "b.mp4")}));
}

TEST(DebugPickPath, AlwaysFails) {
    Harness h;
    // debug_pick_path fails with "not available" whatever path it is given.
    EXPECT_EQ(h.failure("debug_pick_path", {{"path", h.dir.write("a.mp4", "").string()}}), "not available");
    // Because the failed call registered nothing, the next handle issued is still f0.
    EXPECT_EQ(h.pick(h.dir.path() / "a.mp4"), "f0");  // it registered nothing
}

}  // namespace
}  // namespace qav::test
