#pragma once
// Compiling a regex for one flavor and running it, for the tests of the
// flavored compilers and of literal escaping.
#include <memory>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_compiler_flavored.h"
#include "flavors/regex_options_flavored.h"
#include "pattern/pattern_matcher.h"
#include "platform/utf.h"
#include "regex/compiler_test_util.h"

namespace vtq::testing {

// The outcome of compiling a flavored regex and searching a subject with it.
struct FlavoredMatch {
  bool Compiled = false;
  std::u16string Error;
  std::vector<std::pair<int32_t, int32_t>> Spans;  // groups 0..groups; empty: no match
  bool Found() const { return !Spans.empty(); }
};

inline std::unique_ptr<TPattern> CompileFlavored(TRegexCompilerFlavored& c, int flavor, const std::u16string& regex,
                                                 const TRegexOptionsFlavored& options) {
  c.Flavor = TRegexFlavor(flavor);
  return c.CompileWithOptions(regex, options);
}

inline FlavoredMatch MatchFlavored(TRegexCompilerFlavored& c, int flavor, const std::u16string& regex,
                                   const std::u16string& subject, const TRegexOptionsFlavored& options,
                                   int groups = 0) {
  FlavoredMatch r;
  std::unique_ptr<TPattern> p = CompileFlavored(c, flavor, regex, options);
  if (!p) {
    r.Error = c.ErrorMessage();
    return r;
  }
  r.Compiled = true;
  const SearchResult found = Search(std::move(p), subject, groups);
  if (found.Found) r.Spans = found.Spans;
  return r;
}

// Options as a user of the flavor has them: multi-line off unless asked.
inline TRegexOptionsFlavored PlainOptions() {
  TRegexOptionsFlavored o;
  o.MultiLine = false;
  return o;
}

// The first replacement flavor with every index of `with` and none of
// `without`; -1 when none.
inline int FirstReplaceFlavor(std::initializer_list<int> with, std::initializer_list<int> without) {
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f) {
    bool ok = true;
    for (int i : with) ok = ok && ReplaceFlavorHas(f, i);
    for (int i : without) ok = ok && !ReplaceFlavorHas(f, i);
    if (ok) return f;
  }
  return -1;
}

}  // namespace vtq::testing
