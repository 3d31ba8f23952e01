#pragma once

#include <beamio/pointcloud/compressed_packets.hpp>

#include <array>
#include <span>

namespace beamio {

/// A shot that differences keep moving. All sums wrap; the plain packet takes as many bits as it has room for.
struct running_shot {
    uint64_t systime = 0;
    uint32_t line_count = 0;
    uint32_t frame_count = 0;
    uint16_t rad = 0;
};

/// The expected step from one shot to the next, which the stream then only corrects.
struct shot_steps {
    uint32_t systime_step = 0;
    int16_t line_step = 0;
    int16_t frame_step = 0;

    void apply(running_shot& shot, int32_t d_systime = 0, int32_t d_line = 0, int32_t d_frame = 0) const {
        shot.systime += systime_step + static_cast<uint32_t>(d_systime);
        shot.line_count += static_cast<uint32_t>(line_step + d_line);
        shot.frame_count += static_cast<uint32_t>(frame_step + d_frame);
    }
};

/// An echo that differences keep moving. All sums wrap.
struct running_echo {
    int32_t range_count = 0;
    uint16_t amplitude = 0;
    int16_t reflectance = 0;
    uint16_t echo_flags = 0;
    int16_t deviation = 0;

    void advance(int32_t d_range, int32_t d_amplitude, int32_t d_reflectance, int32_t d_deviation) {
        range_count = static_cast<int32_t>(int64_t{range_count} + d_range);
        amplitude = static_cast<uint16_t>(amplitude + d_amplitude);
        reflectance = static_cast<int16_t>(reflectance + d_reflectance);
        deviation = static_cast<int16_t>(deviation + d_deviation);
    }
};

/// Builds plain packets in a scratch buffer and hands them to their handlers.
class emitter {
public:
    explicit emitter(compressed_packets& owner) : owner(owner) {}

    void begin_dispatch() {
        emitted = false;
        ++owner.packet_count;
    }

    void emit_echo(const running_echo& from) {
        auto packet = next_packet<echo>();
        packet.range_count() = from.range_count;
        packet.amplitude() = from.amplitude;
        packet.reflectance() = from.reflectance;
        packet.echo_flags() = from.echo_flags;
        packet.deviation() = from.deviation;
        owner.on_echo(packet);
    }

    void emit_shot(const running_shot& from) {
        const auto packet = shot_packet<laser_shot_2angles>(from);
        owner.on_laser_shot_2angles(packet);
        owner.on_laser_shot_1angle({packet.data(), packet.end()});
        owner.on_laser_shot({packet.data(), packet.end()});
    }

    void emit_shot_rad(const running_shot& from) {
        auto packet = shot_packet<laser_shot_2angles_rad>(from);
        packet.rad() = from.rad;
        owner.on_laser_shot_2angles_rad(packet);
    }

    void emit_shot_hr(const running_shot& from) {
        owner.on_laser_shot_2angles_hr(shot_packet<laser_shot_2angles_hr>(from));
    }

    /// The entries are packed as the plain packet has them.
    void emit_channel_header(uint64_t systime_hr, uint16_t header_info, std::span<const uint32_t> entries) {
        constexpr size_t fixed_words = 4;
        auto packet = next_packet<sbl_dg_channel_header_1>(fixed_words + entries.size());
        packet.systime_hr() = systime_hr;
        packet.header_info() = header_info;
        packet.field_3() = 0;
        packet.field_4() = 0;
        std::copy(entries.begin(), entries.end(), &scratch[fixed_words]);
        owner.on_sbl_dg_channel_header_1(packet);
    }

    void emit_channel_data(const sbl_dg_channel_data_compressed& packet) {
        count_packet();
        owner.on_sbl_dg_channel_data_compressed(packet);
    }

private:
    /// The longest packet built here is a channel header with seven entries.
    static constexpr size_t scratch_words = 11;

    void count_packet() {
        owner.packet_count += emitted ? 1 : 0;
        emitted = true;
    }

    template <class View>
    View next_packet(size_t words = scratch_words) {
        count_packet();
        return {scratch.data(), scratch.data() + words};
    }

    template <class View>
    View shot_packet(const running_shot& from) {
        auto packet = next_packet<View>();
        if constexpr (requires { packet.systime_hr(); })
            packet.systime_hr() = from.systime;
        else
            packet.systime() = static_cast<uint32_t>(from.systime);
        packet.line_count() = from.line_count;
        packet.frame_count() = from.frame_count;
        return packet;
    }

    compressed_packets& owner;
    bool emitted = false; ///< during the current dispatch, which is already counted
    std::array<uint32_t, scratch_words> scratch{};
};

} // namespace beamio
