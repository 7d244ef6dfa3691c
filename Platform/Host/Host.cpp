/*
 * Ties the screen renderer to the main run loop. The constructor registers an iteration hook that
 * draws what changed and an input source that polls for input, so whatever code turns the loop
 * also keeps the screen and the input going. Both callbacks and the termination handler capture
 * this, which is why the destructor takes all three back.
 */
#include "Host/Host.hpp"

#include <cstdio>

#include "Foundation/NSFileManager.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIScreen.hpp"

Host::Host() {
    const UIScreen& screen = UIScreen::mainScreen();
    renderer_ = std::make_unique<ScreenRenderer>(screen.bounds().size, screen.scale());
    hook_ = RunLoop::main().addIterationHook([this] { renderFrame(); });
    input_ = RunLoop::main().addInputSource([this] { pumpInput(); }, kInputInterval);
    UIApplication::sharedApplication().terminationHandler = [this] { stop(); };
}

Host::~Host() {
    RunLoop::main().removeInputSource(input_);
    RunLoop::main().removeIterationHook(hook_);
    UIApplication::sharedApplication().terminationHandler = nullptr;
}

void Host::renderFrame() {
    if (!renderer_->needsUpdate()) return;
    auto damage = renderer_->update();
    if (damage.empty()) return;
    present(damage);
    // Set once, after present() has returned, so the time is that of the first frame with
    // something to show.
    if (!firstFrame_) firstFrame_ = std::chrono::steady_clock::now();
    if (stopsAfterFirstFrame) stop();
}

void Host::runFor(double seconds) {
    auto& loop = RunLoop::main();
    loop.runUntil(loop.now() + std::max(0.0, seconds));
}

void Host::run() {
    auto& loop = RunLoop::main();
    // The short slices let a stop() made by a callback be noticed between them.
    if (loop.isManual()) {
        while (!stopped_) loop.runUntil(loop.now() + 0.25);
        return;
    }
    // On the real clock the loop sleeps between events and returns as soon as stop() is called.
    while (!stopped_) loop.run();
}

void Host::stop() {
    // Set before the loop is stopped, because run() starts the loop again for as long as the flag
    // is false.
    stopped_ = true;
    RunLoop::main().stop();
}

UIImagePtr Host::screenshot() {
    // Work still queued may change views, so it runs before the picture is taken.
    RunLoop::main().drain();
    return renderer_->snapshot();
}

bool Host::writeScreenshot(const std::string& path, std::string* error) {
    auto png = UIImagePNGRepresentation(screenshot());
    if (!png) {
        if (error) *error = "the screen could not be encoded";
        return false;
    }
    return writeFileAtomically(path, *png, error);
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    NSError failure;
    if (writeFileAtomically(path, bytes, &failure)) return true;
    if (error) *error = "cannot write " + path;
    return false;
}
