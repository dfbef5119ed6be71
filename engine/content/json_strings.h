#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine::content {

// The string values of a JSON text (not its keys) inside at most `maxDepth` arrays and objects,
// in the order a full parse iterates them (an object's members by
// key): what a read-ahead looks at, at memory speed. It answers only for valid JSON whose strings
// hold no escapes, and returns false for any other text, for which the caller asks a full parser.
bool PlainStringValues(std::string_view text, int maxDepth, std::vector<std::string>& out);

}  // namespace engine::content
