// The parsed form of a layout file: plain values, no engine objects. The
// loader parses a file into a LayoutDef, then builds nodes from it; keeping
// the two apart lets the parsed form be cached and tested on its own.
// The file format is described in docs/formats/layout.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"

namespace eng {

// Nodes deeper than this below the root are dropped (with a warning).
constexpr int kMaxLayoutDepth = 128;

enum class LayoutNodeType : uint8_t { Node, Sprite, ColorLayer, LoadingBar };

// Which way a progress bar fills as its percent grows.
enum class LayoutBarDirection : uint8_t { Left, Right };

struct LayoutNodeDef {
    LayoutNodeType type = LayoutNodeType::Node;
    std::string name;
    int tag = -1;
    Vec2 position;
    Vec2 anchor;        // the type's default unless the file gives one
    Size size;          // meaningful when hasSize
    bool hasSize = false;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    float skewX = 0, skewY = 0;
    bool flipX = false, flipY = false;
    bool visible = true;
    uint8_t opacity = 255;
    Color3B color;
    int z = 0;
    bool cascadeColor = false;
    bool cascadeOpacity = false;
    int userInt = 0;
    float userFloat = 0;
    std::string userString;

    // Sprites and bars: a picture file, or a sprite frame from `sheet`.
    std::string file;
    std::string frame;
    std::string sheet;
    // Bars only.
    float percent = 100;
    LayoutBarDirection direction = LayoutBarDirection::Left;

    std::vector<LayoutNodeDef> children;
};

struct LayoutDef {
    std::vector<std::string> sheets;  // loaded before any node is built
    LayoutNodeDef root;
    size_t nodeCount = 0;             // root included
};

// The anchor a node type gets when the file names none.
Vec2 defaultAnchorFor(LayoutNodeType type);

// Parses a layout document. `fileName` only names the file in warnings.
// Returns false (one warning naming the file and why) for text that is not
// a layout document; `out` is then left empty. Field-level faults (a wrong
// type for a key, an unknown node type) warn and keep the default.
bool parseLayout(std::string_view text, const std::string& fileName, LayoutDef& out);

}  // namespace eng
