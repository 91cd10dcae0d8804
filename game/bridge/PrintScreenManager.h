// The photo: captures the room into an off-screen target, writes it as a PNG
// to the path the host gives (`getSDPictures`) and then asks the host to
// save, share or e-mail the file. One for the process, never destroyed.
//
// The first press after a capture writes the file; later presses reuse it
// and only ask the host again. A write that fails (the host gives no path,
// or a path that cannot be written) tells the host nothing, says why in the
// log, and leaves the capture unwritten so that the next press tries again:
// the host must never act on an older file.
//
// Main thread only.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/render/render_texture.h"

class PrintScreenManager {
public:
    // What the host is asked to do with the written file.
    enum Mode { kNone = 0, kSave = 1, kShare = 2, kEmail = 3 };
    // The host call follows the write after this long.
    static constexpr float kHostCallDelay = 0.2f;

    static PrintScreenManager* getInstance();

    // Draws the room host with its children (without the menu HUD, and in
    // house 6 without the palette panel) into the render target, over opaque
    // black as the window shows it, and returns the target. Null when no
    // room host is on stage.
    eng::RenderTexture* printScreen();

    // Each sets the mode, then beginSavePrintScreen().
    void savePrintScreen();
    void sharePrintScreen();
    void sendEmailPrintScreen();

    // Writes the capture if it has not been written yet, then asks the host
    // (after kHostCallDelay) to act on it in the current mode. The pending
    // call keeps the mode of its own press. False when nothing was asked.
    bool beginSavePrintScreen();
    // The host call for `mode` (nothing for kNone).
    static void savePrintScreening(int mode);

    eng::RenderTexture* getRenderTarget() const { return target_.get(); }
    bool isSaved() const { return saved_; }
    int getMode() const { return mode_; }
    // The file the current capture was written to ("" before the write).
    const std::string& getSavedPath() const { return savedPath_; }

private:
    PrintScreenManager() = default;
    bool writeCapture();

    eng::Ref<eng::RenderTexture> target_;
    bool saved_ = false;
    int mode_ = kNone;
    std::string savedPath_;
};
