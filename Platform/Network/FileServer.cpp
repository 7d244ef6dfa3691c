#include "Network/FileServer.hpp"

#include <fcntl.h>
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
#include <cstdint>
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

}  // namespace

FileServer::ServedFolder::~ServedFolder() {
    close(fd);
}

FileServer::FileServer(fs::path rootDirectory, int port)
    : root_(std::move(rootDirectory)), configuredPort_(port) {}

FileServer::~FileServer() {
    stop();
}

void FileServer::setCacheMaxAge(long seconds) {
    cacheMaxAge_ = std::max(0L, seconds);
}

void FileServer::serveNamedFilesOnly(std::set<std::string> names) {
    std::lock_guard lock(namesMutex_);
    servedNames_ = std::move(names);
}

bool FileServer::start(std::string* error) {
    std::lock_guard lock(mutex_);
    if (server_) return true;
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

    auto server = std::make_unique<httplib::Server>();
    // Not the library's default SO_REUSEPORT: a second server must not share the port silently.
    server->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // One request per connection: an idle kept-alive connection would hold a worker, and with it
    // stop(), until its time-out.
    server->set_keep_alive_max_count(1);
    server->Get(".*", [this, folder](const httplib::Request& request, httplib::Response& response) {
        handle(request, response, *folder);
    });
    auto refuse = [](const httplib::Request&, httplib::Response& response) {
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
    };
    server->Post(".*", refuse);
    server->Put(".*", refuse);
    server->Patch(".*", refuse);
    server->Delete(".*", refuse);
    server->Options(".*", refuse);

    int port = configuredPort_;
    if (port == 0) {
        port = server->bind_to_any_port(kHost);
    } else if (!server->bind_to_port(kHost, port)) {
        port = -1;
    }
    if (port <= 0) {
        if (error) *error = "cannot listen on " + std::string(kHost) + ":" + std::to_string(configuredPort_);
        return false;
    }
    boundPort_ = port;

    httplib::Server* raw = server.get();
    auto exited = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([raw, exited] {
        raw->listen_after_bind();
        *exited = true;
    });
    // stop() only takes effect once the listening loop has begun.
    while (!raw->is_running() && !*exited) std::this_thread::yield();
    server_ = std::move(server);
    return true;
}

bool FileServer::isRunning() const {
    std::lock_guard lock(mutex_);
    return server_ && server_->is_running();
}

void FileServer::stop() {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        server = std::move(server_);
        thread = std::move(thread_);
        boundPort_ = 0;
    }
    if (server) server->stop();
    if (thread.joinable()) thread.join();
}

int FileServer::port() const {
    std::lock_guard lock(mutex_);
    return server_ ? boundPort_ : configuredPort_;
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

void FileServer::handle(const httplib::Request& request, httplib::Response& response,
                        const ServedFolder& folder) const {
    // The library would apply the parsed Range again after this handler, without checking it against
    // the file; ranges are answered here instead. The request object is the server's own, non-const.
    const_cast<httplib::Request&>(request).ranges.clear();

    {
        // The decoded path must be exactly "/" and one of the names: no folder, no other component.
        std::lock_guard lock(namesMutex_);
        if (servedNames_ && (request.path.size() < 2 || request.path.front() != '/' ||
                             !servedNames_->count(request.path.substr(1)))) {
            response.status = 404;
            return;
        }
    }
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

    response.set_header("Cache-Control", "max-age=" + std::to_string(cacheMaxAge_.load()));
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
    const std::string type = mimeTypeForPath(name);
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
