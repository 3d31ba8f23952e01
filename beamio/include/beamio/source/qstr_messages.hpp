#pragma once

// The text lines of the qstr protocol, all of the form "WORD key=value; key=value". The client sends a request; the
// server answers with a response header and a body, which is plain or a run of chunks that each have a header line.

#include <beamio/core/types.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace beamio {

using item_map = std::map<std::string, std::string>;

/// Returns the line's word in upper case, and sets the line's items, their keys in lower case, in `items`.
std::string parse_line(std::string_view line, item_map& items);

/// Without the line end.
std::string build_request(const std::string& command, const item_map& parameters);

/// What the lines exchanged so far say about a transfer. A line that refuses or breaks it throws std::runtime_error.
/// An empty line, without even its line end, stands for a connection that the server has closed.
struct qstr_transfer {
    /// `target` is the command and its items; `continuation` is empty, or what `continuation()` gave earlier.
    qstr_transfer(std::string_view target, std::string_view continuation);

    /// Asks to resume where the transfer stands, if the server has made that possible.
    std::string request() const;

    /// Returns the name of the data source.
    std::string apply_response_header(std::string_view line);

    /// Returns the line to answer with, which may be empty, or nothing when the body has ended.
    std::optional<std::string> apply_chunk_header(std::string_view line);

    std::string continuation() const { return continuation_token + ':' + std::to_string(continuation_offset); }

    item_map parameters = {{"encoding", "chunked"}, {"format", "kzp"}};
    std::string command;
    bool chunked = false;
    uint32_t chunk_remaining = 0;
    bool after_empty_chunk = false;
    std::string continuation_token;
    uint64_t continuation_offset = 0; ///< body bytes delivered since the token came
    std::string pending_acknowledge_token;
};

} // namespace beamio
