// Input: an override text, a zero byte, and a stream after its preamble.

#include "read_shots.hpp"

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
    const std::string_view input(data, size);
    if (const size_t split = input.find('\0'); split != std::string_view::npos)
        read_shots(input.substr(split + 1), input.substr(0, split));
    return 0;
}
