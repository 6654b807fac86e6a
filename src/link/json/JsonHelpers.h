#pragma once
// Small helpers over jansson values shared by the identity, self-test and configuration code.
// None of them takes or releases a reference unless it says so, and none raises.
#include <jansson.h>

#include <cstddef>
#include <map>
#include <string>

// The compact JSON text of an object or array ("" for any other value).
void jsonDumpToString(json_t* value, std::string& out);

// What one gathering of members may cost: members walked (each occurrence of a name counts) and
// bytes of names copied into the map (each new name once).
struct JsonCollectLimit {
    std::size_t members;
    std::size_t keyBytes;
};
// As many members as an object-protocol body holds values, as many name bytes as it holds bytes.
JsonCollectLimit jsonCollectDefaultLimit();

// Adds the members of the value and of every object nested in it, depth first: a member whose value
// is an object is entered, then that object's members, before the next one; the last occurrence of
// a name wins. Arrays are not entered. The handles are borrowed. A few bytes of nested objects can
// name far more members than they hold, so the walk stops before it passes the limit: the limit
// keeps what is left of it, and the result is false, the map holding what was walked until then
// (with members at 0 when the walk, rather than the names, ran out).
bool jsonCollectMembers(std::map<std::string, json_t*>& out, json_t* value, JsonCollectLimit& limit);
bool jsonCollectMembers(std::map<std::string, json_t*>& out, json_t* value);

// The text of a JSON string, else "".
std::string jsonStringValue(json_t* value);

// Follows a "/"-separated path: "[n]" an array element, "{n}" the n-th object member in iteration
// order, anything else a member by name. Null when a step fails.
json_t* jsonGetAtPath(const std::string& path, json_t* root);

// Replaces the text of the string at the path, or adds a string member named by the whole path to
// the root object. Returns the node found or added; null when nothing could be added (the root is
// not an object, or the text or name is not valid UTF-8).
json_t* jsonSetStringAtPath(const std::string& path, const std::string& text, json_t* root);
