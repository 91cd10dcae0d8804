#include "engine/layout/layout_def.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "layout/json_events.h"

// The document is read as a stream of JSON events straight into
// LayoutNodeDef: building a JSON tree first and walking it cost more than
// building the nodes (layouts are loaded at every room switch).

namespace eng {
namespace {

constexpr const char* kFormatName = "lumora-layout";
constexpr int kFormatVersion = 1;
// Deeper trees are cut rather than risking the stack on a hostile file.
constexpr int kMaxDepth = kMaxLayoutDepth;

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

enum class Field {
    Unknown, Type, Name, Tag, Position, Anchor, Size, Scale, Rotation, Skew, FlipX, FlipY, Visible, Opacity,
    Color, Z, CascadeColor, CascadeOpacity, UserInt, UserFloat, UserString, File, Frame, Sheet, Percent,
    Direction, Children,
};

struct FieldName {
    std::string_view key;  // compared by length first: most keys differ there
    Field field;
};
constexpr FieldName kFields[] = {
    {"type", Field::Type}, {"name", Field::Name}, {"tag", Field::Tag}, {"position", Field::Position},
    {"anchor", Field::Anchor}, {"size", Field::Size}, {"scale", Field::Scale}, {"rotation", Field::Rotation},
    {"skew", Field::Skew}, {"flipX", Field::FlipX}, {"flipY", Field::FlipY}, {"visible", Field::Visible},
    {"opacity", Field::Opacity}, {"color", Field::Color}, {"z", Field::Z}, {"cascadeColor", Field::CascadeColor},
    {"cascadeOpacity", Field::CascadeOpacity}, {"userInt", Field::UserInt}, {"userFloat", Field::UserFloat},
    {"userString", Field::UserString}, {"file", Field::File}, {"frame", Field::Frame}, {"sheet", Field::Sheet},
    {"percent", Field::Percent}, {"direction", Field::Direction}, {"children", Field::Children},
};

Field fieldFor(const std::string& key) {
    for (const FieldName& f : kFields) {
        if (key == f.key) return f.field;
    }
    return Field::Unknown;
}

const char* keyOf(Field field) {
    for (const FieldName& f : kFields) {
        if (f.field == field) return f.key.data();  // the literals are NUL-terminated
    }
    return "?";
}

// What a field holds, for the warning about a value of the wrong type.
const char* expectedFor(Field field) {
    switch (field) {
        case Field::Tag:
        case Field::Z:
        case Field::UserInt: return "is not an integer";
        case Field::Rotation:
        case Field::Opacity:
        case Field::UserFloat:
        case Field::Percent: return "is not a number";
        case Field::FlipX:
        case Field::FlipY:
        case Field::Visible:
        case Field::CascadeColor:
        case Field::CascadeOpacity: return "is not true or false";
        case Field::Position:
        case Field::Anchor:
        case Field::Skew: return "is not [x, y]";
        case Field::Size: return "is not [w, h]";
        case Field::Scale: return "is not a number or [sx, sy]";
        case Field::Color: return "is not [r, g, b]";
        case Field::Children: return "is not an array";
        case Field::Direction: return "is not \"left\" or \"right\"";
        default: return "is not a string";
    }
}

// One scalar value from the event stream.
struct Value {
    enum class Kind { Null, Bool, Number, String } kind = Kind::Null;
    bool flag = false;
    double number = 0;
    const std::string* text = nullptr;
};

uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

class LayoutReader {
public:
    LayoutReader(const std::string& fileName, LayoutDef& def) : fileName_(fileName), def_(def) {}

    // Why the document was refused ("" while it is fine).
    const std::string& failure() const { return failure_; }
    bool sawRoot() const { return sawRoot_; }

    // ---- events (see json_events.h) ----------------------------------------
    bool null() { return scalar(Value{}); }
    bool boolean(bool v) {
        Value value;
        value.kind = Value::Kind::Bool;
        value.flag = v;
        return scalar(value);
    }
    bool number(double v) {
        Value value;
        value.kind = Value::Kind::Number;
        value.number = v;
        return scalar(value);
    }
    bool string(std::string& v) {
        Value value;
        value.kind = Value::Kind::String;
        value.text = &v;
        return scalar(value);
    }

