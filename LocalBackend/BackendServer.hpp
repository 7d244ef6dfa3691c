#pragma once
// wallpaper-backend's server: the content API with its envelope check, the public-service API, the
// store lookup and the CDN files on one loopback address, with faults on request and a request log.
// Runs on threads of its own; start() returns once it accepts connections.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalBackend/ContentGenerator.hpp"
#include "LocalBackend/FaultPlan.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class BackendSettings;
class CdnFiles;
class ContentCatalog;
class ContentEndpoints;
class DeviceStore;
class EnvelopeVerifier;
class PublicServiceEndpoints;
class RequestLog;

class BackendServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;               // 0 picks a free port
        std::string dataDirectory;  // favourites, request log, and the content unless contentDirectory is set
        std::string keysDirectory;  // settings.json, rsaA.pem, rsaB.pem
        std::string contentDirectory;
        ContentGenerator::Options content;  // used when the content has to be generated
        std::vector<Fault> faults;
        std::string configurationFile;     // replaces the default ad configuration
        std::string storeVersion = "1.0";  // the version the store lookup reports
        std::string storeName = "动态壁纸";  // the name it lists the application under (its display name)
        bool quiet = false;                // no progress or rejection lines on stderr
    };

    explicit BackendServer(Options options);
    ~BackendServer();  // stop()
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Loads the keys, generates the content on first use, opens the store and starts listening. False
    // with a message on any failure. A stopped server can be started again.
    bool start(std::string* error = nullptr);
    // Stops accepting, cuts slow faults short, finishes the requests in progress and joins the threads.
    void stop();
    bool isRunning() const;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT", the base every address in the answers starts with.
    std::string baseURL() const;
    FaultPlan& faults() { return faults_; }
    std::string requestLogPath() const;
    // While running; for tests that look at what was stored.
    DeviceStore* deviceStore() { return store_.get(); }

private:
    struct Outcome;

    void handle(const httplib::Request& request, httplib::Response& response);
    void route(const httplib::Request& request, httplib::Response& response, Outcome& outcome);
    bool serveCdn(const httplib::Request& request, httplib::Response& response, Outcome& outcome);
    void sendJSON(httplib::Response& response, const nlohmann::json& answer, Outcome& outcome,
                  int status = 200);
    void applyFault(const Fault& fault, httplib::Response& response, Outcome& outcome);
    void waitUnlessStopping(double seconds);

    Options options_;
    FaultPlan faults_;
    std::unique_ptr<BackendSettings> settings_;
    std::unique_ptr<ContentCatalog> catalog_;
    std::unique_ptr<DeviceStore> store_;
    std::unique_ptr<EnvelopeVerifier> verifier_;
    std::unique_ptr<ContentEndpoints> content_;
    std::unique_ptr<PublicServiceEndpoints> publicService_;
    std::unique_ptr<CdnFiles> cdn_;
    std::unique_ptr<RequestLog> log_;
    std::string cdnBase_;                                       // path of the CDN on this server
    std::vector<std::pair<std::string, std::string>> aliases_;  // settings' page paths -> CDN files
    std::string themeListPath_;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<int> port_{0};
    std::mutex stopMutex_;
    std::condition_variable stopCondition_;
    bool stopping_ = false;
};
