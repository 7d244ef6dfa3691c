#pragma once
// Shared test fixtures: the manual clock on a fresh main run loop, and temporary folders.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Support/GeometryPrinters.hpp"

// A folder under the system's temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Each test starts with an empty main run loop bound to the test's thread, on the manual clock.
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void advance(double seconds);
    double now() const;
};

// A loopback port that refuses connections: bound but never listening, and kept so for the rest of
// the process, so no other server can take it while a test expects the refusal.
int closedPort();

// For its lifetime this thread touches files as an unprivileged user, so that permission bits hold
// even when the tests run as root (whose file access ignores them). active() is false when that is
// impossible; a test then skips.
class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess();
    ~UnprivilegedFileAccess();
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool switched_ = false;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
