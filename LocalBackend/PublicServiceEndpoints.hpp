#pragma once
// The public-service side of the backend: the encrypted calls under randomised paths (start-up
// configuration, feedback), the device-information report, the plain template list and the store's
// version lookup.

#include <string>

#include <nlohmann/json.hpp>

#include "LocalBackend/BackendSettings.hpp"
#include "LocalBackend/ContentCatalog.hpp"
#include "LocalBackend/DeviceStore.hpp"
#include "LocalBackend/EnvelopeVerifier.hpp"
#include "LocalBackend/FormFields.hpp"

class PublicServiceEndpoints {
public:
    enum class Route { None, Envelope, DeviceReport, TemplateList, StoreLookup };
    enum Code : int { kUnknownMethod = 2003, kStoreFailed = 5001 };

    // configuration: {"addInfoVos", "addConfigs"}, sent to every device with its own token.
    PublicServiceEndpoints(const BackendSettings& settings, const EnvelopeVerifier& verifier,
                           const ContentCatalog& catalog, DeviceStore& store, nlohmann::json configuration,
                           std::string storeVersion, std::string storeName);

    Route route(const std::string& path) const;

    // Each fills check with the verification result and device with the request's device id.
    nlohmann::json envelope(const std::string& path, const FormFields& fields, EnvelopeCheck& check,
                            std::string& device) const;
    nlohmann::json deviceReport(const FormFields& fields, EnvelopeCheck& check, std::string& device) const;
    nlohmann::json templateList(const FormFields& fields, const std::string& cdnBase, EnvelopeCheck& check,
                                std::string& device) const;
    nlohmann::json storeLookup(const std::string& appId) const;

    // The token a device gets with its configuration: stable for the device, different between devices.
    std::string tokenFor(const std::string& device) const;

private:
    bool isEnvelopePath(const std::string& path, bool* productMatches) const;

    const BackendSettings& settings_;
    const EnvelopeVerifier& verifier_;
    const ContentCatalog& catalog_;
    DeviceStore& store_;
    nlohmann::json configuration_;
    std::string storeVersion_, storeName_;
    std::string commonBase_, userBase_, lookupBase_;
};
