#pragma once

#include <beamio/packet/basic_packets.hpp>

#include <memory>

namespace beamio {

/// A dispatcher that expands packed shots, echoes and waveforms into the plain packets they stand for, so that a client
/// only handles those. They go straight to their handlers, past `on_packet` and `wanted_kinds`.
/// Shots and echoes of key and frame packets wait for each other. When a million of a kind wait, the stream has lost
/// some: all that waits is dropped, the rest of the packet is delivered, and then `dispatch` throws beamio_exception.
class compressed_packets : public virtual basic_packets {
public:
    explicit compressed_packets(bool skip_waveforms);
    ~compressed_packets() override;

    bool dispatch(const uint32_t* begin, const uint32_t* end) override;

    /// Packets dispatched so far, where a packed one counts as the plain ones it gave, and as one at least.
    uint32_t packet_count = 0;

protected:
    void on_packed_key_echo(const packed_key_echo&) override;
    void on_packed_key_echo_hr(const packed_key_echo_hr&) override;
    void on_packed_key_echo_hr_1(const packed_key_echo_hr_1&) override;
    void on_packed_frame_echo(const packed_frame_echo&) override;
    void on_packed_frame_echo_hr(const packed_frame_echo_hr&) override;
    void on_packed_frame_echo_hr_1(const packed_frame_echo_hr_1&) override;
    void on_packed_key_laser_shot_2angles(const packed_key_laser_shot_2angles&) override;
    void on_packed_key_laser_shot_2angles_hr(const packed_key_laser_shot_2angles_hr&) override;
    void on_packed_key_laser_shot_2angles_rad(const packed_key_laser_shot_2angles_rad&) override;
    void on_packed_frame_laser_shot_2angles(const packed_frame_laser_shot_2angles&) override;
    void on_packed_frame_laser_shot_2angles_hr(const packed_frame_laser_shot_2angles_hr&) override;
    void on_packed_frame_laser_shot_2angles_rad(const packed_frame_laser_shot_2angles_rad&) override;
    void on_packed_shot_echos_hr(const packed_shot_echos_hr&) override;
    void on_packed_shot_echos_sbl_hr(const packed_shot_echos_sbl_hr&) override;

private:
    friend class emitter;
    struct impl;

    std::unique_ptr<impl> expansion;
};

} // namespace beamio
