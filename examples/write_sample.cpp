// Writes the sample recording: a mirror-wheel scanner sweeps an empty room once around, in steps of two degrees.

#include <beamio/scanmech/vector_maths.hpp>
#include <beamio/stream/packet_streams.hpp>

#include <fstream>
#include <iostream>

using namespace beamio;

namespace {

// Opposite corners of the room, in metres from the scanner.
constexpr vec3 room_min{-3, -2, -1.5};
constexpr vec3 room_max{5, 4, 1.25};

constexpr uint32_t circle_count = 36000;
constexpr uint32_t facet_count = 4;
constexpr float range_unit = 0.00025f;
// 100 counts turn the beam by 2 degrees. A facet lasts 36000 / 4 = 9000 counts, so a line has 90
// shots, and 36000 / 200 gives 180 lines.
constexpr uint32_t counts_per_shot = 100; // of the wheel, which turns the beam twice as far
constexpr uint32_t counts_per_line = 200;
constexpr uint32_t ticks_per_shot = 1000;

/// Writes a packet whose fields `fill` sets through the view.
template <class View>
void put(kzp_ostream& out, auto fill) {
    // The view writes into zeroed scratch space, and its end() tells how many words the packet
    // takes. What fill sets has to fit into 64 words.
    std::vector<uint32_t> payload(64);
    View view(payload.data(), payload.data() + payload.size(), false);
    fill(view);
    payload.resize(static_cast<size_t>(view.end() - payload.data()));
    out << packet(identity_of<View>(), std::move(payload));
}

template <class View>
void put(kzp_ostream& out) {
    out << packet(identity_of<View>(), {});
}

void put_header_section(kzp_ostream& out) {
    put<header>(out, [](header& packet) {
        const std::string_view name = "SAMPLE";
        for (size_t i = 0; i < name.size(); ++i)
            packet.type_id()[i] = name[i];
        size_t listed = 0;
        for (const packet_id identity : {identity_of<laser_shot_2angles>(), identity_of<echo>()}) {
            packet.id_list()[listed].id() = static_cast<uint16_t>(identity.id);
            packet.id_list()[listed++].version() = static_cast<uint16_t>(identity.version);
        }
    });
    put<units>(out, [](units& packet) {
        packet.range_unit() = range_unit;
        packet.line_circle_count() = circle_count;
        packet.frame_circle_count() = circle_count;
        packet.systime_unit() = 1e-7f;
    });
    put<device_geometry>(out, [](device_geometry& packet) {
        packet.laser_direction()[2] = 1;
        packet.mirror_axis_direction()[1] = 1;
        for (size_t i = 0; i < facet_count; ++i)
            packet.facets()[i].normal_x() = 1;
    });
}

// The scanner is at the origin inside the room, so each axis has at most one wall ahead, and the
// nearest of them is hit first. Straight up gives 1.25 / 1 = 1.25 m.
double range_to_wall(const vec3& direction) {
    double range = HUGE_VAL;
    // A zero component is skipped: divided by it, room_min would give minus infinity and win the
    // minimum.
    for (const auto axis : {&vec3::x, &vec3::y, &vec3::z})
        if (direction.*axis != 0)
            range = std::min(range, (direction.*axis > 0 ? room_max : room_min).*axis / direction.*axis);
    return range;
}

void put_shot(kzp_ostream& out, uint32_t systime, uint32_t line_count, uint32_t frame_count) {
    put<laser_shot_2angles>(out, [&](laser_shot_2angles& packet) {
        packet.systime() = systime;
        packet.line_count() = line_count;
        packet.frame_count() = frame_count;
    });
    // The count within the facet, times two because the mirror doubles the angle: 100 counts give
    // 2 degrees, and 9000 starts again at 0.
    const double polar = 2 * (2 * pi / circle_count) * (line_count % (circle_count / facet_count));
    const double azimuth = 2 * pi / circle_count * frame_count;
    const double range =
        range_to_wall({std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)});
    put<echo>(out, [&](echo& packet) {
        // 1.25 m becomes 5000 counts.
        packet.range_count() = static_cast<int32_t>(std::lround(range / range_unit));
        // Gives 4000 at 1 m and falls by 2000 for ten times the range. It stays positive below 100
        // m, far beyond this room, so the cast to an unsigned type holds.
        packet.amplitude() = static_cast<uint16_t>(100 * (40 - 20 * std::log10(range)));
        packet.reflectance() = -300;
    });
}

void put_scan(kzp_ostream& out) {
    put<meas_start>(out);
    uint32_t shot = 0;
    for (uint32_t frame_count = 0; frame_count < circle_count; frame_count += counts_per_line) {
        // shot runs on from line to line, so time keeps rising and the next line starts 9000
        // counts on, at the next facet.
        for (uint32_t i = 0; i < circle_count / facet_count / counts_per_shot; ++i, ++shot)
            put_shot(out, shot * ticks_per_shot, shot * counts_per_shot % circle_count, frame_count);
        put<line_stop>(out);
    }
    put<meas_stop>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_sample FILE\n";
        return 2;
    }
    std::vector<char> bytes;
    kzp_ostream out;
    out.open(std::make_shared<mem_wconnection>(bytes));
    put_header_section(out);
    put_scan(out);
    // Closed before bytes is written to the file, so that the stream has handed over what it
    // holds.
    out.close();

    std::ofstream file(argv[1], std::ios_base::binary);
    file.write(reinterpret_cast<const char*>(kzp_preamble.data()), sizeof kzp_preamble);
    // The flush brings out errors of the buffered bytes before the test.
    if (!file.write(bytes.data(), std::ssize(bytes)).flush()) {
        std::cerr << "Could not write " << argv[1] << '\n';
        return 1;
    }
}
