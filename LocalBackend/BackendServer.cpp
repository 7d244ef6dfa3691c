/*
 * Runs the backend as an HTTP server on a thread of its own. start() loads settings, content and
 * device store, builds the endpoint objects on them, binds the port and begins to listen; stop()
 * ends the thread before it releases those objects. A request passes through handle(), which waits
 * out slow faults, lets route() produce the answer, may spoil that answer with one more fault and
 * appends a log entry. An Outcome travels along that path and gathers what the entry needs.
 */
#include "LocalBackend/BackendServer.hpp"

#include <sys/socket.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "LocalBackend/AdConfiguration.hpp"
#include "LocalBackend/BackendSettings.hpp"
#include "LocalBackend/CdnFiles.hpp"
#include "LocalBackend/ContentCatalog.hpp"
#include "LocalBackend/ContentEndpoints.hpp"
#include "LocalBackend/DeviceStore.hpp"
#include "LocalBackend/EnvelopeVerifier.hpp"
#include "LocalBackend/PublicServiceEndpoints.hpp"
#include "LocalBackend/RequestLog.hpp"
#include "Network/FileServer.hpp"

using nlohmann::json;

// One request's notes for the log. It lives on handle()'s stack, so requests served in parallel do
// not share it; route(), sendJSON() and applyFault() fill it in.
struct BackendServer::Outcome {
    std::string check = "none";  // "ok", "failed" or "none" (no envelope to check)
    std::string reason;
    std::string device;
    std::optional<long> code;  // the JSON answer's "code"
    std::vector<std::string> faults;
};

namespace {

std::string timestampNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // The reentrant form, as requests are handled on several threads and gmtime() shares one
    // buffer.
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &utc);
    // The padding makes 45 milliseconds ".045Z", so the texts sort in order of time.
    return formatString("%s.%03lldZ", text, static_cast<long long>(millis));
}

// Tries XDG_DATA_HOME, then HOME, then a folder relative to the working directory. A variable that
// is set but empty counts as unset.
std::string defaultHome(const std::string& folder) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/" + folder;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/" + folder;
    return folder;
}

}  // namespace

BackendServer::BackendServer(Options options) : options_(std::move(options)) {
    // The data directory has to be settled first, because the default content directory lies
    // inside it.
    if (options_.dataDirectory.empty()) options_.dataDirectory = defaultHome("wallpaper-backend");
    if (options_.contentDirectory.empty()) options_.contentDirectory = options_.dataDirectory + "/content";
    faults_.set(options_.faults);
}

BackendServer::~BackendServer() {
    // A std::thread destroyed while still joinable ends the program, so the listener must be
    // joined here. stop() also copes with a server that was not started or has already stopped.
    stop();
}

