/*
 * Splits a text into header, regex and replacement and has an own colourer do each of the last
 * two. ParseRange finds the borders and calls ColorPiece for the regex first: its OnTree event
 * binds the group checks that the replacement is then parsed with. The piece starts recorded in
 * the composite data later tell FindBrackets which colourer to ask. The owner's events are
 * forwarded to both pieces by the handlers set in the constructor.
 */
#include "syntax/syntax_regex_library.h"

#include "buffer/edit_data.h"

namespace vtq {

namespace {
// The regex colouring's comment colour, which the header takes.
constexpr int32_t kLibraryHeaderColor = 5;
}  // namespace

// --- TSyntaxDataRegexLibrary ---

TSyntaxDataRegexLibrary::~TSyntaxDataRegexLibrary() = default;

// Putting both starts back to -1 keeps FindBrackets away from the pieces until a pass has coloured
// them again.
void TSyntaxDataRegexLibrary::Reset(int32_t Value) {
  if (Value != -1) return;
  TSyntaxData::Reset(-1);
  if (RegexData) RegexData->Reset(-1);
  if (ReplaceData) ReplaceData->Reset(-1);
  RegexStart = -1;
  ReplaceStart = -1;
}

// --- TSyntaxParserRegexLibrary ---

TSyntaxParserRegexLibrary::TSyntaxParserRegexLibrary()
    : RegexParser(std::make_unique<TSyntaxParserRegexFlavored>()),
      ReplaceParser(std::make_unique<TSyntaxParserRegexReplaceFlavored>()) {
  // The owner's event is looked up when the handler runs, so it may be set after construction;
  // while unset, the flavor stays as passed in.
  RegexParser->OnFlavor = [this](TRegexFlavor& Flavor, std::u16string& Description) {
    if (OnEntryFlavor) OnEntryFlavor(Flavor, Description);
  };
  ReplaceParser->OnFlavor = [this](TRegexReplaceFlavor& Flavor, std::u16string& Description) {
    if (OnEntryReplaceFlavor) OnEntryReplaceFlavor(Flavor, Description);
  };
  const TRegexOptionsEvent Options = [this](TRegexOptions* AOptions) {
    if (OnOptions) OnOptions(AOptions);
  };
  RegexParser->OnOptions = Options;
  ReplaceParser->OnOptions = Options;
  // The replacement's group checks go to the regex tree of the same pass.
  RegexParser->OnTree = [this](TObject*, TRegexTree* Tree) { BindGroupChecks(Tree); };
}

TSyntaxParserRegexLibrary::~TSyntaxParserRegexLibrary() = default;

std::unique_ptr<TSyntaxData> TSyntaxParserRegexLibrary::CreateSyntaxData() {
  auto Data = std::make_unique<TSyntaxDataRegexLibrary>();
  Data->RegexData.reset(static_cast<TSyntaxDataRegex*>(RegexParser->CreateSyntaxData().release()));
  Data->ReplaceData.reset(static_cast<TSyntaxDataRegex*>(ReplaceParser->CreateSyntaxData().release()));
  return Data;
}

// The handlers keep the bare tree pointer, so they must be unbound before that tree is changed or
// freed. Null unbinds them.
void TSyntaxParserRegexLibrary::BindGroupChecks(const TRegexTree* Tree) {
  if (!Tree) {
    ReplaceParser->OnCheckBackRef = nullptr;
    ReplaceParser->OnCheckBackRefCanNonParticipating = nullptr;
    return;
  }
  ReplaceParser->OnCheckBackRef = [Tree](int32_t Number, const std::u16string& Name, bool ReplacementText) {
    return Tree->CheckBackRef(Number, Name, ReplacementText);
  };
  ReplaceParser->OnCheckBackRefCanNonParticipating = [Tree](int32_t Number, const std::u16string& Name) {
    return Tree->GroupMayNotParticipate(Number, Name);
  };
}

void TSyntaxParserRegexLibrary::ColorPiece(TSyntaxDataRegexLibrary& D, TSyntaxParser& Part, TSyntaxDataRegex& Data,
                                           int32_t From, int32_t To) {
  Data.BeginParse(From, To, nullptr, 0);
  Part.Prepare(&Data, Text);
  // ParseRange may change its range arguments, so it gets copies; the filter below needs the
  // piece's original bounds.
  int32_t F = From;
  int32_t T = To;
  Part.ParseRange(F, T, From, To, false, false);
  int32_t ChangedFrom = 0;
  int32_t ChangedTo = 0;
  Data.EndParse(F, T, ChangedFrom, ChangedTo);
  // The piece's data starts with the reset run at 0; only the piece's own
  // runs go to the composite.
  for (int32_t i = 0; i < Data.RunCount(); ++i) {
    // Offsets are those of the whole text and need no shift. With From 10 and To 20, runs at 10
    // and 19 are taken, those at 0 and 20 are not.
    const TSyntax& Run = Data.GetSyntax(i);
    if (Run.Start >= From && Run.Start < To) D.AddSyntax(Run.ColorIndex, Run.Start);
  }
}

void TSyntaxParserRegexLibrary::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t, bool, bool) {
  auto* D = dynamic_cast<TSyntaxDataRegexLibrary*>(SyntaxData);
  if (!D || !Text) return;
  const int32_t Stop = To;
  D->Reset(-1);
  D->AddSyntax(kLibraryHeaderColor, ATextStart);
  // The header ends at the first CR LF.
  int32_t RegexFrom = -1;
  PosKVEdit C = Text->PosAt(From);
  int32_t CR = -1;
  while (C.Offset < Stop) {
    const int32_t At = C.Offset;
    const char16_t Ch = Text->NextChar(C);
    if (CR >= 0 && Ch == u'\n') {
      // A CR LF at offset 0 is no header line.
      if (CR > ATextStart) RegexFrom = C.Offset;
      break;
    }
    // A CR counts only if the very next character is LF: in CR CR LF the second CR is the one
    // remembered, and a lone CR or LF does not end the header.
    CR = Ch == u'\r' ? At : -1;
  }
  // Without a regex the whole text keeps the header colour, and both starts stay at -1 from the
  // reset.
  if (RegexFrom < 0 || RegexFrom >= Stop) return;
  // The regex runs to the first form feed after the header, the replacement
  // from after it.
  int32_t RegexTo = Stop;
  int32_t ReplaceFrom = -1;
  C = Text->PosAt(RegexFrom);
  while (C.Offset < Stop) {
    const int32_t At = C.Offset;
    if (Text->NextChar(C) == u'\f') {
      // The form feed itself belongs to neither piece: the regex ends before it and the
      // replacement starts after it.
      RegexTo = At;
      ReplaceFrom = C.Offset;
      break;
    }
  }
  // With an empty regex no tree is bound in this pass, so the replacement must not find handlers
  // from an earlier one.
  BindGroupChecks(nullptr);
  if (RegexFrom < RegexTo) {
    D->RegexStart = RegexFrom;
    ColorPiece(*D, *RegexParser, *D->RegexData, RegexFrom, RegexTo);
  }
  // A form feed at the very end leaves no replacement to colour, and ReplaceStart stays at -1.
  if (ReplaceFrom >= 0 && ReplaceFrom < Stop) {
    D->ReplaceStart = ReplaceFrom;
    ColorPiece(*D, *ReplaceParser, *D->ReplaceData, ReplaceFrom, Stop);
  }
  // The checks point into this pass's regex tree: they end with the pass.
  BindGroupChecks(nullptr);
}

