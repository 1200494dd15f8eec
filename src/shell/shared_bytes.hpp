#pragma once
// Bytes held in an anonymous memory file instead of the host's heap. A large raw-byte reply is
// filled this way where it is produced (a file read goes kernel to kernel, never through a buffer
// of ours), and the window hands the sealed file to the page's process as it is: the host neither
// copies the bytes again nor faults in fresh heap pages for them, which on small machines costs
// far more than the copying itself.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>
#include <vector>

namespace qav::shell {

class SharedBytes {
public:
    // An empty memory file, or why none could be made (e.g. too many open files).
    static std::expected<SharedBytes, std::error_code> create();
    static std::expected<SharedBytes, std::error_code> copy_of(std::span<const std::uint8_t> bytes);

    SharedBytes(SharedBytes&& other) noexcept;
    SharedBytes& operator=(SharedBytes&& other) noexcept;
    ~SharedBytes();

    std::expected<void, std::error_code> append(std::span<const std::uint8_t> bytes);
    // Appends up to max bytes read from the descriptor's current position; 0 at its end. Fails
    // with invalid_argument when the descriptor cannot be copied from this way (the caller then
    // reads it itself).
    std::expected<std::size_t, std::error_code> append_from(int descriptor, std::size_t max);

    std::uint64_t size() const { return size_; }
    // A copy in the heap, for a reply that travels the plain way.
    std::expected<std::vector<std::uint8_t>, std::error_code> copy() const;
    // Seals the file against any change and gives up its descriptor to the caller.
    std::expected<int, std::error_code> seal() &&;

private:
    explicit SharedBytes(int descriptor) : fd_(descriptor) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace qav::shell
