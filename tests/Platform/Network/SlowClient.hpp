#pragma once
// A loopback client for a test: it sends a text a byte at a time, one byte per interval, for at most
// a bounded time (or all at once with no interval), and tells when the server closes the connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// receiveBuffer, when positive, shrinks the client's receive buffer before it connects.
class SlowClient {
public:
    SlowClient(int port, std::string text, std::chrono::milliseconds interval, int receiveBuffer = 0)
        : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (!connected_ || interval.count() == 0) {
            if (connected_) send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
            return;
        }
        sender_ = std::thread([this, text = std::move(text), interval] {
            const auto until = std::chrono::steady_clock::now() + kMostSending;
            std::unique_lock lock(mutex_);
            for (std::size_t i = 0; !done_ && std::chrono::steady_clock::now() < until; ++i) {
                const char byte = text[i % text.size()];
                if (send(fd_, &byte, 1, MSG_NOSIGNAL) != 1) break;
                wake_.wait_for(lock, interval, [this] { return done_; });
            }
        });
    }
    ~SlowClient() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (sender_.joinable()) sender_.join();
        close(fd_);
    }
    bool connected() const { return connected_; }
    // Whether the server closed the connection within the wait (the receive sees its end or a reset).
    bool closedByServerWithin(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
        }
        return false;
    }

    static constexpr auto kMostSending = std::chrono::seconds(8);

private:
    int fd_;
    bool connected_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread sender_;
};
