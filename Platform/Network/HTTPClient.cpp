/*
 * Runs HTTP data and download transfers on one network thread built around a curl multi handle. A
 * task method builds a Transfer and submits it; the thread configures an easy handle for it,
 * curl's callbacks collect headers and body, and one finishing step cleans up and queues the
 * completion on the main queue. Callers and the network thread share two mutex-guarded lists, of
 * transfers to start and to cancel, plus a shutdown flag. Nearly all other transfer state belongs
 * to the network thread once the transfer is submitted, so its options must be set before that.
 */
#include "Network/HTTPClient.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WorkInFlight.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDefaultTimeout = 60;

// Owning holders of curl's objects, each freed with curl's own function when it goes. An easy handle
// must have left its multi handle before its holder frees it.
struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

// Adds line to list. curl returns the list's head, or null when it cannot add (out of memory), leaving
// the list as it was.
void appendHeader(HeaderList& list, const std::string& line) {
    if (curl_slist* head = curl_slist_append(list.get(), line.c_str())) {
        // For a list that is not empty, curl returns the same head it was given. A plain
        // reset(head) would then free the list just extended, so ownership is released first.
        list.release();
        list.reset(head);
    }
}

// Several curl codes share one platform code. The exact curl code is not lost: errorForCURLCode()
// attaches it as the underlying error.
long urlErrorCodeFor(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return NSURLErrorTimedOut;
        case CURLE_COULDNT_CONNECT:
            return NSURLErrorCannotConnectToHost;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return NSURLErrorCannotFindHost;
        case CURLE_URL_MALFORMAT:
            return NSURLErrorBadURL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return NSURLErrorUnsupportedURL;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return NSURLErrorNetworkConnectionLost;
        case CURLE_WRITE_ERROR:
            return NSURLErrorCannotWriteToFile;
        case CURLE_BAD_CONTENT_ENCODING:
            return NSURLErrorCannotDecodeContentData;
        case CURLE_ABORTED_BY_CALLBACK:
            return NSURLErrorCancelled;
        case CURLE_TOO_MANY_REDIRECTS:
            return NSURLErrorHTTPTooManyRedirects;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return NSURLErrorSecureConnectionFailed;
        default:
            return NSURLErrorUnknown;
    }
}

const char* descriptionFor(long urlCode) {
    switch (urlCode) {
        case NSURLErrorCancelled:
            return "cancelled";
        case NSURLErrorBadURL:
            return "bad URL";
        case NSURLErrorTimedOut:
            return "The request timed out.";
        case NSURLErrorUnsupportedURL:
            return "unsupported URL";
        case NSURLErrorCannotFindHost:
            return "A server with the specified hostname could not be found.";
        case NSURLErrorCannotConnectToHost:
            return "Could not connect to the server.";
        case NSURLErrorNetworkConnectionLost:
            return "The network connection was lost.";
        case NSURLErrorBadServerResponse:
            return "The server returned an unexpected response.";
        case NSURLErrorCannotDecodeContentData:
            return "cannot decode raw data";
        case NSURLErrorCannotWriteToFile:
            return "The file could not be written.";
        case NSURLErrorDataLengthExceedsMaximum:
            return "resource exceeds maximum size";
        default:
            return "An unknown error occurred.";
    }
}

NSError urlError(long code, const std::string& url) {
    NSError error(NSURLErrorDomain, code, descriptionFor(code));
    error.userInfo[NSURLErrorFailingURLStringErrorKey] = url;
    return error;
}

NSError posixError(int err) {
    return NSError("NSPOSIXErrorDomain", err, std::strerror(err));
}

// The outer error says that the file could not be written, the underlying one why (disk full, no
// permission). Callers pass errno directly, before another call can change it.
NSError fileError(const std::string& url, int err) {
    NSError error = urlError(NSURLErrorCannotWriteToFile, url);
    error.withUnderlying(posixError(err));
    return error;
}

// Also drops the line end, because curl hands over each header line with its CR LF. The result
// points into the caller's buffer and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// A header field that would split into further lines or fields is refused rather than sent.
bool isSafeHeaderText(const std::string& text) {
    // The length 3 is needed: without it the view would end at the zero byte and that byte would
    // not be searched for. A zero byte in a value would cut the field short, as the line goes to
    // curl as a C string.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Accepts what HTTP allows in a method or field name: visible ASCII without separators. "X-Id"
// passes; "X Id", "X:Id" and an empty text do not. The range test comes first because strchr would
// also match a zero byte, at the end of its list.
bool isToken(const std::string& text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 32 && c < 127 && !std::strchr("()<>@,;:\\\"/[]?={}", c);
    });
}

}  // namespace

