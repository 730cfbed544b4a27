// Brackets of custom colouring schemes: the records a pass collects from the
// elements' capture groups, and the bracket search over them or, for
// schemes with plain bracket pairs only, over the text.
#include <algorithm>

#include "pattern/pattern_replace.h"
#include "syntax/cscs_parser.h"

namespace vtq {

namespace {

TCSCSBracketGroup* GroupFor(TCSCSBracketGroupList& List, const std::u16string& Name, bool Within,
                            TCSCSBracketGroup* Nesting) {
  auto It = List.find(Name);
  if (It != List.end()) return It->second.get();
  auto G = std::make_unique<TCSCSBracketGroup>();
  G->WithinOneSubscheme = Within;
  G->NestingGroup = Nesting;
  TCSCSBracketGroup* Result = G.get();
  List.emplace(Name, std::move(G));
  return Result;
}

}  // namespace

void TCSCSParser::AddBracketRecords(TCSCSSyntaxData& Data, TCSCSColor& E, TPatternMatcher& M) {
  const auto Capture = [](TPatternGroup* G, int32_t& Start, int32_t& Stop) {
    if (!G || !G->HasValue()) return false;
    Start = G->GetStart().Offset;
    Stop = G->GetStop().Offset;
    if (Stop < Start) std::swap(Start, Stop);
    return Stop > Start;
  };
  TCSCSBracketData Open, Close;
  const bool HasOpen = Capture(E.OpenGroup, Open.Start, Open.Stop);
  const bool HasClose = Capture(E.CloseGroup, Close.Start, Close.Stop);
  if (!HasOpen && !HasClose) return;
  TCSCSBracketGroup* Group = E.PairingGroup;
  if (!Group && E.PairingReplacement) {
    TCSCSBracketGroup* Nesting = E.NestingGroup;
    if (!Nesting && E.NestingReplacement)
      Nesting = GroupFor(NestingGroups, ReplacementText(M, E.NestingReplacement.get()), E.WithinOneSubscheme, nullptr);
    Group = GroupFor(PairingGroups, ReplacementText(M, E.PairingReplacement.get()), E.WithinOneSubscheme, Nesting);
  }
  Open.Group = Close.Group = Group;
  Open.Opening = true;
  if (HasOpen && HasClose) {
    // Overlapping captures give no bracket at all.
    if (Open.Stop > Close.Start && Close.Stop > Open.Start) return;
    Data.AddBracket(Open.Start < Close.Start ? Open : Close);
    Data.AddBracket(Open.Start < Close.Start ? Close : Open);
  } else {
    Data.AddBracket(HasOpen ? Open : Close);
  }
}

int32_t TCSCSParser::PairRecord(std::vector<TCSCSBracketData>& R, int32_t Index) {
  TCSCSBracketData& B = R[Index];
  if (B.Partner != -2) return B.Partner;
  const int32_t Step = B.Opening ? 1 : -1;
  const int32_t Sub = [&] {
    int32_t RunStart = 0;
    return SubSyntaxOfId(SyntaxData->GetColorAt(B.Start, RunStart));
  }();
  const bool Within = B.Group && B.Group->WithinOneSubscheme;
  std::vector<int32_t> Stack{Index};
  for (int32_t j = Index + Step; j >= 0 && j < int32_t(R.size()) && !Stack.empty(); j += Step) {
    TCSCSBracketData& C = R[j];
    if (Within) {
      int32_t RunStart = 0;
      if (SubSyntaxOfId(SyntaxData->GetColorAt(C.Start, RunStart)) != Sub) break;
    }
    if (C.Group != B.Group) continue;
    if (C.Opening == B.Opening) {
      if (C.Partner >= 0 && (C.Partner - j) * Step > 0) {
        j = C.Partner;  // a known pair lies wholly inside
      } else {
        Stack.push_back(j);
      }
      continue;
    }
    const int32_t Top = Stack.back();
    Stack.pop_back();
    R[Top].Partner = j;
    C.Partner = Top;
  }
  for (int32_t k : Stack) R[k].Partner = -1;
  return B.Partner;
}

bool TCSCSParser::FindRegexBrackets(bool Match, bool Enclosing, int32_t A, int32_t B, int32_t& Start, int32_t& Stop,
                                    int32_t& PartnerStart, int32_t& PartnerStop, uint8_t& Status) {
  auto* D = dynamic_cast<TCSCSSyntaxData*>(SyntaxData);
  if (!D) return false;
  std::vector<TCSCSBracketData>& R = D->BracketRecords();
  const auto Report = [&](int32_t Index) {
    const int32_t Partner = PairRecord(R, Index);
    Start = R[Index].Start;
    Stop = R[Index].Stop;
    if (Partner < 0) {
      Status = 2;
      // An opening bracket's partner may still come in text not coloured yet.
      if (R[Index].Opening && D->ParsedTo() < Text->Size) Start = -1;
      return true;
    }
    PartnerStart = R[Partner].Start;
    PartnerStop = R[Partner].Stop;
    const TCSCSBracketGroup* G = R[Index].Group;
    Status = G && R[Partner].Group && G->NestingGroup != R[Partner].Group->NestingGroup ? 1 : 0;
    return true;
  };
  // The record holding the position: the first whose stop is not before it.
  const auto It = std::lower_bound(R.begin(), R.end(), A,
                                   [](const TCSCSBracketData& X, int32_t P) { return X.Stop < P; });
  int32_t Index = It == R.end() || It->Start > A ? -1 : int32_t(It - R.begin());
  if (Index >= 0 && Index + 1 < int32_t(R.size()) && R[Index + 1].Start == A && (R[Index].Stop < A || B >= A))
    ++Index;
  else if (Index < 0 && It != R.end() && It->Start == A)
    Index = int32_t(It - R.begin());
  if (Match && Index >= 0) return Report(Index);
  if (!Enclosing) return false;
  // The nearest opening record before the position whose pair encloses it.
  int32_t From = int32_t(It - R.begin()) - 1;
  if (Index >= 0) From = R[Index].Opening ? Index : Index - 1;
  for (int32_t i = std::min(From, int32_t(R.size()) - 1); i >= 0; --i) {
    if (!R[i].Opening) {
      const int32_t P = PairRecord(R, i);
      if (P >= 0 && P < i) i = P;
      continue;
    }
    const int32_t P = PairRecord(R, i);
    if (P < 0 || R[P].Stop >= A) return Report(i);
  }
  return false;
}

bool TCSCSParser::FindPlainBrackets(bool Match, bool Enclosing, int32_t A, int32_t& Start, int32_t& Stop,
                                    int32_t& PartnerStart, int32_t& PartnerStop, uint8_t& Status) {
  // Character offsets of the text: plain brackets are searched in the text.
  const std::u16string All = Text->GetAllText();
  std::vector<int32_t> Offsets;
  Offsets.reserve(All.size() + 1);
  for (PosKVEdit C = Text->PosAt(0);;) {
    Offsets.push_back(C.Offset);
    if (C.Offset >= Text->Size || Offsets.size() > All.size()) break;
    Text->NextChar(C);
  }
  if (Offsets.size() != All.size() + 1) return false;
  const auto IndexOf = [&](int32_t Offset) {
    return int32_t(std::lower_bound(Offsets.begin(), Offsets.end(), Offset) - Offsets.begin());
  };
  const auto At = [&](const std::u16string& S, int32_t i) {
    return i >= 0 && i + S.size() <= All.size() && All.compare(i, S.size(), S) == 0;
  };
  // The partner of a bracket at character i, searched in its direction (kind 0).
  const auto Partner = [&](const TCSCSBracket& Br, int32_t i, bool Opening) {
    const std::u16string& Same = Opening ? Br.OpenText : Br.CloseText;
    const std::u16string& Other = Opening ? Br.CloseText : Br.OpenText;
    int32_t Depth = 1;
    if (Opening) {
      for (int32_t j = i + int32_t(Same.size()); j < int32_t(All.size()); ++j) {
        if (At(Other, j) && (!Br.Nested || --Depth == 0)) return j;
        if (Br.Nested && At(Same, j)) ++Depth;
      }
    } else {
      for (int32_t j = i - 1; j >= 0; --j) {
        if (At(Other, j) && (!Br.Nested || --Depth == 0)) return j;
        if (Br.Nested && At(Same, j)) ++Depth;
      }
    }
    return -1;
  };
  const auto Report = [&](const TCSCSBracket& Br, int32_t i, bool Opening) {
    partner_text_ = Opening ? Br.CloseText : Br.OpenText;
    found_opening_ = Opening;
    const int32_t Len = int32_t((Opening ? Br.OpenText : Br.CloseText).size());
    Start = Offsets[i];
    Stop = Offsets[i + Len];
    const int32_t j = Partner(Br, i, Opening);
    if (j < 0) {
      Status = 2;
      return true;
    }
    const int32_t PLen = int32_t((Opening ? Br.CloseText : Br.OpenText).size());
    PartnerStart = Offsets[j];
    PartnerStop = Offsets[j + PLen];
    Status = 0;
    return true;
  };
  const int32_t Pos = IndexOf(A);
  if (Match) {
    for (int32_t p : {Pos, Pos - 1}) {
      if (p < 0 || (p != Pos && Pos == 0)) continue;
      for (const auto& Br : Brackets) {
        if (Br->Kind != 0) continue;
        for (int32_t k = 0; k < int32_t(Br->OpenText.size()); ++k)
          if (At(Br->OpenText, p - k)) return Report(*Br, p - k, true);
        if (Br->CloseText == Br->OpenText) continue;
        for (int32_t k = 0; k < int32_t(Br->CloseText.size()); ++k)
          if (At(Br->CloseText, p - k)) return Report(*Br, p - k, false);
      }
    }
  }
  if (!Enclosing) return false;
  for (int32_t i = Pos - 1; i >= 0; --i) {
    for (const auto& Br : Brackets) {
      if (Br->Kind != 0 || !At(Br->OpenText, i)) continue;
      const int32_t j = Partner(*Br, i, true);
      if (j < 0 || Offsets[j + int32_t(Br->CloseText.size())] > A) return Report(*Br, i, true);
    }
  }
  return false;
}

std::u16string TCSCSParser::GetMatchingBracketText(int32_t, bool& Opening) {
  if (HasRegexBrackets) return {};
  Opening = found_opening_;
  return partner_text_;
}

void TCSCSParser::FindBrackets(bool MatchBrackets, bool CheckNesting, bool, int32_t& Position1, int32_t& Position2,
                               int32_t& Position3, int32_t& Position4, uint8_t& Status) {
  const int32_t A = Position1;
  const int32_t B = Position2;
  Status = 0;
  Position1 = -1;
  Position3 = -1;
  if (!SyntaxData || !Text) return;
  TSyntaxDataLock Guard(*SyntaxData);
  int32_t Start = -1, Stop = -1, PartnerStart = -1, PartnerStop = -1;
  const bool Found = HasRegexBrackets
                         ? FindRegexBrackets(MatchBrackets, CheckNesting, A, B, Start, Stop, PartnerStart, PartnerStop, Status)
                         : FindPlainBrackets(MatchBrackets, CheckNesting, A, Start, Stop, PartnerStart, PartnerStop, Status);
  if (!Found) return;
  Position1 = Start;
  Position2 = Stop;
  Position3 = PartnerStart;
  Position4 = PartnerStop;
}

}  // namespace vtq
