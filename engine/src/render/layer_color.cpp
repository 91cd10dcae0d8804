/*
 * Draws a plain coloured rectangle the size of the node. The colour given at creation is split
 * into the node's colour and opacity, and draw reads the displayed values back, so later changes
 * to either take effect without rebuilding anything.
 */
#include "engine/render/layer_color.h"

#include "engine/render/renderer.h"
#include "engine/scene/director.h"

namespace eng {

LayerColor* LayerColor::create() { return create(Color4B(0, 0, 0, 0)); }

LayerColor* LayerColor::create(const Color4B& color) {
    // With no size given, the layer covers the window size at the moment of creation.
    const Size& win = Director::getInstance()->getWinSize();
    return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    layer->init();
    layer->setContentSize(Size(width, height));
    layer->setColor(color.rgb());
    layer->setOpacity(color.a);
    layer->autorelease();
    return layer;
}

void LayerColor::draw(Renderer& renderer, const Affine& transform) {
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0 || getDisplayedOpacity() == 0) return;
    const Color3B& c = getDisplayedColor();
    const Color4F color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, getDisplayedOpacity() / 255.0f);
    // Corners go round the box in order, and mapping them one by one keeps rotation and skew.
    const Vec2 corners[4] = {transform.apply(Vec2(0, 0)), transform.apply(Vec2(size.width, 0)),
                             transform.apply(Vec2(size.width, size.height)), transform.apply(Vec2(0, size.height))};
    renderer.fillPolygon(corners, 4, color);
}

}  // namespace eng
