// Input: lines. The request's target, a continuation, and then what a server sends but for the chunks' bytes.

#include <beamio/source/qstr_messages.hpp>

#include <cstdlib>
#include <sstream>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
    std::istringstream in(std::string(data, size));
    std::string target, continuation;
    std::getline(std::getline(in, target), continuation);
    beamio::qstr_transfer transfer(target, continuation);
    bool streaming = false;
    for (std::string line; std::getline(in, line);) {
        line += in.eof() ? "" : "\n";
        try {
            std::string answer;
            if (std::exchange(streaming, true))
                answer = transfer.apply_chunk_header(line).value_or("");
            else
                transfer.apply_response_header(line);
            // Nothing that the server says may make the client send a second line.
            if ((answer + transfer.request()).find('\n') != std::string::npos)
                std::abort();
        } catch (const std::runtime_error&) {
            streaming = false;
        }
    }
    return 0;
}
