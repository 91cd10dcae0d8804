// A content file that exists but cannot be read is a missing asset too,
// recorded as damaged under its own name, whichever loader met it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/asset_misses.h"
#include "engine/layout/layout_loader.h"
#include "engine/particles/particle_system.h"
#include "engine/render/image.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/render/render_fixture.h"

namespace {

using namespace eng;

class DamagedAssetTest : public lumora_test::ContentDirTest {};

// Each row writes a damaged file, calls its loader and then searches the recorded misses. What the
// loader returns is ignored; the record is what counts.
TEST_F(DamagedAssetTest, EveryLoaderRecordsADamagedFileByName) {
    struct Case {
        const char* file;
        const char* text;
        std::function<void()> load;
    };
    // The damage differs in kind: JSON and XML cut off midway, an atlas region with a negative
    // number, well-formed plists whose values have the wrong type, and a PNG signature followed by
    // other bytes.
    const Case cases[] = {
        {"room.csb", "{\"format\": \"lumora-layout\", \"root\": ", [] { LayoutLoader::load("room.csb"); }},
        {"rig.json", "{\"bones\": [", [] { SkeletonData::createFromFile("rig.json", "none.atlas", 1); }},
        {"rig.atlas", "lumora-atlas 1\npage rig.png\nregion arm 0 0 -4 8\n", [] { Atlas::createFromFile("rig.atlas"); }},
        {"sheet.plist", "<plist><dict><key>frames</key><string>x</string></dict></plist>",
         [] { SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"); }},
        {"cut.plist", "<plist><dict><key>frames", [] { SpriteFrameCache::getInstance()->addSpriteFramesWithFile("cut.plist"); }},
        {"stars.plist", "<plist><array/></plist>", [] { ParticleSystem::create("stars.plist"); }},
        {"face.png", "\x89PNG\r\n\x1a\nnot really", [] { Image::createFromFile("face.png"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this a record left by an earlier row would still be in the list being searched.
        clearMissingAssets();
        writeText(c.file, c.text);
        c.load();
        bool damaged = false;
        // One matching record is enough and others may stand beside it, as rig.json also names an
        // atlas that is not written here. The context must not be empty either.
        for (const MissingAsset& m : missingAssets())
            damaged = damaged || (m.kind == AssetKind::Damaged && m.name == c.file && !m.context.empty());
        EXPECT_TRUE(damaged) << warningsText();
    }
    EXPECT_STREQ(assetKindName(AssetKind::Damaged), "damaged file");  // as the tour prints it
}

}  // namespace