// One transfer: the task the caller holds plus the state the network thread keeps for it.
class HTTPClient::Transfer final : public HTTPTask {
public:
    // The engine is held weakly, so a task that a caller keeps does not keep the network thread
    // alive.
    Transfer(long identifier, HTTPRequest request, std::weak_ptr<HTTPClient::Engine> engine,
             HTTPClient::Completion completion)
        : HTTPTask(identifier, std::move(request)),
          engine(std::move(engine)),
          completion(std::move(completion)) {}

    void cancel() override;
    // Overwrites Canceling as well as Running, so a later cancel() finds nothing to cancel.
    void markCompleted() { state_ = State::Completed; }
    // Works only while a shared_ptr owns the transfer, which is why the task methods create it
    // with make_shared.
    std::shared_ptr<Transfer> self() { return std::static_pointer_cast<Transfer>(shared_from_this()); }
    // Longest silence allowed, in seconds, not the length of the whole request; that is the
    // request's deadline. Zero or a negative interval gives 60.
    double timeout() const {
        return request_.timeoutInterval > 0 ? request_.timeoutInterval : kDefaultTimeout;
    }
    // True (and the transfer marked) once the body would pass the request's limit, announced or received.
    bool exceedsLimit(long long received, curl_off_t announced) {
        const long long limit = request_.maxBodyBytes;
        // A limit of 0 or less means none. With a limit of 1000, an announced 1500 is refused at
        // the first chunk, while an unknown length (-1) is refused once 1001 bytes have come. For
        // a compressed answer the announced length counts encoded bytes and received counts
        // decoded ones, so both tests are needed.
        tooLarge = limit > 0 && (received > limit || announced > limit);
        return tooLarge;
    }

    // Records the latest counts and makes sure one report is queued; the report reads the counts
    // when it runs, so a burst of writes costs one call and the last counts are always reported.
    void noteProgress(long long received, long long expected) {
        progressReceived = received;
        progressExpected = expected;
        // The counts are stored before the flag is tested. If a report is already pending, it has
        // yet to clear the flag and will read these counts or newer ones.
        if (!wantsProgress || progressPending.exchange(true)) return;
        progressQueue->async([t = self()] { t->reportProgress(); });
    }
    void reportProgress() {
        // Must be cleared before the counts are read. A write that lands after the read then finds
        // the flag clear and queues another report; in the other order the last counts could be
        // lost.
        progressPending = false;
        const long long received = progressReceived, expected = progressExpected;
        // Two reports can read the same counts when a write lands between the clearing and the
        // reading; the second one is dropped here.
        if (!progress || (received == reportedReceived && expected == reportedExpected)) return;
        reportedReceived = received;
        reportedExpected = expected;
        progress(received, expected);
    }

    // Fixed before the task is queued.
    const std::weak_ptr<HTTPClient::Engine> engine;
    // Emptied by finish(), so it is called at most once.
    HTTPClient::Completion completion;
    bool isDownload = false;
    std::string destination;
    bool wantsProgress = false;
    DispatchQueuePtr progressQueue;
    HTTPClient::Progress progress;  // then used on progressQueue only

    // Network thread only. The header list is declared first so that it outlives the handle using it.
    HeaderList headerList;
    EasyHandle easy;
    // curl keeps the address of this buffer and writes its failure text there, so the transfer
    // must stay in place while the handle lives. transferDone() reads it before finish() frees the
    // handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Set by the first finish(). A transfer can be reached twice, for example from the starting
    // and the canceling list in one pass, and the second call must do nothing.
    bool finished = false;
    // From its submission until its completion is queued.
    std::optional<WorkInFlight::Token> inFlight;
    bool haveStatus = false;
    HTTPResponse response;
    // Not empty exactly while a temporary file is left for finish() to delete.
    std::string tempPath;
    int fd = -1;
    long long bytesWritten = 0;
    // This flag and tooLarge record why onBody() stopped the transfer, since curl reports just a
    // write error for either.
    bool rejectedStatus = false;
    bool tooLarge = false;
    int writeErrno = 0;
    Clock::time_point started;
    Clock::time_point lastActivity;
    curl_off_t lastDown = 0, lastUp = 0;

private:
    std::atomic<long long> progressReceived{0}, progressExpected{-1};
    std::atomic<bool> progressPending{false};
    // Starts at -2, which no real count equals (-1 stands for an unknown length), so the first
    // report is delivered.
    long long reportedReceived = -2, reportedExpected = -2;  // progress queue only
};

