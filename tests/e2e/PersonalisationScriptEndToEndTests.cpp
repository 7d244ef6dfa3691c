// Widgets and fonts as the built application runs them: `wallpaper --headless` with a fresh
// installation folder, scripts/personalisation.script and scripts/home-scenario.json, against
// wallpaper-backend on a loopback port. A background saved in the small photo widget's picker reaches
// the app group, where a stand-in of the widget extension decodes it, and WidgetKit is asked to reload
// the photo widgets; the font page applies its first entry.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BuildSettingsTable.hpp"
#include "Foundation/AppContainer.hpp"
#include "Graphics/UIImage.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Modules/Personalisation/Widgets/WidgetExtensionReader.hpp"
#include "ScriptRunSupport.hpp"
#include "Support/TestSupport.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

namespace fs = std::filesystem;
using namespace script_run;

class PersonalisationScriptEndToEndTest : public ScriptRunTest {};

TEST_F(PersonalisationScriptEndToEndTest, ABackgroundReachesTheWidgetExtensionAndAFontIsApplied) {
    const fs::path binary = fs::path(envPath("WP_BIN_DIR")) / "wallpaper";
    const fs::path source = envPath("WP_SOURCE_DIR");
    ASSERT_TRUE(fs::is_regular_file(binary)) << binary << " is not built";
    const std::string script = readFile(source / "scripts/personalisation.script");
    ASSERT_NE(script.find("/tmp/wallpaper-personalisation/"), std::string::npos);
    const fs::path scriptCopy = shots / "personalisation.script";
    writeFile(scriptCopy, scriptWritingTo(script, shots.path(), "/tmp/wallpaper-personalisation/"));

    const fs::path log = shots / "wallpaper.log";
    const pid_t pid = spawn(
        {binary.string(), "--headless", "--home", home.path().string(), "--backend", server->baseURL(),
         "--scenario", (source / "scripts/home-scenario.json").string(), "--script", scriptCopy.string()},
        log);
    ASSERT_GT(pid, 0) << "cannot start " << binary;
    // The script's expectations ("保存成功", "已安装" and the rest) end the run with a failure when
    // they do not hold. It waits about 20 s of real time; the bound only keeps a hung run from hanging
    // the suite.
    const int status = waitForExit(pid, 180);
    ASSERT_EQ(status, 0) << (status < 0 ? "the run did not end\n" : "") << readFile(log);

    std::size_t screenshots = 0;
    for (const auto& entry : fs::directory_iterator(shots.path()))
        if (entry.path().extension() == ".png" && entry.file_size() > 0) ++screenshots;
    EXPECT_GT(screenshotSteps(script), 0u);
    EXPECT_EQ(screenshots, screenshotSteps(script));

    // The extension finds exactly the small photo widget's entry and decodes the second built-in
    // background, unscaled.
    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    const auto entries = WidgetExtensionReader::readEntries();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries.count("ProjectAppGroupSmallImgKeyWidget"));
    const auto& entry = entries.at("ProjectAppGroupSmallImgKeyWidget");
    EXPECT_TRUE(entry.wellFormed);
    ASSERT_TRUE(entry.picture);
    // The picture as the application loaded it: at the scale of the default device.
    UIScreen::mainScreen().setProfile(*UIScreen::profileNamed("x"));
    const auto chosen = UIImage::imageNamed("widget_select_img2");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(entry.picture->width, chosen->CGImage()->width());
    EXPECT_EQ(entry.picture->height, chosen->CGImage()->height());
    std::array<std::uint8_t, 4> centre{};
    chosen->CGImage()->pixelRGBA(chosen->CGImage()->width() / 2, chosen->CGImage()->height() / 2,
                                 centre.data());
    EXPECT_EQ(entry.picture->centre, centre);

    // One reload of the photo widgets (the device reports a system from 14.0 on).
    const auto reloads = jsonLines(home / "Container/Library/WidgetKit/reloads.jsonl");
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_EQ(reloads[0].value("kind", ""), "MireluneImgWidget");

    // The font page's entry and install events.
    std::vector<std::string> fontEvents;
    for (const auto& event : jsonLines(home / "Container/Library/Analytics/events.jsonl"))
        if (event.is_object() && event.value("event", "") == "UmengFontEvent")
            fontEvents.push_back(event.value("label", ""));
    EXPECT_EQ(fontEvents, (std::vector<std::string>{"点击字体功能入口次数", "点击安装次数"}));
}

}  // namespace
