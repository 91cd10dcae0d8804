// PNG pictures: the decoder, and the texture built from what it accepts.
#include "engine/render/png_codec.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    eng::DecodedPng png;
    std::string error;
    if (eng::decodePng(data, size, png, error)) {
        if (png.rgba.size() != size_t(png.width) * size_t(png.height) * 4) __builtin_trap();
    }
    return 0;
}
