/*
 * Colours a regex or a replacement text by the rules of the flavor its owner names. In both
 * parsers ParseRange and PrepareTree go through PrepareFlavoredTree before anything else uses the
 * tree, because the preprocessor, the parser and OnTree depend on the flavor and options settled
 * there. The tree belongs to the syntax data and is made only when that data has none. For a
 * flavor that needs preprocessing, a TPreprocessedTextScope points Text at a rewritten copy until
 * ParseRange returns.
 */
#include "syntax/syntax_regex_flavors.h"

#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"

namespace vtq {

// --- TPreprocessedTextScope ---

TPreprocessedTextScope::TPreprocessedTextScope(TKVEditorData*& BoundText, TKVEditorData*& SavedText,
                                               TRegexPreprocessor& Preprocessor, int32_t From, int32_t To)
    : bound_(BoundText), saved_(SavedText) {
  // A buffer of the text's own kind and encoding, so that offsets agree.
  copy_ = BoundText->NewFromString(u"");
  // Runs while BoundText still refers to the own text. If it throws, neither pointer has changed
  // yet, which matters because the destructor of a half-built scope does not run.
  Preprocessor.Execute(*BoundText, *copy_, From, To);
  saved_ = bound_;
  bound_ = copy_.get();
}

// The body runs before copy_ is freed, so the bound pointer is back on the own text by then.
TPreprocessedTextScope::~TPreprocessedTextScope() {
  bound_ = saved_;
  saved_ = nullptr;
}

// --- TSyntaxParserRegexFlavored ---

TSyntaxParserRegexFlavored::TSyntaxParserRegexFlavored() : TSyntaxParserRegex(TDeferColors{}) {
  TSyntaxParserRegex::CreateColors();
  TSyntaxParserRegex::SetDefaultColors();
  SupportsBrackets = true;
}

TSyntaxParserRegexFlavored::~TSyntaxParserRegexFlavored() = default;

std::unique_ptr<TRegexParser> TSyntaxParserRegexFlavored::NewRegexParser() {
  return std::make_unique<TRegexParserFlavored>(static_cast<bool>(OnGetPlaceholder));
}

void TSyntaxParserRegexFlavored::RunRegexParser(TRegexParser& Parser, int32_t From, int32_t To, TRegexTree& Tree) {
  static_cast<TRegexParserFlavored&>(Parser).Parse(Text, From, To, &Tree);
}

TRegexTreeFlavored& TSyntaxParserRegexFlavored::PrepareFlavoredTree(TSyntaxDataRegex& D) {
  if (!D.Tree) {
    auto Tree = std::make_unique<TRegexTreeFlavored>();
    Tree->Options = std::make_unique<TRegexOptionsFlavored>();
    D.Tree = std::move(Tree);
  }
  // A tree already in the data is taken to be a TRegexTreeFlavored without a check, so the data
  // must not come from a parser with another kind of tree.
  auto& Tree = static_cast<TRegexTreeFlavored&>(*D.Tree);
  if (OnFlavor) {
    // The handler gets the tree's own fields by reference, so a value it leaves alone stays as it
    // was.
    OnFlavor(Tree.Flavor, Tree.FlavorName);
    if (Tree.FlavorName.empty()) Tree.FlavorName = RegexFlavorName(Tree.Flavor);
  }
  if (OnOptions) OnOptions(Tree.Options.get());
  // Comes last because it needs the flavor from OnFlavor and must also restrict what OnOptions has
  // just set.
  static_cast<TRegexOptionsFlavored&>(*Tree.Options).RestrictToFlavor(Tree.Flavor);
  return Tree;
}

void TSyntaxParserRegexFlavored::PrepareTree(TSyntaxData* AData) {
  auto* D = dynamic_cast<TSyntaxDataRegex*>(AData);
  if (!D) return;
  D->Reset(-4);
  TRegexTreeFlavored& Tree = PrepareFlavoredTree(*D);
  if (OnTree) OnTree(this, &Tree);
}

void TSyntaxParserRegexFlavored::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool,
                                            bool) {
  StartWholePass(From, To, ATextStart, ATextEnd);
  TSyntaxDataRegex& D = RegexData();
  TRegexTreeFlavored& Tree = PrepareFlavoredTree(D);
  // Declared outside the branch so that the copy stays bound through parsing, OnTree and
  // ColorTokens.
  std::unique_ptr<TPreprocessedTextScope> Copy;
  if (RegexFlavorNeedsPreprocessor(Tree.Flavor)) {
    if (!Preprocessor) Preprocessor = std::make_unique<TRegexPreprocessor>();
    // Set on each pass, since the preprocessor is kept while the owner may name another flavor.
    Preprocessor->SetRegexFlavor(Tree.Flavor);
    Copy = std::make_unique<TPreprocessedTextScope>(Text, SavedText, *Preprocessor, From, To);
  }
  ParseRegex(From, To, Tree, false);
  if (OnTree) OnTree(this, &Tree);
  ColorTokens(Tree);
}