// Owns the multi handle and the thread that drives it. Other threads only add to the lists under
// mutex_ and call curl_multi_wakeup, the one multi function curl allows from another thread during
// a poll; adding, removing and performing stay on the network thread.
class HTTPClient::Engine {
public:
    Engine() {
        static std::once_flag once;
        // curl's global setup must come before its first handle and is done once for all engines.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_.reset(curl_multi_init());
        // Without a multi handle the engine counts as shut down from the start, so submit() fails
        // each transfer instead of starting a thread.
        invalidated_ = multi_ == nullptr;
    }

    // Every transfer has left the multi handle once the network thread is stopped.
    ~Engine() { invalidate(); }

    long nextIdentifier() {
        // Static, so identifiers start at 1 and do not repeat between clients in the process.
        static std::atomic<long> next{0};
        return ++next;
    }
    const DispatchQueuePtr& progressQueue() const { return progressQueue_; }

    void submit(const std::shared_ptr<Transfer>& t) {
        t->inFlight.emplace();
        {
            std::lock_guard lock(mutex_);
            if (!invalidated_) {
                starting_.push_back(t);
                // The thread starts with the first transfer. Doing this under the lock keeps
                // invalidate() from missing a thread that is just being created.
                if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
                // The thread may be asleep in its poll for about a second. curl remembers a wakeup
                // sent before the poll begins, so none is lost in between.
                curl_multi_wakeup(multi_.get());
                return;
            }
        }
        // Reached after shutdown, on the caller's thread and outside the lock. The transfer has no
        // curl handle yet, so finish() does not touch the multi handle here.
        finish(t, urlError(NSURLErrorCancelled, t->originalRequest().url));
    }

    void requestCancel(const std::shared_ptr<Transfer>& t) {
        std::lock_guard lock(mutex_);
        if (invalidated_) return;  // the last pass of the network thread cancels it
        canceling_.push_back(t);
        curl_multi_wakeup(multi_.get());
    }

    void invalidate() {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            invalidated_ = true;
            // Moved out under the lock, so of several callers just one joins it. The join happens
            // after the lock is released, because run() needs the mutex for its last pass. It must
            // not be called on the network thread, which would then join itself.
            thread = std::move(thread_);
            if (multi_) curl_multi_wakeup(multi_.get());
        }
        if (thread.joinable()) thread.join();
    }

private:
    void run();
    void begin(const std::shared_ptr<Transfer>& t);
    bool configure(Transfer& t);
    void transferDone(CURL* easy, CURLcode code);
    int expireIdle();
    void finish(const std::shared_ptr<Transfer>& t, std::optional<NSError> error);

    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onBody(char* data, size_t size, size_t count, void* user);
    static int onTransferInfo(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);

    std::mutex mutex_;
    std::deque<std::shared_ptr<Transfer>> starting_;
    std::vector<std::shared_ptr<Transfer>> canceling_;
    bool invalidated_ = false;
    std::thread thread_;
    MultiHandle multi_;

    // These references keep each transfer alive while curl holds raw pointers to it for its
    // callbacks.
    std::map<CURL*, std::shared_ptr<Transfer>> active_;  // network thread only

    // Held here so they outlive every completion this engine queues, even at exit.
    DispatchQueuePtr mainQueue_ = DispatchQueue::main();
    DispatchQueuePtr progressQueue_ = DispatchQueue::serial("HTTPClient.progress");
};

void HTTPClient::Transfer::cancel() {
    State expected = State::Running;
    // Succeeds only from Running, so a second cancel or one after completion does nothing. The
    // completion still comes, with a cancelled error, through finish().
    if (!state_.compare_exchange_strong(expected, State::Canceling)) return;
    if (auto e = engine.lock()) e->requestCancel(self());
}

