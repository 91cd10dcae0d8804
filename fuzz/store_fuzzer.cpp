// The key-value store's file. What parses must write back to the same
// values (the store rewrites the file on every flush).
#include "engine/storage/key_value_store.h"
#include "fuzz_support.h"

namespace {

// Exposes the store's value map to compare a round trip.
class Probe : public eng::FileKeyValueStore {
public:
    using Values = std::map<std::string, Value>;
    static bool same(const Values& a, const Values& b) {
        if (a.size() != b.size()) return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            const Value &x = ia->second, &y = ib->second;
            if (ia->first != ib->first || x.type != y.type || x.integer != y.integer || x.text != y.text) return false;
            if (x.type == Type::Float && !(x.real == y.real || (x.real != x.real && y.real != y.real))) return false;
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Probe::Values values, again;
    std::string why;
    if (!eng::FileKeyValueStore::parse(text, values, why)) return 0;
    const std::string written = eng::FileKeyValueStore::serialize(values);
    if (!eng::FileKeyValueStore::parse(written, again, why) || !Probe::same(values, again)) __builtin_trap();
    return 0;
}
