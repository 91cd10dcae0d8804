/*
 * Turns the text of a layout file into a LayoutDef in one forward pass. parseLayout() runs a
 * LayoutReader over the document; readNode() hands each member to nodeValue(), which fills in the
 * node or goes down through readChildren() to the next readNode(). Trouble comes in two kinds: an
 * error code ends the whole read, while a value of the wrong type is noted and skipped and its
 * default kept. Those notes become warnings that are printed only once the document has been
 * accepted.
 */
#include "engine/layout/layout_def.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <utility>

#include "core/json_document.h"
#include "engine/core/log.h"

// The document is read with the JSON library's On-Demand API straight into
// LayoutNodeDef: building a JSON tree first and walking it cost more than
// building the nodes (layouts are loaded at every room switch).

namespace eng {
namespace {

constexpr const char* kFormatName = "lumora-layout";
// A higher version in a file brings a warning, not a refusal.
constexpr int kFormatVersion = 1;
// Deeper trees are cut rather than risking the stack on a hostile file.
constexpr int kMaxDepth = kMaxLayoutDepth;

struct TypeName {
    const char* name;
    LayoutNodeType type;
};
// The names are matched exactly, case included. A new node type needs a row here and a decision in
// defaultAnchorFor().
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
    std::string_view key;
    Field field;
};
// readNode() uses the index it gets for a key directly as a row number here, so kFieldKeys must
// list the keys in this same order. Each key has to stay a string literal, because keyOf() hands
// out its data() as a C string.
constexpr FieldName kFields[] = {
    {"type", Field::Type}, {"name", Field::Name}, {"tag", Field::Tag}, {"position", Field::Position},
    {"anchor", Field::Anchor}, {"size", Field::Size}, {"scale", Field::Scale}, {"rotation", Field::Rotation},
    {"skew", Field::Skew}, {"flipX", Field::FlipX}, {"flipY", Field::FlipY}, {"visible", Field::Visible},
    {"opacity", Field::Opacity}, {"color", Field::Color}, {"z", Field::Z}, {"cascadeColor", Field::CascadeColor},
    {"cascadeOpacity", Field::CascadeOpacity}, {"userInt", Field::UserInt}, {"userFloat", Field::UserFloat},
    {"userString", Field::UserString}, {"file", Field::File}, {"frame", Field::Frame}, {"sheet", Field::Sheet},
    {"percent", Field::Percent}, {"direction", Field::Direction}, {"children", Field::Children},
};

const char* keyOf(Field field) {
    for (const FieldName& f : kFields) {
        if (f.field == field) return f.key.data();  // the literals are NUL-terminated
    }
    return "?";
}

// Derived from kFields at compile time, so the two cannot drift apart when a row is added or
// moved.
constexpr json::KeyTable<std::size(kFields)> kFieldKeys([] {
    std::array<std::string_view, std::size(kFields)> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = kFields[i].key;
    return names;
}());

// What a field holds, for the warning about a value of the wrong type.
const char* expectedFor(Field field) {
    // Each phrase completes the sentence built in finishNode(), as in: node "hud": "tag" is not an
    // integer; default kept. Text fields share the default case, so a new field of another kind
    // needs its own case.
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

// Clamping comes first, since a number outside 0 to 255 would not survive the cast to a byte. 300
// gives 255, -4 gives 0, and 127.5 rounds away from zero to 128.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

namespace od = simdjson::ondemand;
using json::skipChecked;
using simdjson::error_code;

// Holds the state of one read. The file name and the LayoutDef are kept by reference, so both must
// outlive the reader, and the LayoutDef is filled in as the read goes on: after an error it holds
// a partial layout.
class LayoutReader {
public:
    LayoutReader(const std::string& fileName, LayoutDef& def) : fileName_(fileName), def_(def) {}

    // Reads the whole document; an error is the JSON's (or `failure()`).
    error_code read(od::document& doc) {
        od::object top;
        if (error_code e = doc.get_object().get(top)) {
            // Only the wrong-type case gets its own wording; other errors here are left to the
            // JSON error text.
            if (e == simdjson::INCORRECT_TYPE) failure_ = "is not a JSON object";
            return e;
        }
        if (error_code e = json::forEachMember(top, [&](std::string_view key, od::value& value) {
                return docValue(key, value);
            }))
            return e;
        return json::checkEnd(doc);
    }

    // Why the document was refused beyond its JSON ("" while it is fine).
    const std::string& failure() const { return failure_; }
    bool sawRoot() const { return sawRoot_; }
    // Field-level warnings, said only once the whole document has been read
    // (a damaged file gets one warning, not these too).
    void flushWarnings() const {
        for (const std::string& w : warnings_) ENG_WARN("layout", "%s", w.c_str());
    }

private:
    // Members may come in any order, so a bad value can turn up before the node's name, and the
    // type can follow everything else. What depends on them waits here until the node ends.
    struct NodeFaults {
        std::vector<std::pair<Field, const char*>> faults;  // said when the node ends and its name is known
        // Set only by an anchor that was read correctly; otherwise finishNode() picks the default
        // for the type.
        bool hasAnchor = false;
        std::string typeName;  // an unknown type, said at the end
    };

    // The format string is argument 2 for the attribute because the hidden `this` counts as
    // argument 1.
    void warn(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, fmt);
        warnings_.push_back("\"" + fileName_ + "\": " + detail::vformatMessage(fmt, args));
        va_end(args);
    }

    error_code docValue(std::string_view key, od::value& value) {
        od::json_type type;
        if (error_code e = value.type().get(type)) return e;
        if (key == "format") {
            std::string_view format;
            // The type test comes first, so get_string() is tried only on a string. The error code
            // returned below stops the walk, and parseLayout() puts failure_ ahead of the JSON
            // message.
            if (type != od::json_type::string || value.get_string().get(format) || format != kFormatName) {
                failure_ = std::string("is not a \"") + kFormatName + "\" document";
                return simdjson::INCORRECT_TYPE;
            }
            return simdjson::SUCCESS;
        }
        if (key == "version" && type == od::json_type::number) {
            double version = 0;
            if (error_code e = value.get_double().get(version)) return e;
            // With kFormatVersion at 1, a version of 1 passes quietly and 2 or 1.5 brings the
            // warning.
            if (version > kFormatVersion)
                warn("version %g is newer than %d; unknown keys are ignored", version, kFormatVersion);
            return simdjson::SUCCESS;
        }
        if (key == "sheets" && type == od::json_type::array) return readSheets(value);
        if (key == "root" && type == od::json_type::object) {
            od::object root;
            if (error_code e = value.get_object().get(root)) return e;
            // Set when the root object is opened, not when it is complete; parseLayout() looks at
            // it only if the read ended without an error.
            sawRoot_ = true;
            // A repeated "root" key starts afresh, so the last one wins and nodeCount does not
            // include the nodes of the earlier one.
            def_.root = LayoutNodeDef();
            def_.nodeCount = 0;
            return readNode(root, def_.root, 0);
        }
        // Unknown keys end up here, and so do "version", "sheets" and "root" with a value of
        // another type. A "root" that is not an object therefore leaves sawRoot_ false.
        return skipChecked(value);
    }

    // Entries are appended in file order without a check for duplicates, and a second "sheets"
    // array adds to the first.
    error_code readSheets(od::value& value) {
        return json::forEachElement(value, [&](od::value& sheet, od::json_type type) -> error_code {
            if (type != od::json_type::string) {
                warn("a \"sheets\" entry is not a string; skipped");
                return skipChecked(sheet);
            }
            std::string_view name;
            if (error_code e = sheet.get_string().get(name)) return e;
            def_.sheets.emplace_back(name);
            return simdjson::SUCCESS;
        });
    }

    error_code readNode(od::object& object, LayoutNodeDef& n, int depth) {
        // Counted on entry, so the total takes in the root and nodes of unknown type, but not
        // children dropped for depth.
        ++def_.nodeCount;
        NodeFaults f;
        if (error_code e = json::forEachMember(object, kFieldKeys, [&](int index, od::value& value) {
                return nodeValue(index < 0 ? Field::Unknown : kFields[index].field, value, n, f, depth);
            }))
            return e;
        // Runs after the last member, when name and type are settled. Children are read inside the
        // member walk, so the notes of a child are turned into warnings before those of its
        // parent.
        finishNode(n, f);
        return simdjson::SUCCESS;
    }

    // Each value is read with the getter of its field's type. A getter leaves
    // a value of another type unread, so only a refused value is asked its
    // type (asking every value first cost a tenth of the walk).
    error_code nodeValue(Field field, od::value& v, LayoutNodeDef& n, NodeFaults& f, int depth) {
        // A refused value of another type is noted and skipped (still checked),
        // default kept; one of the right type has broken the document.
        auto refused = [&](error_code e, od::json_type expected) -> error_code {
            // Any other code means the JSON itself is damaged, and it goes up unchanged to end the
            // read.
            if (e != simdjson::INCORRECT_TYPE) return e;
            od::json_type type;
            if (error_code te = v.type().get(type)) return te;
            if (type == expected) return e;
            f.faults.emplace_back(field, expectedFor(field));
            return skipChecked(v);
        };
        // `got` says whether the value was read (false after a noted fault).
        auto number = [&](double& out, bool& got) -> error_code {
            got = false;
            if (error_code e = v.get_double().get(out)) return refused(e, od::json_type::number);
            // A number that is not finite counts as damage to the document, not as a fault of one
            // field.
            if (!std::isfinite(out)) return simdjson::NUMBER_ERROR;
            got = true;
            return simdjson::SUCCESS;
        };
        auto readInt = [&](int& out) -> error_code {
            double d = 0;
            bool got = false;
            // `got` false without an error means the fault has been noted and the value skipped,
            // so this returns success and `out` keeps its default. The other readers follow the
            // same pattern.
            if (error_code e = number(d, got); e || !got) return e;
            // The range is tested before the cast, because converting a double that does not fit
            // an int is undefined. 3.0 is accepted as 3; 3.5 and 2147483648 are noted as faults.
            // The value has already been read, so nothing is left to skip.
            if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) {
                f.faults.emplace_back(field, expectedFor(field));
                return simdjson::SUCCESS;
            }
            out = static_cast<int>(d);
            return simdjson::SUCCESS;
        };
        auto readFloat = [&](float& out) -> error_code {
            double d = 0;
            bool got = false;
            if (error_code e = number(d, got); e || !got) return e;
            out = static_cast<float>(d);
            return simdjson::SUCCESS;
        };
        auto readBool = [&](bool& out) -> error_code {
            // Read into a local first, so that a refused value cannot disturb the default in
            // `out`.
            bool flag = false;
            if (error_code e = v.get_bool().get(flag)) return refused(e, od::json_type::boolean);
            out = flag;
            return simdjson::SUCCESS;
        };
        // The text stays in the parser's buffer until the next document.
        auto readText = [&](std::string_view& out, bool& got) -> error_code {
            got = false;
            if (error_code e = v.get_string().get(out)) return refused(e, od::json_type::string);
            got = true;
            return simdjson::SUCCESS;
        };
        auto readString = [&](std::string& out) -> error_code {
            std::string_view text;
            bool got = false;
            if (error_code e = readText(text, got); e || !got) return e;
            // The view points into the parser's buffer, so text that must outlast this document is
            // copied here.
            out.assign(text);
            return simdjson::SUCCESS;
        };
        switch (field) {
            case Field::Unknown: return skipChecked(v);
            case Field::Type: {
                std::string_view name;
                bool got = false;
                if (error_code e = readText(name, got); e || !got) return e;
                for (const TypeName& t : kTypeNames) {
                    if (name == t.name) {
                        n.type = t.type;
                        // Matters when "type" is repeated: a known name that follows an unknown
                        // one withdraws the complaint about it.
                        f.typeName.clear();
                        return simdjson::SUCCESS;
                    }
                }
                f.typeName = name;
                return simdjson::SUCCESS;
            }
            case Field::Name: return readString(n.name);
            case Field::Tag: return readInt(n.tag);
            case Field::Rotation: return readFloat(n.rotation);
            case Field::FlipX: return readBool(n.flipX);
            case Field::FlipY: return readBool(n.flipY);
            case Field::Visible: return readBool(n.visible);
            case Field::Opacity: {
                double opacity = 0;
                bool got = false;
                if (error_code e = number(opacity, got); e || !got) return e;
                // Opacity is on a scale of 0 to 255, not 0 to 1: 128 is about half, while 0.5
                // rounds to 1. Values outside the range are clamped without a warning.
                n.opacity = toByte(static_cast<float>(opacity));
                return simdjson::SUCCESS;
            }
            case Field::Z: return readInt(n.z);
            case Field::CascadeColor: return readBool(n.cascadeColor);
            case Field::CascadeOpacity: return readBool(n.cascadeOpacity);
            case Field::UserInt: return readInt(n.userInt);
            case Field::UserFloat: return readFloat(n.userFloat);
            case Field::UserString: return readString(n.userString);
            case Field::File: return readString(n.file);
            case Field::Frame: return readString(n.frame);
            case Field::Sheet: return readString(n.sheet);
            case Field::Percent: {
                double percent = 0;
                bool got = false;
                if (error_code e = number(percent, got); e || !got) return e;
                // Clamped silently, so 150 becomes 100 and -5 becomes 0.
                n.percent = std::clamp(static_cast<float>(percent), 0.0f, 100.0f);
                return simdjson::SUCCESS;
            }
            case Field::Direction: {
                std::string_view text;
                bool got = false;
                if (error_code e = readText(text, got); e || !got) return e;
                // The text has been consumed by now, so a wrong word such as "Left" is only noted,
                // with no skip.
                if (text == "left")
                    n.direction = LayoutBarDirection::Left;
                else if (text == "right")
                    n.direction = LayoutBarDirection::Right;
                else
                    f.faults.emplace_back(field, expectedFor(field));
                return simdjson::SUCCESS;
            }
            case Field::Scale: {
                double scale = 1;
                // A single number sets both axes, so 2 means the same as [2, 2]. Only a wrong-type
                // answer goes on to the array reading below, which works because the failed getter
                // left the value unread.
                if (error_code e = v.get_double().get(scale); e != simdjson::INCORRECT_TYPE) {
                    if (e) return e;
                    if (!std::isfinite(scale)) return simdjson::NUMBER_ERROR;
                    n.scaleX = n.scaleY = static_cast<float>(scale);
                    return simdjson::SUCCESS;
                }
                // Something that is neither a number nor an array, such as a string, is then
                // refused by get_array() and noted once.
                [[fallthrough]];
            }
            case Field::Position:
            case Field::Anchor:
            case Field::Size:
            case Field::Skew:
            case Field::Color: {
                od::array list;
                if (error_code e = v.get_array().get(list)) return refused(e, od::json_type::array);
                float values[3] = {0, 0, 0};
                const int want = field == Field::Color ? 3 : 2;
                bool ok = false;
                if (error_code e = readNumbers(list, values, want, ok)) return e;
                // A list is taken whole or not at all: [10, "a"] leaves both coordinates at their
                // defaults, although 10 was read.
                if (!ok) {
                    f.faults.emplace_back(field, expectedFor(field));
                    return simdjson::SUCCESS;
                }
                applyNumbers(field, values, n, f);
                return simdjson::SUCCESS;
            }
            case Field::Children: {
                od::json_type type;
                // Here the type is asked first, because readChildren() needs the value itself,
                // still unread. A wrong type is sent through refused() to be noted and skipped
                // like the others.
                if (error_code e = v.type().get(type)) return e;
                if (type != od::json_type::array) return refused(simdjson::INCORRECT_TYPE, od::json_type::array);
                // The root has depth 0, so a node at depth kMaxDepth is still built and only its
                // children are left out. Skipping them does not go through readNode(), which
                // bounds the recursion of these methods.
                if (depth >= kMaxDepth) {
                    warn("nested deeper than %d; the children are dropped", kMaxDepth);
                    return skipChecked(v);
                }
                return readChildren(v, n, depth);
            }
        }
        // Each enumerator has a case that returns, so this is reached only if a new Field is added
        // without one; its value is then skipped.
        return skipChecked(v);
    }

