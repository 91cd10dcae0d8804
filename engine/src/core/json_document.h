// Reading a JSON document with the JSON library's On-Demand API, for the
// loaders of content files (layouts, skeletons). Content files are outside
// input: the library checks the UTF-8 and the structure, and the loaders
// read every value they do not use through as well (skipChecked), so damage
// anywhere refuses the file.
#pragma once

#include <simdjson.h>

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
        od::field field;
        std::string_view key;
        if (simdjson::error_code e = std::move(member).get(field)) return e;
        if (simdjson::error_code e = keyOf(field, scratch, key)) return e;
        od::value value = field.value();
        if (simdjson::error_code e = each(key, value)) return e;
    }
    return simdjson::SUCCESS;
}
template <class Each>
simdjson::error_code forEachMember(od::value& value, Each&& each) {
    od::object object;
    if (simdjson::error_code e = value.get_object().get(object)) return e;
    return forEachMember(object, each);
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
