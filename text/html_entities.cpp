/*
 * Translates between entity names and UTF-16 units by binary search in two constant tables, one
 * ordered by name and one by unit. An entry out of order could be missed by its search.
 */
#include "text/html_entities.h"

#include <algorithm>
#include <iterator>

namespace vtq {

namespace {

struct THtmlEntity {
  const char* Name;
  char16_t Code;
};

#include "text/html_entities.inc"

}  // namespace

char16_t HtmlEntityToCodePoint(std::string_view name) {
  if (name.empty()) return 0xFFFF;
  const auto* end = std::end(kEntitiesByName);
  // Names compare by character value, so capitals sort first: "Alpha" comes before "alpha".
  const auto* it = std::lower_bound(std::begin(kEntitiesByName), end, name,
                                    [](const THtmlEntity& e, std::string_view n) { return std::string_view(e.Name) < n; });
  return (it != end && name == it->Name) ? it->Code : char16_t{0xFFFF};
}

std::string CodePointToHtmlEntity(char16_t c) {
  const auto* end = std::end(kEntitiesByCode);
  const auto* it = std::lower_bound(std::begin(kEntitiesByCode), end, c,
                                    [](const THtmlEntity& e, char16_t v) { return e.Code < v; });
  return (it != end && it->Code == c) ? std::string(it->Name) : std::string();
}

}  // namespace vtq
