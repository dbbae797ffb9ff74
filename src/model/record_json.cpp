/*
 * Reads SnippetItem and ClipboardItem values out of JSON. field finds a key, and read_text,
 * read_signed and read_unsigned check its type and store it in the record. list_from_json applies
 * a record reader to each element of an array. Each read returns a Status whose error names the
 * field and the type found.
 */
#include "model/record_json.h"

#include <limits>

namespace zoralt {
namespace {

std::string expected(const Json& value, const char* what) {
    return "invalid type: " + describe_json_type(value) + ", expected " + what;
}

// Looks up a key of an object; the error names a missing field.
Result<const Json*> field(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return fail(std::string("missing field `") + key + "`");
    // The pointer points into object and is valid only as long as object is.
    return &*found;
}

Status read_text(const Json& object, const char* key, std::string& target) {
    auto value = field(object, key);
    if (!value) return fail(value.error());
    if (!value.value()->is_string())
        return fail(std::string("field `") + key + "`: " + expected(*value.value(), "a string"));
    target = value.value()->get<std::string>();
    return ok_status();
}

Status read_signed(const Json& object, const char* key, std::int64_t& target) {
    auto value = field(object, key);
    if (!value) return fail(value.error());
    const Json& number = *value.value();
    // Non-negative integers are read as unsigned: they fit only up to the signed maximum.
    const bool fits =
        number.is_number_integer() &&
        (!number.is_number_unsigned() ||
         number.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (!fits) return fail(std::string("field `") + key + "`: " + expected(number, "a 64-bit integer"));
    target = number.get<std::int64_t>();
    return ok_status();
}

Status read_unsigned(const Json& object, const char* key, std::uint64_t& target) {
    auto value = field(object, key);
    if (!value) return fail(value.error());
    const Json& number = *value.value();
    // A negative integer or a floating-point number fails here.
    if (!number.is_number_unsigned())
        return fail(std::string("field `") + key + "`: " + expected(number, "an unsigned 64-bit integer"));
    target = number.get<std::uint64_t>();
    return ok_status();
}

template <class Record, class Reader>
std::optional<std::vector<Record>> list_from_json(const Json& value, Reader read) {
    if (!value.is_array()) return std::nullopt;
    std::vector<Record> records;
    records.reserve(value.size());
    for (const auto& element : value) {
        auto record = read(element);
        // One bad element discards the whole list and its reason.
        if (!record) return std::nullopt;
        records.push_back(std::move(record).value());
    }
    return records;
}

}  // namespace

Result<SnippetItem> snippet_from_json(const Json& value) {
    if (!value.is_object()) return fail(expected(value, "a SnippetItem object"));
    SnippetItem snippet;
    // Every read in the braced list runs, left to right, before the loop starts. The loop then
    // reports the first failing field in this order, and the partly filled snippet is discarded.
    for (const auto& status : {read_text(value, "id", snippet.id), read_text(value, "trigger", snippet.trigger),
                               read_text(value, "title", snippet.title), read_text(value, "content", snippet.content),
                               read_signed(value, "created_at", snippet.created_at)})
        if (!status) return fail(status.error());
    return snippet;
}

Result<ClipboardItem> clipboard_item_from_json(const Json& value) {
    if (!value.is_object()) return fail(expected(value, "a ClipboardItem object"));
    ClipboardItem item;
    for (const auto& status :
         {read_text(value, "id", item.id), read_text(value, "content", item.content),
          read_text(value, "preview", item.preview), read_text(value, "item_type", item.item_type),
          read_signed(value, "copied_at", item.copied_at), read_unsigned(value, "char_count", item.char_count),
          read_unsigned(value, "line_count", item.line_count)})
        if (!status) return fail(status.error());
    return item;
}

std::optional<std::vector<SnippetItem>> snippets_from_json(const Json& value) {
    // The record type is given explicitly because it cannot be deduced from the reader alone.
    return list_from_json<SnippetItem>(value, snippet_from_json);
}

std::optional<std::vector<ClipboardItem>> clipboard_items_from_json(const Json& value) {
    return list_from_json<ClipboardItem>(value, clipboard_item_from_json);
}

}  // namespace zoralt
