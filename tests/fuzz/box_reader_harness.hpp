#pragma once
// One fuzz input through the video information reader over an in-memory file. Aborts when a read
// reaches outside the file's bytes or the answer makes no sense; crashes and hangs are found by
// the fuzzing engine (or the sanitizers) on their own.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "videoinfo/video_info.hpp"

namespace qav::fuzz {

class BoundedFile final : public videoinfo::PositionedReader {
public:
    BoundedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> into) override {
        // Every box lies inside the file, so a read that stays inside its box stays inside these bytes.
        if (offset > size_ || into.size() > size_ - offset) std::abort();
        if (into.size() > 0) std::memcpy(into.data(), data_ + offset, into.size());
        return into.size();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

inline void run_box_reader(const std::uint8_t* data, std::size_t size) {
    BoundedFile file(data, size);
    auto info = videoinfo::read_video_info(file, size);
    if (info && (info->width == 0 || info->height == 0 || !(info->duration > 0) || !std::isfinite(info->duration)))
        std::abort();
}

}  // namespace qav::fuzz
