/*
 * Supplies the base behaviour a concrete colourer inherits: binding to a view, empty answers for
 * actions and brackets, and the handover of syntax data between parsers. Prepare stores borrowed
 * pointers, so it has to run before anything that reads the bound text or data. The static variant
 * reports the whole text as coloured and writes no runs.
 */
#include "syntax/syntax_parser.h"

namespace vtq {

void TSyntaxParser::Prepare(TSyntaxData* AData, TKVEditorData* AText) {
  SyntaxData = AData;
  Text = AText;
  if (OnPrepare) OnPrepare(AData, AText);
}

std::unique_ptr<TSyntaxData> TSyntaxParser::CreateSyntaxData() { return std::make_unique<TSyntaxData>(); }

void TSyntaxParser::GetActionAt(int32_t, std::u16string& Action1, std::u16string& Action2) {
  Action1.clear();
  Action2.clear();
}

void TSyntaxParser::FindBrackets(bool, bool, bool, int32_t& Position1, int32_t&, int32_t& Position3, int32_t&,
                                 uint8_t&) {
  // Only positions 1 and 3 are written; the other outputs keep the caller's values.
  Position1 = -1;
  Position3 = -1;
}

void TSyntaxParser::SetDefaultColors() {
  const TSyntaxColors Scheme;
  ApplyColors(Scheme);
}

std::unique_ptr<TSyntaxData> TSyntaxParser::TakePartData(TSyntaxParser*, TSyntaxData*) { return nullptr; }

std::unique_ptr<TSyntaxData> TSyntaxParser::TakeSyntaxData(std::unique_ptr<TSyntaxData>& Data,
                                                          TSyntaxParser* OldParser, bool FreeData) {
  std::unique_ptr<TSyntaxData> Result;
  // The old parser has to hand out the part before Data is reset below, because the part belongs
  // to that composite.
  if (OldParser && OldParser != this) Result = OldParser->TakePartData(this, Data.get());
  if (FreeData || Result) Data.reset();
  return Result;
}

std::vector<std::unique_ptr<TSyntaxColor>> TSyntaxParser::GetExportColors(
    const std::function<TColor(TColor)>& ResolveSystemColor) {
  std::vector<std::unique_ptr<TSyntaxColor>> Result;
  const int32_t Count = GetColorCount();
  if (Count <= 0) return Result;
  const TSyntaxColor& Plain = *GetSyntaxColors(0);
  const auto Export = [&](TColor C, TColor PlainColor) {
    // Compared before system colours are resolved, so an entry sharing index 0's colour, say both
    // red, exports as clDefault.
    if (C == clDefault || C == PlainColor) return clDefault;
    return IsSystemColor(C) && ResolveSystemColor ? ResolveSystemColor(C) : C;
  };
  for (int32_t i = 0; i < Count; ++i) {
    const TSyntaxColor& C = *GetSyntaxColors(i);
    auto E = std::make_unique<TSyntaxColor>();
    E->Style = C.Style;
    if (i > 0) {
      E->FGColor = Export(C.FGColor, Plain.FGColor);
      E->BGColor = Export(C.BGColor, Plain.BGColor);
    }
    Result.push_back(std::move(E));
  }
  return Result;
}

std::unique_ptr<TSyntaxData> TSyntaxParserStatic::CreateSyntaxData() { return std::make_unique<TSyntaxDataStatic>(); }

void TSyntaxParserStatic::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool, bool) {
  From = ATextStart;
  To = ATextEnd;
}

}  // namespace vtq
