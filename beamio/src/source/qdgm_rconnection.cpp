#include <beamio/source/qdgm_rconnection.hpp>

#include "blocking_io.hpp"

#include <beamio/source/uri_parts.hpp>
#include <beamio/stream/kzpmarker.hpp>

#include <boost/asio/ip/udp.hpp>

namespace beamio {

using asio::ip::udp;

struct qdgm_rconnection::impl {
    static constexpr int max_datagram_size = 0x10000;

    explicit impl(const uri_parts& uri) : address(uri.authority, "0.0.0.0", &network_address::port) {}

    void open() {
        const udp::endpoint local = io.resolve(resolver, address);
        error_code error;
        io.check(socket.open(udp::v4(), error), "open");
        io.check(socket.bind(local, error), "bind");
        udp::socket::receive_buffer_size socket_buffer;
        io.check(socket.get_option(socket_buffer, error), "get_option");
        buffer.resize(static_cast<size_t>(std::max(socket_buffer.value(), max_datagram_size)));
        undelivered = asio::buffer(kzp_preamble);
    }

    void receive() {
        size_t count = 0;
        io.check(io.run([&](auto done) { socket.async_receive_from(asio::buffer(buffer), sender, done); }, count),
                 "handle_receive_from");
        undelivered = asio::buffer(buffer, count);
    }

    error_code abort() {
        resolver.cancel();
        error_code error;
        return socket.close(error);
    }

    network_address address;
    blocking_io<boost::system::system_error> io;
    udp::resolver resolver{io.context};
    udp::socket socket{io.context};
    udp::endpoint sender;
    std::vector<char> buffer;
    asio::const_buffer undelivered;
};

qdgm_rconnection::qdgm_rconnection(const std::string& uri, const std::string&, const std::string& override_text)
    : basic_rconnection(override_text), receiver(std::make_unique<impl>(uri_parts(uri))) {}

qdgm_rconnection::~qdgm_rconnection() = default;

void qdgm_rconnection::open() { receiver->open(); }

void qdgm_rconnection::close() { receiver->socket.close(); }

void qdgm_rconnection::cancel() {
    receiver->io.cancel([this] { return receiver->abort(); });
}

void qdgm_rconnection::stop() { receiver->io.stop(); }

size_t qdgm_rconnection::more_input(char* buffer, size_t length) {
    if (receiver->undelivered.size() == 0 && !receiver->io.stop_requested)
        receiver->receive();
    const size_t count = asio::buffer_copy(asio::buffer(buffer, length), receiver->undelivered);
    receiver->undelivered += count;
    return count;
}

} // namespace beamio
