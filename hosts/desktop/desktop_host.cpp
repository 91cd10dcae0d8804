/*
 * Runs the game in an SDL window on the calling thread. run() opens the window, has the scene
 * made, then loops: SDL events become touches, back-key presses and lifecycle changes, the
 * director steps, the Renderer draws into memory, and the redrawn areas go to one texture that is
 * copied, letterboxed, to the window. The loop's state sits in State, which the public methods
 * also change, so a callback can act on a running loop. In the background the loop keeps turning
 * but skips drawing and pacing.
 */
#include "desktop/desktop_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/key_code.h"
#include "engine/render/image.h"
#include "engine/render/letterbox.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace eng {
namespace {

constexpr int kExitNoDisplay = 2;
constexpr int kExitStartFailed = 1;
// The mouse stands for a single finger, so began, moved and ended carry the same id.
constexpr int kTouchId = 0;
// A longer gap (debugger stop, suspended laptop) is not game time.
constexpr double kMaxFrameDelta = 0.1;
// While in the background the loop only waits for events.
constexpr int kBackgroundWaitMs = 100;

// Window size that shows the framebuffer whole on the display, aspect kept:
// a 720x1280 phone does not fit a 1024-pixel-high screen at 1:1.
void initialWindowSize(int fbW, int fbH, int& w, int& h) {
    // The 1:1 size is the answer unless the usable bounds prove it too large. A 720x1280
    // framebuffer on a display with 1024 usable rows gives room = 972.8 / 1280 = 0.76 and so a
    // 547x972 window; a larger display never enlarges it.
    w = fbW;
    h = fbH;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    const float room = std::min(float(usable.w) * 0.95f / float(fbW), float(usable.h) * 0.95f / float(fbH));
    if (room >= 1) return;
    w = std::max(1, int(float(fbW) * room));
    h = std::max(1, int(float(fbH) * room));
}

// `rgba` must hold w * h * 4 bytes without row padding: 3,686,400 for 720x1280.
bool writePng(const std::string& path, const uint8_t* rgba, int w, int h) {
    Ref<Image> image(Image::create(w, h));
    if (image->isEmpty()) return false;
    std::copy(rgba, rgba + size_t(w) * size_t(h) * 4, image->getData());
    return image->saveToFile(path);
}

}  // namespace

struct DesktopHost::State {
    DesktopOptions options;
    std::function<void()> onBackground;
    std::function<void(double)> onFrame;
    std::function<void()> onForeground;
    std::function<void(int)> onFunctionKey;
    std::string lastError;
    bool quit = false;

    // Set once the SDL subsystems are up, so closeWindow() gives back exactly one init and none
    // when open() stopped earlier.
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::vector<uint8_t> rgba;  // straight-alpha copy of the frame, for the frame shot

    // Derived by updateLifecycle() from the three flags below; nothing else sets it, which keeps
    // the callbacks and the director's loop in step with it.
    bool background = false;
    bool minimized = false;
    bool focused = false;
    bool everFocused = false;
    // True from a dispatched touch start until its end or cancel; moves and releases are dropped
    // while it is false.
    bool touchDown = false;
    int frames = 0;

    // Covers run()'s early returns, which leave whatever was already opened in place.
    ~State() { closeWindow(); }

    // Hands `code` back so that a failing step can record, print and return in one statement.
    int fail(int code, const std::string& message) {
        lastError = message;
        std::fprintf(stderr, "%s\n", message.c_str());
        return code;
    }

