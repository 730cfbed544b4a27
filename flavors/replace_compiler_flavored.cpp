// The flavored replacement compiler.
#include "flavors/replace_compiler_flavored.h"

#include "buffer/block_store.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "flavors/replace_parser_flavored.h"

namespace vtq {

// Wires a flavored parser, tree and options into the plain replacement compiler. CreateParts makes
// the three objects once; each ParseAndCompile then copies the current flavor settings into them,
// so a change of ReplaceFlavor takes effect on the next run. For flavors that need preprocessing,
// Source points at a processed copy while the base class parses and compiles. CompileToken maps
// replacement tokens to pieces and hands the rest to the base. The constructor calls CreateParts
// itself, since a base constructor cannot reach an override.
TRegexReplaceCompilerFlavored::TRegexReplaceCompilerFlavored(bool APlaceholders)
    : TRegexReplaceCompiler(TDeferParts{}) {
  TRegexReplaceCompilerFlavored::CreateParts(APlaceholders);
}

TRegexReplaceCompilerFlavored::~TRegexReplaceCompilerFlavored() { Preprocessor.reset(); }

TRegexReplaceParserFlavored* TRegexReplaceCompilerFlavored::FlavoredParser() const {
  // The unchecked cast holds because CreateParts installs exactly this parser class; replacing
  // Parser with another class would break it.
  return static_cast<TRegexReplaceParserFlavored*>(Parser.get());
}

void TRegexReplaceCompilerFlavored::CreateParts(bool APlaceholders) {
  Parser.reset(new TRegexReplaceParserFlavored(APlaceholders));
  Parser->OnCheckBackRef = [this](int32_t Number, const std::u16string& Name, bool ReplacementText) {
    return CheckBackRef(Number, Name, ReplacementText);
  };
  Tree = std::make_unique<TRegexTreeReplaceFlavored>();
  Tree->Options = std::make_unique<TRegexOptionsFlavored>();
}

void TRegexReplaceCompilerFlavored::CreateReplacement() {
  // The base call comes first because it creates the Replacement that the next lines write to.
  // Without a pattern, the replacement's own switches are still set.
  TRegexReplaceCompiler::CreateReplacement();
  Replacement->AllowUnsetGroups = ReplaceFlavorHas(ReplaceFlavor, faUnsetGroupsEmpty);
  Replacement->NoZeroLength = ReplaceFlavorHas(ReplaceFlavor, faReplaceNoZeroLength);
  if (!Pattern) return;
  Pattern->AllowEmptyAfterMatch = ReplaceFlavorHas(ReplaceFlavor, faReplaceAllowEmptyAfterMatch);
  Pattern->NoEmptyAfterMatchAtEnd = ReplaceFlavorHas(ReplaceFlavor, faReplaceNoEmptyAfterMatchAtEnd);
  Pattern->NoEmptyAtEndAfterEmpty = ReplaceFlavorHas(ReplaceFlavor, faReplaceNoEmptyAtEndAfterEmpty);
}

void TRegexReplaceCompilerFlavored::ParseAndCompile(int32_t From, int32_t To) {
  FlavoredParser()->Helpful = Helpful;
  auto* tree = static_cast<TRegexTreeReplaceFlavored*>(Tree.get());
  tree->ReplaceFlavor = ReplaceFlavor;
  MissingGroupFailsAtMatch = ReplaceFlavorChecksGroupsAtMatch(ReplaceFlavor);
  tree->FlavorName = FlavorName.empty() ? RegexReplaceFlavorName(ReplaceFlavor) : FlavorName;
  static_cast<TRegexOptionsFlavored&>(*Tree->Options).RestrictToReplaceFlavor(ReplaceFlavor);
  if (!ReplaceFlavorNeedsPreprocessor(ReplaceFlavor) || !Source) {
    TRegexReplaceCompiler::ParseAndCompile(From, To);
    return;
  }
  if (!Preprocessor) Preprocessor = std::make_unique<TRegexPreprocessor>();
  Preprocessor->Enabled = true;
  // The copy is declared before the restore guard, so on leaving, even by an exception, the guard
  // puts Source back before the copy is freed.
  std::unique_ptr<TKVEditorData> copy = Preprocessor->ProcessedCopy(*Source, From, To);
  SavedSource = Source;
  Source = copy.get();
  // The copy has the same length as the text, so the range stays the same.
  struct Restore {
    TRegexReplaceCompilerFlavored& C;
    ~Restore() {
      C.Source = C.SavedSource;
      C.SavedSource = nullptr;
    }
  } restore{*this};
  TRegexReplaceCompiler::ParseAndCompile(From, To);
}

void TRegexReplaceCompilerFlavored::CompileHighestGroup(TRegexTreeToken* Token) {
  // Needs a non-null Pattern, which CompileToken checks before calling. With groups 1, 2 and 3 the
  // piece refers to group 3; a pattern without groups adds nothing. The second loop marks all
  // groups as referenced, not just the chosen one.
  TPatternGroup* highest = nullptr;
  for (TPatternGroup* g = Pattern->Groups; g; g = g->Next)
    if (!highest || g->Number > highest->Number) highest = g;
  for (TPatternGroup* g = Pattern->Groups; g; g = g->Next) g->Referenced = true;
  if (highest)
    AddPiece(TReplaceToken::CreateGroup(highest, Token->CaseConversion, false, Tree->CaseInsensitiveAt(Token)));
}

void TRegexReplaceCompilerFlavored::CompileToken(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect;
  if (a.Kind != rakReplacement || !Pattern) {
    TRegexReplaceCompiler::CompileToken(Token);
    return;
  }
  switch (a.Index) {
    case 76: case 77: case 84: case 85: case 86: case 87:
      // The count constructor is needed: a plain u"\0" literal would convert to an empty string
      // and the NUL would be lost.
      AddLiteral(std::u16string(1, u'\0'));
      return;
    case 44:
    case 53:
      CompileLiteral(Token);
      return;
    case 49:
    case 51:
      CompileHighestGroup(Token);
      return;
    case 46:
      // $+{1}: the group by its number, as the other reference forms.
      CompileGroupRef(Token);
      return;
    case 61:
      AddLiteral(u"\u0007");
      return;
    case 62:
      AddLiteral(u"\u0008");
      return;
    case 63:
      AddLiteral(u"\u001B");
      return;
    case 64:
      AddLiteral(u"\u000C");
      return;
    case 68:
      AddLiteral(u"\u000B");
      return;
    default:
      TRegexReplaceCompiler::CompileToken(Token);
      return;
  }
}

}  // namespace vtq
