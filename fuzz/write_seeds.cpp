// Writes valid inputs for each fuzzer into a folder named after it.

#include <support/scans.hpp>
#include <support/streams.hpp>

#include <beamio/scanmech/description.hpp>
#include <beamio/text/packet_text.hpp>

#include <fstream>
#include <sstream>

using namespace beamio;
using namespace beamio::test;

namespace {

using seeds = std::vector<std::string>;

/// Parameters that describe every model of a calibration again.
words describing(const packets& calibration) {
    // Running the calibration through a cloud builds its models, whose descriptions are then
    // gathered as JSON and wrapped into a packet.
    pointcloud cloud(false);
    feed(cloud, measurement(calibration));
    ptree document;
    ptree& classes = document.add_child("pointcloud.scanmech", {});
    for (const auto& model : cloud.models)
        classes.push_back(description_of(*model).front());
    std::ostringstream text;
    print_json(text, document, false);
    return parameters_packet(text.str());
}

// For each calibration, one stream of six shots per form, and one whose calibration is followed by
// parameters that describe it again. The preamble is left out because the fuzzer's reader puts it
// in front.
seeds streams() {
    seeds result;
    for (const packets& calibration : calibrations()) {
        for (const form how : all_forms)
            result.push_back(framed(measurement(calibration + sent_as(how, sweep(6)))));
        result.push_back(
            framed(measurement(calibration + packets{describing(calibration)} + sent_as(form::plain, sweep(2)))));
    }
    return result;
}

seeds texts() {
    seeds result;
    for (const packet_kind_entry& kind : packet_kind_table) {
        const packet_layout& layout = packet_layouts[kind.identity().kind_of()];
        // Enough words for two elements and one to spare. The bytes are the letters A to D, so
        // character fields hold printable text.
        const words payload(words_for(layout.element_start(2)) + 1, 0x41424344);
        for (const bool flat : {false, true}) {
            std::ostringstream out;
            if (flat)
                out << flat_mode;
            write_payload(payload.data(), payload.data() + payload.size(), kind.id, kind.version,
                          out << kind.identity());
            // Flat text needs the line end to read back.
            result.push_back(out.str() + '\n');
        }
    }
    return result;
}

seeds overrides() {
    const std::string text = R"({"file_verification": [{"ID": [1, 0], "contentID": [[2, "S0001"]]}], "packets": [
        {"existing_packet_identification": {"ID": [2, -1], "contentID": [[1, 3600]]},
         "new_packet": {"ID": [2, 0], "content": [0.5, 8, 8, 1e-7]}},
        {"existing_packet_identification": {"ID": [1, 0], "contentID": []},
         "new_packet": {"ID": [1, 0], "content": ["T", "B", "S", 0, 42]}},
        {"existing_packet_identification": {"ID": [4, 0], "contentID": []}},
        {"new_packet": {"ID": [104, 0], "content": [1, 2, 3]}}]})";
    seeds result;
    // The fuzzer splits its input at the first zero byte, so the text must not contain one. Three
    // different first packets vary what the override meets.
    for (const words& inner : {make<context_end>({0, 1}), make<header>({"T", "", "S"}), make<hk_time>()})
        result.push_back(text + '\0' + framed(measurement(packets{inner} + sent_as(form::shot_echos, sweep(3)))));
    return result;
}

seeds qstr_lines() {
    // The first line is the target and the second the continuation, empty in the first seed. Then
    // come the server's header and chunk lines, without the chunks' bytes.
    return {"current a=1;b\n\nFILE id=x; encoding=chunked\n12 acknowledge-token=a; continuation-token=t\n0\nEOF\n",
            "file \nt:4\nACTUAL encoding=plain; continuation-token=t; continuation-offset=4\nERROR error-text=x\n"};
}

void write(const std::filesystem::path& folder, const seeds& inputs) {
    // Makes missing parents too. Files are named 0, 1, 2 and so on, so a later run overwrites
    // them.
    create_directories(folder);
    for (size_t i = 0; i < inputs.size(); ++i)
        std::ofstream(folder / std::to_string(i), std::ios_base::binary) << inputs[i];
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : "seeds";
    write(root / "stream", streams());
    write(root / "text", texts());
    write(root / "override", overrides());
    write(root / "qstr", qstr_lines());
}