void TSyntaxParserRegexLibrary::FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1,
                                             int32_t& Position2, int32_t& Position3, int32_t& Position4,
                                             uint8_t& Status) {
  Status = 0;
  auto* D = dynamic_cast<TSyntaxDataRegexLibrary*>(SyntaxData);
  const int32_t A = Position1;
  // The replacement is tested first because the regex test has no upper bound: with starts 10 and
  // 30, position 35 passes both tests.
  if (D && D->ReplaceStart >= 0 && A >= D->ReplaceStart && D->ReplaceData) {
    // Binds the piece's own data, since the colourer searches what it was last prepared with.
    ReplaceParser->Prepare(D->ReplaceData.get(), Text);
    ReplaceParser->FindBrackets(MatchBrackets, CheckNesting, Flag, Position1, Position2, Position3, Position4,
                                Status);
    return;
  }
  if (D && D->RegexStart >= 0 && A >= D->RegexStart && D->RegexData) {
    RegexParser->Prepare(D->RegexData.get(), Text);
    RegexParser->FindBrackets(MatchBrackets, CheckNesting, Flag, Position1, Position2, Position3, Position4, Status);
    return;
  }
  // A position in the header, or data of another kind, gives -1 for all four positions and status
  // 0.
  Position1 = -1;
  Position2 = -1;
  Position3 = -1;
  Position4 = -1;
}

}  // namespace vtq
