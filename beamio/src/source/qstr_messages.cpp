#include <beamio/source/qstr_messages.hpp>

#include "text_cursor.hpp"

#include <sstream>
#include <stdexcept>
#include <utility>

namespace beamio {
namespace {

constexpr const char* token_key = "continuation-token";
constexpr const char* offset_key = "continuation-offset";
constexpr const char* acknowledge_key = "acknowledge-token";
constexpr const char* closed_early = "Connection closed by the server before the end of the transfer";

/// Changes the case of ASCII letters only, whatever the locale.
std::string in_case_of(char target_a, std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (const int letter = (c | 0x20) - 'a'; letter >= 0 && letter < 26)
            c = static_cast<char>(target_a + letter);
    return result;
}

std::string_view trimmed(std::string_view text) {
    skip_any(text, " \t");
    return text.substr(0, text.find_last_not_of(" \t") + 1);
}

/// The decimal number with which `text` begins.
template <class Number>
std::optional<Number> from_string(std::string_view text) {
    std::istringstream in{std::string(text)};
    Number number = 0;
    return in >> number ? std::optional(number) : std::nullopt;
}

/// Only a closed connection gives a line without even a line end.
bool is_cut_off(std::string_view line) { return line.empty(); }

[[noreturn]] void refuse(std::string_view line, const std::string& word, item_map& items) {
    if (word == "ERROR")
        throw std::runtime_error(items["error-text"]);
    throw std::runtime_error("Unexpected server status: " + (is_cut_off(line) ? closed_early : word));
}

} // namespace

std::string parse_line(std::string_view line, item_map& items) {
    const std::string_view word = take_until(line, " \t\r\n");
    for (skip_any(line, " \t\r\n"); !line.empty(); skip_any(line, "; \t\r\n")) {
        const std::string key = in_case_of('a', trimmed(take_until(line, "=;\r\n")));
        items[key] = line.starts_with('=') ? trimmed(take_until(line, ";\r\n").substr(1)) : "";
    }
    return in_case_of('A', word);
}

std::string build_request(const std::string& command, const item_map& parameters) {
    std::string line = command;
    const char* separator = " ";
    for (const auto& [key, value] : parameters)
        line.append(std::exchange(separator, "; ")).append(key).append(value.empty() ? "" : "=").append(value);
    return line;
}

qstr_transfer::qstr_transfer(std::string_view target, std::string_view continuation)
    : command(parse_line(target, parameters)) {
    if (const std::string_view token = take_until(continuation, ":"); skip_past(continuation, ":")) {
        continuation_token = token;
        continuation_offset = from_string<uint64_t>(continuation).value_or(0);
    }
}

std::string qstr_transfer::request() const {
    item_map items = parameters;
    if (!continuation_token.empty()) {
        items[token_key] = continuation_token;
        items[offset_key] = std::to_string(continuation_offset);
    }
    return build_request(command, items);
}

std::string qstr_transfer::apply_response_header(std::string_view line) {
    item_map items;
    const std::string word = parse_line(line, items);
    if (word != "FILE" && word != "CURRENT" && word != "ACTUAL")
        refuse(line, word, items);
    chunked = items["encoding"] == "chunked";
    chunk_remaining = 0;
    after_empty_chunk = false;
    if (!chunked && items["encoding"] != "plain")
        throw std::runtime_error("Unknown encoding!");
    if (!continuation_token.empty() &&
        (items[token_key] != continuation_token || items[offset_key] != std::to_string(continuation_offset)))
        throw std::runtime_error("Required continuation missing!");
    return items["id"];
}

std::optional<std::string> qstr_transfer::apply_chunk_header(std::string_view line) {
    item_map items;
    const std::string word = parse_line(line, items);
    if (word == "EOF" || (is_cut_off(line) && after_empty_chunk))
        return std::nullopt;
    const auto size = from_string<uint32_t>(word);
    if (!size)
        refuse(line, word, items);
    chunk_remaining = *size;
    after_empty_chunk = *size == 0;
    if (items.contains(token_key)) {
        continuation_token = items[token_key];
        continuation_offset = 0;
    }
    const std::string received = std::exchange(pending_acknowledge_token, items[acknowledge_key]);
    return received.empty() ? "" : build_request("ACKNOWLEDGE", {{acknowledge_key, received}});
}

} // namespace beamio
