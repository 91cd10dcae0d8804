// Pictures of the screen: the running scene drawn into a framebuffer of the
// window size (one pixel a point) over opaque black, as a window shows it.
#pragma once

#include <string>

namespace eng {

class Image;

// The running scene's picture (straight RGBA, top row first). Empty when no
// scene runs. Autoreleased.
Image* captureScreen();
// captureScreen() written as PNG to an absolute path (atomically). Returns
// false, after one warning saying why, when nothing runs or the file cannot
// be written. The headless host's screenshots use it.
bool saveScreenshot(const std::string& absolutePngPath);

}  // namespace eng
