// Process entry of the wallpaper application: options, the installation's folders, then the main run
// loop until the application is terminated.

#include <csignal>
#include <cstdio>
#include <iostream>

#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/CommandLine.hpp"
#include "Foundation/NSTimer.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "UIKit/UIDevice.hpp"

namespace {
volatile std::sig_atomic_t gTerminate = 0;
void onSignal(int) { gTerminate = 1; }
}  // namespace

int main(int argc, char** argv) {
    CommandLine cli("wallpaper", "The wallpaper application: live and static wallpapers, Live Photos, themes.");
    cli.option("home", "DIR", "the folder of this installation's state", AppContainer::defaultHome());
    cli.option("backend", "URL", "base address of the backend, replacing the build's API bases",
               BuildSettings::backend());
    cli.option("scenario", "FILE", "JSON scenario for the stand-ins (ads, tracking, photos, network, device)");
    cli.flag("headless", "run without a window");
    if (!cli.parse(argc, argv)) {
        std::cerr << "wallpaper: " << cli.error() << "\n\n" << cli.helpText();
        return 2;
    }
    if (cli.has("help")) {
        std::cout << cli.helpText();
        return 0;
    }

    if (auto scenario = cli.value("scenario")) {
        std::string error;
        if (!Scenario::load(*scenario, &error)) {
            std::cerr << "wallpaper: " << error << "\n";
            return 2;
        }
    }
    if (cli.has("backend")) BuildSettings::setBackendOverride(*cli.value("backend"));

    std::string error;
    if (!AppContainer::setup(*cli.value("home"), &error)) {
        std::cerr << "wallpaper: " << error << "\n";
        return 1;
    }
    UIDevice::currentDevice().applyScenario(Scenario::section("device"));

    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto terminationCheck = NSTimer::scheduledTimer(0.2, true, [&loop](NSTimer&) {
        if (gTerminate) loop.stop();
    });

    std::cout << "wallpaper: state in " << AppContainer::home() << ", backend " << BuildSettings::backend()
              << std::endl;
    loop.run();
    terminationCheck->invalidate();
    NSUserDefaults::standardUserDefaults().synchronize();
    return 0;
}
