// Picking a file whose name UTF-8 cannot hold (an unpaired surrogate, which NTFS allows): the name
// and the key follow the lossy rule instead of failing the pick.
#include <gtest/gtest.h>

#include "files/picked.hpp"
#include "platform/services_fixture.hpp"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;

using PickedNames = ServicesTest;

TEST_F(PickedNames, ANameWithAnUnpairedSurrogateIsPickedWithALossyName) {
    const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L".mp4";
    // The key needs no file: the same path gives the same key, another path another one.
    auto key = files::picked_key(fs::path(L"C:\\v\\" + lone));
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(files::picked_key(fs::path(L"C:\\v\\" + lone)), key);
    EXPECT_NE(files::picked_key(fs::path(L"C:\\w\\" + lone)), key);

    write(lone, "abc");
    if (!fs::exists(dir_ / lone)) GTEST_SKIP() << "this file system refuses the name";
    files::Picked picked(services_);
    auto file = files::register_picked(picked, dir_ / lone);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->name, "a\xEF\xBF\xBD.mp4");
    EXPECT_EQ(file->size, 3u);
    EXPECT_EQ(files::lookup_picked(picked, file->id)->path, dir_ / lone);
}

}  // namespace
}  // namespace qav::platform