// Each pass takes the new work, lets curl move data, completes what has ended, applies the time
// limits and then sleeps until a socket is ready, a wakeup comes or the next limit is near.
void HTTPClient::Engine::run() {
    for (;;) {
        std::deque<std::shared_ptr<Transfer>> starting;
        std::vector<std::shared_ptr<Transfer>> canceling;
        bool stop;
        {
            std::lock_guard lock(mutex_);
            // The lists are swapped out so that the lock is not held during curl calls or
            // finish().
            starting.swap(starting_);
            canceling.swap(canceling_);
            stop = invalidated_;
        }
        for (auto& t : starting) {
            // A transfer cancelled before its start is never given to curl. If the cancel comes
            // just after this test, its entry in canceling_ ends the transfer in this pass or the
            // next.
            if (stop || t->state() != HTTPTask::State::Running) {
                finish(t, urlError(NSURLErrorCancelled, t->originalRequest().url));
            } else {
                begin(t);
            }
        }
        for (auto& t : canceling) finish(t, urlError(NSURLErrorCancelled, t->originalRequest().url));
        if (stop) {
            while (!active_.empty()) {
                // A copy, not a reference: finish() erases the map entry and would otherwise
                // destroy the pointer it is working with.
                auto t = active_.begin()->second;
                finish(t, urlError(NSURLErrorCancelled, t->originalRequest().url));
            }
            return;
        }

        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The message dies with its handle: copy it out first.
            CURL* easy = msg->easy_handle;
            CURLcode code = msg->data.result;
            transferDone(easy, code);
        }
        // Comes after the finished transfers are taken out, so an answer that is already complete
        // is not reported as timed out.
        const int waitMs = expireIdle();
        curl_multi_poll(multi_.get(), nullptr, 0, waitMs, nullptr);
    }
}

void HTTPClient::Engine::begin(const std::shared_ptr<Transfer>& t) {
    // Both clocks start here, so time spent resolving and connecting counts towards the limits.
    t->started = t->lastActivity = Clock::now();
    t->easy.reset(curl_easy_init());
    if (!t->easy) {
        finish(t, urlError(NSURLErrorUnknown, t->originalRequest().url));
        return;
    }
    if (!configure(*t)) {
        NSError error = urlError(NSURLErrorBadURL, t->originalRequest().url);
        error.localizedDescription = "The request has an invalid method or header field.";
        finish(t, error);
        return;
    }
    if (t->isDownload) {
        const std::filesystem::path destination(t->destination);
        // A path such as "folder/" names no file.
        if (destination.filename().empty()) {
            finish(t, fileError(t->originalRequest().url, EISDIR));
            return;
        }
        std::filesystem::path folder = destination.parent_path();
        if (folder.empty()) folder = ".";
        // For "folder/a.bin" this gives "folder/.a.bin.download-XXXXXX". The temporary file lies
        // beside its destination because rename() works only within one file system.
        std::string name = (folder / ("." + destination.filename().string() + ".download-XXXXXX")).string();
        // mkostemp replaces the X's in place, so name holds the real path afterwards. O_CLOEXEC
        // keeps the descriptor out of programs the process starts.
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            finish(t, fileError(t->originalRequest().url, errno));
            return;
        }
        // mkostemp creates the file readable by its owner only.
        fchmod(fd, 0644);
        t->fd = fd;
        t->tempPath = name;
    }
    if (curl_multi_add_handle(multi_.get(), t->easy.get()) != CURLM_OK) {
        finish(t, urlError(NSURLErrorUnknown, t->originalRequest().url));
        return;
    }
    // Entered only once curl has accepted the handle; finish() relies on this to tell whether it
    // must remove the handle from the multi handle.
    active_[t->easy.get()] = t;
}

