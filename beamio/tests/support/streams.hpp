#pragma once

#include "packets.hpp"

#include <beamio/stream/kzpmarker.hpp>

#include <filesystem>

namespace beamio::test {

std::string bytes_of(const words& run);

/// The packets one after the other, escaped without the help of the library's encoder.
std::string framed(const packets& stream);

/// The same behind the preamble.
std::string recording(const packets& stream);

/// Delivers the bytes at most `piece` at a time. Like a file, it fails when asked again after it has reported the end.
class memory_rconnection : public basic_rconnection {
public:
    explicit memory_rconnection(std::string bytes, size_t piece = SIZE_MAX) : bytes(std::move(bytes)), piece(piece) {}

    bool fails_at_end = false;

private:
    size_t more_input(char* buffer, size_t length) override;

    std::string bytes;
    size_t piece;
    size_t next = 0;
};

/// One `read` of up to `length` bytes.
std::string read_once(basic_rconnection& source, size_t length = 4096);
std::string read_all(basic_rconnection& source, size_t piece = 4096);
packets decode_all(decoder_kzpmarker& decoder);

/// A new folder that goes away with this object.
class temporary_folder {
public:
    temporary_folder();
    temporary_folder(const temporary_folder&) = delete;
    ~temporary_folder();

    std::string operator/(const std::string& name) const { return (path / name).string(); }

    /// Returns the file's path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path;
};

} // namespace beamio::test