    bool key(std::string& k) {
        if (skipDepth_ == 0 && !stack_.empty()) stack_.back().key = k;
        return true;
    }

    bool startObject() {
        if (skipDepth_ > 0) return ++skipDepth_, true;
        if (stack_.empty()) {
            stack_.push_back(Frame(Ctx::Doc));
            return true;
        }
        Frame& top = stack_.back();
        switch (top.ctx) {
            case Ctx::Doc:
                if (top.key == "root") {
                    sawRoot_ = true;
                    def_.root = LayoutNodeDef();
                    def_.nodeCount = 0;
                    pushNode(&def_.root, 0);
                    return true;
                }
                break;
            case Ctx::Node:
                if (fieldFor(top.key) != Field::Unknown) note(top, fieldFor(top.key), expectedFor(fieldFor(top.key)));
                break;
            case Ctx::Children: {
                LayoutNodeDef* parent = top.node;
                parent->children.emplace_back();
                pushNode(&parent->children.back(), top.depth + 1);
                return true;
            }
            case Ctx::Numbers: top.badNumbers = true; break;
            case Ctx::Sheets: sheetWarning(); break;
        }
        skipDepth_ = 1;
        return true;
    }

    bool endObject() {
        if (skipDepth_ > 0) return --skipDepth_, true;
        if (stack_.empty()) return true;
        if (stack_.back().ctx == Ctx::Node) finishNode(stack_.back());
        stack_.pop_back();
        return true;
    }

    bool startArray() {
        if (skipDepth_ > 0) return ++skipDepth_, true;
        if (stack_.empty()) {
            failure_ = "is not a JSON object";
            return false;
        }
        Frame& top = stack_.back();
        switch (top.ctx) {
            case Ctx::Doc:
                if (top.key == "sheets") {
                    stack_.push_back(Frame(Ctx::Sheets));
                    return true;
                }
                break;
            case Ctx::Node: {
                const Field f = fieldFor(top.key);
                if (f == Field::Children) {
                    if (top.depth >= kMaxDepth) {
                        ENG_WARN("layout", "\"%s\": nested deeper than %d; the children are dropped",
                                 fileName_.c_str(), kMaxDepth);
                        break;
                    }
                    Frame children(Ctx::Children);
                    children.node = top.node;
                    children.depth = top.depth;
                    stack_.push_back(children);
                    return true;
                }
                if (f == Field::Position || f == Field::Anchor || f == Field::Size || f == Field::Scale ||
                    f == Field::Skew || f == Field::Color) {
                    Frame numbers(Ctx::Numbers);
                    numbers.field = f;
                    stack_.push_back(numbers);
                    return true;
                }
                if (f != Field::Unknown) note(top, f, expectedFor(f));
                break;
            }
            case Ctx::Numbers: top.badNumbers = true; break;
            case Ctx::Children: childWarning(top); break;
            case Ctx::Sheets: sheetWarning(); break;
        }
        skipDepth_ = 1;
        return true;
    }

    bool endArray() {
        if (skipDepth_ > 0) return --skipDepth_, true;
        if (stack_.empty()) return true;
        Frame done = stack_.back();
        stack_.pop_back();
        if (done.ctx == Ctx::Numbers && !stack_.empty()) applyNumbers(stack_.back(), done);
        return true;
    }

private:
    enum class Ctx { Doc, Node, Children, Numbers, Sheets };
    struct Frame {
        explicit Frame(Ctx c) : ctx(c) {}
        Ctx ctx;
        std::string key;               // the key whose value comes next
        LayoutNodeDef* node = nullptr;  // Node and Children frames
        int depth = 0;
        // Node frames: faults are reported when the node ends and its name is known.
        std::vector<std::pair<Field, const char*>> faults;
        bool hasAnchor = false;
        std::string typeName;          // an unknown type, reported at the end
        // Numbers frames.
        Field field = Field::Unknown;
        float numbers[3] = {0, 0, 0};
        int count = 0;
        bool badNumbers = false;
    };

