// Process entry of the wallpaper application: options, the installation's folders, the device
// profile, then the application (or, with --demo, the demonstration screen) in a window or headless
// (optionally running a script) until it is terminated. One process at a time runs on an installation;
// with --open-url another one only hands a URL to it and exits.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "AVFoundation/AudioOutput.hpp"
#include "Common/AppDelegate.hpp"
#include "Common/IncomingURLInbox.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/CommandLine.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSDate.hpp"
#include "Foundation/NSTimer.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Host/DemoScene.hpp"
#include "Host/Host.hpp"
#include "Host/SDLHost.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Photos/PhotoLibrarySeed.hpp"
#include "Host/ScriptRunner.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIScreen.hpp"

#ifndef WP_SAMPLE_PHOTOS_DIR
#define WP_SAMPLE_PHOTOS_DIR ""
#endif

namespace {
volatile std::sig_atomic_t gTerminate = 0;
void onSignal(int) {
    gTerminate = 1;
}
}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    CommandLine cli("wallpaper",
                    "The wallpaper application: live and static wallpapers, Live Photos, themes.");
    cli.option("home", "DIR", "the folder of this installation's state", AppContainer::defaultHome());
    cli.option("backend", "URL", "base address of the backend, replacing the build's API bases",
               BuildSettings::backend());
    cli.option("scenario", "FILE",
               "JSON scenario for the stand-ins (ads, tracking, photos, network, device)");
    cli.flag("headless", "run without a window");
    cli.flag("demo", "show the demonstration screen instead of the application");
    cli.option("open-url", "URL",
               "hand URL (a call-back address or universal link) to the application running on this "
               "installation, then exit");
    cli.option("script", "FILE",
               "run the steps of FILE (with --headless), then exit; non-zero when a step fails");
    cli.flag("first-frame",
             "exit as soon as the first frame is drawn, printing the milliseconds since main began");
    cli.option("device", "NAME",
               "the device profile: se, 8, 8plus, x (default), xr, or a size such as 375x812");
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
    if (auto device = cli.value("device")) {
        const DeviceProfile* profile = UIScreen::profileNamed(*device);
        if (!profile) {
            std::cerr << "wallpaper: unknown device \"" << *device << "\" (se, 8, 8plus, x, xr)\n";
            return 2;
        }
        UIScreen::mainScreen().setProfile(*profile);
    }
    if (cli.has("script") && cli.has("first-frame")) {
        std::cerr << "wallpaper: --first-frame and --script exclude each other\n";
        return 2;
    }
    if (cli.has("script") && !cli.has("headless")) {
        std::cerr << "wallpaper: --script needs --headless\n";
        return 2;
    }

    std::string error;
    // One process owns an installation: a second one would take the first one's work in progress for
    // leftovers. Handing a URL to the one running is all another process may do there.
    if (!cli.has("open-url") && !AppContainer::claim(*cli.value("home"), &error)) {
        std::cerr << "wallpaper: " << error << "\n";
        return 1;
    }
    if (!AppContainer::setup(*cli.value("home"), &error)) {
        std::cerr << "wallpaper: " << error << "\n";
        return 1;
    }
    if (auto url = cli.value("open-url")) {
        // The running application polls the installation's inbox on its run loop.
        if (!IncomingURLInbox::drop(*url, &error)) {
            std::cerr << "wallpaper: " << error << "\n";
            return 1;
        }
        std::cout << "wallpaper: handed " << *url << " to the application on " << AppContainer::home()
                  << std::endl;
        return 0;
    }
    UIDevice::currentDevice().applyScenario(Scenario::section("device"));
    if (const auto seed = Scenario::section("photos").value("seed", nlohmann::json::array()); !seed.empty()) {
        std::vector<std::string> names;
        for (const auto& name : seed) names.push_back(name.get<std::string>());
        PhotoLibrarySeed::seedOnce(PHPhotoLibrary::sharedPhotoLibrary()->store(), names,
                                   {WP_SAMPLE_PHOTOS_DIR, NSBundle::mainBundle().resourcePath()},
                                   NSDate::date().timeIntervalSince1970());
    }

    RunLoop::main().bindToCurrentThread();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::unique_ptr<Host> host;
    if (cli.has("headless")) {
        host = std::make_unique<HeadlessHost>();
        // No window, no speakers: players send their sound to the null sink.
        AudioOutput::setDeviceAllowed(false);
    } else {
        std::string windowError;
        host = SDLHost::create("动态壁纸", &windowError);
        if (!host) {
            std::cerr << "wallpaper: " << windowError << " (try --headless)\n";
            return 1;
        }
    }
    auto terminationCheck = NSTimer::scheduledTimer(0.2, true, [&host](NSTimer&) {
        if (gTerminate) UIApplication::sharedApplication().terminate();
        if (gTerminate) host->stop();
    });

    std::cout << "wallpaper: state in " << AppContainer::home() << ", backend " << BuildSettings::backend()
              << std::endl;
    std::shared_ptr<void> demo;
    auto& application = UIApplication::sharedApplication();
    if (cli.has("demo"))
        demo = DemoScene::show();
    else
        application.setDelegate(AppDelegate::create());
    application.launch();
    IncomingURLInbox::deliverPending();
    auto inbox = IncomingURLInbox::startPolling();

    int status = 0;
    if (auto script = cli.value("script")) {
        std::string scriptError;
        status = ScriptRunner(*host).runFile(*script, &scriptError);
        if (status != 0) std::cerr << "wallpaper: " << scriptError << "\n";
    } else if (cli.has("first-frame")) {
        host->stopsAfterFirstFrame = true;
        host->run();
        // The moment on the steady (monotonic) clock as well, so that a launcher can measure from the
        // process's start.
        const auto shown = host->firstFrameTime().value_or(std::chrono::steady_clock::now());
        std::cout << "wallpaper: first frame after "
                  << std::chrono::duration<double, std::milli>(shown - started).count() << " ms, at "
                  << std::fixed
                  << std::chrono::duration<double, std::milli>(shown.time_since_epoch()).count()
                  << " ms of the monotonic clock" << std::endl;
    } else {
        host->run();
    }
    terminationCheck->invalidate();
    inbox->invalidate();
    // The delegate's windows go before the process's window list does.
    application.reset();
    demo.reset();
    NSUserDefaults::standardUserDefaults().synchronize();
    return status;
}
