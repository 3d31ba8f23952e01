#pragma once

#include <beamio/stream/connection.hpp>

#include <atomic>
#include <fstream>

namespace beamio {

/// A recording on disk. For "file:dir/scan.kzp" it delivers those that exist of dir/common.kzo, dir/scan.kzo,
/// dir/scan.kzp, dir/scan.kzp_001, dir/scan.kzp_002 and so on, as one stream. Unless it is given override text, it
/// takes that of dir/scan.qzv or else dir/scan.override.qzv. Other programs may go on writing the files.
class file_rconnection : public basic_rconnection {
public:
    /// The path is in the platform's narrow encoding. Throws std::runtime_error when the recording does not open.
    explicit file_rconnection(const std::string& uri, const std::string& continuation = {},
                              const std::string& override_text = {});

    /// `target`, like `size`, counts the recording and its continuations but not the side files.
    basic_rconnection& seekg(int64_t target) override;

    /// Like `cancel`: the next read fails.
    void stop() override { stop_requested = true; }
    void cancel() override { stop_requested = true; }

private:
    size_t more_input(char* buffer, size_t length) override;

    void load_override_text();
    std::string part_name(size_t index) const;
    bool open_part(size_t index);

    std::atomic<bool> stop_requested = false;
    std::string path;
    std::vector<int64_t> part_sizes;
    size_t part = 0; ///< the one open in `main`; 0 is the recording itself
    std::vector<char> main_buffer;
    std::ifstream common_side;
    std::ifstream stem_side;
    std::ifstream main;
};

} // namespace beamio
