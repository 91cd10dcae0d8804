/*
 * Folds a node tree into one 64-bit number, each parent before its children, feeding every value
 * byte by byte into a running hash. Numbers go in as they lie in memory, so results compare only
 * between machines of the same byte order.
 */
#include "headless/state_hash.h"

#include <cstring>
#include <string>

#include "engine/scene/node.h"

namespace eng {
namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void f(float v) {
        if (v == 0) v = 0;  // -0 and +0 hash alike
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        bytes(&bits, 4);
    }
    void i(int64_t v) { bytes(&v, sizeof v); }
    void s(const std::string& v) {
        bytes(v.data(), v.size());
        // The length keeps neighbours apart: "ab" then "c" feeds different bytes from "a" then
        // "bc".
        i(static_cast<int64_t>(v.size()));
    }
};

void hashNode(const Node* n, Fnv& h) {
    h.s(n->getName());
    h.i(n->getTag());
    h.f(n->getPositionX());
    h.f(n->getPositionY());
    h.f(n->getScaleX());
    h.f(n->getScaleY());
    h.f(n->getRotation());
    h.i(n->getOpacity());
    h.i(n->isVisible());
    const Color3B c = n->getColor();
    h.i((c.r << 16) | (c.g << 8) | c.b);
    h.i(n->getLocalZOrder());
    // Tells a grandchild from a sibling, which would otherwise feed the same sequence.
    h.i(static_cast<int64_t>(n->getChildrenCount()));
    for (const Node* child : n->getSortedChildren()) hashNode(child, h);
}

}  // namespace

// A null root gives the hash's starting value.
uint64_t hashSceneState(const Node* root) {
    Fnv h;
    if (root) hashNode(root, h);
    return h.h;
}

}  // namespace eng
