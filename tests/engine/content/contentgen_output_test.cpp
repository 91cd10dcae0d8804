// What the generator writes: each kind of output read back with the
// engine's own parsers, so a generated file is one the game can load.
#include <gtest/gtest.h>

#include <cstring>

#include "contentgen_test_util.h"
#include "engine/core/log.h"
#include "engine/layout/layout_def.h"
#include "engine/particles/particle_def.h"
#include "engine/core/file_utils.h"
#include "engine/render/png_codec.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_data.h"

namespace {

using cgtest::ScratchPack;

// A failed decode is a non-fatal EXPECT, since gtest's ASSERT macros need a void function. The
// caller then gets the picture as the decoder left it, so tests that index pixels check the size
// first where they can.
eng::DecodedPng decode(const ScratchPack& pack, const std::string& name) {
    std::string bytes = pack.read(name);
    eng::DecodedPng png;
    std::string why;
    EXPECT_TRUE(eng::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), png, why)) << name << ": " << why;
    return png;
}

// RGBA of pixel (x, yUp) of a decoded picture (y counted from the bottom).
std::array<int, 4> pixel(const eng::DecodedPng& p, int x, int yUp) {
    // Rows are stored top first, so the upward y is flipped here. In a 40x20 picture, pixel (0, 0)
    // is in row 19, at byte (19 * 40 + 0) * 4 = 3040. Nothing checks the range: x and yUp must lie
    // inside the picture.
    const uint8_t* q = &p.rgba[(static_cast<size_t>(p.height - 1 - yUp) * p.width + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

TEST(ContentGenPictures, ShapesLandWhereTheSourceSays) {
    ScratchPack pack;
    cg::Diag d;
    ASSERT_TRUE(pack.run("image a.png 40x20\n"
                         "    rect box=0,0,20,20 fill=#ff0000\n"
                         "    circle at=30,10 r=6 fill=#0000ff80\n",
                         d))
        << cgtest::joined(d);
    eng::DecodedPng p = decode(pack, "a.png");
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 20);
    EXPECT_EQ(pixel(p, 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(p, 30, 10)[2], 255);
    // Alpha 0x80 is 128. The tolerance of one leaves room for rounding when the shape is blended
    // onto the transparent ground.
    EXPECT_NEAR(pixel(p, 30, 10)[3], 128, 1);
    EXPECT_EQ(pixel(p, 38, 1)[3], 0);  // outside every shape: transparent
    // y is up: the rect's bottom-left corner is the picture's bottom-left.
    EXPECT_EQ(pixel(p, 0, 0)[0], 255);
}

TEST(ContentGenPictures, TwinsKeepSizeAndLineUp) {
    ScratchPack pack;
    cg::Diag d;
    ASSERT_TRUE(pack.run("image face.png 32x32\n"
                         "    circle at=16,16 r=14 fill=#f0c8b0\n"
                         "image face_made_up.png 32x32 from=face.png\n"
                         "    circle at=10,10 r=3 fill=#ff0000\n",
                         d))
        << cgtest::joined(d);
    eng::DecodedPng a = decode(pack, "face.png"), b = decode(pack, "face_made_up.png");
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // (22, 22) is about 8.5 from the face's centre, inside its radius of 14, and about 17 from the
    // red dot's centre, well outside its radius of 3. So this compares painted skin carried over
    // by from=, not two empty pixels.
    EXPECT_EQ(pixel(a, 22, 22), pixel(b, 22, 22));  // untouched part: identical
    EXPECT_NE(pixel(a, 10, 10), pixel(b, 10, 10));  // the made-up part differs
}

TEST(ContentGenPictures, BadPictureSourcesFailWithTheLine) {
    struct Case {
        const char* source;
        const char* expect;
    };
    // The expected text is matched as a substring of all the messages joined together. The
    // squiggle case also pins the file name and line prefix; the others pin only the wording, so
    // rewording a message means changing it here too.
    const Case cases[] = {
        {"image a.png 10x10\nimage b.png 12x10 from=a.png\n", "a twin must have the same size"},
        {"image b.png 10x10 from=nothing.png\n", "not a picture made earlier"},
        {"image a.png 10\n", "not a size in whole pixels"},
        {"image a.png 10x10\n    squiggle at=1,1\n", "test.lc:2: error: unknown drawing command 'squiggle'"},
        {"image a.png 10x10\n    circle at=1,1 r=2 fill=#zz0000\n", "is not a colour"},
        {"image a.png 10x10\n    circle at=1,1 r=2 colour=#ff0000\n", "unknown key 'colour'"},
        {"image a.png 10x10\n    figure nobody at=5,0\n", "figure needs a character"},
        {"image a.png 10x10\nimage a.png 10x10\n", "'a.png' is made twice"},
        {"image a.jpg 10x10\n", "must end in .png"},
        {"image sub/a.png 10x10\n", "not a plain file name"},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory and diagnostics, so neither files nor messages from one
        // case can satisfy the next.
        ScratchPack pack;
        cg::Diag d;
        EXPECT_FALSE(pack.run(c.source, d)) << c.source;
        EXPECT_NE(cgtest::joined(d).find(c.expect), std::string::npos) << c.source << "\n" << cgtest::joined(d);
    }
}

TEST(ContentGenFiles, RealArtIsCopiedFromBesideItsSource) {
    ScratchPack src;
    // The art goes in a subdirectory while the sources name it without one. The copy can then
    // succeed only if names are resolved against the directory of the .lc file.
    std::filesystem::create_directories(src.path("room"));
    { std::ofstream(src.path("room/real.png"), std::ios::binary) << "not really a png\n"; }
    { std::ofstream(src.path("room/art.lc")) << "file real.png\nfile other.png from=real.png\n"; }
    { std::ofstream(src.path("room/gone.lc")) << "file real.png\nfile gone.png\n"; }
    // Goes through parseSourceFile and a Generator directly instead of ScratchPack::run, because
    // the lookup under test depends on where the source file really is on disk. Inputs come from
    // src and outputs go to the pack passed in, so a file found there was written by the
    // generator.
    auto generate = [&](const char* source, ScratchPack& pack, cg::Diag& d) {
        d.setEcho(false);
        cg::GenOptions opt;
        opt.outDir = pack.path();
        cg::Generator gen(opt, d);
        std::vector<cg::Entry> entries;
        EXPECT_TRUE(cg::parseSourceFile(src.path(source), entries, d));
        return gen.run(entries);
    };
    ScratchPack pack;
    cg::Diag d;
    EXPECT_TRUE(generate("room/art.lc", pack, d)) << cgtest::joined(d);
    // The content is deliberately no picture: matching bytes show that a file entry copies its
    // input without decoding it.
    EXPECT_EQ(pack.read("real.png"), "not really a png\n");
    // With from=, the entry's own name is the output and from= names the input, so one piece of
    // art can be written under two names.
    EXPECT_EQ(pack.read("other.png"), "not really a png\n");

    ScratchPack failed;
    cg::Diag bad;
    EXPECT_FALSE(generate("room/gone.lc", failed, bad));
    // The error must point at the second line of gone.lc, the entry whose art is absent, and not
    // at the source as a whole.
    EXPECT_NE(cgtest::joined(bad).find("gone.lc:2: error: file gone.png: cannot read"), std::string::npos)
        << cgtest::joined(bad);
    // real.png exists and its entry comes first, yet it must not appear: one unreadable input
    // holds back the whole source's output.
    EXPECT_FALSE(failed.exists("real.png"));
}

TEST(ContentGenLayouts, TheEngineReadsTheTreeBack) {
    ScratchPack pack;
    cg::Diag d;
    // Indentation makes the tree: center has four children (bg, spots, shade, bar), and a and b
    // sit one level deeper under spots. The values differ from node to node, so a property written
    // to the wrong node shows up below.
    ASSERT_TRUE(pack.run("layout l.csb sheets=s.plist\n"
                         "    node center size=768,1024\n"
                         "        sprite bg file=bg.png at=384,512 z=-1\n"
                         "        node spots visible=no tag=7\n"
                         "            node a at=10,20\n"
                         "            node b at=30,40 userInt=3 userString=\"x y\"\n"
                         "        colorLayer shade size=100,50 color=#102030 opacity=128\n"
                         "        loadingBar bar file=bar.png percent=40 direction=right scale=2,3 rot=45\n",
                         d))
        << cgtest::joined(d);
    eng::LayoutDef def;
    ASSERT_TRUE(eng::parseLayout(pack.read("l.csb"), "l.csb", def));
    ASSERT_EQ(def.sheets, std::vector<std::string>{"s.plist"});
    const eng::LayoutNodeDef& root = def.root;
    EXPECT_EQ(root.name, "center");
    EXPECT_EQ(root.size.width, 768);
    // Fatal on purpose, because the checks below index children 0 to 3 directly.
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.children[0].type, eng::LayoutNodeType::Sprite);
    EXPECT_EQ(root.children[0].file, "bg.png");
    EXPECT_EQ(root.children[0].z, -1);
    const eng::LayoutNodeDef& spots = root.children[1];
    EXPECT_FALSE(spots.visible);
    EXPECT_EQ(spots.tag, 7);
    ASSERT_EQ(spots.children.size(), 2u);
    EXPECT_EQ(spots.children[1].name, "b");
    EXPECT_EQ(spots.children[1].position.x, 30);
    EXPECT_EQ(spots.children[1].userInt, 3);
    // The quotes only group the value in the source; they must not reach the engine, while the
    // space inside must.
    EXPECT_EQ(spots.children[1].userString, "x y");
    EXPECT_EQ(root.children[2].type, eng::LayoutNodeType::ColorLayer);
    // Green is the middle byte of #102030, so this catches a colour written with its channels in
    // the wrong order more surely than a grey would.
    EXPECT_EQ(root.children[2].color.g, 0x20);
    EXPECT_EQ(root.children[2].opacity, 128);
    const eng::LayoutNodeDef& bar = root.children[3];
    EXPECT_EQ(bar.type, eng::LayoutNodeType::LoadingBar);
    EXPECT_FLOAT_EQ(bar.percent, 40);
    EXPECT_EQ(bar.direction, eng::LayoutBarDirection::Right);
    // scale=2,3 is a pair with x first, so the y scale is 3. Unequal numbers make a swapped or
    // single shared scale fail.
    EXPECT_FLOAT_EQ(bar.scaleY, 3);
    EXPECT_FLOAT_EQ(bar.rotation, 45);
}

TEST(ContentGenLayouts, BadLayoutSourcesFail) {
    // Each source has one mistake that must be refused, not skipped: a misspelt key or a file= on
    // a plain node is an error, never silently ignored. The tag 1e12 is far above the 2147483647
    // that a 32-bit int holds, and it has to be reported, not wrapped to another number.
    const std::pair<const char*, const char*> cases[] = {
        {"layout l.csb\n    sprite s\n", "needs file= or frame="},
        {"layout l.csb\n    node a\n    node b\n", "exactly one root node"},
        {"layout l.json\n    node a\n", "ending in .csb"},
        {"layout l.csb\n    node a posiiton=1,2\n", "unknown key 'posiiton'"},
        {"layout l.csb\n    button a\n", "unknown layout node type 'button'"},
        {"layout l.csb\n    node a file=x.png\n", "only belongs to sprites"},
        {"layout l.csb\n    node a tag=1e12\n", "is not a whole number"},
    };
    for (const auto& [src, expect] : cases) {
        ScratchPack pack;
        cg::Diag d;
        EXPECT_FALSE(pack.run(src, d)) << src;
        EXPECT_NE(cgtest::joined(d).find(expect), std::string::npos) << src << "\n" << cgtest::joined(d);
        EXPECT_FALSE(pack.exists("l.csb")) << "a failed layout must not be written";
    }
}

TEST(ContentGenLayouts, TreesDeeperThanTheEngineLoadsAreRefused) {
    // Builds a single chain in which node n0 is the root at depth 0 and each later node is
    // indented four spaces more. nested(2) gives n0, n1 and n2, so a given depth means depth + 1
    // nodes.
    auto nested = [](int depth) {
        std::string src = "layout l.csb\n";
        for (int i = 0; i <= depth; ++i) src += std::string(4 * (i + 1), ' ') + "node n" + std::to_string(i) + "\n";
        return src;
    };
    ScratchPack pack;
    cg::Diag ok;
    // The limit itself must still be accepted. Together with the run one level deeper below, this
    // fixes the exact boundary and ties the generator to the engine's own constant.
    EXPECT_TRUE(pack.run(nested(eng::kMaxLayoutDepth), ok)) << cgtest::joined(ok);
    ScratchPack deeper;
    cg::Diag d;
    EXPECT_FALSE(deeper.run(nested(eng::kMaxLayoutDepth + 1), d));
    EXPECT_NE(cgtest::joined(d).find("test.lc:" + std::to_string(eng::kMaxLayoutDepth + 3) + ": error: layout nodes nest deeper"),
              std::string::npos)
        << cgtest::joined(d);
    EXPECT_FALSE(deeper.exists("l.csb"));
}

TEST(ContentGenFiles, ASourceWithAnErrorWritesNothing) {
    ScratchPack pack;
    cg::Diag d;
    EXPECT_FALSE(pack.run("image good.png 4x4\n"
                          "layout l.csb\n    node root\n"
                          "image bad.png 4x\n",
                          d));
    EXPECT_NE(cgtest::joined(d).find("test.lc:4: error"), std::string::npos) << cgtest::joined(d);
    EXPECT_FALSE(pack.exists("good.png"));
    EXPECT_FALSE(pack.exists("l.csb"));
    EXPECT_NE(cgtest::joined(d).find("nothing written for test.lc"), std::string::npos) << cgtest::joined(d);
}

// Loading takes two steps that must go in this order: the atlas is read first, because the
// skeleton's JSON is parsed against it. The fixture holds the atlas reference so that it lives
// through the test body and its pages and regions can be inspected. A second load replaces it.
class ContentGenSkeletons : public ::testing::Test {
protected:
    // Loads the generated files with the engine's parsers.
    eng::SkeletonData* load(ScratchPack& pack, const std::string& name) {
        atlas_ = eng::Atlas::createFromText(pack.read(name + ".atlas"), name + ".atlas");
        // The scale of 1 keeps the engine's numbers equal to those in the source, so tests can
        // compare positions directly.
        return eng::SkeletonData::createFromJson(pack.read(name + ".json"), atlas_.get(), 1.0f, name);
    }
    eng::Ref<eng::Atlas> atlas_;
};

TEST_F(ContentGenSkeletons, HandMadePartsAnimationsAndAtlas) {
    ScratchPack pack;
    cg::Diag d;
    // The source never declares the bone root, yet the body slot hangs from it and a track may
    // name it: the generator supplies it. Part red is defined twice, once for the default skin on
    // both hands and once for the skin blue on one hand with a region of its own.
    ASSERT_TRUE(pack.run("skeleton deco\n"
                         "    bone arm at=10,20\n"
                         "    slot body bone=root\n"
                         "    slot hand bone=arm attachment=red\n"
                         "    slot hand2 bone=arm attachment=red\n"
                         "    part body size=20x10 at=10,5\n"
                         "        fill #00ff00\n"
                         "    part red slot=hand,hand2 size=6x6 at=0,3\n"
                         "        fill #ff0000\n"
                         "    part red slot=hand skin=blue region=hand_blue size=6x6 at=0,3\n"
                         "        fill #0000ff\n"
                         "    animation wave duration=2\n"
                         "        rotate arm 0,0 1,30 2,0\n"
                         "        move arm 0,0,0 1,0,5\n"
                         "        show hand 0,red 1.5,none\n"
                         "        color body 0,#ffffffff 1,#ff000080\n",
                         d))
        << cgtest::joined(d);
    eng::SkeletonData* data = load(pack, "deco");
    ASSERT_NE(data, nullptr);
    // The supplied root takes index 0, so the first declared bone gets index 1 and has 0 as its
    // parent.
    EXPECT_EQ(data->findBoneIndex("arm"), 1);
    EXPECT_EQ(data->getBones()[1].parent, 0);
    EXPECT_FLOAT_EQ(data->getBones()[1].y, 20);
    ASSERT_NE(data->findAnimation("wave"), nullptr);
    EXPECT_FLOAT_EQ(data->findAnimation("wave")->getDuration(), 2);
    const eng::Skin* blue = data->findSkin("blue");
    ASSERT_NE(blue, nullptr);
    // The blue skin keeps the attachment name red and changes only the region behind it. That lets
    // the slot's attachment=red and the key 0,red in the animation work under either skin.
    EXPECT_EQ(blue->getAttachment(data->findSlotIndex("hand"), "red")->getRegionName(), "hand_blue");
    // One picture dresses both hands.
    EXPECT_NE(data->getDefaultSkin()->getAttachment(data->findSlotIndex("hand2"), "red"), nullptr);
    // Every region names a rectangle of the page holding its picture.
    ASSERT_EQ(atlas_->getPages().size(), 1u);
    EXPECT_EQ(atlas_->getPages()[0].file, "deco.png");
    eng::DecodedPng page = decode(pack, "deco.png");
    struct Want {
        const char* region;
        int r, g, b;
    };
    // The three fills are pure and distinct colours, so a region that points at another part's
    // rectangle gives the wrong colour.
    for (const Want& w : {Want{"body", 0, 255, 0}, Want{"red", 255, 0, 0}, Want{"hand_blue", 0, 0, 255}}) {
        const eng::AtlasRegion* reg = atlas_->findRegion(w.region);
        ASSERT_NE(reg, nullptr) << w.region;
        // Atlas regions count y from the top of the page while pixel() counts from the bottom,
        // hence the flip in the call. With y = 4, height 10 and a page 32 high, the centre is 9
        // down, passed as 32 - 1 - 9 = 22, which pixel() turns back into row 9. The centre also
        // keeps clear of the part's edges.
        int cx = reg->x + reg->width / 2, cyDown = reg->y + reg->height / 2;
        auto px = pixel(page, cx, page.height - 1 - cyDown);
        EXPECT_EQ(px, (std::array<int, 4>{w.r, w.g, w.b, 255})) << w.region;
    }
}

TEST_F(ContentGenSkeletons, FigureRigHasPartsFacesAndMotions) {
    ScratchPack pack;
    cg::Diag d;
    // There are no bones, slots or parts here: the figure entry alone must produce all that is
    // looked up below, and the motion entries must produce the keys of each animation.
    ASSERT_TRUE(pack.run("skeleton Ann\n"
                         "    figure ann height=400 at=100,0\n"
                         "    animation daiji\n"
                         "        motion idle\n"
                         "    animation gaoxing\n"
                         "        motion happy speed=2\n",
                         d))
        << cgtest::joined(d);
    eng::SkeletonData* data = load(pack, "Ann");
    ASSERT_NE(data, nullptr);
    // These names are what the generated rig offers to other content, so renaming a slot in the
    // generator breaks this list. A negative index means that the slot was not found.
    for (const char* slot : {"hair_back", "leg_l", "leg_r", "body", "arm_l", "arm_r", "head", "face", "hair"})
        EXPECT_GE(data->findSlotIndex(slot), 0) << slot;
    int face = data->findSlotIndex("face");
    // All expressions are attachments of the one face slot, so changing the expression means
    // switching that slot's attachment and leaves the other slots alone.
    for (const char* att : {"face", "face_happy", "face_sad", "face_blink", "face_talk"})
        EXPECT_NE(data->getDefaultSkin()->getAttachment(face, att), nullptr) << att;
    // The feet stand at the given point: the hip is 0.45 of the height up.
    const eng::BoneData& hip = data->getBones()[data->findBoneIndex("hip")];
    EXPECT_FLOAT_EQ(hip.x, 100);
    // With height=400 and the feet at y = 0, the hip is at 0 + 0.45 * 400 = 180.
    EXPECT_FLOAT_EQ(hip.y, 180);
    EXPECT_FLOAT_EQ(data->findAnimation("daiji")->getDuration(), 2.4f);
    // This length includes speed=2, so the check fails if either the happy motion's own length or
    // the way speed scales it changes.
    EXPECT_FLOAT_EQ(data->findAnimation("gaoxing")->getDuration(), 0.6f);
}

TEST_F(ContentGenSkeletons, BrokenReferencesFail) {
    // A reference must resolve within the same skeleton, and a parent bone must be declared before
    // its child. Key times may not decrease either: in the rotate case the second key is at 0
    // after one at 1.
    const std::pair<const char*, const char*> cases[] = {
        {"skeleton s\n    slot a bone=nobone\n    part a size=2x2\n", "slot a: no bone nobone"},
        {"skeleton s\n    bone b parent=later\n    slot a\n    part a size=2x2\n", "parent later is not an earlier bone"},
        {"skeleton s\n    slot a attachment=x\n    part a size=2x2\n", "shows 'x', which no part provides"},
        {"skeleton s\n    slot a\n    part a size=2x2\n    animation m\n        rotate ghost 0,1\n", "no bone ghost"},
        {"skeleton s\n    slot a\n    part a size=2x2\n    animation m\n        rotate root 1,1 0,2\n", "times must not go back"},
        {"skeleton s\n    slot a\n    part a size=2x2\n    animation m\n        motion idle\n", "motion needs a figure"},
        {"skeleton s\n    figure ann\n    animation m\n        motion moonwalk\n", "unknown motion 'moonwalk'"},
        {"skeleton s.json\n", "bare name"},
        {"skeleton s\n", "has no parts"},
    };
    for (const auto& [src, expect] : cases) {
        ScratchPack pack;
        cg::Diag d;
        EXPECT_FALSE(pack.run(src, d)) << src;
        EXPECT_NE(cgtest::joined(d).find(expect), std::string::npos) << src << "\n" << cgtest::joined(d);
    }
}

TEST(ContentGenSheets, TheEngineFindsEveryFrameOnItsPicture) {
    ScratchPack pack;
    cg::Diag d;
    // The second name holds characters that XML reserves. They must be escaped in the plist and
    // come back unchanged, since the engine looks the frame up by its exact name.
    ASSERT_TRUE(pack.run("sheet icons_test_sheet.plist\n"
                         "    image icon_red.png 30x20\n"
                         "        fill #ff0000\n"
                         "    image icon_<b>&blue.png 12x40\n"  // XML's own characters in a name
                         "        fill #0000ff\n",
                         d))
        << cgtest::joined(d);
    // The search paths and the frame cache are shared by the whole process. The old paths are kept
    // here and put back after the frames are removed, so later tests don't see this pack.
    auto saved = eng::FileUtils::getSearchPaths();
    eng::FileUtils::setSearchPaths({pack.path()});
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
    EXPECT_TRUE(cache->addSpriteFramesWithFile("icons_test_sheet.plist"));
    // The sheet's picture takes the plist's name with .png in place of the extension.
    eng::DecodedPng page = decode(pack, "icons_test_sheet.png");
    struct Want {
        const char* frame;
        float w, h;
        int r, b;
    };
    for (const Want& want : {Want{"icon_red.png", 30, 20, 255, 0}, Want{"icon_<b>&blue.png", 12, 40, 0, 255}}) {
        eng::SpriteFrame* f = cache->findSpriteFrame(want.frame);
        ASSERT_NE(f, nullptr) << want.frame;
        EXPECT_EQ(f->getOriginalSize().width, want.w);
        EXPECT_EQ(f->getOriginalSize().height, want.h);
        const eng::Rect& rc = f->getRect();
        // The frame's rectangle is measured from the top of the page, so its centre is flipped for
        // pixel(). A 20 high frame at y = 2 on a page 64 high has its centre 12 down, which is 64
        // - 1 - 12 = 51 up.
        auto px = pixel(page, int(rc.origin.x + rc.size.width / 2), page.height - 1 - int(rc.origin.y + rc.size.height / 2));
        EXPECT_EQ(px[0], want.r) << want.frame;
        EXPECT_EQ(px[2], want.b) << want.frame;
    }
    cache->removeSpriteFramesFromFile("icons_test_sheet.plist");
    eng::FileUtils::setSearchPaths(saved);

    ScratchPack bad;
    cg::Diag d2;
    // Two separate mistakes in one source, a repeated frame and a drawing command directly under
    // the sheet. Both messages are expected, so checking has to go on after the first error.
    EXPECT_FALSE(bad.run("sheet s.plist\n    image a.png 4x4\n    image a.png 4x4\n    rect at=1,1 size=1,1\n", d2));
    EXPECT_NE(cgtest::joined(d2).find("frame a.png is in the sheet twice"), std::string::npos) << cgtest::joined(d2);
    EXPECT_NE(cgtest::joined(d2).find("holds image entries"), std::string::npos);
}

TEST(ContentGenParticles, TheEngineReadsTheValues) {
    ScratchPack pack;
    cg::Diag d;
    // The two string pieces join into one source line: all the particle settings are keys of a
    // single entry.
    ASSERT_TRUE(pack.run("particles p.plist texture=star.png duration=0.5 maxParticles=40 startSize=24 "
                         "startColor=#ff000080 gravity=0,-150 emitterMode=radius endRadius=200 blend=additive\n",
                         d))
        << cgtest::joined(d);
    eng::ParticleDef def;
    ASSERT_TRUE(eng::parseParticleDef(pack.read("p.plist"), "p.plist", def));
    EXPECT_EQ(def.texture, "star.png");
    EXPECT_FLOAT_EQ(def.duration, 0.5f);
    EXPECT_EQ(def.maxParticles, 40);
    EXPECT_FLOAT_EQ(def.startSize, 24);
    EXPECT_FLOAT_EQ(def.startColor.r, 1);
    // Source colours are bytes and the engine's are fractions of one: 0x80 becomes 128 / 255,
    // about 0.502. The tolerance covers digits lost when the number is written as text.
    EXPECT_NEAR(def.startColor.a, 128 / 255.f, 1e-4);
    EXPECT_FLOAT_EQ(def.gravity.y, -150);
    EXPECT_FLOAT_EQ(def.endRadius, 200);

    ScratchPack bad;
    cg::Diag d2;
    // A misspelt key and a value of the wrong kind on the same line must each get a message of
    // their own.
    EXPECT_FALSE(bad.run("particles p.plist startSise=3 life=long\n", d2));
    EXPECT_NE(cgtest::joined(d2).find("unknown particle key 'startSise'"), std::string::npos);
    EXPECT_NE(cgtest::joined(d2).find("life=long is not a number"), std::string::npos);
}

// What the audio tests need from a WAV file. All zeros means that nothing readable was found. The
// sample count covers all channels together, so it equals rate times seconds only for mono sound.
struct Wav {
    int rate = 0, bits = 0, channels = 0;
    size_t samples = 0;
};

Wav readWav(const std::string& b) {
    Wav w;
    // compare() gives nonzero for a mismatch, so this rejects anything that lacks either tag. 44
    // bytes is the 12 byte RIFF header, a format chunk of 8 + 16 and the 8 byte header of the data
    // chunk.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE")) return w;
    // WAV numbers are little-endian. The uint8_t casts matter where char is signed: without them a
    // byte of 0x80 or more would turn negative and spoil the upper bits. The bytes 0x22 0x56 give
    // 0x5622, which is 22050.
    auto u16 = [&](size_t o) { return int(uint8_t(b[o])) | int(uint8_t(b[o + 1])) << 8; };
    auto u32 = [&](size_t o) { return size_t(u16(o)) | size_t(u16(o + 2)) << 16; };
    // Walk the chunks (espeak-ng's files carry the same two chunks).
    for (size_t o = 12; o + 8 <= b.size(); o += 8 + u32(o + 4)) {
        if (!b.compare(o, 4, "fmt ")) {
            w.channels = u16(o + 10);
            w.rate = int(u32(o + 12));
            w.bits = u16(o + 22);
        } else if (!b.compare(o, 4, "data")) {
            // A declared length beyond the end of the file is cut to the bytes really there, so
            // the count reflects sound that exists. The loop condition keeps the subtraction from
            // going below zero.
            size_t len = std::min(u32(o + 4), b.size() - o - 8);
            // Relies on the format chunk coming before the data; otherwise bits is still 0 and so
            // is the count. At 16 bits, 13230 bytes make 6615 samples.
            w.samples = w.bits ? len / (w.bits / 8) : 0;
        }
    }
    return w;
}

TEST(ContentGenAudio, SoundsAndTunesAreWavOfTheirLength) {
    ScratchPack pack;
    cg::Diag d;
    // The outputs are named .mp3 but hold WAV data, which is why readWav can open them.
    ASSERT_TRUE(pack.run("sound click.mp3\n"
                         "    tone at=0 len=0.1 freq=440\n"
                         "    noise at=0.2 len=0.1\n"
                         "music tune.mp3 tempo=120\n"
                         "    track notes=\"C4 E4:2 | r G4+B4\"\n",
                         d))
        << cgtest::joined(d);
    Wav s = readWav(pack.read("click.mp3"));
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.bits, 16);
    EXPECT_EQ(s.channels, 1);
    // The length runs to the end of the last sound, 0.2 + 0.1 = 0.3 seconds or 6615 samples, with
    // the gap after the tone included.
    EXPECT_NEAR(double(s.samples), 0.3 * 22050, 2);
    Wav m = readWav(pack.read("tune.mp3"));
    // C4 takes one beat, E4:2 two, the rest r one, and the chord G4+B4 one in all; the bar line
    // takes no time.
    EXPECT_NEAR(double(m.samples), 5 * 0.5 * 22050, 2);  // five beats at 120 per minute

    const std::pair<const char*, const char*> cases[] = {
        {"music t.mp3\n    track notes=\"C4 H4\"\n", "'H4' is not a note"},
        {"music t.mp3\n    track notes=\"C4:zero\"\n", "bad length in 'C4:zero'"},
        {"sound s.mp3\n    tone len=0.1 wave=pulse\n", "wave=pulse is not"},
        {"sound s.mp3\n", "has no tone or noise"},
        {"sound s.ogg\n    tone len=0.1\n", "ending in .mp3 or .wav"},
    };
    for (const auto& [src, expect] : cases) {
        ScratchPack bad;
        cg::Diag d2;
        EXPECT_FALSE(bad.run(src, d2)) << src;
        EXPECT_NE(cgtest::joined(d2).find(expect), std::string::npos) << src << "\n" << cgtest::joined(d2);
    }
}

TEST(ContentGenAudio, VoicesFallBackToTonesAndSaySoOnce) {
    ScratchPack pack;
    cg::Diag d;
    // The last argument is a path to a speech program that does not exist, which forces the
    // fallback whatever is installed on the machine. The run must still succeed, so the missing
    // program is a notice and not an error.
    ASSERT_TRUE(pack.run("voice a.mp3 speaker=ann \"Ann: hello there\"\n"
                         "voice b.mp3 speaker=bob \"Bob: hi\"\n",
                         d, "/nonexistent/espeak-ng"))
        << cgtest::joined(d);
    for (const char* f : {"a.mp3", "b.mp3"}) {
        Wav w = readWav(pack.read(f));
        EXPECT_EQ(w.rate, 22050) << f;
        // A thousand samples are about 45 milliseconds, enough to tell a made line from an empty
        // file without fixing its exact length.
        EXPECT_GT(w.samples, 1000u) << f;
    }
    size_t said = 0;
    // Each comparison adds 0 or 1, so this counts the messages with the notice. Two voice lines
    // must produce it once between them.
    for (const auto& m : d.messages()) said += m.find("not found; voice lines are made as tones") != std::string::npos;
    EXPECT_EQ(said, 1u);

    ScratchPack bad;
    cg::Diag d2;
    // The fallback does not excuse a bad speaker: the name is checked even when no speech program
    // can be run.
    EXPECT_FALSE(bad.run("voice a.mp3 speaker=carol \"who?\"\n", d2, "/nonexistent/espeak-ng"));
    EXPECT_NE(cgtest::joined(d2).find("speaker=carol is not a character"), std::string::npos);
}

}  // namespace
