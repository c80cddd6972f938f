// Filling a number or a path into a language text.
//
// The texts come from language files a person edits, so they are never handed to printf as
// they stand. A text is used as a format only when it holds exactly one conversion of the
// expected kind:
// - for a number: '%' [flags "-+ #0"] [width] ['.' precision] [length h, hh, l, ll]
//   and one of d i u x X o;
// - for a text (a path): '%' ['-'] [width] ['.' precision] 's';
// width and precision at most 259 (longer results are cut anyway), "%%" anywhere is a literal
// '%'. Anything else (no conversion, two conversions, %n, '*', positional arguments, a
// conversion of the other kind, a '%' at the end) shows the text as it stands, so a mistake in
// a language file shows up on screen instead of crashing the program or printing memory.
// Results are cut to 259 characters, never inside a UTF-8 character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix {

// Texts shown to the person fit a buffer of 260 characters, the terminator included.
inline constexpr std::size_t kMaxTextChars = 259;

enum class FormatArgument { Integer, String };

// True when `format` holds exactly one conversion of `kind` under the rules above.
bool isSafeFormat(std::string_view format, FormatArgument kind);

std::string formatWithInteger(std::string_view format, long long value);
// `maxChars` bounds the value (unless the conversion's precision is smaller) and the result;
// a caller whose text is no fixed-size buffer may pass a larger bound so a long path stays
// whole.
std::string formatWithString(std::string_view format, std::string_view value,
                             std::size_t maxChars = kMaxTextChars);

} // namespace tavrix
