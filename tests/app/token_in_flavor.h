#pragma once
// The token a flavor's parser reads at a byte offset of a regex, for tests
// that look for a flavor whose parser reads a token a certain way.
#include <functional>
#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"

namespace vtq {

// Whether the flavor's strict parse of Regex has a token at Offset that
// passes Test.
inline bool TokenInFlavor(const std::u16string& Regex, TRegexFlavor Flavor, int32_t Offset,
                          const std::function<bool(const TRegexTreeToken&)>& Test) {
  TKVEditorDataUnicodeString source(Regex);
  TRegexTreeFlavored tree;
  tree.Flavor = Flavor;
  tree.Options = std::make_unique<TRegexOptionsFlavored>();
  TRegexParserFlavored parser(false);
  parser.Parse(&source, 0, source.Size, &tree);
  const TRegexTreeToken* t = tree.TokenAt(Offset, false);
  return t && Test(*t);
}

}  // namespace vtq
