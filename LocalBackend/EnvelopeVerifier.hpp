#pragma once
// Checks requests the way the real backend does. Content requests: "sign" is the MD5 of "cipherTxt" and
// the salt, and "cipherTxt" opens with private key A to exactly the sorted text of the other fields.
// Public-service requests: "data" opens with private key B to a JSON object of our product.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "LocalBackend/BackendSettings.hpp"
#include "LocalBackend/FormFields.hpp"

// The outcome of one check: ok, or the non-zero answer code and a short reason (never a field's value).
struct EnvelopeCheck {
    bool ok = false;
    int code = 0;
    std::string reason;

    static EnvelopeCheck passed() { return {true, 0, {}}; }
    static EnvelopeCheck failed(int code, std::string reason) { return {false, code, std::move(reason)}; }
};

class EnvelopeVerifier {
public:
    enum Code : int {
        kBadForm = 4000,
        kMissingEnvelope = 4001,
        kBadSign = 4002,
        kUndecryptable = 4003,
        kTextMismatch = 4004,
        kMissingField = 4005,
        kUnknownProduct = 4006,
        kBadPublicBody = 4007,
    };

    explicit EnvelopeVerifier(const BackendSettings& settings) : settings_(settings) {}

    EnvelopeCheck checkContent(const FormFields& fields) const;
    // On success body receives the opened object.
    EnvelopeCheck openPublicService(const FormFields& fields, nlohmann::json& body) const;
    // A base64 text that opens with private key A to a JSON object (the device report's inner part).
    std::optional<nlohmann::json> openJSONWithKeyA(const std::string& base64) const;
    // productId and vestId of a request are ours.
    EnvelopeCheck checkProduct(const std::string& productId, const std::string& vestId) const;

    // Every field but "cipherTxt" and "sign", sorted by name, as name=encoded value pairs each followed
    // by "&".
    static std::string signedText(const FormFields& fields);
    // The query-allowed characters stay; every other byte becomes %XX in upper-case hexadecimal.
    static std::string queryEncode(std::string_view value);

private:
    const BackendSettings& settings_;
};
