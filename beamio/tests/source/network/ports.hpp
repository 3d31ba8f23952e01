#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

namespace beamio::test {

/// Port texts whose number lies beyond 0 to 65535, most of them equal to `port` modulo 65536.
inline std::vector<std::string> beyond_16_bits(uint16_t port) {
    const std::string plus_65536 = std::to_string(port + 65536);
    const std::string plus_2_to_32 = std::to_string(port + (uint64_t{1} << 32));
    return {plus_65536,
            "000000" + plus_65536,
            "+" + plus_65536,
            " " + plus_65536,
            "\t" + plus_65536,
            plus_2_to_32,
            "-" + std::to_string(65536 - port),
            "65536",
            "99999",
            "105281",
            std::string(25, '9')};
}

/// The type and message of what `action` throws; empty when it succeeds.
template <class Action>
std::string failure_of(Action action) {
    try {
        action();
        return {};
    } catch (const std::exception& failure) {
        return typeid(failure).name() + std::string(": ") + failure.what();
    }
}

} // namespace beamio::test
