#include "LocalBackendTestSupport.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "Foundation/NSStringUtils.hpp"
#include "LocalBackend/ContentGenerator.hpp"

using nlohmann::json;

namespace {

std::string pemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string publicDERBase64(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return base64Encode(bytes);
}

std::string uuid(std::mt19937_64& random) {
    static const char* kHex = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) text += '-';
        text += kHex[random() % 16];
    }
    return text;
}

std::string joined(const std::vector<std::string>& ids) {
    std::string text;
    for (const auto& id : ids) text += (text.empty() ? "" : ", ") + id;
    return text;
}

}  // namespace

const TestKeys& TestKeys::shared() {
    static const TestKeys keys;
    return keys;
}

TestKeys::TestKeys() {
    keyA_.reset(EVP_RSA_gen(1024), &EVP_PKEY_free);
    keyB_.reset(EVP_RSA_gen(1024), &EVP_PKEY_free);
    std::mt19937_64 random(std::random_device{}());
    productId = uuid(random);
    vestId = uuid(random);
    signSalt = uuid(random).substr(0, 8) + uuid(random).substr(0, 8);
    for (int i = 0; i < 8; ++i) categoryIds.push_back(uuid(random));
    for (int i = 0; i < 5; ++i) listIds.push_back(uuid(random));
    const json settings = {
        {"productId", productId},
        {"vestId", vestId},
        {"signSalt", signSalt},
        {"rsaPublicKeyA", publicDERBase64(keyA_.get())},
        {"rsaPublicKeyB", publicDERBase64(keyB_.get())},
        {"staticCategoryIds", joined(categoryIds)},
        {"staticListIds", joined(listIds)},
        {"featuredAvatarListId", featuredAvatarListId},
        {"appStoreId", appStoreId},
        {"liveApiBase", "{backend}"},
        {"staticApiBase", "{liveApiBase}/dynamic-wallpaper-api"},
        {"commonApiBase", "{backend}/common"},
        {"userApiBase", "{commonApiBase}/app-user-api"},
        {"cdnBase", "{backend}/cdn"},
        {"themeListUrl", "{cdnBase}/themes/ThemeList.json"},
        {"privacyPolicyUrl", "{cdnBase}/pages/privacy.html"},
        {"widgetTutorialUrl", "{cdnBase}/pages/widget-tutorial.png"},
    };
    writeFile(dir_ / "settings.json", settings.dump(2));
    writeFile(dir_ / "rsaA.pem", pemOf(keyA_.get()));
    writeFile(dir_ / "rsaB.pem", pemOf(keyB_.get()));
}

std::string TestKeys::encrypt(EVP_PKEY* key, const std::string& plain) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    EVP_PKEY_encrypt_init(ctx.get());
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
    std::string cipher;
    for (std::size_t offset = 0; offset < plain.size(); offset += 117) {
        const std::string piece = plain.substr(offset, 117);
        std::size_t length = 0;
        EVP_PKEY_encrypt(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(piece.data()),
                         piece.size());
        std::string out(length, '\0');
        EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                         reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
        cipher += out.substr(0, length);
    }
    return cipher;
}

std::string sharedContentDirectory() {
    static const std::string directory = [] {
        // The tests' data home, else the one beside the build's bin folder, so every test process of
        // a build shares one generated set.
        const char* home = std::getenv("XDG_DATA_HOME");
        const std::string base =
            home && *home
                ? std::string(home)
                : (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-home")
                      .string();
        const std::string dir =
            base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
        std::filesystem::create_directories(base + "/local-backend-tests");
        std::string error;
        if (!ContentGenerator::generate(dir, ContentGenerator::Options::compact(), &error)) {
            ADD_FAILURE() << "content: " << error;
        }
        return dir;
    }();
    return directory;
}

Fields EnvelopeClient::commonFields(const std::string& device) const {
    return {{"version", "3.2.0"},           {"osType", "ios"},
            {"channel", "appstore"},        {"vestId", keys_.vestId},
            {"productId", keys_.productId}, {"token", ""},
            {"phoneType", "iPhone 12 Pro"}, {"udid", device}};
}

std::string EnvelopeClient::queryEncode(const std::string& value) {
    static const std::string kKept = "-._~!$&'()*+,;=:@/?";
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) && c < 128)
            out += static_cast<char>(c);
        else if (kKept.find(static_cast<char>(c)) != std::string::npos)
            out += static_cast<char>(c);
        else
            out += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    return out;
}

std::string EnvelopeClient::sortedText(const Fields& fields) {
    Fields sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const auto& [name, value] : sorted) text += name + "=" + queryEncode(value) + "&";
    return text;
}

