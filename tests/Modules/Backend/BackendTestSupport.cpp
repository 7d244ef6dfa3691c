/*
 * Gives backend tests a local HTTP stub, a fixture that points the app at it, and helpers that
 * open and recompute the encrypted request envelopes. The stub records a request under its mutex,
 * looks up a route and runs the handler after letting go of the lock; tests register answers
 * beforehand and read the records afterwards. The envelope helpers take their keys and salt from
 * the local settings directory and rebuild the expected text from the recorded form fields.
 */
#include "BackendTestSupport.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <fstream>
#include <sstream>

#include "Backend/PublicUserInfo.hpp"
#include "BuildSettingsTable.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "UIKit/UIDevice.hpp"

namespace {

// Splits at "&" and then at the first "=", so "a=1&b&=x" gives a = "1" and b = "", and drops the
// pair without a key. A repeated key keeps its last value, and "+" is decoded as a space.
std::map<std::string, std::string> parseForm(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const auto equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        if (!key.empty())
            fields[httplib::detail::decode_url(key, true)] = httplib::detail::decode_url(value, true);
        start = end + 1;
    }
    return fields;
}

// Tells which bytes expectedSortedText leaves unescaped. "&", "=" and "+" are among them, so they
// stay as they are inside values; "%", "#", the space and bytes above ASCII do not.
bool isQueryCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string("-._~!$&'()*+,;=:@/?").find(char(c)) != std::string::npos;
}

}  // namespace

BackendStub::BackendStub() {
    const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        recorded.body = req.body;
        for (const auto& [key, value] : req.params) recorded.query[key] = value;
        // Searched as a substring so that a header with a charset suffix still counts. For other
        // content types fields stays empty and only body holds the data.
        if (req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") !=
            std::string::npos)
            recorded.fields = parseForm(req.body);
        for (const auto& [key, value] : req.headers) recorded.headers.emplace(key, value);
        // Copied out under the lock and called after it is released, so a handler may itself call
        // on() or requests() without deadlock, and a slow one does not hold up other requests.
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the lookup, so requests answered with 404 show up in requests() and
            // count() too.
            requests_.push_back(recorded);
            if (auto found = routes_.find(req.path); found != routes_.end()) {
                handler = found->second;
            } else {
                // Reached only when no exact route matches. Later matches overwrite earlier ones,
                // so this relies on prefixRoutes_ being iterated in ascending order: for "/a/b/c",
                // "/a" comes before "/a/b" and the latter stays.
                for (const auto& [prefix, candidate] : prefixRoutes_) {
                    if (req.path.rfind(prefix, 0) == 0) handler = candidate;  // the longest prefix wins
                }
            }
        }
        if (handler)
            handler(recorded, res);
        else
            res.status = 404;
    };
    server_.server.Post(".*", handle);
    server_.server.Get(".*", handle);
    server_.start();
}

BackendStub::~BackendStub() {
    // The handler reaches mutex_, routes_ and requests_ through this, so the server has to stop
    // while they still exist.
    server_.stop();
}

// Registering a path again replaces its handler. The lock lets a test do so while the server is
// running; the next request sees the change.
void BackendStub::on(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

void BackendStub::onPrefix(const std::string& prefix, Handler handler) {
    std::lock_guard lock(mutex_);
    prefixRoutes_[prefix] = std::move(handler);
}

BackendStub::Handler BackendStub::jsonHandler(const std::string& body, int status,
                                              const std::string& contentType) {
    // Captures copies, so the answer stays valid after the caller's strings are gone and can be
    // sent repeatedly.
    return [body, status, contentType](const RecordedRequest&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    };
}

void BackendStub::answerJSON(const std::string& path, const nlohmann::json& answer, int status,
                             const std::string& contentType) {
    answerRaw(path, answer.dump(), status, contentType);
}

void BackendStub::answerRaw(const std::string& path, const std::string& body, int status,
                            const std::string& contentType) {
    on(path, jsonHandler(body, status, contentType));
}

void BackendStub::answerRecorded(const std::string& path, const std::string& name) {
    answerJSON(path, recordedAnswer(name));
}

// Returns a copy, a snapshot that requests arriving later do not alter.
std::vector<RecordedRequest> BackendStub::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Searches from the newest request back and compares the whole path, not a prefix.
std::optional<RecordedRequest> BackendStub::lastRequestTo(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->path == path) return *it;
    }
    return std::nullopt;
}

