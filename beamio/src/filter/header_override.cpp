// The step of `basic_rconnection::read` that puts the filter's output in the place of a header section.

#include <beamio/filter/replace_parameters.hpp>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace beamio {
namespace {

/// The long-form prefix of a `header` packet, and its two words with the first byte most significant.
constexpr std::string_view header_start("\xFF\xFF\xFF\xFF\x00\x00\x01\x00", 8);
constexpr uint32_t long_form_group = 0xFFFFFFFF;
constexpr uint32_t header_group = 0x00000100;

/// Appends to a queue, which must outlive it.
class queue_wconnection : public basic_wconnection {
public:
    explicit queue_wconnection(std::deque<char>& queue) : queue(queue) {}

    size_t write(const char* bytes, size_t length) override {
        queue.insert(queue.end(), bytes, bytes + length);
        return length;
    }

private:
    std::deque<char>& queue;
};

} // namespace

bool basic_rconnection::header_scan::completes_start(char byte) {
    word = word << 8 | static_cast<uint8_t>(byte);
    if (++word_bytes < 4)
        return false;
    word_bytes = 0;
    const bool after_long_form = !expect_escape;
    expect_escape = after_long_form || word != long_form_group;
    return after_long_form && word == header_group;
}

/// Returns how many of the bytes to deliver now: all, or those up to the end of a header's prefix.
size_t basic_rconnection::override_header(const char* buffer, size_t count) {
    for (size_t delivered = 1; delivered <= count; ++delivered) {
        if (!scan.completes_start(buffer[delivered - 1]))
            continue;
        pushback.insert(pushback.begin(), buffer + delivered, buffer + count);
        try {
            run_filter();
        } catch (...) {
            // The bytes before this header are sound, and may hold the last shots of an earlier measurement.
            filter_failure = std::current_exception();
        }
        return delivered;
    }
    return count;
}

void basic_rconnection::run_filter() {
    in_replacement = true;
    pushback.insert(pushback.begin(), header_start.begin(), header_start.end());
    std::deque<char> filtered;
    replace_parameters(shared_from_this(), std::make_shared<queue_wconnection>(filtered), override_text);
    if (filtered.size() < header_start.size())
        throw std::runtime_error("internal error: parameter replacement 1");
    if (!std::equal(header_start.begin(), header_start.end(), filtered.begin()))
        throw std::runtime_error("internal error: parameter replacement 2");
    // The section, which may be large, becomes the queue. What is left of the old one, at most what the filter's
    // decoder did not ask for, goes behind it.
    filtered.erase(filtered.begin(), filtered.begin() + std::ssize(header_start));
    filtered.insert(filtered.end(), pushback.begin(), pushback.end());
    pushback.swap(filtered);
    in_replacement = false;
}

} // namespace beamio
