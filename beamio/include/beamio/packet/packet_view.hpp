#pragma once

// What the generated views of <beamio/packet/views.hpp> are made of.
//
// A view is a typed window onto the payload of one packet. It owns nothing and lives no longer than the words.
// Through a const view `shot.systime()` is the field's value. Through any other it can also be assigned to, and then
// the words must be writable. There it is a `field_view`, which refers to the bits and copies nothing: after
// `auto t = shot.systime();` an assignment `t = 0` writes into the packet. Name the type to take a copy of the value:
// `uint32_t t = shot.systime();`.

#include <beamio/packet/bits.hpp>
#include <beamio/packet/catalogue.hpp>

#include <algorithm>
#include <string>

namespace beamio {

/// Throws std::range_error "Missing data for packet.".
[[noreturn]] void throw_short_packet();
/// Throws std::range_error "Missing data for sequence.".
[[noreturn]] void throw_short_sequence();

/// The number of whole elements between bit `start` of the words and their end. Throws if they end before `start`.
inline size_t sequence_size(const uint32_t* begin, const uint32_t* end, unsigned start, unsigned element_bits) {
    const int64_t bits = int64_t{end - begin} * word_bits;
    if (bits < start)
        throw_short_sequence();
    return static_cast<size_t>(static_cast<uint64_t>(bits - start) / element_bits);
}

/// Throws unless the words hold `bits` bits.
inline void require_bits(const uint32_t* begin, const uint32_t* end, unsigned bits) {
    if (int64_t{end - begin} * word_bits < bits)
        throw_short_packet();
}

/// One field of a packet's words, not a copy of it: converting reads the words, assigning writes them.
template <class T, unsigned Width>
class field_view {
public:
    field_view(const uint32_t* words, size_t position) : words(words), position(position) {}
    field_view(const field_view&) = default;
    /// Would be expected to copy the value, and would not.
    field_view& operator=(const field_view&) = delete;

    operator T() const { return get_bits<T, Width>(words, position); }

    field_view& operator=(T value) {
        put_bits<T, Width>(value, const_cast<uint32_t*>(words), position);
        return *this;
    }

private:
    const uint32_t* words;
    size_t position;
};

template <class T, unsigned Width, size_t Length>
class array_view {
public:
    array_view(const uint32_t* words, size_t position) : words(words), position(position) {}

    static constexpr size_t size() { return Length; }
    T operator[](size_t i) const { return get_bits<T, Width>(words, position + i * Width); }
    field_view<T, Width> operator[](size_t i) { return {words, position + i * Width}; }

    /// The characters before the first zero byte.
    std::string str() const {
        static_assert(std::is_same_v<T, char>);
        std::string text;
        for (size_t i = 0; i < Length && (*this)[i] != '\0'; ++i)
            text += (*this)[i];
        return text;
    }

private:
    const uint32_t* words;
    size_t position;
};

/// The base of the view of one sequence element.
template <unsigned Bits>
class element_view {
public:
    static constexpr unsigned element_bits = Bits;

    element_view(const uint32_t* base, size_t position)
        : words(base + position / word_bits), offset(position % word_bits) {}

protected:
    const uint32_t* words;
    size_t offset;
};

/// The elements that follow bit `Start` of a payload. The view notes how far they were accessed: that is where a
/// packet that is being written ends.
template <class Element, unsigned Start>
class sequence_view {
public:
    struct iterator {
        const sequence_view* sequence;
        size_t index;

        const Element operator*() const { return (*sequence)[index]; }
        void operator++() { ++index; }
        bool operator==(const iterator&) const = default;
    };

    sequence_view(const uint32_t* begin, const uint32_t* end, bool reading)
        : count(sequence_size(begin, end, Start, Element::element_bits)), base(begin), capacity(count),
          accessed_count(reading ? count : 0) {}

    /// The number of whole elements that fit the words.
    size_t size() const { return capacity; }

    /// `i` must be below `size()`.
    const Element operator[](size_t i) const { return touch(i); }
    Element operator[](size_t i) { return touch(i); }

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, count}; }

    /// One past the last word of the fixed part and of the elements accessed so far.
    const uint32_t* accessed_end() const {
        return base + words_for(Start + uint64_t{accessed_count} * Element::element_bits);
    }

    /// Makes the first `new_count` elements, at most `size()`, the ones in use and accessed.
    void resize(size_t new_count) { count = accessed_count = new_count; }

    /// The number of elements in use, which iteration visits: `size()`, unless a writer lowers it.
    size_t count;

private:
    Element touch(size_t i) const {
        accessed_count = std::max(accessed_count, i + 1);
        return {base, Start + i * Element::element_bits};
    }

    const uint32_t* base;
    size_t capacity;
    /// One past the highest index accessed so far, or every element of a view built for reading: the elements that a
    /// packet written through the view holds. Access through a const reference counts too, so that where the packet
    /// ends does not depend on how its elements were reached.
    mutable size_t accessed_count;
};

/// What the views of all kinds have in common.
class basic_packet_view {
public:
    const uint32_t* data() const { return words; }

protected:
    explicit basic_packet_view(const uint32_t* begin) : words(begin) {}

    const uint32_t* words;
    static constexpr size_t offset = 0;
};

/// The base of the view of a kind that has fixed fields only.
template <packet_kind Kind, unsigned Bits>
class packet_view : public basic_packet_view {
public:
    static constexpr packet_kind kind = Kind;

    /// Throws std::range_error when the words are too few for the fields. Further words are ignored.
    packet_view(const uint32_t* begin, const uint32_t* end, bool /*reading*/ = true) : basic_packet_view(begin) {
        require_bits(begin, end, Bits);
    }

    /// One past the last word that the view covers.
    const uint32_t* end() const { return words + words_for(Bits); }
};

/// The base of the view of a kind that ends in a sequence.
template <packet_kind Kind, unsigned Start, class Element>
class sequence_packet_view : public basic_packet_view {
public:
    static constexpr packet_kind kind = Kind;

    /// Throws std::range_error when the words are too few for the fixed fields. A view for `reading` covers all whole
    /// elements; any other covers those that have been accessed.
    sequence_packet_view(const uint32_t* begin, const uint32_t* end, bool reading = true)
        : basic_packet_view(begin), elements(begin, end, reading) {}

    /// One past the last word that the view covers.
    const uint32_t* end() const { return elements.accessed_end(); }

    sequence_view<Element, Start> elements;
};

#define BEAMIO_FIELD(name, T, width, position)                                                                         \
    T name() const { return get_bits<T, width>(words, offset + (position)); }                                          \
    field_view<T, width> name() { return {words, offset + (position)}; }

#define BEAMIO_ARRAY(name, T, width, position, length)                                                                 \
    const array_view<T, width, length> name() const { return {words, position}; }                                      \
    array_view<T, width, length> name() { return {words, position}; }

#define BEAMIO_SEQUENCE(name)                                                                                          \
    const auto& name() const { return elements; }                                                                      \
    auto& name() { return elements; }

} // namespace beamio
