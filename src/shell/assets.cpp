/*
 * Serves the page's files from a table of Brotli-compressed entries. serve resolves a request path
 * to one entry, decompresses it in full, and picks a content type from the body's first bytes or
 * the path's extension. Resolution cannot fail, because the constructor refuses a table without
 * the start page and unmatched paths fall back to it. The table only views the span it is given,
 * so that span must outlive it.
 */
#include "shell/assets.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <brotli/decode.h>

#include "shell/url.hpp"

namespace qav::shell {
namespace {

constexpr std::string_view start_page = "/index.html";

// Returns the text after the last dot only when that dot lies in the final path segment:
// "/x/app.js" gives "js", while "/a.b/c" gives nothing.
std::string_view extension_of(std::string_view path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

}  // namespace

// resolve relies on this check when it dereferences its final lookup.
AssetTable::AssetTable(std::span<const Asset> assets) : assets_(assets) {
    if (find(start_page) == nullptr) throw std::logic_error("the asset table has no /index.html");
}

const Asset* AssetTable::find(std::string_view path) const {
    auto it = std::ranges::find(assets_, path, &Asset::path);
    return it == assets_.end() ? nullptr : &*it;
}

// A path that fails to percent-decode becomes the start page. Candidates are tried in order, so
// "docs" tries "/docs", then "/docs.html", then "/docs/index.html".
const Asset& AssetTable::resolve(std::string_view request_path) const {
    auto decoded = percent_decode(request_path);
    std::string path = decoded ? *decoded : std::string(start_page);
    if (path.empty() || path == "/") path = std::string(start_page);
    if (!path.starts_with('/')) path.insert(0, 1, '/');
    for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
        if (const Asset* asset = find(candidate)) return *asset;
    return *find(start_page);
}

ServedAsset AssetTable::serve(std::string_view request_path) const {
    const Asset& asset = resolve(request_path);
    auto body = brotli_decompress(asset.stored);
    auto type = content_type_of(asset.path, body);
    return {std::move(body), std::move(type), std::string(asset.path)};
}

// The WebAssembly magic bytes decide before the extension does. An unknown or missing extension
// falls back to text/html.
std::string content_type_of(std::string_view path, std::span<const std::uint8_t> body) {
    constexpr std::array<std::uint8_t, 4> wasm_magic{0x00, 0x61, 0x73, 0x6d};
    if (body.size() >= 4 && std::ranges::equal(body.first(4), wasm_magic)) return "application/wasm";
    struct Known { std::string_view ext, type; };
    static constexpr Known known[] = {
        {"html", "text/html"},        {"js", "text/javascript"},   {"mjs", "text/javascript"},
        {"css", "text/css"},          {"json", "application/json"}, {"svg", "image/svg+xml"},
        {"txt", "text/plain"},        {"wasm", "application/wasm"}, {"png", "image/png"},
        {"ico", "image/x-icon"},      {"woff2", "font/woff2"},
    };
    auto ext = extension_of(path);
    for (const auto& k : known)
        if (k.ext == ext) return std::string(k.type);
    return "text/html";
}

// Decodes in 64 KiB rounds and keeps looping while the decoder needs more output room. Any result
// other than success afterwards, such as a truncated stream, throws.
std::vector<std::uint8_t> brotli_decompress(std::span<const std::uint8_t> stored) {
    std::vector<std::uint8_t> out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) throw std::bad_alloc();
    std::size_t available_in = stored.size();
    const std::uint8_t* next_in = stored.data();
    std::array<std::uint8_t, 1 << 16> chunk{};
    BrotliDecoderResult result;
    do {
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.insert(out.end(), chunk.data(), next_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS) throw std::runtime_error("a stored asset is damaged");
    return out;
}

}  // namespace qav::shell
