// The soak: house switches over and over, with the heap, the live engine
// objects and the textures measured after 100 switches and at the end.
#pragma once

namespace monkey {

// Fails (returns 1) when the heap after `switches` exceeds the heap after
// 100 by more than 1 %, or when a switch does not land.
int runSoak(int switches);

}  // namespace monkey
