/*
 * Tests parseLayout, which turns the text of a layout file into a LayoutDef tree of node
 * definitions. The tests separate two kinds of trouble. Text that is not valid JSON, not valid
 * UTF-8 or not a layout document makes the call return false and leaves a node count of zero. A
 * wrong type, an unknown type name, a value out of range or too deep a tree costs only the part
 * concerned, and the call still returns true. A WarningCapture made before each parse collects the
 * messages, which are expected to name the file.
 */
#include <gtest/gtest.h>

#include "engine/layout/layout_def.h"
#include "support/warning_capture.h"

namespace {

using eng::LayoutDef;
using eng::LayoutNodeDef;
using eng::LayoutNodeType;
using eng::test::WarningCapture;

// Wraps the fields of a root node in a complete document. The body is passed without its outer
// braces, as in "tag": 3.
std::string doc(const std::string& rootBody) {
    return R"({"format":"lumora-layout","version":1,"root":{)" + rootBody + "}}";
}

// Nearly every value differs from its default, so a field that was skipped would show up in the
// checks below.
TEST(LayoutDef, ReadsEveryFieldOfEveryType) {
    const std::string text = R"({
      "format": "lumora-layout", "version": 1, "sheets": ["a.plist", "b.plist"],
      "root": { "name": "root", "size": [768, 1024], "tag": 3, "children": [
        { "type": "sprite", "name": "pic", "file": "p.png", "position": [10.5, -4], "anchor": [0, 1],
          "scale": [2, 0.5], "rotation": 30, "skew": [5, 6], "flipX": true, "flipY": true,
          "visible": false, "opacity": 128, "color": [1, 2, 3], "z": -2, "cascadeColor": true,
          "cascadeOpacity": true, "userInt": 42, "userFloat": 1.5, "userString": "hello", "tag": 9 },
        { "type": "sprite", "name": "framed", "frame": "f.png", "sheet": "s.plist", "scale": 3 },
        { "type": "colorLayer", "name": "shade", "color": [10, 20, 30], "opacity": 99, "size": [50, 60] },
        { "type": "loadingBar", "name": "LoadingBar", "file": "bar.png", "percent": 35, "direction": "right" },
        { "name": "plain", "children": [ { "name": "deep" } ] }
      ] } })";
    WarningCapture warnings;
    LayoutDef def;
    // Stops on failure because the checks below index into the children.
    ASSERT_TRUE(eng::parseLayout(text, "all.csb", def));
    EXPECT_TRUE(warnings.messages.empty()) << warnings.all();
    EXPECT_EQ(def.sheets, (std::vector<std::string>{"a.plist", "b.plist"}));
    // The root, its five children and the one node nested inside the last child.
    EXPECT_EQ(def.nodeCount, 7u);

    const LayoutNodeDef& root = def.root;
    EXPECT_EQ(root.type, LayoutNodeType::Node);
    EXPECT_EQ(root.name, "root");
    EXPECT_EQ(root.tag, 3);
    EXPECT_TRUE(root.hasSize);
    EXPECT_EQ(root.size, eng::Size(768, 1024));
    ASSERT_EQ(root.children.size(), 5u);

    const LayoutNodeDef& pic = root.children[0];
    EXPECT_EQ(pic.type, LayoutNodeType::Sprite);
    EXPECT_EQ(pic.file, "p.png");
    // Values such as 10.5, 0.5 and 1.5 are exact in binary floating point, so they can be compared
    // for equality.
    EXPECT_EQ(pic.position, eng::Vec2(10.5f, -4));
    EXPECT_EQ(pic.anchor, eng::Vec2(0, 1));
    EXPECT_EQ(pic.scaleX, 2);
    EXPECT_EQ(pic.scaleY, 0.5f);
    EXPECT_EQ(pic.rotation, 30);
    EXPECT_EQ(pic.skewX, 5);
    EXPECT_EQ(pic.skewY, 6);
    EXPECT_TRUE(pic.flipX);
    EXPECT_TRUE(pic.flipY);
    EXPECT_FALSE(pic.visible);
    EXPECT_EQ(pic.opacity, 128);
    EXPECT_EQ(pic.color, eng::Color3B(1, 2, 3));
    EXPECT_EQ(pic.z, -2);
    EXPECT_TRUE(pic.cascadeColor);
    EXPECT_TRUE(pic.cascadeOpacity);
    EXPECT_EQ(pic.userInt, 42);
    EXPECT_EQ(pic.userFloat, 1.5f);
    EXPECT_EQ(pic.userString, "hello");
    EXPECT_EQ(pic.tag, 9);
    // No size was given for this node. The flag tells that apart from a size that was given.
    EXPECT_FALSE(pic.hasSize);

    const LayoutNodeDef& framed = root.children[1];
    EXPECT_EQ(framed.frame, "f.png");
    EXPECT_EQ(framed.sheet, "s.plist");
    EXPECT_EQ(framed.anchor, eng::Vec2(0.5f, 0.5f)) << "sprites default to a centred anchor";
    // A single number for the scale sets both axes; the sprite above gave a pair instead.
    EXPECT_EQ(framed.scaleX, 3);
    EXPECT_EQ(framed.scaleY, 3);

    const LayoutNodeDef& shade = root.children[2];
    EXPECT_EQ(shade.type, LayoutNodeType::ColorLayer);
    // The centred default anchor belongs to sprites; a colour layer stays at the origin.
    EXPECT_EQ(shade.anchor, eng::Vec2(0, 0));
    EXPECT_EQ(shade.opacity, 99);
    EXPECT_EQ(shade.size, eng::Size(50, 60));

    const LayoutNodeDef& bar = root.children[3];
    EXPECT_EQ(bar.type, LayoutNodeType::LoadingBar);
    EXPECT_EQ(bar.percent, 35);
    EXPECT_EQ(bar.direction, eng::LayoutBarDirection::Right);

    // Asserted first, since the next line reads the first child.
    ASSERT_EQ(root.children[4].children.size(), 1u);
    EXPECT_EQ(root.children[4].children[0].name, "deep");
}

