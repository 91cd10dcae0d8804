// A decoded picture: 8-bit RGBA, 4 bytes a pixel (R, G, B, A, straight
// alpha), rows stored top row first. Reference counted so that caches,
// textures and queued paint stamps can share one image object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace eng {

class Image : public RefCounted {
public:
    // An image of the given size, all pixels transparent black. Autoreleased.
    static Image* create(int width, int height);
    // Decodes a PNG file found through the content search path (see
    // FileUtils). A missing, truncated or damaged file logs one warning naming
    // the file and returns an empty image (width 0), never null. Autoreleased.
    static Image* createFromFile(const std::string& fileName);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    // Row-major, top row first, width*height*4 bytes.
    uint8_t* getData() { return pixels_.data(); }
    const uint8_t* getData() const { return pixels_.data(); }
    size_t getDataLen() const { return pixels_.size(); }
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Resizes (contents cleared to transparent black).
    void reset(int width, int height);

    // Writes the image as PNG to an absolute path. Returns false (and logs
    // why) on failure.
    bool saveToFile(const std::string& absolutePath) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace eng
