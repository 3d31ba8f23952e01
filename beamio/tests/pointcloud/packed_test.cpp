/*
 * Feeds packed shots, echoes and waveform channels to the expander and compares the plain packets
 * that come out. Key packets set running values and frame packets add differences to them, while
 * bit-packed subpackages carry running values of their own. Shots and echoes arrive in separate
 * packets, so a shot's successors wait until its announced echoes have come, and a new key
 * discards what still waits. The tests also cover the limit on waiting data, cut or unknown
 * subpackages, and exceptions thrown in the middle of a packet.
 */
#include <support/expect.hpp>
#include <support/scans.hpp>

#include <beamio/core/exception.hpp>
#include <beamio/text/packet_text.hpp>

#include <sstream>

namespace beamio::test {
namespace {

/// Keeps the plain packets in their flat text form.
struct expansion : compressed_packets {
    // Feeding from the constructor's body works because `plain` is ready by then and virtual calls
    // already reach the overrides below. Overrides in a class derived from this one would not be
    // called.
    explicit expansion(const packets& stream, bool skip_waveforms = false) : compressed_packets(skip_waveforms) {
        feed(*this, stream);
    }

    void keep(const char* name, const auto& view) {
        plain.push_back((std::ostringstream() << flat_mode << name << view).str());
    }
    void on_laser_shot_2angles(const laser_shot_2angles& p) override { keep("shot", p); }
    void on_laser_shot_2angles_hr(const laser_shot_2angles_hr& p) override { keep("hr", p); }
    void on_laser_shot_2angles_rad(const laser_shot_2angles_rad& p) override { keep("rad", p); }
    void on_echo(const echo& p) override { keep("echo", p); }
    void on_sbl_dg_channel_header_1(const sbl_dg_channel_header_1& p) override { keep("header", p); }
    void on_sbl_dg_channel_data_compressed(const sbl_dg_channel_data_compressed& p) override { keep("data", p); }

    std::vector<std::string> plain;
};

// Subpackage ids differ between the two versions: 7 is waveform data in version 3 and unknown in
// version 2.
words version_2(const words& payload) { return raw_packet({86, 0}, payload); }
words version_3(const words& payload) { return raw_packet({109, 0}, payload); }

TEST(packed, every_form_gives_the_shots_that_were_sent) {
    const std::vector<raw_shot> sent = sweep(1001);
    for (const form how : all_forms) {
        collector cloud;
        feed(cloud, measurement(sent_as(how, sent, 100)));
        // The sizes must match before the loop indexes one list by the other.
        ASSERT_EQ(cloud.shots.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE("form " + std::to_string(static_cast<int>(how)) + ", shot " + std::to_string(i));
            const double polar = sent[i].line % 900 * pi / 900, azimuth = sent[i].frame * pi / 1800;
            const vec3 direction{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                                 std::cos(polar)};
            // Units that are powers of two convert without rounding, so times and echo values are
            // compared exactly. Only the positions, which go through sines and cosines, need a
            // tolerance.
            ASSERT_EQ(cloud.shots[i].time, static_cast<double>(sent[i].systime) * 0x1p-20);
            ASSERT_EQ(cloud.shots[i].targets.size(), sent[i].echoes.size());
            for (size_t e = 0; e < sent[i].echoes.size(); ++e) {
                const target& t = cloud.shots[i].targets[e];
                const raw_echo& raw = sent[i].echoes[e];
                ASSERT_THAT((std::array<double, 4>{t.range * 1024, t.amplitude * 4, t.reflectance * 4, t.deviation}),
                            ElementsAre(raw.range, raw.amplitude, raw.reflectance, raw.deviation));
                ASSERT_THAT((vec3{t.x, t.y, t.z}), is_near(t.range * direction, 1e-5));
            }
        }
    }
}

// The shot at 100 announces two echoes, so the one at 110 comes out only after both. The echo
// fields wrap: 0x7FFFFFFF + 1 turns negative, and 65535 + 2 becomes 1. The fourth field is no
// difference, so the 4 replaces the 5. The shot at 110 never gets its echo, so the new key
// discards the one at 121.
TEST(packed, shots_wait_for_their_echoes_until_a_new_block_begins) {
    const expansion result({
        make<packed_frame_laser_shot_2angles>({1, 0, 1, 1, -2}), // ignored before the first key
        make<packed_key_echo>({9}),                              // dropped by that key
        make<packed_key_laser_shot_2angles>({100, 2, 5, 6}),
        make<packed_frame_laser_shot_2angles>({10, 1, -1, 0, /**/ 1, -2, 3, 0, /**/ -2, 0, 0, 0, /**/ 0, 0, 0, 0}),
        make<packed_key_echo>({0x7FFFFFFF, 65535, -1, 5, 65535}), make<packed_frame_echo>({1, 2, -3, 4, -5}),
        make<packed_key_laser_shot_2angles>({200, 0, 0, 0}), // the shot at 121 is still waiting
    });
    EXPECT_THAT(result.plain, ElementsAre("shot, 100, 5, 6", "echo, 2147483647, 65535, -1, 5, -1",
                                          "echo, -2147483648, 1, -4, 4, -6", "shot, 110, 4, 6", "shot, 200, 0, 0"));
    EXPECT_EQ(result.packet_count, 8u);
}

/// Counts what long streams expand into.
struct tally : compressed_packets {
    tally() : compressed_packets(false) {}

