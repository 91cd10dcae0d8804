// One decoded image of the painting engine's caches, keyed by the file name
// exactly as the caller passed it.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/render/image.h"

struct DrawImageIcon {
    std::string name;
    // Never null once cached; empty (no pixels) when the file failed to decode.
    eng::Ref<eng::Image> image;
};