// Each row breaks one thing, and the warning has to name the file and the reason. JSON is read
// strictly: comments, trailing commas, single quotes and leading zeros all refuse the file, as
// does a number too large to hold, like 1e999.
TEST(LayoutDef, RefusesTextThatIsNotALayoutDocument) {
    struct Case {
        const char* what;
        const char* text;
        const char* warning;
    };
    // The "root not an object" row has no format at all and is refused for its root. A missing
    // format is accepted, as later tests rely on; a different one, or one that is not a string, is
    // not.
    const Case cases[] = {
        {"truncated", R"({"format":"lumora-layout","root":{"name":"a")", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"array", "[1,2]", "not a JSON object"},
        {"other format", R"({"format":"something-else","root":{}})", "is not a \"lumora-layout\""},
        {"format not a string", R"({"format":7,"root":{}})", "is not a \"lumora-layout\""},
        {"no root", R"({"format":"lumora-layout"})", "no \"root\""},
        {"root not an object", R"({"root":[]})", "no \"root\""},
        {"trailing comma", R"({"root":{"name":"a",}})", "not valid JSON"},
        {"comment", "{\"root\":{} // note\n}", "not valid JSON"},
        {"leading zero", R"({"root":{"tag":01}})", "not valid JSON"},
        {"bare decimal point", R"({"root":{"rotation":1.}})", "not valid JSON"},
        {"lone surrogate", R"({"root":{"name":"\udc00"}})", "not valid JSON"},
        {"raw control character", "{\"root\":{\"name\":\"a\tb\"}}", "not valid JSON"},
        {"bad escape", R"({"root":{"name":"\q"}})", "not valid JSON"},
        {"unterminated string", R"({"root":{"name":"a)", "not valid JSON"},
        {"text after the document", R"({"root":{}} {})", "not valid JSON"},
        {"two values", R"({"root":{}}])", "not valid JSON"},
        {"single quotes", R"({'root':{}})", "not valid JSON"},
        {"huge number", R"({"root":{"rotation":1e999}})", "not valid JSON"},
        {"bad literal for a flag", R"({"root":{"visible":tru}})", "not valid JSON"},
        {"lone minus", R"({"root":{"rotation":-}})", "not valid JSON"},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        LayoutDef def;
        // Set to a value no refusal would leave, so the zero checked below shows that parseLayout
        // cleared the result and did not merely leave it alone.
        def.nodeCount = 99;
        EXPECT_FALSE(eng::parseLayout(c.text, "broken.csb", def)) << c.what;
        EXPECT_EQ(def.nodeCount, 0u) << c.what;
        EXPECT_TRUE(warnings.saw({"broken.csb", c.warning})) << c.what << "\n" << warnings.all();
    }
}

