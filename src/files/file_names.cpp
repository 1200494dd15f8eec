#include "files/file_names.hpp"

#include <optional>

#include "files/alphanumeric.hpp"
#include "platform/utf8.hpp"

namespace qav::files {
namespace {

constexpr std::size_t download_chars = 120;
constexpr std::size_t teaser_chars = 60;
constexpr std::size_t teaser_id_chars = 40;
// The longest name a folder takes: 255 bytes on Linux, 255 UTF-16 units on NTFS (never more than
// the UTF-8 bytes of the same name).
constexpr std::size_t max_name_bytes = 255;
// A longer tail after the last dot is part of the name, not an extension worth keeping whole.
constexpr std::size_t max_extension_bytes = 16;
constexpr std::string_view teaser_suffix = "-teaser.mp4";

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

// At most max_bytes of text, never ending inside a character.
std::string_view cut_to_bytes(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// The name cut to fit a folder, its extension kept whole.
std::string fit_name(std::string_view name) {
    auto dot = name.rfind('.');
    bool has_extension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= max_extension_bytes;
    std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
    std::string_view stem = name.substr(0, name.size() - extension.size());
    return std::string(cut_to_bytes(stem, max_name_bytes - extension.size())) + std::string(extension);
}

std::string cleaned_teaser_part(std::string_view text, std::size_t max_chars) {
    std::string cleaned = replace_others(text, max_chars, keep_in_teaser);
    return std::string(trim_spaces(cleaned));
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
    std::string cleaned = replace_others(suggested, download_chars, keep_in_download);
    if (trim_spaces(cleaned).empty()) return "download.zip";
    return fit_name(cleaned);
}

std::string teaser_file_name(std::string_view title, std::string_view teaser_path) {
    std::string_view own = teaser_path.substr(teaser_path.rfind('/') + 1);  // npos + 1 == 0
    std::string id = cleaned_teaser_part(own.substr(0, own.find('.')), teaser_id_chars);
    std::string suffix = (id.empty() ? "" : "-" + id) + std::string(teaser_suffix);
    // The title gives way to the id, which keeps two seeds' teasers apart.
    std::string stem(trim_spaces(cut_to_bytes(cleaned_teaser_part(title, teaser_chars), max_name_bytes - suffix.size())));
    if (stem.empty()) stem = "QAV";
    return stem + suffix;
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
