// Writes the workload as a recording, and once more without the preamble to serve as its continuations.

#include "workload.hpp"

#include <support/streams.hpp>

#include <fstream>

using namespace beamio::test;

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const packets stream = measurement(sent_as(form::shot_echos, workload()));
    const bool written = std::ofstream(argv[1], std::ios_base::binary) << recording(stream) << std::flush &&
                         std::ofstream(argv[2], std::ios_base::binary) << framed(stream) << std::flush;
    return written ? 0 : 1;
}
