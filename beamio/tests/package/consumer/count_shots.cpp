// Prints the number of shots in a recording.

#include <beamio/pointcloud/pointcloud.hpp>
#include <beamio/stream/kzpmarker.hpp>

#include <iostream>

namespace {

// The base class assembles shots from the packets it is given and calls back once a shot is
// complete, so counting needs only this one override.
class shot_counter final : public beamio::pointcloud {
public:
    shot_counter() : pointcloud(false) {}

    size_t shots = 0;

private:
    void on_shot_completed() override { ++shots; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: count_shots RECORDING\n";
        return 2;
    }
    const std::shared_ptr<beamio::basic_rconnection> source = beamio::basic_rconnection::create(argv[1]);
    beamio::decoder_kzpmarker decoder(source, beamio::decoder_kzpmarker::default_capacity,
                                      beamio::decoder_kzpmarker::default_headroom, true);
    shot_counter cloud;
    for (beamio::basic_buffer packet; !decoder.end_of_input;) {
        decoder.read(packet);
        // The end of the input is tested only before a read, so a read that yields nothing still
        // arrives here, and an empty packet has no start word to dispatch.
        if (!packet.empty())
            cloud.dispatch(packet.begin, packet.end);
    }
    std::cout << cloud.shots << '\n';
}
