#include "Network/FileServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHost = "127.0.0.1";

// A descriptor closed when it goes out of scope unless released; shared, it closes when the last
// response reading the file is gone.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool isInside(const fs::path& path, const fs::path& root) {
    auto [rootEnd, pathPos] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

// The HTTP status for a failed open below the folder: a link or an escape is refused, the rest is
// not there.
int statusForOpenError(int err) {
    switch (err) {
        case ELOOP:
        case EXDEV:
        case EACCES:
        case EPERM:
            return 403;
        default:
            return 404;
    }
}

// Splits a request path (already percent-decoded) into its components. Returns 0, or the HTTP status
// that answers the request: every ".." is refused before the file system is asked.
int components(const std::string& urlPath, std::vector<std::string>& parts) {
    if (urlPath.empty() || urlPath.front() != '/' || urlPath.find('\0') != std::string::npos) return 400;
    size_t start = 1;
    while (start <= urlPath.size()) {
        size_t end = urlPath.find('/', start);
        if (end == std::string::npos) end = urlPath.size();
        std::string segment = urlPath.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") return 403;
        parts.push_back(std::move(segment));
    }
    return 0;
}

// Flags of every open below the folder: O_NONBLOCK so that a FIFO cannot hold the request.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// Opens parts below dirFd without following a link at any step; -1 with errno on failure. The kernel's
// resolution is used where it exists (it also refuses any escape), else one component at a time.
int openBelow(int dirFd, const std::vector<std::string>& parts) {
    if (parts.empty()) return openat(dirFd, ".", O_RDONLY | O_CLOEXEC | O_DIRECTORY);
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    std::string relative;
    for (const auto& part : parts) relative += (relative.empty() ? "" : "/") + part;
    open_how how{};
    how.flags = kOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof(how));
    if (fd >= 0) return static_cast<int>(fd);
    // Without the call (an old kernel, or a filter that forbids it) the walk below does the same.
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG) return -1;
#endif
    UniqueFd dir(dup(dirFd));
    if (dir.get() < 0) return -1;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = openat(dir.get(), parts[i].c_str(), kOpenFlags | O_DIRECTORY);
        if (next < 0) return -1;
        dir.reset(next);
    }
    return openat(dir.get(), parts.back().c_str(), kOpenFlags);
}

// Opens the regular file a request path names inside the folder whose descriptor is rootFd (a
// folder's index.html for a folder). Returns 0 with the descriptor, or the HTTP status that answers
// the request. The descriptor itself must name a path under root, so a folder moved out of root
// while it was being walked does not count.
int openFile(const std::string& urlPath, int rootFd, const fs::path& root, UniqueFd& file,
             std::string& name) {
    std::vector<std::string> parts;
    if (const int status = components(urlPath, parts)) return status;
    file.reset(openBelow(rootFd, parts));
    if (file.get() < 0) return statusForOpenError(errno);
    name = parts.empty() ? std::string() : parts.back();
    struct stat info {};
    if (fstat(file.get(), &info) != 0) return 404;
    if (S_ISDIR(info.st_mode)) {
        file.reset(openat(file.get(), "index.html", kOpenFlags));
        if (file.get() < 0) return statusForOpenError(errno);
        name = "index.html";
        if (fstat(file.get(), &info) != 0) return 404;
    }
    if (!S_ISREG(info.st_mode)) return 404;
    std::error_code ec;
    const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(file.get()), ec);
    if (!ec && !isInside(opened, root)) return 403;
    return 0;
}

enum class RangeKind { Whole, Part, Unsatisfiable };

