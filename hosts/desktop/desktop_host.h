// The desktop host: an SDL2 window showing the engine's framebuffer.
//
//  - The framebuffer has the game's window size in points (--size WxH);
//    the OS window may be any size and shows it scaled to fit, aspect kept,
//    with black bars.
//  - The left mouse button (and a touch screen, through the mouse events
//    the system makes from it) is the game's one touch, in points, y up.
//  - Escape and Backspace are the back key (code 6).
//  - Minimising the window, or losing focus after having had it, sends the
//    app to the background: the onBackground callback runs and the
//    director's frame loop stops. Restoring / regaining focus restarts the
//    loop and runs onForeground.
//  - Frames are paced to the director's animation interval.
//  - Without a display run() prints one line "no display: ..." to stderr
//    and returns 2.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace eng {

class Scene;

struct DesktopOptions {
    int width = 720;   // framebuffer and design window, points
    int height = 1280;
    std::string title = "Lumora";
    int maxFrames = 0;        // stop after this many frames; 0 = until the window closes
    std::string windowShot;   // write the window's picture (bars included) here at exit
    std::string frameShot;    // write the framebuffer here at exit
};

// Reads the options this host knows (--size WxH, --title T, --frames N,
// --window-shot PATH, --frame-shot PATH; "--opt=value" works too) and skips
// every other argument, which belongs to someone else. Returns false with
// `error` for a malformed value (e.g. "--size 0x5").
bool parseDesktopOptions(int argc, const char* const* argv, DesktopOptions& out, std::string& error);
// The usage lines of those options.
const char* desktopOptionsHelp();

class DesktopHost {
public:
    using SceneFactory = std::function<Scene*()>;

    explicit DesktopHost(const DesktopOptions& options);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // The game's "did enter background" / "will enter foreground" pair.
    void setLifecycleCallbacks(std::function<void()> onBackground, std::function<void()> onForeground);

    // Runs once a frame after the window's events, before the game's frame,
    // with the frame's delta in seconds (a host-side stand-in hooks in here).
    void setFrameCallback(std::function<void(double dt)> onFrame);
    // Runs when a function key goes down, with its number (F5: 5); the
    // game never sees these keys.
    void setFunctionKeyCallback(std::function<void(int number)> onFunctionKey);
    // Replaces the window's title (before run(): the title it opens with).
    void setWindowTitle(const std::string& title);

    // Opens the window, sets the director's window size, calls `makeScene`
    // (which may run a scene itself or return one to run) and runs frames
    // until the window closes or maxFrames is reached. Returns the exit
    // code: 0 after a normal end, 2 without a display, 1 for other start-up
    // failures (reason in getLastError(), also printed).
    int run(const SceneFactory& makeScene);
    // Ends run() after the current frame (from a callback or the game).
    void requestQuit();

    bool isInBackground() const;
    const std::string& getLastError() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace eng
