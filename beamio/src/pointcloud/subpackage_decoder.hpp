#pragma once

#include "emitter.hpp"

namespace beamio {

/// Expands one kind of shot-echo stream: a run of subpackages, each a whole number of words that begins with a
/// three-bit code. The running values last from packet to packet.
class subpackage_decoder {
public:
    enum class subpackage {
        end_of_data,
        shot_key,
        shot_with_new_steps,
        shot_with_corrections,
        echo_key,
        echo_difference,
        channel_header,
        channel_data,
        unknown
    };

    struct code_table {
        int version;
        std::array<subpackage, 8> meanings;
    };
    static constexpr code_table version_2 = {2,
                                             {subpackage::end_of_data, subpackage::shot_key,
                                              subpackage::shot_with_new_steps, subpackage::shot_with_corrections,
                                              subpackage::echo_key, subpackage::echo_difference, subpackage::unknown,
                                              subpackage::unknown}};
    static constexpr code_table version_3 = {
        3,
        {subpackage::shot_key, subpackage::shot_with_new_steps, subpackage::shot_with_corrections, subpackage::echo_key,
         subpackage::echo_difference, subpackage::channel_header, subpackage::unknown, subpackage::channel_data}};

    subpackage_decoder(emitter& out, const code_table& codes, bool skip_waveforms)
        : out(out), codes(codes), skip_waveforms(skip_waveforms) {}

    /// An unknown code or a truncated subpackage throws, after those before it were emitted. A handler's exception
    /// costs only its own subpackage, as it would cost only its own plain packet, and is thrown on at the end.
    void decode(const uint32_t* begin, const uint32_t* end);

private:
    void decode_subpackage();
    const uint32_t* take(size_t count);
    void emit_shot();
    void decode_channel_header();
    void decode_channel_data();

    emitter& out;
    const code_table& codes;
    const bool skip_waveforms;
    std::span<const uint32_t> rest; ///< of the packet being decoded
    running_shot shot;
    shot_steps steps;
    running_echo echo;
    bool header_emitted = false; ///< a channel header, since the last shot
};

} // namespace beamio
