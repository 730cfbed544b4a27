#pragma once
// Helpers of the colourer tests: a text buffer, one colouring pass as the
// editor runs it, and the colours of a text per character.
#include <memory>
#include <sstream>
#include <string>

#include "buffer/unicode_string_data.h"
#include "editor/core/linear_editor.h"
#include "platform/utf.h"
#include "syntax/syntax_parser.h"

namespace vtq::test {

// One colouring pass over [From, To) of a text, as the editor runs it.
inline void ColourPass(TSyntaxParser& Parser, TSyntaxData& Data, TKVEditorData& Text, int32_t From, int32_t To) {
  Parser.Prepare(&Data, &Text);
  if (Data.IsRangeParsed(From, To)) return;
  Data.BeginParse(0, Text.Size, nullptr, 0);
  if (From < To) {
    Parser.ParseRange(From, To, 0, Text.Size, false, false);
  } else {
    From = To;
  }
  int32_t ChangedFrom = 0;
  int32_t ChangedTo = 0;
  Data.EndParse(From, To, ChangedFrom, ChangedTo);
}

// A text with its syntax data, coloured whole by a parser.
struct TColouredText {
  std::unique_ptr<TKVEditorDataUnicodeString> Text;
  std::unique_ptr<TSyntaxData> Data;

  TColouredText(TSyntaxParser& Parser, const std::u16string& S)
      : Text(std::make_unique<TKVEditorDataUnicodeString>(S)), Data(Parser.CreateSyntaxData()) {
    ColourPass(Parser, *Data, *Text, 0, Text->Size);
  }
  // The colour index of every character, separated by blanks.
  std::string Colours() const {
    std::ostringstream Out;
    const int32_t Unit = Text->MinUnitBytes();
    int32_t Start = 0;
    for (int32_t P = 0; P < Text->Size; P += Unit) Out << (P ? " " : "") << Data->GetColorAt(P, Start);
    return Out.str();
  }
};

// An editor object that records the selection a click makes.
class TRecordingEditor : public TKVLinearEditor {
 public:
  int32_t SelFrom = -1;
  int32_t SelTo = -1;
  int32_t Caret = -1;
  void SelectOffsets(int32_t From, int32_t To, bool) override {
    SelFrom = From;
    SelTo = To;
  }
  void SetCaretOffset(int32_t Offset) override { Caret = Offset; }
};

}  // namespace vtq::test
