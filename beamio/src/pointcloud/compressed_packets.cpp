#include <beamio/pointcloud/compressed_packets.hpp>

#include "subpackage_decoder.hpp"
#include "unpacker.hpp"

namespace beamio {

struct compressed_packets::impl {
    impl(compressed_packets& owner, bool skip_waveforms)
        : out(owner), queues(out), shot_echos(out, subpackage_decoder::version_2, skip_waveforms),
          shot_echos_sbl(out, subpackage_decoder::version_3, skip_waveforms) {}

    emitter out;
    unpacker queues;
    subpackage_decoder shot_echos;
    subpackage_decoder shot_echos_sbl;
};

compressed_packets::compressed_packets(bool skip_waveforms)
    : expansion(std::make_unique<impl>(*this, skip_waveforms)) {}

compressed_packets::~compressed_packets() = default;

bool compressed_packets::dispatch(const uint32_t* begin, const uint32_t* end) {
    expansion->out.begin_dispatch();
    return basic_packets::dispatch(begin, end);
}

void compressed_packets::on_packed_key_echo(const packed_key_echo& key) {
    expansion->queues.echo_key(key, key.reflectance());
    expansion->queues.emit_shots();
}

void compressed_packets::on_packed_key_echo_hr(const packed_key_echo_hr& key) {
    expansion->queues.echo_key(key, key.reflectance());
    expansion->queues.emit_shots_hr();
}

void compressed_packets::on_packed_key_echo_hr_1(const packed_key_echo_hr_1& key) {
    expansion->queues.echo_key(key, key.amplitude() + key.reflectance_offset());
    expansion->queues.emit_shots_hr();
}

void compressed_packets::on_packed_frame_echo(const packed_frame_echo& frame) {
    expansion->queues.echo_frame(frame);
    expansion->queues.emit_shots();
}

void compressed_packets::on_packed_frame_echo_hr(const packed_frame_echo_hr& frame) {
    expansion->queues.echo_frame(frame);
    expansion->queues.emit_shots_hr();
}

void compressed_packets::on_packed_frame_echo_hr_1(const packed_frame_echo_hr_1& frame) {
    expansion->queues.echo_frame(frame);
    expansion->queues.emit_shots_hr();
}

void compressed_packets::on_packed_key_laser_shot_2angles(const packed_key_laser_shot_2angles& key) {
    expansion->queues.shot_key(unpacker::plain, {key.systime(), key.line_count(), key.frame_count()}, key.echo_count());
    expansion->queues.emit_shots();
}

void compressed_packets::on_packed_key_laser_shot_2angles_hr(const packed_key_laser_shot_2angles_hr& key) {
    expansion->queues.shot_key(unpacker::high_resolution, {key.systime_hr(), key.line_count(), key.frame_count()},
                               key.echo_count());
    expansion->queues.emit_shots_hr();
}

void compressed_packets::on_packed_key_laser_shot_2angles_rad(const packed_key_laser_shot_2angles_rad& key) {
    expansion->queues.shot_key(unpacker::rad, {key.systime(), key.line_count(), key.frame_count(), key.rad()},
                               key.echo_count());
    expansion->queues.emit_shots();
}

void compressed_packets::on_packed_frame_laser_shot_2angles(const packed_frame_laser_shot_2angles& frame) {
    expansion->queues.shot_frame(unpacker::plain, frame);
    expansion->queues.emit_shots();
}

void compressed_packets::on_packed_frame_laser_shot_2angles_hr(const packed_frame_laser_shot_2angles_hr& frame) {
    expansion->queues.shot_frame(unpacker::high_resolution, frame);
    expansion->queues.emit_shots_hr();
}

void compressed_packets::on_packed_frame_laser_shot_2angles_rad(const packed_frame_laser_shot_2angles_rad& frame) {
    expansion->queues.shot_frame(unpacker::rad, frame);
    expansion->queues.emit_shots();
}

void compressed_packets::on_packed_shot_echos_hr(const packed_shot_echos_hr& packet) {
    expansion->shot_echos.decode(packet.data(), packet.end());
}

void compressed_packets::on_packed_shot_echos_sbl_hr(const packed_shot_echos_sbl_hr& packet) {
    expansion->shot_echos_sbl.decode(packet.data(), packet.end());
}

} // namespace beamio
