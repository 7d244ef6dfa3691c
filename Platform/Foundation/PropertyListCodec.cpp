/*
 * Translates between JSON values and libplist's binary property lists. Decoding checks the raw
 * bytes for depth and size first, lets libplist build its tree, and copies that tree into JSON
 * recursively with fromPlist(); encoding builds a tree with toPlist() and serialises it.
 * isPropertyList() lets callers reject values beforehand that toPlist() would silently drop or cut
 * short. PlistHolder owns the root of either tree and frees it on each way out.
 */
#include "Foundation/PropertyListCodec.hpp"

#include <plist/plist.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Foundation/PropertyListShape.hpp"

using nlohmann::json;

namespace {

// Seconds between 1970 and 2001, the epoch of property-list dates.
constexpr double kPlistEpochOffset = 978307200.0;
// Deeper nesting than this in a file is treated as damage rather than risking the stack.
constexpr int kMaxDepth = 256;
// More values than this (shared references counted each time) is damage rather than memory spent.
constexpr std::size_t kMaxValues = std::size_t(1) << 20;

// Freeing the root frees its children too, since a node added to an array or dictionary belongs to
// it.
struct PlistHolder {
    plist_t node = nullptr;
    ~PlistHolder() {
        if (node) plist_free(node);
    }
};

plist_t toPlist(const json& value) {
    switch (value.type()) {
        case json::value_t::boolean:
            return plist_new_bool(value.get<bool>() ? 1 : 0);
        case json::value_t::number_integer:
            // libplist keeps integers as 64-bit patterns; a negative value round-trips through the cast.
            return plist_new_uint(static_cast<uint64_t>(value.get<std::int64_t>()));
        case json::value_t::number_unsigned: {
            auto number = value.get<std::uint64_t>();
            // fromPlist() reads integers as signed, so 2^63 stored as an integer would come back
            // negative; as a real it keeps its size but may lose low digits.
            if (number > static_cast<std::uint64_t>(INT64_MAX)) return plist_new_real(double(number));
            return plist_new_uint(number);
        }
        case json::value_t::number_float:
            return plist_new_real(value.get<double>());
        case json::value_t::string:
            // c_str() ends at the first NUL, so a text with one inside would be cut there;
            // isPropertyList() refuses such texts.
            return plist_new_string(value.get_ref<const std::string&>().c_str());
        case json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case json::value_t::array: {
            plist_t array = plist_new_array();
            for (const auto& item : value) {
                // A null child means the value has no property-list form; it is left out and later
                // items move up one place.
                if (plist_t child = toPlist(item)) plist_array_append_item(array, child);
            }
            return array;
        }
        case json::value_t::object: {
            plist_t dict = plist_new_dict();
            for (const auto& [key, item] : value.items()) {
                if (plist_t child = toPlist(item)) plist_dict_set_item(dict, key.c_str(), child);
            }
            return dict;
        }
        default:
            return nullptr;
    }
}

// False when the node cannot be represented (too deep); unknown scalar types are dropped.
bool fromPlist(plist_t node, json& out, int depth) {
    // The root is depth 0, so a node at depth 256 is still read and one at 257 fails the whole
    // decode.
    if (depth > kMaxDepth) return false;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            out = flag != 0;
            return true;
        }
        case PLIST_UINT: {
            uint64_t number = 0;
            plist_get_uint_val(node, &number);
            // Restores the sign that toPlist() cast away: a pattern of all one bits reads as -1.
            out = static_cast<std::int64_t>(number);
            return true;
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            out = number;
            return true;
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            out = std::string(text ? text : "", text ? length : 0);
            return true;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            out = json::binary(std::vector<std::uint8_t>(bytes, bytes + (bytes ? length : 0)));
            return true;
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // libplist counts from 2001; adding the offset gives seconds since 1970, so a stored 0
            // becomes 978307200. The result is a plain number, and toPlist() writes it back as a
            // real, not a date.
            out = double(sec) + double(usec) / 1e6 + kPlistEpochOffset;
            return true;
        }
        case PLIST_ARRAY: {
            out = json::array();
            const uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) {
                json item;
                if (!fromPlist(plist_array_get_item(node, i), item, depth + 1)) return false;
                // Null here means a node type the switch doesn't handle; skipping it keeps nulls,
                // which isPropertyList() would refuse, out of the result.
                if (!item.is_null()) out.push_back(std::move(item));
            }
            return true;
        }
        case PLIST_DICT: {
            out = json::object();
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t child = nullptr;
                // libplist hands out an allocated copy of the key, which is freed on both ways
                // through the loop; a null child marks the end.
                plist_dict_next_item(node, iter, &key, &child);
                if (!child) {
                    free(key);
                    break;
                }
                json item;
                ok = fromPlist(child, item, depth + 1);
                if (ok && key && !item.is_null()) out[key] = std::move(item);
                free(key);
                // Leaves the loop instead of returning, so that the iterator is freed as well.
                if (!ok) break;
            }
            free(iter);
            return ok;
        }
        default:
            out = nullptr;
            return true;
    }
}

const char* shapeProblem(PropertyListShape shape) {
    switch (shape) {
        case PropertyListShape::TooDeep:
            return "it is nested too deeply";
        case PropertyListShape::TooLarge:
            return "it holds too many values";
        case PropertyListShape::Malformed:
            return "its object table is broken";
        default:
            // Also serves Acceptable, since decodeDictionary() starts with this text as the reason
            // for failures that the shape check doesn't catch.
            return "it is not a property-list dictionary";
    }
}

}  // namespace

std::optional<json> PropertyListCodec::decodeDictionary(const std::string& bytes, const char** problem) {
    *problem = shapeProblem(PropertyListShape::Acceptable);
    // plist_from_memory() takes a 32-bit length, so a larger size would be cut down by the cast
    // below.
    if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
    // Runs before libplist gets the bytes, so excessive nesting or too many values are turned away
    // before a tree is built.
    if (const auto shape = propertyListShape(bytes, kMaxDepth, kMaxValues);
        shape != PropertyListShape::Acceptable) {
        *problem = shapeProblem(shape);
        return std::nullopt;
    }
    PlistHolder root;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root.node);
    if (!root.node || plist_get_node_type(root.node) != PLIST_DICT) return std::nullopt;
    json out;
    if (!fromPlist(root.node, out, 0)) return std::nullopt;
    return out;
}

std::optional<std::string> PropertyListCodec::encodeBinary(const json& values) {
    PlistHolder root;
    root.node = toPlist(values);
    if (!root.node) return std::nullopt;
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.node, &bytes, &length);
    if (!bytes) return std::nullopt;
    // Copies by length, as binary output may contain NUL bytes; the buffer is libplist's and goes
    // back through its own release function.
    std::string out(bytes, length);
    plist_to_bin_free(bytes);
    return out;
}

// libplist takes texts as C strings.
bool PropertyListCodec::isPropertyList(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
            return false;
        case json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            if (text.find('\0') != std::string::npos) return false;
            // dump() throws on text that isn't valid UTF-8; only that check is wanted, not its
            // output.
            try {
                (void)value.dump();
            } catch (const json::exception&) {
                return false;
            }
            return true;
        }
        case json::value_t::array:
            for (const auto& item : value) {
                if (!isPropertyList(item)) return false;
            }
            return true;
        case json::value_t::object:
            for (const auto& [key, item] : value.items()) {
                if (!isPropertyList(json(key)) || !isPropertyList(item)) return false;
            }
            return true;
        default:
            return true;
    }
}
