#pragma once

#include <beamio/pointcloud/pointcloud.hpp>

#include <span>

namespace mpc {

/// The most targets of one shot that reach Java.
inline constexpr size_t max_shot_echoes = 7;

struct shot_echo {
    double range;
    double time;
    float reflectance;
    float deviation;
    float amplitude;
};

struct shot {
    double time;
    beamio::vec3 origin;
    beamio::vec3 direction;
    std::span<const shot_echo> echoes;
};

/// Queues the completed shots as plain values. Java objects are made only when they are asked for, by the thread that
/// asks, so that no failure in Java can interrupt a packet.
class mypointcloud final : public beamio::pointcloud {
public:
    mypointcloud() : pointcloud(false) {}

    bool has_shot() const { return taken < shots.size(); }

    /// The oldest queued shot. Its echoes stay valid until the next `dispatch`.
    shot take_shot() {
        const queued_shot& next = shots[taken++];
        return {next.time, next.origin, next.direction, std::span(echoes).subspan(next.first_echo, next.echo_count)};
    }

private:
    struct queued_shot {
        double time;
        beamio::vec3 origin;
        beamio::vec3 direction;
        size_t first_echo;
        size_t echo_count;
    };

    void on_shot_completed() override {
        if (!has_shot()) {
            shots.clear();
            echoes.clear();
            taken = 0;
        }
        const size_t count = std::min<size_t>(target_count, max_shot_echoes);
        for (const beamio::target& t : std::span(targets).first(count))
            echoes.push_back({t.range, t.time, t.reflectance, t.deviation, t.amplitude});
        shots.push_back({shot_time, beam_origin, beam_direction, echoes.size() - count, count});
    }

    std::vector<queued_shot> shots;
    std::vector<shot_echo> echoes;
    size_t taken = 0;
};

} // namespace mpc
