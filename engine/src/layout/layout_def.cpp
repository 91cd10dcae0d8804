#include "engine/layout/layout_def.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace eng {
namespace {

using Json = nlohmann::json;

constexpr const char* kFormatName = "lumora-layout";
constexpr int kFormatVersion = 1;
// Deeper trees are refused rather than risking the stack on a hostile file.
constexpr int kMaxDepth = 128;

struct TypeName {
    const char* name;
    LayoutNodeType type;
};
constexpr TypeName kTypeNames[] = {
    {"node", LayoutNodeType::Node},
    {"sprite", LayoutNodeType::Sprite},
    {"colorLayer", LayoutNodeType::ColorLayer},
    {"loadingBar", LayoutNodeType::LoadingBar},
};

// Reads one node object. Every fault is reported against the file and the
// node, then the field keeps its default.
class NodeReader {
public:
    NodeReader(const std::string& fileName, LayoutDef& def) : fileName_(fileName), def_(def) {}

    void read(const Json& obj, LayoutNodeDef& node, int depth) {
        ++def_.nodeCount;
        node_ = &node;
        readString(obj, "name", node.name);
        readType(obj, node);
        node.anchor = defaultAnchorFor(node.type);
        readInt(obj, "tag", node.tag);
        readVec2(obj, "position", node.position);
        readVec2(obj, "anchor", node.anchor);
        Vec2 size;
        if (readVec2(obj, "size", size)) {
            node.size = Size(std::max(0.0f, size.x), std::max(0.0f, size.y));
            node.hasSize = true;
        }
        readScale(obj, node);
        readFloat(obj, "rotation", node.rotation);
        Vec2 skew;
        if (readVec2(obj, "skew", skew)) {
            node.skewX = skew.x;
            node.skewY = skew.y;
        }
        readBool(obj, "flipX", node.flipX);
        readBool(obj, "flipY", node.flipY);
        readBool(obj, "visible", node.visible);
        readByte(obj, "opacity", node.opacity);
        readColor(obj, "color", node.color);
        readInt(obj, "z", node.z);
        readBool(obj, "cascadeColor", node.cascadeColor);
        readBool(obj, "cascadeOpacity", node.cascadeOpacity);
        readInt(obj, "userInt", node.userInt);
        readFloat(obj, "userFloat", node.userFloat);
        readString(obj, "userString", node.userString);
        if (node.type == LayoutNodeType::Sprite || node.type == LayoutNodeType::LoadingBar) {
            readString(obj, "file", node.file);
            readString(obj, "frame", node.frame);
            readString(obj, "sheet", node.sheet);
        }
        if (node.type == LayoutNodeType::LoadingBar) {
            if (readFloat(obj, "percent", node.percent)) node.percent = std::clamp(node.percent, 0.0f, 100.0f);
            std::string direction;
            if (readString(obj, "direction", direction)) {
                if (direction == "right")
                    node.direction = LayoutBarDirection::Right;
                else if (direction != "left")
                    warn("direction", "is not \"left\" or \"right\"");
            }
        }
        readChildren(obj, node, depth);
    }

private:
    void warn(const char* key, const char* what) {
        ENG_WARN("layout", "\"%s\": node \"%s\": \"%s\" %s; default kept", fileName_.c_str(),
                 node_->name.c_str(), key, what);
    }

    const Json* find(const Json& obj, const char* key) {
        auto it = obj.find(key);
        return it == obj.end() ? nullptr : &*it;
    }

    bool readString(const Json& obj, const char* key, std::string& out) {
        const Json* v = find(obj, key);
        if (!v) return false;
        if (!v->is_string()) {
            warn(key, "is not a string");
            return false;
        }
        out = v->get_ref<const std::string&>();
        return true;
    }

    bool readBool(const Json& obj, const char* key, bool& out) {
        const Json* v = find(obj, key);
        if (!v) return false;
        if (!v->is_boolean()) {
            warn(key, "is not true or false");
            return false;
        }
        out = v->get<bool>();
        return true;
    }