    error_code readChildren(od::value& v, LayoutNodeDef& parent, int depth) {
        return json::forEachElement(v, [&](od::value& child, od::json_type type) -> error_code {
            if (type != od::json_type::object) {
                warn("node \"%s\": \"children\" holds an entry that is not an object; entry skipped",
                     parent.name.c_str());
                return skipChecked(child);
            }
            od::object object;
            if (error_code e = child.get_object().get(object)) return e;
            // Rooms hold a few children a node; growing one by one moved them all.
            if (parent.children.empty()) parent.children.reserve(8);
            // The child is built in place, and the reference passed on stays valid during the
            // recursion, because the deeper calls add to the child's own list and not to this one.
            // A repeated "children" key appends to the nodes already there.
            parent.children.emplace_back();
            return readNode(object, parent.children.back(), depth + 1);
        });
    }

    // [x, y] or [r, g, b]: exactly `want` finite numbers; `ok` says so.
    error_code readNumbers(od::array& list, float* out, int want, bool& ok) {
        // Counts the entries seen, good or bad.
        int count = 0;
        bool bad = false;
        for (auto item : list) {
            od::value element;
            if (error_code e = std::move(item).get(element)) return e;
            double d = 0;
            // Once `want` entries have been counted, the rest are treated as wrong without being
            // read, which also keeps the write to out[] in bounds.
            const error_code e = count < want ? element.get_double().get(d) : simdjson::INCORRECT_TYPE;
            if (!e) {
                if (!std::isfinite(d)) return simdjson::NUMBER_ERROR;
                out[count++] = static_cast<float>(d);
                continue;
            }
            if (e != simdjson::INCORRECT_TYPE) return e;
            // Not a number, or one too many: the list is wrong; the value is still checked.
            bad = true;
            ++count;
            if (error_code skipError = skipChecked(element)) return skipError;
        }
        // Both tests are needed: ["a", 2] has the right count but a bad entry, while [1] has no
        // bad entry but is too short.
        ok = !bad && count == want;
        return simdjson::SUCCESS;
    }

