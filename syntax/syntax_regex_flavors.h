#pragma once
// The regex and replacement colourers bound to a flavor: each pass asks the
// owner for the flavor (OnFlavor) and the options (OnOptions), restricts the
// options to the flavor, runs the flavor's preprocessor over a temporary copy
// of the text when the flavor interpolates case-conversion escapes, and
// parses with the flavor-aware parser into a flavored tree.
#include <functional>
#include <memory>
#include <string>

#include "flavors/flavor_catalogue.h"
#include "flavors/regex_preprocessor.h"
#include "flavors/regex_tree_flavored.h"
#include "flavors/replace_parser_flavored.h"
#include "syntax/syntax_regex.h"

namespace vtq {

using TSyntaxRegexFlavorEvent = std::function<void(TRegexFlavor& Flavor, std::u16string& Description)>;
using TSyntaxRegexReplaceFlavorEvent =
    std::function<void(TRegexReplaceFlavor& Flavor, std::u16string& Description)>;

class TSyntaxParserRegexFlavored : public TSyntaxParserRegex {
 public:
  TSyntaxParserRegexFlavored();
  ~TSyntaxParserRegexFlavored() override;
  std::u16string ClassName() const override { return u"TSyntaxParserRegexFlavored"; }

  TSyntaxRegexFlavorEvent OnFlavor;
  std::unique_ptr<TRegexPreprocessor> Preprocessor;  // made on first need
  // The bound text while a preprocessed copy stands in for it; not owned.
  TKVEditorData* SavedText = nullptr;

  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  // The first steps of a pass without parsing, for an empty box: the data is
  // reset (its tree cleared), the tree made when missing, flavor and options
  // asked for and restricted, and OnTree fired with the empty tree.
  void PrepareTree(TSyntaxData* AData);

 protected:
  std::unique_ptr<TRegexParser> NewRegexParser() override;
  void RunRegexParser(TRegexParser& Parser, int32_t From, int32_t To, TRegexTree& Tree) override;

 private:
  // Steps shared by a pass and PrepareTree; answers the data's tree.
  TRegexTreeFlavored& PrepareFlavoredTree(TSyntaxDataRegex& D);
};

class TSyntaxParserRegexReplaceFlavored : public TSyntaxParserRegexReplace {
 public:
  TSyntaxParserRegexReplaceFlavored();
  ~TSyntaxParserRegexReplaceFlavored() override;
  std::u16string ClassName() const override { return u"TSyntaxParserRegexReplaceFlavored"; }

  TRegexCheckBackRefCanNonParticipatingEvent OnCheckBackRefCanNonParticipating;
  TSyntaxRegexReplaceFlavorEvent OnFlavor;
  std::unique_ptr<TRegexPreprocessor> Preprocessor;  // made on first need
  TKVEditorData* SavedText = nullptr;                // see TSyntaxParserRegexFlavored

  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  // As TSyntaxParserRegexFlavored::PrepareTree, with a replacement tree.
  void PrepareTree(TSyntaxData* AData);

 protected:
  std::unique_ptr<TRegexReplaceParser> NewReplaceParser() override;
  void ParseReplacement(int32_t From, int32_t To, TRegexTree& Tree, bool PlaceholderBackrefs) override;

 private:
  TRegexTreeReplaceFlavored& PrepareFlavoredTree(TSyntaxDataRegex& D);
};

// Binds a preprocessed copy of a colourer's text in place of the text for a
// scope, and the own text again at its end (also through an exception).
class TPreprocessedTextScope {
 public:
  TPreprocessedTextScope(TKVEditorData*& BoundText, TKVEditorData*& SavedText, TRegexPreprocessor& Preprocessor,
                         int32_t From, int32_t To);
  ~TPreprocessedTextScope();
  TPreprocessedTextScope(const TPreprocessedTextScope&) = delete;
  TPreprocessedTextScope& operator=(const TPreprocessedTextScope&) = delete;

 private:
  TKVEditorData*& bound_;
  TKVEditorData*& saved_;
  std::unique_ptr<TKVEditorData> copy_;
};

}  // namespace vtq
