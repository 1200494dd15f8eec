// Request bodies sent as base64: every length decodes, and damaged text is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "plugins/base64.hpp"

namespace qav::test {
namespace {

TEST(Base64, DecodesPaddedAndUnpaddedText) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg", "foob"},  // unpadded
        {"Zm9vYmE", "fooba"},
        {"AP8+/w==", std::string("\x00\xff\x3e\xff", 4)},  // every bit of the last two signs
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(plugins::decode_base64(text), bytes) << text;
}

TEST(Base64, RefusesWhatNoEncoderWrites) {
    for (std::string text : {"Zm9v\n", "Zm 9v", "Zm9v-_", "Z", "Zm9vY", "Z===", "Zg=a", "=Zg="})
        EXPECT_EQ(plugins::decode_base64(text), std::nullopt) << text;
}

}  // namespace
}  // namespace qav::test
