// libFuzzer entry for the box reader; built and run by bench/fuzz/run.sh.
#include "box_reader_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qav::fuzz::run_box_reader(data, size);
    return 0;
}
