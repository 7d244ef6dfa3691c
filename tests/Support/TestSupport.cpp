#include "TestSupport.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include "Foundation/RunLoop.hpp"

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("wp-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ManualClockTest::SetUp() {
    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    loop.reset();
    loop.useManualClock();
}

void ManualClockTest::TearDown() { RunLoop::main().reset(); }

void ManualClockTest::advance(double seconds) { RunLoop::main().advance(seconds); }

double ManualClockTest::now() const { return RunLoop::main().now(); }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