// Returns false only for a method or header field that must not be sent; begin() then ends the
// transfer before any connection is made.
bool HTTPClient::Engine::configure(Transfer& t) {
    const HTTPRequest& request = t.originalRequest();
    CURL* easy = t.easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals, which would affect the whole process rather than this thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    // Only the web's schemes: an address from outside must never read local files or reach other
    // services through curl's other protocols, neither directly nor by a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Engine::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Engine::onTransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    // curl calls the transfer info function only when its progress reporting is switched on.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Data tasks decode compressed answers as the platform does; a download keeps the bytes as sent
    // so that Content-Length counts what lands in the file.
    if (!t.isDownload) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

    if (!isToken(request.method)) return false;
    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // Tells curl to expect no body. Changing just the method word would leave it waiting for
        // the length a HEAD answer announces.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // Setting POSTFIELDS makes a POST, and CUSTOMREQUEST replaces only the word sent. A PUT
        // with 10 bytes thus goes out as a POST named PUT, while a DELETE without a body is a GET
        // named DELETE. POST always takes the body path, so an empty one is sent with length 0.
        if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "POST" || !request.body.empty()) {
            // The request is a const member of the task, alive as long as the handle.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // curl takes the length from the size set above, so a body containing zero bytes is
            // sent whole.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    bool expectGiven = false;
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isSafeHeaderText(value)) return false;
        expectGiven = expectGiven || strcasecmp(name.c_str(), "Expect") == 0;
        // "Name;" is curl's way to send a field with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        appendHeader(t.headerList, line);
    }
    // A server that does not answer "100 Continue" would otherwise stall large bodies.
    if (!expectGiven) appendHeader(t.headerList, "Expect:");
    // curl does not copy the list, so finish() frees it only after the handle.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList.get());
    return true;
}

// curl calls this once per header line, including those of redirects and interim answers. The data
// does not end in a zero byte.
size_t HTTPClient::Engine::onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.lastActivity = Clock::now();
    const std::string_view line = trim(std::string_view(data, n));
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim or redirect answer's fields are not the final answer's.
        t.haveStatus = true;
        t.response.allHeaderFields.clear();
        const auto space = line.find(' ');
        if (space != std::string_view::npos) {
            // Takes the three characters after the first space: "HTTP/1.1 200 OK" has it at 8 and
            // gives 200, "HTTP/2 404" has it at 6 and gives 404.
            t.response.statusCode = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        const std::string name(trim(line.substr(0, colon)));
        const std::string value(trim(line.substr(colon + 1)));
        auto [it, inserted] = t.response.allHeaderFields.emplace(name, value);
        // A repeated field is joined in order of arrival: "a" and then "b" become "a, b".
        if (!inserted) it->second += ", " + value;
    }
    // Any other number would make curl abort the transfer.
    return n;
}

// Adds a chunk to the body or the temporary file. To stop a transfer it first records the reason
// in the transfer, then returns the error value; transferDone() turns the reason into the caller's
// error.
size_t HTTPClient::Engine::onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    t.lastActivity = Clock::now();
    curl_off_t announced = -1;
    curl_easy_getinfo(t.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (!t.isDownload) {
        // Tested before the chunk is added, so a body in memory never grows past its limit.
        if (t.exceedsLimit(static_cast<long long>(t.response.body.size() + n), announced))
            return CURL_WRITEFUNC_ERROR;
        t.response.body.append(data, n);
        return n;
    }
    long status = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        // Not the file that was asked for: stop reading it.
        t.rejectedStatus = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (t.exceedsLimit(t.bytesWritten + static_cast<long long>(n), announced)) return CURL_WRITEFUNC_ERROR;
    // write() may take only part of the data: of 16384 bytes it may accept 10000, and the next
    // round offers the other 6384.
    for (size_t done = 0; done < n;) {
        const ssize_t written = ::write(t.fd, data + done, n - done);
        if (written < 0) {
            // Interrupted by a signal before anything was written; the same bytes are tried again.
            if (errno == EINTR) continue;
            t.writeErrno = errno;
            return CURL_WRITEFUNC_ERROR;
        }
        done += static_cast<size_t>(written);
    }
    t.bytesWritten += static_cast<long long>(n);
    t.noteProgress(t.bytesWritten, announced);
    return n;
}

int HTTPClient::Engine::onTransferInfo(void* user, curl_off_t, curl_off_t dlnow, curl_off_t,
                                       curl_off_t ulnow) {
    // Uploads move no response bytes; count sent bytes as activity too.
    auto& t = *static_cast<Transfer*>(user);
    // curl also calls this when nothing has moved, so only a changed count may reset the idle
    // clock.
    if (dlnow != t.lastDown || ulnow != t.lastUp) {
        t.lastDown = dlnow;
        t.lastUp = ulnow;
        t.lastActivity = Clock::now();
    }
    return 0;
}

