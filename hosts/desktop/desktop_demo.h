// A small scene that shows the desktop host working without the game's
// content: colour layers, shapes, a generated sprite, a progress bar, and
// dots where the touch goes. `lumora --desktop-demo` can run it.
#pragma once

namespace eng {

class Scene;

// The demo scene for the director's current window size. Autoreleased.
Scene* makeDesktopDemoScene();

// Parses the desktop options from argv and runs the demo window; returns
// the process exit code (see DesktopHost::run). Touches and the back key
// are printed to stdout.
int runDesktopDemo(int argc, const char* const* argv);

}  // namespace eng
