#include <beamio/filter/replace_parameters.hpp>

#include <support/expect.hpp>
#include <support/scans.hpp>
#include <support/streams.hpp>

namespace beamio::test {
namespace {

const words head = make<header>({"TYPE", "BUILD", "S 01"});
const words air = make<atmosphere>({1.5, 2, 3, 4});
const words tilt = make<inclination_static>({7});
const words data_start = make<line_start_up>();

/// An entry of "packets". Either half may be empty.
std::string entry(const std::string& existing, const std::string& replacement = "") {
    const std::string new_packet = R"("new_packet": {)" + replacement + '}';
    return existing.empty() ? '{' + new_packet + '}'
                            : R"({"existing_packet_identification": {)" + existing + "}, " + new_packet + '}';
}

std::string side_file(const std::string& entries, const std::string& verification = "") {
    return R"({"file_verification": [)" + verification + R"(], "packets": [)" + entries + "]}";
}

const std::string any_air = R"("ID": [27, -1], "contentID": [])";
const std::string any_head = R"("ID": [1, 0], "contentID": [])";
const std::string new_sync = R"("ID": [13, 0], "content": [5, "6"])";
const words sync = make<counter_sync>({5, 6});

std::shared_ptr<memory_rconnection> source_of(const std::string& bytes, const std::string& text,
                                              size_t piece = SIZE_MAX) {
    auto source = std::make_shared<memory_rconnection>(bytes, piece);
    source->set_override_text(text);
    return source;
}

packets filtered(const packets& stream, const std::string& text) {
    decoder_kzpmarker decoder(source_of(recording(stream), text), 1024, 340, true);
    return decode_all(decoder);
}

TEST(override, replaces_drops_and_appends_in_the_header_section) {
    const words closing = make<context_end>({0, 1});
    const std::string verify_serial = R"({"ID": [1, 0], "contentID": [[2, "S01"], [-1, "ignored"]]})";
    const struct {
        const char* what;
        packets input;
        std::string text;
        packets output;
    } cases[] = {
        {"nothing", {head, air, data_start}, "{}", {head, air, data_start}},
        {"replace once",
         {head, air, air, data_start},
         side_file(entry(any_air, new_sync)),
         {head, sync, air, data_start}},
        {"drop by content",
         {head, air, tilt, data_start},
         side_file(entry(R"("ID": [27, 0], "contentID": [[0, 1.5]])") + ',' +
                   entry(R"("ID": [79, 0], "contentID": [[0, 7]])")),
         {head, air, data_start}},
        {"append what did not match",
         {head, make<line_start>(), data_start, air},
         side_file(entry(any_air, new_sync)),
         {head, make<line_start>(), sync, data_start, air}},
        {"stop at the header's own end",
         {head, raw_packet({21, 1}, {5, 9}), closing + words{9}, air},
         side_file(entry(any_air, new_sync)),
         {head, raw_packet({21, 1}, {5}), sync, closing, air}},
        {"no appending without a stop", {head, tilt}, side_file(entry("", new_sync)), {head, tilt}},
        {"verified", {head, air, data_start}, side_file(entry(any_air), verify_serial), {head, data_start}},
        {"not verified",
         {make<header>(), air, data_start},
         side_file(entry(any_air, new_sync), verify_serial),
         {make<header>(), air, data_start}},
        {"passing packets are counted",
         {head, tilt, air, tilt, air, data_start},
         side_file(entry(any_air), R"({"ID": [79, 0], "contentID": []}, {"ID": [5, 0]})"),
         {head, tilt, air, tilt, data_start}},
        {"a new header brings its ids",
         {head, air, data_start},
         side_file(entry(any_head, R"("ID": [1, 0], "content": ["TYPE", "nan", "S 01", 0, 24])")),
         {make<header>({"TYPE", "nan", "S 01", 0, 24}), air, {0xFFFFFF01}}},
        {"every header section",
         {head, air, data_start, head, air, data_start},
         side_file(entry(any_air)),
         {head, data_start, head, data_start}},
    };
    for (const auto& [what, input, text, output] : cases)
        EXPECT_EQ(filtered(input, text), output) << what;
}

TEST(override, passes_packets_of_any_size_that_a_decoder_takes) {
    // The filter's output area once held 0x10000 words, prefix included, and its ring as many, escapes included.
    // The last packet needs the largest ring that a decoder grows to, 684 * 1024 words, and so a large one before it.
    constexpr uint32_t no_escape = UINT32_MAX;
    const std::vector<std::pair<size_t, uint32_t>> cases[] = {
        {{65'534, no_escape}},
        {{65'535, no_escape}},
        {{40'000, 1}},
        {{349'000, no_escape}, {100'000, no_escape}, {600'000, no_escape}}};
    for (const auto& sizes : cases) {
        packets stream = {head};
        for (const auto& [size, escape_every] : sizes) {
            words payload(size);
            for (uint32_t i = 0; i < size; ++i)
                payload[i] = i % escape_every == 0 ? 0xFFFFFFFF - i % 256 : i;
            stream.push_back(raw_packet({9, 0}, payload));
        }
        stream = stream + packets{air, data_start};
        EXPECT_TRUE(filtered(stream, "") == stream) << sizes.front().first;
        EXPECT_TRUE(filtered(stream, "{}") == stream) << sizes.front().first;
    }
}

TEST(override, reports_faults) {
    const std::string new_head = R"("ID": [1, 0], "content": ["TYPE", "", "other"])";
    const std::string too_short = R"("ID": [13, 0], "content": [5])";
    const std::pair<std::string, const char*> cases[] = {
        {std::string(20'000, '['), "too deeply nested"},
        {side_file("", "{}"), "No such node (ID)"},
        {side_file("", R"({"ID": []})"), "empty ID"},
        {side_file("", R"({"ID": [1, 0], "contentID": [[]]})"), "empty contentID"},
        {side_file(entry(R"("ID": [27, 0], "contentID": [[0, "no"], [4, "x"]])")), "error: bad contentID in qzv file"},
        {side_file(entry(any_air, R"("ID": [9, 0])")), "error: unknown id for new packet in qzv file"},
        {side_file(entry("", new_head)), "error: cannot append a new header packet"},
        {side_file(entry(any_air, new_head)), "error: cannot replace arbitrary package with a header package"},
        {side_file(entry(any_head, new_head)), "error: cannot modify serial number or instrument type"},
        {side_file(entry(any_air, too_short)), "override: content does not match packet id"},
        {side_file(entry("", too_short)), "kzp_ostream: id mismatch: expected 13.0 got 0.0"},
    };
    for (const auto& fault : cases)
        EXPECT_FAILURE(filtered({head, air, data_start}, fault.first), std::runtime_error, HasSubstr(fault.second));
    EXPECT_FAILURE(filtered({head, raw_packet({21, 1})}, "{}"), std::range_error, "Missing data for packet.");
    EXPECT_FAILURE(filtered({head, raw_packet({21, 2}, {0})}, "{}"), std::runtime_error,
                   "kzp_istream: id mismatch: expected 21.1 got 21.2");
}

TEST(override, refuses_members_of_the_wrong_type_before_any_packet_is_read) {
    // No packet passes the verification of most of these, so the filter would never reach the faulty member.
    const std::string unverified = R"("file_verification": [{"ID": [5, 0], "contentID": []}])";
    const auto with_entry = [&](const std::string& entry) {
        return '{' + unverified + R"(, "packets": [)" + entry + "]}";
    };
    const std::pair<std::string, const char*> cases[] = {
        {R"({"file_verification": "S9999"})", "file_verification in qzv file is not an array"},
        {R"({"file_verification": 5})", "file_verification in qzv file is not an array"},
        {R"({"file_verification": {"ID": [1, 0], "contentID": []}})", "file_verification in qzv file is not an array"},
        {R"({"file_verification": [{"ID": [1, 0], "contentID": []}, [1, 0]]})",
         "file_verification[1] in qzv file is not an object"},
        {R"({"file_verification": [{"ID": 1, "contentID": []}]})",
         "file_verification[0].ID in qzv file is not an array"},
        {R"({"file_verification": [{"ID": [1, 0], "contentID": "xyz"}]})",
         "file_verification[0].contentID in qzv file is not an array"},
        {R"({"file_verification": [{"ID": [1, 0], "contentID": [[2, "S 01"], "xyz"]}]})",
         "file_verification[0].contentID[1] in qzv file is not an array"},
        {R"([{"packets": []}])", "top level in qzv file is not an object"},
        {R"("abc")", "top level in qzv file is not an object"},
        {'{' + unverified + R"(, "packets": "abc"})", "packets in qzv file is not an array"},
        {with_entry(entry(any_air) + ", 5"), "packets[1] in qzv file is not an object"},
        {with_entry(R"({"existing_packet_identification": "x"})"),
         "packets[0].existing_packet_identification in qzv file is not an object"},
        {with_entry(entry(R"("ID": "27", "contentID": [])")),
         "packets[0].existing_packet_identification.ID in qzv file is not an array"},
        {with_entry(entry(R"("ID": [27, 0], "contentID": "xyz")")),
         "packets[0].existing_packet_identification.contentID in qzv file is not an array"},
        {with_entry(entry(R"("ID": [27, 0], "contentID": [[0, "x"], 0])")),
         "packets[0].existing_packet_identification.contentID[1] in qzv file is not an array"},
        {with_entry(R"({"new_packet": "x"})"), "packets[0].new_packet in qzv file is not an object"},
        {with_entry(R"({"new_packet": [13, 0]})"), "packets[0].new_packet in qzv file is not an object"},
        {with_entry(entry(any_air, R"("ID": 13, "content": [5, 6])")),
         "packets[0].new_packet.ID in qzv file is not an array"},
        {with_entry(entry(any_air, R"("ID": [13, 0], "content": "56")")),
         "packets[0].new_packet.content in qzv file is not an array"},
        {with_entry(entry("", R"("ID": [1, 0], "content": ["TYPE", [1, 2], "S 01"])")),
         "packets[0].new_packet.content[1] in qzv file is not a number or a text"},
        {with_entry(entry("", R"("ID": [1, 0], "content": ["TYPE", {"a": 1}, "S 01"])")),
         "packets[0].new_packet.content[1] in qzv file is not a number or a text"},
        {with_entry(entry("", R"("ID": [1, 0], "content": ["TYPE", null, "S 01"])")),
         "packets[0].new_packet.content[1] in qzv file is not a number or a text"},
        {with_entry(entry("", R"("ID": [13, 0], "content": [5, true])")),
         "packets[0].new_packet.content[1] in qzv file is not a number or a text"},
    };
    for (const auto& [text, message] : cases) {
        decoder_kzpmarker decoder(source_of(recording({head, air, data_start}), text), 1024, 340, true);
        basic_buffer area;
        EXPECT_FAILURE(decoder.read(area), std::runtime_error, std::string("error: ") + message) << text;
    }
}

TEST(override, refuses_identification_elements_that_are_neither_numbers_nor_texts) {
    // The reader gives null as the text "null", and an array or an object as an element with children.
    const std::pair<std::string, const char*> identifications[] = {
        {R"("ID": [1, null], "contentID": [])", "ID[1]"},
        {R"("ID": [[1], 0], "contentID": [])", "ID[0]"},
        {R"("ID": [1, 0], "contentID": [[[2], "S0001"]])", "contentID[0][0]"},
        {R"("ID": [1, 0], "contentID": [[2, {"a": 1}]])", "contentID[0][1]"},
    };
    for (const auto& [identification, element] : identifications) {
        const std::pair<std::string, std::string> placed[] = {
            {side_file("", '{' + identification + '}'), "file_verification[0]."},
            {side_file(entry(identification)), "packets[0].existing_packet_identification."},
        };
        for (const auto& [text, place] : placed) {
            decoder_kzpmarker decoder(source_of(recording({head, air, data_start}), text), 1024, 340, true);
            basic_buffer area;
            EXPECT_FAILURE(decoder.read(area), std::runtime_error,
                           "error: " + place + element + " in qzv file is not a number or a text");
        }
    }
}

TEST(override, refuses_a_side_file_that_takes_the_header_away_before_writing_any_of_it) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "drops the header packet"},
        {new_sync, "replaces the header packet by a packet of kind counter_sync"},
        {R"("ID": [27, 0], "content": [1.5, 2, 3, 4])", "replaces the header packet by a packet of kind atmosphere"},
    };
    for (const auto& [replacement, what] : cases) {
        const std::string text = side_file(entry(any_air, new_sync) + ',' + entry(any_head, replacement));
        const std::string message =
            "error: packets[1] in qzv file " + what + "; the header section must begin with a header packet";
        for (const packets& stream : {packets{head, air, data_start}, packets{head}}) {
            std::vector<char> output;
            EXPECT_FAILURE(replace_parameters(std::make_shared<memory_rconnection>(framed(stream)),
                                              std::make_shared<mem_wconnection>(output), text),
                           std::runtime_error, message);
            EXPECT_THAT(output, IsEmpty()) << what;
            EXPECT_FAILURE(filtered(stream, text), std::runtime_error, message);
        }
    }
}

TEST(override, refuses_a_new_packet_longer_than_its_kind_takes_before_building_it) {
    // A scan_segments_fov packet holds at most 3 elements of 3 values.
    const auto values = [](size_t count) {
        std::string list = "1";
        for (size_t i = 1; i < count; ++i)
            list += ", 1";
        return list;
    };
    const std::string segments = R"("ID": [105, 0], "content": [)";
    EXPECT_EQ(filtered({head, air, data_start}, side_file(entry(any_air, segments + values(9) + ']'))),
              (packets{head, make<scan_segments_fov>({1, 1, 1, 1, 1, 1, 1, 1, 1}), data_start}));
    const std::pair<std::string, const char*> cases[] = {
        {entry(any_air, segments + values(10) + ']'),
         "packets[0].new_packet.content in qzv file has 10 values; a scan_segments_fov packet takes at most 9"},
        {entry(any_air, new_sync) + ',' + entry("", segments + values(13) + ']'),
         "packets[1].new_packet.content in qzv file has 13 values; a scan_segments_fov packet takes at most 9"},
    };
    for (const auto& fault : cases)
        EXPECT_FAILURE(filtered({head, air, data_start}, side_file(fault.first)), std::runtime_error,
                       std::string("error: ") + fault.second);
}

TEST(override, refuses_a_header_section_longer_than_it_may_hold) {
    const std::string section = framed({head, air, data_start});
    const auto filter = [&](size_t bound) {
        std::vector<char> output;
        replace_parameters(std::make_shared<memory_rconnection>(section), std::make_shared<mem_wconnection>(output),
                           "{}", bound);
        return std::string(output.begin(), output.end());
    };
    EXPECT_EQ(filter(section.size()), section);
    EXPECT_FAILURE(filter(section.size() - 1), std::runtime_error,
                   "error: header section longer than " + std::to_string(section.size() - 1) +
                       " bytes, too long for a qzv file");
}

TEST(override, refuses_values_that_their_fields_cannot_hold_before_any_packet_is_read) {
    const auto new_head = [](const std::string& build) {
        return entry(any_head, R"("ID": [1, 0], "content": ["TYPE", )" + build + R"(, "S 01"])");
    };
    const struct {
        std::string entries;
        const char* value_and_place;
        const char* type;
    } cases[] = {
        {entry("", R"("ID": [50, 0], "content": [300, 1, 2])"), "300 of packets[0].new_packet.content[0]", "u8"},
        {entry(any_air, R"("ID": [13, 0], "content": [5, 6.7])"), "6.7 of packets[0].new_packet.content[1]", "u32"},
        {entry("", R"("ID": [119, 0], "content": [2, "a", "b"])"), "a of packets[0].new_packet.content[1]", "c"},
        {entry(any_air, R"("ID": [27, 65536], "content": [1, 2, 3, 4, 5, 6, 7, 8, 9])"),
         "65536 of packets[0].new_packet.ID", "u16"},
        {entry("", R"("ID": [27, -1], "content": [1, 2, 3, 4])"), "-1 of packets[0].new_packet.ID", "u16"},
        {entry("", R"("ID": [13, 0], "content": [-1, 0])"), "-1 of packets[0].new_packet.content[0]", "u32"},
        {entry("", R"("ID": [13, 0], "content": ["x", 0])"), "x of packets[0].new_packet.content[0]", "u32"},
        {entry("", R"("ID": [13, 0], "content": [1e3, 0])"), "1e3 of packets[0].new_packet.content[0]", "u32"},
        {entry("", R"("ID": [104, 0], "content": [0.25, -32769])"), "-32769 of packets[0].new_packet.content[1]",
         "s16"},
        {entry("", R"("ID": [104, 0], "content": [0.25, 1, 32768])"), "32768 of packets[0].new_packet.content[2]",
         "s16"},
        {entry("", R"("ID": [56, 0], "content": [1, 2, 2, 0])"), "2 of packets[0].new_packet.content[2]", "u1"},
        {entry("", R"("ID": [122, 0], "content": [18446744073709551616, 0, 0, 0, 0])"),
         "18446744073709551616 of packets[0].new_packet.content[0]", "u64"},
        {new_head(R"("a\"b")"), R"(a"b of packets[0].new_packet.content[1])", "c[16]"},
        {new_head(R"("BUILD67890123456X")"), "BUILD67890123456X of packets[0].new_packet.content[1]", "c[16]"},
        {new_head("12345"), "12345 of packets[0].new_packet.content[1]", "c[16]"},
        {entry(any_air, new_sync) + ',' + entry("", R"("ID": [50, 0], "content": [1, 16777216, 2])"),
         "16777216 of packets[1].new_packet.content[1]", "u24"},
    };
    for (const auto& [entries, value_and_place, type] : cases) {
        decoder_kzpmarker decoder(source_of(recording({head, air, data_start}), side_file(entries)), 1024, 340, true);
        basic_buffer area;
        EXPECT_FAILURE(decoder.read(area), std::runtime_error,
                       std::string("error: value ") + value_and_place + " in qzv file does not fit " + type);
    }
}

TEST(override, takes_values_that_fit_their_fields) {
    const std::pair<std::string, words> cases[] = {
        {entry(any_air, R"("ID": [50, 0], "content": [255, 16777215, 4294967295])"),
         words{0xFFFFFFFD, 0xFFFFFFFF, 0xFFFFFFFF}}, // in the short form of its own
        {entry(any_air, R"("ID": [13, 0], "content": ["+007", "-0"])"), make<counter_sync>({7, 0})},
        {entry(any_air, R"("ID": [104, 0], "content": [0.25, -32768, 32767])"),
         make<arange_table>({0.25, -32768, 32767})},
        {entry(any_air, R"("ID": [56, 0], "content": [0, 255, 1, 32767])"),
         make<channel_combination_table>({0, 255, 1, 32767})},
        {entry(any_air, R"("ID": [122, 0], "content": [18446744073709551615, 1, 2, 3, 4])"),
         raw_packet({122, 0}, {0xFFFFFFFF, 0xFFFFFFFF, 1, 2, 3, 4})},
        {entry(any_air, R"("ID": [119, 0], "content": [2, "5", 7])"), parameters_packet("57")},
        {entry(any_air, R"("ID": [27, 65535], "content": [1, 2, 3, 4, 5, 6, 7, 8, 9])"),
         make_packet({27, 65535}, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
    };
    for (const auto& [text, replacement] : cases)
        EXPECT_EQ(filtered({head, air, data_start}, side_file(text)), (packets{head, replacement, data_start})) << text;

    const std::string new_head = R"("ID": [1, 0], "content": ["TYPE", "BUILD67890123456", "S 01", 65535, 65535])";
    EXPECT_EQ(filtered({head, air, data_start}, side_file(entry(any_head, new_head))),
              (packets{make<header>({"TYPE", "BUILD67890123456", "S 01", 65535, 65535}), air, data_start}));
}

TEST(override, starts_only_at_an_aligned_header_and_keeps_what_came_before_a_fault) {
    const std::string marker(4, '\xFF'), header_bytes = framed({head});
    for (const std::string& bytes : {"ab" + header_bytes, marker + header_bytes})
        EXPECT_EQ(read_all(*source_of(bytes, "no JSON")), bytes);

    const auto source = source_of("abcd" + marker + marker + header_bytes, "no JSON");
    EXPECT_EQ(read_once(*source), "abcd" + marker + marker + header_bytes.substr(0, 8));
    EXPECT_FAILURE(read_once(*source), std::runtime_error, HasSubstr("expected"));
}

TEST(override, a_side_file_changes_the_geometry_of_a_recording_and_no_later_byte) {
    const temporary_folder folder;
    const packets shots = sent_as(form::plain, sweep(300)) + packets{make<laser_shot_2angles>({99999, 450, 0})};
    const std::string path = folder.write("scan.kzp", recording(measurement(shots)));
    folder.write(
        "scan.override.qzv",
        side_file(entry(R"("ID": [4, 0], "contentID": [])",
                        R"("ID": [4, 0], "content": [0, 2, 0,  0, 0, -1,  0, 0, 0,  0, 1, 0,  0, 1,  1, 0, 0, 0])")));

    for (const size_t piece : {1u, 3u, 1001u, 100'000u}) {
        const std::string bytes = read_all(*std::shared_ptr(basic_rconnection::create(path)), piece);
        EXPECT_THAT(bytes, EndsWith(framed(shots + packets{make<meas_stop>()})));
        decoder_kzpmarker decoder(std::make_shared<memory_rconnection>(bytes), 1024, 340, true);
        collector cloud;
        feed(cloud, decode_all(decoder));
        ASSERT_EQ(cloud.shots.size(), 301u);
        EXPECT_THAT(cloud.shots.back().origin, is_near({0, 2, 0}));
        EXPECT_THAT(cloud.shots.back().direction, is_near({-1, 0, 0}));
    }

    folder.write("scan.qzv", "{}");
    EXPECT_EQ(read_all(*std::shared_ptr(basic_rconnection::create(path))), recording(measurement(shots)));
    folder.write("scan.qzv", "[1, 2,]");
    EXPECT_FAILURE(read_all(*std::shared_ptr(basic_rconnection::create(path))), std::runtime_error,
                   "qzv file of " + folder / "scan" + "(1): expected value");
    EXPECT_THROW(read_all(*std::shared_ptr(basic_rconnection::create(path, "", "given"))), std::runtime_error);
}

TEST(override, a_recording_that_ends_while_the_filter_reads_ends_cleanly_and_can_be_read_again) {
    const temporary_folder folder;
    folder.write("scan.qzv", "{}");
    for (const packets& stream : {packets{head, air}, {head, air, data_start}, {head, head}}) {
        const std::shared_ptr source = basic_rconnection::create(folder.write("scan.kzp", recording(stream)));
        EXPECT_EQ(read_all(*source), recording(stream));
        EXPECT_FAILURE(read_once(*source), std::runtime_error,
                       "file_rconnection::more_input: Error reading from file!");
        read_once(source->seekg(0));
        EXPECT_EQ(read_all(source->seekg(0)), recording(stream));
    }
}

} // namespace
} // namespace beamio::test
