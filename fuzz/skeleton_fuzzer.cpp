// Skeleton data ("<name>.json") with a fixed atlas, then a pose of every
// animation at a few times: damaged data must neither crash the loader nor
// the runtime that plays what it accepted.
#include "engine/skeleton/skeleton_data.h"
#include "engine/skeleton/skeleton_node.h"
#include "fuzz_support.h"

namespace {

constexpr char kAtlas[] =
    "lumora-atlas 1\npage fuzz.png\nregion body 0 0 32 32\nregion head 32 0 32 32\nregion arm 0 32 16 32\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    fuzz::writePicture("fuzz.png", 64, 64);
    fuzz::writeInput("fuzz.atlas", reinterpret_cast<const uint8_t*>(kAtlas), sizeof kAtlas - 1);
    fuzz::writeInput("fuzz.json", data, size);
    if (eng::SkeletonNode* node = eng::SkeletonNode::createWithFile("fuzz.json", "fuzz.atlas", 1.0f)) {
        if (eng::SkeletonData* skeleton = node->getSkeletonData()) {
            for (const auto& animation : skeleton->getAnimations()) {
                node->setAnimation(0, animation->getName(), true);
                for (float dt : {0.0f, 0.1f, 0.5f, 2.0f}) node->update(dt);
            }
            for (const auto& skin : skeleton->getSkins()) node->getSkeleton()->setSkin(skin.get());
        }
    }
    fuzz::cleanUp();
    return 0;
}
