#include "files/file_names.hpp"

#include <optional>

#include "files/alphanumeric.hpp"
#include "platform/utf8.hpp"

namespace qav::files {
namespace {

constexpr std::size_t download_chars = 120;
constexpr std::size_t teaser_chars = 60;
constexpr std::size_t teaser_id_chars = 40;

// An invalid UTF-8 sequence (no code point) is never kept.
using Char = std::optional<char32_t>;

bool is_letter_or_digit(Char c) { return c && is_alphanumeric(*c); }

// Keeps the characters keep() accepts and replaces every other by "_", over the first max_chars
// characters.
template <class Keep>
std::string replace_others(std::string_view text, std::size_t max_chars, Keep keep) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size() && chars < max_chars; ++chars) {
        auto [c, length] = platform::utf8_step(text, at);
        if (keep(c)) out.append(text.substr(at, length));
        else out += '_';
        at += length;
    }
    return out;
}

bool keep_in_download(Char c) {
    return is_letter_or_digit(c) || c == U' ' || c == U'-' || c == U'_' || c == U'.' || c == U'(' || c == U')';
}

bool keep_in_teaser(Char c) { return is_letter_or_digit(c) || c == U' ' || c == U'-' || c == U'_'; }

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
