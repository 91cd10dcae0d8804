/*
 * Turns a layout document into a tree of scene nodes. load reads the text, parses it into a
 * LayoutDef and passes that to build, which registers the sprite sheets the layout lists and then
 * walks the definitions depth first, making a node, setting its common properties and attaching
 * its children. The sheets have to come first because sprites and bars look up their frames by
 * name in the shared SpriteFrameCache. A layout that cannot be read or parsed gives null, while a
 * missing picture costs just that node its picture.
 */
#include "engine/layout/layout_loader.h"

#include <string_view>
#include <unordered_map>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/render/layer_color.h"
#include "engine/render/loading_bar.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

namespace eng {
namespace {

// Serves a single build. It borrows the file name and keys its map with views into the definition
// tree, so both must outlive it.
class TreeBuilder {
public:
    explicit TreeBuilder(const std::string& fileName) : fileName_(fileName) {}

    // The recursion goes as deep as the layout nests. Common properties are set after makeNode and
    // so have the last word over what a factory call chose, such as the colour of a ColorLayer.
    Node* build(const LayoutNodeDef& def) {
        Node* node = makeNode(def);
        applyCommon(def, node);
        for (const LayoutNodeDef& childDef : def.children) {
            Node* child = build(childDef);
            node->addChild(child, childDef.z);
        }
        return node;
    }

private:
    void missingPicture(const LayoutNodeDef& def, const std::string& picture, const char* what) {
        ENG_WARN("layout", "\"%s\": node \"%s\": %s \"%s\" not found; the node has no picture", fileName_.c_str(),
                 def.name.c_str(), what, picture.c_str());
        reportMissingAsset(AssetKind::File, picture, fileName_);
    }

    // The picture a sprite or bar shows, or null (warned and recorded) when
    // the file names one that cannot be found.
    SpriteFrame* findFrame(const LayoutNodeDef& def) {
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        if (!def.frame.empty()) {
            // The node's own sheet has to be registered before the lookup by name below can see
            // its frames.
            if (!def.sheet.empty()) frames->addSpriteFramesWithFile(def.sheet);
            SpriteFrame* frame = frames->getSpriteFrameByName(def.frame);
            // A frame name may also be a plain picture file.
            if (!frame && FileUtils::isFileExist(def.frame)) frame = frames->findSpriteFrame(def.frame);
            if (!frame) missingPicture(def, def.frame, "sprite frame");
            return frame;
        }
        // Naming no picture at all is allowed, so this returns null without a warning.
        if (def.file.empty()) return nullptr;
        // Sprites of one picture share its frame, as sheet frames are shared.
        if (auto it = pictureFrames_.find(def.file); it != pictureFrames_.end()) return it->second.get();
        TextureCache* textures = TextureCache::getInstance();
        // Cached pictures need no trip to the disk (layouts share a few pictures).
        Texture2D* texture = textures->getTextureForKey(def.file);
        if (!texture && !FileUtils::isFileExist(def.file)) {
            missingPicture(def, def.file, "picture");
            return nullptr;
        }
        if (!texture) texture = textures->addImage(def.file);
        if (!texture) {
            ENG_WARN("layout", "\"%s\": node \"%s\": picture \"%s\" cannot be decoded; the node has no picture",
                     fileName_.c_str(), def.name.c_str(), def.file.c_str());
            return nullptr;
        }
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture);
        frame->setTextureFileName(def.file);
        // Successes alone are stored, so a picture that failed is looked for and warned about
        // again by the next node that names it.
        pictureFrames_.emplace(def.file, frame);
        return frame;
    }

    Node* makeNode(const LayoutNodeDef& def) {
        switch (def.type) {
            case LayoutNodeType::Sprite: {
                SpriteFrame* frame = findFrame(def);
                Sprite* sprite = frame ? Sprite::createWithSpriteFrame(frame) : Sprite::create();
                // The size from the layout counts just for a sprite without a frame; with a frame,
                // def.size is ignored.
                if (!frame && def.hasSize) sprite->setContentSize(def.size);
                sprite->setFlippedX(def.flipX);
                sprite->setFlippedY(def.flipY);
                return sprite;
            }
            case LayoutNodeType::LoadingBar: {
                SpriteFrame* frame = findFrame(def);
                // Follows the same preference as findFrame, frame before file, because the bar is
                // created from a name and not from the frame that was found.
                const std::string& name = def.frame.empty() ? def.file : def.frame;
                LoadingBar* bar = frame ? LoadingBar::create(name, def.percent) : LoadingBar::create();
                if (!frame) {
                    // The create call without arguments knows no percentage, so it has to be set
                    // here; the other branch passed it in.
                    bar->setPercent(def.percent);
                    if (def.hasSize) bar->setContentSize(def.size);
                }
                bar->setDirection(def.direction == LayoutBarDirection::Right ? LoadingBar::Direction::RightToLeft
                                                                             : LoadingBar::Direction::LeftToRight);
                return bar;
            }
            case LayoutNodeType::ColorLayer: {
                // Unlike the other types this one reads def.size without asking hasSize, because
                // the layer needs a size to be created.
                LayerColor* layer = LayerColor::create(Color4B(def.color, def.opacity), def.size.width,
                                                       def.size.height);
                // In a layout every node is placed by its anchor.
                layer->setIgnoreAnchorPointForPosition(false);
                return layer;
            }
            // Plain nodes leave the switch and are made below, as would a type value that matches
            // no case.
            case LayoutNodeType::Node: break;
        }
        Node* node = Node::create();
        if (def.hasSize) node->setContentSize(def.size);
        return node;
    }

    static void applyCommon(const LayoutNodeDef& def, Node* node) {
        node->setName(def.name);
        node->setTag(def.tag);
        node->setAnchorPoint(def.anchor);
        node->setPosition(def.position);
        node->setScale(def.scaleX, def.scaleY);
        node->setRotation(def.rotation);
        node->setSkewX(def.skewX);
        node->setSkewY(def.skewY);
        node->setVisible(def.visible);
        node->setCascadeColorEnabled(def.cascadeColor);
        node->setCascadeOpacityEnabled(def.cascadeOpacity);
        node->setColor(def.color);
        node->setOpacity(def.opacity);
        // addChild passes z as well, but the root is not added to a parent here and gets its order
        // from this call alone.
        node->setLocalZOrder(def.z);
        node->setUserInt(def.userInt);
        node->setUserFloat(def.userFloat);
        node->setUserString(def.userString);
    }

    const std::string& fileName_;
    std::unordered_map<std::string_view, Ref<SpriteFrame>> pictureFrames_;  // keys live in the LayoutDef
};

}  // namespace

// Can be called directly with a definition already in memory; fileName then serves for warnings
// and miss records and is not opened.
Node* LayoutLoader::build(const LayoutDef& def, const std::string& fileName) {
    for (const std::string& sheet : def.sheets) SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    TreeBuilder builder(fileName);
    return builder.build(def.root);
}

Node* LayoutLoader::load(const std::string& fileName) {
    std::string text;
    if (!FileUtils::readText(fileName, text)) {
        ENG_WARN("layout", "layout \"%s\" could not be read; nothing built", fileName.c_str());
        return nullptr;
    }
    // Has to stay alive through the build call below, since the builder's map holds views of its
    // strings. The builder is destroyed inside build, before def goes away.
    LayoutDef def;
    if (!parseLayout(text, fileName, def)) {
        ENG_WARN("layout", "layout \"%s\" is damaged; nothing built", fileName.c_str());
        reportMissingAsset(AssetKind::Damaged, fileName, "not a layout document");
        return nullptr;
    }
    return build(def, fileName);
}

}  // namespace eng
