/*
 * Checks how calibration packets and JSON parameters change the ranges and reflectances of a point
 * cloud, and how the settings are written back as JSON. Most tests send calibration first, then a
 * shot with echoes, and compare the finished targets with values worked out by hand. Table entries
 * arrive as counts and are scaled by the units in force, so the units go ahead of the tables. JSON
 * parameters wait until the data starts, and the round-trip tests feed the written text to a
 * second cloud.
 */
#include "cloud.hpp"

#include <beamio/core/json.hpp>

#include <limits>
#include <sstream>

namespace beamio::test {
namespace {

using ::testing::DoubleEq;

struct calibration : cloud_test {
    static words parameters(const std::string& members) {
        return parameters_packet(R"({"pointcloud": {)" + members + "}}");
    }

    // The result is a member without enclosing braces, ending in a newline. Callers add the braces
    // before sending it back as parameters.
    std::string written() {
        std::ostringstream out;
        cloud.write_parameters(out);
        return out.str();
    }
};

TEST_F(calibration, range_is_corrected_by_amplitude_in_steps) {
    // The first value is the step in amplitude, and 1024 counts are one metre. Amplitude 9.75
    // takes the first entry, +1 m, without interpolation, and 10 takes the second, -0.5 m.
    // Amplitude 0 and amplitude 30, where the last entry lies, are left uncorrected.
    send({make<arange_table>({10, 1024, -512, 256, 128})});
    EXPECT_THAT(ranges({shot(), echo_at(5, 0), echo_at(5, 9.75), echo_at(5, 10), echo_at(5, 30)}),
                ElementsAre(5, 6, 4.5, 5));
    // A step that is zero, negative or not a number switches the correction off.
    for (const double step : {0.0, -1.0, double{not_a_number}})
        EXPECT_THAT(ranges({make<arange_table>({step, 1024, 1024}), shot(), echo_at(5)}), ElementsAre(5));
}

TEST_F(calibration, range_is_corrected_by_range_between_entries_two_metres_apart) {
    // The entries are 1, 0.5, -0.5 and 0 m. At 0.5 m, a quarter of the way to the second entry,
    // the correction is 1 - 0.25 * 0.5 = 0.875 m. At 3 m the neighbours cancel out, and the
    // negative range is not corrected.
    send({make<nrange_table>({0, 0, 1024, 512, -512, 0})});
    EXPECT_THAT(ranges({shot(), echo_at(-1), echo_at(0.5), echo_at(3), echo_at(6)}), ElementsAre(-1, 1.375, 3, 6));
}

TEST_F(calibration, the_range_correction_holds_up_to_the_last_entry_and_stops_beyond) {
    // Entries 2.048 m apart, so the table ends at 10.24 m, on its last entry of 1 m.
    send({make<units>({0.001, 3600, 3600, 0x1p-20}), make<nrange_table>({0, 0, 0, 0, 0, 0, 0, 1000})});
    // The last interval rises from 0 at 8.192 m to 1 m at 10.24 m, so 10,238 counts get 2.046 /
    // 2.048 m. One count past the end gets nothing.
    const struct {
        int32_t count;
        double range;
    } cases[] = {
        {10'238, 10.238 + 2.046 / 2.048}, {10'239, 10.239 + 2.047 / 2.048}, {10'240, 10.24 + 1}, {10'241, 10.241}};
    for (const auto& [count, range] : cases)
        EXPECT_THAT(ranges({shot(), make<echo>({count, 40})}), ElementsAre(DoubleNear(range, 1e-5))) << count;
}

TEST_F(calibration, a_range_near_an_entry_is_corrected_by_that_entry) {
    // Entries 0 to 5 m, 2.048 m apart. The range of a count of 6,144 lies on the fourth entry in double precision,
    // and just below it in single.
    const struct {
        int32_t count;
        double correction;
    } cases[] = {{2047, 2.047 / 2.048}, {2048, 1}, {4096, 2}, {6144, 3}, {6145, 3 + 0.001 / 2.048}};
    const words units_in_millimetres = make<units>({0.001, 3600, 3600, 0x1p-20});
    send({units_in_millimetres, make<nrange_table>({0, 0, 0, 1000, 2000, 3000, 4000, 5000})});
    for (const auto& [count, correction] : cases)
        EXPECT_THAT(ranges({shot(), make<echo>({count, 40})}),
                    ElementsAre(DoubleNear(count * 0.001 + correction, 1e-5)))
            << count;

    // The reflectance table has the same spacing and values 0 to 5, so the same counts must give
    // the same numbers as reflectance. It arrives as JSON and takes effect with the first shot.
    collector other;
    feed(other, {units_in_millimetres, parameters(R"("refltab_delta": 2.048, "refltab": [0, 1, 2, 3, 4, 5])"), shot()});
    for (const auto& [count, correction] : cases)
        feed(other, {make<echo>({count, 40})});
    feed(other, {stop});
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_THAT(other.shots.at(0).targets.at(i).reflectance,
                    FloatNear(static_cast<float>(cases[i].correction), 1e-5f))
            << cases[i].count;
}

TEST_F(calibration, a_range_at_the_very_end_of_its_table_stays_inside) {
    // The range is 3 * 0.1f, exactly on the last entry: that entry applies, and nothing beyond it is read.
    send({parameters(R"("nrange_delta": 0.1, "nrange": [1, 1, 1, 1], "delta_rg": 0.30000000447034836)")});
    // delta_rg is added before the lookup, which is how an echo at 0 reaches the end of the table.
    // The entry then adds 1.
    EXPECT_THAT(ranges({shot(), echo_at(0)}), ElementsAre(DoubleEq(1.30000000447034836)));
}

TEST_F(calibration, reflectance_follows_its_table_then_the_square_law_and_the_atmosphere) {
    // Entries are negated quarters, 1, 3, 2 and 1, spaced 4 m apart. At 1 m that gives 1 + 2 / 4 =
    // 1.5, and -6 m is looked up as 6 m, halfway between 3 and 2. At 120 m, ten times the table's
    // end, the last entry 1 gains 20 from the square law and 2 from the amplitude of 8 quarters.
    send({make<reftab_table>({4096, -4, -12, -8, -4, 99}), shot(), echo_at(1), echo_at(-6),
          make<echo>({120 * 1024, 1, 8})});
    EXPECT_THAT(finish(&target::reflectance), ElementsAre(1.5, 2.5, 23));

    // A first field of 0 leaves the first entry in force at 1 m.
    send({make<reftab_table>({0, -4, -12, 0}), shot(), echo_at(1)});
    EXPECT_THAT(finish(&target::reflectance), ElementsAre(1));
    // The table scaled with a negative range unit adds nothing, so only the atmosphere shows:
    // attenuation 2 per km over 500 m out and back gives 10 * log10(e^2) = 8.68589.
    send({make<units>({-1, 1, 1, 1}), make<reftab_table>({1, -4, -12, 0}), plain_units(),
          make<atmosphere_3>({0, 0, 0, 0, 0, 0, 0, 2}), shot(), echo_at(500)});
    EXPECT_THAT(finish(&target::reflectance), ElementsAre(FloatNear(8.68589f, 1e-6f)));
}

TEST_F(calibration, counts_beyond_the_packet_are_refused) {
    // The leading count of 1 decides how many intervals are taken, so the trailing 9 is ignored.
    send({make<pulse_position_modulation>({1, 3, 0.5, 9})});
    for (const words& packet :
         {make<pulse_position_modulation>({2, 4, 1}), make<pulse_position_modulation_1>({2, 4, 5, 6, 1}),
          make<kzp_parameters>({5, '{', '}'})})
        EXPECT_FAILURE(send({packet}), std::range_error, "Missing data for sequence.");
    // The refused packets carried an amplitude count of 4, so seeing 3 and the old interval shows
    // that the count is checked before anything is stored.
    EXPECT_THAT(cloud.intervals, ElementsAre(0.5));
    EXPECT_EQ(cloud.pulse_num_mod_ampl, 3u);
    send({make<m_sequence_mta>({2})});
    EXPECT_THAT(cloud.intervals, ElementsAre(IsNan(), IsNan()));
}

TEST_F(calibration, the_last_sound_parameters_apply_once_when_the_measurement_starts) {
    // A later parameter packet replaces an earlier one, and a number may also be given as text.
    // The two malformed packets that follow throw but leave this one pending.
    send({parameters(R"("delta_rg": 9)"), parameters(R"("delta_rg": "0.25")")});
    EXPECT_THROW(send({parameters_packet("{")}), std::runtime_error);
    EXPECT_FAILURE(send({parameters_packet(std::string(20'000, '['))}), std::runtime_error,
                   HasSubstr("too deeply nested"));
    // Parsing alone changes nothing. The first meas_start applies 0.25, and the 7 sent after it
    // has no effect even at a second meas_start.
    EXPECT_EQ(cloud.delta_rg, 0);
    EXPECT_THAT(ranges({make<meas_start>(), parameters(R"("delta_rg": 7)"), make<meas_start>(), shot(), echo_at(1)}),
                ElementsAre(1.25));
}

TEST_F(calibration, a_faulty_member_is_not_applied_nor_those_after_it) {
    // The order that matters is the order in which the cloud applies members, not that of the
    // text: delta_rg comes first here yet is not applied, while dyntrig, ahead of the faulty
    // nrange, is.
    send({parameters(R"("delta_rg": 1, "dyntrig": {"offset": 1, "scale": 2}, "nrange_delta": 3, "nrange": [1, "x"])")});
    EXPECT_THROW(send({make<meas_start>()}), boost::property_tree::ptree_bad_data);
    EXPECT_TRUE(cloud.dyntrig_on && cloud.dyntrig_scale == 2);
    // The failed start is not tried again, so this shot is processed without an exception and its
    // range stays 1.
    EXPECT_THAT(ranges({shot(), echo_at(1)}), ElementsAre(1));
}

TEST_F(calibration, is_written_as_json) {
    const std::string atmosphere =
        R"("attenuation":"0","pressure":"nan","pressure_sl":"nan","rel_humidity":"nan","rng_scale":"nan",)";
    // A cloud that has seen no packets writes unknown numbers as "nan" and leaves out the tables
    // and dyntrig.
    EXPECT_THAT(written(),
                AllOf(StartsWith(R"("pointcloud":{"type_id":"","serial":"","build":"","unambiguous_range":"10000",)" +
                                 atmosphere),
                      EndsWith("\"systime_hr_bits\":\"32\"}\n")));

    // The range unit 0.5 scales what follows: nrange entries 1 and 2 become 0.5 and 1, and their
    // spacing of 2048 counts becomes 1024. Reflectance entries 4 and 8 are negated and scaled by
    // 0.25 to -1 and -2, and the last value of that packet is not an entry.
    send({make<header>({"T", "B", "S"}), make<header_device>({2, 5, "ABC"}), make<units_3>({0.5, 8, 4, 2, 0.25, 1, 40}),
          make<atmosphere_4>({1, 2, 3, 4, 5, 6, 7, 500, 1e9}), make<mta_settings_1>({0, 10, 20, 30}),
          make<range_finder_settings>({0, 0, 5000}), make<pulse_position_modulation_1>({2, 3, 4, 5, 0.5, 1.5}),
          make<nrange_table>({0, 0, 1, 2}), make<reftab_table>({8192, 4, 8, 0}),
          make<dyntrig>({1, 2, 3, 4, 5, 6, 7, 8})});
    EXPECT_EQ(
        written(),
        R"("pointcloud":{"type_id":"T","ident":"5.2-ABC","serial":"S","build":"B","unambiguous_range":"30",)"
        R"("gate_low":"10","gate_high":"20","attenuation":"0.5","pressure":"2","pressure_sl":"5","rel_humidity":"3",)"
        R"("rng_scale":"4","delta_rg":"0","temperature":"1","group_velocity":"7","wavelength":"1","sampling_time":"nan",)"
        R"("pulse_repetition_rate":"5000","ampl_unit":"0.25","refl_unit":"0.25","systime_unit":"2","systime_hr_unit":"1",)"
        R"("systime_hr_bits":"40","pulse_position_modulation":{"pulse_num_mod_ampl":"3","pulse_code_phase_mode":"4",)"
        R"("pulse_phase_step":"5","intervals":["0.5","1.5"]},"nrange_delta":"1024","nrange":["0.5","1"],)"
        R"("refltab_delta":"1024","refltab":["-1","-2"],"dyntrig":{"offset":"1","scale":"2","table":[{"thra1":"3","del1":"4",)"
        R"("dec1":"5","thra2":"6","del2":"7","dec2":"8"}]}})"
        "\n");
}

TEST_F(calibration, what_is_written_can_be_applied_and_every_model_reads_the_first_description) {
    send({plain_wheel(), make<units>({1, 8, 8, 1}), plain_wheel(), make<nrange_table>({0, 0, 1, 2}),
          make<reftab_table>({8192, 4, 8, 0}), make<dyntrig>({1, 2, 3, 4, 5, 6, 7, 8})});
    collector other;
    feed(other, {plain_wheel(), plain_wheel(), parameters_packet('{' + written() + '}'), make<meas_start>()});
    // Both of the receiver's models take their values from the first wheel's description, not one
    // description each.
    EXPECT_EQ(other.models.at(0)->line_circle_count, 3600u);
    EXPECT_EQ(other.models.at(1)->line_circle_count, 3600u);
    EXPECT_THAT(other.nrange, ElementsAre(1, 2));
    EXPECT_THAT(other.refltab, ElementsAre(-1, -2));
    EXPECT_EQ(other.dyntrig_table.at(0).del2, 7);
}

TEST_F(calibration, values_that_are_not_finite_are_applied_as_written) {
    using ::testing::NanSensitiveDoubleNear, ::testing::NanSensitiveFloatNear;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    send({plain_wheel(), make<nrange_table>({0, 0, 1, 2})});
    // The dyntrig members are set directly below, with no packet to raise the flag, so it is
    // raised by hand.
    cloud.dyntrig_on = true;
    for (const double number : {0.1, double{not_a_number}, -double{not_a_number}, infinity, -infinity}) {
        const auto single = static_cast<float>(number);
        cloud.models.at(0)->range_unit = cloud.delta_rg = number;
        cloud.nrange = {1, single};
        cloud.dyntrig_offset = single;
        cloud.dyntrig_table = {{1, 2, 3, 4, 5, single}};
        collector other;
        feed(other, {plain_wheel(), parameters_packet('{' + written() + '}'), make<meas_start>()});
        // A tolerance of 0 asks for the exact value after the trip through text, and the
        // NaN-sensitive matchers treat two NaNs as equal, which plain comparison would not.
        EXPECT_THAT(other.models.at(0)->range_unit, NanSensitiveDoubleNear(number, 0));
        EXPECT_THAT(other.delta_rg, NanSensitiveDoubleNear(number, 0));
        EXPECT_THAT(other.nrange, ElementsAre(1, NanSensitiveFloatNear(single, 0)));
        EXPECT_TRUE(other.dyntrig_on);
        EXPECT_THAT(other.dyntrig_offset, NanSensitiveFloatNear(single, 0));
        EXPECT_THAT(other.dyntrig_table.at(0).dec2, NanSensitiveFloatNear(single, 0));
    }
}

TEST(crc, a_channel_covers_its_kinds_between_two_checks) {
    struct checker : collector {
        void on_crc_mismatch(uint8_t channel, uint32_t previous_count, uint32_t count) override {
            mismatches.push_back({channel, previous_count, count});
        }
        packets mismatches;
    } cloud;
    // Only the low byte of a start word counts, so the bytes "12345678" are a packet of no known kind.
    const words covered = {0x31323334, 0x35363738};
    // All checks are on channel 3. The count numbers the checks, and the crc is the sum expected
    // since the previous one.
    const auto check = [](int count, uint32_t crc) { return make<crc32_check>({3, count, crc}); };
    feed(cloud,
         {check(0, 0), make<crc32_header>({3, 0, 9}), check(1, 0), covered, make<line_start>(), check(2, 0x49E3C2FB),
          covered, covered, check(3, 0x49E3C2FB), check(4, 0xFFFFFFFF), covered, check(5, 0)});
    // The listed identity 9.0 has no known kind, so unknown packets are covered and line_start is
    // not. Check 2 matches one covered packet, and check 3 fails because the same sum now stands
    // for two. Check 4 covers nothing and matches 0xFFFFFFFF, and check 5 fails with 0.
    EXPECT_EQ(cloud.mismatches, (packets{{3, 2, 3}, {3, 4, 5}}));
}

} // namespace
} // namespace beamio::test
