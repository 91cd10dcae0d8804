// Key codes given to keyboard listeners. Back and Escape share code 6 (the
// phone's back key and the desktop's Escape are one key to the game).
#pragma once

namespace eng {

enum class KeyCode : int {
    None = 0,
    Pause = 1,
    Back = 6,
    Escape = 6,
    Menu = 15,
    Enter = 35,
    Space = 59,
    LeftArrow = 26,
    RightArrow = 27,
    UpArrow = 28,
    DownArrow = 29,
    Backspace = 7,
    Tab = 8,
};

}  // namespace eng
