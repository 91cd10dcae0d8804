// Textures by file name. Loading a name twice gives the same texture; the
// cache keeps one reference to each. A missing or damaged file gives null
// (warned once; asking again does not touch the disk until the next purge).
// Director::purgeCachedData() drops the unused sprite frames, then the
// unused textures.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/ref.h"

namespace eng {

class Image;
class Texture2D;

class TextureCache {
public:
    static TextureCache* getInstance();

    // The texture of a content image (".png"), loaded on first use. Returns
    // null when the file is missing (recorded as a miss) or damaged (one
    // warning naming it). The cache owns the texture; retain it to keep it
    // beyond a purge.
    Texture2D* addImage(const std::string& fileName);
    // Makes a texture from `image` under `key`, replacing an earlier one of
    // that key (sprites holding the old one keep drawing it). Null for an
    // empty image or key.
    Texture2D* addImage(const Image& image, const std::string& key);
    // The cached texture of that key, or null. Never loads.
    Texture2D* getTextureForKey(const std::string& key) const;
    // The key a texture was cached under, or "" when it is not cached.
    std::string getKeyForTexture(const Texture2D* texture) const;

    void removeTexture(const Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Drops the textures nobody else holds, and forgets failed loads so that
    // files that appeared meanwhile are tried again.
    void removeUnusedTextures();

    size_t getTextureCount() const { return textures_.size(); }

private:
    TextureCache() = default;
    std::unordered_map<std::string, Ref<Texture2D>> textures_;
    std::unordered_set<std::string> failed_;  // names whose load failed
};

}  // namespace eng
