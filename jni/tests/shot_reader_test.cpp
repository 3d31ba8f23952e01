/*
 * Checks that cutting a recording short loses shots only from its end and never alters those
 * before the cut. A helper reads a byte string to its end and flattens each shot into bit
 * patterns, so that shots compare exactly. The test takes the uncut recording as reference and
 * compares ever longer prefixes with it.
 */
#include <shot_reader.hpp>

#include <support/expect.hpp>
#include <support/scans.hpp>
#include <support/streams.hpp>

namespace beamio::test {
namespace {

/// The bits of all that Java would get of each shot. Goes on after failures, as a caller may.
std::vector<std::vector<uint64_t>> shots_in(const std::string& bytes, const std::string& override_text = "") {
    const auto source = std::make_shared<memory_rconnection>(bytes);
    source->set_override_text(override_text);
    std::vector<std::vector<uint64_t>> shots;
    for (mpc::shot_reader reader(source); reader.has_more();) {
        try {
            if (const auto s = reader.next_shot()) {
                auto& bits = shots.emplace_back();
                for (const double v :
                     {s->time, s->origin.x, s->origin.y, s->origin.z, s->direction.x, s->direction.y, s->direction.z})
                    bits.push_back(to_bits(v));
                // Copied at once, because the echoes are valid only until the reader dispatches
                // another packet.
                for (const mpc::shot_echo& e : s->echoes)
                    bits.insert(bits.end(), {to_bits(e.range), to_bits(e.time), to_bits(e.amplitude),
                                             to_bits(e.reflectance), to_bits(e.deviation)});
            }
        } catch (const std::exception& failure) {
            // A cut may cause these failures and no others. The loop then goes on, since shots can
            // still follow a failed packet.
            EXPECT_THAT(failure.what(), ::testing::AnyOf(EndsWith("Bad preamble."), EndsWith("has no facets"),
                                                         StartsWith("Missing data for ")));
        }
    }
    return shots;
}

TEST(shot_reader, a_recording_cut_at_any_byte_yields_a_growing_prefix_of_its_shots) {
    for (const form how : all_forms) {
        for (const char* override_text : {"", "{}"}) {
            const std::string bytes = recording(measurement(calibrations()[4] + sent_as(how, sweep(12), 5)));
            const auto whole = shots_in(bytes);
            ASSERT_EQ(whole.size(), 12u);
            size_t most = 0;
            // Every length is tried without an override text, but only every seventh with one.
            for (size_t length = 0; length <= bytes.size(); length += *override_text ? 7 : 1) {
                const auto part = shots_in(bytes.substr(0, length), override_text);
                // The size checks come first: `std::equal` reads as many elements of `whole` as
                // `part` has, and would run past the end if `part` were longer.
                ASSERT_TRUE(part.size() >= most && part.size() <= whole.size() &&
                            std::equal(part.begin(), part.end(), whole.begin()))
                    << "form " << static_cast<int>(how) << ", " << length << " bytes";
                most = part.size();
            }
            // Not 12, because steps of 7 can stop up to six bytes before the end and so miss the
            // last shot.
            EXPECT_GE(most, 11u);
        }
    }
}

} // namespace
} // namespace beamio::test
