#pragma once

#include "emitter.hpp"

#include <beamio/pointcloud/fifo.hpp>

namespace beamio {

/// Expands key and frame packets. A key has the values of one shot or echo, a frame the differences of many more.
/// Shots and echoes travel apart, so both wait in queues until each shot can be followed by its echoes.
class unpacker {
public:
    /// Shots of each plain kind have running values and a queue of their own.
    enum lane { plain, rad, high_resolution };

    explicit unpacker(emitter& out) : out(out) {}

    template <class View>
    void echo_key(const View& key, int32_t reflectance) {
        echo_seen = true;
        echo = {key.range_count(), key.amplitude(), static_cast<int16_t>(reflectance), key.echo_flags(),
                static_cast<int16_t>(key.deviation())};
        echoes.push_back(echo);
    }

    template <class View>
    void echo_frame(const View& frame) {
        constexpr bool reflectance_follows_amplitude = View::kind == packed_frame_echo_hr_1::kind;
        echo_seen = true;
        for (const auto& e : frame.elements) {
            const int32_t d_reflectance = e.d_reflectance() + (reflectance_follows_amplitude ? e.d_amplitude() : 0);
            echo.advance(e.d_range(), e.d_amplitude(), d_reflectance, e.d_deviation());
            echo.echo_flags = e.echo_flags();
            echoes.push_back(echo);
        }
    }

    void shot_key(lane kind, const running_shot& shot, uint32_t echo_count) {
        if (echo_seen)
            begin_block();
        key_seen = true;
        running[kind] = shot;
        shots[kind].push_back({shot, echo_count});
    }

    template <class View>
    void shot_frame(lane kind, const View& frame) {
        if (!key_seen)
            return;
        running_shot& shot = running[kind];
        if constexpr (requires { frame.rad(); })
            shot.rad = frame.rad();
        const shot_steps steps{frame.systime_step(), frame.line_step(), frame.frame_step()};
        steps.apply(shot);
        shots[kind].push_back({shot, frame.echo_count()});
        for (const auto& e : frame.elements) {
            if (kind != high_resolution && e.d_systime() == end_marker)
                break;
            steps.apply(shot, e.d_systime(), e.d_line(), e.d_frame());
            shots[kind].push_back({shot, e.echo_count()});
        }
    }

    // These emit all that need not wait for an echo. When a handler throws, its item stays queued and is emitted again
    // by the next run.

    void emit_shots() {
        emit_lane(plain, &emitter::emit_shot);
        emit_lane(rad, &emitter::emit_shot_rad);
    }

    void emit_shots_hr() { emit_lane(high_resolution, &emitter::emit_shot_hr); }

private:
    /// In a two-bit `d_systime`: the rest of the packet is padding.
    static constexpr int end_marker = -2;

    struct queued_shot {
        running_shot shot;
        uint32_t echo_count;
    };

    /// What the last block left waiting will never be completed.
    void begin_block() {
        for (auto& queue : shots)
            queue.clear();
        echoes.clear();
        pending_echoes = 0;
        echo_seen = false;
    }

    // An item leaves its queue only once its handler has returned, so that a throwing handler gets it again.

    /// Returns whether the last shot now has all its echoes.
    bool emit_pending_echoes() {
        while (pending_echoes > 0 && !echoes.empty()) {
            out.emit_echo(echoes.front());
            echoes.pop_front();
            --pending_echoes;
        }
        return pending_echoes == 0;
    }

    void emit_lane(lane kind, void (emitter::*emit)(const running_shot&)) {
        auto& queue = shots[kind];
        while (emit_pending_echoes() && !queue.empty()) {
            (out.*emit)(queue.front().shot);
            pending_echoes = queue.front().echo_count;
            queue.pop_front();
        }
    }

    emitter& out;
    bool key_seen = false;
    bool echo_seen = false; ///< since the block began
    uint32_t pending_echoes = 0;
    std::array<running_shot, 3> running;
    std::array<fifo<queued_shot>, 3> shots;
    running_echo echo;
    fifo<running_echo> echoes;
};

} // namespace beamio
