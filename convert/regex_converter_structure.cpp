// Groups, quantifiers, references and character classes. Mode-modifier
// groups and spans are converted; every other group, quantifier, class,
// shorthand, POSIX class and Unicode property is still copied as written
// (with its contents), and counts as variable width.
#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"

namespace vtq {

void TRegexConverter::CheckVariableWidth(bool) {
  if (!Nesting.empty()) Nesting.back()->Width = -2;
}

TRegexConverterGroup* TRegexConverter::NumberedGroup(TRegexTreeToken* Token) {
  if (!Groups) return nullptr;
  auto g = std::make_unique<TRegexConverterGroup>();
  if (Token) g->AddSource(Token, true);
  g->OutputPos = OutputLength();
  g->Number = ++Groups->Count;
  return Groups->Add(std::move(g));
}

void TRegexConverter::FinishGroups() {}
void TRegexConverter::ConvertGroupReferences() {}
void TRegexConverter::CheckDuplicateGroupNames() {}
void TRegexConverter::OpenStackedQuantifierGroups(TRegexTreeToken*) {}

void TRegexConverter::SkipQuantifiers(TRegexTreeToken*& Token) {
  while (TRegexTreeToken* q = Token->Quantifier()) Token = q;
}

void TRegexConverter::ConvertQuantifier(TRegexTreeToken*& Token) {
  CopyToken(Token);
  if (Token->RepeatMin != 1 || Token->RepeatMax != 1) CheckVariableWidth(false);
}

void TRegexConverter::ConvertGroup(TRegexTreeToken*& Token) {
  const int k = Token->Aspect.Index;
  if (Token->Aspect.Kind != 6 || k < 158 || k > 161) {
    CopyToken(Token);
    CheckVariableWidth(false);
    return;
  }
  // The letters are the group's first children; a span's contents follow them.
  TRegexTreeToken* letters = Token->FirstChild.get();
  const size_t depth = Nesting.size();
  TRegexTreeToken* group = Token;
  ConvertModifierToken(Token, letters);
  if (Token != group || Nesting.size() == depth) return;
  TRegexTreeToken* content = letters;
  while (content && content->Aspect.Kind == 6 && content->Aspect.Index >= 162 && content->Aspect.Index <= 185)
    content = content->Next.get();
  ConvertTokens(content, false);
  // Close the span's scope.
  CheckAlternativeWidth();
  std::unique_ptr<TNestDetails> e = std::move(Nesting.back());
  Nesting.pop_back();
  e->SourceEnd = group->EndPos;
  if (e->Kind != 3) Output.AppendString(!e->TargetOptions && !T(6, 31) && T(6, 1) ? u"\\)" : u")");
  const int32_t width = e->AltWidth >= 0 && e->AltWidth != e->Width ? -2 : e->Width;
  if (width < 0)
    CheckVariableWidth(false);
  else
    AddWidth(width);
  LastWidth = width;
  LastClosed = std::move(e);
}

void TRegexConverter::ConvertOtherToken(TRegexTreeToken*& Token) { CopyToken(Token); }

void TRegexConverter::ConvertCharClass(TRegexTreeToken* Token) {
  CopyToken(Token);
  AddWidth(1);
}

void TRegexConverter::ConvertShorthand(TRegexTreeToken* Token) { CopyToken(Token); }
void TRegexConverter::ConvertPosixClass(TRegexTreeToken* Token) { CopyToken(Token); }

void TRegexConverter::ConvertUnicodeProperty(TRegexTreeToken* Token) {
  CopyToken(Token);
  AddWidth(1);
}

}  // namespace vtq
