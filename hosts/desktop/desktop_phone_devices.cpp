#include "desktop_phone_devices.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "text_sprite.h"  // the content generator's text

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
    std::string why;
    // A word longer than the line (a path) is shrunk to fit.
    eng::Sprite* sprite = cg::textSprite(text, style, width, why);
    if (!sprite) ENG_WARN("phone", "no text on the card: %s", why.c_str());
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
