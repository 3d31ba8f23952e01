#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace beamio::test {

/// A server on a loopback port that the system picks. On a thread of its own, it runs one script for each client that
/// connects and then closes that connection; after the last script it refuses all.
class qstr_server {
public:
    struct peer {
        /// With its line end; empty once the client has gone.
        virtual std::string read_line() = 0;
        virtual void send(const std::string& bytes) = 0;
        /// Breaks the connection instead of closing it.
        virtual void reset() = 0;

    protected:
        ~peer() = default;
    };
    using script = std::function<void(peer&)>;

    explicit qstr_server(std::vector<script> scripts);
    /// Reads the request, sends `answer` and closes.
    explicit qstr_server(const std::string& answer);
    ~qstr_server();

    uint16_t port() const;
    std::string uri(const std::string& target = "current") const;

private:
    struct impl;
    std::unique_ptr<impl> state;
};

} // namespace beamio::test
