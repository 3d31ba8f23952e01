#pragma once

#include "emitter.hpp"

#include <beamio/core/exception.hpp>
#include <beamio/pointcloud/fifo.hpp>

#include <string>
#include <utility>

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
        echo = {key.range_count(), key.amplitude(), static_cast<int16_t>(reflectance), key.echo_flags(),
                static_cast<int16_t>(key.deviation())};
        enqueue_echo();
        echo_seen = true;
    }

    template <class View>
    void echo_frame(const View& frame) {
        constexpr bool reflectance_follows_amplitude = View::kind == packed_frame_echo_hr_1::kind;
        for (const auto& e : frame.elements) {
            const int32_t d_reflectance = e.d_reflectance() + (reflectance_follows_amplitude ? e.d_amplitude() : 0);
            echo.advance(e.d_range(), e.d_amplitude(), d_reflectance, e.d_deviation());
            echo.echo_flags = e.echo_flags();
            enqueue_echo();
        }
        echo_seen = true;
    }

    void shot_key(lane kind, const running_shot& shot, uint32_t echo_count) {
        if (echo_seen)
            begin_block();
        key_seen = true;
        running[kind] = shot;
        enqueue(shots[kind], {shot, echo_count});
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
        enqueue(shots[kind], {shot, frame.echo_count()});
        for (const auto& e : frame.elements) {
            if (kind != high_resolution && e.d_systime() == end_marker)
                break;
            steps.apply(shot, e.d_systime(), e.d_line(), e.d_frame());
            enqueue(shots[kind], {shot, e.echo_count()});
        }
    }

    // These emit all that need not wait for an echo. When a handler throws, its item stays queued and is emitted again
    // by the next run. Then they throw beamio_exception if anything has been dropped since the last report.

    void emit_shots() {
        emit_lane(plain, &emitter::emit_shot);
        emit_lane(rad, &emitter::emit_shot_rad);
        report_dropped();
    }

    void emit_shots_hr() {
        emit_lane(high_resolution, &emitter::emit_shot_hr);
        report_dropped();
    }

private:
    /// In a two-bit `d_systime`: the rest of the packet is padding.
    static constexpr int end_marker = -2;

    /// What a queue may hold. Sound streams keep it far below: a frame holds at most 16,384 shots, which announce at
    /// most 255 + 16,383 x 15 = 246,000 echoes, and an echo frame holds at most 16,383. A queue's storage is full at
    /// this length, so a queue of shots takes at most 32 MiB, the one of echoes 12 MiB.
    static constexpr size_t max_waiting = (size_t{1} << 20) - 16;

    struct queued_shot {
        running_shot shot;
        uint32_t echo_count;
    };

    /// When a queue is full, the stream has lost shots or echoes, and all that waits would wait for ever.
    template <class Item>
    void enqueue(fifo<Item>& queue, const Item& item) {
        if (queue.size() == max_waiting) [[unlikely]] {
            for (const auto& lane : shots)
                dropped_shots += lane.size();
            dropped_echoes += echoes.size();
            begin_block();
        }
        queue.push_back(item);
    }

    /// The first shot key discards the echoes before it, so those need not wait.
    void enqueue_echo() {
        if (key_seen)
            enqueue(echoes, echo);
    }

    void report_dropped() {
        if (dropped_shots == 0 && dropped_echoes == 0) [[likely]]
            return;
        const std::string text = "compressed_packets: too many shots or echoes waiting for each other; dropped " +
                                 std::to_string(std::exchange(dropped_shots, 0)) + " shots and " +
                                 std::to_string(std::exchange(dropped_echoes, 0)) + " echoes";
        // The line number is fixed, as for the point cloud's other messages: it is part of the message, not of this
        // file.
        throw beamio_exception(text, R"(beamio\src\pointcloud)", 120);
    }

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
    bool echo_seen = false; ///< since the block began; set once a packet's echoes are queued, for a drop begins a block
    uint32_t pending_echoes = 0;
    size_t dropped_shots = 0; ///< since the last report
    size_t dropped_echoes = 0;
    std::array<running_shot, 3> running;
    std::array<fifo<queued_shot>, 3> shots;
    running_echo echo;
    fifo<running_echo> echoes;
};

} // namespace beamio
