/*
 * Keeps sprite frames by name, filled from property list sheets or, on demand, from single
 * pictures. Loading a sheet parses every entry into a FrameDef, finds the texture, checks that
 * each region fits and only then stores frames, so a sheet that fails leaves the cache as it was.
 * frames_ maps names and aliases to frames, while sheets_ records which names each sheet added,
 * both to skip a repeated load and to remove a sheet later. findSpriteFrame is the lookup that may
 * load and report; getSpriteFrameByName only looks.
 */
#include "engine/render/sprite_frame_cache.h"

#include <cmath>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/property_list.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

namespace eng {
namespace {

// One parsed entry, held until the whole sheet has passed its checks. The rect size is the upright
// size, even when the region lies rotated in the texture.
struct FrameDef {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;
};

bool readRect(const PlistValue& frame, Rect& rect) {
    if (const PlistValue* v = frame.findAny({"frame", "textureRect"})) return parsePlistRect(v->asString(), rect);
    const PlistValue *x = frame.find("x"), *y = frame.find("y"), *w = frame.find("width"), *h = frame.find("height");
    // With separate keys all four are required; a missing one rejects the entry rather than
    // counting as zero.
    if (!x || !y || !w || !h) return false;
    rect = Rect(float(x->asNumber()), float(y->asNumber()), float(w->asNumber()), float(h->asNumber()));
    return true;
}

// Reads one frame entry in any of the sheet layouts (plain x/y/width/height
// keys, "frame"/"offset"/"sourceSize" strings, or "textureRect"/
// "spriteOffset"/"spriteSourceSize" with aliases). Returns false with `why`.
bool readFrame(const std::string& name, const PlistValue& frame, FrameDef& def, std::string& why) {
    def.name = name;
    if (!frame.isDict()) {
        why = "frame \"" + name + "\" is not a dictionary";
        return false;
    }
    if (!readRect(frame, def.rect) || def.rect.size.width <= 0 || def.rect.size.height <= 0 || def.rect.origin.x < 0 ||
        def.rect.origin.y < 0) {
        why = "frame \"" + name + "\" has no usable rectangle";
        return false;
    }
    if (const PlistValue* v = frame.findAny({"rotated", "textureRotated"})) def.rotated = v->asBool();
    if (const PlistValue* v = frame.findAny({"offset", "spriteOffset"})) {
        if (!parsePlistPoint(v->asString(), def.offset)) {
            why = "frame \"" + name + "\" has a bad offset";
            return false;
        }
    } else {
        const PlistValue *ox = frame.find("offsetX"), *oy = frame.find("offsetY");
        def.offset = Vec2(ox ? float(ox->asNumber()) : 0.f, oy ? float(oy->asNumber()) : 0.f);
    }
    // Without a source size the picture counts as untrimmed.
    def.originalSize = def.rect.size;
    if (const PlistValue* v = frame.findAny({"sourceSize", "spriteSourceSize"})) {
        if (!parsePlistSize(v->asString(), def.originalSize)) {
            why = "frame \"" + name + "\" has a bad source size";
            return false;
        }
    } else if (const PlistValue* w = frame.find("originalWidth")) {
        const PlistValue* h = frame.find("originalHeight");
        // The sign is dropped, so -40 by 30 becomes 40x30. A missing height gives 0, which the
        // check below replaces with the region's own size.
        def.originalSize = Size(std::fabs(float(w->asNumber())), std::fabs(float(h ? h->asNumber() : 0)));
    }
    if (def.originalSize.width <= 0 || def.originalSize.height <= 0) def.originalSize = def.rect.size;
    if (const PlistValue* aliases = frame.find("aliases")) {
        for (const PlistValue& a : aliases->items())
            if (!a.asString().empty()) def.aliases.push_back(a.asString());
    }
    return true;
}

// The texture file a sheet names, resolved beside the sheet when it lives in
// a folder.
std::string sheetTextureFile(const std::string& plistFile, const PlistValue& root) {
    std::string name;
    if (const PlistValue* meta = root.find("metadata")) {
        if (const PlistValue* v = meta->findAny({"textureFileName", "realTextureFileName"})) name = v->asString();
    }
    if (name.empty()) {
        name = plistFile;
        size_t dot = name.rfind('.');
        // Cuts the extension only if no slash follows the dot: "ui/hero.plist" gives
        // "ui/hero.png", but "ui.v2/hero" keeps its folder intact and gives "ui.v2/hero.png".
        if (dot != std::string::npos && name.find('/', dot) == std::string::npos) name.resize(dot);
        return name + ".png";
    }
    size_t slash = plistFile.rfind('/');
    if (slash != std::string::npos && name[0] != '/') {
        std::string beside = plistFile.substr(0, slash + 1) + name;
        // For "ui/hero.plist" naming "hero.png", "ui/hero.png" is used if it exists; otherwise the
        // name is passed on as written.
        if (FileUtils::isFileExist(beside)) return beside;
    }
    return name;
}

// A rotated region takes up its height across and its width down. A 30x50 frame at (10, 0) stored
// rotated needs a texture at least 60 wide and 30 high, not 40 by 50.
bool fitsTexture(const FrameDef& def, const Texture2D& texture) {
    float w = def.rotated ? def.rect.size.height : def.rect.size.width;
    float h = def.rotated ? def.rect.size.width : def.rect.size.height;
    return def.rect.origin.x + w <= float(texture.getPixelsWide()) &&
           def.rect.origin.y + h <= float(texture.getPixelsHigh());
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache* cache = [] {
        TextureCache::getInstance();  // registers the purge hook of both caches
        return new SpriteFrameCache();
    }();
    return cache;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile) {
    return loadSheet(plistFile, {}, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile, const std::string& textureFile) {
    ENG_FAIL_IF(textureFile.empty(), false, "no texture file given for \"%s\"", plistFile.c_str());
    return loadSheet(plistFile, textureFile, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile, Texture2D* texture) {
    ENG_FAIL_IF(!texture || texture->isEmpty(), false, "no texture given for \"%s\"", plistFile.c_str());
    return loadSheet(plistFile, {}, texture);
}

bool SpriteFrameCache::loadSheet(const std::string& plistFile, const std::string& textureFile, Texture2D* texture) {
    // A sheet already listed succeeds at once without looking at the texture arguments, so its
    // frames keep the texture they were first loaded with.
    if (sheets_.count(plistFile)) return true;
    PlistValue root;
    if (!loadPropertyList(plistFile, root)) return false;  // missing or damaged: already reported
    // A sheet that parses but cannot be used is damaged content.
    auto damaged = [&plistFile](const std::string& why) {
        ENG_WARN("SpriteFrameCache", "sprite sheet \"%s\": %s; nothing loaded", plistFile.c_str(), why.c_str());
        reportMissingAsset(AssetKind::Damaged, plistFile, why);
        return false;
    };
    const PlistValue* frames = root.find("frames");
    if (!frames || !frames->isDict()) return damaged("no frames dictionary");

    // Entries are collected first, because one bad entry rejects the whole sheet and no frame may
    // have been stored by then.
    std::vector<FrameDef> defs;
    defs.reserve(frames->entries().size());
    for (const auto& [name, value] : frames->entries()) {
        FrameDef def;
        std::string why;
        if (!readFrame(name, value, def, why)) return damaged(why);
        defs.push_back(std::move(def));
    }

    // For a texture passed in by the caller, the name comes from the texture cache's key for it.
    std::string texFile = texture ? TextureCache::getInstance()->getKeyForTexture(texture)
                                  : (textureFile.empty() ? sheetTextureFile(plistFile, root) : textureFile);
    if (!texture) texture = TextureCache::getInstance()->addImage(texFile);
    // A missing or damaged picture is recorded under its own name.
    ENG_FAIL_IF(!texture, false, "sprite sheet \"%s\": texture \"%s\" cannot be loaded; nothing loaded",
                plistFile.c_str(), texFile.c_str());
    // This check needs the pixel size, so it has to wait until the texture is loaded.
    for (const FrameDef& def : defs) {
        if (!fitsTexture(def, *texture))
            return damaged("frame \"" + def.name + "\" lies outside its " + std::to_string(texture->getPixelsWide()) +
                           "x" + std::to_string(texture->getPixelsHigh()) + " texture");
    }

    // Listing the sheet counts as marking it loaded, so this comes after the last check; a failed
    // sheet can be tried again.
    std::vector<std::string>& names = sheets_[plistFile];
    for (const FrameDef& def : defs) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, def.rect, def.rotated, def.offset, def.originalSize);
        frame->setTextureFileName(texFile);
        // A name already in the cache is replaced, so the sheet loaded last wins. Sprites showing
        // the former frame are not changed.
        frames_[def.name] = frame;
        names.push_back(def.name);
        for (const std::string& alias : def.aliases) {
            // An alias shares the frame object, and is listed too so that removing the sheet also
            // drops it.
            frames_[alias] = frame;
            names.push_back(alias);
        }
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plistFile) const {
    return sheets_.count(plistFile) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    ENG_FAIL_IF(!frame || name.empty(), , "null frame or empty name");
    frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

// Looks in three places: stored frames, then textures cached under this key, then a file of this
// name. A whole-picture frame made from the latter two is stored, so the next call ends at the
// first step. A failure is not stored and is tried afresh.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) {
    if (SpriteFrame* frame = getSpriteFrameByName(name)) return frame;
    // Pictures made in code and cached under a key count as files.
    Texture2D* texture = TextureCache::getInstance()->getTextureForKey(name);
    if (!texture && (name.empty() || !FileUtils::isFileExist(name))) {
        reportMissingAsset(AssetKind::File, name, "sprite frame");
        return nullptr;
    }
    if (!texture) texture = TextureCache::getInstance()->addImage(name);
    if (!texture) return nullptr;  // damaged: already warned
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture);
    frame->setTextureFileName(name);
    frames_[name] = frame;
    return frame;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

// Works from the names recorded at load time, so the sheet file is not read again.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistFile) {
    auto it = sheets_.find(plistFile);
    if (it == sheets_.end()) return;
    for (const std::string& name : it->second) frames_.erase(name);
    sheets_.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    sheets_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // A frame listed under an alias too is held by the cache more than once.
    std::unordered_map<const SpriteFrame*, int> cacheRefs;
    for (const auto& [name, frame] : frames_) ++cacheRefs[frame.get()];
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A frame is unused when the cache holds all its references. With a name and one alias the
        // cache accounts for 2: a count of 3 means someone else holds it and both entries stay. At
        // 2 the first entry goes, the count falls to 1, and the second goes as well.
        if (it->second->getReferenceCount() <= cacheRefs[it->second.get()])
            it = frames_.erase(it);
        else
            ++it;
    }
    // Sheets may now be incomplete, so all are forgotten; otherwise loading one again would return
    // early and not bring back its dropped frames.
    sheets_.clear();
}

}  // namespace eng
