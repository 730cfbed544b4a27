#pragma once
// Names of HTML character entities (the HTML 4.01 set without quot, amp, lt
// and gt: 248 names, all in the Basic Multilingual Plane) and their UTF-16
// units, both ways. Names are case-sensitive ("Alpha" and "alpha" differ).
// Pure functions without state; safe on any thread.
#include <string>
#include <string_view>

namespace vtq {

// The unit the name (without & and ;) stands for; U+FFFF when the name is
// not in the set or is empty.
char16_t HtmlEntityToCodePoint(std::string_view name);

// The entity name of the unit; the empty string when it has none.
std::string CodePointToHtmlEntity(char16_t c);

}  // namespace vtq
