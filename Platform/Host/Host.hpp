#pragma once
// Host: what runs the application's screen: the screen renderer at the device profile's size and
// scale, redrawn from the run loop whenever something changed, and the process's life. The SDL2
// window and the headless host derive from it.

#include <memory>
#include <string>
#include <vector>

#include "Foundation/RunLoop.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/ScreenRenderer.hpp"

class Host {
public:
    Host();
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    ScreenRenderer& renderer() { return *renderer_; }

    // Runs the application on the real clock for a while (a script's wait), handling the window's
    // events meanwhile.
    virtual void runFor(double seconds);
    // Runs until the application terminates or stop() is called.
    virtual void run();
    void stop();
    bool stopped() const { return stopped_; }
    // Stop as soon as a first frame has been drawn (launch-time measurements).
    bool stopsAfterFirstFrame = false;

    // Brings the screen up to date and gives it as an image.
    UIImagePtr screenshot();
    // Writes the screen as PNG (through a temporary file renamed into place). False with a message.
    bool writeScreenshot(const std::string& path, std::string* error);

protected:
    // Shows the redrawn areas (a window copies them to its texture).
    virtual void present(const std::vector<PixelRect>& damage) {}
    void renderFrame();

    std::unique_ptr<ScreenRenderer> renderer_;
    RunLoop::HookId hook_ = 0;
    bool stopped_ = false;
};

// No display: the same screen, drawn into memory.
class HeadlessHost : public Host {};

// Writes bytes to path through a temporary file in the same folder renamed into place.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error);
