/*
 * Looks up constant tables for an aspect: the width of its kind by direct index, the meaning by a
 * binary search over rows that each cover a range of indexes.
 */
#include "regex/regex_features.h"

#include <algorithm>
#include <iterator>

namespace vtq {

namespace {
#include "regex/regex_feature_catalogue.inc"
}  // namespace

int RegexAspectSetWidth(int kind) {
  if (kind < 0 || kind >= static_cast<int>(std::size(kRegexAspectKindWidth))) return 0;
  return kRegexAspectKindWidth[kind];
}

const char* RegexAspectMeaning(TRegexAspect aspect) {
  // The rows are sorted by kind and first index and do not overlap.
  const auto* end = std::end(kAspectCatalogue);
  // Finds the first row that starts after the aspect, so only the row before it can hold the
  // index.
  const auto* it = std::upper_bound(std::begin(kAspectCatalogue), end, aspect,
                                    [](TRegexAspect a, const AspectCatalogueRow& r) {
                                      return a.Kind < r.kind || (a.Kind == r.kind && a.Index < r.first);
                                    });
  if (it == std::begin(kAspectCatalogue)) return nullptr;
  --it;
  // The index may lie in a gap behind that row.
  if (it->kind != aspect.Kind || aspect.Index > it->last) return nullptr;
  return it->meaning;
}

}  // namespace vtq
