#pragma once

#include <beamio/packet/catalogue.hpp>

#include <utility>
#include <vector>

namespace beamio {

/// The identity and payload of one packet. The payload lies in `words` or, when that is empty, in someone else's
/// buffer.
struct packet {
    packet() = default;

    /// A packet that owns its payload. Without words, `begin` and `end` are null.
    packet(packet_id identity, std::vector<uint32_t> payload)
        : words(std::move(payload)), begin(words.empty() ? nullptr : words.data()), end(begin + words.size()),
          id(identity.id), version(identity.version) {}

    // A copy would point into the original's words.
    packet(packet&&) = default;
    packet& operator=(packet&&) = default;

    packet_id identity() const { return {id, version}; }

    std::vector<uint32_t> words;
    const uint32_t* begin = nullptr;
    const uint32_t* end = nullptr;
    uint32_t id = 0;
    uint32_t version = 0;
};

} // namespace beamio
