// Brackets of custom colouring schemes: the records a pass collects from the
// elements' capture groups, and the bracket search over them or, for
// schemes with plain bracket pairs only, over the text.
//
// The search has three switches: the bracket at the position (Match), the
// pair that encloses the position (Enclosing) and the enclosing pair
// searched ahead as well (Ahead, the editor's bracket commands). The
// enclosing search goes backwards first; when that finds nothing, or in the
// ahead mode also when it found a pair, a forward search for a closing
// bracket whose partner lies before the position gives the answer.
#include <algorithm>
#include <mutex>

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

enum TPlainBracketKind : uint8_t {
  pbkAnywhere = 0,
  pbkWithinRun = 1,
  pbkRunDelimiters = 2,
  pbkWithinColour = 3,
  pbkWithinStretch = 4,
  pbkStretchDelimiters = 5,
  pbkStretchRunByRun = 6,
};

// Where the partner of one plain bracket may lie: [Lo, Hi). Delimiters: the
// partner is the other end of the window. Bounds: the run starts in the
// window (sorted) when a counted text must lie within one run.
struct TPlainWindow {
  bool Valid = true;
  int32_t Lo = 0;
  int32_t Hi = 0;
  bool Delimiters = false;
  std::vector<int32_t> Bounds;
};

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

bool TCSCSParser::RunsWithinSub(int32_t From, int32_t To, int32_t Sub) const {
  for (int32_t P = From; P < To;) {
    int32_t Color = 0, RunFrom = 0, RunTo = 0;
    if (!RunAt(P, Color, RunFrom, RunTo)) return true;
    if (SubSyntaxOfId(Color) != Sub) return false;
    if (RunTo <= P) break;
    P = RunTo;
  }
  return true;
}

int32_t TCSCSParser::WalkRecords(std::vector<TCSCSBracketData>& R, int32_t Index, bool Nesting) {
  TCSCSBracketData& B = R[Index];
  int32_t TCSCSBracketData::*Link = Nesting ? &TCSCSBracketData::NestingPartner : &TCSCSBracketData::Partner;
  if (B.*Link != -2) return B.*Link;
  // Pairing walks records of the bracket's pairing group; the nesting walk
  // those whose pairing group has the same nesting group.
  const auto Key = [&](const TCSCSBracketData& X) -> const void* {
    if (!Nesting) return X.Group;
    return X.Group ? X.Group->NestingGroup : nullptr;
  };
  const void* K = Key(B);
  const int32_t Step = B.Opening ? 1 : -1;
  const bool Within = B.Group && B.Group->WithinOneSubscheme;
  int32_t Sub = 0;
  if (Within) {
    int32_t Color = 0, RunFrom = 0, RunTo = 0;
    if (RunAt(B.Start, Color, RunFrom, RunTo)) Sub = SubSyntaxOfId(Color);
  }
  int32_t Checked = B.Opening ? B.Stop : B.Start;
  std::vector<int32_t> Stack{Index};
  bool Stopped = false;
  for (int32_t j = Index + Step; j >= 0 && j < int32_t(R.size()) && !Stack.empty(); j += Step) {
    TCSCSBracketData& C = R[j];
    if (Within) {
      // The walk ends at the first run outside the bracket's subscheme.
      const bool Inside = Step > 0 ? RunsWithinSub(Checked, C.Stop, Sub) : RunsWithinSub(C.Start, Checked, Sub);
      if (!Inside) break;
      Checked = Step > 0 ? C.Stop : C.Start;
    }
    if (Key(C) != K) continue;
    if (C.Opening == B.Opening) {
      if (C.*Link >= 0 && (C.*Link - j) * Step > 0) {
        j = C.*Link;  // a known pair lies wholly inside
        if (Within) Checked = Step > 0 ? R[j].Stop : R[j].Start;
      } else {
        Stack.push_back(j);
      }
      continue;
    }
    const int32_t Top = Stack.back();
    Stack.pop_back();
    if (Nesting && R[Top].Group != C.Group) {
      // Another pairing group closes here: badly nested.
      R[Top].NestingPartner = -1;
      C.NestingPartner = -1;
      Stopped = true;
      break;
    }
    R[Top].*Link = j;
    C.*Link = Top;
  }
  if (Stopped) {
    if (B.*Link == -2) B.*Link = -1;
  } else {
    for (int32_t k : Stack) R[k].*Link = -1;
  }
  return B.*Link;
}

