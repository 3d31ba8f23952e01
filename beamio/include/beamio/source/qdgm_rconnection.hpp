#pragma once

#include <beamio/source/network_errors.hpp>
#include <beamio/stream/connection.hpp>

namespace beamio {

/// A stream received as UDP datagrams at the local address "qdgm://host:port" or "qdgm://port". The connection supplies
/// the preamble, and an empty datagram ends the input. It takes datagrams from any sender and notices no loss.
/// Network errors leave as boost::system::system_error.
class qdgm_rconnection : public basic_rconnection {
public:
    explicit qdgm_rconnection(const std::string& uri, const std::string& continuation = {},
                              const std::string& override_text = {});
    ~qdgm_rconnection() override;

    void open() override;
    void close() override;
    void cancel() override;
    /// Ends the input after the next datagram, and does not interrupt the wait for that.
    void stop() override;

private:
    size_t more_input(char* buffer, size_t length) override;

    struct impl;
    std::unique_ptr<impl> receiver;
};

} // namespace beamio
