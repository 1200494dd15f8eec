// qav-embed writes the page's file names into C++ literals; names that need escaping must come back
// exactly, each with its own bytes.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "shell/assets.hpp"

namespace qav::test::awkward {
std::span<const shell::Asset> page_assets();  // generated from awkward_page.cmake's folder
}

namespace qav::test {
namespace {

TEST(Embed, FileNamesThatNeedEscapingComeBackExactly) {
    std::map<std::string, std::string> served;
    for (const shell::Asset& asset : awkward::page_assets()) {
        auto body = shell::brotli_decompress(asset.stored);
        served[std::string(asset.path)] = std::string(body.begin(), body.end());
    }
    EXPECT_EQ(served, (std::map<std::string, std::string>{
                          {"/index.html", "<p>start</p>"},
                          {"/assets/quote\"and\\backslash.js", "quoted"},
                          {"/assets/new\nline.txt", "two lines"},
                          {"/assets/caf\xC3\xA9 ?\?=(1).css", "caf\xC3\xA9"},
                      }));
}

}  // namespace
}  // namespace qav::test
