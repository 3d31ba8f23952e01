#include <beamio/core/exception.hpp>

namespace beamio {

beamio_exception::beamio_exception(const std::string& text, const std::string& file, int line)
    : message(file.empty() ? text
                           : "pathkit-" BEAMIO_VERSION "." BEAMIO_BUILD_TAG " : " BEAMIO_PLATFORM_TAG " : " + file +
                                 " : " + std::to_string(static_cast<unsigned>(line)) + " : " + text) {}

} // namespace beamio