    // Returns 0 or the exit code for run(). A failure may leave some members set; closeWindow()
    // copes with any such partial state.
    int open() {
        // Without a window system SDL quietly falls back to its offscreen
        // driver, and probing Wayland prints noise of its own; say it plainly
        // instead. An explicit SDL_VIDEODRIVER (kmsdrm, offscreen) is obeyed.
        const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
        if (!driverChosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            return fail(kExitNoDisplay, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return fail(kExitNoDisplay, std::string("no display: ") + SDL_GetError());
        videoStarted = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driverChosen && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
            closeWindow();
            return fail(kExitNoDisplay, std::string("no display: no window system answered (only the ") + driver +
                                            " driver started)");
        }
        // SDL reads this hint when a texture is created, so it has to come before
        // SDL_CreateTexture; "1" asks for linear filtering when the picture is scaled.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        int w = 0, h = 0;
        initialWindowSize(options.width, options.height, w, h);
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window) return fail(kExitNoDisplay, std::string("no display: cannot open a window: ") + SDL_GetError());
        sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!sdlRenderer) return fail(kExitStartFailed, std::string("desktop: no renderer: ") + SDL_GetError());
        // RGBA32 means the bytes lie in the order R, G, B, A on either endianness. The texture has
        // the framebuffer's size, not the window's, so resizing the window never needs a new one.
        texture = SDL_CreateTexture(sdlRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, options.width,
                                    options.height);
        if (!texture) return fail(kExitStartFailed, std::string("desktop: no texture: ") + SDL_GetError());
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        renderer = std::make_unique<Renderer>(options.width, options.height);
        renderer->setThreadCount(0);
        // Most frames change only part of the screen (someone breathing, a
        // flame): only that is drawn and uploaded.
        renderer->setReuseUnchanged(true);
        return 0;
    }

    // The order matters: destroying an SDL renderer also frees its textures, so the texture goes
    // first, then the renderer, then the window it draws to. The handles are cleared afterwards,
    // which makes a second call, such as the one from the destructor after a normal run(), do
    // nothing.
    void closeWindow() {
        renderer.reset();
        if (texture) SDL_DestroyTexture(texture);
        if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted = false;
        texture = nullptr;
        sdlRenderer = nullptr;
        window = nullptr;
    }

    // Worked out afresh on each use from the current output size, so resize events need no
    // handling and the picture and the mouse mapping agree.
    Letterbox currentBox() const {
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(sdlRenderer, &outW, &outH);
        return fitLetterbox(options.width, options.height, outW, outH);
    }

    // Mouse positions come in window coordinates; the renderer's output may
    // have more pixels (high-DPI screens).
    bool mouseToPoints(int mx, int my, Vec2& out) const {
        // The half moves the position to the pixel's centre before scaling. With a 360-wide window
        // and a 720-wide output, sx is 2 and mouse x 100 becomes 201. The result is false on a
        // black bar, but `out` then still holds the nearest edge point, which moves and releases
        // rely on.
        int winW = 0, winH = 0, outW = 0, outH = 0;
        SDL_GetWindowSize(window, &winW, &winH);
        SDL_GetRendererOutputSize(sdlRenderer, &outW, &outH);
        const float sx = winW > 0 ? float(outW) / float(winW) : 1.0f;
        const float sy = winH > 0 ? float(outH) / float(winH) : 1.0f;
        return letterboxToPoints(currentBox(), (float(mx) + 0.5f) * sx, (float(my) + 0.5f) * sy, options.width,
                                 options.height, out);
    }

    void updateLifecycle() {
        // Lack of focus counts only after the window has had it once; otherwise a window that
        // opens unfocused, or never gets focus, would put the game to sleep at start-up.
        const bool shouldBeBackground = minimized || (everFocused && !focused);
        // Minimising can bring both a focus loss and a minimise event; only the first one that
        // changes the result gets past here, so each callback runs once per change.
        if (shouldBeBackground == background) return;
        background = shouldBeBackground;
        Director* director = Director::getInstance();
        if (background) {
            // An open touch is cancelled before the game hears of the background, and clearing
            // touchDown makes the later button release a no-op. The director stops after
            // onBackground and starts before onForeground, so both callbacks run with its loop
            // active.
            if (touchDown) director->getEventDispatcher()->cancelAllTouches();
            touchDown = false;
            if (onBackground) onBackground();
            director->stopAnimation();
        } else {
            director->startAnimation();
            if (onForeground) onForeground();
        }
    }

    void handleWindowEvent(const SDL_WindowEvent& e) {
        switch (e.event) {
            case SDL_WINDOWEVENT_MINIMIZED: minimized = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: minimized = false; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focused = everFocused = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
            // Resizes, exposes and the like change none of the flags, so they skip the lifecycle
            // check.
            default: return;
        }
        updateLifecycle();
    }

    void handleEvent(const SDL_Event& e) {
        EventDispatcher* events = Director::getInstance()->getEventDispatcher();
        Vec2 p;
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT: handleWindowEvent(e.window); break;
            case SDL_APP_WILLENTERBACKGROUND: minimized = true; updateLifecycle(); break;
            case SDL_APP_DIDENTERFOREGROUND: minimized = false; updateLifecycle(); break;
            case SDL_MOUSEBUTTONDOWN:
                // A second press during a touch is ignored, since there is only one touch id. A
                // press while in the background is dropped too.
                if (e.button.button != SDL_BUTTON_LEFT || touchDown || background) break;
                // A press on a bar is not on the screen of the game.
                if (!mouseToPoints(e.button.x, e.button.y, p)) break;
                touchDown = true;
                events->dispatchTouchBegan(kTouchId, p);
                break;
            case SDL_MOUSEMOTION:
                if (!touchDown) break;
                mouseToPoints(e.motion.x, e.motion.y, p);  // off the picture: its nearest edge point
                events->dispatchTouchMoved(kTouchId, p);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT || !touchDown) break;
                // The result is ignored on purpose: a release over a bar must still end the touch,
                // at the nearest edge point.
                mouseToPoints(e.button.x, e.button.y, p);
                touchDown = false;
                events->dispatchTouchEnded(kTouchId, p);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const SDL_Keycode key = e.key.keysym.sym;
                // SDL's codes for F1 to F12 are consecutive, so the difference plus one is the
                // key's number: F5 gives 4 + 1 = 5. Auto-repeat is filtered out, so holding the
                // key calls back once.
                if (key >= SDLK_F1 && key <= SDLK_F12 && e.type == SDL_KEYDOWN && !e.key.repeat && onFunctionKey)
                    onFunctionKey(int(key - SDLK_F1) + 1);
                if (key != SDLK_ESCAPE && key != SDLK_BACKSPACE && key != SDLK_AC_BACK) break;
                // Holding the key gives the game one press and one release, however many repeats
                // SDL sends.
                if (e.type == SDL_KEYDOWN && e.key.repeat) break;
                events->dispatchKey(KeyCode::Back, e.type == SDL_KEYDOWN);
                break;
            }
            default: break;
        }
    }

    void renderFrame() {
        Director* director = Director::getInstance();
        renderer->beginFrame();
        renderer->clear(Color4B(0, 0, 0, 255));
        director->drawScene(*renderer);
        // The frame is drawn over opaque black, so its premultiplied pixels
        // are the colours to show: upload them as they are, no conversion.
        // The texture keeps what did not change.
        const uint32_t* pixels = renderer->getPixels();
        // Areas are half-open: x0 10, y0 20, x1 40, y1 25 is a 30x5 rectangle. `pixels` counts
        // whole pixels, so at width 720 its data starts at 20 * 720 + 10 = 14410, while the pitch
        // is in bytes, 720 * 4 = 2880.
        for (const raster::IRect& a : renderer->getRedrawnAreas()) {
            const SDL_Rect area{a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0};
            SDL_UpdateTexture(texture, &area, pixels + size_t(a.y0) * size_t(options.width) + size_t(a.x0),
                              options.width * 4);
        }
        // The whole output is painted again each frame, even if no area changed, because
        // presenting leaves the back buffer undefined. The clear is also what makes the bars
        // black.
        SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
        SDL_RenderClear(sdlRenderer);
        const Letterbox box = currentBox();
        const SDL_Rect dst{box.x, box.y, box.width, box.height};
        SDL_RenderCopy(sdlRenderer, texture, nullptr, &dst);
    }

    // Needs a frame that renderFrame() has drawn and that is not yet presented. The frame shot
    // comes from the Renderer at framebuffer size; the window shot is read back from SDL at output
    // size, bars included. A failed write is only reported and does not change the exit code.
    void writeShots() {
        if (!options.frameShot.empty()) renderer->readPixels(rgba);
        if (!options.frameShot.empty() && !rgba.empty()) {
            if (!writePng(options.frameShot, rgba.data(), options.width, options.height))
                std::fprintf(stderr, "desktop: cannot write the frame shot \"%s\"\n", options.frameShot.c_str());
        }
        if (!options.windowShot.empty()) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
            std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
            // Read before present: the back buffer is undefined after it.
            if (w <= 0 || h <= 0 ||
                SDL_RenderReadPixels(sdlRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0 ||
                !writePng(options.windowShot, pixels.data(), w, h))
                std::fprintf(stderr, "desktop: cannot write the window shot \"%s\": %s\n", options.windowShot.c_str(),
                             SDL_GetError());
        }
    }
};

