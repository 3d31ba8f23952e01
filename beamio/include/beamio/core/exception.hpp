#pragma once

#include <exception>
#include <string>

namespace beamio {

/// A failure that the library itself found in a stream.
class beamio_exception : public std::exception {
public:
    /// The message names the library's build, then `file`, `line` and `text`; without a file it is `text` alone.
    /// Users recognise a failure by its file and line, so these are fixed for each message and never `__LINE__`.
    beamio_exception(const std::string& text, const std::string& file, int line);

    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace beamio
