#include <beamio/filter/replace_parameters.hpp>

#include "rules.hpp"
#include "side_file.hpp"

#include <stdexcept>
#include <utility>

namespace beamio {
namespace {

/// Whether the `context_end` packet just read closes the header's context. Cuts it to the one word that it needs.
bool closes_header(kzp_istream& in, packet& current) {
    const uint32_t placeholder = 0;
    context_end context(&placeholder, &placeholder + 1);
    in >> context;
    current.end = context.end();
    return packet_id{context.field_2(), context.field_1()} == identity_of<header>();
}

/// The entries of "packets", taken from the side file, each under its place there, which stays its name as entries are
/// used up.
ptree numbered(ptree& side_file) {
    ptree numbered;
    if (const auto entries = side_file.get_child_optional("packets"))
        for (auto& entry : *entries)
            numbered.push_back({std::to_string(numbered.size()), {}})->second.swap(entry.second);
    return numbered;
}

/// Passes bytes on up to a total of `limit`, and refuses more.
class bounded_wconnection : public basic_wconnection {
public:
    bounded_wconnection(std::shared_ptr<basic_wconnection> sink, size_t limit) : sink(std::move(sink)), limit(limit) {}

    size_t write(const char* bytes, size_t length) override {
        if (length > limit - passed)
            throw std::runtime_error("error: header section longer than " + std::to_string(limit) +
                                     " bytes, too long for a qzv file");
        sink->write_all(bytes, length);
        passed += length;
        return length;
    }

    void close() override { sink->close(); }

private:
    std::shared_ptr<basic_wconnection> sink;
    size_t limit;
    size_t passed = 0;
};

void copy_header_section(kzp_istream& in, kzp_ostream& out, const ptree& file_verification, ptree packets) {
    size_t pending = file_verification.size();
    packet_id identity;
    packet current;
    bool section_ended = false;
    for (bool opens_section = true; !section_ended; opens_section = false) {
        in >> identity >> current;
        if (in.at_end)
            return;
        const packet_kind kind = identity.kind_of();
        bool keep = true;
        if (data_start_kinds[kind] || kind == context_end::kind) {
            section_ended = data_start_kinds[kind] || closes_header(in, current);
            if (section_ended && pending == 0)
                append_packets(packets, out);
        } else if (pending > 0) {
            if (verify_packet(current, file_verification))
                --pending;
        } else {
            keep = override_packet(current, packets, opens_section); // which may also have replaced it
        }
        if (keep)
            out << current.identity() << current;
    }
}

} // namespace

void replace_parameters(std::shared_ptr<basic_rconnection> input, const std::shared_ptr<basic_wconnection>& output,
                        const std::string& override_text, size_t max_section) {
    ptree side_file = read_side_file(override_text, input->id);
    const auto bounded = std::make_shared<bounded_wconnection>(output, max_section);
    kzp_istream in;
    kzp_ostream out;
    in.open(std::move(input));
    out.open(bounded);
    copy_header_section(in, out, std::as_const(side_file).get_child("file_verification", empty_ptree),
                        numbered(side_file));
    out.close();

    char read_ahead[8192];
    while (const uint16_t count = in.read_raw(read_ahead, sizeof read_ahead))
        bounded->write_all(read_ahead, count);
}

} // namespace beamio
