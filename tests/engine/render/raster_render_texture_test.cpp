// Render textures (off-screen capture) and clipping nodes, through real nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/clipping_node.h"
#include "engine/render/image.h"
#include "engine/render/raster_kernels.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace {

using eng::Affine;
using eng::Color4B;
using eng::Ref;
using eng::Renderer;
using eng::Vec2;
using eng::raster::packRGBA;

// A w x h texture whose pixel (x, y) (y from the top) is given by f.
template <class F>
Ref<eng::Texture2D> patternTexture(int w, int h, F f) {
    // Rows run from the top and x runs fastest, so pixel (x, y) starts at byte (y * w + x) * 4.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = f(x, y);
            bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
        }
    return eng::Texture2D::createWithData(bytes.data(), w, h);
}

// Anchoring at the lower left corner makes the position that corner, so the tests can work out the
// covered pixels by adding the texture size to x and y.
Ref<eng::Sprite> spriteAt(eng::Texture2D* t, float x, float y) {
    Ref<eng::Sprite> s = eng::Sprite::createWithTexture(t);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(x, y);
    return s;
}

class RenderTextureTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so `soft` still holds its own reference
    // while the pool is drained.
    void TearDown() override { eng::drainAutoreleasePool(); }
    // Alpha grows by 50 a column, from 0 at x = 0 to 250 at x = 5, so blending, premultiplying and
    // a fully transparent column are all covered. Red peaks at 200 and green at 180, so every
    // channel fits a byte.
    Ref<eng::Texture2D> soft = patternTexture(6, 4, [](int x, int y) {
        return Color4B(static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y), 200, static_cast<uint8_t>(x == 0 ? 0 : 50 * x));
    });
};

TEST_F(RenderTextureTest, CaptureEqualsTheScreenAndReadsBackStraight) {
    // A small tree: a parent offset in the world, a rotated, tinted child.
    Ref<eng::Node> world = eng::Node::create();
    world->setPosition(3, 2);
    Ref<eng::Sprite> a = spriteAt(soft.get(), 1, 1);
    Ref<eng::Sprite> b = spriteAt(soft.get(), 8, 4);
    b->setRotation(30);
    b->setColor(eng::Color3B(255, 128, 0));
    b->setOpacity(200);
    world->addChild(a.get());
    world->addChild(b.get());

    Renderer screen(20, 14);
    screen.clear(Color4B(10, 20, 30, 255));
    world->visit(screen, Affine::identity());

    Ref<eng::RenderTexture> rt = eng::RenderTexture::create(20, 14);
    // The clear colour must be the one given to the screen: the sprites are translucent, so the
    // background shows through in the compared bytes.
    rt->beginWithClear(Color4B(10, 20, 30, 255));
    rt->renderNode(world.get());
    rt->end();
    const uint32_t* shot = rt->getTexture()->premultipliedPixels();
    const uint32_t* seen = screen.getPixels();
    EXPECT_EQ(std::vector<uint32_t>(shot, shot + 20 * 14), std::vector<uint32_t>(seen, seen + 20 * 14));

    // renderNode uses the world transform: the child alone lands where it
    // does inside the tree.
    Ref<eng::RenderTexture> one = eng::RenderTexture::create(20, 14);
    one->begin();
    one->renderNode(a.get());
    one->end();
    // a covers world x 4..10, y 3..7: target rows 14-7 .. 14-3.
    EXPECT_NE(one->getTexture()->premultipliedPixels()[7 * 20 + 6], 0u);
    // Row 7 is the top row of a. Column 6 is its texel 6 - 4 = 2, of alpha 100, so it leaves a
    // mark; column 2 lies left of a's edge at x = 4 and stays zero.
    EXPECT_EQ(one->getTexture()->premultipliedPixels()[7 * 20 + 2], 0u);

    // Straight-alpha readback of a transparent target: a 1:1 copy of the
    // texture gives back the source bytes (alpha 0 reads as all zero).
    Ref<eng::RenderTexture> copy = eng::RenderTexture::create(6, 4);
    copy->begin();
    copy->renderNode(spriteAt(soft.get(), 0, 0).get());
    copy->end();
    Ref<eng::Image> image = copy->newImage();
    ASSERT_EQ(image->getWidth(), 6);
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 6; ++x) {
            const uint8_t* p = image->getData() + (y * 6 + x) * 4;
            EXPECT_EQ(p[3], 50 * x) << x << "," << y;
            // Alpha is exact, but colour is rounded when premultiplied and again when divided
            // back. At alpha 50 one stored step is worth 255 / 50, about 5, so up to half of that
            // can be lost: red 40 is stored as 8 and reads back as about 41.
            EXPECT_NEAR(p[0], 40 * x, 3) << x << "," << y;
            EXPECT_NEAR(p[1], 60 * y, 3) << x << "," << y;
        }
    // The source pixel here has blue 200 under alpha 0. Both terms are unsigned bytes, so a zero
    // sum means that red and alpha are each zero.
    EXPECT_EQ(image->getData()[0] + image->getData()[3], 0);
}

