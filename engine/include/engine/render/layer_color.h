// A layer filled with one colour: the node's displayed colour and opacity
// over its content size (the window size unless given).
#pragma once

#include "engine/core/color.h"
#include "engine/scene/layer.h"

namespace eng {

class LayerColor : public Layer {
public:
    // Transparent black, window-sized. Autoreleased, like every factory here.
    static LayerColor* create();
    // `color` gives the colour and the opacity (its alpha).
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    void changeWidth(float width) { setContentSize(Size(width, getContentSize().height)); }
    void changeHeight(float height) { setContentSize(Size(getContentSize().width, height)); }
    void changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    LayerColor() = default;
};

}  // namespace eng
