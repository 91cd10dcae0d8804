/*
 * Reads XML property lists into a tree of PlistValue and offers forgiving access to it. Loading
 * passes file text to parsePropertyList, which unwraps the plist element and hands the rest to
 * parseValue and parseDict; these call each other as the nesting goes down. Scalars other than
 * booleans are kept as text and converted only when asked for, so a malformed number shows up as a
 * fallback, not as a parse error. The point, size and rect helpers work on strings taken from the
 * tree.
 */
#include "engine/render/property_list.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"

namespace eng {
namespace {

// Deeper nesting than this is taken as a damaged (or hostile) file; sheets
// nest four levels.
constexpr int kMaxDepth = 64;

// Declared ahead because parseDict needs it and it needs parseDict.
bool parseValue(const tinyxml2::XMLElement* element, PlistValue& out, int depth, std::string& error);

bool parseDict(const tinyxml2::XMLElement* element, PlistValue& out, int depth, std::string& error) {
    // A list of pairs keeps file order and repeated keys; find returns the first match.
    std::vector<std::pair<std::string, PlistValue>> entries;
    const tinyxml2::XMLElement* child = element->FirstChildElement();
    while (child) {
        if (std::strcmp(child->Name(), "key") != 0) {
            error = std::string("<dict> holds <") + child->Name() + "> where a <key> belongs (line " +
                    std::to_string(child->GetLineNum()) + ")";
            return false;
        }
        // GetText gives null for an empty key element, which is stored as an empty key.
        std::string key = child->GetText() ? child->GetText() : "";
        // Keys and values are siblings in the XML, not nested, so the loop takes two elements per
        // turn.
        const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
        if (!valueElement) {
            error = "key \"" + key + "\" has no value";
            return false;
        }
        PlistValue value;
        // The inner call has already filled in the error, so it is passed up unchanged.
        if (!parseValue(valueElement, value, depth + 1, error)) return false;
        entries.emplace_back(std::move(key), std::move(value));
        child = valueElement->NextSiblingElement();
    }
    out = PlistValue::makeDict(std::move(entries));
    return true;
}

bool parseValue(const tinyxml2::XMLElement* element, PlistValue& out, int depth, std::string& error) {
    // Checked before going further down, so a file cannot exhaust the stack. The top value has
    // depth 0, which makes 64 the deepest level accepted.
    if (depth > kMaxDepth) {
        error = "nesting is too deep";
        return false;
    }
    const char* name = element->Name();
    // Empty elements such as <string/> have no text node; they become an empty string.
    const char* text = element->GetText() ? element->GetText() : "";
    using T = PlistValue::Type;
    if (!std::strcmp(name, "dict")) return parseDict(element, out, depth, error);
    if (!std::strcmp(name, "array")) {
        std::vector<PlistValue> items;
        for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            PlistValue item;
            // One bad item rejects the whole array, and out is left unwritten.
            if (!parseValue(child, item, depth + 1, error)) return false;
            items.push_back(std::move(item));
        }
        out = PlistValue::makeArray(std::move(items));
        return true;
    }
    // The text is not checked against the element name: an integer holding "abc" is accepted here,
    // and asNumber later returns the fallback for it.
    if (!std::strcmp(name, "string")) out = PlistValue::makeString(T::String, text);
    else if (!std::strcmp(name, "integer")) out = PlistValue::makeString(T::Integer, text);
    else if (!std::strcmp(name, "real")) out = PlistValue::makeString(T::Real, text);
    else if (!std::strcmp(name, "date")) out = PlistValue::makeString(T::Date, text);
    else if (!std::strcmp(name, "data")) out = PlistValue::makeString(T::Data, text);
    else if (!std::strcmp(name, "true")) out = PlistValue::makeBool(true);
    else if (!std::strcmp(name, "false")) out = PlistValue::makeBool(false);
    else {
        error = std::string("unknown element <") + name + "> (line " + std::to_string(element->GetLineNum()) + ")";
        return false;
    }
    return true;
}

// Reads up to `count` numbers from text such as "{{1,2},{3,4}}".
int readNumbers(const std::string& text, float* out, int count) {
    int found = 0;
    const char* p = text.c_str();
    while (*p && found < count) {
        // Braces, commas and spaces are skipped one character at a time, so the nesting of the
        // braces is not checked.
        if (std::strchr("+-.0123456789", *p)) {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            // A lone sign or dot is not a number and strtof stays where it was; stepping over it
            // keeps the loop from hanging.
            if (end == p) {
                ++p;
                continue;
            }
            out[found++] = v;
            // Scanning resumes right after the number, so "{{1,2},{3,4}}" yields 1, 2, 3, 4.
            // Numbers beyond count are ignored.
            p = end;
        } else {
            ++p;
        }
    }
    return found;
}

}  // namespace

