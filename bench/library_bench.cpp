// The C++ side. Repetitions of all benchmarks are interleaved, and the ratios are those of the medians.

#include "workload.hpp"

#include <support/qstr_server.hpp>
#include <support/streams.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace beamio;
using namespace beamio::test;

namespace {

constexpr size_t framing_bytes = 50'000'000;

// Sums the echoes of completed shots, which lets extract check that the whole scan was decoded.
struct counting_cloud final : pointcloud {
    counting_cloud() : pointcloud(false) {}
    void on_shot_completed() override { echoes += target_count; }
    size_t echoes = 0;
};

decoder_kzpmarker decoder_of(basic_rconnection& source) {
    return {&source, decoder_kzpmarker::default_capacity, decoder_kzpmarker::default_headroom, true};
}

void extract(basic_rconnection& source) {
    auto decoder = decoder_of(source);
    counting_cloud cloud;
    for (basic_buffer packet; decoder.read(packet), !packet.empty();)
        cloud.dispatch(packet.begin, packet.end);
    if (cloud.echoes != 2 * workload().size())
        throw std::logic_error("echoes were lost");
}

void frame(basic_rconnection& source) {
    auto decoder = decoder_of(source);
    for (basic_buffer packet; !decoder.end_of_input;)
        decoder.read(packet);
}

// The floor for extraction: the same shots turned into points without a stream. The counts are
// laid out in a compact array, and the model is built from the units and wheel packets, before the
// timed loop starts.
void beams_alone(benchmark::State& state) {
    struct counts {
        uint32_t line, frame;
        double first, second;
    };
    std::vector<counts> shots;
    for (const raw_shot& s : workload())
        shots.push_back({static_cast<uint32_t>(s.line), static_cast<uint32_t>(s.frame), s.echoes[0].range / 1024.0,
                         s.echoes[1].range / 1024.0});
    pointcloud cloud(false);
    feed(cloud, {plain_units(), plain_wheel()});
    scanmech& model = *cloud.models.front();
    while (state.KeepRunning()) {
        for (const counts& shot : shots) {
            model.beam_at_counts(shot.line, shot.frame, 0);
            // Without this the compiler could drop results that nobody reads.
            benchmark::DoNotOptimize(model.point_at_range(shot.first));
            benchmark::DoNotOptimize(model.point_at_range(shot.second));
        }
    }
}

void from_memory(benchmark::State& state, const std::string& bytes, void (*work)(basic_rconnection&)) {
    // The source gives its bytes once, so this works for a single iteration, which is what main
    // registers. A second pass would find it at its end.
    memory_rconnection source(bytes);
    while (state.KeepRunning())
        work(source);
}

void over_loopback(benchmark::State& state, const std::string& answer) {
    // Starting the server and opening the connection stay outside the timed loop.
    const qstr_server server(answer);
    const auto source = basic_rconnection::create(server.uri());
    source->open();
    while (state.KeepRunning())
        extract(*source);
}

// Puts a decimal length line before each chunk: 100000 bytes become chunks of 65536 and 34464,
// followed by EOF.
std::string in_chunks(const std::string& bytes) {
    constexpr size_t chunk = 0x10000;
    std::string answer = "FILE encoding=chunked\n";
    for (size_t i = 0; i < bytes.size(); i += chunk)
        answer += std::to_string(std::min(chunk, bytes.size() - i)) + '\n' + bytes.substr(i, chunk);
    return answer + "EOF\n";
}

// Two words of each packet are its prefix, so 1000 bytes take 248 payload words, and 50000 such
// packets make up the total. Payload words of 7 need no escaping, which keeps the sizes exact.
// packet_bytes has to be a multiple of 4 and at least 8.
std::string equal_packets(size_t packet_bytes) {
    return recording(packets(framing_bytes / packet_bytes, raw_packet({9, 0}, words(packet_bytes / 4 - 2, 7))));
}

struct median_reporter : benchmark::BenchmarkReporter {
    bool ReportContext(const Context&) override { return true; }

    // Keeps the median aggregates alone, which exist when the benchmarks run with repetitions. The
    // key is the bare function name, without the suffix for iterations, so that print finds it
    // under the name given to add.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void print(const char* what, const char* against, size_t count, const char* unit) const {
        // A benchmark that was filtered out has no median, and its line is left out.
        if (!nanoseconds.contains(what) || !nanoseconds.contains(against))
            return;
        const double time = nanoseconds.at(what), floor = nanoseconds.at(against), n = static_cast<double>(count);
        std::printf("%-38s %7.2f ns/%s = %.2f x %s (%.2f)\n", what, time / n, unit, time / floor, against, floor / n);
    }

    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto add = [](const char* name, const auto&... function_and_arguments) {
        benchmark::RegisterBenchmark(name, function_and_arguments...)->Iterations(1);
        return name;
    };
    const auto scan = [](form how) { return recording(measurement(sent_as(how, workload()))); };

    const char* beams = add("beams alone", beams_alone);
    const char* extractions[] = {
        add("C++, packed_shot_echos_hr", from_memory, scan(form::shot_echos), extract),
        add("C++, key and frame packets", from_memory, scan(form::key_frame_hr), extract),
        add("C++, plain packets", from_memory, scan(form::plain_hr), extract),
        add("C++, packed_shot_echos_hr over qstr", over_loopback, in_chunks(scan(form::shot_echos))),
    };
    const char* small = add("1 KB packets", from_memory, equal_packets(1000), frame);
    const char* large = add("framing, 500 KB packets", from_memory, equal_packets(500'000), frame);

    median_reporter medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    for (const char* extraction : extractions)
        medians.print(extraction, beams, workload().size(), "shot");
    // Both runs frame the same number of bytes, so the ratio shows what 50000 packets cost against
    // 100.
    medians.print(large, small, framing_bytes, "byte");
}
