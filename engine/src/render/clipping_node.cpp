/*
 * Draws a node's children through a mask given by another node, the stencil. The stencil is held
 * apart from the children, so enter, exit and cleanup are passed on to it by hand. Drawing runs in
 * a fixed order: stencil shape, then content, then popStencil to end the clipping.
 */
#include "engine/render/clipping_node.h"

#include "engine/render/renderer.h"

namespace eng {

ClippingNode* ClippingNode::create() {
    auto* n = new ClippingNode();
    n->autorelease();
    return n;
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* n = create();
    n->setStencil(stencil);
    return n;
}

ClippingNode::~ClippingNode() = default;

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_.get()) return;
    if (stencil_ && isRunning()) stencil_->onExit();
    stencil_ = stencil;
    if (stencil_ && isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const Affine& parentTransform) {
    if (!isVisible()) return;
    if (!stencil_ || !stencil_->isVisible()) {
        // With no visible stencil nothing counts as inside: normal clipping hides everything,
        // inverted clipping hides nothing.
        if (inverted_) Node::visit(renderer, parentTransform);
        return;
    }
    // The stencil is placed like a child, in this node's own space.
    const Affine transform = parentTransform * getNodeToParentTransform();
    renderer.beginStencil(alphaThreshold_, inverted_);
    stencil_->visit(renderer, transform);
    renderer.endStencil();
    Node::visit(renderer, parentTransform);
    renderer.popStencil();
}

}  // namespace eng
