#include "syntax/syntax_parser.h"

#include "buffer/edit_data.h"
#include "text/line_breaks.h"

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
  Position1 = -1;
  Position3 = -1;
}

void TSyntaxParser::SetDefaultColors() {
  const TSyntaxColors Scheme;
  ApplyColors(Scheme);
}

bool TSyntaxParser::RunAt(int32_t Position, int32_t& Color, int32_t& From, int32_t& To) const {
  if (!SyntaxData || SyntaxData->RunCount() == 0) return false;
  const int32_t I = SyntaxData->FindRun(Position);
  Color = SyntaxData->GetSyntax(I).ColorIndex;
  From = SyntaxData->GetSyntax(I).Start;
  To = I + 1 < SyntaxData->RunCount() ? SyntaxData->GetSyntax(I + 1).Start : (Text ? Text->Size : From);
  return true;
}

namespace {

// Whether a line starts at the cursor: a line break before it and none at it.
bool IsLineStart(TKVEditorData& Text, const PosKVEdit& C) {
  if (C.Offset <= 0) return true;
  if (C.Offset >= Text.Size) return false;
  PosKVEdit Before = C;
  PosKVEdit At = C;
  return IsLineBreakChar(Text.PrevChar(Before)) && !IsLineBreakChar(Text.NextChar(At));
}

}  // namespace

int32_t TSyntaxParser::LineStartAt(int32_t Offset) {
  PosKVEdit C = Text->PosAt(Offset);
  if (IsLineStart(*Text, C)) return Offset;
  // Back over the line breaks that end the line before, then over that line.
  for (bool Breaks : {true, false}) {
    while (C.Offset > 0) {
      PosKVEdit P = C;
      if (IsLineBreakChar(Text->PrevChar(P)) != Breaks) break;
      C = P;
    }
  }
  return C.Offset;
}

int32_t TSyntaxParser::LineEndAt(int32_t Offset) {
  PosKVEdit C = Text->PosAt(Offset);
  if (C.Offset >= Text->Size || IsLineStart(*Text, C)) return C.Offset;
  // On to the first line break, then over the breaks that follow it.
  for (bool Breaks : {false, true}) {
    while (C.Offset < Text->Size) {
      PosKVEdit N = C;
      if (IsLineBreakChar(Text->NextChar(N)) != Breaks) break;
      C = N;
    }
  }
  return C.Offset;
}

std::unique_ptr<TSyntaxData> TSyntaxParser::TakePartData(TSyntaxParser*, TSyntaxData*) { return nullptr; }

std::unique_ptr<TSyntaxData> TSyntaxParser::TakeSyntaxData(std::unique_ptr<TSyntaxData>& Data,
                                                          TSyntaxParser* OldParser, bool FreeData) {
  std::unique_ptr<TSyntaxData> Result;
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