    void pushNode(LayoutNodeDef* node, int depth) {
        ++def_.nodeCount;
        Frame f(Ctx::Node);
        f.node = node;
        f.depth = depth;
        stack_.push_back(std::move(f));
    }

    static void note(Frame& frame, Field field, const char* what) { frame.faults.emplace_back(field, what); }

    void childWarning(const Frame& children) {
        ENG_WARN("layout", "\"%s\": node \"%s\": \"children\" holds an entry that is not an object; entry skipped",
                 fileName_.c_str(), children.node->name.c_str());
    }
    void sheetWarning() {
        ENG_WARN("layout", "\"%s\": a \"sheets\" entry is not a string; skipped", fileName_.c_str());
    }

    bool scalar(const Value& v) {
        if (skipDepth_ > 0) return true;
        if (stack_.empty()) {
            failure_ = "is not a JSON object";
            return false;
        }
        Frame& top = stack_.back();
        switch (top.ctx) {
            case Ctx::Doc: return docValue(top, v);
            case Ctx::Node: nodeValue(top, v); break;
            case Ctx::Numbers:
                if (v.kind != Value::Kind::Number || !std::isfinite(v.number) || top.count >= 3)
                    top.badNumbers = true;
                else
                    top.numbers[top.count] = static_cast<float>(v.number);
                ++top.count;
                break;
            case Ctx::Sheets:
                if (v.kind == Value::Kind::String)
                    def_.sheets.push_back(*v.text);
                else
                    sheetWarning();
                break;
            case Ctx::Children: childWarning(top); break;
        }
        return true;
    }

    bool docValue(const Frame& doc, const Value& v) {
        if (doc.key == "format") {
            if (v.kind != Value::Kind::String || *v.text != kFormatName) {
                failure_ = std::string("is not a \"") + kFormatName + "\" document";
                return false;
            }
        } else if (doc.key == "version" && v.kind == Value::Kind::Number && v.number > kFormatVersion) {
            ENG_WARN("layout", "\"%s\": version %g is newer than %d; unknown keys are ignored", fileName_.c_str(),
                     v.number, kFormatVersion);
        }
        return true;
    }

    void nodeValue(Frame& f, const Value& v) {
        LayoutNodeDef& n = *f.node;
        const Field field = fieldFor(f.key);
        const bool isNumber = v.kind == Value::Kind::Number && std::isfinite(v.number);
        const bool isString = v.kind == Value::Kind::String;
        const bool isBool = v.kind == Value::Kind::Bool;
        auto wrong = [&](const char* what) { note(f, field, what); };
        auto readInt = [&](int& out) {
            if (!isNumber || v.number != std::floor(v.number) || v.number < -2147483648.0 || v.number > 2147483647.0)
                return wrong("is not an integer");
            out = static_cast<int>(v.number);
        };
        auto readFloat = [&](float& out) {
            if (!isNumber) return wrong("is not a number");
            out = static_cast<float>(v.number);
        };
        auto readBool = [&](bool& out) {
            if (!isBool) return wrong("is not true or false");
            out = v.flag;
        };
        auto readString = [&](std::string& out) {
            if (!isString) return wrong("is not a string");
            out = *v.text;
        };
        switch (field) {
            case Field::Unknown: break;
            case Field::Type:
                if (!isString) return wrong("is not a string");
                for (const TypeName& t : kTypeNames) {
                    if (*v.text == t.name) {
                        n.type = t.type;
                        f.typeName.clear();
                        return;
                    }
                }
                f.typeName = *v.text;
                break;
            case Field::Name: readString(n.name); break;
            case Field::Tag: readInt(n.tag); break;
            case Field::Rotation: readFloat(n.rotation); break;
            case Field::FlipX: readBool(n.flipX); break;
            case Field::FlipY: readBool(n.flipY); break;
            case Field::Visible: readBool(n.visible); break;
            case Field::Opacity:
                if (!isNumber) return wrong("is not a number");
                n.opacity = toByte(v.number);
                break;
            case Field::Z: readInt(n.z); break;
            case Field::CascadeColor: readBool(n.cascadeColor); break;
            case Field::CascadeOpacity: readBool(n.cascadeOpacity); break;
            case Field::UserInt: readInt(n.userInt); break;
            case Field::UserFloat: readFloat(n.userFloat); break;
            case Field::UserString: readString(n.userString); break;
            case Field::File: readString(n.file); break;
            case Field::Frame: readString(n.frame); break;
            case Field::Sheet: readString(n.sheet); break;
            case Field::Percent:
                if (!isNumber) return wrong("is not a number");
                n.percent = std::clamp(static_cast<float>(v.number), 0.0f, 100.0f);
                break;
            case Field::Direction:
                if (isString && *v.text == "left")
                    n.direction = LayoutBarDirection::Left;
                else if (isString && *v.text == "right")
                    n.direction = LayoutBarDirection::Right;
                else
                    wrong("is not \"left\" or \"right\"");
                break;
            case Field::Scale:
                if (!isNumber) return wrong("is not a number or [sx, sy]");
                n.scaleX = n.scaleY = static_cast<float>(v.number);
                break;
            case Field::Position:
            case Field::Anchor:
            case Field::Size:
            case Field::Skew:
            case Field::Color:
            case Field::Children: wrong(expectedFor(field)); break;
        }
    }

