#pragma once
// Things that are no regular file, put where a reader expects one, and a guard that a reader facing
// them comes back. A FIFO makes a plain open() wait for a writer that never comes; a link to /dev/zero
// gives bytes without end; a folder cannot be read at all.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace non_regular_files {

enum class Kind { FIFO, Folder, LinkToDevZero };

inline constexpr Kind kAllKinds[] = {Kind::FIFO, Kind::Folder, Kind::LinkToDevZero};

inline const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::FIFO:
            return "FIFO";
        case Kind::Folder:
            return "folder";
        default:
            return "link to /dev/zero";
    }
}

// Puts the kind at path (its folder must exist; nothing may be there yet).
inline void make(const std::filesystem::path& path, Kind kind) {
    switch (kind) {
        case Kind::FIFO:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
            break;
        case Kind::Folder:
            ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
            break;
        case Kind::LinkToDevZero:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
    }
}

// True when the thing at path is still of the kind make() left there.
inline bool isStill(const std::filesystem::path& path, Kind kind) {
    std::error_code error;
    switch (kind) {
        case Kind::FIFO:
            return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::fifo;
        case Kind::Folder:
            return std::filesystem::symlink_status(path, error).type() ==
                   std::filesystem::file_type::directory;
        default:
            return std::filesystem::is_symlink(path, error) &&
                   std::filesystem::read_symlink(path, error) == "/dev/zero";
    }
}

// Opens the FIFO at path for writing and closes it again: a reader blocked in open() on it goes on and
// reads an empty file. True when it could be opened, that is when a reader had it open.
inline bool releaseFifo(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Runs read on a thread of its own and expects it to return. It gets ample time (only a reader that
// hangs ever waits): a reader blocked on a FIFO is then released by opening the FIFO for writing, so
// the test fails instead of hanging; one that reads without end cannot be stopped, and the process is
// ended with a message.
inline void expectReturns(const std::function<void()>& read, const std::filesystem::path& fifo = {}) {
    std::packaged_task<void()> task(read);
    auto done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        worker.join();
        done.get();
        return;
    }
    ADD_FAILURE() << "the reader did not return";
    if (!fifo.empty()) {
        releaseFifo(fifo);
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
            worker.join();
            return;
        }
    }
    std::fprintf(stderr, "a reader is stuck on a file that is no regular file; ending the tests\n");
    std::fflush(stderr);
    std::_Exit(1);
}

// For code that must run on the test's own thread (screens): while it lives, a FIFO that a reader is
// stuck on is released after ample time, so that the test goes on and reports it (released()).
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::filesystem::path fifo)
        : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
    ~FifoWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    bool released() const { return released_; }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (wake_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) return;
            if (releaseFifo(fifo_)) released_ = true;
        }
    }
    std::filesystem::path fifo_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> released_{false};
    std::thread thread_;
};

}  // namespace non_regular_files
