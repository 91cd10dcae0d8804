// The application object the host creates once when it loads the module. It
// has no state: it starts the title when launching has finished and pauses
// the game while the app is in the background.
//
// The host owns the window (its size, title and drawing surface: 8-bit RGBA,
// 24-bit depth, 8-bit stencil where it has such a choice), the frame loop
// and the clock.
#pragma once

class GameApplication {
public:
    // The host's native start hook: logs and makes the application object.
    // The caller owns it.
    static GameApplication* createFromHost();

    // Sets the frame interval and runs the title. Returns true.
    bool applicationDidFinishLaunching();
    // The frame loop stops, music and effects pause.
    void applicationDidEnterBackground();
    // The frame loop restarts, the music resumes (unless sound is paused).
    void applicationWillEnterForeground();
};
