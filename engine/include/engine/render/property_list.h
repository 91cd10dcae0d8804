// XML property lists (".plist"): the format of sprite sheets. A small value
// tree; dictionaries keep their keys in file order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class PlistValue {
public:
    enum class Type { None, String, Integer, Real, Bool, Date, Data, Array, Dict };

    Type type() const { return type_; }
    bool isNone() const { return type_ == Type::None; }
    bool isDict() const { return type_ == Type::Dict; }
    bool isArray() const { return type_ == Type::Array; }

    // Dictionary entry by key, or null (also for a non-dictionary).
    const PlistValue* find(const std::string& key) const;
    // The first key of `keys` present in the dictionary, or null.
    const PlistValue* findAny(std::initializer_list<const char*> keys) const;

    // Coercing reads with a default for missing or unsuitable values:
    // numbers from integer, real, bool or numeric string; bools from bool,
    // number or "true"/"yes"/"1".
    std::string asString(const std::string& fallback = {}) const;
    double asNumber(double fallback = 0) const;
    bool asBool(bool fallback = false) const;

    const std::vector<PlistValue>& items() const { return items_; }
    const std::vector<std::pair<std::string, PlistValue>>& entries() const { return entries_; }

    static PlistValue makeString(Type type, std::string text);
    static PlistValue makeArray(std::vector<PlistValue> items);
    static PlistValue makeDict(std::vector<std::pair<std::string, PlistValue>> entries);
    static PlistValue makeBool(bool v);

private:
    Type type_ = Type::None;
    std::string text_;  // string, integer, real, date and data values as written
    bool flag_ = false;
    std::vector<PlistValue> items_;
    std::vector<std::pair<std::string, PlistValue>> entries_;
};

// Parses an XML property list. Returns false with `error` set when the text is
// not well-formed XML or not a property list; `root` is then None.
bool parsePropertyList(const std::string& xml, PlistValue& root, std::string& error);

// Reads and parses a content file. A missing file is recorded as a miss by
// FileUtils; a damaged one logs one warning naming it. Returns false on both.
bool loadPropertyList(const std::string& fileName, PlistValue& root);

// "{x,y}" and "{{x,y},{w,h}}" strings of sprite sheets. Return false (and
// leave `out` unchanged) when the text does not hold enough numbers.
bool parsePlistPoint(const std::string& text, Vec2& out);
bool parsePlistSize(const std::string& text, Size& out);
bool parsePlistRect(const std::string& text, Rect& out);

}  // namespace eng
