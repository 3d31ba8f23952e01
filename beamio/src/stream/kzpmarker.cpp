#include <beamio/stream/kzpmarker.hpp>

#include <beamio/core/exception.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace beamio {
namespace {

constexpr size_t word_size = sizeof(uint32_t);

/// Each failure carries a source name and a line that belong to its text, the same in every build, so that callers
/// can tell the failures apart; they are not positions in this file.
[[noreturn]] void fail(const char* text, int line) { throw beamio_exception(text, R"(beamio\src\kzpmarker)", line); }

} // namespace

void basic_buffer::resize(size_t count, uint32_t fill) {
    if (count > static_cast<size_t>(limit - begin))
        throw std::out_of_range("basic_buffer::resize");
    if (count > size())
        std::fill(end, begin + count, fill);
    end = begin + count;
}

basic_kzpmarker::basic_kzpmarker(size_t capacity, size_t headroom, bool preamble)
    : capacity(capacity), headroom(headroom), buffer(std::make_unique<uint32_t[]>(capacity)), preamble(preamble) {
    if (capacity < headroom + 2)
        throw std::invalid_argument("basic_kzpmarker: no room for a ring");
}

void basic_kzpmarker::attempt_to_resize(size_t new_capacity, size_t new_headroom) {
    if (new_capacity > max_capacity || new_headroom > max_capacity)
        fail("basic_kzpmarker::attempt_to_resize: excess packet size", 120);
    if (new_capacity >= std::max(capacity, ring_size() + new_headroom))
        reallocate(new_capacity, new_headroom);
}

void basic_kzpmarker::reallocate(size_t new_capacity, size_t new_headroom) {
    const size_t shift = new_capacity - new_headroom - ring_size();
    auto larger = std::make_unique<uint32_t[]>(new_capacity);
    std::copy(at(0), at(mark), larger.get());
    std::copy(at(mark), at(std::min(capacity, new_capacity - shift)), larger.get() + mark + shift);
    buffer = std::move(larger);
    capacity = new_capacity;
    headroom = new_headroom;
    if (write_end >= mark)
        write_end += shift;
    mark += shift;
}

decoder_kzpmarker::decoder_kzpmarker(basic_rconnection* source, size_t capacity, size_t headroom, bool preamble)
    : basic_kzpmarker(capacity, headroom, preamble), source(source) {}

decoder_kzpmarker::decoder_kzpmarker(std::shared_ptr<basic_rconnection> source, size_t capacity, size_t headroom,
                                     bool preamble)
    : basic_kzpmarker(capacity, headroom, preamble), source(source.get()), shared_source(std::move(source)) {}

void decoder_kzpmarker::read(basic_buffer& area) {
    if (preamble)
        check_preamble();
    if (past_end)
        fail("Attempt to read beyond end of input.", 520);
    past_end = end_of_input && at_end && cursor == write_end;

    mark = cursor;
    packet_size = 0;
    if (has_word()) {
        if (!is_start_word(buffer[cursor]))
            fail("Start escape missing!", 593);
        packet_size = 1;
        cursor = wrap(cursor + 1);
        while (has_word() && !is_start_word(buffer[cursor])) {
            if (buffer[cursor] == escape_word)
                take_escaped_word();
            else
                take_plain_words();
        }
    }
    area = area_of(mark, mark + packet_size);
}

void decoder_kzpmarker::check_preamble() {
    for (const uint32_t expected : kzp_preamble) {
        if (!has_word() || buffer[cursor] != expected)
            fail("Bad preamble.", 513);
        mark = cursor = wrap(cursor + 1);
    }
    preamble = false;
}

void decoder_kzpmarker::take_plain_words() {
    const uint32_t* run_stop = std::find_if(at(cursor), at(run_end()), [](uint32_t w) { return w >= escape_word; });
    const auto count = static_cast<size_t>(run_stop - at(cursor));
    make_room(count);
    // The words are already in place unless the packet has wrapped or held an escape.
    if (mark + packet_size != cursor)
        std::memmove(at(mark + packet_size), at(cursor), count * word_size);
    packet_size += count;
    cursor = wrap(cursor + count);
}

void decoder_kzpmarker::take_escaped_word() {
    cursor = wrap(cursor + 1);
    if (!has_word())
        return;
    make_room(1);
    buffer[mark + packet_size++] = ~buffer[cursor];
    cursor = wrap(cursor + 1);
}

void decoder_kzpmarker::make_room(size_t count) {
    const size_t needed = mark + packet_size + count + 1;
    if (needed <= capacity)
        return;
    if (!source)
        fail("Max headroom exhausted!", 646);
    const size_t new_capacity = std::max(needed, std::min(capacity + headroom, max_capacity));
    attempt_to_resize(new_capacity, new_capacity - ring_size());
}

