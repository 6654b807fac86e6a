#pragma once
// Small helpers over jansson values shared by the identity, self-test and configuration code.
// None of them takes or releases a reference unless it says so, and none raises.
#include <jansson.h>

#include <string>

// The compact JSON text of an object or array ("" for any other value).
void jsonDumpToString(json_t* value, std::string& out);

// The text of a JSON string, else "".
std::string jsonStringValue(json_t* value);

// Follows a "/"-separated path: "[n]" an array element, "{n}" the n-th object member in iteration
// order, anything else a member by name. Null when a step fails.
json_t* jsonGetAtPath(const std::string& path, json_t* root);

// Replaces the text of the string at the path, or adds a string member named by the whole path to
// the root object. Returns the node found or added; null when nothing could be added (the root is
// not an object, or the text or name is not valid UTF-8).
json_t* jsonSetStringAtPath(const std::string& path, const std::string& text, json_t* root);