// Kept whole: the record walk and its edit correction share the pending edit's
// bounds, read once here.
bool TCSCSParser::FindRegexBrackets(bool Match, bool Enclosing, bool Ahead, int32_t A, int32_t B, int32_t& Start,
                                    int32_t& Stop, int32_t& PartnerStart, int32_t& PartnerStop, uint8_t& Status) {
  auto* D = dynamic_cast<TCSCSSyntaxData*>(SyntaxData);
  if (!D) return false;
  std::vector<TCSCSBracketData>& R = D->BracketRecords();
  // The records hold positions of the text as it was coloured last: a
  // pending edit moves what lies after it and drops what lies inside it.
  const bool Edit = D->EditPending();
  const int32_t EditFrom = D->EditFrom(), EditTo = D->EditTo(), Delta = D->EditDelta();
  // Start and stop of a record: false when it lies in the edited stretch.
  const auto Current = [&](int32_t& OldStart, int32_t& OldStop) {
    if (!Edit || OldStop <= EditFrom) return true;
    if (OldStart < EditTo - Delta) return false;
    OldStart += Delta;
    OldStop += Delta;
    return true;
  };
  if (Edit && A > EditFrom) A = A >= EditTo ? A - Delta : EditFrom;
  if (Edit && B > EditFrom) B = B >= EditTo ? B - Delta : EditFrom;
  const auto Report = [&](int32_t Index) {
    const int32_t Partner = WalkRecords(R, Index, false);
    Start = R[Index].Start;
    Stop = R[Index].Stop;
    if (Partner < 0) {
      Status = 2;
      // An opening bracket's partner may still come in text not coloured yet.
      if (R[Index].Opening && D->ParsedTo() < Text->Size) Start = -1;
    } else {
      PartnerStart = R[Partner].Start;
      PartnerStop = R[Partner].Stop;
      const TCSCSBracketGroup* G = R[Index].Group;
      Status = G && G->NestingGroup && WalkRecords(R, Index, true) != Partner ? 1 : 0;
    }
    if (Start >= 0 && !Current(Start, Stop)) Start = -1;
    if (Start >= 0 && PartnerStart >= 0 && !Current(PartnerStart, PartnerStop)) Start = -1;
    return Start >= 0;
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
  if (!Enclosing && !Ahead) return false;
  // Backwards: the nearest opening record whose pair encloses the position.
  int32_t Found = -1;
  int32_t From = int32_t(It - R.begin()) - 1;
  if (Index >= 0) From = R[Index].Opening ? Index : Index - 1;
  for (int32_t i = std::min(From, int32_t(R.size()) - 1); i >= 0; --i) {
    const int32_t P = WalkRecords(R, i, false);
    if (!R[i].Opening) {
      if (P >= 0 && P < i) i = P;
      continue;
    }
    if (P < 0 || R[P].Stop > A) {
      Found = i;
      break;
    }
  }
  if (Found < 0 || (Ahead && R[Found].Partner >= 0)) {
    // Forwards: the nearest closing record whose partner lies before the position.
    int32_t First = int32_t(std::lower_bound(R.begin(), R.end(), A,
                                             [](const TCSCSBracketData& X, int32_t P) { return X.Start < P; }) -
                            R.begin());
    for (int32_t i = First; i < int32_t(R.size()); ++i) {
      const int32_t P = WalkRecords(R, i, false);
      if (R[i].Opening) {
        if (P > i) i = P;
        continue;
      }
      if (P < 0 || R[P].Start < A) {
        Found = i;
        break;
      }
    }
  }
  return Found >= 0 && Report(Found);
}

// Kept whole: the helpers are lambdas over one scan's state (the window rules, the
// subscheme table, the partner search), used by this search only.
bool TCSCSParser::FindPlainBrackets(bool Match, bool Enclosing, bool Ahead, int32_t A, int32_t& Start, int32_t& Stop,
                                    int32_t& PartnerStart, int32_t& PartnerStop, uint8_t& Status) {
  // The texts are read from the buffer character by character; positions
  // are byte offsets of character starts. Scans compare one character and
  // look at the whole text only where it can begin.
  const int32_t Size = Text->Size;
  A = std::clamp(A, 0, Size);
  // Whether S stands at Off and ends at or before Limit; End is where it ends.
  const auto At = [&](const std::u16string& S, int32_t Off, int32_t Limit, int32_t& End) {
    if (Off < 0 || Off >= Limit) return false;
    PosKVEdit C = Text->PosAt(Off);
    for (char16_t Ch : S) {
      if (C.Offset >= Limit || Text->NextChar(C) != Ch) return false;
    }
    End = C.Offset;
    return End <= Limit;
  };
  // The character start Count characters before Off (not before 0).
  const auto Back = [&](int32_t Off, int32_t Count) {
    PosKVEdit C = Text->PosAt(Off);
    for (int32_t k = 0; k < Count && C.Offset > 0; ++k) Text->PrevChar(C);
    return C.Offset;
  };
  const int32_t Count = int32_t(SubSyntaxes.size());
  // The subscheme an element's run switches into, or -1.
  const auto SwitchesInto = [&](int32_t Color) {
    const TCSCSColor* E = ElementOfId(Color);
    const int32_t Target = E ? E->Switch - 2 : -1;
    if (Target < 0 || Target >= Count || SubSyntaxes[Target]->Type != TCSCSSubSyntax::stToggle ||
        Target == SubSyntaxOfId(Color))
      return -1;
    return Target;
  };
  // The window of a bracket text at [Off, End) by the pair's kind.
  const auto Window = [&](const TCSCSBracket& Br, int32_t Off, int32_t End, bool Opening) {
    TPlainWindow W;
    W.Hi = Size;
    const auto Kind = static_cast<TPlainBracketKind>(Br.Kind);
    int32_t Color = 0, From = 0, To = 0;
    switch (Kind) {
      case pbkAnywhere:
        return W;
      case pbkWithinRun:
      case pbkRunDelimiters:
      case pbkWithinColour:
      case pbkWithinStretch:
      case pbkStretchDelimiters:
      case pbkStretchRunByRun:
        break;
      default:
        return W;  // kinds the format does not know search anywhere
    }
    if (!RunAt(Off, Color, From, To)) {
      W.Valid = false;
      return W;
    }
    W.Bounds.push_back(From);
    // Grows [From, To) over the neighbouring runs that Member accepts. A run
    // that enters the stretch (Enters) begins it: the bracket's own run when
    // Begins is set, else one met going backwards.
    const auto Grow = [&](const auto& Member, const auto& Enters, bool Begins) {
      int32_t PrevColor = 0, PrevFrom = 0, PrevTo = 0;
      while (!Begins && From > 0 && RunAt(From - 1, PrevColor, PrevFrom, PrevTo) && PrevFrom < From) {
        const bool In = Member(PrevColor);
        if (!In && !Enters(PrevColor)) break;
        From = PrevFrom;
        W.Bounds.push_back(From);
        if (!In) break;
      }
      int32_t NextColor = 0, NextFrom = 0, NextTo = 0;
      while (To < Size && RunAt(To, NextColor, NextFrom, NextTo) && NextTo > To && Member(NextColor)) {
        W.Bounds.push_back(To);
        To = NextTo;
      }
    };
    if (Kind == pbkWithinColour) {
      const int32_t Id = Color;
      Grow([&](int32_t C) { return C == Id; }, [](int32_t) { return false; }, false);
    } else if (Kind >= pbkWithinStretch) {
      // An opening text that enters a toggle subscheme belongs to that one.
      const int32_t Into = Opening ? SwitchesInto(Color) : -1;
      const int32_t Sub = Into >= 0 ? Into : SubSyntaxOfId(Color);
      Grow([&](int32_t C) { return SubSyntaxOfId(C) == Sub; }, [&](int32_t C) { return SwitchesInto(C) == Sub; },
           Into >= 0);
    }
    W.Lo = From;
    W.Hi = std::min(To, Size);
    W.Delimiters = Kind == pbkRunDelimiters || Kind == pbkStretchDelimiters;
    if (Kind != pbkStretchRunByRun) {
      W.Bounds.clear();
    } else {
      std::sort(W.Bounds.begin(), W.Bounds.end());
    }
    W.Valid = Off >= W.Lo && End <= W.Hi;
    if (W.Delimiters) W.Valid = W.Valid && (Opening ? Off == W.Lo : End == W.Hi);
    return W;
  };
  // A text at Off that the window counts, ending at or before Limit.
  const auto Counts = [&](const TPlainWindow& W, const std::u16string& S, int32_t Off, int32_t Limit, int32_t& End) {
    if (Off < W.Lo || !At(S, Off, std::min(Limit, W.Hi), End)) return false;
    // Run by run: no run starts inside the text.
    const auto b = std::upper_bound(W.Bounds.begin(), W.Bounds.end(), Off);
    return b == W.Bounds.end() || *b >= End;
  };
  struct TFound {
    const TCSCSBracket* Br = nullptr;
    int32_t Start = -1;         // the bracket
    int32_t Stop = -1;
    int32_t PartnerStart = -1;  // its partner, -1 none
    int32_t PartnerStop = -1;
    bool Opening = false;
  };
  // The partner of a bracket, searched in its direction.
  const auto Partner = [&](TFound& F, const TPlainWindow& W) {
    const TCSCSBracket& Br = *F.Br;
    const std::u16string& Same = F.Opening ? Br.OpenText : Br.CloseText;
    const std::u16string& Other = F.Opening ? Br.CloseText : Br.OpenText;
    int32_t End = 0;
    if (W.Delimiters) {
      const int32_t j = F.Opening ? Back(W.Hi, int32_t(Other.size())) : W.Lo;
      if (F.Opening ? j >= F.Stop && Counts(W, Other, j, W.Hi, End) && End == W.Hi
                    : Counts(W, Other, j, F.Start, End)) {
        F.PartnerStart = j;
        F.PartnerStop = End;
      }
      return;
    }
    int32_t Depth = 1;
    if (F.Opening) {
      for (PosKVEdit C = Text->PosAt(F.Stop); C.Offset < W.Hi;) {
        const int32_t j = C.Offset;
        PosKVEdit Next = C;
        const char16_t Ch = Text->NextChar(Next);
        if (Ch == Other[0] && Counts(W, Other, j, W.Hi, End)) {
          if (!Br.Nested || --Depth == 0) {
            F.PartnerStart = j;
            F.PartnerStop = End;
            return;
          }
          C = Text->PosAt(End);
        } else if (Br.Nested && Ch == Same[0] && Counts(W, Same, j, W.Hi, End)) {
          ++Depth;
          C = Text->PosAt(End);
        } else {
          C = Next;
        }
        if (C.Offset <= j) break;
      }
    } else {
      for (PosKVEdit C = Text->PosAt(F.Start); C.Offset > W.Lo;) {
        const char16_t Ch = Text->PrevChar(C);
        const int32_t j = C.Offset;
        if (Ch == Other[0] && Counts(W, Other, j, F.Start, End)) {
          if (!Br.Nested || --Depth == 0) {
            F.PartnerStart = j;
            F.PartnerStop = End;
            return;
          }
        } else if (Br.Nested && Ch == Same[0] && Counts(W, Same, j, F.Start, End)) {
          ++Depth;
        }
      }
    }
  };
  // A bracket text of Br at Off, when its kind allows one there.
  const auto Test = [&](const TCSCSBracket& Br, int32_t Off, bool Opening, TFound& F) {
    int32_t End = 0;
    if (!At(Opening ? Br.OpenText : Br.CloseText, Off, Size, End)) return false;
    const TPlainWindow W = Window(Br, Off, End, Opening);
    if (!W.Valid) return false;
    F = {&Br, Off, End, -1, -1, Opening};
    Partner(F, W);
    return true;
  };
  TFound Result;
  if (Match) {
    const int32_t Before = A > 0 ? Back(A, 1) : -1;
    for (int32_t p : {A, Before}) {
      if (p < 0 || Result.Br) continue;
      for (const auto& Br : Brackets) {
        bool Found = false;
        // The position anywhere within the opening text, then the closing
        // one (also when equal to the opening text and its kind refused it).
        for (int32_t k = 0; k < int32_t(Br->OpenText.size()) && !Found; ++k)
          Found = (k == 0 || Back(p, k) < p) && Test(*Br, Back(p, k), true, Result);
        for (int32_t k = 0; k < int32_t(Br->CloseText.size()) && !Found; ++k)
          Found = (k == 0 || Back(p, k) < p) && Test(*Br, Back(p, k), false, Result);
        if (Found) break;
      }
    }
  }
  if (!Result.Br && (Enclosing || Ahead)) {
    // Backwards: an opening bracket without partner or one whose partner ends after the position.
    for (PosKVEdit C = Text->PosAt(A); C.Offset > 0 && !Result.Br;) {
      const char16_t Ch = Text->PrevChar(C);
      for (const auto& Br : Brackets) {
        TFound F;
        if (Ch != Br->OpenText[0] || !Test(*Br, C.Offset, true, F)) continue;
        if (F.PartnerStart < 0 || F.PartnerStop > A) {
          Result = F;
          break;
        }
      }
    }
    if (!Result.Br || (Ahead && Result.PartnerStart >= 0)) {
      // Forwards: a closing bracket without partner or one whose partner starts before the position.
      TFound Later;
      for (PosKVEdit C = Text->PosAt(A); C.Offset < Size && !Later.Br;) {
        const int32_t Off = C.Offset;
        const char16_t Ch = Text->NextChar(C);
        for (const auto& Br : Brackets) {
          TFound F;
          if (Ch != Br->CloseText[0] || !Test(*Br, Off, false, F)) continue;
          if (F.PartnerStart < 0 || F.PartnerStart < A) {
            Later = F;
            break;
          }
        }
        if (C.Offset <= Off) break;
      }
      if (Later.Br) Result = Later;
    }
  }
  if (!Result.Br) return false;
  partner_text_ = Result.Opening ? Result.Br->CloseText : Result.Br->OpenText;
  found_opening_ = Result.Opening;
  Start = Result.Start;
  Stop = Result.Stop;
  Status = Result.PartnerStart < 0 ? 2 : 0;
  PartnerStart = Result.PartnerStart;
  PartnerStop = Result.PartnerStop;
  return true;
}

std::u16string TCSCSParser::GetMatchingBracketText(int32_t Position, bool& Opening) {
  if (!HasRegexBrackets) {
    Opening = found_opening_;
    return partner_text_;
  }
  auto* D = dynamic_cast<TCSCSSyntaxData*>(SyntaxData);
  if (!D || !Text) return {};
  bool RecordOpening = false;
  int32_t Color = 0, From = 0, To = 0;
  {
    TSyntaxDataLock Guard(*D);
    const std::vector<TCSCSBracketData>& R = D->BracketRecords();
    // The record at the position; the next one when it begins exactly there.
    auto It = std::lower_bound(R.begin(), R.end(), Position,
                               [](const TCSCSBracketData& X, int32_t P) { return X.Stop < P; });
    if (It != R.end() && std::next(It) != R.end() && std::next(It)->Start == Position) ++It;
    if (It == R.end() || It->Start > Position) return {};
    RecordOpening = It->Opening;
    if (!RunAt(Position, Color, From, To)) return {};
  }
  TCSCSColor* E = ElementOfId(Color);
  if (!E || !E->CloseText) return {};
  // The element's match on exactly that run, again. A colouring thread uses
  // the matchers within its steps: its search is cut short (the step runs
  // again) rather than waited for.
  TCSCSSubSyntax& S = *SubSyntaxes[SubSyntaxOfId(Color)];
  if (Thread()) AbortPass();
  std::lock_guard<std::mutex> Guard(match_lock_);
  TPatternMatcher& M = *S.Matcher;
  if (!M.Pattern) return {};
  M.ClearAbort();
  matched_ = nullptr;
  std::u16string Result;
  const int32_t End = std::min(To, Text->Size);
  if (M.FindInRange(Text->PosAt(From), Text->PosAt(End), 0, Text->Size, Text, false, false) &&
      M.MatchStart.Offset == From && matched_ == E) {
    Result = ReplacementText(M, E->CloseText.get());
    Opening = RecordOpening;
  }
  M.Clear();
  return Result;
}

void TCSCSParser::FindBrackets(bool MatchBrackets, bool CheckNesting, bool Ahead, int32_t& Position1,
                               int32_t& Position2, int32_t& Position3, int32_t& Position4, uint8_t& Status) {
  const int32_t A = Position1;
  const int32_t B = Position2;
  Status = 0;
  Position1 = -1;
  Position3 = -1;
  if (!SyntaxData || !Text) return;
  TSyntaxDataLock Guard(*SyntaxData);
  int32_t Start = -1, Stop = -1, PartnerStart = -1, PartnerStop = -1;
  const bool Found = HasRegexBrackets ? FindRegexBrackets(MatchBrackets, CheckNesting, Ahead, A, B, Start, Stop,
                                                          PartnerStart, PartnerStop, Status)
                                      : FindPlainBrackets(MatchBrackets, CheckNesting, Ahead, A, Start, Stop,
                                                          PartnerStart, PartnerStop, Status);
  if (!Found) return;
  Position1 = Start;
  Position2 = Stop;
  Position3 = PartnerStart;
  Position4 = PartnerStop;
}

}  // namespace vtq