void decoder_kzpmarker::grow_ring() {
    // Spare headroom must not be what carries the buffer over its limit.
    const size_t ring = ring_size();
    const size_t needed = ring + std::max(ring, mark + packet_size + 1);
    const size_t new_capacity = std::max(needed, std::min(ring + capacity, max_capacity));
    attempt_to_resize(new_capacity, new_capacity - 2 * ring);
    cursor = write_end;
}

bool decoder_kzpmarker::await_word() {
    if (!at_end && !source_failure) {
        if (source && ring_is_full())
            grow_ring();
        if (ring_is_full())
            fail("Buffer overflow!", 573);
        fill();
    }
    if (cursor != write_end)
        return true;
    if (source_failure)
        std::rethrow_exception(source_failure);
    end_of_input = true;
    return false;
}

void decoder_kzpmarker::fill() {
    if (!source)
        return;
    basic_buffer area;
    write(area);
    size_t received = 0;
    try {
        do {
            const size_t count =
                source->read(reinterpret_cast<char*>(area.begin) + received, area.size() * word_size - received);
            at_end = count == 0;
            received += count;
        } while (!at_end && received % word_size != 0);
    } catch (...) {
        source_failure = std::current_exception();
    }
    write_end = wrap(write_end + received / word_size);
}

void decoder_kzpmarker::write(basic_buffer& area) {
    if (area.begin != area.limit) {
        at_end = at_end || area.empty();
        write_end = wrap(write_end + area.size());
    }
    const size_t kept_free = (mark == 0 ? ring_size() : mark) - 1;
    area = area_of(write_end, write_end <= kept_free ? kept_free : ring_size());
}

uint16_t decoder_kzpmarker::read_raw(char* destination, uint16_t length) {
    if (cursor == write_end && source_failure)
        std::rethrow_exception(source_failure);
    uint16_t copied = 0;
    for (; copied + word_size <= length && cursor != write_end; cursor = wrap(cursor + 1)) {
        std::memcpy(destination + copied, at(cursor), word_size);
        copied += word_size;
    }
    return copied;
}

encoder_kzpmarker::encoder_kzpmarker(std::shared_ptr<basic_wconnection> sink, size_t capacity, size_t headroom,
                                     bool preamble)
    : basic_kzpmarker(capacity, headroom, preamble), sink(std::move(sink)) {}

encoder_kzpmarker::~encoder_kzpmarker() {
    if (at_end)
        return;
    try {
        close();
        flush();
    } catch (...) {
        // A destructor has nobody to tell.
    }
}

void encoder_kzpmarker::reserve(basic_buffer& area, size_t size, size_t escaped_size) {
    // Beyond the limit nothing grows, and the area or `write` refuses the packet.
    if (size <= max_capacity && escaped_size < max_capacity) {
        const size_t room = std::max(headroom, size);
        const size_t ring = std::max(ring_size(), escaped_size + 1);
        if (room != headroom || ring != ring_size())
            reallocate(ring + room, room);
    }
    area = packet_room();
}

void encoder_kzpmarker::write(basic_buffer& area) {
    if (!area.empty()) {
        if (!is_start_word(*area.begin))
            fail("Start escape missing!", 321);
        size_t position = put(write_end, *area.begin);
        for (const uint32_t* word = area.begin + 1; word != area.end; ++word)
            position = *word < escape_word ? put(position, *word) : put(put(position, escape_word), ~*word);
        write_end = position;
    }
    area = packet_room();
}

size_t encoder_kzpmarker::put(size_t position, uint32_t word) {
    const size_t next = wrap(position + 1);
    if (next == mark && mark != write_end)
        flush();
    if (next == mark)
        fail("Buffer overflow.", 311);
    buffer[position] = word;
    return next;
}

void encoder_kzpmarker::read(basic_buffer& area) {
    if (preamble) {
        preamble_sent += area.size();
        preamble = preamble_sent < preamble_words.size();
    } else {
        mark = wrap(mark + area.size());
    }
    uint32_t* const preamble_end = preamble_words.data() + preamble_words.size();
    area = preamble ? basic_buffer{preamble_words.data() + preamble_sent, preamble_end, preamble_end}
                    : area_of(mark, mark <= write_end ? write_end : ring_size());
}

void encoder_kzpmarker::flush() {
    if (!sink)
        return;
    basic_buffer block;
    for (read(block); !block.empty(); read(block))
        sink->write_all(reinterpret_cast<const char*>(block.begin), block.size() * word_size);
    if (at_end)
        sink->close();
}

} // namespace beamio
