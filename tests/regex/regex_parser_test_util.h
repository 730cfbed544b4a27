#pragma once
// Parsing a string and writing the resulting tree as one line of text, for
// the parser's tests and golden files.
#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "platform/utf.h"
#include "regex/regex_parser.h"

namespace vtq::testing {

// One token: type, aspect and character extent, then the fields that are
// set; children in parentheses, siblings separated by spaces.
inline std::string SerializeToken(const TRegexTreeToken* t) {
  std::string s = std::to_string(t->TokenType) + ":" + std::to_string(t->Aspect.Kind) + "." +
                  std::to_string(t->Aspect.Index) + "@" + std::to_string(t->StartPos / 2) + "-" +
                  std::to_string(t->EndPos / 2);
  if (t->ReasonAspect.Kind || t->ReasonAspect.Index)
    s += " r=" + std::to_string(t->ReasonAspect.Kind) + "." + std::to_string(t->ReasonAspect.Index);
  if (!t->Text.empty()) s += " t='" + Utf16ToUtf8(t->Text) + "'";
  if (t->Char) s += " c=" + std::to_string(unsigned(t->Char));
  if (t->Aspect.Kind == 3) s += " q=" + std::to_string(t->RepeatMin) + "," + std::to_string(t->RepeatMax);
  if (t->OpenLength || t->CloseLength)
    s += " d=" + std::to_string(t->OpenLength / 2) + "," + std::to_string(t->CloseLength / 2);
  if (t->Depth) s += " dp=" + std::to_string(t->Depth);
  if (t->GroupNumber) s += " n=" + std::to_string(t->GroupNumber);
  if (!t->GroupName.empty()) s += " name='" + Utf16ToUtf8(t->GroupName) + "'";
  if (t->RecursionLevel) s += " level=" + std::to_string(t->RecursionLevel);
  if (t->OtherGroupNumber) s += " on=" + std::to_string(t->OtherGroupNumber);
  if (!t->OtherGroupName.empty()) s += " oname='" + Utf16ToUtf8(t->OtherGroupName) + "'";
  if (t->HasAlternation) s += " alt";
  if (t->Categories) s += " cat=" + std::to_string(t->Categories);
  if (t->Script) s += " script=" + std::to_string(t->Script);
  if (t->Block) s += " block=" + std::to_string(t->Block);
  if (t->CaseConversion) s += " case=" + std::to_string(t->CaseConversion);
  return s;
}

inline std::string SerializeChain(const TRegexTreeToken* t) {
  std::string s;
  for (; t; t = t->Next.get()) {
    if (!s.empty()) s += " ";
    s += "[" + SerializeToken(t);
    if (t->FirstChild) s += " (" + SerializeChain(t->FirstChild.get()) + ")";
    s += "]";
  }
  return s;
}

inline std::string SerializeTree(const TRegexTree& tree) {
  std::string s = SerializeChain(tree.Root.get());
  s += " | groups=" + std::to_string(tree.GroupCount);
  return s;
}

// A tree with its own options and the buffer it was parsed from.
struct ParsedRegex {
  std::unique_ptr<TKVEditorDataUnicodeString> Source;
  std::unique_ptr<TRegexTree> Tree;
};

inline ParsedRegex ParseWith(TRegexParser& parser, const std::u16string& regex, bool freeSpacing = false) {
  ParsedRegex r;
  r.Source = std::make_unique<TKVEditorDataUnicodeString>(regex);
  r.Tree = std::make_unique<TRegexTree>(true);
  r.Tree->Options = std::make_unique<TRegexOptions>();
  r.Tree->Options->FreeSpacing = freeSpacing;
  parser.Parse(r.Source.get(), 0, r.Source->Size, r.Tree.get());
  return r;
}

}  // namespace vtq::testing
