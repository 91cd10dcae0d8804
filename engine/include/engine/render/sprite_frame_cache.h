// Sprite frames by name, loaded from sprite sheets (".plist" property
// lists; the format is described in docs/images-and-sprites.md).
//
// A sheet is all or nothing: when the file is missing, not a property list,
// lacks its frames, names a texture that cannot be loaded or holds a frame
// that does not fit its texture, one warning names the file and no frame of
// it is added.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace eng {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Loads the sheet's frames; the texture is the sheet's metadata
    // "textureFileName" (looked up beside the sheet first), else the sheet's
    // name with ".png". Loading a sheet already loaded does nothing. Returns
    // false when nothing could be loaded.
    bool addSpriteFramesWithFile(const std::string& plistFile);
    // Same with the texture given by file or object.
    bool addSpriteFramesWithFile(const std::string& plistFile, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plistFile, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plistFile) const;

    // Adds or replaces one frame (the cache keeps a reference).
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // The frame of that name, or null (quietly: callers decide what a miss is).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    // What a frame name means to sprites and animations: the cached frame of
    // that name, else the whole TextureCache texture of that key or image
    // file of that name (then cached under it). Neither: records a miss (file, context "sprite frame") and returns
    // null.
    SpriteFrame* findSpriteFrame(const std::string& name);

    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plistFile);
    void removeSpriteFrames();
    // Drops frames nobody else holds and forgets which sheets were loaded,
    // so that loading a sheet again restores its dropped frames.
    void removeUnusedSpriteFrames();

    size_t getSpriteFrameCount() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    bool loadSheet(const std::string& plistFile, const std::string& textureFile, Texture2D* texture);

    std::unordered_map<std::string, Ref<SpriteFrame>> frames_;
    // Sheet file -> names of the frames it added, in file order.
    std::unordered_map<std::string, std::vector<std::string>> sheets_;
};

}  // namespace eng
