#pragma once
// An HTTP file server on 127.0.0.1 that serves one folder (GET and HEAD, byte ranges, MIME types by
// extension, a Cache-Control lifetime) on threads of its own. No request reaches a file outside the
// folder: each file is opened below the folder's descriptor without following any symbolic link, and
// served from that descriptor, so a file swapped for a link between requests is refused.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class FileServer {
public:
    // port 0 picks a free port at each start.
    explicit FileServer(std::filesystem::path rootDirectory, int port = 0);
    ~FileServer();  // stop()
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Seconds sent as Cache-Control max-age; applies to requests answered afterwards.
    void setCacheMaxAge(long seconds);

    // Serves only the files of these names directly in the folder, each at "/<name>" (its
    // percent-encoded form as the client sends it); every other path, a folder and an encoded
    // traversal included, is refused with 404. Applies to requests answered afterwards.
    void serveNamedFilesOnly(std::set<std::string> names);

    // Binds and starts serving; false (with a message) when the folder is missing or the port is taken.
    // Returns once the server accepts connections.
    bool start(std::string* error = nullptr);
    bool isRunning() const;
    // Stops accepting, finishes the requests in progress and joins the server's threads. The server can
    // be started again.
    void stop();

    // The bound port while running, else the configured one.
    int port() const;
    std::string baseURL() const;
    const std::filesystem::path& rootDirectory() const { return root_; }

    static std::string mimeTypeForPath(const std::filesystem::path& path);

private:
    // The folder while it is served: its descriptor (closed with the last handler) and canonical path.
    struct ServedFolder {
        ServedFolder(int fd, std::filesystem::path path) : fd(fd), path(std::move(path)) {}
        ~ServedFolder();
        ServedFolder(const ServedFolder&) = delete;
        ServedFolder& operator=(const ServedFolder&) = delete;
        const int fd;
        const std::filesystem::path path;
    };

    void handle(const httplib::Request& request, httplib::Response& response,
                const ServedFolder& folder) const;

    std::filesystem::path root_;
    int configuredPort_;
    int boundPort_ = 0;
    std::atomic<long> cacheMaxAge_{3600};
    mutable std::mutex namesMutex_;
    std::optional<std::set<std::string>> servedNames_;
    mutable std::mutex mutex_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};