DesktopHost::DesktopHost(const DesktopOptions& options) : state_(std::make_unique<State>()) {
    state_->options = options;
}

// Defined here because the unique_ptr needs the complete State to delete it, and the header only
// declares that type.
DesktopHost::~DesktopHost() = default;

void DesktopHost::setLifecycleCallbacks(std::function<void()> onBackground, std::function<void()> onForeground) {
    state_->onBackground = std::move(onBackground);
    state_->onForeground = std::move(onForeground);
}

void DesktopHost::setFrameCallback(std::function<void(double dt)> onFrame) { state_->onFrame = std::move(onFrame); }

void DesktopHost::setFunctionKeyCallback(std::function<void(int)> onFunctionKey) {
    state_->onFunctionKey = std::move(onFunctionKey);
}

// Before run() the stored title is what open() will use; with a window open it also changes at
// once.
void DesktopHost::setWindowTitle(const std::string& title) {
    state_->options.title = title;
    if (state_->window) SDL_SetWindowTitle(state_->window, title.c_str());
}

// Only raises a flag. Raised by an event, it ends the loop before another frame; raised from the
// frame callback or the game, the current frame is still finished. run() clears it on entry, so a
// request made before run() has no effect.
void DesktopHost::requestQuit() { state_->quit = true; }
bool DesktopHost::isInBackground() const { return state_->background; }
const std::string& DesktopHost::getLastError() const { return state_->lastError; }

