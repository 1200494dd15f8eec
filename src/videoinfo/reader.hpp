#pragma once
// What the box reader needs of a file: positioned reads, nothing else. Kept free of the platform
// layer so the reader can be fuzzed on its own.
#include <cstdint>
#include <span>

namespace qav::videoinfo {

class PositionedReader {
public:
    virtual ~PositionedReader() = default;
    // Bytes read into the start of into from offset; 0 at end of file or on any failure.
    virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

}  // namespace qav::videoinfo
