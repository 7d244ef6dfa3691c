#pragma once
// A cpp-httplib server on a free loopback port for the length of a test, with a gate that handlers
// can hold a request at until the test opens it.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class LoopbackServer {
public:
    httplib::Server server;

    LoopbackServer() {
        // One request per connection: no idle kept-alive connection holds a worker when the server stops.
        server.set_keep_alive_max_count(1);
    }
    ~LoopbackServer() { stop(); }

    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    void stop() {
        openGate();
        server.stop();
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // For a handler: notes the arrival and waits until the gate opens (at most a few seconds, so a
    // failing test cannot hang the server).
    void holdAtGate() {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        gate_.wait_for(lock, std::chrono::seconds(5), [&] { return open_; });
    }
    void openGate() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
    }
    int arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
    int arrivals_ = 0;
};
