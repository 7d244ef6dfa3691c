/*
 * Pins down the text, identity, image and shuffle helpers of ToolMgr by feeding them boundary
 * values and comparing results. The text, image and shuffle tests call static helpers directly and
 * need no setup. The identity tests share a fixture that builds an application container in a
 * temporary home, because the token and terminal id they store must outlive the container. Those
 * tests depend on call order: the first value stored wins, so the device identifier has to be set
 * before the first read. The shuffle tests repeat many runs, since a single random order proves
 * little.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "Common/ToolMgr.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/Keychain.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

TEST(ToolMgrTextTest, PresenceOfText) {
    // Spaces, a tab and the ideographic space U+3000 count as blank, and the placeholder words
    // count as absent only in these exact spellings.
    const json absent[] = {nullptr,  "",       " ",    "\t \u3000", "null",
                           "<NULL>", "<null>", "NULL", "nil",       "(null)"};
    for (const auto& value : absent) EXPECT_FALSE(ToolMgr::qvIsHaveString(value)) << value.dump();
    // The cast selects the pointer overload; a bare nullptr could also be turned into a json null,
    // which the loop above already covers.
    EXPECT_FALSE(ToolMgr::qvIsHaveString(static_cast<const json*>(nullptr)));

    // The other side of each boundary: "Null" is not one of the placeholder spellings, a newline
    // counts as text although a space and a tab do not, and non-string values count as present
    // even when they are 0, false or empty.
    const json present[] = {"Null", " a ", "\n", 0, json::object(), json::array(), false};
    for (const auto& value : present) EXPECT_TRUE(ToolMgr::qvIsHaveString(value)) << value.dump();
    // The trailing space keeps this from matching the "(null)" placeholder, so the comparison is
    // made on the untrimmed text.
    EXPECT_TRUE(ToolMgr::qvIsHaveString(std::string("(null) ")));
}

TEST(ToolMgrTextTest, IllegalCharacters) {
    // True means illegal. Empty text, spaces, punctuation, a newline and the full-width letter are
    // refused. "龥一" holds U+9FA5 and U+4E00, two ends of the accepted ideographs, while "𠀀" is
    // U+20000, outside that block, and is illegal.
    const std::pair<std::string, bool> cases[] = {
        {"", true},        {"a b", true},       {"abc!", true},  {"Ａbc", true}, {"海边\n", true},
        {"abc123", false}, {"壁纸2021", false}, {"龥一", false}, {"𠀀", true},
    };
    for (const auto& [text, illegal] : cases)
        EXPECT_EQ(ToolMgr::JudgeTheillegalCharacter(text), illegal) << text;
}

TEST(ToolMgrTextTest, NumberTexts) {
    // The whole text has to be a number: "1a" fails on its tail and " 1" on its leading space,
    // which the strtod family would skip. Signs and decimals pass, so this is wider than an
    // integer check.
    const std::pair<std::string, bool> cases[] = {{"12", true}, {"-3", true},   {"1.5", true}, {"0", true},
                                                  {"", false},  {"abc", false}, {"1a", false}, {" 1", false}};
    for (const auto& [text, number] : cases)
        EXPECT_EQ(ToolMgr::isCanCovertInterValueWithString(text), number) << text;
}

class ToolMgrIdentityTest : public ::testing::Test {
protected:
    void SetUp() override { install(); }
    void TearDown() override {
        // The device and the standard defaults are shared by the whole process, so a changed
        // identifier or model would otherwise reach the next test.
        UIDevice::currentDevice().reset();
        NSUserDefaults::resetStandardUserDefaults();
    }
    // A fresh container in the same home: what a reinstall leaves is the keychain.
    void reinstall() {
        fs::remove_all(AppContainer::containerPath());
        install();
    }
    void install() {
        // The defaults are reset after the container is in place, so values cached from an earlier
        // container do not carry over. A failed assertion here leaves only this helper, not the
        // test that called it.
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        NSUserDefaults::resetStandardUserDefaults();
    }
    // GoogleTest builds a new fixture for each test, so each one starts with its own home and an
    // empty keychain, while reinstall() keeps using the same home.
    TempDir home;
};

TEST_F(ToolMgrIdentityTest, TheFirstServerTokenStaysAndLivesOnlyInTheKeychain) {
    EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), "");
    // Values that carry no text are never stored.
    const json ignored[] = {nullptr, "", "  ", "(null)", 12345, json::object()};
    // The setter is stricter than qvIsHaveString: 12345 and an empty object count as present
    // there, yet here they are dropped because they are not strings.
    for (const auto& value : ignored) ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(&value);
    ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(nullptr);
    EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), "");

    const json first = "token-first";
    ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(&first);
    // The second token goes through the string overload, which shows that the rule of keeping the
    // first value holds for both ways in.
    ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(std::string("token-second"));
    EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), "token-first");
    // Searching the dump of all the defaults finds the token under whatever key it might have been
    // written.
    NSUserDefaults::standardUserDefaults().synchronize();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().dictionaryRepresentation().dump().find("token-first"),
              std::string::npos);

    reinstall();
    EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), "token-first");
}

TEST_F(ToolMgrIdentityTest, TheTerminalIdIsTakenOnceAndOutlivesAReinstall) {
    // The identifier is fixed before the first read, because that read is the one that stores it.
    UIDevice::currentDevice().setIdentifierForVendor("AAAAAAAA-0000-4000-8000-000000000001");
    const std::string terminalId = ToolMgr::getDeviceTerminalId();
    EXPECT_EQ(terminalId, "AAAAAAAA-0000-4000-8000-000000000001");
    ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(std::string("token"));

    reinstall();
    // A changed vendor identifier tells a stored id from one read again: without the keychain
    // value the result would start with BBBBBBBB.
    UIDevice::currentDevice().setIdentifierForVendor("BBBBBBBB-0000-4000-8000-000000000002");
    EXPECT_EQ(ToolMgr::getDeviceTerminalId(), terminalId);
    EXPECT_EQ(ToolMgr::getKleyClhainPlublicSlerviceTlolklen(), "token");

    std::vector<KeychainItem> items;
    // Both values share one keychain item, the terminal id as its label and the token as its
    // service. A count of one shows that storing the token extended the existing item instead of
    // adding a second.
    ASSERT_EQ(SecItemCopyMatching({.generic = ToolMgr::kKeychainItemIdentifier}, &items), errSecSuccess);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, terminalId);
    EXPECT_EQ(items[0].service, "token");
}

TEST_F(ToolMgrIdentityTest, DeviceAndApplicationNames) {
    // The last row has no entry in the name table, so the machine string comes back unchanged.
    const std::pair<std::string, std::string> machines[] = {
        {"iPhone10,3", "iPhone X"},   {"iPhone11,8", "iPhone XR"},  {"iPhone8,4", "iPhone SE"},
        {"iPod3,1", "iPod Touch 3G"}, {"iPad6,8", "iPad Pro 12.9"}, {"x86_64", "iPhone Simulator"},
        {"iPhone13,2", "iPhone13,2"},
    };
    for (const auto& [machine, name] : machines) {
        UIDevice::currentDevice().setHardwareModel(machine);
        EXPECT_EQ(ToolMgr::getDeviceType(), name) << machine;
    }

    // The dictionary is changed in place through a reference, so a copy is kept and put back at
    // the end. The checks in between are EXPECTs, which do not return early and skip that
    // restoring step.
    json& info = NSBundle::mainBundle().infoDictionary();
    const json saved = info;
    info["CFBundleDisplayName"] = "动态壁纸";
    info["CFBundleName"] = "Wallpaper";
    info["CFBundleShortVersionString"] = "3.2.0";
    EXPECT_EQ(ToolMgr::getAppDisplayName(), "动态壁纸");
    EXPECT_EQ(ToolMgr::getAppVersion(), "3.2.0");
    // An empty display name is treated like a missing one and the bundle name takes over.
    info["CFBundleDisplayName"] = "";
    EXPECT_EQ(ToolMgr::getAppDisplayName(), "Wallpaper");
    info = saved;
}

TEST(ToolMgrImageTest, ResizingStretchesToExactlyTheSize) {
    // Four by two pixels at scale 2 is an image of 2 x 1 points. Asking for 8 x 8 changes the
    // aspect ratio and gives 8 x 8 pixels at scale 1, so the requested size is met in pixels too.
    auto bitmap = CGImage::create(4, 2);
    const auto image = UIImage::imageWithCGImage(bitmap, 2);
    const auto resized = ToolMgr::changeImgSize(image, {8, 8});
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->CGImage()->width(), 8);
    EXPECT_EQ(resized->CGImage()->height(), 8);
    EXPECT_EQ(resized->scale(), 1);
    // A size without area or a missing image yields a null result, which callers have to check.
    EXPECT_FALSE(ToolMgr::changeImgSize(image, {0, 8}));
    EXPECT_FALSE(ToolMgr::changeImgSize(nullptr, {8, 8}));
}

TEST(ToolMgrImageTest, TextGradientRunsCornerToCornerAtScreenScale) {
    UILabel label(CGRectMake(0, 0, 40, 20));
    const auto colour = ToolMgr::generateTextColorWithLabel(label);
    ASSERT_TRUE(colour && colour->patternImage());
    const auto& bitmap = colour->patternImage()->CGImage();
    // The pattern is drawn in pixels: at scale 2 a label of 40 x 20 points needs a bitmap of 80 x
    // 40.
    const int scale = int(UIScreen::mainScreen().scale());
    ASSERT_EQ(bitmap->width(), 40 * scale);
    ASSERT_EQ(bitmap->height(), 20 * scale);
    // The two opposite corners stand for the gradient's ends. Index 0 is red and index 2 is blue;
    // the tolerance of 3 allows for rounding and for pixel centres lying slightly inside the ends.
    std::uint8_t first[4], last[4];
    bitmap->pixelRGBA(0, 0, first);
    bitmap->pixelRGBA(bitmap->width() - 1, bitmap->height() - 1, last);
    EXPECT_NEAR(first[0], 246, 3);
    EXPECT_NEAR(first[2], 116, 3);
    EXPECT_NEAR(last[0], 175, 3);
    EXPECT_NEAR(last[2], 255, 3);
    EXPECT_FALSE(ToolMgr::generateTextColorWithLabel(UILabel(CGRectZero)));
}

TEST(ToolMgrImageTest, GradientLayersCarryColoursAndLocations) {
    // No locations are passed in; with two colours the helper places them at 0 and 1, and with
    // three at 0, 0.5 and 1.
    const auto two = ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 10, 20), UIColor::redColor(),
                                                      UIColor::blueColor(), {0, 0}, {1, 1});
    EXPECT_EQ(two->frame(), CGRectMake(0, 0, 10, 20));
    EXPECT_EQ(two->colors().size(), 2u);
    EXPECT_EQ(two->locations(), (std::vector<CGFloat>{0, 1}));
    EXPECT_EQ(two->endPoint(), (CGPoint{1, 1}));
    const auto three = ToolMgr::setGradualThreeChangingColor(CGRectMake(0, 0, 10, 20), UIColor::redColor(),
                                                             UIColor::greenColor(), UIColor::blueColor(),
                                                             {0, 0.5}, {1, 0.5});
    EXPECT_EQ(three->colors().size(), 3u);
    EXPECT_EQ(three->locations(), (std::vector<CGFloat>{0, 0.5, 1}));
}

TEST(ToolMgrShuffleTest, PlainShuffleIsAPermutation) {
    std::map<std::vector<int>, int> orders;
    for (int run = 0; run < 600; ++run) {
        auto shuffled = ToolMgr::sortedRandomArrayByArray(std::vector<int>{1, 2, 3});
        // The order is counted before sorting, which would turn each result into 1, 2, 3.
        ++orders[shuffled];
        std::sort(shuffled.begin(), shuffled.end());
        ASSERT_EQ(shuffled, (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(orders.size(), 6u);  // every order turns up
    // Six orders over 600 runs give about 100 each, with a standard deviation near 9. A limit of
    // 40 lies over six deviations below that, so an even shuffle practically never fails while a
    // strongly skewed one does.
    for (const auto& [order, count] : orders) EXPECT_GT(count, 40);

    // Equal elements must both survive, which a shuffle that tracked picked elements by value
    // could get wrong.
    const json twins = json::array({{{"id", 1}}, {{"id", 1}}});
    EXPECT_EQ(ToolMgr::sortedRandomArrayByArray(twins), twins);
    // A null value gives an empty array, not null, so callers can iterate over the result.
    EXPECT_EQ(ToolMgr::sortedRandomArrayByArray(json()), json::array());
    EXPECT_EQ(ToolMgr::sortedRandomArrayByArray(json::array()), json::array());
}

// Each couple (2k, 2k + 1) stays side by side at positions 2j, 2j + 1, every element appears exactly
// once, and an odd count's unpaired element stays last.
TEST(ToolMgrShuffleTest, CoupleShuffleIsAPermutationThatKeepsCouplesTogether) {
    // These are gathered over all runs, because a single shuffle may leave the couples or their
    // inner order as they were.
    bool partnerFirst = false, couplesMove = false;
    for (int run = 0; run < 300; ++run) {
        const auto shuffled = ToolMgr::sortedCoupleRandomArrayByArray(std::vector<int>{0, 1, 2, 3, 4});
        auto sorted = shuffled;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
        for (std::size_t i = 0; i < shuffled.size(); ++i) {
            // 4 has no partner in the input, as 4 ^ 1 is 5, so it is checked for its place and
            // left out of the couple checks.
            if (shuffled[i] == 4) {
                EXPECT_EQ(i, 4u) << run;
                continue;
            }
            // Flipping the lowest bit maps 0 to 1 and 2 to 3 and back, for positions and values
            // alike. In 3, 2, 0, 1, 4 position 0 holds 3 and position 1 holds 3 ^ 1 = 2.
            EXPECT_EQ(shuffled[i ^ 1], shuffled[i] ^ 1) << "a couple holds positions 2j and 2j + 1";
            // A first element of 2 or 3 means that the second couple has moved to the front.
            couplesMove = couplesMove || shuffled[0] >= 2;
            const int partner = shuffled[i] ^ 1;
            const bool besideNext = i + 1 < shuffled.size() && shuffled[i + 1] == partner;
            const bool besidePrevious = i > 0 && shuffled[i - 1] == partner;
            EXPECT_TRUE(besideNext || besidePrevious) << run;
            // An odd value directly before its even partner means the couple was swapped inside,
            // as in 1, 0.
            partnerFirst = partnerFirst || (besideNext && shuffled[i] % 2 == 1);
        }
    }
    EXPECT_TRUE(partnerFirst);
    EXPECT_TRUE(couplesMove);
    EXPECT_EQ(ToolMgr::sortedCoupleRandomArrayByArray(json()), json::array());
    // Either order of two elements is valid, so only the size is compared.
    EXPECT_EQ(ToolMgr::sortedCoupleRandomArrayByArray(json::array({"a", "b"})).size(), 2u);
}

}  // namespace
