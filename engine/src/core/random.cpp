/*
 * A seedable xoshiro256** generator with helpers for integer and real ranges. The same seed
 * followed by the same calls repeats the same sequence.
 */
#include "engine/core/random.h"

#include "engine/core/log.h"

namespace eng {
namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    uint64_t x = seed;
    // Spreads one seed over the four state words. They cannot all be zero, a state the generator
    // would never leave.
    for (uint64_t& s : s_) s = splitmix64(x);
}

uint64_t Random::nextU64() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::randomInt(int lo, int hi) {
    ENG_FAIL_IF(lo > hi, lo, "randomInt(%d, %d): low end above high end", lo, hi);
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;  // 1 .. 2^32
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
        r = nextU64();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

// Keeps the top 53 bits, a double's precision, giving 0 up to but excluding 1.
double Random::random01() { return static_cast<double>(nextU64() >> 11) * 0x1.0p-53; }

float Random::randomReal(float lo, float hi) {
    ENG_FAIL_IF(lo > hi, lo, "randomReal(%g, %g): low end above high end", lo, hi);
    // Returns without a draw, so the sequence does not advance.
    if (lo == hi) return lo;
    const float v = static_cast<float>(lo + (static_cast<double>(hi) - lo) * random01());
    return v < hi ? v : lo;  // rounding to float could reach hi
}

}  // namespace eng
