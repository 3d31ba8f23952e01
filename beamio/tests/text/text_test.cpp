/*
 * Checks that packets turn into text and back without change, in the normal mode with names and
 * brackets and in the flat mode with bare numbers. Two helpers carry most of this: one writes a
 * long-form packet to a string, the other reads a string into a long-form packet or nothing.
 * Comparing their results covers fixed texts, generated packets, loosely spaced and faulty input,
 * and capacity limits. The last tests use the streams directly, for short payloads and for the
 * effect on the stream's own format.
 */
#include <support/expect.hpp>
#include <support/packets.hpp>

#include <beamio/text/packet_text.hpp>

#include <optional>
#include <sstream>

namespace beamio::test {
namespace {

enum mode { normal, flat };

// Word 0 is skipped, word 1 holds the id above the version, and the payload starts at word 2:
// 0x000A0007 is id 10, version 7.
std::string written(const words& long_form, mode how) {
    const packet_id identity{long_form[1] >> 16, long_form[1] & 0xFFFF};
    std::ostringstream out;
    if (how == flat)
        out << flat_mode;
    EXPECT_TRUE(write_payload(long_form.data() + 2, long_form.data() + long_form.size(), identity.id, identity.version,
                              out << identity));
    return out.str();
}

/// The packet with a long-form prefix; nothing when the read fails.
std::optional<words> parsed(const std::string& text, mode how, const char* ending = "\n") {
    std::istringstream in(text + ending);
    if (how == flat)
        in >> flat_mode;
    packet_id identity;
    // Starts with content, so that the check after a failed read proves it was cleared.
    packet result({7, 7}, {7});
    if (in >> identity >> result)
        return raw_packet(result.identity(), {result.begin, result.end});
    EXPECT_TRUE(result.identity() == packet_id{} && !result.begin && result.words.empty()) << text;
    return std::nullopt;
}

// Each text in the table is written from its packet and read back to it. Small fields come from
// the low end of a word: 0x70241 gives 65 and 2 from its two low bytes, then 1 from bit 16 and 3
// from the two bits above. Characters do too: 0x2C227D7B is an opening brace, a closing brace, a
// quote and a comma.
TEST(text, has_a_fixed_form_in_both_modes) {
    const std::string one = "1.0000000000000000e+00", zero = "0.0000000000000000e+00";
    const std::string x = one + ", " + zero + ", " + zero, y = zero + ", " + one + ", " + zero;
    const struct {
        words packet;
        std::string normal, flat;
    } cases[] = {
        {raw_packet({10, 7}, {123, 456, 789}), "laser_shot_2angles (10.7), 123, 456, 789", "10, 7, 123, 456, 789"},
        {raw_packet({15, 0}), "frame_stop (15.0)", "15, 0"},
        {raw_packet({9999, 0}, {1, 0, 0x12AB}), "unknown (9999.0), 0x1, 0, 0x12ab", "9999, 0, 0x1, 0, 0x12ab"},
        {raw_packet({6, 0}, {0x3F800000, 0, 0, 0, 0x3F800000, 0}),
         "inclination_device (6.0), [ " + x + " ], [ " + y + " ]", "6, 0, " + x + ", " + y},
        {raw_packet({104, 0}, {0x3DCCCCCD, 0xFFFC0003}), "arange_table (104.0), 1.0000000149011612e-01, [{3}, {-4}]",
         "104, 0, 1.0000000149011612e-01, 3, -4"},
        {raw_packet({56, 0}, {0x70241}), "channel_combination_table (56.0), [{65, 2, 1, 3}]", "56, 0, 65, 2, 1, 3"},
        {raw_packet({70, 0}, {~0u, ~0u, 1, 0}), "pps_sync_hr (70.0), 18446744073709551615, 1",
         "70, 0, 18446744073709551615, 1"},
        {raw_packet({119, 0}, {2, 0x2C227D7B}), R"(kzp_parameters (119.0), 2, [{{}, {}}, {"}, {,}])",
         R"(119, 0, 2, {, }, ", ,)"},
        {make<header>({"a, b", "", "sixteen letters!", 2, 1}),
         R"(header (1.0), "a, b", "", "sixteen letters!", [{2, 1}])", R"(1, 0, "a, b", "", "sixteen letters!", 2, 1)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.packet, normal), c.normal);
        EXPECT_EQ(written(c.packet, flat), c.flat);
        EXPECT_EQ(parsed(c.normal, normal), c.packet) << c.normal;
        EXPECT_EQ(parsed(c.flat, flat), c.packet) << c.flat;
    }
    // These stand outside the table because the flat text of an empty sequence does not read back.
    EXPECT_EQ(written(raw_packet({58, 0}, {7}), normal), "blob_uint32 (58.0), 7, []");
    EXPECT_EQ(written(raw_packet({58, 0}, {7}), flat), "58, 0, 7, ");
}

