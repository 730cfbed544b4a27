#pragma once
// Parsing a regex for one flavor in strict or helpful mode, and finding the
// tokens of the resulting tree, for the flavored parser's tests.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_parser_flavored.h"
#include "platform/utf.h"
#include "regex/regex_parser_test_util.h"

namespace vtq::testing {

struct FlavoredParse {
  std::unique_ptr<TKVEditorDataUnicodeString> Source;
  std::unique_ptr<TRegexTreeFlavored> Tree;
  TRegexOptionsFlavored& Options() const { return static_cast<TRegexOptionsFlavored&>(*Tree->Options); }
  std::string Serialized() const { return SerializeTree(*Tree); }
  // The first token in document order whose aspect is {Kind, Index}.
  TRegexTreeToken* Find(int Kind, int Index) const {
    TRegexTreeToken* found = nullptr;
    TRegexTree::AnyToken(Tree->Root.get(), [&](const TRegexTreeToken* t) {
      if (t->Aspect.Kind != Kind || t->Aspect.Index != Index) return false;
      found = const_cast<TRegexTreeToken*>(t);
      return true;
    });
    return found;
  }
};

using OptionSetter = std::function<void(TRegexOptionsFlavored&)>;

inline FlavoredParse ParseFlavored(TRegexParserFlavored& parser, int flavor, const std::u16string& regex,
                                   bool helpful = false, const OptionSetter& setOptions = {}) {
  FlavoredParse r;
  r.Source = std::make_unique<TKVEditorDataUnicodeString>(regex);
  r.Tree = std::make_unique<TRegexTreeFlavored>();
  r.Tree->Flavor = static_cast<TRegexFlavor>(flavor);
  r.Tree->FlavorName = RegexFlavorName(flavor);
  r.Tree->Options = std::make_unique<TRegexOptionsFlavored>();
  if (setOptions) setOptions(r.Options());
  parser.Helpful = helpful;
  parser.Parse(r.Source.get(), 0, r.Source->Size, r.Tree.get());
  return r;
}

inline FlavoredParse ParseFlavored(int flavor, const std::u16string& regex, bool helpful = false,
                                   const OptionSetter& setOptions = {}) {
  TRegexParserFlavored parser(false);
  return ParseFlavored(parser, flavor, regex, helpful, setOptions);
}

// The parse modes, as the parser's Helpful flag.
constexpr bool kStrict = false;
constexpr bool kHelpful = true;

// A fixture with one parser reused for every parse of a test.
class FlavoredParserFixture : public ::testing::Test {
 protected:
  TRegexParserFlavored parser{false};
  FlavoredParse Parse(int flavor, const std::u16string& regex, bool helpful = kStrict,
                      const OptionSetter& set = {}) {
    return ParseFlavored(parser, flavor, regex, helpful, set);
  }
};

// The first flavor with every aspect of `with` and none of `without` ({kind, index}
// pairs); -1 when no flavor has that combination.
inline int FirstFlavor(std::initializer_list<std::pair<int, int>> with, std::initializer_list<std::pair<int, int>> without) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    bool ok = true;
    for (auto [k, i] : with) ok = ok && RegexFlavorHas(f, k, i);
    for (auto [k, i] : without) ok = ok && !RegexFlavorHas(f, k, i);
    if (ok) return f;
  }
  return -1;
}

}  // namespace vtq::testing
