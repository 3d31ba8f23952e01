#pragma once

#include <support/expect.hpp>
#include <support/scans.hpp>

namespace beamio::test {

using ::testing::DoubleNear;
using ::testing::FloatNear;
using ::testing::IsNan;

/// A point cloud that has had `plain_units`, and packets in metres and amplitude units.
struct cloud_test : ::testing::Test {
    cloud_test() { send({plain_units()}); }

    void send(const packets& stream) { feed(cloud, stream); }

    static words shot(uint32_t systime = 1, uint32_t line = 0, uint32_t frame = 0) {
        return make<laser_shot_2angles>({systime, line, frame});
    }
    static words shot_hr(uint32_t systime, uint32_t line = 0) { return make<laser_shot_2angles_hr>({systime, line}); }
    static words echo_at(double range, double amplitude = 10) { return make<echo>({range * 1024, amplitude * 4}); }

    /// Ends the open shot and returns one member of each of its targets.
    template <class T>
    std::vector<T> finish(T target::*member) {
        send({stop});
        std::vector<T> members;
        for (const target& each : cloud.shots.at(cloud.shots.size() - 1).targets)
            members.push_back(each.*member);
        return members;
    }

    /// The ranges that a shot with these packets ends with.
    std::vector<double> ranges(const packets& stream) {
        send(stream);
        return finish(&target::range);
    }

    const words stop = make<frame_stop>();
    collector cloud;
};

inline vec3 point_of(const target& t) { return {t.x, t.y, t.z}; }

} // namespace beamio::test
