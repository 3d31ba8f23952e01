/*
 * Replaces the global allocation functions with counting ones, then shows that a point cloud stops
 * allocating once warm. Each combination of shot form and calibration gets a new cloud, which sees
 * a full measurement and then the same shots again. Only the second pass must leave the counter
 * unchanged.
 */
#include <support/expect.hpp>
#include <support/scans.hpp>

#include <cstdlib>

namespace {
size_t allocations = 0;
}

// Not inlined, or the compiler would see `free` take what `new` gave.
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    // malloc may return null for size 0, which the throwing form would take for a failure, so one
    // byte is requested instead.
    return std::malloc(size + (size == 0));
}

[[gnu::noinline]] void* operator new(size_t size) {
    if (void* memory = operator new(size, std::nothrow))
        return memory;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace beamio::test {
namespace {

TEST(steady_stream, allocates_nothing_in_any_form_with_any_calibration) {
    for (const form how : all_forms) {
        const packets shots = sent_as(how, sweep(800));
        for (const packets& calibration : calibrations()) {
            pointcloud cloud(false);
            const size_t at_start = allocations;
            feed(cloud, measurement(calibration + shots));
            const size_t when_warm = allocations;
            for (const words& packet : shots)
                cloud.dispatch(packet.data(), packet.data() + packet.size());
            // The first pass must have allocated, or an idle counter would let the next check pass
            // without proving anything.
            ASSERT_GT(when_warm, at_start);
            EXPECT_EQ(allocations, when_warm) << "form " << static_cast<int>(how);
        }
    }
}

} // namespace
} // namespace beamio::test
