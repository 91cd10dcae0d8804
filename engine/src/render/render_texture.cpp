/*
 * Draws nodes offscreen into a texture that a child sprite shows in the scene. init() binds one
 * Renderer to the texture's pixels, begin() opens a pass, renderNode() or the returned Renderer
 * records commands, and end() closes it. Recorded draws reach the pixels only when the Renderer
 * flushes, so reading an image back flushes first.
 */
#include "engine/render/render_texture.h"

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace eng {

RenderTexture* RenderTexture::create(int width, int height) {
    auto* rt = new RenderTexture();
    rt->init(width, height);
    rt->autorelease();
    return rt;
}

bool RenderTexture::init(int width, int height) {
    if (width <= 0 || height <= 0) {
        ENG_WARN("RenderTexture", "size %dx%d; the target stays empty", width, height);
        // One bad dimension zeroes both: 64x-1 becomes 0x0, init() returns false, and create()
        // still hands out the object.
        width = height = 0;
    }
    texture_ = Texture2D::create(width, height);
    renderer_ = std::make_unique<Renderer>(texture_.get());
    renderer_->setThreadCount(0);
    sprite_ = Sprite::createWithTexture(texture_.get());
    sprite_->setPosition(Vec2());
    addChild(sprite_);
    return width > 0;
}

RenderTexture::~RenderTexture() {
    // The Renderer's destructor flushes, so draws still queued here reach the texture before its
    // reference is released.
    if (drawing_) ENG_WARN("RenderTexture", "destroyed between begin() and end(); the draws are executed");
}

int RenderTexture::getPixelsWide() const { return texture_ ? texture_->getPixelsWide() : 0; }
int RenderTexture::getPixelsHigh() const { return texture_ ? texture_->getPixelsHigh() : 0; }

Renderer& RenderTexture::begin() {
    if (drawing_) ENG_WARN("RenderTexture", "begin() while already drawing; continuing the same pass");
    drawing_ = true;
    // Resets the statistics but keeps queued commands, which is why a repeated begin() loses no
    // draws.
    renderer_->beginFrame();
    return *renderer_;
}

Renderer& RenderTexture::beginWithClear(float r, float g, float b, float a) {
    return beginWithClear(toColor4B(Color4F(r, g, b, a)));
}

Renderer& RenderTexture::beginWithClear(Color4B color) {
    begin();
    renderer_->clear(color);
    return *renderer_;
}

void RenderTexture::renderNode(Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    ENG_FAIL_IF(!drawing_, , "renderNode outside begin()/end(); nothing drawn");
    ENG_FAIL_IF(node == this, , "a render texture cannot draw itself");
    Node* parent = node->getParent();
    // Starts from the parent's world transform; a node without a parent starts from identity.
    node->visit(*renderer_, parent ? parent->getNodeToWorldTransform() : Affine::identity());
}

void RenderTexture::end() {
    ENG_FAIL_IF(!drawing_, , "end() without begin()");
    drawing_ = false;
    renderer_->endFrame();
}

void RenderTexture::clear(Color4B color) {
    renderer_->clear(color);
    // Inside a pass the clear stays queued, in order with the draws around it.
    if (!drawing_) renderer_->flush();
}

Image* RenderTexture::newImage() {
    // Runs queued commands so that an image taken mid-pass includes the draws so far.
    renderer_->flush();
    return texture_->newImage();
}

bool RenderTexture::saveToFile(const std::string& absolutePath) {
    ENG_FAIL_IF(texture_->isEmpty(), false, "empty render target; %s not written", absolutePath.c_str());
    Ref<Image> image = newImage();
    return image->saveToFile(absolutePath);
}

}  // namespace eng
