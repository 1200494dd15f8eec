// A short, deterministic run of the fuzz harness over mutations of valid files, so every test run
// exercises it; bench/fuzz/run.sh runs the real fuzzer for longer.
#include <gtest/gtest.h>

#include <random>

#include "../../fuzz/box_reader_harness.hpp"
#include "videoinfo/mp4_builder.hpp"

namespace qav::test {
namespace {

TEST(BoxReaderFuzz, MutatedFilesNeverReadOutsideTheirBytes) {
    const std::string seeds[] = {
        ftyp() + box("moov", mvhd(0, 1000, 5000) + trak(tkhd(0, 0, 0)) + trak(tkhd(0, fixed(640), fixed(480)))),
        large_box("mdat", "xyz") + box("moov", mvhd(1, 1, 7) + trak(tkhd(1, fixed(1), fixed(1)))),
    };
    std::mt19937_64 random(20261216);
    for (const auto& seed : seeds) {
        for (int round = 0; round < 20000; ++round) {
            std::string input = seed;
            int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                std::size_t at = random() % input.size();
                switch (random() % 4) {
                case 0: input[at] = static_cast<char>(random()); break;                 // flip a byte
                case 1: input[at] = static_cast<char>(random() % 3 == 0 ? 1 : 0); break; // size 0 or 1 forms
                case 2: input.resize(at); break;                                        // cut short
                default: input.insert(at, std::string(random() % 9, '\xFF')); break;    // shift boxes
                }
                if (input.empty()) break;
            }
            qav::fuzz::run_box_reader(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        }
    }
    SUCCEED();
}

}  // namespace
}  // namespace qav::test
