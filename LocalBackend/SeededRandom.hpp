#pragma once
// A deterministic random source for the sample content: the same seed gives the same catalogue and
// the same pictures on every machine (std::mt19937_64 is fully specified; the distributions are ours).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    // A source for one item, independent of how many numbers other items drew.
    static SeededRandom forItem(std::uint64_t seed, const std::string& kind, long index) {
        std::uint64_t h = 1469598103934665603ULL;  // FNV-1a over the kind, then the index
        for (unsigned char c : kind) h = (h ^ c) * 1099511628211ULL;
        h ^= static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ULL;
        return SeededRandom(seed ^ h);
    }

    std::uint64_t next() { return engine_(); }
    // Uniform in [0, bound); bound 0 gives 0.
    long below(long bound) {
        return bound <= 0 ? 0 : static_cast<long>(next() % static_cast<std::uint64_t>(bound));
    }
    // Uniform in [low, high].
    long between(long low, long high) { return low + below(high - low + 1); }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double range(double low, double high) { return low + (high - low) * unit(); }
    bool chance(double probability) { return unit() < probability; }

    template <class T>
    const T& pick(const std::vector<T>& values) {
        return values[static_cast<std::size_t>(below(static_cast<long>(values.size())))];
    }
    template <class T>
    void shuffle(std::vector<T>& values) {
        for (std::size_t i = values.size(); i > 1; --i) {
            std::swap(values[i - 1], values[static_cast<std::size_t>(below(static_cast<long>(i)))]);
        }
    }

private:
    std::mt19937_64 engine_;
};
