/*
 * Produces scan data as packets and records what a point cloud makes of it. sweep draws raw shots,
 * and sent_as cuts them into blocks that block_as encodes in the chosen form, so the same numbers
 * can be sent in each form and the results compared. measurement wraps such a body in the header,
 * units and geometry it needs, and calibrations supplies further packets to put there. On the
 * receiving side, collector notes the point cloud's hooks as a string of events and copies of the
 * targets and shots.
 */
#include "scans.hpp"

namespace beamio::test {
namespace {

// The least advance of systime from shot to shot; sweep adds 0 or 1 to it.
constexpr int32_t systime_step = 100;
constexpr int32_t line_step = 3;

void append(values& to, const values& more) { to.insert(to.end(), more.begin(), more.end()); }
void append(words& to, const words& more) { to.insert(to.end(), more.begin(), more.end()); }

raw_echo operator-(const raw_echo& a, const raw_echo& b) {
    return {a.range - b.range, a.amplitude - b.amplitude, a.reflectance - b.reflectance, a.deviation - b.deviation};
}

// Only the counters are subtracted. The echoes stay empty, as the encoders take echo counts from
// the shots themselves.
raw_shot operator-(const raw_shot& a, const raw_shot& b) {
    return {a.systime - b.systime, a.line - b.line, a.frame - b.frame, {}};
}

// Each shot is followed directly by its own echoes, with full values and no reference to earlier
// packets.
packets as_plain(bool hr, std::span<const raw_shot> shots) {
    packets stream;
    for (const raw_shot& s : shots) {
        const values fields = {s.systime, s.line, s.frame};
        stream.push_back(hr ? make<laser_shot_2angles_hr>(fields) : make<laser_shot_2angles>(fields));
        for (const raw_echo& e : s.echoes)
            stream.push_back(make<echo>({e.range, e.amplitude, e.reflectance, 0, e.deviation}));
    }
    return stream;
}

// The key holds the first shot in full. The frame begins with the step to the second shot, and
// each later shot stores how far its own step departs from that first one. Systimes 1100, 1201,
// 1301 give key 1100, step 101 and then 100 - 101 = -1. There must be at least one shot.
template <class Key, class Frame>
packets shot_key_and_frame(std::span<const raw_shot> shots) {
    const words key = make<Key>({shots[0].systime, shots[0].echoes.size(), shots[0].line, shots[0].frame});
    // A step needs two shots, so a single one is sent as a key alone.
    if (shots.size() == 1)
        return {key};
    const raw_shot step = shots[1] - shots[0];
    values frame = {step.systime, shots[1].echoes.size(), step.line, step.frame};
    for (size_t i = 2; i < shots.size(); ++i) {
        const raw_shot d = shots[i] - shots[i - 1] - step;
        append(frame, {d.systime, d.line, d.frame, shots[i].echoes.size()});
    }
    // This frame type alone gets one more element, with -2 in its first field. The systime
    // differences from sweep stay within -1 to 1 and cannot be mistaken for it.
    if (Frame::kind == packed_frame_laser_shot_2angles::kind)
        append(frame, {-2});
    return {key, make<Frame>(frame)};
}

// Echoes form one chain through the whole block, across the borders between shots. The first goes
// into the key and each later one is stored as its difference from the echo before.
template <class Key, class Frame>
packets echo_key_and_frame(std::span<const raw_shot> shots) {
    // With coupling, the reflectance is stored less the amplitude: changes of 7 and 10 give -3
    // instead of 7.
    const int32_t coupling = Key::kind == packed_key_echo_hr_1::kind ? 1 : 0;
    values key, frame;
    raw_echo last{};
    for (const raw_shot& shot : shots) {
        for (const raw_echo& e : shot.echoes) {
            // The exchange returns the previous echo while storing this one. As the chain starts
            // from zeros, the first difference is the full value that the key needs.
            const raw_echo d = e - std::exchange(last, e);
            append(key.empty() ? key : frame,
                   {d.range, d.amplitude, d.reflectance - coupling * d.amplitude, 0, d.deviation});
        }
    }
    // A block without echoes sends neither packet; one with a single echo still sends a frame,
    // with no values in it.
    return key.empty() ? packets{} : packets{make<Key>(key), make<Frame>(frame)};
}

/// `first_code` is that of the shot key.
words subpackages(int first_code, std::span<const raw_shot> shots) {
    words payload;
    // Lives outside the loop, because an echo is stored relative to the one before it even when
    // that belongs to an earlier shot.
    const raw_echo* last = nullptr;
    for (size_t i = 0; i < shots.size(); ++i) {
        const raw_shot& s = shots[i];
        if (i == 0) {
            append(payload, bit_fields({{3, first_code}, {49, s.systime}, {22, s.line}, {22, s.frame}}));
        } else if (const raw_shot step = shots[1] - shots[0]; i == 1) {
            append(payload, bit_fields({{3, first_code + 1}, {29, step.systime}, {16, step.line}, {16, step.frame}}));
        } else {
            const raw_shot d = s - shots[i - 1] - step;
            append(payload, bit_fields({{3, first_code + 2}, {18, d.systime}, {6, d.line}, {5, d.frame}}));
        }
        for (const raw_echo& e : s.echoes) {
            const raw_echo d = last ? e - *last : e;
            // For shots from sweep, both differences stay within 199 either way, so the offset
            // stays within 398 and fits the signed 10-bit field, which ends at 511.
            const int32_t offset = d.reflectance - d.amplitude;
            append(payload,
                   last ? bit_fields(
                              {{3, first_code + 4}, {26, d.range}, {14, d.amplitude}, {10, offset}, {11, d.deviation}})
                        : bit_fields({{3, first_code + 3},
                                      {26, d.range},
                                      {16, d.amplitude},
                                      {16, offset},
                                      {16, d.deviation},
                                      {19, 0}}));
            last = &e;
        }
    }
    return payload;
}

packets block_as(form how, std::span<const raw_shot> shots) {
    // Both hr forms send the same shot packets and differ only in how they pack the echoes.
    const auto hr_shots = shot_key_and_frame<packed_key_laser_shot_2angles_hr, packed_frame_laser_shot_2angles_hr>;
    switch (how) {
    case form::key_frame:
        return shot_key_and_frame<packed_key_laser_shot_2angles, packed_frame_laser_shot_2angles>(shots) +
               echo_key_and_frame<packed_key_echo, packed_frame_echo>(shots);
    case form::key_frame_hr:
        return hr_shots(shots) + echo_key_and_frame<packed_key_echo_hr, packed_frame_echo_hr>(shots);
    case form::key_frame_hr_1:
        return hr_shots(shots) + echo_key_and_frame<packed_key_echo_hr_1, packed_frame_echo_hr_1>(shots);
    case form::shot_echos: return {raw_packet(identity_of<packed_shot_echos_hr>(), subpackages(1, shots))};
    case form::shot_echos_sbl: return {raw_packet(identity_of<packed_shot_echos_sbl_hr>(), subpackages(0, shots))};
    default: return as_plain(how == form::plain_hr, shots);
    }
}

} // namespace

// The seed is fixed, so each call with the same arguments returns the same shots. echo_counts must
// not be empty, as its size is a divisor below.
std::vector<raw_shot> sweep(size_t count, const std::vector<size_t>& echo_counts) {
    uint32_t random = 1;
    const auto below = [&](uint32_t limit) {
        // The shift drops the low bits, which repeat after short periods in a generator of this
        // kind. The first draw is 1015568748 >> 8 = 3967065; it is odd, so the first systime is
        // 1000 + 100 + 1 = 1101.
        return static_cast<int32_t>(((random = random * 1664525 + 1013904223) >> 8) % limit);
    };
    std::vector<raw_shot> shots;
    raw_shot shot{1000, 17, 40, {}};
    for (size_t i = 0; i < count; ++i) {
        // Braces evaluate from left to right, which fixes the order of the draws. The line
        // advances by 2 or 3 and the frame by 0 or 1, so steps differ by at most 1 and fit the
        // narrowest packed fields.
        shot = {
            shot.systime + systime_step + below(2), shot.line + line_step + below(2) - 1, shot.frame + below(2), {}};
        for (size_t e = 0; e < echo_counts[i % echo_counts.size()]; ++e)
            shot.echoes.push_back({1000 + below(90000), 1 + below(200), below(200) - 150, below(100)});
        shots.push_back(shot);
    }
    return shots;
}

packets sent_as(form how, std::span<const raw_shot> shots, size_t block) {
    packets stream;
    // The last block takes what is left: 1000 shots in blocks of 400 make 400, 400 and 200. A
    // block size of 0 would never advance.
    for (size_t first = 0; first < shots.size(); first += block)
        stream = std::move(stream) + block_as(how, shots.subspan(first, std::min(block, shots.size() - first)));
    return stream;
}

// Fields follow each other without gaps and may cross word borders. Widths 3, 18, 6 and 5 start at
// bits 0, 3, 21 and 27 and fill one word. Bits left over in the last word stay zero.
words bit_fields(std::initializer_list<std::pair<unsigned, int64_t>> fields) {
    words result;
    size_t position = 0;
    for (const auto& [width, number] : fields) {
        result.resize(words_for(position + width));
        put_raw_bits(to_bits(number), result.data(), position, width);
        position += width;
    }
    return result;
}

// The factors that are powers of two scale raw counts without rounding.
words plain_units() { return make<units_4>({0x1p-10, 3600, 3600, 0x1p-20, 0.25, 0x1p-20, 32, 0x1p-20}); }

// clang-format off
words plain_wheel() {
    // At 3600 counts to the circle, each of the four facets lasts 900 counts of 0.1 degrees. A
    // mirror turns the reflected beam by twice its own angle, hence 0.2 degrees for each count.
    return make<device_geometry>({0, 0, 0,  0, 0, 1,  0, 0, 0,  0, 1, 0,  0, 4,
                                  1, 0, 0, 0,  1, 0, 0, 0,  1, 0, 0, 0,  1, 0, 0, 0});
}

std::vector<packets> calibrations() {
    // Shared opening values of three geometry packets, which add their own fields behind them. The
    // order of the concatenation is the order of the fields.
    const values wheel = {0.1, 0, 0,  0, 0, 1,  0, 0.2, 0,  0, 1, 0};
    const values facets = {2,  1, 0, 0, 0.03,  0.8, 0.6, 0, 0.04};
    // Slanted directions are chosen with length 1: 0.28 and 0.96 give 0.0784 + 0.9216 = 1.
    const words wedge = make<device_geometry_2>({0, 0, 0,  0, 0, 1,  0, 0, 0.1,  0, 0, -1,
                                                 0, 0, -1,  0.28, 0, 0.96,  0.02, 1.5});
    const words deflection = make<device_geometry_3>(wheel + values{0, 0.3, 0.4,  0, 0.6, 0.8} + facets);
    const words window = make<device_geometry_6>({0, 1, 0,  0, 0, 1,  -1, 0.7,  0, 0.01,  0.02, 0,  0, 0.01,  0.01, 0});
    const words cone = make<device_geometry_7>({0, 0, 1,  0.6, 0, 0.8,  0, 0.01,  0.02, 0,  0, 0.01,  0.01, 0});
    const auto table = [](int id) { return make<calib_table>({id, 1, 0, 1, 0,  0, 1,  180, 3,  360, 2}); };
    // The line breaks inside the raw string are sent too; they fall between tokens, where JSON
    // allows them.
    const words parameters = parameters_packet(R"({"pointcloud": {"delta_rg": 0.5, "nrange_delta": 20,
        "nrange": [0, 0.1, 0], "refltab_delta": 9, "refltab": [1, 2], "dyntrig": {"offset": 0, "scale": 9, "table":
        [{"thra1": 9, "del1": 1, "dec1": 2, "thra2": 9, "del2": 1, "dec2": 2}]}, "scanmech": {"mirrorwheel_biaxial": {
        "range_unit": 1, "line_circle_count": 720, "frame_circle_count": 360, "laser_origin": [0, 0, 0],
        "laser_direction": [0, 0, 1], "mirror_axis_origin": [0, 0, 0], "mirror_axis_direction": [0, 1, 0],
        "line_angle_0": 3, "facets": [{"normal": [1, 0, 0], "dist": 0}], "aperture_direction": [0, 1, 0],
        "biaxial_shift": [[1, 0.1], [50, 0]]}}}})");
    // Each inner list is a body of its own for one stream. The two pps_sync packets lie 2^20
    // counts apart, which is one second in plain_units. The last packet is given bit by bit and
    // fills five words.
    return {
        {make<device_geometry_1>({0.005, 1.5, 1, 0, 0}), window, wedge, cone, make<line_start_segment_2>()},
        {cone, deflection, window, make<line_start_segment_2>(), make<mta_settings>({2, 0, 0, 0})},
        {make<header>(), make<device_geometry_4>(wheel + values{5,  0.3, 0, 0,  0, 1, 0,  0.6, 0, 0.8, 0.01} + facets),
         make<device_geometry_5>(wheel + values{0, 0, 0,  1, 0, 0,  0.6, 0, 0.8,  0.01}), make<line_start_segment_3>()},
        {make<biaxial_geometry>({0, 1, 0,  1, 0.1,  50, 0}), parameters, make<meas_start>()},
        {make<atmosphere_4>({20, 1000, 50, 1, 1013, 0, 3e5, 0.2, 905}), make<arange_table>({10, 5, -5, 7}),
         make<nrange_table>({0, 0, 5, -5, 7, 1}), make<reftab_table>({512, 4, 8, 12, 0}),
         make<mta_settings_3>({0, 20, 70, 15}), make<dyntrig>({0, 20,  30, 1, 0.1, 30, 1, 0.1,  9, 1, 2, 0, 0, 0})},
        {table(20), table(21), table(14), table(15), make<notch_filter>({1, 20, 30}),
         make<notch_filter_modification_parameters>({0, 0.1, 8, 1, 4})},
        {make<header_device>({2, 5, "ABC"}), make<range_finder_program_2>({0, "", 1e6}), make<counter_sync>({7}),
         make<pps_sync>({1, 1000}), make<pps_sync>({1 + 0x1p20, 2000}), make<pps_sync_hr>({0x1p21, 3e6}),
         make<pulse_position_modulation_1>({2, 1, 1, 1, 0.5, 0.25}), make<crc32_header>({1, 0, 42, 0, 86}),
         make<crc32_check>({1, 1, 1}), make<crc32_check>({1, 2, 2})},
        {make<mta_settings>({1}), make<laser_shot_utctime_origin_direction>({900, 0, 1, 2, 3, 0x1p22}),
         make<laser_echo_qual>({500, 9, 5, 7}), make<laser_echo_sw>({600, 9}), make<line_stop>(),
         make<packed_key_laser_shot_2angles_rad>({950, 0, 1, 2, 3}),
         make<packed_frame_laser_shot_2angles_rad>({1, 0, 1, 1, 4, 1}),
         raw_packet({109, 0}, bit_fields({{3, 5}, {26, 9}, {3, 1}, {32, 5}, {3, 7}, {29, 1}, {32, 5 << 16}, {32, 8}}))},
    };
}
// clang-format on

packets measurement(const packets& body) {
    // Units and geometry come before the body, because shots can only be converted once both are
    // known.
    return packets{make<header>({"TYPE", "BUILD", "S0001"}), plain_units(), plain_wheel()} + body +
           packets{make<meas_stop>()};
}

void collector::on_target(target_position position) {
    events += std::to_string(static_cast<int>(position));
    // The newest target is the last one counted. If the count were 0, the index would wrap round
    // and at() would throw.
    reported.push_back(targets.at(target_count - 1));
}

void collector::on_shot_completed() {
    events += ')';
    // Copies only the targets counted for this shot. A shot with two targets leaves "(", two
    // position numbers and ")" in the events.
    shots.push_back({shot_time, beam_origin, beam_direction, {targets.data(), targets.data() + target_count}});
}

} // namespace beamio::test
