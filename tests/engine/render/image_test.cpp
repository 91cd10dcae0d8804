/*
 * Checks PNG decoding, image loading and saving, and what happens to damaged, missing or
 * impossible input. Files for the decoder are written with libpng directly from a recipe of header
 * fields and packed rows, and their decoded bytes are compared with hand-written RGBA. Other tests
 * save through the image class, then load the result back or damage its bytes first. A failed load
 * yields an empty image, not null, along with one warning and one recorded asset, so tests examine
 * all three.
 */
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "engine/render/image.h"
#include "engine/render/png_codec.h"
#include "engine/render/render_fixture.h"

namespace {

using eng::Image;

// Writes a PNG of any colour type with libpng directly, so the decoder is
// checked against files it did not produce itself.
struct PngRecipe {
    int colorType = 0;
    int bitDepth = 8;
    int width = 0, height = 0;
    // All rows must have the same byte length, since the writer finds that length by dividing by
    // height. Depths below 8 pack several pixels into a byte, and 16-bit samples go low byte
    // first, as le16() builds them.
    std::vector<uint8_t> packedRows;  // height rows, already packed per libpng
    std::vector<png_color> palette;
    // May be shorter than the palette: PNG treats the entries left over as opaque.
    std::vector<uint8_t> paletteAlpha;
    // Selects a single colour key, which makes pixels equal to `transparent` fully see-through. It
    // is for grey and RGB files, while palette files use paletteAlpha.
    bool transparentColor = false;
    png_color_16 transparent{};
    bool interlaced = false;
};

std::vector<uint8_t> writeTestPng(const PngRecipe& recipe) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Output is appended to `out` through libpng's io pointer, so no file is needed. The flush
    // callback has nothing to do for a vector.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colorType,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!recipe.palette.empty()) png_set_PLTE(png, info, recipe.palette.data(), int(recipe.palette.size()));
    if (!recipe.paletteAlpha.empty())
        png_set_tRNS(png, info, recipe.paletteAlpha.data(), int(recipe.paletteAlpha.size()), nullptr);
    if (recipe.transparentColor) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&recipe.transparent));
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first, so libpng has to swap them. The call comes after
    // the header is written and before any row.
    if (recipe.bitDepth == 16) png_set_swap(png);  // rows below are little-endian 16-bit values
    // Height must not be zero. One row of three 1-bit pixels is a single byte, so here 1 / 1 = 1.
    size_t rowBytes = recipe.packedRows.size() / size_t(recipe.height);
    std::vector<png_bytep> rows(size_t(recipe.height));
    for (int y = 0; y < recipe.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(recipe.packedRows.data() + size_t(y) * rowBytes);
    // Writes the whole picture and makes the Adam7 passes itself when interlacing is on, so rows
    // are given in plain top-to-bottom order either way.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Splits each value low byte first whatever the host's byte order: 0x1234 becomes 0x34, 0x12.
std::vector<uint8_t> le16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> out;
    for (uint16_t v : values) {
        out.push_back(uint8_t(v & 0xff));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

struct DecodeCase {
    const char* label;
    PngRecipe recipe;
    std::vector<uint8_t> expectedRgba;
};

class ImageTest : public lumora_test::ContentDirTest {};

TEST_F(ImageTest, EveryColourTypeDecodesToStraightRgba) {
    png_color red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    auto plain = [](int type, int depth, int w, int h, std::vector<uint8_t> rows) {
        PngRecipe recipe;
        recipe.colorType = type, recipe.bitDepth = depth, recipe.width = w, recipe.height = h;
        recipe.packedRows = std::move(rows);
        return recipe;
    };
    // Builds a one-row picture whose palette is red, green, blue, so index 2 means blue. The alpha
    // list may be empty, which writes no transparency chunk.
    auto withPalette = [&](int depth, int w, std::vector<uint8_t> rows, std::vector<uint8_t> alpha) {
        PngRecipe recipe = plain(PNG_COLOR_TYPE_PALETTE, depth, w, 1, std::move(rows));
        recipe.palette = {red, green, blue};
        recipe.paletteAlpha = std::move(alpha);
        return recipe;
    };
    // The key's fields are index, red, green, blue, grey. {0, 0, 0, 0, 7} therefore keys grey 7,
    // and {0, 4, 5, 6, 0} keys the colour 4, 5, 6.
    auto withKey = [&](int type, int w, std::vector<uint8_t> rows, png_color_16 key) {
        PngRecipe recipe = plain(type, 8, w, 1, std::move(rows));
        recipe.transparentColor = true;
        recipe.transparent = key;
        return recipe;
    };
    // Packed pixels start at the high bits: 0b10100000 at depth 1 is white, black, white and then
    // padding, and 0b10010000 at depth 2 is index 2, then 1. Sixteen-bit samples shrink to eight,
    // so 0x8080 becomes 128. Colour is not multiplied by alpha: grey 100 with alpha 50 stays 100,
    // 100, 100, 50.
    std::vector<DecodeCase> cases = {
        {"gray 8", plain(PNG_COLOR_TYPE_GRAY, 8, 2, 1, {0, 200}), {0, 0, 0, 255, 200, 200, 200, 255}},
        {"gray 1", plain(PNG_COLOR_TYPE_GRAY, 1, 3, 1, {0b10100000}),
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"gray 8 + tRNS", withKey(PNG_COLOR_TYPE_GRAY, 2, {7, 9}, {0, 0, 0, 0, 7}), {7, 7, 7, 0, 9, 9, 9, 255}},
        {"gray alpha 8", plain(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, {100, 50}), {100, 100, 100, 50}},
        {"gray alpha 16", plain(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 1, 1, le16({0x8080, 0xffff})), {128, 128, 128, 255}},
        {"palette 8 + alpha", withPalette(8, 3, {0, 1, 2}, {255, 0}), {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255}},
        {"palette 2", withPalette(2, 2, {0b10010000}, {}), {0, 0, 255, 255, 0, 255, 0, 255}},
        {"rgb 8", plain(PNG_COLOR_TYPE_RGB, 8, 1, 2, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgb 8 + tRNS", withKey(PNG_COLOR_TYPE_RGB, 2, {1, 2, 3, 4, 5, 6}, {0, 4, 5, 6, 0}),
         {1, 2, 3, 255, 4, 5, 6, 0}},
        {"rgb 16", plain(PNG_COLOR_TYPE_RGB, 16, 1, 1, le16({0xffff, 0x0000, 0x8080})), {255, 0, 128, 255}},
        {"rgba 16", plain(PNG_COLOR_TYPE_RGBA, 16, 1, 1, le16({0x0000, 0xffff, 0x8080, 0x8080})), {0, 255, 128, 128}},
        {"rgba 8 top row first", plain(PNG_COLOR_TYPE_RGBA, 8, 1, 2, {10, 20, 30, 40, 50, 60, 70, 80}),
         {10, 20, 30, 40, 50, 60, 70, 80}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.label);
        eng::DecodedPng decoded;
        std::string why;
        std::vector<uint8_t> file = writeTestPng(c.recipe);
        ASSERT_TRUE(eng::decodePng(file.data(), file.size(), decoded, why)) << why;
        EXPECT_EQ(decoded.width, c.recipe.width);
        EXPECT_EQ(decoded.height, c.recipe.height);
        EXPECT_EQ(decoded.rgba, c.expectedRgba);
    }
}

TEST_F(ImageTest, InterlacedFileMatchesItsPixels) {
    PngRecipe recipe;
    // Neither side is a multiple of 8, so the interlace pattern is cut off at the right and bottom
    // edges.
    recipe.colorType = PNG_COLOR_TYPE_RGBA, recipe.bitDepth = 8, recipe.width = 9, recipe.height = 7;
    for (int i = 0; i < 9 * 7; ++i) {
        // The largest i is 62, so i * 3 and i * 4 reach 186 and 248 and fit in a byte. Each pixel
        // is therefore different, and any misplaced one shows up.
        uint8_t v = uint8_t(i * 3);
        recipe.packedRows.insert(recipe.packedRows.end(), {v, uint8_t(255 - v), uint8_t(i), uint8_t(i * 4)});
    }
    recipe.interlaced = true;
    writeBytes("interlaced.png", writeTestPng(recipe));
    Image* image = Image::createFromFile("interlaced.png");
    ASSERT_EQ(image->getWidth(), 9);
    EXPECT_EQ(image->pixels(), recipe.packedRows);
}

TEST_F(ImageTest, SaveThenLoadKeepsEveryByteIncludingColourUnderZeroAlpha) {
    Image* image = Image::create(3, 2);
    // The third pixel has colour 9, 8, 7 under alpha 0, and the fourth has alpha 4. A round trip
    // through premultiplied colour would lose or round these values.
    const std::vector<uint8_t> pixels = {255, 0, 0,   255, 0,  255, 0,  128, 9,   8,   7,   0,
                                         1,   2, 3,   4,   0,  0,   0,  0,   200, 100, 50,  255};
    image->pixels() = pixels;
    ASSERT_TRUE(image->saveToFile(path("round.png")));
    // A successful save must leave no temporary file beside the result.
    EXPECT_FALSE(std::filesystem::exists(path("round.png.tmp")));
    Image* back = Image::createFromFile("round.png");
    EXPECT_EQ(back->getWidth(), 3);
    EXPECT_EQ(back->getHeight(), 2);
    EXPECT_EQ(back->pixels(), pixels);
    EXPECT_TRUE(warnings_.empty()) << warningsText();
}

TEST_F(ImageTest, SaveRefusesWhatItCannotWrite) {
    Image* empty = Image::create(0, 0);
    Image* good = Image::create(1, 1);
    struct Case {
        const char* label;
        Image* image;
        std::string target;
    } cases[] = {
        {"empty image", empty, path("empty.png")},
        {"relative path", good, "relative.png"},
        {"folder missing", good, path("no/such/folder/x.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        warnings_.clear();
        // A refusal has three parts: a false result, exactly one warning, and nothing created at
        // the target.
        EXPECT_FALSE(c.image->saveToFile(c.target));
        EXPECT_EQ(warnings_.size(), 1u) << warningsText();
        EXPECT_FALSE(std::filesystem::exists(c.target));
    }
}

TEST_F(ImageTest, DamagedFilesGiveAnEmptyImageAndOneWarningNamingThem) {
    Image* source = Image::create(16, 16);
    // The varied bytes give the compressed data some substance, so that cutting the file in half
    // lands in the pixels.
    for (size_t i = 0; i < source->getDataLen(); ++i) source->getData()[i] = uint8_t(i * 7 + 3);
    ASSERT_TRUE(source->saveToFile(path("good.png")));
    std::vector<uint8_t> good;
    ASSERT_TRUE(eng::FileUtils::readFile("good.png", good));

    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    // Flips bits in one byte. The mask is not zero, so the byte is sure to change.
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> v = good;
        v[at] ^= 0x5a;
        return v;
    };
    std::vector<uint8_t> huge = good;  // IHDR width (bytes 16..19) set to 100000
    // PNG numbers are big-endian: 0x000186a0 = 65536 + 34464 = 100000.
    huge[16] = 0, huge[17] = 1, huge[18] = 0x86, huge[19] = 0xa0;
    // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12. It is
    // stored right after them at offset 29, high byte first.
    uint32_t crc = uint32_t(crc32(0, huge.data() + 12, 17));  // keep the header valid: refused for its size
    for (int i = 0; i < 4; ++i) huge[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    // Comes to 45, four bytes into the compressed pixels. This holds as long as the saved file has
    // its IDAT chunk directly after IHDR.
    const size_t idatData = 8 + 25 + 8 + 4;  // signature, IHDR chunk, IDAT length+type, into the data

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"zero.png", {}},
        {"text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
        {"cut_in_header.png", cut(20)},
        {"cut_in_pixels.png", cut(good.size() / 2)},
        {"bad_ihdr_crc.png", flipped(20)},
        {"bad_pixel_data.png", flipped(idatData)},
        {"too_wide.png", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.name, c.bytes);
        warnings_.clear();
        Image* image = Image::createFromFile(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isEmpty());
        EXPECT_EQ(image->getDataLen(), 0u);
        ASSERT_EQ(warnings_.size(), 1u) << warningsText();
        EXPECT_NE(warnings_[0].find(c.name), std::string::npos) << warnings_[0];
    }
    // Present but unreadable: recorded as damaged (the tour counts them), none as missing.
    ASSERT_EQ(eng::missingAssetCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(eng::missingAssets()[i].kind, eng::AssetKind::Damaged);
        EXPECT_EQ(eng::missingAssets()[i].name, cases[i].name);
    }
}

TEST_F(ImageTest, FileCutAfterThePixelDataStillLoads) {
    Image* source = Image::create(4, 4);
    // Only the red byte is set and alpha stays 0, so this also depends on colour surviving under
    // zero alpha.
    source->getData()[0] = 77;
    ASSERT_TRUE(source->saveToFile(path("full.png")));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(eng::FileUtils::readFile("full.png", bytes));
    ASSERT_GT(bytes.size(), 12u);
    // An IEND chunk has no data: 4 bytes of length, 4 of type and 4 of checksum make 12. All the
    // pixels come before it, so the picture is still complete.
    bytes.erase(bytes.end() - 12, bytes.end());  // drop the IEND chunk
    writeBytes("no_end.png", bytes);
    Image* image = Image::createFromFile("no_end.png");
    ASSERT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getData()[0], 77);
}

TEST_F(ImageTest, MissingFileIsRecordedAsAMiss) {
    Image* image = Image::createFromFile("nowhere.png");
    EXPECT_TRUE(image->isEmpty());
    ASSERT_EQ(eng::missingAssetCount(), 1u);
    EXPECT_EQ(eng::missingAssets()[0].name, "nowhere.png");
    // An absent file is recorded as File, where one that exists but cannot be decoded is recorded
    // as Damaged.
    EXPECT_EQ(eng::missingAssets()[0].kind, eng::AssetKind::File);
    ASSERT_EQ(warnings_.size(), 1u) << warningsText();
    EXPECT_NE(warnings_[0].find("nowhere.png"), std::string::npos);
}

TEST_F(ImageTest, CreateRejectsImpossibleSizes) {
    // Covers a negative side, a zero side and a width one past the decoder's limit. Each gives an
    // empty image, not null.
    for (auto [w, h] : {std::pair{-1, 4}, {4, 0}, {eng::kMaxPngSide + 1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Image* image = Image::create(w, h);
        EXPECT_TRUE(image->isEmpty());
        EXPECT_EQ(image->getDataLen(), 0u);
    }
    Image* ok = Image::create(2, 3);
    // 2 x 3 pixels of 4 bytes make 24, and a new image starts with all of them zero, which is
    // transparent black.
    EXPECT_EQ(ok->getDataLen(), 24u);
    EXPECT_EQ(ok->pixels(), std::vector<uint8_t>(24, 0));
}

}  // namespace
