#pragma once

// What the packet text form keeps in a standard stream, and the small steps that its writer and reader share.

#include <istream>
#include <ostream>

namespace beamio {

// Indices for std::ios_base::iword. The words carry an identity over to the payload that follows it.
extern const int id_slot;
extern const int version_slot;
/// Non-zero when the identity last read called a known kind "unknown": its payload is then read as raw words.
extern const int unknown_name_slot;
extern const int flat_mode_slot;

/// Manipulator: leaves out names and brackets from now on, in both directions.
std::ios_base& flat_mode(std::ios_base& stream);
bool is_flat_mode(std::ios_base& stream);

/// Takes the next character that is not whitespace, and fails the stream unless it is `expected`.
std::istream& match_literal(std::istream& in, char expected);

/// Restores a stream's format flags and precision at the end of a scope.
class format_saver {
public:
    explicit format_saver(std::ios_base& stream)
        : stream(stream), flags(stream.flags()), precision(stream.precision()) {}
    format_saver(const format_saver&) = delete;
    format_saver& operator=(const format_saver&) = delete;

    ~format_saver() {
        stream.flags(flags);
        stream.precision(precision);
    }

private:
    std::ios_base& stream;
    std::ios_base::fmtflags flags;
    std::streamsize precision;
};

/// An output sentry that also sets, for its lifetime, a number format from which every value reads back exactly.
class text_format_guard {
public:
    explicit text_format_guard(std::ostream& out);

    /// Whether the stream is ready for output.
    explicit operator bool() const { return static_cast<bool>(sentry); }

private:
    std::ostream::sentry sentry;
    format_saver saver;
};

} // namespace beamio