bool isDigits(const std::string& s) {
    return !s.empty() && s.size() <= 18 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// One "bytes=" range against a file of size bytes. A list of ranges, another unit or a malformed
// range is answered with the whole file, as a server may.
RangeKind parseRange(const std::string& header, std::uint64_t size, std::uint64_t& first,
                     std::uint64_t& last) {
    const std::string value = trimmed(header);
    if (value.rfind("bytes=", 0) != 0) return RangeKind::Whole;
    const std::string rangeText = value.substr(6);
    const auto dash = rangeText.find('-');
    if (dash == std::string::npos || rangeText.find(',') != std::string::npos) return RangeKind::Whole;
    const std::string from = trimmed(rangeText.substr(0, dash));
    const std::string to = trimmed(rangeText.substr(dash + 1));
    if (from.empty()) {
        if (!isDigits(to)) return RangeKind::Whole;
        const std::uint64_t suffix = std::stoull(to);
        if (suffix == 0 || size == 0) return RangeKind::Unsatisfiable;
        first = size > suffix ? size - suffix : 0;
        last = size - 1;
        return RangeKind::Part;
    }
    if (!isDigits(from) || (!to.empty() && !isDigits(to))) return RangeKind::Whole;
    first = std::stoull(from);
    last = to.empty() ? UINT64_MAX : std::stoull(to);
    if (last < first) return RangeKind::Whole;
    if (first >= size) return RangeKind::Unsatisfiable;
    last = std::min(last, size - 1);
    return RangeKind::Part;
}

// The folder while it is served: its descriptor (closed with the last handler) and canonical path.
struct ServedFolder {
    ServedFolder(int fd, fs::path path) : fd(fd), path(std::move(path)) {}
    ~ServedFolder() { close(fd); }
    ServedFolder(const ServedFolder&) = delete;
    ServedFolder& operator=(const ServedFolder&) = delete;
    const int fd;
    const fs::path path;
};

using Clock = std::chrono::steady_clock;

// Longest request head (request line and headers) read before a connection is dropped.
constexpr std::size_t kMaxHeadBytes = 16 * 1024;
// Connections still sending their request at once; past it the oldest is dropped.
constexpr std::size_t kMaxPendingConnections = 64;
constexpr int kWorkerCount = 4;
// Each write of an answer must be taken by the client within this.
constexpr auto kWriteTimeout = std::chrono::seconds(5);
// How long stop() waits for the server's threads before leaving them to end by themselves.
constexpr auto kStopWait = std::chrono::milliseconds(500);

// Waits until fd is ready for events or the deadline passes; false on time-out, a hang-up without
// the event, or an error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd, events, 0};
        const int n = poll(&entry, 1, int(std::min<long long>(left.count() + 1, 60'000)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (entry.revents & events) return true;
        return false;
    }
}

std::string addressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    port = 0;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        port = ntohs(v6.sin6_port);
    }
    return text;
}

