/*
 * Checks how values are read from and written to packed words, from single bit fields up to whole
 * header records. Views work directly on the words they are given, so a test writes through a view
 * and then compares the payload itself. The payloads are chosen so that fields cross word borders
 * or share a word with bits that must stay as they are.
 */
#include <support/expect.hpp>
#include <support/packets.hpp>

#include <beamio/packet/header_record.hpp>

namespace beamio::test {
namespace {

// The view keeps pointing into the payload, which must therefore outlive it and not be resized
// while the view is in use. Without reading, a sequence grows as its elements are accessed.
template <class View>
View view_of(const words& payload, bool reading = true) {
    return View(payload.data(), payload.data() + payload.size(), reading);
}

TEST(bits, every_width_at_every_offset_agrees_with_a_bit_by_bit_copy) {
    const uint64_t pattern = 0xD1B54A32D192ED03;
    for (unsigned width = 1; width <= 64; ++width) {
        for (unsigned position = 0; position < 64; ++position) {
            // The buffer has just the words the field touches, and the filler shows whether bits
            // beside the field are kept.
            words actual(words_for(position + width), 0x5A5A5A5A);
            words expected = actual;
            for (unsigned bit = 0; bit < width; ++bit) {
                uint32_t& word = expected[(position + bit) / 32];
                const uint32_t mask = 1u << (position + bit) % 32;
                word = pattern >> bit & 1 ? word | mask : word & ~mask;
            }
            put_raw_bits(pattern, actual.data(), position, width);
            ASSERT_EQ(actual, expected) << width << " bits at " << position;
            // The two shifts clear the bits above the width. Width starts at 1, so the shift stays
            // below 64, as the language requires.
            ASSERT_EQ(get_raw_bits(actual.data(), position, width), pattern << (64 - width) >> (64 - width));
        }
    }
}

TEST(bits, values_take_their_sign_and_form_from_the_type) {
    // From bit 30, the five bits are two from the first word and three from the second. Only the
    // topmost is set, which is 16 unsigned and -16 signed.
    const uint32_t straddling[] = {0, 0b100};
    EXPECT_EQ((get_bits<int8_t, 5>(straddling, 30)), -16);
    EXPECT_EQ((get_bits<uint8_t, 5>(straddling, 30)), 16);
    // 1.5f is 0x3FC00000, here moved up by eight bits across the word border.
    const uint32_t one_and_a_half[] = {0xC0000000, 0x3F};
    EXPECT_EQ((get_bits<float, 32>(one_and_a_half, 8)), 1.5f);
}

TEST(views, read_and_write_fields_around_reserved_bits) {
    words payload = {1, 2, 0x123456AB, 7};
    const auto shot = view_of<laser_shot_2angles_hr>(payload);
    EXPECT_EQ(shot.systime_hr(), 0x200000001u);
    EXPECT_EQ(shot.line_count(), 0x123456u);
    EXPECT_EQ(shot.end(), payload.data() + 4);
    // The field is the upper 24 bits of its word: the excess 0xFF is dropped and the low byte 0xAB
    // survives.
    view_of<laser_shot_2angles_hr>(payload).line_count() = 0xFFABCDEF;
    EXPECT_THAT(payload, ElementsAre(1, 2, 0xABCDEFAB, 7));
}

TEST(views, arrays_and_elements_may_straddle_words) {
    // The three 24-bit values fill the last 72 bits. The first takes 0xFE from the fourth word and
    // 0xFFFF from the fifth, giving 0xFFFFFE, or -2.
    const words stamped = {0, 0, 0, 0xFE000000, 0x0001FFFF, 0x80000000};
    const auto direction = view_of<laser_shot_utctime_origin_direction>(stamped).direction();
    EXPECT_THAT((std::array{direction[0], direction[1], direction[2]}), ElementsAre(-2, 1, -8388608));

    // After 4 fixed bits, 92 bits remain for elements of 36 bits. Two fit, and the 20 set bits
    // left over must not count as a third.
    const words triggers = {0x02000013, 0x60000500, 0xFFFFF000};
    const auto table = view_of<trigger_debug_stattrig_table>(triggers);
    ASSERT_EQ(table.elements.size(), 2u);
    EXPECT_EQ(table.elements[0].field_2(), 2);
    EXPECT_EQ(table.elements[1].field_1(), 5u);
    EXPECT_EQ(table.elements[1].field_2(), 6);
}

TEST(views, a_sequence_being_written_ends_after_the_last_element_accessed) {
    words payload(5);
    EXPECT_EQ(view_of<fp_table>(payload).end(), payload.data() + 5);
    auto table = view_of<fp_table>(payload, false);
    EXPECT_EQ(table.elements.size(), 3u);
    // Nothing has been accessed yet, so only the two fixed words count, although there is room for
    // three elements. Touching element 1 also takes in element 0 before it.
    EXPECT_EQ(table.end(), payload.data() + 2);
    table.elements[1].field_1() = -1;
    EXPECT_EQ(table.end(), payload.data() + 4);
    EXPECT_THAT(payload, ElementsAre(0, 0, 0, 0xFFFFFFFF, 0));
}

TEST(header_record, copies_texts_byte_for_byte_and_at_most_254_entries) {
    // The X after the terminator of the first text must survive copying though str() stops before
    // it, and the serial fills all its 16 bytes with no terminator.
    words payload = {0x00434241, 0x58, 0, 0, 0, 0, 0, 0, 0x61616161, 0x61616161, 0x61616161, 0x62616161, 0x002A0001};
    const auto view = view_of<header>(payload);
    EXPECT_EQ(view.type_id().str(), "ABC");
    EXPECT_EQ(view.serial().str(), "aaaaaaaaaaaaaaab");

    const header_record record(view);
    EXPECT_EQ(record.id_list[0].id, 42);
    words copy(20);
    auto target = view_of<header>(copy, false);
    record.store(target);
    EXPECT_EQ(words(target.data(), target.end()), payload);

    // Twelve words of text, then one word per entry: 254 entries pass and one more throws.
    payload.resize(12 + 254);
    EXPECT_EQ(header_record(view_of<header>(payload)).count, 254u);
    payload.push_back(0);
    EXPECT_THROW(header_record{view_of<header>(payload)}, std::range_error);
}

} // namespace
} // namespace beamio::test
