// Writing a Live Photo pair against the ffmpeg command line doing the same decode and libx264 encode
// with the same settings (preset, CRF, profile), the sound copied. The source clip comes from
// WP_BENCH_SOURCE (run-benchmarks makes it).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AVFoundation/AVMediaFormat.hpp"
#include "PairWriter.hpp"

namespace {

std::string source() {
    const char* s = std::getenv("WP_BENCH_SOURCE");
    return s ? s : "";
}

std::string scratch(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("wp-bench-" + name)).string();
}

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void BM_LivePhotoPair(benchmark::State& state) {
    if (source().empty()) return state.SkipWithError("WP_BENCH_SOURCE is not set");
    for (auto _ : state) {
        if (!writeLivePhotoPair(source(), scratch("IMG.JPG"), scratch("IMG.MOV"))) state.SkipWithError("pair failed");
    }
}

void BM_FFmpegCommandLine(benchmark::State& state) {
    if (source().empty()) return state.SkipWithError("WP_BENCH_SOURCE is not set");
    const std::string command = std::string("ffmpeg -nostdin -v error -y -i ") + quote(source()) +
                                " -map 0:v:0 -map 0:a? -c:v libx264 -preset " + AVEncoderSettings::kX264Preset +
                                " -crf " + std::to_string(AVEncoderSettings::kX264CRF) +
                                " -profile:v high -pix_fmt yuv420p -c:a copy -f mov " + quote(scratch("cli.mov"));
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

}  // namespace

BENCHMARK(BM_LivePhotoPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FFmpegCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
