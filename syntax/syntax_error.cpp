#include "syntax/syntax_error.h"

#include <algorithm>

#include "buffer/edit_data.h"
#include "syntax/preset_entry.h"
#include "text/case_conversion.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

#include "syntax/syntax_small_tables.inc"

enum TMessageColorIndex : int32_t { mciPlain = 0, mciWarning = 1, mciError = 2, mciSuccess = 3 };

}  // namespace

TSyntaxParserError::TSyntaxParserError() {
  ColorWarning = std::make_unique<TSyntaxColor>();
  ColorError = std::make_unique<TSyntaxColor>();
  ColorSuccess = std::make_unique<TSyntaxColor>();
  ColorPlain = std::make_unique<TSyntaxColor>();
  TSyntaxParserError::SetDefaultColors();
  LineBased = true;
}

TSyntaxParserError::~TSyntaxParserError() = default;

TSyntaxColor* TSyntaxParserError::GetSyntaxColors(int32_t Index) {
  switch (Index) {
    case mciWarning:
      return ColorWarning.get();
    case mciError:
      return ColorError.get();
    case mciSuccess:
      return ColorSuccess.get();
    default:
      return ColorPlain.get();
  }
}

std::u16string TSyntaxParserError::GetSyntaxColorNames(int32_t Index) {
  return kMessageColors[Index >= 0 && Index < 4 ? Index : 0].Name;
}

void TSyntaxParserError::SetDefaultColors() {
  for (int32_t i = 0; i < 4; ++i) SetPresetEntry(*GetSyntaxColors(i), kMessageColors[i].Color);
}

void TSyntaxParserError::ApplyColors(const TSyntaxColors& Scheme) {
  ColorPlain->AssignColors(*Scheme.GetColors(0));
  ColorWarning->AssignColors(*Scheme.GetColors(30));
  ColorError->AssignColors(*Scheme.GetColors(31));
  ColorSuccess->AssignColors(*Scheme.GetColors(28));
}

bool TSyntaxParserError::LineStartsWith(PosKVEdit Cursor, int32_t LineEnd, const std::u16string& Word) {
  if (Word.empty()) return false;
  // Long enough when the line holds the word's own number of characters.
  for (const char16_t W : Word) {
    if (Cursor.Offset >= LineEnd) return false;
    if (FoldCaseChar(Text->NextChar(Cursor), cmUnicode) != W) return false;
  }
  return true;
}

void TSyntaxParserError::ParseRange(int32_t& From, int32_t& To, int32_t, int32_t, bool, bool) {
  SyntaxData->AdjustParseRange(From, To);
  // Nothing to colour: no closing run in the middle of a coloured line.
  if (From >= To) {
    To = From;
    return;
  }
  if (WarningString.empty() && ErrorString.empty() && FatalString.empty() && SuccessString.empty()) return;
  const std::pair<const std::u16string*, int32_t> Words[] = {
      {&ErrorString, mciError}, {&FatalString, mciError}, {&WarningString, mciWarning}, {&SuccessString, mciSuccess}};
  // A restart inside a line (at the end of a text that has grown since) goes
  // back to the line's start.
  From = LineStartAt(From);
  PosKVEdit Cursor = Text->PosAt(From);
  // A line that starts where a pending edit ends is new or changed: it is
  // coloured too, since the runs after the pass are kept as they were.
  const auto EndsAtEdit = [&] {
    return SyntaxData->EditPending() && Cursor.Offset == SyntaxData->EditTo() && Cursor.Offset < Text->Size;
  };
  while (Cursor.Offset < To || EndsAtEdit()) {
    const PosKVEdit LineStart = Cursor;
    // The line ends after its first line-break character, or at the text's end.
    while (Cursor.Offset < Text->Size && !IsLineBreakChar(Text->NextChar(Cursor))) {
    }
    const int32_t LineEnd = Cursor.Offset;
    int32_t Color = mciPlain;
    for (const auto& [Word, Index] : Words) {
      if (LineStartsWith(LineStart, LineEnd, *Word)) {
        Color = Index;
        break;
      }
    }
    SyntaxData->AddSyntax(Color, LineStart.Offset);
    // Further line breaks (the LF of a CR LF, empty lines) stay with this line.
    while (Cursor.Offset < Text->Size) {
      PosKVEdit Next = Cursor;
      if (!IsLineBreakChar(Text->NextChar(Next))) break;
      Cursor = Next;
    }
  }
  To = Cursor.Offset;
  SyntaxData->AddSyntax(mciPlain, Cursor.Offset);
}

}  // namespace vtq
