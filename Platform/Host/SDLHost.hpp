#pragma once
// SDLHost: the application in a desktop window the size of the phone's screen in points (HiDPI
// aware: the screen is drawn at the device scale and shown at the window's pixel size). The mouse is
// one finger, the wheel scrolls, Ctrl+wheel pinches, the keyboard and input methods type into the
// focused field; minimising or losing focus sends the application to the background.

#include <memory>
#include <string>

#include "Host/Host.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

class SDLHost : public Host {
public:
    // nullptr with a message when no display can be opened.
    static std::unique_ptr<SDLHost> create(const std::string& title, std::string* error);
    ~SDLHost() override;

protected:
    void present(const std::vector<PixelRect>& damage) override;
    void pumpInput() override;

private:
    SDLHost() = default;
    void handle(const SDL_Event& event);
    void show();
    CGPoint pointOf(int x, int y) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool fingerDown_ = false;
    bool pinching_ = false;
    CGFloat pinchScale_ = 1;
    double lastPinch_ = 0;
    bool backgrounded_ = false;
};
