// Forgets what the engine cached from pack files that were just rewritten,
// so that the next load reads the new bytes: textures and the sprite frames
// made from them, sheets, sounds and music. Nodes still on screen keep what
// they hold until they are rebuilt; skeleton data is keyed by the files'
// times and sizes, layouts and particle descriptions are read afresh on
// every load, so neither needs more. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace live {

void forgetCachedFiles(const std::vector<std::string>& packNames);

}  // namespace live