// Builds the response, picks the error and, for a download, puts the file in place. The order of
// the tests matters: the reasons recorded by onBody() come before curl's own code, which would be
// a mere write error.
void HTTPClient::Engine::transferDone(CURL* easy, CURLcode code) {
    auto it = active_.find(easy);
    if (it == active_.end()) return;
    std::shared_ptr<Transfer> t = it->second;
    const std::string& url = t->originalRequest().url;
    // A cancel wins even over a transfer that succeeded, so a cancelled download does not replace
    // the destination.
    if (t->state() == HTTPTask::State::Canceling) {
        finish(t, urlError(NSURLErrorCancelled, url));
        return;
    }

    HTTPResponse& response = t->response;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
    if (response.statusCode != 0) t->haveStatus = true;
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    // curl's string belongs to the handle and is gone after finish(), so it is stored now.
    response.url = effective ? effective : url;
    response.contentType = response.valueForHTTPHeaderField("Content-Type");
    curl_off_t expected = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    response.expectedContentLength = expected;

    std::optional<NSError> error;
    // The second half covers an unsuccessful answer without a body, for which onBody() never ran.
    if (t->rejectedStatus || (code == CURLE_OK && t->isDownload && !response.isSuccess())) {
        error = urlError(NSURLErrorBadServerResponse, url);
        error->localizedDescription =
            "The server answered with HTTP status " + std::to_string(response.statusCode) + ".";
        error->userInfo[HTTPStatusCodeErrorKey] = response.statusCode;
    } else if (t->tooLarge) {
        error = urlError(NSURLErrorDataLengthExceedsMaximum, url);
        error->localizedDescription = "The answer is larger than the " +
                                      std::to_string(t->originalRequest().maxBodyBytes) + " bytes allowed.";
    } else if (code == CURLE_WRITE_ERROR && t->writeErrno != 0) {
        error = fileError(url, t->writeErrno);
    } else if (code != CURLE_OK) {
        error = HTTPClient::errorForCURLCode(code, url, t->errorBuffer);
    } else if (t->isDownload) {
        // With a Content-Length of 1000 and 600 bytes written, the file is discarded and the error
        // is a lost connection. A length of -1 is unknown and cannot be checked.
        if (expected >= 0 && expected != t->bytesWritten) {
            error =
                HTTPClient::errorForCURLCode(CURLE_PARTIAL_FILE, url, "body shorter than its Content-Length");
        } else if (fdatasync(t->fd) != 0 || close(std::exchange(t->fd, -1)) != 0) {
            // The rename replaces an existing file in one step, so readers see the old file or the
            // complete new one.
            error = fileError(url, errno);
        } else if (std::rename(t->tempPath.c_str(), t->destination.c_str()) != 0) {
            error = fileError(url, errno);
        } else {
            t->tempPath.clear();
        }
    }
    finish(t, std::move(error));
}

// Ends transfers that have passed their deadline or been silent too long, and returns how many
// milliseconds the loop may sleep.
int HTTPClient::Engine::expireIdle() {
    const auto now = Clock::now();
    // Upper bound in seconds for one sleep, also used when no transfer is active.
    double wait = 1.0;
    std::vector<std::pair<std::shared_ptr<Transfer>, std::string>> expired;
    char detail[64];
    for (auto& [easy, t] : active_) {
        const double idle = std::chrono::duration<double>(now - t->lastActivity).count();
        const double elapsed = std::chrono::duration<double>(now - t->started).count();
        const double deadline = t->originalRequest().deadline;
        if (deadline > 0 && elapsed >= deadline) {
            // A trickle of bytes keeps the idle rule quiet; the deadline still ends the request.
            std::snprintf(detail, sizeof(detail), "no complete answer within %g s", deadline);
            expired.emplace_back(t, detail);
        } else if (idle >= t->timeout()) {
            std::snprintf(detail, sizeof(detail), "no data for %g s", t->timeout());
            expired.emplace_back(t, detail);
        } else {
            wait = std::min(wait, t->timeout() - idle);
            if (deadline > 0) wait = std::min(wait, deadline - elapsed);
        }
    }
    // Done after the loop above because finish() erases from active_, which would invalidate the
    // iterator in use there.
    for (auto& [t, why] : expired) {
        const std::string& url = t->originalRequest().url;
        if (t->state() == HTTPTask::State::Canceling) {
            finish(t, urlError(NSURLErrorCancelled, url));
        } else {
            finish(t, HTTPClient::errorForCURLCode(CURLE_OPERATION_TIMEDOUT, url, why));
        }
    }
    // The extra millisecond makes up for the cut fraction, so the loop does not wake just before a
    // limit. With a timeout of 60 s and 59.5 s idle, the result is 501.
    return std::max(1, static_cast<int>(wait * 1000) + 1);
}

