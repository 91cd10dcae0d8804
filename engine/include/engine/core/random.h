// The engine's one uniform random generator (xoshiro256** seeded through
// splitmix64). Same seed, same sequence, on every machine: the mapping to
// ranges is our own, not the standard library's distributions.
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint64_t getSeed() const { return seed_; }

    uint64_t nextU64();
    // Uniform in [lo, hi], both ends included. lo > hi logs a warning and
    // returns lo.
    int randomInt(int lo, int hi);
    // Uniform in [lo, hi). lo == hi returns lo; lo > hi logs and returns lo.
    float randomReal(float lo, float hi);
    // Uniform in [0, 1).
    double random01();

private:
    uint64_t seed_ = 1;
    uint64_t s_[4] = {};
};

}  // namespace eng
