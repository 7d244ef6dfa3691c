#pragma once
// The local setup's settings as the server needs them: identifiers, the sign salt, the id tables and
// the two private keys, read from the folder the build generates (settings.json, rsaA.pem, rsaB.pem).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LocalBackend/RSAPrivateKey.hpp"

class BackendSettings {
public:
    static constexpr int kStaticCategorySlots = 8;
    static constexpr int kStaticListSlots = 5;

    // Fails (with a message) when settings.json is not a JSON object of texts, when productId, vestId or
    // signSalt is missing, or when a key cannot be read.
    static std::optional<BackendSettings> load(const std::string& keysDir, std::string* error = nullptr);

    // The empty text for a missing setting.
    std::string value(const std::string& key) const;
    const std::string& productId() const { return productId_; }
    const std::string& vestId() const { return vestId_; }
    const std::string& signSalt() const { return signSalt_; }
    // Always kStaticCategorySlots / kStaticListSlots entries; missing ones get stand-in ids.
    const std::vector<std::string>& staticCategoryIds() const { return categoryIds_; }
    const std::vector<std::string>& staticListIds() const { return listIds_; }
    const RSAPrivateKey& keyA() const { return *keyA_; }
    const RSAPrivateKey& keyB() const { return *keyB_; }

    // The path on this server of a setting that holds an address ("{cdnBase}/pages/privacy.html" gives
    // "/cdn/pages/privacy.html"), with references to other settings expanded. Nullopt when absent.
    std::optional<std::string> localPath(const std::string& key) const;
    // The path of an API or CDN base ("liveApiBase", "cdnBase"...), from the settings or the committed
    // defaults; "" for the server's root, never a trailing "/".
    std::string basePath(const std::string& key) const;

    // A list setting: a JSON array of texts, or texts separated by commas.
    static std::vector<std::string> splitList(const std::string& text);

private:
    BackendSettings() = default;
    std::string expand(const std::string& text, int depth) const;

    std::map<std::string, std::string> values_;
    std::string productId_, vestId_, signSalt_;
    std::vector<std::string> categoryIds_, listIds_;
    std::optional<RSAPrivateKey> keyA_, keyB_;
};
