#include "desktop_phone_devices.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "text.h"  // the content generator's text

bool DesktopPhoneDevices::startMicrophone() {
    microphone_.start();  // without a capture device the blow key still works
    return true;
}

void DesktopPhoneDevices::stopMicrophone() { microphone_.stop(); }

void DesktopPhoneDevices::tick() { microphone_.tick(); }

std::string DesktopPhoneDevices::newPicturePath() {
    std::string folder = picturesFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        ENG_WARN("phone", "cannot make the pictures folder \"%s\": %s", folder.c_str(), ec.message().c_str());
        return {};
    }
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", std::localtime(&now));
    // A second photo in the same second gets a number, not the first's name.
    std::string out = folder + "/lumora_" + stamp + ".png";
    for (int n = 2; std::filesystem::exists(out, ec) && n < 1000; ++n)
        out = folder + "/lumora_" + stamp + "_" + std::to_string(n) + ".png";
    return out;
}

// The content generator's text (DejaVu through FreeType).
// The content generator's text code (DejaVu through FreeType).
eng::Sprite* DesktopPhoneDevices::textSprite(const std::string& text, double size, double width, bool bold) {
    cg::TextStyle style;
    style.size = size;
    style.color = {0.25f, 0.2f, 0.3f, 1};
    style.bold = bold;
    style.wrapWidth = width;
    double w = 0, h = 0;
    std::string why;
    if (!cg::measureText(text, style, w, h, why)) {
        ENG_WARN("phone", "no text on the card: %s", why.c_str());
        return nullptr;
    }
    cg::Canvas canvas(static_cast<int>(w) + 4, static_cast<int>(h) + 4);
    canvas.clear({0, 0, 0, 0});
    if (!cg::drawText(canvas, text, canvas.width() / 2.0, canvas.height() / 2.0, style, why)) return nullptr;
    eng::Sprite* sprite = eng::Sprite::createWithTexture(
        eng::Texture2D::createWithData(canvas.pixels().data(), canvas.width(), canvas.height()));
    // A word longer than the line (a path) is shrunk to fit.
    if (w > width) sprite->setScale(static_cast<float>(width / w));
    return sprite;
}

std::string DesktopPhoneDevices::picturesFolder() {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv && *homeEnv ? homeEnv : ".";
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return std::string(xdg) + "/Lumora";
    // The user's folders file: XDG_PICTURES_DIR="$HOME/Bilder" (only $HOME
    // is expanded, as the file's format allows).
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::ifstream dirs((config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 2 || line.back() != '"') continue;
        std::string dir = line.substr(key.size(), line.size() - key.size() - 1);
        if (dir.compare(0, 5, "$HOME") == 0) dir = home + dir.substr(5);
        if (!dir.empty() && dir[0] == '/') return dir + "/Lumora";
    }
    return home + "/Pictures/Lumora";
}
