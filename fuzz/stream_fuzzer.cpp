// Input: a stream after its preamble.

#include "read_shots.hpp"

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
    read_shots({data, size});
    return 0;
}
