/*
 * Draws the running scene into a new off-screen renderer of the window's size and hands back the
 * pixels, which saveScreenshot then writes to a file.
 */
#include "engine/render/screenshot.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace eng {

Image* captureScreen() {
    Director* director = Director::getInstance();
    const Size win = director->getWinSize();
    const int w = int(std::lround(win.width)), h = int(std::lround(win.height));
    // An empty image stands for nothing to capture.
    if (!director->getRunningScene() || w <= 0 || h <= 0) return Image::create(0, 0);
    Renderer renderer(w, h);
    // Opaque black, so parts the scene leaves undrawn do not come out transparent.
    renderer.clear(Color4B(0, 0, 0, 255));
    director->drawScene(renderer);
    return renderer.newImage();
}

bool saveScreenshot(const std::string& absolutePngPath) {
    ENG_FAIL_IF(!Director::getInstance()->getRunningScene(), false, "no running scene; nothing written to \"%s\"",
                absolutePngPath.c_str());
    Image* image = captureScreen();
    return image->saveToFile(absolutePngPath);
}

}  // namespace eng
