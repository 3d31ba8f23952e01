#pragma once

#include "mypointcloud.hpp"

#include <beamio/stream/kzpmarker.hpp>

#include <utility>

namespace mpc {

/// The road from an open connection to its shots. Knows nothing of Java.
class shot_reader {
public:
    explicit shot_reader(std::shared_ptr<beamio::basic_rconnection> source)
        : connection(std::move(source)), decoder(connection.get(), beamio::decoder_kzpmarker::default_capacity,
                                                 beamio::decoder_kzpmarker::default_headroom, true) {}

    /// Whether `next_shot` may yet return a shot or throw. Reads nothing.
    bool has_more() const { return cloud.has_shot() || failure || has_input(); }

    /// Nothing at the end. A failure is thrown once, after the shots that were completed before it. If it was that of
    /// one packet, the next call goes on with the next packet; if it was that of the source, this is the end.
    std::optional<shot> next_shot() {
        while (!cloud.has_shot() && !failure && has_input())
            read_packet();
        if (cloud.has_shot())
            return cloud.take_shot();
        if (failure)
            std::rethrow_exception(std::exchange(failure, nullptr));
        return std::nullopt;
    }

    const std::shared_ptr<beamio::basic_rconnection> connection;

private:
    bool has_input() const { return !source_failed && !decoder.end_of_input; }

    void read_packet() {
        beamio::basic_buffer packet;
        try {
            decoder.read(packet);
        } catch (...) {
            failure = std::current_exception();
            source_failed = true; // the source's failures, those of its framing included, are final
            return;
        }
        try {
            if (!packet.empty())
                cloud.dispatch(packet.begin, packet.end);
        } catch (...) {
            failure = std::current_exception(); // costs this packet only
        }
    }

    beamio::decoder_kzpmarker decoder;
    mypointcloud cloud;
    std::exception_ptr failure;
    bool source_failed = false;
};

} // namespace mpc
