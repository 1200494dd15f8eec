// The names the save commands suggest or write.
#include <gtest/gtest.h>

#include <string>

#include "files/file_names.hpp"

namespace qav::test {
namespace {

struct Case {
    std::string input, expected;
};

TEST(FileNames, DownloadNameKeepsLettersDigitsAndSafeSigns) {
    std::string a150(150, 'a'), e150;
    for (int i = 0; i < 150; ++i) e150 += "\xC3\xA9";  // é
    const Case cases[] = {
        {"clip (1).mp4", "clip (1).mp4"},
        {"   ", "download.zip"},                        // only spaces
        {"", "download.zip"},
        {"///", "___"},                                 // as many underscores as slashes
        {"a:b\\c", "a_b_c"},
        {"Café été.mp4", "Café été.mp4"},               // accented letters stay
        {"日本語 Ⅻ ².zip", "日本語 Ⅻ ².zip"},           // any script's letters and numbers
        {"\xF0\x9F\x8E\xAC film", "_ film"},            // one character, one underscore
        {std::string("x\0y", 3), "x_y"},
        {" lead ", " lead "},                           // not trimmed
        {a150, std::string(120, 'a')},                  // cut before cleaning
        {e150, e150.substr(0, 240)},                    // counted in characters, not bytes
        {std::string(119, 'a') + "::::", std::string(119, 'a') + "_"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(files::download_file_name(input), expected) << input;
}

TEST(FileNames, TeaserNameHoldsTheTitleAndTheTeasersOwnName) {
    struct TeaserCase {
        std::string title, path, expected;
    };
    const TeaserCase cases[] = {
        {"My clip", "/teasers/s1.mp4", "My clip-s1-teaser.mp4"},
        {"a.b", "/teasers/s1.mp4", "a_b-s1-teaser.mp4"},           // dots become underscores
        {"", "/teasers/s1.mp4", "QAV-s1-teaser.mp4"},
        {"  ::  ", "/teasers/s1.mp4", "__-s1-teaser.mp4"},
        {"   ", "/teasers/s1.mp4", "QAV-s1-teaser.mp4"},            // trimmed to nothing
        {"  Über  ", "/teasers/", "Über-teaser.mp4"},               // no name of its own
        {std::string(70, 'x'), "/teasers/s1.mp4", std::string(60, 'x') + "-s1-teaser.mp4"},
        {"T", "/teasers/a b:c.x.mp4", "T-a b_c-teaser.mp4"},
    };
    for (const auto& [title, path, expected] : cases)
        EXPECT_EQ(files::teaser_file_name(title, path), expected) << title << " " << path;
    // Two seeds with the same title keep two files.
    EXPECT_NE(files::teaser_file_name("Same", "/teasers/s1.mp4"), files::teaser_file_name("Same", "/teasers/s2.mp4"));
}

// A folder takes names of at most 255 bytes: four-byte letters fill that long before the
// character counts do.
TEST(FileNames, NamesAreCutToTheFoldersLimitInBytesAtACharacter) {
    auto letters = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += "\xF0\xA0\x80\x80";  // U+20000, a CJK letter
        return out;
    };
    const Case downloads[] = {
        {letters(116) + ".mp4", letters(62) + ".mp4"},  // the extension stays whole
        {letters(150), letters(63)},                     // 120 characters, then 252 bytes
        {letters(100) + "." + letters(19), letters(63)}, // a long tail is no extension
    };
    for (const auto& [input, expected] : downloads) EXPECT_EQ(files::download_file_name(input), expected);

    struct TeaserCase {
        std::string title, path, expected;
    };
    const TeaserCase teasers[] = {
        {letters(60), "/teasers/0123456789abcdef.mp4", letters(56) + "-0123456789abcdef-teaser.mp4"},
        {letters(60), "/teasers/" + letters(45) + ".mp4", letters(20) + "-" + letters(40) + "-teaser.mp4"},
        // cut inside the spaces before "b": trimmed again
        {letters(10) + std::string(49, ' ') + "b", "/teasers/" + letters(40), letters(10) + "-" + letters(40) + "-teaser.mp4"},
    };
    for (const auto& [title, path, expected] : teasers) {
        EXPECT_EQ(files::teaser_file_name(title, path), expected);
        EXPECT_LE(files::teaser_file_name(title, path).size(), 255u);
    }
}

TEST(FileNames, TextNameDropsAllButAsciiLettersDigitsAndSigns) {
    const Case cases[] = {
        {"wallet backup.json", "walletbackup.json"},
        {"qav-wallet_1.json", "qav-wallet_1.json"},
        {"ünï/x", "nx"},
        {"   ", ""},  // used as it is, even empty
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(files::text_file_name(input), expected) << input;
}

}  // namespace
}  // namespace qav::test
