// pair_write [--movie-only] SOURCE STILL MOVIE: writes one Live Photo pair as the application does
// (with --movie-only, the movie alone), for the pair benchmark and peak-memory measurements.

#include <cstdio>
#include <filesystem>
#include <string>

#include "Media/QuickTimeMov.hpp"
#include "PairWriter.hpp"

int main(int argc, char** argv) {
    const bool movieOnly = argc == 5 && std::string(argv[1]) == "--movie-only";
    if (argc != 4 && !movieOnly) {
        std::fprintf(stderr, "usage: pair_write [--movie-only] SOURCE STILL MOVIE\n");
        return 2;
    }
    char** files = argv + (movieOnly ? 2 : 1);
    if (movieOnly) {
        std::error_code ec;
        std::filesystem::remove(files[2], ec);
        return QuickTimeMov(files[0]).quickTimeWrite(files[2], "BENCH") == QuickTimeMovResult::Failed ? 1 : 0;
    }
    return writeLivePhotoPair(files[0], files[1], files[2]) ? 0 : 1;
}