std::size_t BackendStub::count() {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void BackendTest::SetUp() {
    ManualClockTest::SetUp();
    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    NSUserDefaults::resetStandardUserDefaults();
    UIDevice::currentDevice().reset();
    // Cleared before the stub's address is set, since clearing afterwards could drop it again.
    BuildSettings::clearOverrides();
    BuildSettings::setBackendOverride(backend.base());
    PublicUserInfo::getInfo().resetAll();
    UmengAnalytics::clearRecordedEvents();
}

void BackendTest::TearDown() {
    // Lets late answers land before the run loop is cleared.
    RunLoop::main().drain();
    BuildSettings::clearOverrides();
    UIDevice::currentDevice().reset();
    NSUserDefaults::resetStandardUserDefaults();
    ManualClockTest::TearDown();
}

void BackendTest::waitUntil(const std::function<bool()>& condition, double seconds) {
    // A failed ASSERT returns only from this helper, so after a time-out the calling test carries
    // on. The drain then runs whatever was queued along with the event waited for.
    ASSERT_TRUE(RunLoop::main().waitFor(condition, seconds));
    RunLoop::main().drain();
}

std::string localSettingsDir() {
    return std::string(wp_generated::kLocalSettingsDir);
}

nlohmann::json localSettings() {
    return nlohmann::json::parse(readFile(std::filesystem::path(localSettingsDir()) / "settings.json"));
}

// RSA works on blocks the size of the key, so a 2048-bit key takes 256 bytes at a time: 512 bytes
// are two blocks, 300 bytes give nullopt. An empty cipher gives an empty string, not a failure.
std::optional<std::string> rsaDecrypt(const std::string& cipher, const std::string& pemName) {
    const std::string pem = readFile(std::filesystem::path(localSettingsDir()) / pemName);
    // The BIO reads pem in place without copying it, so pem must outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) return std::nullopt;
    const std::size_t block = std::size_t(EVP_PKEY_get_size(key));
    // Starts as an engaged empty string; reset() marks failure and also ends the loop, so the key
    // is still freed below.
    std::optional<std::string> plain = std::string();
    if (cipher.size() % block != 0) plain.reset();
    for (std::size_t offset = 0; plain && offset < cipher.size(); offset += block) {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
        std::string out(block, '\0');
        // Goes in as the room in out and comes back as the length of the plain text, which is
        // shorter than a block because of the padding.
        std::size_t length = out.size();
        if (EVP_PKEY_decrypt_init(context) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) != 1 ||
            EVP_PKEY_decrypt(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                             reinterpret_cast<const unsigned char*>(cipher.data()) + offset, block) != 1) {
            plain.reset();
        } else {
            *plain += out.substr(0, length);
        }
        EVP_PKEY_CTX_free(context);
    }
    EVP_PKEY_free(key);
    return plain;
}

std::optional<std::string> rsaDecryptBase64(const std::string& base64Text, const std::string& pemName) {
    const auto cipher = base64Decode(base64Text);
    if (!cipher) return std::nullopt;
    return rsaDecrypt(*cipher, pemName);
}

// Upper-case digits, two per byte, 32 in all; the comparison with the sign field is
// case-sensitive.
std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += formatString("%02X", digest[i]);
    return hex;
}

std::string aesEncrypt(const std::string& plain, const std::string& key) {
    // A key shorter than 16 bytes is filled up with zeros, a longer one is cut.
    unsigned char keyBytes[16] = {};
    std::memcpy(keyBytes, key.data(), std::min<std::size_t>(16, key.size()));
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, keyBytes, nullptr);
    // Padding adds 1 to 16 bytes, so 16 bytes of input need 32 of output; the final resize trims
    // what was not used.
    std::string out(plain.size() + 16, '\0');
    int written = 0, last = 0;
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(std::size_t(written + last));
    return out;
}

// The map supplies the sorting. {b: "x y", a: "1"} becomes "a=1&b=x%20y&": the closing "&" stays
// and keys are not escaped.
std::string expectedSortedText(const std::map<std::string, std::string>& fields) {
    std::string text;
    for (const auto& [key, value] : fields) {
        text += key + "=";
        // Taken as unsigned so that bytes from 0x80 up format as two hex digits instead of a
        // sign-extended number.
        for (unsigned char c : value)
            text += isQueryCharacter(c) ? std::string(1, char(c)) : formatString("%%%02X", c);
        text += "&";
    }
    return text;
}

std::string verifyContentEnvelope(const RecordedRequest& request) {
    std::map<std::string, std::string> signedFields = request.fields;
    // These two are computed from the other fields, so they cannot be part of the text that was
    // encrypted.
    signedFields.erase("cipherTxt");
    signedFields.erase("sign");
    const std::string cipher = request.field("cipherTxt");
    EXPECT_FALSE(cipher.empty()) << request.path;
    const auto plain = rsaDecryptBase64(cipher, "rsaA.pem");
    EXPECT_TRUE(plain.has_value()) << request.path;
    EXPECT_EQ(plain.value_or(""), expectedSortedText(signedFields)) << request.path;
    // The signature covers the Base64 text as sent, followed by the salt, not the plain text.
    EXPECT_EQ(request.field("sign"), md5Hex(cipher + localSettings()["signSalt"].get<std::string>()));
    return plain.value_or("");
}

nlohmann::json openPublicServiceEnvelope(const RecordedRequest& request) {
    EXPECT_EQ(request.fields.size(), 1u);
    const auto plain = rsaDecryptBase64(request.field("data"), "rsaB.pem");
    EXPECT_TRUE(plain.has_value());
    // If decryption failed this parses "null" and yields a JSON null; plain text that is not JSON
    // yields a discarded value instead of an exception.
    return nlohmann::json::parse(plain.value_or("null"), nullptr, false);
}

nlohmann::json recordedAnswer(const std::string& name) {
    const auto path =
        std::filesystem::path(wp_generated::kSourceDir) / "tests/Modules/Backend/Answers" / name;
    const std::string text = readFile(path);
    // Parsed without exceptions so that a broken file fails the test with its path in the message.
    nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(answer.is_discarded()) << path;
    return answer;
}