    void on_laser_shot_2angles_hr(const laser_shot_2angles_hr& shot) override {
        ++shots;
        systime = shot.systime_hr();
    }
    void on_echo(const echo&) override { ++echoes; }

    size_t shots = 0;
    size_t echoes = 0;
    uint64_t systime = 0; ///< of the last shot
};

/// The most elements that a frame of a recording holds.
constexpr size_t frame_elements = 16'383;

words key_hr(uint32_t echo_count) { return make<packed_key_laser_shot_2angles_hr>({0, echo_count}); }

/// The most shots that a frame holds, one tick apart, each announcing `echo_count` echoes.
words shot_frame_hr(uint32_t echo_count) {
    // The first shot has its echo count in the second field, the later ones at the end of their
    // row. Their other fields are changes of the steps, so zeros keep the step of one tick.
    values fields = {1, echo_count, 0, 0};
    for (size_t i = 0; i < frame_elements; ++i)
        fields.insert(fields.end(), {0, 0, 0, echo_count});
    return make<packed_frame_laser_shot_2angles_hr>(fields);
}

// The parentheses matter: this makes 5 * count zeros, five for each echo.
words echo_frame_hr(size_t count) { return make<packed_frame_echo_hr>(values(5 * count, 0)); }

TEST(packed, the_fullest_frames_expand_whole_whichever_comes_first) {
    // Each of the 16,384 shots announces 15 echoes, as many as its field can.
    const words shots = shot_frame_hr(15);
    // 16,384 * 15 is 245,760 echoes. They fill 15 frames of 16,383 and leave 15 for a sixteenth.
    const size_t echo_count = (frame_elements + 1) * 15;
    packets echoes;
    for (size_t left = echo_count; left > 0; left -= std::min(left, frame_elements))
        echoes.push_back(echo_frame_hr(std::min(left, frame_elements)));
    for (const packets& stream : {packets{key_hr(0), shots} + echoes, packets{key_hr(0)} + echoes + packets{shots}}) {
        tally result;
        feed(result, stream);
        // The key gives one shot, the frame's first fields another and its rows 16,383 more.
        EXPECT_EQ(result.shots, frame_elements + 2);
        EXPECT_EQ(result.echoes, echo_count);
    }
}

// 63 frames leave 1,032,192 shots waiting. The 64th adds 16,368 to reach 1,048,560, which are
// dropped, and its last 16 come out after the key's one: 17. Dropped shots still move the running
// time, hence 64 * 16,384. In the other case one echo reaches the key's shot, and the rest have no
// shot to go to.
TEST(packed, what_would_wait_without_end_is_dropped_and_reported) {
    // After a shot that waits for an echo that never comes, 64 frames of shots, or 65 frames of echoes without their
    // shots, are more than 1,048,560 waiting at once.
    const struct {
        words waiting;
        int packet_count;
        const char* dropped;
        size_t shots_then;
        uint64_t systime_then;
        size_t echoes_then;
    } cases[] = {{shot_frame_hr(0), 64, "dropped 1048560 shots and 0 echoes", 17, 64 * 16'384, 0},
                 {echo_frame_hr(frame_elements), 65, "dropped 0 shots and 1048560 echoes", 1, 0, 1}};
    for (const auto& c : cases) {
        tally result;
        feed(result, {key_hr(1)});
        // Starts at 1, so that the last packet is left for the expected failure.
        for (int i = 1; i < c.packet_count; ++i)
            feed(result, {c.waiting});
        EXPECT_FAILURE(feed(result, {c.waiting}), beamio_exception, HasSubstr(c.dropped));
        // What the last packet gave after the drop had nothing to wait for.
        EXPECT_EQ(result.shots, c.shots_then);
        EXPECT_EQ(result.systime, c.systime_then);
        EXPECT_EQ(result.echoes, c.echoes_then);
        // A new key gets the expander going again after a drop.
        feed(result, {key_hr(1), make<packed_key_echo_hr>()});
        EXPECT_EQ(result.shots, c.shots_then + 1);
        EXPECT_EQ(result.echoes, c.echoes_then + 1);
    }

    // Echoes before the first key would only be discarded by it, so they do not wait.
    tally late;
    for (int i = 0; i < 65; ++i)
        feed(late, {echo_frame_hr(frame_elements)});
    feed(late, {key_hr(1), make<packed_key_echo_hr>()});
    EXPECT_EQ(late.echoes, 1u);
}

// The frame's 40 holds for both its shots: the 99 does not replace it, and the lone -2 at the end
// makes no third shot. The time of a rad shot wraps at 32 bits, 0xFFFFFFFF + 2 = 1, while that of
// an hr shot goes on to 4294967298. The line count wraps at 24 bits, 0xFFFFFF + 2 = 1, and the
// frame count at 32.
TEST(packed, rad_frames_share_one_value_and_counts_wrap_in_their_fields) {
    const expansion result({
        make<packed_key_laser_shot_2angles_rad>({0xFFFFFFFF, 0, 1, 2, 3}),
        make<packed_frame_laser_shot_2angles_rad>({2, 0, 1, 1, 40, /**/ -1, 0, 0, 0, 99, /**/ -2}),
        make<packed_key_laser_shot_2angles_hr_mta>({0xFFFFFFFF, 0, 0xFFFFFF, 0}),
        make<packed_frame_laser_shot_2angles_hr>({3, 0, 2, -1, /**/ -2, 0, 0, 0}),
    });
    EXPECT_THAT(result.plain, ElementsAre("rad, 4294967295, 1, 2, 3", "rad, 1, 2, 3, 40", "rad, 2, 3, 4, 40",
                                          "hr, 4294967295, 16777215, 0", "hr, 4294967298, 1, 4294967295",
                                          "hr, 4294967299, 3, 4294967294"));
}

// The zero word ends the first packet, so the key behind it gives no shot. The second packet adds
// 7, -1 and 2 to the key's values although it comes separately. Version 3 has had no key and adds
// to zeros.
TEST(packed, each_stream_keeps_its_own_running_values_from_packet_to_packet) {
    const words key = bit_fields({{3, 1}, {49, int64_t{1} << 48}, {22, 5}, {22, 6}});
    const expansion result({version_2(key + words{0} + key), version_2(bit_fields({{3, 3}, {18, 7}, {6, -1}, {5, 2}})),
                            version_3(bit_fields({{3, 2}, {18, 7}, {6, 1}, {5, 2}}))});
    EXPECT_THAT(result.plain, ElementsAre("hr, 281474976710656, 5, 6", "hr, 281474976710663, 4, 8", "hr, 7, 1, 2"));
}

// The channel header takes its time, 77, from the shot before it. Data that follow a shot without
// a header get one made up from their own channel number, 5, and further data of that shot do not
// get another.
TEST(packed, waveform_channels_are_expanded_or_skipped) {
    const words shot = bit_fields({{3, 0}, {49, 77}, {44, 0}});
    const words header =
        bit_fields({{3, 5}, {16, 9}, {10, -1}, {3, 2}, {4, 1}, {18, 2}, {10, 3}, {4, 4}, {18, 5}, {10, 6}});
    const words data = bit_fields({{3, 7}, {10, 2}, {19, -1}, {16, -8}, {4, 5}, {5, 6}, {7, 7}, {32, 11}, {32, 12}});
    const packets stream = {version_3(shot + header + data + shot + data + data)};
    const std::string plain_data = "data, -8, 5, 6, 7, 11, 12";
    EXPECT_THAT(expansion(stream).plain,
                ElementsAre("hr, 77, 0, 0", "header, 77, 9, 0, 0, 1, 2, 3, 4, 5, 6", plain_data, "hr, 77, 0, 0",
                            "header, 77, 0, 0, 0, 5, 0, 0", plain_data, plain_data));
    EXPECT_THAT(expansion(stream, true).plain, ElementsAre("hr, 77, 0, 0", "hr, 77, 0, 0"));
}

// A leading difference of zeros gives one shot, which must survive the failure. A third, intact
// subpackage stands behind the unknown one and must not be expanded.
TEST(packed, a_bad_subpackage_throws_after_those_before_it) {
    const auto expect_failure = [](const words& packet, const std::string& message) {
        expansion result({});
        EXPECT_FAILURE(feed(result, {packet}), std::runtime_error, message);
        EXPECT_THAT(result.plain, ElementsAre("hr, 0, 0, 0"));
    };
    expect_failure(version_2({3, 7, 3}), "Unknown subpackage v2: 7");
    expect_failure(version_3({2, 6, 2}), "Unknown subpackage v3: 6");
    // Each is one word or more short of its form. The last two that hold counts announce two words
    // and bring one.
    for (const words& cut : packets{{0, 0}, {1}, {3, 0}, {4}, {5 | 2u << 29, 0}, {7}, {7 | 2 << 3, 0, 0}})
        expect_failure(version_3(words{2} + cut), "Missing data for subpackage.");
}

// The bad parameter makes the first shot throw. Packets are fed one at a time so that the
// exception ends only one of them, but a packed one holds several shots, and those behind the
// failure must still come out with their own echoes. The first shot itself may be lost, hence at
// least 9 of 10.
TEST(packed, a_failure_at_the_first_shot_does_not_cost_or_move_the_others) {
    const std::vector<raw_shot> sent = sweep(10);
    for (const form how : all_forms) {
        collector cloud;
        int failures = 0;
        for (const words& packet :
             measurement(packets{parameters_packet(R"({"pointcloud": {"delta_rg": "x"}})")} + sent_as(how, sent))) {
            try {
                feed(cloud, {packet});
            } catch (const std::runtime_error&) {
                ++failures;
            }
        }
        EXPECT_EQ(failures, 1);
        ASSERT_GE(cloud.shots.size(), 9u);
        EXPECT_EQ(cloud.shots.back().time, static_cast<double>(sent.back().systime) * 0x1p-20);
        EXPECT_EQ(cloud.shots[cloud.shots.size() - 2].targets.at(0).range * 1024, sent[8].echoes[0].range);
    }
}

} // namespace
} // namespace beamio::test
