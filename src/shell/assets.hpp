#pragma once
// The page's files, stored Brotli-compressed inside the executable, and the app protocol that
// answers every request of the web view from them. Nothing outside the table is ever served.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qav::shell {

struct Asset {
    std::string_view path;                  // "/index.html", "/assets/index-abc.js"
    std::span<const std::uint8_t> stored;   // the Brotli stream
};

struct ServedAsset {
    std::vector<std::uint8_t> body;
    std::string content_type;
    std::string path;  // the table key that answered
};

class AssetTable {
public:
    explicit AssetTable(std::span<const Asset> assets);

    // Answers a request path; a path that names no asset gets the start page.
    ServedAsset serve(std::string_view request_path) const;
    const Asset* find(std::string_view path) const;

private:
    const Asset& resolve(std::string_view request_path) const;
    std::span<const Asset> assets_;
};

std::string content_type_of(std::string_view path, std::span<const std::uint8_t> body);
std::vector<std::uint8_t> brotli_decompress(std::span<const std::uint8_t> stored);

}  // namespace qav::shell
