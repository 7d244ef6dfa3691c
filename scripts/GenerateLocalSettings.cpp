// Creates the settings of the local setup in the build folder, once: two RSA-1024 key pairs, the
// signing salt and the product and vest identifiers. Every setting (the committed ones of
// Resources/settings and the generated ones) goes to <out>/settings.json, the private keys to
// <out>/rsaA.pem and <out>/rsaB.pem (PKCS#8). Later runs keep what exists and rewrite settings.json
// only when its content changes, so the build recompiles nothing when nothing changed.
//
// Usage: wp-local-settings COMMITTED_SETTINGS OUT_DIR
//
// Standalone on purpose (OpenSSL, nlohmann-json and the standard library only): the build's own
// libraries are compiled with the header that this program's output feeds.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "wp-local-settings: " << message << "\n";
    std::exit(1);
}

std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes under a temporary name in the same folder and renames into place.
void writeAtomically(const fs::path& path, const std::string& bytes, mode_t mode) {
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) fail("cannot write " + temporary.string());
    ::fchmod(::fileno(file), mode);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written || !flushed) {
        fs::remove(temporary);
        fail("cannot write " + temporary.string());
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) fail("cannot rename " + temporary.string() + ": " + error.message());
}

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1) fail("no random bytes");
    return bytes;
}

std::string upperHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A random (version 4) identifier in the platform's upper-case text form.
std::string makeUUID() {
    std::string bytes = randomBytes(16);
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    const std::string hex = upperHex(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

bool isUUID(const std::string& text) {
    static const std::regex pattern("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    return std::regex_match(text, pattern);
}

bool isSalt(const std::string& text) {
    static const std::regex pattern("^[0-9A-F]{16}$");
    return std::regex_match(text, pattern);
}

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(length));
    return out;
}

KeyPtr loadPrivateKey(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    KeyPtr key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    if (key && (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key.get()) != 1024))
        return nullptr;
    return key;
}

std::string privateKeyPEM(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // PEM_write_bio_PrivateKey writes the PKCS#8 form ("BEGIN PRIVATE KEY").
    if (!bio || PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        BIO_free(bio);
        fail("cannot encode a private key");
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, std::size_t(length));
    BIO_free(bio);
    return pem;
}

// The one-line base64 of the DER SubjectPublicKeyInfo.
std::string publicKeyText(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0) fail("cannot encode a public key");
    std::string bytes(reinterpret_cast<char*>(der), std::size_t(length));
    OPENSSL_free(der);
    return base64(bytes);
}

// The key pair kept in path, made and stored there when it is missing or unusable.
KeyPtr keyPair(const fs::path& path) {
    if (KeyPtr existing = loadPrivateKey(path)) return existing;
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024)));
    if (!key) fail("cannot generate an RSA key");
    writeAtomically(path, privateKeyPEM(key.get()), 0600);
    return key;
}

// "key = value" lines in file order; "#" starts a comment line.
std::vector<std::pair<std::string, std::string>> readCommitted(const fs::path& path) {
    const auto text = readText(path);
    if (!text) fail("cannot read " + path.string());
    static const std::regex line("^([A-Za-z0-9_]+)[ \t]*=[ \t]*(.*?)[ \t\r]*$");
    std::vector<std::pair<std::string, std::string>> settings;
    std::istringstream lines(*text);
    std::string raw;
    while (std::getline(lines, raw)) {
        const auto begin = raw.find_first_not_of(" \t\r");
        if (begin == std::string::npos || raw[begin] == '#') continue;
        std::smatch match;
        const std::string trimmed = raw.substr(begin);
        if (!std::regex_match(trimmed, match, line)) fail(path.string() + ": not a setting: " + trimmed);
        settings.emplace_back(match[1], match[2]);
    }
    return settings;
}

// Expands "{name}" references to other settings; "{backend}" stays, since the backend's address is
// only known when the application or the local backend runs.
std::string expand(const std::string& value, const std::map<std::string, std::string>& all, int depth = 0) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        const auto open = value.find('{', i);
        const auto close = open == std::string::npos ? std::string::npos : value.find('}', open);
        if (close == std::string::npos) break;
        out.append(value, i, open - i);
        const std::string name = value.substr(open + 1, close - open - 1);
        const auto found = all.find(name);
        if (name != "backend" && found != all.end() && depth < 8)
            out += expand(found->second, all, depth + 1);
        else
            out.append(value, open, close - open + 1);
        i = close + 1;
    }
    out.append(value, i, std::string::npos);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: wp-local-settings COMMITTED_SETTINGS OUT_DIR");
    const fs::path committedPath = argv[1];
    const fs::path out = argv[2];
    std::error_code error;
    fs::create_directories(out, error);
    if (error) fail("cannot create " + out.string() + ": " + error.message());
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::replace, error);

    nlohmann::json previous = nlohmann::json::object();
    if (const auto text = readText(out / "settings.json")) {
        previous = nlohmann::json::parse(*text, nullptr, false);
        if (!previous.is_object()) previous = nlohmann::json::object();
    }
    const auto previousText = [&](const char* key) {
        const auto found = previous.find(key);
        return found != previous.end() && found->is_string() ? found->get<std::string>() : std::string();
    };

    std::map<std::string, std::string> generated;
    const KeyPtr keyA = keyPair(out / "rsaA.pem");
    const KeyPtr keyB = keyPair(out / "rsaB.pem");
    generated["rsaPublicKeyA"] = publicKeyText(keyA.get());
    generated["rsaPublicKeyB"] = publicKeyText(keyB.get());
    const std::string salt = previousText("signSalt");
    generated["signSalt"] = isSalt(salt) ? salt : upperHex(randomBytes(8));
    for (const char* key : {"productId", "vestId"}) {
        const std::string id = previousText(key);
        generated[key] = isUUID(id) ? id : makeUUID();
    }

    const auto committed = readCommitted(committedPath);
    std::map<std::string, std::string> all(committed.begin(), committed.end());
    for (const auto& [key, value] : generated) all[key] = value;

    nlohmann::json settings = nlohmann::json::object();
    for (const auto& [key, value] : all) settings[key] = expand(value, all);
    const std::string text = settings.dump(2) + "\n";
    if (readText(out / "settings.json") != text) writeAtomically(out / "settings.json", text, 0644);

    // The build's record that this step ran; settings.json keeps its time when nothing changed.
    writeAtomically(out / "settings.stamp", "", 0644);
    return 0;
}
