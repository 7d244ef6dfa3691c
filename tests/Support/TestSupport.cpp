#include "TestSupport.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "Foundation/RunLoop.hpp"

namespace {
// Every test process gets the same environment, whoever starts it (ctest, a debugger, by hand); values
// already set win. The state folder is the build's, never the user's.
struct TestEnvironment {
    TestEnvironment() {
        setenv("TZ", "Asia/Shanghai", 0);
        setenv("XDG_DATA_HOME", WP_TEST_HOME, 0);
        setenv("WP_SOURCE_DIR", WP_TEST_SOURCE_DIR, 0);
        setenv("WP_BIN_DIR", WP_TEST_BIN_DIR, 0);
        // Players in tests never open a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        tzset();
    }
} gTestEnvironment;
}  // namespace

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

void ManualClockTest::TearDown() {
    RunLoop::main().reset();
}

void ManualClockTest::advance(double seconds) {
    RunLoop::main().advance(seconds);
}

double ManualClockTest::now() const {
    return RunLoop::main().now();
}

namespace {
constexpr uid_t kNobody = 65534;
}  // namespace

UnprivilegedFileAccess::UnprivilegedFileAccess() {
    if (geteuid() != 0) {
        active_ = true;  // permission bits already hold
        return;
    }
    // The file-system identity is the thread's own: other threads keep theirs. Changing it away from
    // root also drops root's power to ignore permission bits.
    setfsgid(kNobody);
    setfsuid(kNobody);
    switched_ = true;
    active_ = setfsuid(uid_t(-1)) == kNobody;
}

UnprivilegedFileAccess::~UnprivilegedFileAccess() {
    if (!switched_) return;
    setfsuid(0);
    setfsgid(0);
}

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

int closedPort() {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 0;
    socklen_t length = sizeof(address);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}
