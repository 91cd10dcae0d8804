// Tiny skeletons for the skeleton tests, built from JSON text in memory.
#pragma once

#include <string>
#include <vector>

#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_data.h"
#include "support/warning_capture.h"

namespace skeleton_test {

using eng::test::WarningCapture;

inline bool hasMiss(eng::AssetKind kind, const std::string& name, const std::string& context) {
    for (const eng::MissingAsset& m : eng::missingAssets())
        if (m.kind == kind && m.name == name && m.context == context) return true;
    return false;
}

inline eng::Ref<eng::SkeletonData> load(const std::string& json, const std::string& atlasText = "",
                                        const std::string& name = "test", float scale = 1.0f) {
    eng::Atlas* atlas = atlasText.empty() ? nullptr : eng::Atlas::createFromText(atlasText, name + ".atlas");
    return eng::Ref<eng::SkeletonData>(eng::SkeletonData::createFromJson(json, atlas, scale, name));
}

// One bone "root", one slot "s" on it, and animations given as JSON array
// text. Bone rotation keys make timing visible in root.rotation.
inline eng::Ref<eng::SkeletonData> loadWithAnimations(const std::string& animations) {
    return load(R"({"bones":[{"name":"root"},{"name":"other","parent":"root"}],
                   "slots":[{"name":"s","bone":"root"}],
                   "animations":)" + animations + "}");
}

}  // namespace skeleton_test