// One accepted connection as the request parser sees it: the head already read by the I/O thread,
// then the socket, read until the request's deadline and written with a bound on each write.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, std::string head, Clock::time_point readDeadline)
        : fd_(fd), head_(std::move(head)), readDeadline_(readDeadline) {}

    bool is_readable() const override {
        return headPos_ < head_.size() || waitFor(fd_, POLLIN, readDeadline_);
    }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, Clock::now() + kWriteTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (headPos_ < head_.size()) {
            const size_t n = std::min(size, head_.size() - headPos_);
            std::memcpy(ptr, head_.data() + headPos_, n);
            headPos_ += n;
            return ssize_t(n);
        }
        for (;;) {
            if (!waitFor(fd_, POLLIN, readDeadline_)) return -1;
            const ssize_t n = recv(fd_, ptr, size, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            return n;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        const auto deadline = Clock::now() + kWriteTimeout;
        size_t written = 0;
        while (written < size) {
            const ssize_t n = send(fd_, ptr + written, size - written, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                written += size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
            if (!waitFor(fd_, POLLOUT, deadline)) return -1;
        }
        return ssize_t(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        port = 0;
        if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = addressText(address, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        port = 0;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = addressText(address, port);
    }
    socket_t socket() const override { return fd_; }

private:
    int fd_;
    std::string head_;
    size_t headPos_ = 0;
    Clock::time_point readDeadline_;
};

// The library's request parsing, routing and answering, applied to one connection of ours; the
// library's own listening and thread pool are not used.
class RequestProcessor final : public httplib::Server {
public:
    RequestProcessor() {
        set_keep_alive_max_count(1);
        set_payload_max_length(64 * 1024);
    }
    // While marked serving, answers are written in full; unmarked, a body in progress stops.
    void setServing(bool serving) { svr_sock_ = serving ? kServingMark : INVALID_SOCKET; }
    void answer(httplib::Stream& stream) {
        bool closed = true;
        process_request(stream, true, closed, nullptr);
    }

private:
    // Any valid-looking descriptor value: the library only compares it with INVALID_SOCKET.
    static constexpr socket_t kServingMark = 0;
};

}  // namespace

struct FileServer::Settings {
    std::atomic<long> cacheMaxAge{3600};
    std::mutex namesMutex;
    std::optional<std::set<std::string>> servedNames;
};

namespace {

// Answers a GET or HEAD from the folder, with max-age as the cache lifetime.
void handle(const httplib::Request& request, httplib::Response& response, const ServedFolder& folder,
            long maxAge);

}  // namespace

// One run of the server: the listener, the I/O thread that accepts connections and reads their
// requests, the workers that answer complete requests, and every open connection. The threads share
// it, so it lives until the last of them ends, also when stop() has stopped waiting for them.
struct FileServer::Core {
    struct Pending {
        int fd;
        std::string head;
        Clock::time_point deadline;
    };

    RequestProcessor processor;
    int listenFd = -1;
    int wakeFd = -1;
    std::chrono::milliseconds requestDeadline{};

    std::mutex mutex;
    std::condition_variable ready;
    bool stopping = false;
    std::deque<Pending> complete;  // requests read whole, waiting for a worker
    std::set<int> answering;       // connections a worker is answering

    std::thread ioThread;
    std::vector<std::thread> workers;

    ~Core() {
        if (listenFd >= 0) close(listenFd);
        if (wakeFd >= 0) close(wakeFd);
        for (const auto& request : complete) close(request.fd);
    }

    void runIO();
    void runWorker();
    void requestStop();
};

void FileServer::Core::runIO() {
    std::deque<Pending> pending;  // oldest first
    auto drop = [&](std::size_t index) {
        close(pending[index].fd);
        pending.erase(pending.begin() + long(index));
    };
    std::vector<pollfd> entries;
    for (;;) {
        entries.clear();
        entries.push_back({wakeFd, POLLIN, 0});
        entries.push_back({listenFd, POLLIN, 0});
        for (const auto& connection : pending) entries.push_back({connection.fd, POLLIN, 0});
        int timeout = -1;
        if (!pending.empty()) {
            const auto nearest = std::min_element(pending.begin(), pending.end(), [](auto& a, auto& b) {
                                     return a.deadline < b.deadline;
                                 })->deadline;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
            timeout = int(std::clamp<long long>(left, 0, 60'000));
        }
        const int n = poll(entries.data(), entries.size(), timeout);
        if (n < 0 && errno != EINTR) break;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
        }
        if (n > 0) {
            if (entries[0].revents) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t ignored = ::read(wakeFd, &count, sizeof(count));
            }
            // Reads first, by descriptor: accepting below may drop the oldest entries.
            std::vector<int> readable;
            for (std::size_t i = 2; i < entries.size(); ++i)
                if (entries[i].revents) readable.push_back(entries[i].fd);
            for (const int fd : readable) {
                const auto it =
                    std::find_if(pending.begin(), pending.end(), [&](auto& c) { return c.fd == fd; });
                if (it == pending.end()) continue;
                // The head is read up to its blank line; anything after it (a body) stays in the socket
                // for the worker, bar what arrived with the head.
                char buffer[4096];
                bool whole = false, keep = true;
                for (;;) {
                    const ssize_t got = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) {
                        keep = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                        break;
                    }
                    const std::size_t searchFrom = it->head.size() < 3 ? 0 : it->head.size() - 3;
                    it->head.append(buffer, size_t(got));
                    const auto end = it->head.find("\r\n\r\n", searchFrom);
                    if (end != std::string::npos && end + 4 <= kMaxHeadBytes) {
                        whole = true;
                        break;
                    }
                    if (it->head.size() > kMaxHeadBytes) {
                        keep = false;
                        break;
                    }
                }
                if (whole) {
                    {
                        std::lock_guard lock(mutex);
                        complete.push_back(std::move(*it));
                    }
                    pending.erase(it);
                    ready.notify_one();
                } else if (!keep) {
                    drop(std::size_t(it - pending.begin()));
                }
            }
            if (entries[1].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
            if (entries[1].revents & POLLIN) {
                for (;;) {
                    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0) {
                        if (errno == EINTR || errno == ECONNABORTED) continue;
                        break;
                    }
                    if (pending.size() >= kMaxPendingConnections) drop(0);
                    pending.push_back({fd, {}, Clock::now() + requestDeadline});
                }
            }
        }
        const auto now = Clock::now();
        for (std::size_t i = pending.size(); i-- > 0;)
            if (pending[i].deadline <= now) drop(i);
    }
    for (const auto& connection : pending) close(connection.fd);
    std::lock_guard lock(mutex);
    if (listenFd >= 0) close(listenFd);
    listenFd = -1;
}

void FileServer::Core::runWorker() {
    for (;;) {
        Pending request;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return stopping || !complete.empty(); });
            if (stopping) return;
            request = std::move(complete.front());
            complete.pop_front();
            answering.insert(request.fd);
        }
        {
            ConnectionStream stream(request.fd, std::move(request.head), request.deadline);
            processor.answer(stream);
        }
        std::lock_guard lock(mutex);
        answering.erase(request.fd);
        close(request.fd);
    }
}

