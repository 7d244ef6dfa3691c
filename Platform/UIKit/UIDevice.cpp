/*
 * Serves the simulated device's values from one shared object, with a single mutex guarding the
 * stored ones. The vendor identifier is chosen in order: an override, the cached text, then the
 * identity file, which is written when it has no usable value. applyScenario goes through the
 * public setters, so a scenario is applied value by value and a reader on another thread may see
 * part of it. platformUname builds its answer from the same object.
 */
#include "UIKit/UIDevice.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "Foundation/AppContainer.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSUUID.hpp"

using nlohmann::json;

namespace {

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

// The identifier kept in path, or a new one written there. A file that cannot be understood is moved
// aside first, so a damaged identity never blocks the start.
std::string loadOrCreateIdentifier(const std::string& path) {
    struct stat st;
    // lstat examines the entry itself, so a symbolic link whose target is gone still counts as
    // present and is moved aside instead of being skipped.
    if (::lstat(path.c_str(), &st) == 0) {
        auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
        // Without bytes this is a JSON null, which fails the object test and so leads to the file
        // being set aside.
        json stored = bytes ? parseJSON(*bytes) : json();
        if (stored.is_object()) {
            auto it = stored.find("identifierForVendor");
            if (it != stored.end() && it->is_string() && NSUUID::isValidUUIDString(it->get<std::string>())) {
                return upper(it->get<std::string>());
            }
        }
        setAsideDamagedFile(path);
    }
    std::string identifier = NSUUID::UUIDString();
    NSError error;
    if (!writeFileAtomically(path, json{{"identifierForVendor", identifier}}.dump(4) + "\n", &error)) {
        // Still usable for this run; the next run makes another.
        std::fprintf(stderr, "UIDevice: cannot save %s: %s\n", path.c_str(),
                     error.localizedDescription.c_str());
    }
    return identifier;
}

}  // namespace

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}

std::string UIDevice::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

std::string UIDevice::systemName() const {
    return "iOS";
}

std::string UIDevice::systemVersion() const {
    std::lock_guard lock(mutex_);
    return systemVersion_;
}

std::string UIDevice::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

std::string UIDevice::hardwareModel() const {
    std::lock_guard lock(mutex_);
    return hardwareModel_;
}

std::string UIDevice::identifierForVendor() {
    std::lock_guard lock(mutex_);
    // The lock stays held through the file access below, so two threads asking first cannot each
    // create an identifier.
    if (!identifierOverride_.empty()) return identifierOverride_;
    const std::string path = AppContainer::devicePath() + "/identity.json";
    // The cache is valid for one path only: when devicePath() changes, the identifier of the new
    // installation is loaded.
    if (path != storedIdentifierPath_ || storedIdentifier_.empty()) {
        storedIdentifier_ = loadOrCreateIdentifier(path);
        storedIdentifierPath_ = path;
    }
    return storedIdentifier_;
}

void UIDevice::setName(std::string value) {
    std::lock_guard lock(mutex_);
    name_ = std::move(value);
}

void UIDevice::setSystemVersion(std::string value) {
    std::lock_guard lock(mutex_);
    systemVersion_ = std::move(value);
}

void UIDevice::setModel(std::string value) {
    std::lock_guard lock(mutex_);
    model_ = std::move(value);
}

void UIDevice::setHardwareModel(std::string value) {
    std::lock_guard lock(mutex_);
    hardwareModel_ = std::move(value);
}

void UIDevice::setIdentifierForVendor(std::string value) {
    std::lock_guard lock(mutex_);
    identifierOverride_ = std::move(value);
}

void UIDevice::applyScenario(const json& deviceSection) {
    if (!deviceSection.is_object()) return;
    // No lock is taken here because each setter takes it and std::mutex is not recursive.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = deviceSection.find(key);
        if (it == deviceSection.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    if (auto value = text("name")) setName(*value);
    if (auto value = text("systemVersion")) setSystemVersion(*value);
    if (auto value = text("hardwareModel")) setHardwareModel(*value);
    if (auto value = text("identifierForVendor")) setIdentifierForVendor(*value);
}

// These values repeat the member initialisers in the header and must change with them. The
// identity file is left alone, so a saved identifier is read back on the next request.
void UIDevice::reset() {
    std::lock_guard lock(mutex_);
    name_ = "iPhone";
    systemVersion_ = "15.0";
    model_ = "iPhone";
    hardwareModel_ = "iPhone10,3";
    identifierOverride_.clear();
    storedIdentifier_.clear();
    storedIdentifierPath_.clear();
}

PlatformUtsname platformUname() {
    UIDevice& device = UIDevice::currentDevice();
    return PlatformUtsname{"Darwin", device.name(), "21.0.0", "Darwin Kernel Version 21.0.0",
                           device.hardwareModel()};
}
