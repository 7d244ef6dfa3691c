/*
 * Shows the renderer's framebuffer in an SDL window and turns SDL events into touches, scrolls,
 * pinches, text and keys. Frames come in through present(), which copies only the damaged
 * rectangles into a streaming texture, and show() then draws that whole texture. Events come in
 * through pumpInput(), which empties SDL's queue into handle(). The finger, pinch and background
 * flags live across events, because one gesture or one trip to the background is spread over
 * several of them.
 */
#include "Host/SDLHost.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "Host/HostActions.hpp"
#include "UIKit/UIApplication.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
constexpr double kPinchEndDelay = 0.3;  // Ctrl+wheel pinches end after this quiet time
constexpr CGFloat kWheelStep = 40;      // points scrolled per wheel notch
}  // namespace

std::unique_ptr<SDLHost> SDLHost::create(const std::string& title, std::string* error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it has to be set before the one below.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "best");
    // The constructor is private, which rules out make_unique. From here on an early return
    // destroys the host, and its destructor frees whatever was made so far and quits SDL.
    std::unique_ptr<SDLHost> host(new SDLHost());
    const CGSize size = UIScreen::mainScreen().bounds().size;
    host->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     int(size.width), int(size.height), SDL_WINDOW_ALLOW_HIGHDPI);
    if (host->window_) host->sdlRenderer_ = SDL_CreateRenderer(host->window_, -1, 0);
    // The texture takes the framebuffer's size in pixels while the window is sized in points; SDL
    // scales one to the other when drawing.
    const CGImageRef& fb = host->renderer().framebuffer();
    if (host->sdlRenderer_ && fb)
        host->texture_ = SDL_CreateTexture(host->sdlRenderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, fb->width(), fb->height());
    // Each object is made only if the one before it exists, so this single test covers the window,
    // the renderer and the texture.
    if (!host->texture_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // The frame replaces what is under it; its alpha must not mix with the cleared background.
    SDL_SetTextureBlendMode(host->texture_, SDL_BLENDMODE_NONE);
    SDL_StartTextInput();
    return host;
}

// Frees in the reverse order of creation. The null tests matter when create() gave up halfway.
SDLHost::~SDLHost() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

CGPoint SDLHost::pointOf(int x, int y) const {
    // Mouse coordinates are in window units, which are the screen's points.
    int w = 0, h = 0;
    // Scales by the window's real size: on a 400-point-wide screen shown in a window 200 units
    // wide, x = 50 becomes 100. A window with no size gives 0 instead of a division by zero.
    SDL_GetWindowSize(window_, &w, &h);
    const CGSize size = UIScreen::mainScreen().bounds().size;
    return {w > 0 ? x * size.width / w : 0, h > 0 ? y * size.height / h : 0};
}

void SDLHost::present(const std::vector<PixelRect>& damage) {
    const CGImageRef& fb = renderer().framebuffer();
    for (const auto& r : damage) {
        const SDL_Rect rect{r.x, r.y, r.width, r.height};
        // The source pointer is the rectangle's first pixel, at 4 bytes a pixel: with a stride of
        // 1600, x = 10 and y = 2 start at byte 3240. The full stride is passed so that SDL steps
        // over the rest of each row.
        SDL_UpdateTexture(texture_, &rect, fb->data() + r.y * fb->stride() + r.x * 4, fb->stride());
    }
    show();
}

// Redraws everything even for small damage, since SDL does not keep the back buffer's contents
// after a present.
void SDLHost::show() {
    SDL_RenderClear(sdlRenderer_);
    SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer_);
}

void SDLHost::handle(const SDL_Event& e) {
    // Its wait does nothing: real time passes between events, and handling one must not turn the
    // run loop.
    HostActions actions([](double) {});
    auto& app = UIApplication::sharedApplication();
    switch (e.type) {
        case SDL_QUIT:
            app.terminate();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                // Moves count only while this is set, and a release ends only a touch that began
                // here.
                fingerDown_ = true;
                actions.touch(UITouchPhase::Began, pointOf(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (fingerDown_) actions.touch(UITouchPhase::Moved, pointOf(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                fingerDown_ = false;
                actions.touch(UITouchPhase::Ended, pointOf(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            const CGPoint at = pointOf(mx, my);
            UIWindow* window = UIWindow::keyWindow();
            if ((SDL_GetModState() & KMOD_CTRL) && window) {
                if (!pinching_) {
                    pinching_ = true;
                    pinchScale_ = 1;
                    window->handlePinch(at, 1, UITouchPhase::Began);
                }
                // Notches multiply, so two of them give 1.1 * 1.1 = 1.21 and two the other way
                // lead back to 1.
                pinchScale_ *= std::pow(1.1, e.wheel.preciseY);
                window->handlePinch(at, pinchScale_, UITouchPhase::Moved);
                lastPinch_ = RunLoop::main().now();
            } else {
                // Both directions are negated: one notch up, a preciseY of 1, scrolls by a dy of
                // -40.
                actions.scroll(at, -e.wheel.preciseX * kWheelStep, -e.wheel.preciseY * kWheelStep);
            }
            break;
        }
        case SDL_TEXTINPUT:
            actions.type(e.text.text);
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    actions.key("Backspace");
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    actions.key("Return");
                    break;
                case SDLK_LEFT:
                    actions.key("Left");
                    break;
                case SDLK_RIGHT:
                    actions.key("Right");
                    break;
                case SDLK_ESCAPE:
                    actions.key("Escape");
                    break;
                default:
                    break;
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Minimising can bring a focus loss as well; the flag lets one trip to the
                    // background call enterBackground() once, and the same holds for the return.
                    if (!backgrounded_) {
                        backgrounded_ = true;
                        app.enterBackground();
                    }
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (backgrounded_) {
                        backgrounded_ = false;
                        app.enterForeground();
                    }
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The texture still holds the last frame, so the window can be repainted
                    // without the renderer.
                    show();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void SDLHost::pumpInput() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    // A wheel has no release event, so silence ends the pinch: after a last notch at 10.0 it ends
    // on the first pump later than 10.3. The flag is cleared before the window is told, so a pump
    // nested inside that call cannot end the pinch twice.
    if (pinching_ && RunLoop::main().now() - lastPinch_ > kPinchEndDelay) {
        pinching_ = false;
        if (UIWindow* window = UIWindow::keyWindow()) {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            window->handlePinch(pointOf(mx, my), pinchScale_, UITouchPhase::Ended);
        }
    }
}
