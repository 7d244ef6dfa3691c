#pragma once
// Host: what runs the application's screen: the screen renderer at the device profile's size and
// scale, redrawn from the run loop whenever something changed, and the process's life. The SDL2
// window and the headless host derive from it.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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

    // Runs the application for a while on the loop's clock (a script's pause).
    void runFor(double seconds);
    // Runs until the application terminates or stop() is called.
    void run();

    // Input is taken wherever the run loop spins, nested runs included (a Live Photo built while the
    // loop turns keeps the window answering). A script adds its steps as a run-loop input source of its
    // own, polled this often, after the host's.
    static constexpr double kInputInterval = 1.0 / 120;
    void stop();
    bool stopped() const { return stopped_; }
    // Stop as soon as a first frame has been drawn (launch-time measurements).
    bool stopsAfterFirstFrame = false;
    // When the first frame was shown, on the steady clock (empty before).
    std::optional<std::chrono::steady_clock::time_point> firstFrameTime() const { return firstFrame_; }

    // Brings the screen up to date and gives it as an image.
    UIImagePtr screenshot();
    // Writes the screen as PNG (through a temporary file renamed into place). False with a message.
    bool writeScreenshot(const std::string& path, std::string* error);

protected:
    // Shows the redrawn areas (a window copies them to its texture).
    virtual void present(const std::vector<PixelRect>& damage) {}
    // Takes the pending input; called by the run loop at each turn, nested runs included.
    virtual void pumpInput() {}
    void renderFrame();

    std::unique_ptr<ScreenRenderer> renderer_;
    RunLoop::HookId hook_ = 0;
    RunLoop::HookId input_ = 0;
    std::optional<std::chrono::steady_clock::time_point> firstFrame_;
    bool stopped_ = false;
};

// No display: the same screen, drawn into memory.
class HeadlessHost : public Host {};

// Writes bytes to path through a temporary file in the same folder renamed into place (the Foundation
// writer's, with its failure as text).
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error);
