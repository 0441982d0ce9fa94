#pragma once
// How deeply JSON text nests, counted without parsing it. Copying, writing
// and reading a parsed document, and building an object tree from a
// template, recurse once per level: a hostile document nested 100,000 deep
// would overflow the stack. Parsers of outside input refuse text nested
// deeper than kMaxJsonDepth first; nothing we read comes near it.
#include <string_view>

namespace engine {

constexpr int kMaxJsonDepth = 256;

// Deepest nesting of arrays and objects in `text` (brackets inside strings
// do not count), stopping once it passes `stopAt`.
int JsonNestingDepth(std::string_view text, int stopAt = kMaxJsonDepth);

}  // namespace engine