    void applyNumbers(Frame& nodeFrame, const Frame& nums) {
        LayoutNodeDef& n = *nodeFrame.node;
        const int want = nums.field == Field::Color ? 3 : 2;
        if (nums.badNumbers || nums.count != want) {
            note(nodeFrame, nums.field, expectedFor(nums.field));
            return;
        }
        const float* v = nums.numbers;
        switch (nums.field) {
            case Field::Position: n.position = Vec2(v[0], v[1]); break;
            case Field::Anchor:
                n.anchor = Vec2(v[0], v[1]);
                nodeFrame.hasAnchor = true;
                break;
            case Field::Size:
                n.size = Size(std::max(0.0f, v[0]), std::max(0.0f, v[1]));
                n.hasSize = true;
                break;
            case Field::Scale:
                n.scaleX = v[0];
                n.scaleY = v[1];
                break;
            case Field::Skew:
                n.skewX = v[0];
                n.skewY = v[1];
                break;
            case Field::Color: n.color = Color3B(toByte(v[0]), toByte(v[1]), toByte(v[2])); break;
            default: break;
        }
    }

    void finishNode(Frame& f) {
        LayoutNodeDef& n = *f.node;
        if (!f.hasAnchor) n.anchor = defaultAnchorFor(n.type);
        if (!f.typeName.empty()) {
            ENG_WARN("layout", "\"%s\": node \"%s\": unknown type \"%s\"; built as a plain node", fileName_.c_str(),
                     n.name.c_str(), f.typeName.c_str());
        }
        for (const auto& [field, what] : f.faults) {
            ENG_WARN("layout", "\"%s\": node \"%s\": \"%s\" %s; default kept", fileName_.c_str(), n.name.c_str(),
                     keyOf(field), what);
        }
    }

    const std::string& fileName_;
    LayoutDef& def_;
    std::vector<Frame> stack_;
    int skipDepth_ = 0;  // > 0 while inside a value that is ignored
    bool sawRoot_ = false;
    std::string failure_;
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
    LayoutReader reader(fileName, out);
    std::string jsonError;
    const bool parsed = json::readEvents(text, reader, jsonError);
    std::string why = reader.failure();
    if (!parsed && why.empty()) why = "is not valid JSON (" + jsonError + ")";
    if (parsed && !reader.sawRoot()) why = "has no \"root\" object";
    if (!why.empty()) {
        out = LayoutDef();
        ENG_WARN("layout", "layout \"%s\" %s", fileName.c_str(), why.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
