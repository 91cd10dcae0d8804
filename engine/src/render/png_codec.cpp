#include "engine/render/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace eng {
namespace {

// Pixel count above which a header is taken as damaged (128 MB of RGBA);
// the game's largest pictures are window captures, far below this.
constexpr uint64_t kMaxPngPixels = 32ull * 1024 * 1024;

struct ErrorSink {
    char message[200] = {};
};

struct ReadSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

// libpng reports errors through this callback and expects it not to return.
// The longjmp lands in the setjmp of decodeWithLibpng / encodeWithLibpng.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    if (sink) std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "libpng error");
    png_longjmp(png, 1);
}

// Warnings (odd colour profiles, unknown chunks) leave a usable picture; they
// are not worth a log line per file.
void onPngWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (count > src->size - src->pos) png_error(png, "file is truncated");
    std::memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

void writeToMemory(png_structp png, png_bytep data, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void flushNothing(png_structp) {}

// The setjmp frames: every object with a destructor that libpng's longjmp
// could skip is owned by the caller (`out`, `rows`), and the locals written
// after setjmp are not read after the jump, so the jump is well defined.
bool decodeWithLibpng(ReadSource& src, ErrorSink& sink, DecodedPng& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, readFromMemory);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (uint64_t(width) * height > kMaxPngPixels) png_error(png, "picture is too large");

    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout after conversion");

    out.width = int(width);
    out.height = int(height);
    out.rgba.assign(size_t(width) * height * 4, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    // The end chunks are not read: a file cut after its pixel data still
    // holds the whole picture.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool encodeWithLibpng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out, ErrorSink& sink,
                      std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, writeToMemory, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    rows.resize(size_t(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool hasPngSignature(const uint8_t* data, size_t size) {
    return data && size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

bool decodePng(const uint8_t* data, size_t size, DecodedPng& out, std::string& error) {
    out = {};
    error.clear();
    if (!hasPngSignature(data, size)) {
        error = size < 8 ? "file is too short to be a PNG" : "not a PNG file (bad signature)";
        return false;
    }
    ReadSource src{data, size, 0};
    ErrorSink sink;
    std::vector<png_bytep> rows;
    if (!decodeWithLibpng(src, sink, out, rows)) {
        error = sink.message[0] ? sink.message : "damaged PNG";
        out = {};
        return false;
    }
    return true;
}

bool encodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    error.clear();
    if (!rgba || width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide) {
        error = "nothing to encode (empty or oversized picture)";
        return false;
    }
    ErrorSink sink;
    std::vector<png_bytep> rows;
    if (!encodeWithLibpng(rgba, width, height, out, sink, rows)) {
        error = sink.message[0] ? sink.message : "PNG encoding failed";
        out.clear();
        return false;
    }
    return true;
}

}  // namespace eng
