#pragma once

#include <shot_reader.hpp>

#include <support/streams.hpp>

#include <beamio/core/exception.hpp>

/// Reads all shots from the preamble and `bytes` as the bridge does, going on after failures.
inline void read_shots(std::string_view bytes, std::string_view override_text = {}) {
    using namespace beamio::test;
    // The length also picks the size of the reads, down to some that split every word.
    const size_t piece = bytes.size() % 3 == 0 ? 1 + bytes.size() % 61 : SIZE_MAX;
    const auto source = std::make_shared<memory_rconnection>(recording({}).append(bytes), piece);
    source->set_override_text(std::string(override_text));
    for (mpc::shot_reader reader(source); reader.has_more();) {
        try {
            reader.next_shot();
        } catch (const std::runtime_error&) {
        } catch (const std::out_of_range&) {
        } catch (const beamio::beamio_exception&) {
        }
    }
}
