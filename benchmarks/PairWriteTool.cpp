// pair_write SOURCE STILL MOVIE: writes one Live Photo pair (for peak-memory measurements).

#include <cstdio>

#include "PairWriter.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pair_write SOURCE STILL MOVIE\n");
        return 2;
    }
    return writeLivePhotoPair(argv[1], argv[2], argv[3]) ? 0 : 1;
}
