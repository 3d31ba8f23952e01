/*
 * Feeds hand-built packets to a receiver that logs its callbacks, and checks which handlers run
 * and in what order. One packet passes through the handler of its own version and then those of
 * the older versions of the same id. The remaining tests cut packets short, follow how header
 * packets assign the one-byte short ids, and encode packet headers and decode them again with the
 * same table.
 */
#include <support/expect.hpp>
#include <support/packets.hpp>

#include <beamio/packet/layout.hpp>

namespace beamio::test {
namespace {

using names = std::vector<std::string>;

// Logs two parallel lists: the identity announced by on_packet before a handler, and the name of
// the handler that then ran. The macro overrides the handler of each listed kind, so a kind added
// to that list is logged without a change here.
struct recorder : virtual basic_packets {
    names handled;
    std::vector<packet_id> steps;

    void on_packet(const packet_id& step, const packet_header&) override { steps.push_back(step); }
    void on_unknown(uint32_t id, uint32_t version, const uint32_t* begin, const uint32_t* end) override {
        handled.push_back(std::to_string(id) + "." + std::to_string(version) + " of " + std::to_string(end - begin));
    }
#define RECORD(name)                                                                                                   \
    void on_##name(const name&) override { handled.emplace_back(#name); }
    BEAMIO_FOR_EACH_PACKET_KIND(RECORD)
};

names handlers_of(const packets& stream) {
    recorder receiver;
    feed(receiver, stream);
    // Known or unknown, a handled packet must be announced exactly once per handler, which keeps
    // the two lists in step.
    EXPECT_EQ(receiver.steps.size(), receiver.handled.size());
    return receiver.handled;
}

// The three empty texts fill the fixed part of the header. Each entry then gives the version
// before the id, because the version lies in the lower half of the word.
words header_listing(const std::vector<packet_id>& identities) {
    values fields = {"", "", ""};
    for (const auto& [id, version] : identities)
        fields.insert(fields.end(), {version, id});
    return make<header>(fields);
}

TEST(dispatch, reaches_every_older_version_once) {
    EXPECT_THAT(handlers_of({make<hk_bat>()}), ElementsAre("hk_bat", "hk_pwr"));
    EXPECT_THAT(handlers_of({make_packet({42, 65535}, {})}), ElementsAre("echo"));
    EXPECT_THAT(handlers_of({make<datagram_separator>(), make_packet({65226, 3}, {})}),
                ElementsAre("datagram_separator", "datagram_separator"));
    EXPECT_THAT(handlers_of({{0xFFFFFFFE}, {0xFFFFFFFD, 0, 0}}), ElementsAre("void_data", "crc32_check"));
    // An unknown id is passed on with its payload length. A short id that no header has listed is
    // reported as id 0 with the short id as version, here 3.
    EXPECT_THAT(handlers_of({raw_packet({9, 7}, {1, 2}), {0xFFFFFF03}}), ElementsAre("9.7 of 2", "0.3 of 0"));

    recorder receiver;
    // Dropping one kind removes only its own step: the chain goes on from units_3 to units_1. The
    // first step keeps the version sent, 6, although the handler is that of units_4.
    receiver.wanted_kinds.reset(units_2::kind);
    feed(receiver, {make_packet({2, 6}, {})});
    EXPECT_THAT(receiver.handled, ElementsAre("units_4", "units_3", "units_1", "units"));
    EXPECT_EQ(receiver.steps, (std::vector<packet_id>{{2, 6}, {2, 3}, {2, 1}, {2, 0}}));
}

TEST(dispatch, refuses_every_truncation_of_every_kind_before_its_handler) {
    for (packet_kind kind = 1; kind < packet_kind_count; ++kind) {
        const packet_kind_entry& entry = packet_kind_table[kind];
        words packet = make_packet(entry.identity(), {});
        EXPECT_EQ(handlers_of({packet}).at(0), entry.name);
        // Extra words after a complete packet are allowed, so longer packets still reach their
        // handler.
        EXPECT_EQ(handlers_of({packet + words(3)}).at(0), entry.name);
        while (!packet.empty()) {
            packet.pop_back();
            // With two words left the identity is still readable, so a kind with a sequence
            // reports the sequence as cut. With fewer, the prefix itself is incomplete and the
            // general message applies.
            const bool in_sequence = packet.size() >= 2 && packet_layouts[kind].has_sequence();
            recorder receiver;
            EXPECT_FAILURE(feed(receiver, {packet}), std::range_error,
                           in_sequence ? "Missing data for sequence." : "Missing data for packet.");
            EXPECT_THAT(receiver.handled, IsEmpty());
        }
    }
}

TEST(dispatch, learns_short_ids_from_header_packets_only) {
    // A second header replaces the list, so short id 1 changes from 15 to 31, while header_ext
    // appends, making 32 short id 2. Short id 3 then has no entry.
    EXPECT_THAT(handlers_of({header_listing({{15, 0}, {17, 0}}),
                             {0xFFFFFF01},
                             header_listing({{31, 0}}),
                             make<header_ext>({0, 32}),
                             {0xFFFFFF01},
                             {0xFFFFFF02},
                             {0xFFFFFF03}}),
                ElementsAre("header", "frame_stop", "header", "header_ext", "meas_start", "line_stop", "0.3 of 0"));
}

TEST(packet_header, takes_the_shortest_form_and_decodes_again) {
    std::vector<packet_id> listed;
    for (uint32_t id = 1001; id <= 1300; ++id)
        listed.push_back({id, 4});
    const words announcement = header_listing(listed);
    short_id_table table;
    // The view starts after the two prefix words of the packet.
    table.learn(header(&announcement[2], announcement.data() + announcement.size()).id_list());

    // The table holds 252 of the 300 listed ids: 1252 gets the last short id, 0xFC, and 1253 needs
    // the long form, with the id in the upper half of the second word and the version in the
    // lower. The low bytes 0xFD and 0xFE are fixed for 50.0 and 65535.65535 only, so other
    // versions of those ids take the long form too.
    const std::pair<packet_id, words> cases[] = {
        {{1001, 4}, {0xFFFFFF01}},
        {{1252, 4}, {0xFFFFFFFC}},
        {{1253, 4}, {0xFFFFFFFF, 0x04E50004}},
        {{50, 0}, {0xFFFFFFFD}},
        {{50, 1}, {0xFFFFFFFF, 0x00320001}},
        {{65535, 65535}, {0xFFFFFFFE}},
        {{65535, 0}, {0xFFFFFFFF, 0xFFFF0000}},
    };
    for (const auto& [identity, prefix] : cases) {
        uint32_t buffer[max_prefix_words] = {};
        const packet_header written = encode_packet_header(identity, table, buffer, std::end(buffer));
        EXPECT_EQ(words(written.begin, written.data_begin), prefix);
        const packet_header read = decode_packet_header(buffer, std::end(buffer), table);
        EXPECT_EQ(packet_id(read), identity);
        EXPECT_EQ(read.data_begin, written.data_begin);
    }
}

} // namespace
} // namespace beamio::test