std::string EnvelopeClient::md5Upper(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += formatString("%02X", digest[i]);
    return hex;
}

Fields EnvelopeClient::signedForm(Fields fields, const std::string& device) const {
    for (auto& common : commonFields(device)) {
        auto it = std::find_if(fields.begin(), fields.end(),
                               [&](const auto& f) { return f.first == common.first; });
        if (it == fields.end())
            fields.push_back(common);
        else
            it->second = common.second;
    }
    fields.emplace_back("timestamp", "1700000000");
    fields.emplace_back("nonceStr", "QWERTY");
    const std::string cipher = base64Encode(keys_.encryptA(sortedText(fields)));
    fields.emplace_back("cipherTxt", cipher);
    fields.emplace_back("sign", md5Upper(cipher + keys_.signSalt));
    return fields;
}

json EnvelopeClient::publicServiceBody(json own, const std::string& device) const {
    json body = {{"osType", "ios"},
                 {"phoneVersion", "14.3"},
                 {"token", ""},
                 {"phoneType", "iOS"},
                 {"appVersion", "3.2.0"},
                 {"version", "3.2.0"},
                 {"udid", "bundle" + device},
                 {"deviceId", device},
                 {"channel", "appstore"},
                 {"productId", keys_.productId},
                 {"vestId", keys_.vestId},
                 {"iphoneManufacturer", "iPhone 12 Pro"},
                 {"idfa", "00000000-0000-0000-0000-000000000000"},
                 {"comUa", ""},
                 {"comModel", "iPhone13,3"}};
    for (const auto& [key, value] : own.items()) body[key] = value;
    return body;
}

Fields EnvelopeClient::publicServiceForm(const json& body) const {
    return {{"data", base64Encode(keys_.encryptB(body.dump()))}};
}

std::string EnvelopeClient::randomisedPath() const {
    return "/common/AbCdE/" + keys_.productId + "/FgHiJk/LmNoPqR/" + keys_.vestId + ".do";
}

std::string EnvelopeClient::formBody(const Fields& fields) {
    // application/x-www-form-urlencoded as the HTTP client writes it: a space becomes "+".
    auto encode = [](const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            if ((std::isalnum(c) && c < 128) || c == '*' || c == '-' || c == '.' || c == '_')
                out += static_cast<char>(c);
            else if (c == ' ')
                out += '+';
            else
                out += formatString("%%%02X", c);
        }
        return out;
    };
    std::string body;
    for (const auto& [name, value] : fields)
        body += (body.empty() ? "" : "&") + encode(name) + "=" + encode(value);
    return body;
}

void BackendTest::SetUp() {
    startServer();
}

void BackendTest::TearDown() {
    stopServer();
}

void BackendTest::startServer(std::vector<Fault> faults) {
    stopServer();
    BackendServer::Options options;
    options.dataDirectory = data.path().string();
    options.keysDirectory = keys().directory();
    options.contentDirectory = sharedContentDirectory();
    options.content = ContentGenerator::Options::compact();
    options.faults = std::move(faults);
    options.quiet = true;
    server = std::make_unique<BackendServer>(options);
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
}

void BackendTest::stopServer() {
    if (server) server->stop();
    server.reset();
}

httplib::Result BackendTest::post(const std::string& path, const Fields& form) {
    httplib::Client http("127.0.0.1", server->port());
    return http.Post(path, EnvelopeClient::formBody(form), "application/x-www-form-urlencoded");
}

httplib::Result BackendTest::get(const std::string& path, const httplib::Headers& headers) {
    httplib::Client http("127.0.0.1", server->port());
    return http.Get(path, headers);
}

json BackendTest::content(const std::string& path, Fields own, const std::string& device) {
    auto result = post(path, client.signedForm(std::move(own), device));
    if (!result) return nullptr;
    return json::parse(result->body, nullptr, false);
}

json BackendTest::publicService(const std::string& path, const json& body) {
    auto result = post(path, client.publicServiceForm(body));
    if (!result) return nullptr;
    return json::parse(result->body, nullptr, false);
}

std::vector<json> BackendTest::logEntries() const {
    std::ifstream in(data.path() / "requests.log");
    std::vector<json> entries;
    for (std::string line; std::getline(in, line);) entries.push_back(json::parse(line, nullptr, false));
    return entries;
}

std::string BackendTest::pathOf(const std::string& address) const {
    const std::string base = server->baseURL();
    return address.rfind(base, 0) == 0 ? address.substr(base.size()) : address;
}
