/*
 * Keeps an RGBA picture in memory, either blank, decoded from a PNG file or about to be written as
 * one. Width, height and pixels change together, and a failed load or a bad size leaves an empty
 * image instead of a null pointer. Callers should therefore test for an empty image, not for null.
 */
#include "engine/render/image.h"

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/png_codec.h"

namespace eng {

Image* Image::create(int width, int height) {
    auto* image = new Image();
    image->reset(width, height);
    image->autorelease();
    return image;
}

Image* Image::createFromFile(const std::string& fileName) {
    auto* image = new Image();
    image->autorelease();
    std::vector<uint8_t> bytes;
    // readFile records and logs a missing file itself.
    if (!FileUtils::readFile(fileName, bytes)) return image;
    DecodedPng decoded;
    std::string why;
    if (!decodePng(bytes.data(), bytes.size(), decoded, why)) {
        ENG_WARN("image", "cannot decode \"%s\": %s; using an empty image", fileName.c_str(), why.c_str());
        reportMissingAsset(AssetKind::Damaged, fileName, "not a readable PNG: " + why);
        return image;
    }
    image->width_ = decoded.width;
    image->height_ = decoded.height;
    image->pixels_ = std::move(decoded.rgba);
    return image;
}

void Image::reset(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide) {
        // 0 x 0 is the quiet way to ask for an empty image; other bad sizes are logged.
        if (width != 0 || height != 0)
            ENG_WARN("image", "size %dx%d is out of range (1..%d); the image is empty", width, height, kMaxPngSide);
        width_ = height_ = 0;
        pixels_.clear();
        return;
    }
    width_ = width;
    height_ = height;
    // Four zero bytes per pixel give transparent black; 2 x 3 pixels take 24 bytes. The casts come
    // first so that the product is not computed in int.
    pixels_.assign(size_t(width) * size_t(height) * 4, 0);
}

bool Image::saveToFile(const std::string& absolutePath) const {
    ENG_FAIL_IF(absolutePath.empty() || absolutePath[0] != '/', false, "\"%s\" is not an absolute path",
                absolutePath.c_str());
    ENG_FAIL_IF(isEmpty(), false, "empty image, nothing written to \"%s\"", absolutePath.c_str());
    std::vector<uint8_t> png;
    std::string why;
    // The PNG is built in memory first, so an encoding failure does not touch the file at the
    // path.
    ENG_FAIL_IF(!encodePng(pixels_.data(), width_, height_, png, why), false, "cannot encode \"%s\": %s",
                absolutePath.c_str(), why.c_str());
    return FileUtils::writeFileAtomically(absolutePath, png.data(), png.size());
}

}  // namespace eng
