// Saved values by key: booleans, integers, floats and strings.
//
// Getters take the value to return for a missing key. A key stored with
// another type also yields the default (and one warning for that key),
// except the lossless numeric readings: a bool reads as integer 0/1, an
// integer reads as a bool (non-zero) or as a float.
//
// Variants:
//  - MemoryKeyValueStore: nothing persists (tests, the default).
//  - FileKeyValueStore: one text file (format in docs/engine-core.md),
//    written atomically by flush(), which then writes the same text to
//    "<file>.last-good". A current file that cannot be read or parsed is
//    copied to "<file>.damaged-N" (the first free N, never over an earlier
//    copy) and the store starts from the last good copy, with one warning
//    naming both; without a good copy it starts empty (one warning) and the
//    damaged file is only replaced by a flush() after a set.
//
// The process-wide store is getInstance(): a memory store until the host
// installs another with setInstance(). It is never destroyed, so the host
// calls flush() before it exits. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace eng {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = {}) const;

    // An empty key is refused with a warning.
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
    void deleteValueForKey(const std::string& key);
    size_t size() const { return values_.size(); }

    // Makes the values persistent. Returns false (and logs why) when the
    // write failed; the values stay in memory and the next flush retries.
    virtual bool flush() = 0;
    // Unsaved changes since the last successful flush.
    bool isDirty() const { return dirty_; }

    static KeyValueStore& getInstance();
    // Installs the process-wide store (null restores a fresh memory store).
    static void setInstance(std::unique_ptr<KeyValueStore> store);

protected:
    enum class Type : uint8_t { Bool, Integer, Float, String };
    struct Value {
        Type type = Type::Integer;
        int integer = 0;  // Bool and Integer
        float real = 0;
        std::string text;
    };
    void set(const std::string& key, Value v);
    const Value* get(const std::string& key, Type wanted) const;
    static const char* typeName(Type t);

    std::map<std::string, Value> values_;  // sorted: the file is deterministic
    bool dirty_ = false;

private:
    mutable std::set<std::string> warnedKeys_;
};

class MemoryKeyValueStore : public KeyValueStore {
public:
    bool flush() override {
        dirty_ = false;
        return true;
    }
};

class FileKeyValueStore : public KeyValueStore {
public:
    // Loads `absolutePath` at once (a missing file is simply empty).
    explicit FileKeyValueStore(const std::string& absolutePath);
    // Flushes unsaved changes.
    ~FileKeyValueStore() override;

    bool flush() override;
    const std::string& getPath() const { return path_; }
    // The file existed but could not be read or parsed.
    bool wasDamaged() const { return damaged_; }
    // The values came from the last good copy (the current file was damaged
    // or missing); the next flush writes them back as the current file.
    bool startedFromLastGood() const { return recovered_; }
    std::string lastGoodPath() const;

    // The text of `values` as written to disk, and its parser (false on any
    // damage). Public for tests and tools.
    static std::string serialize(const std::map<std::string, Value>& values);
    static bool parse(const std::string& text, std::map<std::string, Value>& out, std::string& why);

private:
    void load();
    std::string path_;
    bool damaged_ = false;
    bool recovered_ = false;
};

}  // namespace eng
