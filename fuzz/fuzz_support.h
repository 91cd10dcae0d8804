// What every fuzzer shares: a quiet engine (warnings are expected and would
// flood the output), and a private folder on the search path for loaders
// that only take file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Silences the log and makes the private folder the first search path.
// Idempotent; call at the top of every LLVMFuzzerTestOneInput.
void setUp();

// Writes the bytes as `name` in the private folder; the name then resolves
// through the search path. Returns the name.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);

// Writes a plain w x h picture as `name` in the private folder (once).
void writePicture(const std::string& name, int width, int height);

// Drops what the previous input may have left: autoreleased objects,
// cached textures, frames, skeletons and the miss record.
void cleanUp();

}  // namespace fuzz
