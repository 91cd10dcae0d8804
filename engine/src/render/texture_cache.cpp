/*
 * Keeps one texture per key, loading image files on first request and handing out raw pointers
 * while the map holds a reference. File names that failed to load go into a second set, so asking
 * for them again returns null without another load attempt until the name is cleared. A purge lets
 * go only of textures that nothing but the map refers to.
 */
#include "engine/render/texture_cache.h"

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/director.h"

namespace eng {

TextureCache* TextureCache::getInstance() {
    static TextureCache* cache = [] {
        auto* c = new TextureCache();
        // One hook for both caches: frames first, since they hold textures.
        Director::getInstance()->addPurgeCallback([c] {
            SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
            c->removeUnusedTextures();
        });
        return c;
    }();
    return cache;
}

Texture2D* TextureCache::addImage(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    if (auto it = textures_.find(fileName); it != textures_.end()) return it->second.get();
    if (failed_.count(fileName)) return nullptr;
    Image* image = Image::createFromFile(fileName);  // warns or records the miss itself
    if (image->isEmpty()) {
        failed_.insert(fileName);
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(*image);
    textures_[fileName] = texture;
    return texture;
}

// Builds a new texture on every call: one already stored under the key is replaced in the map, and
// a name that once failed to load becomes usable again.
Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    ENG_FAIL_IF(key.empty(), nullptr, "empty key");
    ENG_FAIL_IF(image.isEmpty(), nullptr, "empty image for \"%s\"", key.c_str());
    Texture2D* texture = Texture2D::createWithImage(image);
    textures_[key] = texture;
    failed_.erase(key);
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second.get();
}

// Linear search by pointer; null or a texture that is not in the map gives an empty string.
std::string TextureCache::getKeyForTexture(const Texture2D* texture) const {
    if (!texture) return {};
    for (const auto& [key, tex] : textures_)
        if (tex.get() == texture) return key;
    return {};
}

void TextureCache::removeTexture(const Texture2D* texture) {
    if (!texture) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeTextureForKey(const std::string& key) { textures_.erase(key); }

void TextureCache::removeAllTextures() {
    textures_.clear();
    failed_.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the map's own reference, so nobody else is using this texture.
        if (it->second->getReferenceCount() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
    // Files that failed earlier get another try after a purge.
    failed_.clear();
}

}  // namespace eng
