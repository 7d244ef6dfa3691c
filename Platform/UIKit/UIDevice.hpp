#pragma once
// The device the application believes it runs on: names, system version, hardware model and the
// vendor identifier, which is generated once per installation and kept in AppContainer::devicePath().
// Every value can be set by tests and by the scenario's "device" section.

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

enum class UIUserInterfaceIdiom { Phone = 0, Pad = 1 };

// What uname() would report on the phone; the application reads the machine identifier from it.
struct PlatformUtsname {
    std::string sysname;
    std::string nodename;
    std::string release;
    std::string version;
    std::string machine;
};

class UIDevice {
public:
    static UIDevice& currentDevice();

    std::string name() const;
    std::string systemName() const;
    std::string systemVersion() const;
    std::string model() const;
    std::string localizedModel() const { return model(); }
    UIUserInterfaceIdiom userInterfaceIdiom() const { return UIUserInterfaceIdiom::Phone; }
    // The machine identifier, e.g. "iPhone10,3".
    std::string hardwareModel() const;
    // Upper-case UUID text. Read from Device/identity.json of the installation set up now, created
    // there (atomically) when missing or unreadable, unless a value was set.
    std::string identifierForVendor();

    void setName(std::string value);
    void setSystemVersion(std::string value);
    void setModel(std::string value);
    void setHardwareModel(std::string value);
    // Overrides the stored identifier for this run; an empty text goes back to the stored one.
    void setIdentifierForVendor(std::string value);

    // Applies the keys "name", "systemVersion", "hardwareModel" and "identifierForVendor" that are
    // present as texts; other keys and other types are ignored.
    void applyScenario(const nlohmann::json& deviceSection);
    // Back to the defaults (tests).
    void reset();

private:
    UIDevice() = default;

    mutable std::mutex mutex_;
    std::string name_ = "iPhone";
    std::string systemVersion_ = "15.0";
    std::string model_ = "iPhone";
    std::string hardwareModel_ = "iPhone10,3";
    std::string identifierOverride_;
    // The stored identifier and the file it came from; reloaded when the installation changes.
    std::string storedIdentifier_;
    std::string storedIdentifierPath_;
};

PlatformUtsname platformUname();
