// Picking a file whose name UTF-8 cannot hold (an unpaired surrogate, which NTFS allows): the name
// and the key follow the lossy rule instead of failing the pick.
#include <gtest/gtest.h>

#include "files/picked.hpp"
#include "files/support.hpp"

namespace qav::test {
namespace {

// Wine's file system refuses such names, so the file is only described, as NTFS would describe it.
class NamesOnlyPlatform final : public FakePlatform {
public:
    std::expected<platform::FileMeta, platform::OsError> metadata(const fs::path&) override {
        return platform::FileMeta{.size = 3, .regular = true};
    }
};

TEST(PickedNames, ANameWithAnUnpairedSurrogateIsPickedWithALossyName) {
    const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L".mp4";
    const fs::path path(L"C:\\v\\" + lone);
    auto key = files::picked_key(path);
    EXPECT_EQ(key.size(), 16u);
    EXPECT_NE(files::picked_key(fs::path(L"C:\\w\\" + lone)), key);

    files::Picked picked(std::make_shared<NamesOnlyPlatform>());
    auto file = files::register_picked(picked, path);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->name, "a\xEF\xBF\xBD.mp4");
    EXPECT_EQ(file->key, key);
    EXPECT_EQ(files::lookup_picked(picked, file->id)->path, path);  // the real name, not the lossy one
}

}  // namespace
}  // namespace qav::test
