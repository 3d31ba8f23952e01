#pragma once

#include <beamio/source/network_errors.hpp>
#include <beamio/stream/connection.hpp>

#include <chrono>
#include <functional>

namespace beamio {

/// A stream fetched over TCP, from "qstr://host:port/command?key=value;key=value". When the connection fails with an
/// error of the operating system, a reset say, and the server has handed out a continuation token, a read reconnects
/// and resumes, trying for about five minutes. A connection that the server closes before the end of the transfer is
/// not resumed.
/// Errors of the operating system leave as std::system_error, other network errors as `qstrconn_error`. Once the
/// server has closed the connection or it has failed, a read answers at once, as the last one did.
/// An empty chunk does not end the body: the read goes on to the next chunk header. A server that closes the connection
/// right after an empty chunk ends the body there; one that sends an empty chunk and then waits holds the read until it
/// sends more or closes.
class qstr_rconnection : public basic_rconnection {
public:
    explicit qstr_rconnection(const std::string& uri, const std::string& continuation = {},
                              const std::string& override_text = {});
    ~qstr_rconnection() override;

    /// Connects, sends the request and reads the response header. Does not retry.
    void open() override;
    void close() override;
    void cancel() override;
    /// Ends the input before the next packet that is seen to start.
    void stop() override;
    std::string continuation() const override;

    /// How long to wait before a reconnection when the schedule says so many seconds.
    std::function<std::chrono::milliseconds(std::chrono::seconds)> reconnection_wait = std::identity{};

private:
    size_t more_input(char* buffer, size_t length) override;

    class impl;
    std::unique_ptr<impl> client;
};

} // namespace beamio
