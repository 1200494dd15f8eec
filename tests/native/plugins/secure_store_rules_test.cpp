// The rules every credential store is held to: keys, and the length of a value in UTF-16. This file
// is built for Linux and for Windows.
#include <gtest/gtest.h>

#include "plugins/secure_store/rules.hpp"

namespace qav::plugins {
namespace {

TEST(SecureStoreRules, KeysAreOneToSixtyFourAsciiLettersDigitsDashesOrUnderscores) {
    for (std::string key : {std::string("session"), std::string("a"), std::string("Key-with_digits-09"), std::string(64, 'k')})
        EXPECT_TRUE(valid_credential_key(key)) << key;
    for (std::string key : {std::string(), std::string(65, 'k'), std::string("a.b"), std::string("a b"),
                            std::string("caf\xC3\xA9"), std::string("a/b"), std::string("a\0b", 3)})
        EXPECT_FALSE(valid_credential_key(key)) << key;
}

TEST(SecureStoreRules, Utf16LengthCountsSurrogatePairsAndMalformedBytes) {
    EXPECT_EQ(utf16_byte_length(""), 0u);
    EXPECT_EQ(utf16_byte_length("abc"), 6u);
    EXPECT_EQ(utf16_byte_length("\xC3\xA9"), 2u);          // é: one unit
    EXPECT_EQ(utf16_byte_length("\xE2\x82\xAC"), 2u);      // €: one unit
    EXPECT_EQ(utf16_byte_length("\xF0\x9F\x94\x91"), 4u);  // 🔑: a surrogate pair
    EXPECT_EQ(utf16_byte_length("a\xFF" "b"), 6u);         // a stray byte becomes one replacement character
    EXPECT_EQ(utf16_byte_length("\xE2\x82"), 4u);          // a cut-off sequence: one per byte
}

TEST(SecureStoreRules, ValueLimitIs1280Utf16Units) {
    EXPECT_FALSE(value_length_error(std::string(1280, 'v'), credential_value_limit));
    EXPECT_EQ(value_length_error(std::string(1281, 'v'), credential_value_limit).value_or(""),
              "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    std::string keys;  // 640 keys of two units each fit exactly; one more does not
    for (int i = 0; i < 640; ++i) keys += "\xF0\x9F\x94\x91";
    EXPECT_FALSE(value_length_error(keys, credential_value_limit));
    EXPECT_TRUE(value_length_error(keys + "x", credential_value_limit));
}

}  // namespace
}  // namespace qav::plugins
