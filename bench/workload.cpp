#include "workload.hpp"

using namespace beamio::test;

const std::vector<raw_shot>& workload() {
    static const auto shots = [] {
        std::vector<raw_shot> all = sweep(1'000'000, {2});
        // Keeps the frame angle within one turn, as a scanner does. It can jump back only where a key is sent.
        int32_t turns = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (i % shots_per_block == 0)
                turns = all[i].frame / 3000;
            all[i].frame -= 3000 * turns;
        }
        return all;
    }();
    return shots;
}
