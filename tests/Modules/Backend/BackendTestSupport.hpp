#pragma once
// Shared fixtures of the backend tests: a fresh installation per test, a loopback server that answers
// by path and records every request, the local key pair of the build for decrypting what the
// application sends, and the recorded answers in tests/Modules/Backend/Answers.

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Network/LoopbackServer.hpp"
#include "Support/TestSupport.hpp"

// One request as the server saw it: path, query and form fields (decoded) and headers.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> query;
    std::string body;
    httplib::Headers headers;

    bool hasField(const std::string& name) const { return fields.count(name) > 0; }
    std::string field(const std::string& name) const {
        auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    }
};

// A backend stand-in on 127.0.0.1: answers each path with what the test set (404 otherwise) and
// records every request.
class BackendStub {
public:
    using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

    BackendStub();
    ~BackendStub();

    std::string base() const { return server_.url(""); }
    void on(const std::string& path, Handler handler);
    // Answers every path that starts with prefix and has no route of its own (random paths).
    void onPrefix(const std::string& prefix, Handler handler);
    void answerJSON(const std::string& path, const nlohmann::json& answer, int status = 200,
                    const std::string& contentType = "application/json");
    void answerRaw(const std::string& path, const std::string& body, int status = 200,
                   const std::string& contentType = "application/json");
    // Answers with the recorded answer file Answers/<name>.
    void answerRecorded(const std::string& path, const std::string& name);
    static Handler jsonHandler(const std::string& body, int status = 200,
                               const std::string& contentType = "application/json");

    std::vector<RecordedRequest> requests();
    std::optional<RecordedRequest> lastRequestTo(const std::string& path);
    std::size_t count();

private:
    LoopbackServer server_;
    std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::map<std::string, Handler> prefixRoutes_;
    std::vector<RecordedRequest> requests_;
};

// Each test: the manual clock, a fresh installation (keychain, user defaults), the default device,
// an empty configuration, no recorded analytics, and the API bases pointing at the stub.
class BackendTest : public ManualClockTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main loop until condition() holds (real seconds for real I/O).
    void waitUntil(const std::function<bool()>& condition, double seconds = 10);

    TempDir home;
    BackendStub backend;
};

// The build's local setup: settings.json and the private keys.
std::string localSettingsDir();
nlohmann::json localSettings();
// RSA PKCS#1 v1.5 decryption in key-size blocks with rsaA.pem or rsaB.pem; nullopt on failure.
std::optional<std::string> rsaDecrypt(const std::string& cipher, const std::string& pemName);
std::optional<std::string> rsaDecryptBase64(const std::string& base64Text, const std::string& pemName);
std::string md5Hex(const std::string& text);
// AES-128-ECB with PKCS#7 padding under the first 16 bytes of key, as the server encrypts answers.
std::string aesEncrypt(const std::string& plain, const std::string& key);

// An independent writing of the signed text: sorted "key=value&" pairs, values percent-encoded with
// the RFC 3986 query characters left as they are.
std::string expectedSortedText(const std::map<std::string, std::string>& fields);
// Checks a content request's envelope: "cipherTxt" decrypts with key A to the sorted text of every
// other field, and "sign" is the MD5 of the cipher text and the salt. Returns the decrypted text.
std::string verifyContentEnvelope(const RecordedRequest& request);
// Decrypts a public-service request's only field "data" with key B and parses it.
nlohmann::json openPublicServiceEnvelope(const RecordedRequest& request);

nlohmann::json recordedAnswer(const std::string& name);