// A field of the wrong type does not refuse the file. The field keeps its default and the warning
// quotes its key.
TEST(LayoutDef, WrongTypeForAFieldWarnsAndKeepsTheDefault) {
    struct Case {
        const char* body;
        const char* key;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        bool (*keptDefault)(const LayoutNodeDef&);
    };
    // Nothing is converted or used in part: 7.5 is not cut to a tag of 7, 0 does not count as
    // false for visible, and a scale of three numbers leaves both axes at 1. A position with one
    // bad entry is dropped whole.
    const Case cases[] = {
        {R"("tag": "seven")", "tag", [](const LayoutNodeDef& n) { return n.tag == -1; }},
        {R"("tag": 7.5)", "tag", [](const LayoutNodeDef& n) { return n.tag == -1; }},
        {R"("name": 5)", "name", [](const LayoutNodeDef& n) { return n.name.empty(); }},
        {R"("position": [1])", "position", [](const LayoutNodeDef& n) { return n.position == eng::Vec2(); }},
        {R"("position": [1, "a"])", "position", [](const LayoutNodeDef& n) { return n.position == eng::Vec2(); }},
        {R"("anchor": {"x": 1})", "anchor", [](const LayoutNodeDef& n) { return n.anchor == eng::Vec2(); }},
        {R"("size": 3)", "size", [](const LayoutNodeDef& n) { return !n.hasSize; }},
        {R"("scale": "big")", "scale", [](const LayoutNodeDef& n) { return n.scaleX == 1 && n.scaleY == 1; }},
        {R"("scale": [2, 3, 4])", "scale", [](const LayoutNodeDef& n) { return n.scaleX == 1 && n.scaleY == 1; }},
        {R"("rotation": true)", "rotation", [](const LayoutNodeDef& n) { return n.rotation == 0; }},
        {R"("visible": 0)", "visible", [](const LayoutNodeDef& n) { return n.visible; }},
        {R"("opacity": "half")", "opacity", [](const LayoutNodeDef& n) { return n.opacity == 255; }},
        {R"("color": [1, 2])", "color", [](const LayoutNodeDef& n) { return n.color == eng::Color3B(); }},
        {R"("z": null)", "z", [](const LayoutNodeDef& n) { return n.z == 0; }},
        {R"("userInt": "1")", "userInt", [](const LayoutNodeDef& n) { return n.userInt == 0; }},
        {R"("userString": 1)", "userString", [](const LayoutNodeDef& n) { return n.userString.empty(); }},
        {R"("children": {})", "children", [](const LayoutNodeDef& n) { return n.children.empty(); }},
        {R"("type": "sprite", "file": 3)", "file", [](const LayoutNodeDef& n) { return n.file.empty(); }},
        {R"("type": "loadingBar", "percent": "full")", "percent", [](const LayoutNodeDef& n) { return n.percent == 100; }},
        {R"("type": "loadingBar", "direction": "up")", "direction",
         [](const LayoutNodeDef& n) { return n.direction == eng::LayoutBarDirection::Left; }},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        LayoutDef def;
        // Named first so that the warning can name the node (except the row about the name).
        const bool aboutName = std::string(c.key) == "name";
        // The tag row becomes "name": "n1", "tag": "seven". The name row goes in alone, or the
        // document would hold the key twice.
        const std::string body = aboutName ? std::string(c.body) : std::string(R"("name": "n1", )") + c.body;
        ASSERT_TRUE(eng::parseLayout(doc(body), "types.csb", def)) << c.body;
        EXPECT_TRUE(c.keptDefault(def.root)) << c.body;
        // The quotes matter for short keys: a bare z or tag could match inside some other word of
        // the message.
        std::string key = std::string("\"") + c.key + "\"";
        EXPECT_TRUE(warnings.saw({"types.csb", key.c_str()})) << c.body << "\n" << warnings.all();
    }
}

