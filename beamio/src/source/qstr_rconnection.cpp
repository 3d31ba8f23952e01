#include <beamio/source/qstr_rconnection.hpp>

#include "blocking_io.hpp"

#include <beamio/source/qstr_messages.hpp>
#include <beamio/source/uri_parts.hpp>
#include <beamio/stream/kzpmarker.hpp>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <system_error>

namespace beamio {
namespace {

using asio::ip::tcp;
using boost::system::system_error;

constexpr size_t max_line_length = 0x10000;
constexpr int max_attempts = 52;
constexpr int max_wait_seconds = 6;
/// The text of the only end of file that fails a read. Errors of the operating system get theirs as std::system_error.
constexpr const char* cut_short = "Connection closed by the server within a chunk";

bool is_from_system(const error_code& error) { return error.category() == boost::system::system_category(); }

bool is_from_resolver(const error_code& error) {
    return error.category() == asio::error::get_netdb_category() ||
           error.category() == asio::error::get_addrinfo_category();
}

template <class Operation>
auto with_standard_errors(Operation operation) {
    try {
        return operation();
    } catch (const system_error& failure) {
        if (is_from_system(failure.code()))
            throw std::system_error(failure.code().value(), std::system_category(), failure.what());
        throw;
    }
}

} // namespace

class qstr_rconnection::impl {
public:
    impl(qstr_rconnection& owner, const uri_parts& uri, const std::string& continuation)
        : transfer(uri.path.substr(uri.path.starts_with('/') ? 1 : 0) + ' ' + uri.query, continuation), owner(owner),
          address(uri.authority, "127.0.0.1", &network_address::host) {}

    void open() {
        send_request();
        read_response_header();
    }

    void close() {
        socket_end = {};
        socket.close();
    }

    void cancel() {
        io.cancel([this] {
            resolver.cancel();
            timer.cancel();
            error_code error;
            error_code ignored;
            socket.cancel(error);
            socket.close(ignored);
            return error;
        });
    }

    size_t read(char* buffer, size_t length) {
        for (;;) {
            try {
                return read_body(buffer, length);
            } catch (const system_error& failure) {
                if (transfer.continuation_token.empty() || !is_from_system(failure.code()))
                    throw qstrconn_error(failure.code(), "qstr_connection read",
                                         failure.code() == asio::error::eof ? cut_short : "");
            }
            retry_open();
        }
    }

    blocking_io<qstrconn_error> io;
    qstr_transfer transfer;

private:
    enum { awaiting_header, streaming, ended } state = awaiting_header;

    void send_request() {
        const tcp::endpoint server = resolve();
        io.check(io.run([&](auto done) { socket.async_connect(server, done); }), "handle_connect");
        socket_end = {};
        state = awaiting_header;
        send_line(transfer.request());
    }

    tcp::endpoint resolve() {
        tcp::endpoint server;
        // Errors of the operating system leave as std::system_error, which adds their text. Those of the resolver,
        // which have a category of their own except on Windows, get it here.
        if (const error_code error = io.resolve(resolver, address, server))
            throw qstrconn_error(error, "handle_resolve", is_from_system(error) ? "" : error.message());
        return server;
    }

    void send_line(std::string line) {
        line += '\n';
        size_t sent = 0;
        io.check(io.run([&](auto done) { asio::async_write(socket, asio::buffer(line), done); }, sent), "handle_send");
    }

    /// 0 when the server has closed the connection.
    size_t receive(char* buffer, size_t length) {
        size_t count = 0;
        // After a receive that gave nothing, Asio waits for the socket to become readable anew, which a socket at its
        // end or after a failure never does. So such a socket is not asked again; its last answer stands.
        if (socket_end)
            io.throw_if_cancelled();
        else
            socket_end = io.run([&](auto done) { socket.async_read_some(asio::buffer(buffer, length), done); }, count);
        if (socket_end != asio::error::eof)
            io.check(socket_end, "handle_async_read_some");
        return count;
    }

    /// Byte by byte, so that the body stays in the socket and can go straight into the caller's buffer. The line
    /// lacks its LF when the server has closed the connection.
    std::string read_line() {
        std::string line;
        while (!line.ends_with('\n')) {
            char c = 0;
            if (receive(&c, 1) == 0)
                break;
            if (line.size() == max_line_length)
                throw std::runtime_error("qstr_connection: line too long");
            line += c;
        }
        return line;
    }

    void read_response_header() {
        owner.id = transfer.apply_response_header(read_line());
        state = streaming;
    }

    void read_chunk_header() {
        const auto answer = transfer.apply_chunk_header(read_line());
        if (!answer)
            state = ended;
        else if (!answer->empty())
            send_line(*answer);
    }

    size_t read_body(char* buffer, size_t length) {
        if (state == awaiting_header)
            read_response_header();
        while (state == streaming && transfer.chunked && transfer.chunk_remaining == 0)
            read_chunk_header();
        if (state == ended)
            return 0;

        size_t count = receive(buffer, transfer.chunked ? std::min<size_t>(length, transfer.chunk_remaining) : length);
        if (transfer.chunked) {
            if (count == 0)
                throw system_error(asio::error::eof);
            transfer.chunk_remaining -= static_cast<uint32_t>(count);
        }
        if (io.stop_requested)
            count = end_before_start_word(buffer, count);
        transfer.continuation_offset += count;
        byte_phase = (byte_phase + count) % 4;
        return count;
    }

    /// Returns how many of the bytes remain to be delivered.
    size_t end_before_start_word(const char* bytes, size_t count) {
        for (size_t offset = (4 - byte_phase) % 4; offset + 4 <= count; offset += 4) {
            uint32_t word = 0;
            std::memcpy(&word, bytes + offset, 4);
            if (is_start_word(word)) {
                state = ended;
                return offset;
            }
        }
        return count;
    }

    void retry_open() {
        for (int attempt = 1;; ++attempt) {
            try {
                close();
                timer.expires_after(owner.reconnection_wait(std::chrono::seconds(std::min(attempt, max_wait_seconds))));
                io.check(io.run([&](auto done) { timer.async_wait(done); }), "handle_wait");
                return send_request();
            } catch (const system_error& failure) {
                if (attempt == max_attempts || !(is_from_system(failure.code()) || is_from_resolver(failure.code())))
                    throw qstrconn_error(failure.code(), "qstr_connection retry_open");
            }
        }
    }

    qstr_rconnection& owner;
    network_address address;
    tcp::resolver resolver{io.context};
    tcp::socket socket{io.context};
    asio::steady_timer timer{io.context};
    size_t byte_phase = 0; ///< body bytes delivered, modulo 4
    error_code socket_end; ///< the end of file or the failure that the socket has reported, if any
};

qstr_rconnection::qstr_rconnection(const std::string& uri, const std::string& continuation,
                                   const std::string& override_text)
    : basic_rconnection(override_text),
      client(with_standard_errors([&] { return std::make_unique<impl>(*this, uri_parts(uri), continuation); })) {}

qstr_rconnection::~qstr_rconnection() = default;

void qstr_rconnection::open() {
    with_standard_errors([&] { client->open(); });
}

void qstr_rconnection::close() {
    with_standard_errors([&] { client->close(); });
}

void qstr_rconnection::cancel() { client->cancel(); }

void qstr_rconnection::stop() { client->io.stop(); }

std::string qstr_rconnection::continuation() const { return client->transfer.continuation(); }

size_t qstr_rconnection::more_input(char* buffer, size_t length) {
    return with_standard_errors([&] { return client->read(buffer, length); });
}

} // namespace beamio
