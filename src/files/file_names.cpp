#include "files/file_names.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace qav::files {
namespace {

constexpr std::size_t download_chars = 120;
constexpr std::size_t teaser_chars = 60;
constexpr std::size_t teaser_id_chars = 40;

// Letters and digits as Unicode counts them: the Alphabetic property, or a number of any kind.
bool is_alphanumeric(UChar32 c) {
    if (c < 0) return false;  // not valid UTF-8
    if (u_isUAlphabetic(c)) return true;
    auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Keeps the characters keep() accepts and replaces every other by "_", over the first max_chars
// characters.
template <class Keep>
std::string replace_others(std::string_view text, std::size_t max_chars, Keep keep) {
    std::string out;
    std::int32_t at = 0, length = static_cast<std::int32_t>(text.size());
    for (std::size_t chars = 0; at < length && chars < max_chars; ++chars) {
        std::int32_t start = at;
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        if (keep(c)) out.append(text.substr(start, at - start));
        else out += '_';
    }
    return out;
}

bool keep_in_download(UChar32 c) {
    return is_alphanumeric(c) || c == ' ' || c == '-' || c == '_' || c == '.' || c == '(' || c == ')';
}

bool keep_in_teaser(UChar32 c) { return is_alphanumeric(c) || c == ' ' || c == '-' || c == '_'; }

// Only spaces can be white space here: every other kept character is a letter, digit or sign.
std::string_view trim_spaces(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string cleaned_teaser_part(std::string_view text, std::size_t max_chars) {
    std::string cleaned = replace_others(text, max_chars, keep_in_teaser);
    return std::string(trim_spaces(cleaned));
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
    std::string cleaned = replace_others(suggested, download_chars, keep_in_download);
    if (trim_spaces(cleaned).empty()) return "download.zip";
    return cleaned;
}

std::string teaser_file_name(std::string_view title, std::string_view teaser_path) {
    std::string stem = cleaned_teaser_part(title, teaser_chars);
    if (stem.empty()) stem = "QAV";
    std::string_view own = teaser_path.substr(teaser_path.rfind('/') + 1);  // npos + 1 == 0
    std::string id = cleaned_teaser_part(own.substr(0, own.find('.')), teaser_id_chars);
    return stem + (id.empty() ? "" : "-" + id) + "-teaser.mp4";
}

std::string text_file_name(std::string_view suggested) {
    std::string out;
    for (char c : suggested) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
        if (keep) out += c;
    }
    return out;
}

}  // namespace qav::files
