// Input: a packet's text, read in both modes. What is written for a packet must read back as the same text, or fail.

#include <beamio/text/packet_text.hpp>

#include <cstdlib>
#include <sstream>

using namespace beamio;

namespace {

/// Empty when the text does not read, or gives raw words too few for their kind.
std::string rewritten(const std::string& text, bool flat) {
    std::istringstream in(text);
    std::ostringstream out;
    if (flat) {
        in >> flat_mode;
        out << flat_mode;
    }
    packet_id identity;
    packet read;
    if (!(in >> identity >> read))
        return "";
    try {
        write_payload(read.begin, read.end, read.id, read.version, out << read.identity());
    } catch (const std::range_error&) {
        return "";
    }
    return out.str() + '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
    for (const bool flat : {false, true}) {
        const std::string first = rewritten({data, size}, flat);
        // Raw words can put a quote into a text, which then ends early.
        const bool from_raw_words = std::string_view(data, size).find("unknown") != std::string_view::npos;
        if (const std::string second = rewritten(first, flat); !from_raw_words && !second.empty() && second != first)
            std::abort();
    }
    return 0;
}
