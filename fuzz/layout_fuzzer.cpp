// Layout files (".csb") through the loader's entry point: parse and build.
#include "engine/layout/layout_loader.h"
#include "engine/scene/node.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    if (eng::Node* root = eng::LayoutLoader::load(fuzz::writeInput("fuzz.csb", data, size))) {
        root->retain();
        root->release();
    }
    fuzz::cleanUp();
    return 0;
}
