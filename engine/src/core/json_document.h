// Reading a JSON document with the JSON library's On-Demand API, for the
// loaders of content files (layouts, skeletons). Content files are outside
// input: the library checks the UTF-8 and the structure, and the loaders
// read every value they do not use through as well (skipChecked), so damage
// anywhere refuses the file.
#pragma once

#include <simdjson.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace eng::json {

namespace od = simdjson::ondemand;

// Parses `text` (a leading UTF-8 byte-order mark is skipped) and hands the
// document to `read`. Returns the first error of the library or of `read`;
// `why` then says what broke and, when known, at which byte ("is not valid
// JSON (...)", "is not valid UTF-8"). One parser per thread is reused.
simdjson::error_code readDocument(std::string_view text, const std::function<simdjson::error_code(od::document&)>& read,
                                  std::string& why);

// The key of an object member, read from the document in place (keys of
// content files have no escapes; one that has them is decoded into
// `scratch`). STRING_ERROR for a bad escape.
simdjson::error_code keyOf(od::field& field, std::string& scratch, std::string_view& key);

// Calls `each(key, value)` for every member of an object, in file order.
template <class Each>
simdjson::error_code forEachMember(od::object& object, Each&& each) {
    std::string scratch;  // a key with escapes
    for (auto member : object) {
        if (simdjson::error_code e = member.error()) return e;
        // Used in place: copying the freshly written field stalled on every member.
        od::field&& field = std::move(member).value_unsafe();
        std::string_view key;
        if (simdjson::error_code e = keyOf(field, scratch, key)) return e;
        if (simdjson::error_code e = each(key, field.value())) return e;
    }
    return simdjson::SUCCESS;
}
template <class Each>
simdjson::error_code forEachMember(od::value& value, Each&& each) {
    od::object object;
    if (simdjson::error_code e = value.get_object().get(object)) return e;
    return forEachMember(object, each);
}

// The keys a reader knows, matched against a member's key as it stands in
// the document: no scan for its end, no copy (this runs for every member of
// every node of a layout). Names are at most 15 bytes, without escapes.
template <size_t N>
class KeyTable {
public:
    static constexpr size_t kLongest = 15;

    // Built while compiling: a name that is empty or too long stops the build.
    consteval explicit KeyTable(const std::array<std::string_view, N>& names) : names_(names) {
        size_t count = 0;
        for (size_t bucket = 0; bucket < kBuckets; ++bucket) {
            buckets_[bucket] = static_cast<uint8_t>(count);
            for (size_t i = 0; i < N; ++i) {
                if (names[i].empty() || names[i].size() > kLongest) keyNameIsEmptyOrTooLong();
                if (bucketOf(names[i][0]) == bucket) entries_[count++] = entryFor(names[i], i);
            }
        }
        buckets_[kBuckets] = static_cast<uint8_t>(count);
    }

    // The index of a decoded key, or -1.
    constexpr int find(std::string_view key) const {
        for (size_t i = 0; i < N; ++i) {
            if (names_[i] == key) return static_cast<int>(i);
        }
        return -1;
    }

    // The index of the name spelled plainly at `raw` (a key's text after its
    // opening quote, in a document read by readDocument: its padding makes
    // the 16 bytes from there readable), or -1 for any other key (unknown, or
    // written with escapes).
    int findRaw(const char* raw) const {
        uint64_t low, high;
        std::memcpy(&low, raw, 8);
        std::memcpy(&high, raw + 8, 8);
        const size_t bucket = bucketOf(raw[0]);
        for (size_t i = buckets_[bucket]; i < buckets_[bucket + 1]; ++i) {
            const Entry& e = entries_[i];
            if (((low ^ e.low) & e.lowMask) == 0 && ((high ^ e.high) & e.highMask) == 0) return e.index;
        }
        return -1;
    }

private:
    static void keyNameIsEmptyOrTooLong() {}  // not constexpr: calling it fails the build

    // Names with the same first letter share a bucket (case folded).
    static constexpr size_t kBuckets = 32;
    static constexpr size_t bucketOf(char c) { return static_cast<uint8_t>(c) & (kBuckets - 1); }

    // A name and its closing quote as the document's bytes read as two words.
    struct Entry {
        uint64_t low = 0, high = 0, lowMask = 0, highMask = 0;
        int index = -1;
    };
    static constexpr Entry entryFor(std::string_view name, size_t index) {
        Entry e;
        e.index = static_cast<int>(index);
        for (size_t i = 0; i <= name.size(); ++i) {
            const uint64_t byte = static_cast<uint8_t>(i < name.size() ? name[i] : '"');
            const size_t inWord = i % 8;
            const int shift = static_cast<int>(std::endian::native == std::endian::little ? inWord : 7 - inWord) * 8;
            (i < 8 ? e.low : e.high) |= byte << shift;
            (i < 8 ? e.lowMask : e.highMask) |= uint64_t{0xFF} << shift;
        }
        return e;
    }

    std::array<std::string_view, N> names_;
    std::array<Entry, N> entries_{};
    std::array<uint8_t, kBuckets + 1> buckets_{};  // bucket b holds entries_[buckets_[b], buckets_[b + 1])
};
static_assert(simdjson::SIMDJSON_PADDING >= 16, "KeyTable::findRaw reads 16 bytes from a key");

// forEachMember for a reader with a KeyTable: calls `each(index, value)`,
// the index -1 for a key the table does not know.
template <size_t N, class Each>
simdjson::error_code forEachMember(od::object& object, const KeyTable<N>& keys, Each&& each) {
    std::string scratch;  // a key with escapes
    for (auto member : object) {
        if (simdjson::error_code e = member.error()) return e;
        od::field&& field = std::move(member).value_unsafe();
        int index = keys.findRaw(field.key().raw());
        if (index < 0) {
            std::string_view key;
            if (simdjson::error_code e = keyOf(field, scratch, key)) return e;
            index = keys.find(key);
        }
        if (simdjson::error_code e = each(index, field.value())) return e;
    }
    return simdjson::SUCCESS;
}

// Calls `each(element, type)` for every element of an array value.
template <class Each>
simdjson::error_code forEachElement(od::value& value, Each&& each) {
    od::array list;
    if (simdjson::error_code e = value.get_array().get(list)) return e;
    for (auto item : list) {
        od::value element;
        od::json_type type;
        if (simdjson::error_code e = std::move(item).get(element)) return e;
        if (simdjson::error_code e = element.type().get(type)) return e;
        if (simdjson::error_code e = each(element, type)) return e;
    }
    return simdjson::SUCCESS;
}

// After the top-level value: TRAILING_CONTENT when the text goes on.
simdjson::error_code checkEnd(od::document& doc);

// A value the reader does not use: skipped, but read through so that every
// number, literal, string escape and nesting in it is checked.
simdjson::error_code skipChecked(od::value& value);

}  // namespace eng::json
