#pragma once
// Environment strings in names the user writes: "$NAME" and "${NAME}" stand
// for the value of the environment variable NAME (letters, digits and "_",
// not beginning with a digit). A variable that is not set, a lone "$" and an
// unclosed "${" stay as written, as the system's own expansion leaves names
// it does not know.
#include <string>
#include <string_view>

namespace vtq {

std::u16string ExpandEnvironmentStrings(std::u16string_view Text);

}  // namespace vtq
