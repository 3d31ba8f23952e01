#pragma once

#include <boost/system/system_error.hpp>

#include <stdexcept>
#include <string>

namespace beamio {

/// A network connection was used after `cancel`.
class cancelled : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

/// A step of a `qstr_rconnection` failed. The message is the context, ", code: " and the code's value, then ": " and
/// the description when there is one.
class qstrconn_error : public boost::system::system_error {
public:
    qstrconn_error(const boost::system::error_code& code, const std::string& context,
                   const std::string& description = {})
        : system_error(code, context), message(context + ", code: " + std::to_string(code.value()) +
                                               (description.empty() ? "" : ": ") + description) {}

    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace beamio