TEST_F(RenderTextureTest, ShownAsASpriteAndRedrawnWithoutDisturbingRecordedDraws) {
    Ref<eng::RenderTexture> rt = eng::RenderTexture::create(4, 2);
    rt->clear(Color4B(255, 0, 0, 255));
    // The render texture node shows its picture centred on its position.
    rt->setPosition(5, 3);
    Renderer screen(10, 6);
    // A 4 x 2 picture centred on (5, 3) covers x 3..7 and y 2..4, which is columns 3 to 6 of rows
    // 2 and 3. The four checks sit just inside and just outside its left and right edges.
    rt->visit(screen, Affine::identity());
    EXPECT_EQ(screen.getPixel(3, 2), packRGBA(255, 0, 0, 255));
    EXPECT_EQ(screen.getPixel(6, 3), packRGBA(255, 0, 0, 255));
    EXPECT_EQ(screen.getPixel(2, 2), 0u);
    EXPECT_EQ(screen.getPixel(7, 3), 0u);

    // A draw recorded before the target is redrawn keeps the old picture;
    // a draw recorded after shows the new one.
    Renderer later(10, 6);
    rt->visit(later, Affine::identity());
    // No pixel of `later` has been read yet, so the first draw may still be only recorded when the
    // target's contents change under it.
    rt->beginWithClear(Color4B(0, 0, 255, 255));
    rt->end();
    rt->setPosition(5, 5);
    rt->visit(later, Affine::identity());
    EXPECT_EQ(later.getPixel(3, 2), packRGBA(255, 0, 0, 255));  // rows 2-3: the first draw
    EXPECT_EQ(later.getPixel(3, 0), packRGBA(0, 0, 255, 255));  // rows 0-1: the second
}

TEST_F(RenderTextureTest, SavesPngAndRejectsBadUse) {
    Ref<eng::RenderTexture> rt = eng::RenderTexture::create(6, 4);
    rt->begin();
    rt->renderNode(spriteAt(soft.get(), 0, 0).get());
    rt->end();
    char dir[] = "/tmp/lumora_rt_XXXXXX";
    // mkdtemp writes the generated name over the X's, so `dir` has to be a writable array and not
    // a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/capture.png";
    ASSERT_TRUE(rt->saveToFile(path));
    Ref<eng::Image> back = eng::Image::createFromFile(path);
    Ref<eng::Image> expected = rt->newImage();
    ASSERT_EQ(back->getWidth(), 6);
    // PNG is lossless and both sides are straight-alpha images, so the bytes must match exactly,
    // with no tolerance.
    EXPECT_EQ(back->pixels(), expected->pixels());
    std::remove(path.c_str());
    // rmdir removes only an empty directory, so the file has to go first.
    rmdir(dir);

    // The counter is read as a difference because earlier tests in the same process may already
    // have raised it.
    int warnings = eng::warningCount();
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    Ref<eng::RenderTexture> empty = eng::RenderTexture::create(0, 5);
    EXPECT_FALSE(empty->saveToFile("/tmp/never-written.png"));
    rt->renderNode(spriteAt(soft.get(), 0, 0).get());  // outside begin/end
    rt->end();                                         // without begin
    rt->begin();
    rt->renderNode(nullptr);
    rt->renderNode(rt.get());
    rt->end();
    eng::setLogSink(nullptr);
    // One for each misused call: creating the 0 x 5 target, saving it, drawing outside begin/end,
    // ending without begin, drawing null and drawing the target into itself. Only the sum is
    // checked, so a new warning on any of these paths changes the number.
    EXPECT_EQ(eng::warningCount() - warnings, 6);
    EXPECT_EQ(empty->getPixelsWide(), 0);
    EXPECT_EQ(access("/tmp/never-written.png", F_OK), -1);
}