    bool readFloat(const Json& obj, const char* key, float& out) {
        const Json* v = find(obj, key);
        if (!v) return false;
        if (!v->is_number()) {
            warn(key, "is not a number");
            return false;
        }
        double d = v->get<double>();
        if (!std::isfinite(d)) {
            warn(key, "is not finite");
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }

    bool readInt(const Json& obj, const char* key, int& out) {
        const Json* v = find(obj, key);
        if (!v) return false;
        // 7.0 is taken as 7; 7.5 is a fault, not a silent truncation.
        bool ok = v->is_number();
        double d = ok ? v->get<double>() : 0;
        ok = ok && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0;
        if (!ok) {
            warn(key, "is not an integer");
            return false;
        }
        out = static_cast<int>(d);
        return true;
    }

    bool readByte(const Json& obj, const char* key, uint8_t& out) {
        float f = 0;
        if (!readFloat(obj, key, f)) return false;
        out = static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 255.0f)));
        return true;
    }

    // Reads an array of exactly n numbers.
    bool readNumbers(const Json& obj, const char* key, float* out, size_t n, const char* what) {
        const Json* v = find(obj, key);
        if (!v) return false;
        bool ok = v->is_array() && v->size() == n;
        for (size_t i = 0; ok && i < n; ++i) ok = (*v)[i].is_number() && std::isfinite((*v)[i].get<double>());
        if (!ok) {
            warn(key, what);
            return false;
        }
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>((*v)[i].get<double>());
        return true;
    }

    bool readVec2(const Json& obj, const char* key, Vec2& out) {
        float xy[2];
        if (!readNumbers(obj, key, xy, 2, "is not [x, y]")) return false;
        out = Vec2(xy[0], xy[1]);
        return true;
    }

    void readColor(const Json& obj, const char* key, Color3B& out) {
        float rgb[3];
        if (!readNumbers(obj, key, rgb, 3, "is not [r, g, b]")) return;
        auto channel = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 255.0f))); };
        out = Color3B(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
    }

    void readScale(const Json& obj, LayoutNodeDef& node) {
        const Json* v = find(obj, "scale");
        if (!v) return;
        if (v->is_number()) {
            float s = 1;
            readFloat(obj, "scale", s);
            node.scaleX = node.scaleY = s;
            return;
        }
        Vec2 s(1, 1);
        if (v->is_array()) {
            if (readVec2(obj, "scale", s)) {
                node.scaleX = s.x;
                node.scaleY = s.y;
            }
            return;
        }
        warn("scale", "is not a number or [sx, sy]");
    }

    void readType(const Json& obj, LayoutNodeDef& node) {
        std::string type;
        if (!readString(obj, "type", type)) return;
        for (const TypeName& t : kTypeNames) {
            if (type == t.name) {
                node.type = t.type;
                return;
            }
        }
        ENG_WARN("layout", "\"%s\": node \"%s\": unknown type \"%s\"; built as a plain node", fileName_.c_str(),
                 node.name.c_str(), type.c_str());
    }

    void readChildren(const Json& obj, LayoutNodeDef& node, int depth) {
        const Json* v = find(obj, "children");
        if (!v) return;
        if (!v->is_array()) {
            warn("children", "is not an array");
            return;
        }
        if (depth >= kMaxDepth) {
            ENG_WARN("layout", "\"%s\": node \"%s\": nested deeper than %d; its children are dropped",
                     fileName_.c_str(), node.name.c_str(), kMaxDepth);
            return;
        }
        node.children.reserve(v->size());
        for (const Json& child : *v) {
            if (!child.is_object()) {
                node_ = &node;
                warn("children", "holds an entry that is not an object; entry skipped");
                continue;
            }
            node.children.emplace_back();
            read(child, node.children.back(), depth + 1);
        }
    }

    const std::string& fileName_;
    LayoutDef& def_;
    LayoutNodeDef* node_ = nullptr;
};

}  // namespace

Vec2 defaultAnchorFor(LayoutNodeType type) {
    switch (type) {
        case LayoutNodeType::Sprite:
        case LayoutNodeType::LoadingBar: return {0.5f, 0.5f};
        case LayoutNodeType::Node:
        case LayoutNodeType::ColorLayer: break;
    }
    return {0, 0};
}

bool parseLayout(std::string_view text, const std::string& fileName, LayoutDef& out) {
    out = LayoutDef();
    Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    ENG_FAIL_IF(doc.is_discarded(), false, "layout \"%s\" is not valid JSON", fileName.c_str());
    ENG_FAIL_IF(!doc.is_object(), false, "layout \"%s\" is not a JSON object", fileName.c_str());

    auto format = doc.find("format");
    if (format != doc.end()) {
        ENG_FAIL_IF(!format->is_string() || format->get_ref<const std::string&>() != kFormatName, false,
                    "layout \"%s\" is not a \"%s\" document", fileName.c_str(), kFormatName);
    }
    auto version = doc.find("version");
    if (version != doc.end() && version->is_number() && version->get<double>() > kFormatVersion) {
        ENG_WARN("layout", "\"%s\": version %g is newer than %d; unknown keys are ignored", fileName.c_str(),
                 version->get<double>(), kFormatVersion);
    }
    auto root = doc.find("root");
    ENG_FAIL_IF(root == doc.end() || !root->is_object(), false, "layout \"%s\" has no \"root\" object",
                fileName.c_str());

    auto sheets = doc.find("sheets");
    if (sheets != doc.end()) {
        if (!sheets->is_array()) {
            ENG_WARN("layout", "\"%s\": \"sheets\" is not an array; ignored", fileName.c_str());
        } else {
            for (const Json& s : *sheets) {
                if (s.is_string())
                    out.sheets.push_back(s.get<std::string>());
                else
                    ENG_WARN("layout", "\"%s\": a \"sheets\" entry is not a string; skipped", fileName.c_str());
            }
        }
    }

    NodeReader reader(fileName, out);
    reader.read(*root, out.root, 0);
    return true;
}

}  // namespace eng