// The single end of every transfer, whether it succeeded, failed or never started. It frees
// whatever exists at that point, so callers can leave at any stage.
void HTTPClient::Engine::finish(const std::shared_ptr<Transfer>& t, std::optional<NSError> error) {
    if (t->finished) return;
    t->finished = true;
    if (t->easy) {
        // The handle must leave the multi handle before it is freed. erase() returns 0 for one
        // that was never added, and the removal is then skipped.
        if (active_.erase(t->easy.get())) curl_multi_remove_handle(multi_.get(), t->easy.get());
        t->easy.reset();
    }
    t->headerList.reset();
    if (t->fd >= 0) close(std::exchange(t->fd, -1));
    // Still set unless the rename succeeded, so a failed or cancelled download leaves no partial
    // file.
    if (!t->tempPath.empty()) {
        unlink(t->tempPath.c_str());
        t->tempPath.clear();
    }
    // Comes before the completion is queued, so the completion already sees the task as completed.
    t->markCompleted();

    std::optional<HTTPResponse> response;
    // Handed over together with an error too, so the caller can still see the status and headers
    // of a refused download.
    if (t->haveStatus) response = std::move(t->response);
    auto call = [completion = std::move(t->completion), response = std::move(response),
                 error = std::move(error)] {
        // Both pointers refer to objects held by this call and are valid only until the completion
        // returns.
        if (completion) completion(response ? &*response : nullptr, error ? &*error : nullptr);
    };
    // Drops whatever the callback had captured, which may include the task itself.
    t->completion = nullptr;
    if (t->wantsProgress) {
        // Through the progress queue, so every progress report queued before is delivered first.
        progressQueue_->async([t, main = mainQueue_, call = std::move(call)] {
            // Cleared on this queue because reportProgress() uses it there; clearing it on the
            // network thread would race with a running report.
            t->progress = nullptr;
            main->async(call);
        });
    } else {
        mainQueue_->async(std::move(call));
    }
    t->inFlight.reset();
}

HTTPClient& HTTPClient::shared() {
    // Never destroyed, so late callers on other threads still find it; the exit handler stops its thread
    // before the libraries it uses are torn down (handlers run in reverse order of registration).
    static HTTPClient* client = [] {
        auto* created = new HTTPClient();
        std::atexit([] { shared().invalidateAndCancel(); });
        return created;
    }();
    return *client;
}

HTTPClient::HTTPClient() : engine_(std::make_shared<Engine>()) {}

HTTPClient::~HTTPClient() {
    // Transfers still under way complete as cancelled, and the network thread has ended before the
    // engine is released.
    engine_->invalidate();
}

HTTPTaskPtr HTTPClient::dataTask(HTTPRequest request, Completion completion) {
    auto task = std::make_shared<Transfer>(engine_->nextIdentifier(), std::move(request), engine_,
                                           std::move(completion));
    engine_->submit(task);
    return task;
}

HTTPTaskPtr HTTPClient::downloadTask(HTTPRequest request, std::string destinationPath, Progress progress,
                                     Completion completion) {
    auto task = std::make_shared<Transfer>(engine_->nextIdentifier(), std::move(request), engine_,
                                           std::move(completion));
    task->isDownload = true;
    task->destination = std::move(destinationPath);
    // Must be read before the next line moves the callback away. All these fields are set before
    // submit(), whose lock makes them visible to the network thread.
    task->wantsProgress = static_cast<bool>(progress);
    task->progress = std::move(progress);
    task->progressQueue = engine_->progressQueue();
    engine_->submit(task);
    return task;
}

void HTTPClient::invalidateAndCancel() {
    engine_->invalidate();
}

// The outer error carries the platform's code and the URL, the underlying one curl's code and
// text. An idle timeout, for example, gives NSURLErrorTimedOut with "no data for 60 s" as the
// detail; an empty detail is left out.
NSError HTTPClient::errorForCURLCode(int curlCode, const std::string& url, const std::string& detail) {
    const auto code = static_cast<CURLcode>(curlCode);
    NSError error = urlError(urlErrorCodeFor(code), url);
    NSError underlying(CURLErrorDomain, curlCode, curl_easy_strerror(code));
    if (!detail.empty()) underlying.userInfo["detail"] = detail;
    error.withUnderlying(std::move(underlying));
    return error;
}