// Returns true at once when already started. Everything that can fail is done before the thread is
// created, so a failure leaves no listener behind.
bool BackendServer::start(std::string* error) {
    if (server_) return true;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    std::string problem;
    auto settings = BackendSettings::load(options_.keysDirectory, &problem);
    if (!settings) return fail(problem);
    settings_ = std::make_unique<BackendSettings>(std::move(*settings));

    auto& files = NSFileManager::defaultManager();
    NSError folderError;
    if (!files.createDirectoryAtPath(options_.dataDirectory, true, &folderError)) {
        return fail(options_.dataDirectory + ": " + folderError.localizedDescription);
    }
    // Generation is slow and writes into the content folder, so it is skipped once the folder is
    // complete.
    if (!ContentGenerator::isComplete(options_.contentDirectory)) {
        if (!options_.quiet)
            std::cerr << "wallpaper-backend: generating sample content in " << options_.contentDirectory
                      << "\n";
        const auto began = std::chrono::steady_clock::now();
        if (!ContentGenerator::generate(options_.contentDirectory, options_.content, &problem))
            return fail(problem);
        if (!options_.quiet) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::cerr << "wallpaper-backend: content ready in " << formatString("%.1f", seconds) << " s\n";
        }
    }
    ContentCatalog::Ids ids{settings_->staticCategoryIds(), settings_->staticListIds(), {}};
    // An empty id is left out, so that no list is registered under an empty key. Should both
    // settings hold the same id, the second assignment wins.
    if (auto id = settings_->value("featuredAvatarListId"); !id.empty())
        ids.namedLists[id] = "featuredAvatars";
    if (auto id = settings_->value("hotStaticListId"); !id.empty()) ids.namedLists[id] = "list:0";
    auto catalog = ContentCatalog::load(options_.contentDirectory, ids, &problem);
    if (!catalog) return fail(problem);
    catalog_ = std::make_unique<ContentCatalog>(std::move(*catalog));
    store_ = DeviceStore::open(options_.dataDirectory + "/backend.sqlite", &problem);
    if (!store_) return fail(problem);

    json configuration = AdConfiguration::defaults();
    if (!options_.configurationFile.empty()) {
        auto custom = AdConfiguration::fromFile(options_.configurationFile, &problem);
        // A bad file stops the start; falling back to the defaults would hide the mistake.
        if (!custom) return fail(problem);
        configuration = *custom;
    }
    // The verifier comes before the public service endpoints, which are given a reference to it.
    verifier_ = std::make_unique<EnvelopeVerifier>(*settings_);
    content_ = std::make_unique<ContentEndpoints>(*settings_, *catalog_, *store_);
    publicService_ = std::make_unique<PublicServiceEndpoints>(
        *settings_, *verifier_, *catalog_, *store_, configuration, options_.storeVersion, options_.storeName);
    cdn_ = std::make_unique<CdnFiles>(catalog_->cdnDirectory());
    log_ = std::make_unique<RequestLog>(options_.dataDirectory + "/requests.log");
    cdnBase_ = settings_->basePath("cdnBase");
    // Without a local path in the settings the theme list is served below the CDN base.
    themeListPath_ = settings_->localPath("themeListUrl").value_or(cdnBase_ + "/themes/ThemeList.json");
    // stop() leaves the aliases in place, so a second start would otherwise add them again.
    aliases_.clear();
    for (const char* key :
         {"privacyPolicyUrl", "userAgreementUrl", "themeTutorialUrl", "widgetTutorialUrl"}) {
        auto path = settings_->localPath(key);
        auto file = catalog_->pageFile(key);
        // A page gets an alias only when the settings give a local path for it and the catalog has
        // a file.
        if (path && file) aliases_.emplace_back(*path, *file);
    }

    auto server = std::make_unique<httplib::Server>();
    // Not the library's default SO_REUSEPORT: a second server must not share the port silently.
    server->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // One request per connection, so an idle client never holds a worker (and stop()) for long.
    server->set_keep_alive_max_count(1);
    // Request bodies are limited to 1 MiB (1,048,576 bytes).
    server->set_payload_max_length(1 << 20);
    // Captures this, so the server must have stopped before the object goes away; the destructor
    // sees to that.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // One handler takes each of these methods and any path, so that route() decides on 404 and 405
    // and handle() can log them. The library sends HEAD requests to the Get handler too.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);

    int port = options_.port;
    // Port 0 lets the system choose a free port, and the call returns the one it chose.
    if (port == 0)
        port = server->bind_to_any_port(options_.host);
    else if (!server->bind_to_port(options_.host, port))
        port = -1;
    if (port <= 0) return fail("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    // Stored before listening begins, because handlers build links with baseURL(), which reads it.
    // With port 0 in the options this is the real port.
    port_ = port;
    {
        std::lock_guard lock(stopMutex_);
        // A previous stop() left this true, and slow faults would then no longer wait.
        stopping_ = false;
    }
    httplib::Server* raw = server.get();
    // Set when the listener returns, so the wait below also ends if listening fails at once.
    // Shared ownership lets the thread write it after start() has returned.
    auto exited = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([raw, exited] {
        raw->listen_after_bind();
        *exited = true;
    });
    while (!raw->is_running() && !*exited) std::this_thread::yield();
    // Assigned last, so server_ is set only once the wait for the listener is over. The thread
    // uses the raw pointer and does not depend on this move.
    server_ = std::move(server);
    return true;
}

