#include <beamio/stream/connection.hpp>

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace beamio {

basic_connection::basic_connection() {
    const std::tm now = boost::posix_time::to_tm(boost::posix_time::second_clock::universal_time());
    char name[32];
    id.assign(name, std::strftime(name, sizeof name, "UNNAMED_%y%m%d_%H%M%S", &now));
}

size_t basic_rconnection::read(char* buffer, size_t length) {
    if (length == 0)
        return 0;
    // A failed override is thrown one call late: the call that ran the filter delivers the bytes before the header.
    if (filter_failure)
        std::rethrow_exception(std::exchange(filter_failure, nullptr));
    size_t count = next_bytes(buffer, length);
    // While the filter runs, its decoder is the reader here. A source reports its end only once, and the outer reader
    // must learn of it as well.
    if (in_replacement && count == 0)
        filter_met_end = true;
    if (!in_replacement && !override_text.empty())
        count = override_header(buffer, count);
    position += static_cast<int64_t>(count);
    return count;
}

size_t basic_rconnection::next_bytes(char* buffer, size_t length) {
    if (!pushback.empty()) {
        const size_t count = std::min(pushback.size(), length);
        const auto end = pushback.begin() + static_cast<std::ptrdiff_t>(count);
        std::copy(pushback.begin(), end, buffer);
        pushback.erase(pushback.begin(), end);
        return count;
    }
    // A source reports its end once. If the filter took that report, the caller is still owed it.
    if (std::exchange(filter_met_end, false))
        return 0;
    gcount = more_input(buffer, length);
    eof = gcount == 0;
    return gcount;
}

basic_rconnection& basic_rconnection::seekg(int64_t) {
    throw std::runtime_error("basic_rconnection: stream is not seekable!");
}

void basic_rconnection::restart_at(int64_t target) {
    position = target;
    pushback.clear();
    scan = {};
    eof = in_replacement = filter_met_end = false;
    filter_failure = nullptr;
}

void basic_wconnection::write_all(const char* bytes, size_t length) {
    for (size_t done = 0; done < length;)
        done += write(bytes + done, length - done);
}

size_t mem_wconnection::write(const char* bytes, size_t length) {
    memory.insert(memory.end(), bytes, bytes + length);
    return length;
}

} // namespace beamio