TEST_F(RenderTextureTest, ClippingNodeThresholdInvertedNestedAndEmpty) {
    // Stencil: a 6x1 row of alphas 0, 51, 102, 153, 204, 255 at x 0..5.
    Ref<eng::Texture2D> ramp = patternTexture(6, 1, [](int x, int) {
        return Color4B(255, 255, 255, static_cast<uint8_t>(51 * x));
    });
    Ref<eng::Texture2D> red = patternTexture(1, 1, [](int, int) { return Color4B(255, 0, 0, 255); });
    // Opaque red stretched over the whole 6-pixel row, so any gap in the result comes from the
    // clipping. Each call builds a new sprite, giving every clipping node its own child.
    auto content = [&] {
        Ref<eng::Sprite> s = spriteAt(red.get(), 0, 0);
        s->setScale(6, 1);
        return s;
    };
    struct Case {
        const char* name;
        bool stencil;
        bool visibleStencil;
        float threshold;
        bool inverted;
        const char* expected;
    };
    // With 0.5 the limit falls between the ramp's 102 and 153, so x = 3 is the first pixel kept.
    // With 0.05 it is about 13, which drops only the alpha 0 column. At 1.0 even that column
    // counts as part of the shape.
    const Case cases[] = {
        {"threshold 0.5 keeps alpha above 127", true, true, 0.5f, false, "...###"},
        {"inverted", true, true, 0.5f, true, "###..."},
        {"threshold 0.05", true, true, 0.05f, false, ".#####"},
        {"default threshold: the stencil's whole shape", true, true, 1.0f, false, "######"},
        {"no stencil draws nothing", false, true, 1.0f, false, "......"},
        {"no stencil, inverted, draws all", false, true, 1.0f, true, "######"},
        {"hidden stencil draws nothing", true, false, 0.5f, false, "......"},
    };
    for (const Case& c : cases) {
        Ref<eng::ClippingNode> clip = eng::ClippingNode::create();
        if (c.stencil) {
            Ref<eng::Sprite> st = spriteAt(ramp.get(), 0, 0);
            st->setVisible(c.visibleStencil);
            clip->setStencil(st.get());
        }
        clip->setAlphaThreshold(c.threshold);
        clip->setInverted(c.inverted);
        clip->addChild(content().get());
        Renderer r(6, 1);
        clip->visit(r, Affine::identity());
        std::string got;
        for (int x = 0; x < 6; ++x) got += r.getPixel(x, 0) ? '#' : '.';
        EXPECT_EQ(got, c.expected) << c.name;
        // The stencil level must be back at zero on every path, including those without a stencil,
        // or later draws would stay clipped.
        EXPECT_EQ(r.getStencilDepth(), 0) << c.name;
    }

    // Nested: the outer keeps x >= 3 (alpha > 0.5), the inner, inverted,
    // removes the stencil covering x = 4.
    Ref<eng::ClippingNode> outer = eng::ClippingNode::create(spriteAt(ramp.get(), 0, 0).get());
    outer->setAlphaThreshold(0.5f);
    // The red texture is a single pixel, so this stencil covers x = 4 alone and its inversion
    // leaves everything else.
    Ref<eng::ClippingNode> inner = eng::ClippingNode::create(spriteAt(red.get(), 4, 0).get());
    inner->setInverted(true);
    inner->addChild(content().get());
    outer->addChild(inner.get());
    Renderer r(6, 1);
    outer->visit(r, Affine::identity());
    std::string got;
    for (int x = 0; x < 6; ++x) got += r.getPixel(x, 0) ? '#' : '.';
    // The outer node leaves 3, 4 and 5, the inner one takes away 4, and 3 and 5 remain.
    EXPECT_EQ(got, "...#.#");
}

}  // namespace
