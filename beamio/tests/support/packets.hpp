#pragma once

#include <beamio/packet/basic_packets.hpp>

#include <string>
#include <vector>

namespace beamio::test {

/// The words of one packet, prefix included, or any other run of words.
using words = std::vector<uint32_t>;
using packets = std::vector<words>;

/// The value of one field: a number (integers up to 2^53 are exact) or the text of a character array.
struct value {
    template <class Number>
    requires std::is_arithmetic_v<Number> value(Number number) : number(static_cast<double>(number)) {}
    value(const char* text) : text(text) {}

    double number = 0;
    std::string text;
};
using values = std::vector<value>;

/// `payload` behind a long-form prefix.
words raw_packet(packet_id identity, const words& payload = {});

/// A packet whose fields, array elements and then sequence elements take the given values in order; the rest is zero.
words make_packet(packet_id identity, const values& fields);

template <class View>
words make(const values& fields = {}) {
    return make_packet(identity_of<View>(), fields);
}

words parameters_packet(const std::string& json);

/// Dispatches each packet from a heap block of exactly its size, where the sanitizer sees any read beyond it.
void feed(basic_packets& receiver, const packets& stream);

template <class T>
std::vector<T> operator+(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace beamio::test
