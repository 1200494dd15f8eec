// The host's table of letters and digits and its UTF-8 stepping, checked against ICU, which the
// table was generated from. A failure after a system update means ICU moved to a newer Unicode:
// regenerate the table with tools/alphanumeric_table.cpp.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <random>
#include <string>

#include "files/alphanumeric.hpp"
#include "platform/utf8.hpp"

namespace qav::test {
namespace {

bool icu_alphanumeric(UChar32 c) {
    if (u_isUAlphabetic(c)) return true;
    auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

TEST(AlphanumericTable, AgreesWithIcuOnEveryCodePoint) {
    int differences = 0;
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
        if (files::is_alphanumeric(static_cast<char32_t>(c)) == icu_alphanumeric(c)) continue;
        if (++differences <= 5) ADD_FAILURE() << "U+" << std::hex << c << " differs from ICU";
    }
    EXPECT_EQ(differences, 0) << "table of Unicode " << files::alphanumeric_unicode_version;
}

// Random byte strings weighted towards lead and continuation bytes, so that truncated, overlong,
// surrogate and out-of-range sequences all occur often.
TEST(AlphanumericTable, Utf8StepsAgreeWithIcu) {
    static constexpr unsigned char interesting[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                                    0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(15);
    for (int round = 0; round < 100000; ++round) {
        std::string bytes;
        for (int i = random() % 8; i >= 0; --i) bytes += static_cast<char>(interesting[random() % std::size(interesting)]);
        std::int32_t at = 0, length = static_cast<std::int32_t>(bytes.size());
        while (at < length) {
            auto step = platform::utf8_step(bytes, at);
            std::int32_t before = at;
            UChar32 expected;
            U8_NEXT(bytes.data(), at, length, expected);
            ASSERT_EQ(step.code_point ? static_cast<UChar32>(*step.code_point) : -1, expected)
                << testing::PrintToString(bytes) << " at " << before;
            ASSERT_EQ(static_cast<std::int32_t>(step.length), at - before) << testing::PrintToString(bytes);
        }
    }
}

}  // namespace
}  // namespace qav::test
