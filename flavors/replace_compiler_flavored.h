#pragma once
// TRegexReplaceCompilerFlavored compiles a replacement text the way one
// replacement flavor reads and applies it: it parses with the flavored
// replacement parser, runs the preprocessor first for the flavors that
// interpolate case-conversion escapes, sets the replacement's and the
// pattern's switches from the flavor's row, and compiles the tokens that only
// the flavored parser makes. Its owners keep one instance and reuse it.
#include <memory>
#include <string>

#include "flavors/flavor_catalogue.h"
#include "flavors/regex_preprocessor.h"
#include "regex/regex_replace_compiler.h"

namespace vtq {

class TRegexReplaceParserFlavored;

class TRegexReplaceCompilerFlavored : public TRegexReplaceCompiler {
 public:
  explicit TRegexReplaceCompilerFlavored(bool APlaceholders);
  ~TRegexReplaceCompilerFlavored() override;

  std::unique_ptr<TRegexPreprocessor> Preprocessor;  // created on first need
  TKVEditorData* SavedSource = nullptr;  // the caller's text while the preprocessed copy is compiled
  bool Helpful = false;                  // handed to the parser
  TRegexReplaceFlavor ReplaceFlavor = TRegexReplaceFlavor(0);
  std::u16string FlavorName;             // empty: the flavor's display name

  void CreateParts(bool APlaceholders) override;
  void CreateReplacement() override;
  void ParseAndCompile(int32_t From, int32_t To) override;
  void CompileToken(TRegexTreeToken* Token) override;
  // A reference to the group with the highest number of the pattern.
  void CompileHighestGroup(TRegexTreeToken* Token);

  TRegexReplaceParserFlavored* FlavoredParser() const;
};

}  // namespace vtq
