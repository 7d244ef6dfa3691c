#pragma once
// Shared pieces of the local backend's tests: a key pair and settings of their own, the small sample
// content (generated once and shared by the test processes), a server on a free loopback port, and a
// client that builds both envelopes the way the application does, written here from the protocol.

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LocalBackend/BackendServer.hpp"
#include "Support/TestSupport.hpp"

typedef struct evp_pkey_st EVP_PKEY;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Two RSA-1024 pairs and a settings.json in a folder, as the build's generator lays them out.
class TestKeys {
public:
    static const TestKeys& shared();

    std::string directory() const { return dir_.path().string(); }
    std::string productId, vestId, signSalt;
    std::vector<std::string> categoryIds, listIds;
    std::string featuredAvatarListId = "0FA7AA1A-F4B1-4DD9-9FF2-5203A0212EC0";
    std::string appStoreId = "1600000001";

    // PKCS#1 v1.5 in 117-byte pieces, joined; empty input gives empty output.
    std::string encryptA(const std::string& plain) const { return encrypt(keyA_.get(), plain); }
    std::string encryptB(const std::string& plain) const { return encrypt(keyB_.get(), plain); }
    static std::string encrypt(EVP_PKEY* key, const std::string& plain);

private:
    TestKeys();
    TempDir dir_;
    std::shared_ptr<EVP_PKEY> keyA_, keyB_;
};

// The compact sample content, generated on first use into the tests' data home and reused.
std::string sharedContentDirectory();

// Builds requests as the application does.
class EnvelopeClient {
public:
    explicit EnvelopeClient(const TestKeys& keys) : keys_(keys) {}

    // The common parameters of a content request for a device.
    Fields commonFields(const std::string& device) const;
    // Own fields + common parameters + timestamp + nonce + cipherTxt + sign.
    Fields signedForm(Fields fields, const std::string& device) const;
    // {"data": base64 of the RSA-B cipher of the JSON text}.
    Fields publicServiceForm(const nlohmann::json& body) const;
    // The public-service fields of a device plus own fields.
    nlohmann::json publicServiceBody(nlohmann::json own, const std::string& device) const;
    // commonApiBase/R1/productId/R2/R3/vestId.do
    std::string randomisedPath() const;

    static std::string sortedText(const Fields& fields);
    static std::string queryEncode(const std::string& value);
    static std::string formBody(const Fields& fields);
    static std::string md5Upper(const std::string& text);

private:
    const TestKeys& keys_;
};

// A server on a free port with a fresh data folder, the test keys and the shared content.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts (or restarts) the server on the same data folder.
    void startServer(std::vector<Fault> faults = {});
    void stopServer();

    httplib::Result post(const std::string& path, const Fields& form);
    httplib::Result get(const std::string& path, const httplib::Headers& headers = {});
    // A signed content request; the parsed answer (null when it is not JSON).
    nlohmann::json content(const std::string& path, Fields own, const std::string& device = "device-1");
    nlohmann::json publicService(const std::string& path, const nlohmann::json& body);
    // The request log's entries.
    std::vector<nlohmann::json> logEntries() const;
    // An address of an answer, as a path on the server ("/cdn/live/...").
    std::string pathOf(const std::string& address) const;

    const TestKeys& keys() const { return TestKeys::shared(); }
    EnvelopeClient client{TestKeys::shared()};
    TempDir data;
    std::unique_ptr<BackendServer> server;
};