void FileServer::Core::requestStop() {
    std::lock_guard lock(mutex);
    stopping = true;
    processor.setServing(false);
    // Every blocked read, write or poll on these returns at once.
    if (listenFd >= 0) shutdown(listenFd, SHUT_RDWR);
    for (const int fd : answering) shutdown(fd, SHUT_RDWR);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeFd, &one, sizeof(one));
    ready.notify_all();
}

FileServer::FileServer(fs::path rootDirectory, int port)
    : root_(std::move(rootDirectory)), configuredPort_(port), settings_(std::make_shared<Settings>()) {}

FileServer::~FileServer() {
    stop();
}

void FileServer::setCacheMaxAge(long seconds) {
    settings_->cacheMaxAge = std::max(0L, seconds);
}

void FileServer::setRequestDeadline(std::chrono::milliseconds deadline) {
    std::lock_guard lock(mutex_);
    requestDeadline_ = std::max(deadline, std::chrono::milliseconds(1));
}

void FileServer::serveNamedFilesOnly(std::set<std::string> names) {
    std::lock_guard lock(settings_->namesMutex);
    settings_->servedNames = std::move(names);
}

bool FileServer::start(std::string* error) {
    std::lock_guard lock(mutex_);
    if (core_) return true;
    std::error_code ec;
    const fs::path canonical = fs::canonical(root_, ec);
    if (ec || !fs::is_directory(canonical, ec)) {
        if (error) *error = "not a folder: " + root_.string();
        return false;
    }
    // Every file is opened below this descriptor, so replacing the folder's path afterwards changes
    // nothing that is served. The handler holds it; it closes with the last handler.
    const int rootFd = open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (rootFd < 0) {
        if (error) *error = "cannot open folder " + root_.string();
        return false;
    }
    auto folder = std::make_shared<const ServedFolder>(rootFd, canonical);

    auto core = std::make_shared<Core>();
    core->requestDeadline = requestDeadline_;
    auto& processor = core->processor;
    auto settings = settings_;
    processor.Get(".*", [folder, settings](const httplib::Request& request, httplib::Response& response) {
        {
            // The decoded path must be exactly "/" and one of the names: no folder, no other component.
            std::lock_guard lock(settings->namesMutex);
            if (settings->servedNames && (request.path.size() < 2 || request.path.front() != '/' ||
                                          !settings->servedNames->count(request.path.substr(1)))) {
                response.status = 404;
                return;
            }
        }
        handle(request, response, *folder, settings->cacheMaxAge.load());
    });
    auto refuse = [](const httplib::Request&, httplib::Response& response) {
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
    };
    processor.Post(".*", refuse);
    processor.Put(".*", refuse);
    processor.Patch(".*", refuse);
    processor.Delete(".*", refuse);
    processor.Options(".*", refuse);

    const auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    const std::string where = std::string(kHost) + ":" + std::to_string(configuredPort_);
    core->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    core->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (core->wakeFd < 0 || core->listenFd < 0) return fail("cannot listen on " + where);
    // SO_REUSEADDR only (a port in TIME_WAIT may be taken again), never SO_REUSEPORT: a second server
    // must not share the port silently.
    int yes = 1;
    setsockopt(core->listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(configuredPort_));
    inet_pton(AF_INET, kHost, &address.sin_addr);
    if (bind(core->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(core->listenFd, SOMAXCONN) != 0)
        return fail("cannot listen on " + where);
    socklen_t length = sizeof(address);
    getsockname(core->listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort_ = ntohs(address.sin_port);

    processor.setServing(true);
    core->ioThread = std::thread([core = core.get()] { core->runIO(); });
    for (int i = 0; i < kWorkerCount; ++i)
        core->workers.emplace_back([core = core.get()] { core->runWorker(); });
    core_ = std::move(core);
    return true;
}

bool FileServer::isRunning() const {
    std::lock_guard lock(mutex_);
    return core_ != nullptr;
}

void FileServer::stop() {
    std::shared_ptr<Core> core;
    {
        std::lock_guard lock(mutex_);
        core = std::move(core_);
        boundPort_ = 0;
    }
    if (!core) return;
    core->requestStop();
    // The threads end promptly: the I/O thread never blocks on a client and closes the listener as it
    // ends, and every connection a worker answers is shut down. They are joined on a thread of their
    // own, which keeps the run's state alive for as long as that takes.
    auto allJoined = std::make_shared<std::promise<void>>();
    auto joined = allJoined->get_future();
    std::thread reaper([core, allJoined] {
        core->ioThread.join();
        for (auto& worker : core->workers) worker.join();
        allJoined->set_value();
    });
    if (joined.wait_until(std::chrono::steady_clock::now() + kStopWait) == std::future_status::ready)
        reaper.join();
    else
        reaper.detach();
}

int FileServer::port() const {
    std::lock_guard lock(mutex_);
    return core_ ? boundPort_ : configuredPort_;
}

std::string FileServer::baseURL() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(port()) + "/";
}

std::string FileServer::mimeTypeForPath(const fs::path& path) {
    static const std::map<std::string, std::string> kTypes = {
        {".mobileconfig", "application/x-apple-aspen-config"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".css", "text/css"},
        {".js", "application/javascript"},
        {".json", "application/json"},
        {".txt", "text/plain"},
        {".xml", "application/xml"},
        {".plist", "application/xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".heic", "image/heic"},
        {".svg", "image/svg+xml"},
        {".mp4", "video/mp4"},
        {".m4v", "video/x-m4v"},
        {".mov", "video/quicktime"},
        {".mp3", "audio/mpeg"},
        {".zip", "application/zip"},
    };
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto it = kTypes.find(extension);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

namespace {

void handle(const httplib::Request& request, httplib::Response& response, const ServedFolder& folder,
            long maxAge) {
    // The library would apply the parsed Range again after this handler, without checking it against
    // the file; ranges are answered here instead. The request object is the server's own, non-const.
    const_cast<httplib::Request&>(request).ranges.clear();

    UniqueFd opened;
    std::string name;
    if (const int status = openFile(request.path, folder.fd, folder.path, opened, name)) {
        response.status = status;
        return;
    }
    auto file = std::make_shared<UniqueFd>(opened.release());
    struct stat info {};
    if (fstat(file->get(), &info) != 0) {
        response.status = 404;
        return;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);

    response.set_header("Cache-Control", "max-age=" + std::to_string(maxAge));
    response.set_header("Accept-Ranges", "bytes");
    std::uint64_t first = 0, last = size ? size - 1 : 0, length = size;
    response.status = 200;
    if (request.has_header("Range")) {
        switch (parseRange(request.get_header_value("Range"), size, first, last)) {
            case RangeKind::Whole:
                break;
            case RangeKind::Unsatisfiable:
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            case RangeKind::Part:
                response.status = 206;
                length = last - first + 1;
                response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                         std::to_string(last) + "/" + std::to_string(size));
                break;
        }
    }
    const std::string type = FileServer::mimeTypeForPath(name);
    if (length == 0) {
        response.set_content("", type);
        return;
    }
    response.set_content_provider(
        length, type, [file, first](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[64 * 1024];
            const ssize_t n = pread(file->get(), buffer, std::min(length, sizeof(buffer)),
                                    static_cast<off_t>(first + offset));
            // A file that shrank since it was opened ends the connection rather than send a short body.
            if (n <= 0) return false;
            return sink.write(buffer, static_cast<size_t>(n));
        });
}

}  // namespace
