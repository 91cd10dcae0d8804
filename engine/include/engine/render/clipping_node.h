// A node whose children are drawn only where its stencil node draws (or,
// inverted, only where it does not).
//
// The stencil is drawn with the clipping node's transform, like a child, but
// is not a child: it is never shown itself. A stencil pixel counts as inside
// when its alpha (texture alpha times the stencil's opacity) is above the
// alpha threshold; a threshold of 1 (the default) counts every pixel the
// stencil's shapes cover, whatever their alpha. Clipping nodes nest: an inner
// one clips inside the outer one's area.
//
// No stencil, or an invisible one, is an empty mask: nothing is drawn,
// except when inverted, where everything is.
#pragma once

#include "engine/scene/node.h"

namespace eng {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    Node* getStencil() const { return stencil_.get(); }
    // Retains the stencil; it enters and leaves the stage with this node.
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }

    void visit(Renderer& renderer, const Affine& parentTransform) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    ClippingNode() = default;

private:
    Ref<Node> stencil_;
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
};

}  // namespace eng
