// Writing a Live Photo pair against the ffmpeg command line doing the same decode and libx264 encode
// with the same settings (preset, CRF, profile), the sound copied; the movie alone against the encode
// alone, and the whole pair against the encode plus an exact still at half the duration. The source
// clip comes from WP_BENCH_SOURCE (run-benchmarks makes it).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVMediaFormat.hpp"
#include "Media/QuickTimeMov.hpp"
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
        if (!writeLivePhotoPair(source(), scratch("IMG.JPG"), scratch("IMG.MOV")))
            state.SkipWithError("pair failed");
    }
}

void BM_LivePhotoMovie(benchmark::State& state) {
    if (source().empty()) return state.SkipWithError("WP_BENCH_SOURCE is not set");
    for (auto _ : state) {
        std::filesystem::remove(scratch("movie.mov"));
        if (QuickTimeMov(source()).quickTimeWrite(scratch("movie.mov"), "BENCH") ==
            QuickTimeMovResult::Failed)
            state.SkipWithError("movie failed");
    }
}

std::string encodeCommand() {
    return std::string("ffmpeg -nostdin -v error -y -i ") + quote(source()) +
           " -map 0:v:0 -map 0:a? -c:v libx264 -preset " + AVEncoderSettings::kX264Preset + " -crf " +
           std::to_string(AVEncoderSettings::kX264CRF) +
           " -profile:v high -pix_fmt yuv420p -c:a copy -f mov " + quote(scratch("cli.mov"));
}

void BM_FFmpegCommandLine(benchmark::State& state) {
    if (source().empty()) return state.SkipWithError("WP_BENCH_SOURCE is not set");
    const std::string command = encodeCommand();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

// The encode plus the still: the frame at half the duration, sought exactly, as PNG.
void BM_FFmpegCommandLinePair(benchmark::State& state) {
    if (source().empty()) return state.SkipWithError("WP_BENCH_SOURCE is not set");
    const double half = CMTimeGetSeconds(AVURLAsset::URLAssetWithURL(source())->duration()) / 2;
    const std::string still = "ffmpeg -nostdin -v error -y -ss " + std::to_string(half) + " -i " +
                              quote(source()) + " -frames:v 1 " + quote(scratch("cli.png"));
    const std::string command = encodeCommand() + " && " + still;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
}

}  // namespace

BENCHMARK(BM_LivePhotoMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FFmpegCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LivePhotoPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FFmpegCommandLinePair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