const PlistValue* PlistValue::find(const std::string& key) const {
    // Asking a value that is not a dict is allowed and finds nothing. The result points into this
    // value and is valid only while its entries stay unchanged.
    if (type_ != Type::Dict) return nullptr;
    for (const auto& [k, v] : entries_)
        if (k == key) return &v;
    return nullptr;
}

const PlistValue* PlistValue::findAny(std::initializer_list<const char*> keys) const {
    // The order of the keys passed in sets the priority, not their order in the file.
    for (const char* key : keys)
        if (const PlistValue* v = find(key)) return v;
    return nullptr;
}

std::string PlistValue::asString(const std::string& fallback) const {
    switch (type_) {
        case Type::String:
        case Type::Integer:
        case Type::Real:
        case Type::Date:
        case Type::Data: return text_;
        case Type::Bool: return flag_ ? "true" : "false";
        // Arrays and dicts have no text form, so they give the fallback.
        default: return fallback;
    }
}

double PlistValue::asNumber(double fallback) const {
    if (type_ == Type::Bool) return flag_ ? 1 : 0;
    // Dates and data are refused because strtod would accept leading digits and return, for
    // example, just the year.
    if (type_ != Type::Integer && type_ != Type::Real && type_ != Type::String) return fallback;
    const char* begin = text_.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    // Only a text with no leading number gives the fallback; "12px" reads as 12.
    return end == begin ? fallback : v;
}

bool PlistValue::asBool(bool fallback) const {
    if (type_ == Type::Bool) return flag_;
    // Unreadable numeric text counts as 0 here, so the result is false and not the fallback.
    if (type_ == Type::Integer || type_ == Type::Real) return asNumber(0) != 0;
    if (type_ == Type::String) {
        // The match is exact, so "True" or " yes" ends at the fallback.
        if (text_ == "true" || text_ == "yes" || text_ == "YES" || text_ == "1") return true;
        if (text_ == "false" || text_ == "no" || text_ == "NO" || text_ == "0") return false;
    }
    return fallback;
}

PlistValue PlistValue::makeString(Type type, std::string text) {
    PlistValue v;
    // The caller names the type because five kinds share text_, and the type decides which
    // conversions apply.
    v.type_ = type;
    v.text_ = std::move(text);
    return v;
}

PlistValue PlistValue::makeArray(std::vector<PlistValue> items) {
    PlistValue v;
    v.type_ = Type::Array;
    v.items_ = std::move(items);
    return v;
}

PlistValue PlistValue::makeDict(std::vector<std::pair<std::string, PlistValue>> entries) {
    PlistValue v;
    v.type_ = Type::Dict;
    v.entries_ = std::move(entries);
    return v;
}

PlistValue PlistValue::makeBool(bool b) {
    PlistValue v;
    v.type_ = Type::Bool;
    v.flag_ = b;
    return v;
}

bool parsePropertyList(const std::string& xml, PlistValue& root, std::string& error) {
    root = {};
    error.clear();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not well-formed XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "?");
        return false;
    }
    const tinyxml2::XMLElement* top = doc.RootElement();
    if (!top) {
        error = "no root element";
        return false;
    }
    // The usual <plist version="1.0"> wrapper; a bare value is accepted too.
    if (!std::strcmp(top->Name(), "plist")) {
        // Only the first element inside the wrapper is read.
        top = top->FirstChildElement();
        if (!top) {
            error = "<plist> is empty";
            return false;
        }
    }
    // Parsing fills a local value, so on failure root stays empty and does not hold half a tree.
    PlistValue value;
    if (!parseValue(top, value, 0, error)) return false;
    root = std::move(value);
    return true;
}

bool loadPropertyList(const std::string& fileName, PlistValue& root) {
    root = {};
    std::string text;
    if (!FileUtils::readText(fileName, text)) return false;
    std::string why;
    // Text that was read but cannot be parsed is logged and recorded as damaged; root is empty on
    // either failure.
    if (!parsePropertyList(text, root, why)) {
        ENG_WARN("plist", "cannot read \"%s\": %s", fileName.c_str(), why.c_str());
        reportMissingAsset(AssetKind::Damaged, fileName, "not a property list: " + why);
        return false;
    }
    return true;
}

bool parsePlistPoint(const std::string& text, Vec2& out) {
    float v[2];
    // Too few numbers leave out unchanged, so a caller may set a default beforehand. The size and
    // rect versions do the same.
    if (readNumbers(text, v, 2) != 2) return false;
    out = {v[0], v[1]};
    return true;
}

bool parsePlistSize(const std::string& text, Size& out) {
    float v[2];
    if (readNumbers(text, v, 2) != 2) return false;
    out = {v[0], v[1]};
    return true;
}

bool parsePlistRect(const std::string& text, Rect& out) {
    float v[4];
    if (readNumbers(text, v, 4) != 4) return false;
    // The order is x, y, width, height: "{{1,2},{3,4}}" is a 3 x 4 rect at (1, 2).
    out = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace eng
