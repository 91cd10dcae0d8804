#include "core/json_document.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/utf8.h"

namespace eng::json {

using simdjson::error_code;

error_code readDocument(std::string_view text, const std::function<error_code(od::document&)>& read, std::string& why) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    size_t skipped = 0;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
        skipped = kByteOrderMark.size();
    }
    // Reused: a fresh padded copy per file cost more (fresh pages) than the
    // reading itself.
    thread_local od::parser parser;
    thread_local std::string padded;
    padded.assign(text);
    padded.append(simdjson::SIMDJSON_PADDING, '\0');  // defined bytes for reads past the end (keyOf)
    od::document doc;
    error_code e = parser.iterate(padded.data(), text.size(), padded.size()).get(doc);
    const bool started = !e;  // only a started document knows where it stopped
    if (started) e = read(doc);
    if (!e) return e;
    // The library may meet bad UTF-8 inside a string first and call it a
    // bad string: the file's own fault is the encoding.
    if (e == simdjson::UTF8_ERROR || !simdjson::validate_utf8(text.data(), text.size())) {
        why = "is not valid UTF-8";
        return e;
    }
    why = std::string("is not valid JSON (") + simdjson::error_message(e);
    const char* at = nullptr;
    if (started && !doc.current_location().get(at) && at >= padded.data() && at <= padded.data() + text.size())
        why += " at byte " + std::to_string(static_cast<size_t>(at - padded.data()) + skipped);
    why += ")";
    return e;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at p (the document is padded, so reading past a short
// string stops at its quote).
bool hex4(const char* p, uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0) return false;
        out = out * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

// Decodes the escaped key text starting at p (after the opening quote).
error_code decodeKey(const char* p, std::string& out) {
    out.clear();
    for (;;) {
        const char c = *p;
        if (c == '"') return simdjson::SUCCESS;
        if (c != '\\') {
            out += c;
            ++p;
            continue;
        }
        const char e = p[1];
        p += 2;
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(p, cp)) return simdjson::STRING_ERROR;
                p += 4;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return simdjson::STRING_ERROR;  // a lone low surrogate
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    if (p[0] != '\\' || p[1] != 'u' || !hex4(p + 2, low) || low < 0xDC00 || low > 0xDFFF)
                        return simdjson::STRING_ERROR;
                    p += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default: return simdjson::STRING_ERROR;
        }
    }
}

// The closing quote or first backslash of a key, eight bytes at a time (keys
// are read for every member of every node). The document's padding makes
// reading past a key's end safe.
const char* endOfPlainKey(const char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        for (;; p += 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const uint64_t quote = word ^ (kOnes * '"');
            const uint64_t slash = word ^ (kOnes * '\\');
            // The lowest flagged byte is exact: a borrow only flags bytes above it.
            const uint64_t hit = ((quote - kOnes) & ~quote & kHigh) | ((slash - kOnes) & ~slash & kHigh);
            if (hit) return p + std::countr_zero(hit) / 8;
        }
    }
    while (*p != '"' && *p != '\\') ++p;
    return p;
}

}  // namespace

error_code keyOf(od::field& field, std::string& scratch, std::string_view& key) {
    // The library has checked that the string ends.
    const char* begin = field.key().raw();
    const char* p = endOfPlainKey(begin);
    if (*p == '"') {
        key = std::string_view(begin, static_cast<size_t>(p - begin));
        return simdjson::SUCCESS;
    }
    if (error_code e = decodeKey(begin, scratch)) return e;
    key = scratch;
    return simdjson::SUCCESS;
}

error_code checkEnd(od::document& doc) {
    // The library stops at the end of the first value; a location after it
    // means more text.
    const char* rest = nullptr;
    return doc.current_location().get(rest) ? simdjson::SUCCESS : simdjson::TRAILING_CONTENT;
}

error_code skipChecked(od::value& v) {
    od::json_type type;
    if (error_code e = v.type().get(type)) return e;
    switch (type) {
        case od::json_type::object:
            return forEachMember(v, [](std::string_view, od::value& member) { return skipChecked(member); });
        case od::json_type::array:
            return forEachElement(v, [](od::value& element, od::json_type) { return skipChecked(element); });
        case od::json_type::number: {
            double d = 0;
            if (error_code e = v.get_double().get(d)) return e;
            return std::isfinite(d) ? simdjson::SUCCESS : simdjson::NUMBER_ERROR;
        }
        case od::json_type::string: {
            std::string_view text;
            return v.get_string().get(text);
        }
        case od::json_type::boolean: {
            bool flag = false;
            return v.get_bool().get(flag);
        }
        case od::json_type::null: {
            bool isNull = false;
            if (error_code e = v.is_null().get(isNull)) return e;
            return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
        }
    }
    return simdjson::INCORRECT_TYPE;
}

}  // namespace eng::json