void BackendServer::stop() {
    {
        // Changing the flag under the mutex keeps a waiter from missing the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    // Wakes requests held by a slow fault; otherwise the join below would last as long as their
    // delay.
    stopCondition_.notify_all();
    if (server_) server_->stop();
    // Once the listener has returned, its workers are finished too, and no handler uses the
    // objects released below.
    if (thread_.joinable()) thread_.join();
    server_.reset();
    // The endpoints and the verifier were built on the store, the catalog and the settings, so
    // they are released before them.
    publicService_.reset();
    content_.reset();
    verifier_.reset();
    cdn_.reset();
    log_.reset();
    store_.reset();
    catalog_.reset();
    settings_.reset();
}

bool BackendServer::isRunning() const {
    return server_ && server_->is_running();
}

std::string BackendServer::baseURL() const {
    // The wildcard host serves for listening only and a client cannot rely on connecting to it, so
    // links name the loopback host instead.
    const std::string host =
        options_.host == "0.0.0.0" || options_.host.empty() ? "127.0.0.1" : options_.host;
    return "http://" + host + ":" + std::to_string(port_.load());
}

std::string BackendServer::requestLogPath() const {
    return options_.dataDirectory + "/requests.log";
}

void BackendServer::waitUnlessStopping(double seconds) {
    std::unique_lock lock(stopMutex_);
    // The predicate covers spurious wake-ups and a stop that came before the wait, which then
    // returns at once.
    stopCondition_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

void BackendServer::sendJSON(httplib::Response& response, const json& answer, Outcome& outcome, int status) {
    response.status = status;
    // Invalid UTF-8 is replaced by a substitute character; by default dump() would throw.
    response.set_content(answer.dump(-1, ' ', false, json::error_handler_t::replace),
                         "application/json;charset=utf-8");
    // The body's code is logged apart from the HTTP status, and only if it is an integer.
    if (auto code = answer.find("code"); code != answer.end() && code->is_number_integer()) {
        outcome.code = code->get<long>();
    }
}

void BackendServer::handle(const httplib::Request& request, httplib::Response& response) {
    const auto began = std::chrono::steady_clock::now();
    // Ranges are answered by the CDN code; the library would otherwise apply them a second time.
    const_cast<httplib::Request&>(request).ranges.clear();
    Outcome outcome;
    // Looked up once, so the same faults apply before and after routing.
    const auto faults = faults_.matching(request.path);
    // Delays add up: matching faults of 1 and 2 seconds hold the request for 3. They come before
    // routing and count towards the logged time.
    for (const auto& fault : faults) {
        if (fault.kind == Fault::Kind::Slow) {
            outcome.faults.push_back(fault.text);
            waitUnlessStopping(fault.seconds);
        }
    }
    route(request, response, outcome);
    // Only the first fault that is not a delay changes the answer; later ones are neither applied
    // nor logged.
    for (const auto& fault : faults) {
        if (fault.kind != Fault::Kind::Slow) {
            applyFault(fault, response, outcome);
            break;
        }
    }

    json entry = {{"time", timestampNow()},
                  {"method", request.method},
                  {"path", request.path},
                  {"status", response.status},
                  {"check", outcome.check}};
    // The optional keys appear only when they have a value, so a missing code means that no
    // integer code was sent.
    if (outcome.code) entry["code"] = *outcome.code;
    if (!outcome.reason.empty()) entry["reason"] = outcome.reason;
    if (!outcome.device.empty()) entry["device"] = outcome.device;
    if (!outcome.faults.empty()) entry["faults"] = outcome.faults;
    entry["ms"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
            .count();
    if (log_) log_->append(entry);
    if (outcome.check == "failed" && !options_.quiet) {
        std::cerr << "wallpaper-backend: rejected " << request.method << " " << request.path << ": "
                  << outcome.reason << "\n";
    }
}

// The order matters: files and theme list come first, then the health path, then the store lookup,
// which accepts GET as well as POST. What is left must be a known path (404) requested by POST
// (405) before the form is read.
void BackendServer::route(const httplib::Request& request, httplib::Response& response, Outcome& outcome) {
    const std::string& path = request.path;
    const bool isGet = request.method == "GET" || request.method == "HEAD";
    if (isGet && serveCdn(request, response, outcome)) return;
    if (isGet && path == "/health") return sendJSON(response, {{"code", 0}}, outcome);

    const auto publicRoute = publicService_->route(path);
    if (publicRoute == PublicServiceEndpoints::Route::StoreLookup && (isGet || request.method == "POST")) {
        return sendJSON(response, publicService_->storeLookup(request.get_param_value("id")), outcome);
    }
    const bool known = content_->handles(path) || publicRoute != PublicServiceEndpoints::Route::None;
    if (!known) return sendJSON(response, {{"code", 404}, {"msg", "not found"}}, outcome, 404);
    if (request.method != "POST") {
        response.set_header("Allow", "POST");
        return sendJSON(response, {{"code", 405}, {"msg", "POST only"}}, outcome, 405);
    }

    auto fields = FormFields::parse(request.body);
    if (!fields) {
        outcome.check = "failed";
        outcome.reason = "the form body cannot be read";
        return sendJSON(response, {{"code", EnvelopeVerifier::kBadForm}, {"msg", outcome.reason}}, outcome);
    }
    // Built for each request from the bound port, so links in the answer lead back to this server.
    const std::string cdnAddress = baseURL() + cdnBase_;
    EnvelopeCheck check;
    json answer;
    // Content paths have their envelope checked here, while the public service methods fill in
    // check and device themselves through the references.
    if (content_->handles(path)) {
        check = verifier_->checkContent(*fields);
        // Noted even when the check failed, so a rejected request can be matched to a device in
        // the log.
        outcome.device = fields->value("udid");
        answer = check.ok ? content_->answer(path, *fields, outcome.device, cdnAddress)
                          : json{{"code", check.code}, {"msg", check.reason}};
    } else if (publicRoute == PublicServiceEndpoints::Route::Envelope) {
        answer = publicService_->envelope(path, *fields, check, outcome.device);
    } else if (publicRoute == PublicServiceEndpoints::Route::DeviceReport) {
        answer = publicService_->deviceReport(*fields, check, outcome.device);
    } else {
        answer = publicService_->templateList(*fields, cdnAddress, check, outcome.device);
    }
    outcome.check = check.ok ? "ok" : "failed";
    outcome.reason = check.reason;
    sendJSON(response, answer, outcome);
}

// True means that an answer was written, a 404 for a missing file included; false lets route() go
// on.
bool BackendServer::serveCdn(const httplib::Request& request, httplib::Response& response, Outcome& outcome) {
    const std::string& path = request.path;
    if (path == themeListPath_) {
        // Built on each request because the links inside need the current base address.
        json themes = {{"data", ContentCatalog::served(catalog_->themes(), baseURL() + cdnBase_)}};
        response.status = 200;
        response.set_content(themes.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
        return true;
    }
    std::optional<std::string> relative;
    for (const auto& [alias, file] : aliases_) {
        // The loop runs to the end, so of two aliases with the same path the later one counts.
        if (path == alias) relative = file;
    }
    // The slash belongs to the prefix: with the base "/cdn", "/cdn/a.png" gives "a.png" while
    // "/cdnx" does not match.
    if (!relative && path.rfind(cdnBase_ + "/", 0) == 0) relative = path.substr(cdnBase_.size() + 1);
    if (!relative) return false;
    auto bytes = cdn_->read(*relative);
    if (!bytes) {
        sendJSON(response, {{"code", 404}, {"msg", "no such file"}}, outcome, 404);
        return true;
    }
    // The raw Range header is passed on, as handle() has cleared the ranges the library parsed.
    CdnFiles::answer(*bytes, FileServer::mimeTypeForPath(*relative), request.get_header_value("Range"),
                     response);
    return true;
}

// Rewrites an answer that route() has already completed. Where the body is replaced by another,
// Content-Range is removed, since it described a part of the old one.
void BackendServer::applyFault(const Fault& fault, httplib::Response& response, Outcome& outcome) {
    outcome.faults.push_back(fault.text);
    switch (fault.kind) {
        // The delay itself is done in handle(), before routing.
        case Fault::Kind::Slow:
            break;
        case Fault::Kind::Error:
            response.headers.erase("Content-Range");
            // The number serves as both the HTTP status and the JSON code; the Code fault below
            // sets the JSON code alone.
            sendJSON(response, {{"code", fault.number}, {"msg", "injected error"}}, outcome, fault.number);
            break;
        case Fault::Kind::Code:
            response.headers.erase("Content-Range");
            sendJSON(response, {{"code", fault.number}, {"msg", "injected failure"}}, outcome);
            break;
        case Fault::Kind::Malformed:
            response.headers.erase("Content-Range");
            response.status = 200;
            // The code noted by route() belonged to the body that is now replaced, and the new
            // text breaks off before it is valid JSON.
            outcome.code.reset();
            response.set_content("{\"code\":0,\"msg\":\"success\",\"data\":{\"list\":[{\"id\":",
                                 "application/json");
            break;
        case Fault::Kind::Truncate: {
            // A complete answer of half the body: the client cannot tell, only what reads it can.
            const std::string half = response.body.substr(0, response.body.size() / 2);
            const std::string type = response.get_header_value("Content-Type");
            response.headers.erase("Content-Range");
            response.headers.erase("Content-Type");
            // A 206 needs the Content-Range just removed, so the half is sent as a plain 200.
            if (response.status == 206) response.status = 200;
            response.set_content(half, type.empty() ? "application/octet-stream" : type);
            break;
        }
        case Fault::Kind::TruncateCut: {
            // The full length is announced and the connection closes after half of it.
            auto body = std::make_shared<std::string>(std::move(response.body));
            const std::string type = response.get_header_value("Content-Type");
            response.body.clear();
            response.headers.erase("Content-Type");
            response.headers.erase("Content-Length");
            // A body of 1000 bytes is announced with its full length, but only 500 are sent.
            const std::size_t half = body->size() / 2;
            // The library calls the provider after this method has returned, so the lambda shares
            // ownership of the body.
            response.set_content_provider(
                body->size(), type.empty() ? "application/octet-stream" : type,
                [body, half](size_t offset, size_t length, httplib::DataSink& sink) {
                    // Returning false makes the library drop the connection, which the client sees
                    // as a broken transfer.
                    if (offset >= half) return false;
                    return sink.write(body->data() + offset, std::min(length, half - offset));
                });
            break;
        }
    }
}
