#pragma once

// What the two network connections share.

#include <beamio/source/network_errors.hpp>

#include <utility> // Asio 1.74 uses it without including it

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace beamio {

namespace asio = boost::asio;
using boost::system::error_code;

struct network_address {
    /// Splits "host:port". An authority without a colon is the member `alone`.
    network_address(const std::string& authority, const char* default_host, std::string network_address::*alone)
        : host(default_host) {
        if (const size_t colon = authority.find(':'); colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        } else if (!authority.empty()) {
            this->*alone = authority;
        }
        if (host.empty() || port.empty())
            throw std::runtime_error("Invalid address/service syntax.");
    }

    std::string host;
    std::string port = "20001";
};

/// Whether the system's resolver would read `port` as a number that no port has, and take it modulo 65536: one beyond
/// 65535 or below 0, after blanks and a sign as strtoul takes them.
inline bool is_beyond_16_bits(std::string_view port) {
    port.remove_prefix(std::min(port.find_first_not_of(" \t\n\v\f\r"), port.size()));
    const bool negative = port.starts_with('-');
    if (negative || port.starts_with('+'))
        port.remove_prefix(1);
    uint16_t number = 0;
    const char* const end = port.data() + port.size();
    const auto [stop, error] = std::from_chars(port.data(), end, number);
    return stop == end &&
           (error == std::errc::result_out_of_range || (error == std::errc{} && negative && number != 0));
}

/// Runs one asynchronous operation at a time on the calling thread, so that another thread can stop or cancel it.
/// `Error` is what `check` throws.
template <class Error>
class blocking_io {
public:
    static void check(const error_code& error, const char* step) {
        if (error)
            throw Error(error, step);
    }

    /// Calls `start` with a completion handler and waits for that to be called. Stores what the handler receives
    /// besides the error in `results`. No operation is left pending, whatever the outcome.
    template <class Start, class... Results>
    error_code run(Start start, Results&... results) {
        throw_if_cancelled();
        error_code outcome;
        start([&](const error_code& error, const Results&... values) {
            outcome = error;
            ((results = values), ...);
        });
        context.restart();
        context.run();
        check(cancel_error, "cancel");
        return outcome;
    }

    /// Once a cancellation has taken effect, every step fails.
    void throw_if_cancelled() const {
        if (cancel_requested)
            throw cancelled("Operation canceled");
    }

    /// Sets `first` to the first endpoint of `address`, or returns why there is none. A port number beyond 65535 fails
    /// as an unknown service does.
    template <class Resolver>
    error_code resolve(Resolver& resolver, const network_address& address, typename Resolver::endpoint_type& first) {
        typename Resolver::results_type endpoints;
        const auto start = [&](auto done) {
            if (is_beyond_16_bits(address.port))
                asio::post(context, [done] { done(asio::error::service_not_found, {}); });
            else
                resolver.async_resolve(address.host, address.port, Resolver::address_configured, done);
        };
        const error_code error = run(start, endpoints);
        if (!error)
            first = *endpoints.begin();
        return error;
    }

    /// The first endpoint of `address`.
    template <class Resolver>
    typename Resolver::endpoint_type resolve(Resolver& resolver, const network_address& address) {
        typename Resolver::endpoint_type first;
        check(resolve(resolver, address, first), "handle_resolve");
        return first;
    }

    /// From any thread; takes effect inside the running or the next `run`.
    void stop() {
        asio::post(context, [this] { stop_requested = true; });
    }

    /// Likewise. `abort` ends the pending operation, and returns what went wrong in doing so.
    template <class Abort>
    void cancel(Abort abort) {
        asio::post(context, [this, abort] {
            if (!std::exchange(cancel_requested, true))
                cancel_error = abort();
        });
    }

    asio::io_context context;
    bool stop_requested = false;

private:
    bool cancel_requested = false;
    error_code cancel_error;
};

} // namespace beamio