// Numbers out of range are clamped, where numbers of the wrong type are dropped: opacity 400
// becomes 255, the colour -5, 300, 7 becomes 0, 255, 7 and percent -20 becomes 0.
TEST(LayoutDef, ToleratesUnknownKeysTypesAndOutOfRangeValues) {
    WarningCapture warnings;
    LayoutDef def;
    ASSERT_TRUE(eng::parseLayout(doc(R"("name": "r", "editorGuid": "abc", "opacity": 400, "color": [-5, 300, 7],
        "children": [ 5, { "type": "particleThing", "name": "odd", "tag": 4 },
                      { "type": "loadingBar", "percent": -20 } ])"),
                                 "odd.csb", def));
    EXPECT_EQ(def.root.opacity, 255);
    EXPECT_EQ(def.root.color, eng::Color3B(0, 255, 7));
    ASSERT_EQ(def.root.children.size(), 2u) << "the non-object entry is skipped";
    // An unknown type falls back to a plain node, with a warning that quotes the type.
    EXPECT_EQ(def.root.children[0].type, LayoutNodeType::Node);
    EXPECT_EQ(def.root.children[0].tag, 4) << "an unknown type still keeps its other fields";
    EXPECT_EQ(def.root.children[1].percent, 0);
    EXPECT_TRUE(warnings.saw({"odd.csb", "particleThing"})) << warnings.all();
    EXPECT_FALSE(warnings.saw({"editorGuid"})) << "unknown keys are ignored silently";
}

// Keys are matched whole: near misses of a known key are unknown keys.
TEST(LayoutDef, OnlyWholeKeysAreRead) {
    WarningCapture warnings;
    LayoutDef def;
    // The wrong keys differ from a real one by a missing letter, an added tail or the case of a
    // letter. The last key is real: the raw string passes the escape on to the parser, which reads
    // it as "file".
    ASSERT_TRUE(eng::parseLayout(doc(R"("name": "r", "nam": "x", "names": "x", "Name": "x", "tags": 5, "zz": 3,
        "cascadeOpacityX": true, "cascadeOpacityAndMore": true, "flipx": true, "fil\u0065": "spelled.png")"),
                                 "keys.csb", def));
    EXPECT_EQ(def.root.name, "r");
    // -1 and 0 are the defaults, so neither "tags" nor "zz" was taken for the shorter key.
    EXPECT_EQ(def.root.tag, -1);
    EXPECT_EQ(def.root.z, 0);
    EXPECT_FALSE(def.root.cascadeOpacity);
    EXPECT_FALSE(def.root.flipX);
    EXPECT_EQ(def.root.file, "spelled.png");
    EXPECT_TRUE(warnings.messages.empty()) << warnings.all();
}

