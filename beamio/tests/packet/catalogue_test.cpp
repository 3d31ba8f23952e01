/*
 * Checks the constant tables that describe packet kinds: which kind and name an identity maps to,
 * which kinds start the data, and how many bits a layout takes. The tables are indexed by kind, so
 * the tests compare chosen rows with literal values, and one loop walks the whole kind table to
 * check it against the identity lookup.
 */
#include <support/expect.hpp>

#include <beamio/packet/layout.hpp>
#include <beamio/packet/views.hpp>

namespace beamio::test {
namespace {

// Rows give id and version. Kind 0 stands for an unknown id: 65537 must end there and not be cut
// to 16 bits, which would make it 1, the id of header. A version above the newest known one takes
// the newest kind, as 2.1000 gives units_4.
TEST(catalogue, maps_identities_to_kinds) {
    const struct {
        packet_id identity;
        packet_kind kind;
        const char* name;
    } cases[] = {
        {{0, 0}, 0, "unknown"},          {{9, 0}, 0, "unknown"},
        {{65537, 0}, 0, "unknown"},      {{61, 0}, 1, "IMU_data"},
        {{1, 3}, 68, "header"},          {{2, 3}, 245, "units_3"},
        {{2, 1000}, 246, "units_4"},     {{10003, 0}, 97, "hk_pwr"},
        {{10003, 1}, 71, "hk_bat"},      {{81, 0}, 152, "mta_settings_1"},
        {{65535, 0}, 252, "void_data"},  {{65226, 0}, 34, "datagram_separator"},
        {{50004, 0}, 255, "wfm_dg_shp"}, {{10001, 0xFFFFFFFF}, 109, "hk_rng_9"},
    };
    for (const auto& [identity, kind, name] : cases) {
        EXPECT_EQ(identity.kind_of(), kind) << name;
        EXPECT_EQ(identity.packet_name(), name);
    }
    // Each entry's identity must lead back to its own index, so two kinds cannot share an
    // identity.
    for (packet_kind kind = 0; kind < packet_kind_count; ++kind)
        EXPECT_EQ(packet_kind_table[kind].identity().kind_of(), kind);
}

TEST(catalogue, knows_which_kinds_start_the_data) {
    EXPECT_EQ(data_start_kinds.count(), 24u);
    for (const packet_kind kind : {laser_shot::kind, line_start_up::kind, meas_start::kind, sbl_dg_header_hr::kind})
        EXPECT_TRUE(data_start_kinds[kind]) << kind;
    for (const packet_kind kind : {line_start::kind, frame_start::kind, meas_stop::kind, unknown_kind})
        EXPECT_FALSE(data_start_kinds[kind]) << kind;
}

TEST(catalogue, layouts_have_their_wire_sizes) {
    // Sizes are in bits because neither part has to fill whole words: 2386 bits are 74 words and
    // 18 bits.
    const struct {
        packet_kind kind;
        unsigned fixed_bits, element_bits;
    } cases[] = {
        {frame_stop::kind, 0, 0},         {laser_shot_2angles_hr::kind, 128, 0},
        {hk_rng_9::kind, 656, 0},         {firmware_3::kind, 3584, 0},
        {sbl_dg_filter::kind, 2386, 0},   {device_geometry_4::kind, 744, 128},
        {m_sequence_mta::kind, 16, 1},    {hk_uint64_param::kind, 0, 80},
        {ublox_lea5t_rxm::kind, 96, 192}, {trigger_debug_stattrig_table::kind, 4, 36},
    };
    for (const auto& [kind, fixed_bits, element_bits] : cases) {
        EXPECT_EQ(packet_layouts[kind].fixed_bits, fixed_bits) << kind;
        EXPECT_EQ(packet_layouts[kind].element_bits, element_bits) << kind;
    }
}

} // namespace
} // namespace beamio::test
