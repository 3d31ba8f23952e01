/*
 * Turns packets into the bytes of a stream and collects them again from a decoder. Packets are
 * escaped, put behind a preamble if wanted, and handed to an in-memory source that can split its
 * reads or fail at the end. The reading helpers drain such a source to its end, and the folder
 * gives tests real files.
 */
#include "streams.hpp"

#include <fstream>
#include <random>
#include <stdexcept>

namespace beamio::test {

std::string bytes_of(const words& run) {
    const auto* bytes = reinterpret_cast<const char*>(run.data());
    return {bytes, bytes + 4 * run.size()};
}

std::string framed(const packets& stream) {
    words escaped;
    for (const words& packet : stream) {
        for (size_t i = 0; i < packet.size(); ++i) {
            // A word from 0xFFFFFF00 up becomes 0xFFFFFF00 and its complement, so 0xFFFFFFFE goes
            // out as 0xFFFFFF00, 0x00000001. A packet's first word stays as it is.
            const bool needs_escape = i > 0 && packet[i] >= 0xFFFFFF00;
            if (needs_escape)
                escaped.push_back(0xFFFFFF00);
            escaped.push_back(needs_escape ? ~packet[i] : packet[i]);
        }
    }
    return bytes_of(escaped);
}

std::string recording(const packets& stream) {
    // The length of 16 keeps the zero bytes, at which a plain C string would end.
    return std::string("\x10\0\0\0\0\0\0\x0BVandrost", 16) + framed(stream);
}

size_t memory_rconnection::more_input(char* buffer, size_t length) {
    if (eof)
        throw std::logic_error("asked again after the end");
    if (fails_at_end && next == bytes.size())
        throw std::runtime_error("broken source");
    const size_t count = bytes.copy(buffer, std::min(length, piece), next);
    next += count;
    return count;
}

std::string read_once(basic_rconnection& source, size_t length) {
    std::string bytes(length, '\0');
    bytes.resize(source.read(bytes.data(), length));
    return bytes;
}

std::string read_all(basic_rconnection& source, size_t piece) {
    std::string all;
    for (std::string more; !(more = read_once(source, piece)).empty();)
        all += more;
    return all;
}

packets decode_all(decoder_kzpmarker& decoder) {
    packets all;
    for (basic_buffer area; !decoder.end_of_input;)
        if (decoder.read(area); !area.empty())
            all.emplace_back(area.begin, area.end);
    return all;
}

temporary_folder::temporary_folder() {
    // create_directory returns false for a folder that exists, so another number is tried.
    do
        path = std::filesystem::temp_directory_path() / ("beamio-" + std::to_string(std::random_device{}()));
    while (!create_directory(path));
}

temporary_folder::~temporary_folder() {
    std::error_code ignored;
    remove_all(path, ignored);
}

std::string temporary_folder::write(const std::string& name, const std::string& content) const {
    std::string file = *this / name;
    if (!(std::ofstream(file, std::ios_base::binary) << content << std::flush))
        throw std::runtime_error("could not write " + file);
    return file;
}

} // namespace beamio::test