int DesktopHost::run(const SceneFactory& makeScene) {
    State& s = *state_;
    s.quit = false;
    s.frames = 0;
    if (int code = s.open(); code != 0) return code;

    Director* director = Director::getInstance();
    // Must come before makeScene, because a scene may lay itself out for the director's window
    // size.
    director->setWinSize(Size(float(s.options.width), float(s.options.height)));
    Scene* scene = makeScene ? makeScene() : nullptr;
    // The factory may already have run its scene and returned it as well; the comparison keeps it
    // from being run twice.
    if (scene && director->getRunningScene() != scene) director->runWithScene(scene);
    if (!director->getRunningScene()) return s.fail(kExitStartFailed, "desktop: the game made no scene to run");

    const double ticksPerSecond = double(SDL_GetPerformanceFrequency());
    // Taken after the scene is built, so loading time does not count towards the first frame's
    // delta.
    uint64_t last = SDL_GetPerformanceCounter();
    double deadline = double(last) / ticksPerSecond;  // when the next frame is due, seconds
    while (!s.quit) {
        SDL_Event e;
        // In the background this wait replaces the pacing at the loop's end, which `continue`
        // skips. An event ends it early, so coming back is not held up for the full 100 ms.
        if (s.background && SDL_WaitEventTimeout(&e, kBackgroundWaitMs)) s.handleEvent(e);
        while (!s.quit && SDL_PollEvent(&e)) s.handleEvent(e);
        if (s.quit) break;

        const uint64_t now = SDL_GetPerformanceCounter();
        const double dt = std::min(double(now - last) / ticksPerSecond, kMaxFrameDelta);
        last = now;
        if (s.onFrame) s.onFrame(dt);
        director->mainLoop(float(dt));
        // Background turns are not counted in `frames`, so maxFrames limits drawn frames only.
        if (s.background) continue;

        s.renderFrame();
        ++s.frames;
        const bool lastFrame = s.options.maxFrames > 0 && s.frames >= s.options.maxFrames;
        if (lastFrame) s.writeShots();
        SDL_RenderPresent(s.sdlRenderer);
        if (lastFrame) break;

        // Deadlines rather than fixed sleeps, so rounding to whole
        // milliseconds does not add up; a late frame resets the schedule.
        const double interval = std::max(director->getAnimationInterval(), 0.0);
        const double clock = double(SDL_GetPerformanceCounter()) / ticksPerSecond;
        // With a 20 ms interval and a deadline of 1.000, a frame done at 1.0125 moves the deadline
        // to 1.020 and sleeps 7 ms; the lost half millisecond does not shift the next deadline.
        // Done at 1.200 instead, the deadline becomes 1.180, so at most about one interval is
        // caught up rather than a burst of frames.
        deadline = std::max(deadline + interval, clock - interval);
        if (deadline > clock) SDL_Delay(Uint32((deadline - clock) * 1000.0));
    }
    // A run with a frame limit takes its shots in the loop, before the last present. Here the
    // frame has to be drawn again to fill the back buffer, without mainLoop(), so game time stands
    // still.
    if (s.options.maxFrames == 0 && (!s.options.frameShot.empty() || !s.options.windowShot.empty())) {
        // Closed by the user: the last frame is still in the buffers.
        s.renderFrame();
        s.writeShots();
    }
    s.closeWindow();
    return 0;
}

}  // namespace eng