TEST(text, every_kind_reads_back_as_written) {
    double next = 0;
    const auto add_values = [&](values& to, std::span<const field_layout> fields) {
        for (const field_layout& field : fields) {
            // A character field with a length takes one string, here with the text form's own
            // separators in it. Other fields take one value per entry, and length 0 counts as one.
            const bool is_character = field.type == field_type::character;
            if (is_character && field.length > 0)
                to.emplace_back("t, [x]");
            else
                for (size_t i = 0; i < std::max<size_t>(field.length, 1); ++i)
                    to.emplace_back(is_character ? 'k' : 1234567.89 * std::sin(++next));
        }
    };
    for (packet_kind kind = 1; kind < packet_kind_count; ++kind) {
        const packet_layout& layout = packet_layouts[kind];
        values fields;
        add_values(fields, layout.fields);
        for (int element = 0; element < 3; ++element)
            add_values(fields, layout.element_fields);
        const words packet = make_packet(packet_kind_table[kind].identity(), fields);
        for (const mode how : {normal, flat})
            EXPECT_EQ(parsed(written(packet, how), how), packet) << written(packet, how);
    }
}

// Odd spacing, a plus sign and a missing 0x are accepted. In crc32_header 300 is stored as 44, its
// low byte, and -1 as 0xFFFF. In flat mode a blank before a comma ends the sequence, so of "1 , 2"
// the 1 remains.
TEST(text, reading_is_lenient_where_nothing_is_lost) {
    const struct {
        mode how;
        const char* text;
        words packet;
    } cases[] = {
        {normal, "blob_uint32 ( 58 . 0 ),+7,[ {1}{ 2 },{3} ]", raw_packet({58, 0}, {7, 1, 2, 3})},
        {normal, "packed_sdf (108.0), []", raw_packet({108, 0})},
        {normal, "unknown (13.0), 0x7, 1f", raw_packet({13, 0}, {7, 0x1F})},
        {normal, "crc32_header (49.0), 300, [{-1, 2}]", raw_packet({49, 0}, {44, 0x2FFFF})},
        {flat, "58, 0, 7, 1 , 2", raw_packet({58, 0}, {7, 1})},
        {flat, "13, 0, 7, 8, 9", raw_packet({13, 0}, {7, 8})},
        {flat, "119, 0, 2,a,   b", raw_packet({119, 0}, {2, 0x6261})},
    };
    for (const auto& [how, text, packet] : cases)
        EXPECT_EQ(parsed(text, how), packet) << text;
}

TEST(text, reading_fails_on_faulty_texts) {
    for (const char* text :
         {"header(1.0)", "atmosphere (27.9), 1, 2, 3, 4", "counter_sync (13.0), 1", "counter_sync (13.0), 1.5, 2",
          "context_end (21.1), 70000, 0", "receiver_geometry (147.0), nan", "receiver_geometry (147.0), 1e39",
          "gravity_socs (145.0), 1, 2, [1, 2]", "gravity_socs (145.0), 1, 2, 1, 2, 3",
          "blob_uint32 (58.0), 7, [{1} ,{2}]", R"(header (1.0), "seventeen letters", "", "", [])",
          "kzp_parameters (119.0), 1, [{ }]", "unknown (9.0), 0x123456789", "unknown (9.0)"})
        EXPECT_FALSE(parsed(text, normal)) << text;
    for (const char* text :
         {"58, 0, 7, ", "145, 0, 1, 2, [1, 2, 3]", "119, 0, 2,  , A", "119, 0, 2, \t, A", "119, 0, 1,  \n15, 0"})
        EXPECT_FALSE(parsed(text, flat)) << text;
    EXPECT_FALSE(parsed("13, 0, 7, 8", flat, ""));
    EXPECT_TRUE(parsed("frame_stop (15.0)", normal, ""));
}

TEST(text, a_sequence_ends_at_its_capacity) {
    std::string text = "104, 0, 1";
    for (int element = 0; element < 258; ++element)
        text += ", 5";
    // The 258 elements take a half word each, 129 words. With the leading value that makes 130
    // payload words, behind two words of prefix. One more element fails.
    EXPECT_EQ(parsed(text, flat).value().size(), 2u + 130);
    EXPECT_FALSE(parsed(text + ", 5", flat));
}

TEST(text, a_short_payload_is_refused_before_anything_is_written) {
    std::ostringstream out;
    const words one(1);
    EXPECT_FAILURE(write_payload(one.data(), one.data() + 1, 13, 0, out), std::range_error, "Missing data for packet.");
    EXPECT_FAILURE(write_payload(one.data(), one.data() + 1, 68, 0, out), std::range_error,
                   "Missing data for sequence.");
    EXPECT_EQ(out.str(), "");
}

TEST(text, views_have_operators_that_leave_the_stream_format_alone) {
    words payload(4);
    blob_uint32 view(payload.data(), payload.data() + 4, false);
    // The text starts with a comma because a view reads what follows the identity. One value and
    // one element fill two of the four words, and end() moves there.
    std::istringstream(", 17, [{18}]\n") >> view;
    EXPECT_EQ(view.end(), payload.data() + 2);

    std::ostringstream out;
    out.precision(3);
    out << std::hex << std::fixed << packet_id{58, 0} << view << ' ' << 17 << ' ' << 0.5;
    // 17 prints as decimal inside the view and as 11 after it, so hex, fixed and the precision
    // survive.
    EXPECT_EQ(out.str(), "blob_uint32 (58.0), 17, [{18}] 11 0.500");
    EXPECT_EQ(out.iword(id_slot), 58);
    out.setstate(std::ios_base::failbit);
    // A failed stream ignores the insertion, so the slot keeps 58.
    EXPECT_EQ((out << packet_id{3, 0}).iword(id_slot), 58);
}

} // namespace
} // namespace beamio::test