    // Called only with a complete list; v[2] has a meaning for colours alone and is 0 for pairs.
    static void applyNumbers(Field field, const float* v, LayoutNodeDef& n, NodeFaults& f) {
        switch (field) {
            case Field::Position: n.position = Vec2(v[0], v[1]); break;
            case Field::Anchor:
                n.anchor = Vec2(v[0], v[1]);
                f.hasAnchor = true;
                break;
            case Field::Size:
                // Negative sides become 0, so [-10, 20] is stored as 0 by 20. hasSize records that
                // the file gave a size, which a stored 0 could not tell.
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
            // Channels are clamped and rounded one by one: [300, -5, 127.5] gives 255, 0, 128.
            case Field::Color: n.color = Color3B(toByte(v[0]), toByte(v[1]), toByte(v[2])); break;
            default: break;
        }
    }

    void finishNode(LayoutNodeDef& n, const NodeFaults& f) {
        // Left until now because "type" may come after the other members. An anchor that was
        // refused also gets this default.
        if (!f.hasAnchor) n.anchor = defaultAnchorFor(n.type);
        if (!f.typeName.empty())
            warn("node \"%s\": unknown type \"%s\"; built as a plain node", n.name.c_str(), f.typeName.c_str());
        for (const auto& [field, what] : f.faults)
            warn("node \"%s\": \"%s\" %s; default kept", n.name.c_str(), keyOf(field), what);
    }

