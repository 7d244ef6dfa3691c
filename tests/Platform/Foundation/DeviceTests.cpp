/*
 * Checks the values UIDevice reports, how a scenario overrides them, and how the vendor identifier
 * is stored in identity.json under the container's device folder. The device object is shared by
 * the process and caches what it has read, so tests call reset to stand for a new launch.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSUUID.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIDevice.hpp"

namespace fs = std::filesystem;

namespace {

class DeviceTest : public ::testing::Test {
protected:
    // The container comes first, so that an identifier asked for after the reset is read from or
    // written to this test's own home.
    void SetUp() override {
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        UIDevice::currentDevice().reset();
    }
    void TearDown() override { UIDevice::currentDevice().reset(); }
    // Worked out on each call, because the device path follows the home that was set up last.
    std::string identityPath() const { return AppContainer::devicePath() + "/identity.json"; }
    TempDir home;
};

TEST_F(DeviceTest, DefaultsAndScenarioValues) {
    UIDevice& device = UIDevice::currentDevice();
    EXPECT_EQ(device.name(), "iPhone");
    EXPECT_EQ(device.systemName(), "iOS");
    EXPECT_EQ(device.systemVersion(), "15.0");
    EXPECT_EQ(device.model(), "iPhone");
    EXPECT_EQ(platformUname().machine, "iPhone10,3");

    device.applyScenario({{"name", "Test Phone"},
                          {"systemVersion", "16.4"},
                          {"hardwareModel", "iPhone14,2"},
                          {"identifierForVendor", "11111111-2222-3333-4444-555555555555"},
                          {"model", 5}});
    EXPECT_EQ(device.name(), "Test Phone");
    EXPECT_EQ(device.systemVersion(), "16.4");
    EXPECT_EQ(platformUname().machine, "iPhone14,2");
    EXPECT_EQ(device.identifierForVendor(), "11111111-2222-3333-4444-555555555555");
    // The scenario gave the number 5 for the model; a value that is not a string is ignored and
    // the default stays.
    EXPECT_EQ(device.model(), "iPhone");
    EXPECT_FALSE(fs::exists(identityPath()));  // a scenario's identifier is not stored
}

TEST_F(DeviceTest, TheVendorIdentifierIsKeptAcrossRunsOfOneInstallation) {
    UIDevice& device = UIDevice::currentDevice();
    const std::string first = device.identifierForVendor();
    EXPECT_TRUE(NSUUID::isValidUUIDString(first));
    // The identifier must use upper-case hex digits, which the validity check alone does not show.
    for (char c : first) EXPECT_FALSE(c >= 'a' && c <= 'z') << first;

    device.reset();  // a new process: nothing cached
    EXPECT_EQ(device.identifierForVendor(), first);

    TempDir otherHome;
    ASSERT_TRUE(AppContainer::setup(otherHome.path().string()));
    // No reset happens here, so an identifier cached for the first home must not be handed out
    // once another home is set up.
    EXPECT_NE(device.identifierForVendor(), first);
}

TEST_F(DeviceTest, ADamagedIdentityIsSetAsideAndReplaced) {
    // The contents are, in turn, not JSON, an object with an invalid identifier, and JSON of the
    // wrong shape.
    for (const char* bytes : {"garbage", R"({"identifierForVendor": "not-a-uuid"})", "[]"}) {
        // Without the reset the identifier from the round before could be answered from memory and
        // the damaged file never read.
        UIDevice::currentDevice().reset();
        writeFile(identityPath(), bytes);
        const std::string identifier = UIDevice::currentDevice().identifierForVendor();
        EXPECT_TRUE(NSUUID::isValidUUIDString(identifier)) << bytes;
        EXPECT_NE(readFile(identityPath()).find(identifier), std::string::npos) << bytes;
        bool keptAside = false;
        // The end of the new name is not known, so the folder is searched by prefix. The contents
        // are compared too, as files set aside in earlier rounds are still there.
        for (const auto& entry : fs::directory_iterator(AppContainer::devicePath())) {
            if (entry.path().filename().string().rfind("identity.json.damaged-", 0) == 0 &&
                readFile(entry.path()) == bytes) {
                keptAside = true;
            }
        }
        EXPECT_TRUE(keptAside) << bytes;
    }
}

}  // namespace