// --- TSyntaxParserRegexReplaceFlavored ---

TSyntaxParserRegexReplaceFlavored::TSyntaxParserRegexReplaceFlavored() : TSyntaxParserRegexReplace(TDeferColors{}) {
  TSyntaxParserRegexReplace::CreateColors();
  TSyntaxParserRegexReplace::SetDefaultColors();
}

TSyntaxParserRegexReplaceFlavored::~TSyntaxParserRegexReplaceFlavored() = default;

std::unique_ptr<TRegexReplaceParser> TSyntaxParserRegexReplaceFlavored::NewReplaceParser() {
  return std::make_unique<TRegexReplaceParserFlavored>(static_cast<bool>(OnGetPlaceholder));
}

void TSyntaxParserRegexReplaceFlavored::ParseReplacement(int32_t From, int32_t To, TRegexTree& Tree, bool) {
  if (!ReplaceParser) ReplaceParser = NewReplaceParser();
  auto& Parser = static_cast<TRegexReplaceParserFlavored&>(*ReplaceParser);
  // The parser outlives this call, but the handler may hold a pointer to a regex tree, as the one
  // bound by TSyntaxParserRegexLibrary does. The destructor drops it on an exception too.
  struct TDetach {
    TRegexReplaceParserFlavored& P;
    ~TDetach() { P.OnCheckBackRefCanNonParticipating = nullptr; }
  } Detach{Parser};
  Parser.OnCheckBackRefCanNonParticipating = OnCheckBackRefCanNonParticipating;
  // The caller's last argument is ignored; the base gets false.
  TSyntaxParserRegexReplace::ParseReplacement(From, To, Tree, false);
}

TRegexTreeReplaceFlavored& TSyntaxParserRegexReplaceFlavored::PrepareFlavoredTree(TSyntaxDataRegex& D) {
  if (!D.Tree) {
    auto Tree = std::make_unique<TRegexTreeReplaceFlavored>();
    Tree->Options = std::make_unique<TRegexOptionsFlavored>();
    D.Tree = std::move(Tree);
  }
  auto& Tree = static_cast<TRegexTreeReplaceFlavored&>(*D.Tree);
  if (OnFlavor) {
    OnFlavor(Tree.ReplaceFlavor, Tree.FlavorName);
    if (Tree.FlavorName.empty()) Tree.FlavorName = RegexReplaceFlavorName(Tree.ReplaceFlavor);
  }
  if (OnOptions) OnOptions(Tree.Options.get());
  static_cast<TRegexOptionsFlavored&>(*Tree.Options).RestrictToReplaceFlavor(Tree.ReplaceFlavor);
  return Tree;
}

void TSyntaxParserRegexReplaceFlavored::PrepareTree(TSyntaxData* AData) {
  auto* D = dynamic_cast<TSyntaxDataRegex*>(AData);
  if (!D) return;
  D->Reset(-4);
  TRegexTreeReplaceFlavored& Tree = PrepareFlavoredTree(*D);
  if (OnTree) OnTree(this, &Tree);
}

void TSyntaxParserRegexReplaceFlavored::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd,
                                                   bool, bool) {
  StartWholePass(From, To, ATextStart, ATextEnd);
  TSyntaxDataRegex& D = RegexData();
  TRegexTreeReplaceFlavored& Tree = PrepareFlavoredTree(D);
  std::unique_ptr<TPreprocessedTextScope> Copy;
  if (ReplaceFlavorNeedsPreprocessor(Tree.ReplaceFlavor)) {
    // Kept apart from the regex parser's preprocessor, as this one is set to a replacement flavor.
    if (!Preprocessor) Preprocessor = std::make_unique<TRegexPreprocessor>();
    Preprocessor->SetReplaceFlavor(Tree.ReplaceFlavor);
    Copy = std::make_unique<TPreprocessedTextScope>(Text, SavedText, *Preprocessor, From, To);
  }
  ParseReplacement(From, To, Tree, false);
  if (OnTree) OnTree(this, &Tree);
  ColorTokens(Tree);
}

}  // namespace vtq
