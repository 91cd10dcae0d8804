// Replays a play script on the headless host with the phone stand-in, as
// the browser test plays it in the page, and writes the frames it asks for:
//
//   lumora --headless --replay SCRIPT --shots DIR
//
// The script, one command a line ('#' starts a comment):
//   size W H            the window in points (first command)
//   frames N            N frames of 1/60 s
//   until KEY VALUE N   frames until the game probe's KEY reads VALUE, at
//                       most N (game_probe.h); failing to get there fails
//   tap X Y             a touch down and up at (X, Y) points, y up
//   press BUTTON        a tap on a button the probe finds (game_probe.h);
//                       fails when it is not on screen
//   back                the back key pressed and released
//   expect KEY VALUE    the probe's KEY reads VALUE now
//   shot NAME           writes DIR/NAME.png
// Photos the game saves go to DIR/photo-N.png.
// The exit code is 0 when every command succeeded.
#pragma once

#include <string>
#include <vector>

struct ReplayCommand {
    std::string op;
    std::vector<std::string> args;
    int line = 0;
};

// Reads a script; false with `error` naming the line for an unknown command
// or a wrong argument count.
bool parseReplay(const std::string& text, std::vector<ReplayCommand>& out, std::string& error);

int runReplay(const std::string& scriptPath, const std::string& shotsDir);
