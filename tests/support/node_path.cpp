/*
 * Resolves a slash-separated path one piece at a time, and tells where a node sits in the world
 * and whether it is on show. findNodeByPath cuts the path and hands each piece to findSegment,
 * whose result is the starting node for the next piece, so a miss at one piece ends the walk with
 * null. Nothing is kept between calls.
 */
#include "support/node_path.h"

#include <cstdlib>
#include <vector>

#include "engine/scene/node.h"

namespace eng::test {
namespace {

Node* findSegment(Node* from, const std::string& segment) {
    if (segment.empty()) return from;
    if (segment[0] == '#') {
        char* end = nullptr;
        const long tag = std::strtol(segment.c_str() + 1, &end, 10);
        // A lone '#' or trailing characters, as in "#12a", match nothing instead of a partly read
        // number.
        if (*end || segment.size() == 1) return nullptr;
        if (Node* direct = from->getChildByTag(static_cast<int>(tag))) return direct;
        // breadth first
        std::vector<Node*> level{from};
        while (!level.empty()) {
            std::vector<Node*> next;
            for (Node* n : level) {
                for (const Ref<Node>& c : n->getChildren()) {
                    if (c->getTag() == tag) return c.get();
                    next.push_back(c.get());
                }
            }
            level.swap(next);
        }
        return nullptr;
    }
    if (Node* direct = from->getChildByName(segment)) return direct;
    return from->findDescendantByName(segment);
}

}  // namespace

Node* findNodeByPath(Node* root, const std::string& path) {
    Node* n = root;
    size_t pos = 0;
    // With "a/" the second pass starts at 2, equal to the size, and takes an empty segment, which
    // stays on the node.
    while (n && pos <= path.size()) {
        const size_t slash = path.find('/', pos);
        const std::string segment = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        n = findSegment(n, segment);
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return n;
}

Vec2 worldCenterOf(const Node* node) {
    const Size s = node->getContentSize();
    if (s.width > 0 && s.height > 0) return node->convertToWorldSpace({s.width / 2, s.height / 2});
    return node->convertToWorldSpaceAR({0, 0});
}

bool isNodeShown(const Node* node) {
    if (!node || !node->isRunning()) return false;
    for (const Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

}  // namespace eng::test