    const std::string& fileName_;
    LayoutDef& def_;
    bool sawRoot_ = false;
    std::string failure_;
    // Filled during the read and printed by flushWarnings(), so a document that fails later leaves
    // them unsaid.
    std::vector<std::string> warnings_;
};

}  // namespace

// Sprites and loading bars are anchored at their centre, plain nodes and colour layers at the
// origin. There is no default label, so a compiler that checks enum switches can point out a type
// not handled here.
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
    // Whatever the caller had in `out` is gone from here on, even if the parse fails.
    out = LayoutDef();
    LayoutReader reader(fileName, out);
    std::string why;
    const error_code e = json::readDocument(text, [&](od::document& doc) { return reader.read(doc); }, why);
    // The reader's own reason replaces the JSON one, since the error code it returned was only a
    // means to stop the walk. A missing root is reported only when the JSON was read without an
    // error.
    if (!reader.failure().empty()) why = reader.failure();
    else if (!e && !reader.sawRoot()) why = "has no \"root\" object";
    if (!why.empty()) {
        // Drops the partly filled layout, so on failure the caller gets an empty LayoutDef and one
        // warning.
        out = LayoutDef();
        ENG_WARN("layout", "layout \"%s\" %s", fileName.c_str(), why.c_str());
        return false;
    }
    reader.flushWarnings();
    return true;
}

}  // namespace eng
