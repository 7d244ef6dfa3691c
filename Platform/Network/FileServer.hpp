#pragma once
// An HTTP file server on 127.0.0.1 that serves one folder (GET and HEAD, byte ranges, MIME types by
// extension, a Cache-Control lifetime) on threads of its own. No request reaches a file outside the
// folder: each file is opened below the folder's descriptor without following any symbolic link, and
// served from that descriptor, so a file swapped for a link between requests is refused.
//
// No client can hold the server: a connection's request is read by one I/O thread without blocking
// and must arrive whole within the request deadline, or the connection is closed; only complete
// requests reach the workers, and each write of an answer must make progress within a bound. stop()
// closes the listener and every open connection at once and never waits on a client.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

class FileServer {
public:
    // port 0 picks a free port at each start.
    explicit FileServer(std::filesystem::path rootDirectory, int port = 0);
    ~FileServer();  // stop()
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Seconds sent as Cache-Control max-age; applies to requests answered afterwards.
    void setCacheMaxAge(long seconds);

    // How long a connection has, from its acceptance, to send its whole request (line, headers and
    // any body); one that is slower is closed. Applies from the next start().
    static constexpr std::chrono::milliseconds kDefaultRequestDeadline{4000};
    void setRequestDeadline(std::chrono::milliseconds deadline);

    // Serves only the files of these names directly in the folder, each at "/<name>" (its
    // percent-encoded form as the client sends it); every other path, a folder and an encoded
    // traversal included, is refused with 404. Applies to requests answered afterwards.
    void serveNamedFilesOnly(std::set<std::string> names);

    // Binds and starts serving; false (with a message) when the folder is missing or the port is taken.
    // Returns once the server accepts connections.
    bool start(std::string* error = nullptr);
    bool isRunning() const;
    // Closes the listener, so the port is free on return, and every open connection, whatever its
    // client is doing; the server's threads are joined off the calling thread, waited for a bounded
    // time and otherwise left to end by themselves. The server can be started again.
    void stop();

    // The bound port while running, else the configured one.
    int port() const;
    std::string baseURL() const;
    const std::filesystem::path& rootDirectory() const { return root_; }

    static std::string mimeTypeForPath(const std::filesystem::path& path);

private:
    struct Settings;
    struct Core;

    std::filesystem::path root_;
    int configuredPort_;
    std::chrono::milliseconds requestDeadline_ = kDefaultRequestDeadline;
    // Shared with the request handler, which may outlive this object for a moment after stop().
    std::shared_ptr<Settings> settings_;
    mutable std::mutex mutex_;
    std::shared_ptr<Core> core_;
    int boundPort_ = 0;
};
