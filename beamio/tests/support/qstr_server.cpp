/*
 * Runs scripted conversations with clients on a background thread. The constructor starts serve,
 * which accepts one client for each script in turn and hands it over as a socket_peer; the
 * destructor wakes and joins that thread. The impl owns all that both threads share.
 */
#include "qstr_server.hpp"

#include <utility> // Asio 1.74 uses it without including it

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <thread>

namespace beamio::test {
namespace {

using boost::asio::ip::tcp;

struct socket_peer final : qstr_server::peer {
    explicit socket_peer(tcp::socket socket) : socket(std::move(socket)) {}

    std::string read_line() override {
        std::string line;
        // Reading byte by byte takes nothing beyond the line end from the socket. An error or a
        // closed connection reads 0 bytes and ends the loop.
        for (char c = 0; c != '\n' && socket.read_some(boost::asio::buffer(&c, 1), ignored) == 1;)
            line += c;
        return line;
    }

    void send(const std::string& bytes) override { boost::asio::write(socket, boost::asio::buffer(bytes), ignored); }

    void reset() override {
        // Lingering for zero seconds makes close() drop unsent data and send a reset instead of
        // the normal end.
        socket.set_option(tcp::socket::linger(true, 0));
        socket.close();
    }

    tcp::socket socket;
    boost::system::error_code ignored;
};

} // namespace

struct qstr_server::impl {
    void serve(const std::vector<script>& scripts) {
        for (size_t i = 0; i < scripts.size(); ++i) {
            socket_peer client(acceptor.accept());
            // Checked after accept, because the destructor wakes the thread by connecting as a
            // client.
            if (ending)
                return;
            // Closed before the last script runs, so further clients are refused even while it is
            // busy.
            if (i + 1 == scripts.size())
                acceptor.close();
            scripts[i](client);
        }
    }

    boost::asio::io_context context;
    tcp::acceptor acceptor{context, {boost::asio::ip::address_v4::loopback(), 0}};
    // Kept apart from the acceptor, which may be closed already when port() is called.
    const tcp::endpoint endpoint = acceptor.local_endpoint();
    std::atomic<bool> ending = false;
    std::thread thread;
};

qstr_server::qstr_server(std::vector<script> scripts) : state(std::make_unique<impl>()) {
    // Started only when the impl is complete, as serve uses the acceptor at once.
    state->thread = std::thread(&impl::serve, state.get(), std::move(scripts));
}

qstr_server::qstr_server(const std::string& answer)
    : qstr_server(std::vector<script>{[answer](peer& client) {
          client.read_line();
          client.send(answer);
      }}) {}

qstr_server::~qstr_server() {
    // Wakes the thread if it is still waiting for a client.
    state->ending = true;
    boost::system::error_code ignored;
    // Fails without harm if the acceptor is closed already.
    tcp::socket(state->context).connect(state->endpoint, ignored);
    // Waits for a running script to return, so a script must not block for ever.
    state->thread.join();
}

uint16_t qstr_server::port() const { return state->endpoint.port(); }

std::string qstr_server::uri(const std::string& target) const {
    return "qstr://127.0.0.1:" + std::to_string(port()) + '/' + target;
}

} // namespace beamio::test