// Everything here is valid if unusual, so the parse must succeed without a single warning.
TEST(LayoutDef, ReadsJsonEscapesNumbersAndSpacing) {
    WarningCapture warnings;
    LayoutDef def;
    // A byte-order mark as some editors write it, then spacing of every kind.
    const std::string text = std::string("\xef\xbb\xbf \r\n\t{ \"root\" : {") +
                             R"("name": "a\"b\\c\/d\n\u00e9\ud83d\ude00", "position": [-0.5e1, 2E+2],
        "rotation": -0, "userString": "", "children": [ ], "extra": {"deep": [1, {"x": null}, [true, false]]}})" +
                             "} \n";
    ASSERT_TRUE(eng::parseLayout(text, "syntax.csb", def)) << warnings.all();
    EXPECT_EQ(def.root.name, "a\"b\\c/d\n\xc3\xa9\xf0\x9f\x98\x80");
    // -0.5e1 is -5 and 2E+2 is 200; the exponent may have either case and a sign.
    EXPECT_EQ(def.root.position, eng::Vec2(-5, 200));
    EXPECT_EQ(def.root.rotation, 0);
    EXPECT_TRUE(def.root.children.empty());
    EXPECT_TRUE(warnings.messages.empty()) << warnings.all();
}

TEST(LayoutDef, DropsChildrenOfAbsurdlyDeepTrees) {
    std::string text = R"({"root":)";
    // With the empty node in the middle the text describes 501 nodes, one more than the number of
    // levels opened.
    const int depth = 500;
    for (int i = 0; i < depth; ++i) text += R"({"children":[)";
    text += "{}";
    // Every array and node is closed again, so the text is valid JSON and its depth is the only
    // thing unusual about it.
    for (int i = 0; i < depth; ++i) text += "]}";
    text += "}";
    WarningCapture warnings;
    LayoutDef def;
    ASSERT_TRUE(eng::parseLayout(text, "deep.csb", def));
    // The exact limit is left open: it is enough that some nodes were dropped, that a warning says
    // so and that the file was still accepted.
    EXPECT_LT(def.nodeCount, static_cast<size_t>(depth));
    EXPECT_TRUE(warnings.saw({"deep.csb", "deeper"})) << warnings.all();
}

}  // namespace

namespace {

// Damage inside a value the layout does not use still refuses the file, and
// text that is not UTF-8 is named as such.
TEST(LayoutDef, DamageAnywhereAndBadUtf8RefuseTheFile) {
    struct Case {
        const char* what;
        std::string text;
        const char* warning;
    };
    // The bad bytes are spliced in from ordinary literals, since a raw string would pass the
    // backslash on as text. The byte ff never occurs in UTF-8, while c3 opens a two-byte sequence
    // that the closing quote cuts off.
    const Case cases[] = {
        {"a bad literal under an unknown key", R"({"root":{"editor":{"on":tru}}})", "not valid JSON"},
        {"a bad number under an unknown key", R"({"root":{"editor":[1, 01]}})", "not valid JSON"},
        {"a bad escape in an unknown key's text", R"({"root":{"note":"\x"}})", "not valid JSON"},
        {"a bad escape in a key", R"({"root":{"n\q":1}})", "not valid JSON"},
        {"a stray byte in a name", std::string(R"({"root":{"name":"a)") + "\xff" + R"("}})", "not valid UTF-8"},
        {"a cut-off sequence", std::string(R"({"root":{"name":")") + "\xc3" + R"("}})", "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        LayoutDef def;
        EXPECT_FALSE(eng::parseLayout(c.text, "damaged.csb", def)) << c.what;
        EXPECT_EQ(def.nodeCount, 0u) << c.what;
        // Exactly one message: the first damage found ends the parse, with no follow-on warnings.
        EXPECT_EQ(warnings.messages.size(), 1u) << c.what << "\n" << warnings.all();
        EXPECT_TRUE(warnings.saw({"damaged.csb", c.warning})) << c.what << "\n" << warnings.all();
    }
    // An escaped key is still the key it spells.
    LayoutDef def;
    ASSERT_TRUE(eng::parseLayout(R"({"root":{"n\u0061me":"spelled"}})", "escaped.csb", def));
    EXPECT_EQ(def.root.name, "spelled");
}

}  // namespace
