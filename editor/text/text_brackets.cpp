// Bracket matching in the syntax-coloured editor: the highlighted bracket at
// the caret (or the pair around it) with its partner, found by a parser that
// knows the language's brackets or by the editor's own finder for ( ), [ ] and
// { }; the positions kept through edits; and the three bracket commands.
#include <algorithm>

#include "editor/text/edit_text_syntax.h"
#include "editor/text/text_command_frame.h"

namespace vtq {

namespace {

// How far a search reads from its bracket, in characters.
constexpr int32_t kBracketSearchLimit = 1000000;

// The two strings run in parallel, so one index names both halves of a pair: index 1 is the square
// bracket in each. A new bracket type needs an entry in both strings and a higher kBracketTypes;
// that count also keeps loops off the terminating zero.
constexpr char16_t kOpening[] = u"([{";
constexpr char16_t kClosing[] = u")]}";
constexpr int kBracketTypes = 3;

// The bracket type of C (0 to 2) and whether it opens; -1 for no bracket.
int BracketType(char16_t C, bool& Opening) {
  // A closing square bracket gives type 1 with Opening set to False. Opening stays untouched when
  // -1 is returned, so callers test the type before they use it.
  for (int t = 0; t < kBracketTypes; ++t) {
    if (C == kOpening[t] || C == kClosing[t]) {
      Opening = C == kOpening[t];
      return t;
    }
  }
  return -1;
}

// Both ranges are half-open: [Start, End) is the bracket and [PartnerStart, PartnerEnd) its
// partner. A start of -1 means not found, and a search that fails leaves it at that.
struct TBracketFind {
  int32_t Start = -1, End = -1, PartnerStart = -1, PartnerEnd = -1;
  uint8_t Kind = 0;
};

// The own finder over one text, reading through the buffer's cursor.
class TBracketFinder {
 public:
  explicit TBracketFinder(TKVEditorData& Data) : data_(Data) {}

  // The partner of a bracket of Type, read from From (forwards: the position
  // after an opening bracket; backwards: before a closing one) with depth 1;
  // Read characters of the limit are used up already.
  void FindPartner(int Type, bool Forward, int32_t From, int32_t Read, TBracketFind& F) {
    PosKVEdit p = data_.PosAt(From);
    // Only brackets of the one type change the depth; other types in between are ignored. In
    // "(a(b)c)" read forwards from 1, the depth is 2 after offset 2, 1 after offset 4 and 0 at
    // offset 6, so the partner is [6, 7).
    int32_t depth = 1;
    for (; Read < kBracketSearchLimit && (Forward ? p.Offset < data_.Size : p.Offset > 0); ++Read) {
      const int32_t before = p.Offset;
      const char16_t c = Forward ? data_.NextChar(p) : data_.PrevChar(p);
      if (c == (Forward ? kOpening[Type] : kClosing[Type])) ++depth;
      else if (c == (Forward ? kClosing[Type] : kOpening[Type])) --depth;
      if (depth == 0) {
        // Reading moves the cursor over the character, so its range lies between the offsets
        // before and after the read, which swap roles when reading backwards.
        F.PartnerStart = Forward ? before : p.Offset;
        F.PartnerEnd = Forward ? p.Offset : before;
        return;
      }
    }
  }

  // The character before (Before) or after Offset as the bracket, with its partner.
  bool Examine(int32_t Offset, bool Before, TBracketFind& F) {
    PosKVEdit p = data_.PosAt(Offset);
    const char16_t c = Before ? data_.PrevChar(p) : data_.NextChar(p);
    bool opening = false;
    const int type = BracketType(c, opening);
    if (type < 0) return false;
    F.Start = Before ? p.Offset : Offset;
    F.End = Before ? Offset : p.Offset;
    // The partner search starts on the far side of the bracket itself; starting in front of it
    // would count it a second time on top of the initial depth of 1.
    if (opening) FindPartner(type, true, F.End, 0, F);
    else FindPartner(type, false, F.Start, 0, F);
    return true;
  }

  // The unmatched bracket nearest to C on one side: an opening one before it
  // (Forward False) or a closing one after it, with its partner searched from C.
  void Enclosing(int32_t C, bool Forward, TBracketFind& F) {
    // Results of an earlier search are dropped first, so a failed search here leaves F empty even
    // if it held a bracket on entry.
    F = TBracketFind{};
    int32_t counters[kBracketTypes] = {};
    PosKVEdit p = data_.PosAt(C);
    for (int32_t read = 0; read < kBracketSearchLimit && (Forward ? p.Offset < data_.Size : p.Offset > 0); ++read) {
      const int32_t before = p.Offset;
      const char16_t c = Forward ? data_.NextChar(p) : data_.PrevChar(p);
      bool opening = false;
      const int type = BracketType(c, opening);
      if (type < 0) continue;
      if (opening == Forward) {  // nests inside: counted
        ++counters[type];
      } else if (counters[type] == 0) {
        F.Start = Forward ? before : p.Offset;
        F.End = Forward ? p.Offset : before;
        // The text between C and this bracket is balanced for its type, because its counter is 0
        // here. The partner search can therefore start at C with depth 1 instead of rereading that
        // stretch, and read carries over so that both directions share one limit.
        FindPartner(type, !Forward, C, read, F);
        return;
      } else {
        --counters[type];
      }
    }
  }

 private:
  TKVEditorData& data_;
};

// A highlighted range after [Offset, Offset + Removed) became Inserted positions.
void ShiftRange(int32_t& S, int32_t& E, int32_t Offset, int32_t Removed, int32_t Inserted) {
  // Only the start is set to -1 when a range is lost. The end keeps its old value, so a range is
  // tested by its start.
  if (S < 0) return;
  const bool split = S < Offset && Offset < E;
  if (Removed == 0) {
    // Text inserted exactly at the start pushes the range along, text inserted at its end leaves
    // it alone, and text inserted inside drops it.
    if (S >= Offset) {
      S += Inserted;
      E += Inserted;
    } else if (split) {
      S = -1;
    }
    return;
  }
  // A range is dropped when its start was deleted or the edit began inside it. One that begins
  // behind the deleted text moves by the difference: [5, 6) becomes [6, 7) when 2 characters at
  // offset 1 are replaced by 3.
  if ((S >= Offset && S < Offset + Removed) || split) {
    S = -1;
  } else if (S >= Offset + Removed) {
    S += Inserted - Removed;
    E += Inserted - Removed;
  }
}

}  // namespace

void TKVEditorSyntax::SetMatchBrackets(bool Value) {
  if (Value == MatchBrackets) return;
  MatchBrackets = Value;
  // The highlight is needed as long as one of the two switches is on, so the positions are cleared
  // only when both are off.
  if (MatchBrackets || CheckNesting) MarkBracketsStale();
  else ResetBrackets();
}

void TKVEditorSyntax::SetCheckNesting(bool Value) {
  if (Value == CheckNesting) return;
  CheckNesting = Value;
  if (MatchBrackets || CheckNesting) MarkBracketsStale();
  else ResetBrackets();
}

void TKVEditorSyntax::ResetBrackets() {
  for (TAlternateView av : {avMain, avAlternate}) BracketStart[av] = PartnerStart[av] = -1;
}

void TKVEditorSyntax::ShiftBrackets(int32_t Offset, int32_t Removed, int32_t Inserted) {
  // The shifted positions keep the highlight on its text in the meantime, but an edit can change
  // which brackets match, so the commands must search again before they rely on them.
  MarkBracketsStale();
  for (TAlternateView av : {avMain, avAlternate}) {
    ShiftRange(BracketStart[av], BracketEnd[av], Offset, Removed, Inserted);
    ShiftRange(PartnerStart[av], PartnerEnd[av], Offset, Removed, Inserted);
  }
}

void TKVEditorSyntax::UpdateMatchingBrackets(TAlternateView AV, bool ForCommand, bool Deferred) {
  BracketsStale[AV] = false;
  if (!Data || TextSize() == 0 || !Views[AV] || !Carets[AV] || (ForCommand && AV != ActiveView)) return;
  const int32_t c = Carets[AV]->Offset, size = TextSize();
  const TTextSelectionRange& s = *Selections[AV];
  TBracketFind f;
  if (SyntaxParser && SyntaxParser->SupportsBrackets) {
    if (!EnsureVisibleParsed(AV)) return;
    SyntaxParser->Prepare(SyntaxDataOf(AV), Data);
    f.Start = c;
    // The parser gets the caret and, when the caret is at the selection's To end, the From end as
    // well; otherwise both offsets are the caret. The same two variables then take the bracket it
    // finds.
    f.End = !s.IsEmpty() && Carets[AV]->Offset == s.To->Offset ? s.From->Offset : c;
    SyntaxParser->FindBrackets(MatchBrackets, CheckNesting, ForCommand, f.Start, f.End, f.PartnerStart, f.PartnerEnd,
                               f.Kind);
  } else {
    TBracketFinder finder(*Data);
    if (!ForCommand && MatchBrackets) {
      // At the end of a forward selection the character before the caret is examined first, since
      // it is the one just selected. In other cases the character after the caret comes first. The
      // other side is tried when the first holds no bracket.
      const bool forwardEnd = s.From->Offset < c && c == s.To->Offset;
      const bool found = forwardEnd ? (c > 0 && finder.Examine(c, true, f)) : (c < size && finder.Examine(c, false, f));
      if (!found) {
        if (forwardEnd) {
          if (c < size) finder.Examine(c, false, f);
        } else if (c > 0) {
          finder.Examine(c, true, f);
        }
      }
    }
    // Evaluated again before each search, because the first one changes f. Nesting checks stop at
    // the first bracket found, whereas a command goes on if that bracket has a partner, as it
    // needs one that lacks it.
    auto enclosingWanted = [&] {
      return (CheckNesting && f.Start < 0) || (ForCommand && (f.Start < 0 || f.PartnerStart >= 0));
    };
    if (enclosingWanted() && c > 0) finder.Enclosing(c, false, f);
    if (enclosingWanted() && c < size) finder.Enclosing(c, true, f);
    f.Kind = f.PartnerStart < 0 ? 2 : 0;
  }
  if (f.Start < 0 && BracketStart[AV] < 0 && PartnerStart[AV] < 0) return;
  // Starts as an empty range, with high below low, so nothing is painted unless widen is called
  // with a found position.
  int32_t low = size, high = -1;
  auto widen = [&](int32_t From, int32_t To) {
    if (From < 0) return;
    low = std::min(low, From);
    high = std::max(high, To);
  };
  if (Views[AV]->HasWindow()) {
    // Old and new positions are both included, the old ones to remove their highlight. A changed
    // kind repaints both brackets even where the positions are the same. This must happen before
    // the fields are overwritten below.
    if (f.Kind != BracketKind[AV] || f.PartnerStart != PartnerStart[AV]) {
      widen(PartnerStart[AV], PartnerEnd[AV]);
      widen(f.PartnerStart, f.PartnerEnd);
    }
    if (f.Kind != BracketKind[AV] || f.Start != BracketStart[AV]) {
      widen(BracketStart[AV], BracketEnd[AV]);
      widen(f.Start, f.End);
    }
  }
  BracketStart[AV] = f.Start;
  BracketEnd[AV] = f.End;
  PartnerStart[AV] = f.PartnerStart;
  PartnerEnd[AV] = f.PartnerEnd;
  BracketKind[AV] = f.Kind;
  if (high >= low) PaintOffsetRange(low, high, AV, Deferred);
}

namespace {

// The bracket commands switch matching on when both switches are off.
void SwitchBracketsOn(TKVEditorSyntax& E) {
  if (E.MatchBrackets || E.CheckNesting) return;
  E.SetMatchBrackets(true);
  E.SetCheckNesting(true);
  // The restart comes last, when both switches are already set.
  if (E.SyntaxParser && E.SyntaxParser->SupportsBrackets) E.RestartSyntax(true, -1);
}

// The insertion flags are back to their defaults when a command ends.
class TInsertPushesRestore {
 public:
  // The destructor resets the flags on every way out of the command, including the early returns.
  explicit TInsertPushesRestore(TKVEditorText& E) : e_(E) {}
  ~TInsertPushesRestore() {
    e_.InsertPushesAll = true;
    e_.InsertPushesSelStart = true;
  }
  TInsertPushesRestore(const TInsertPushesRestore&) = delete;
  TInsertPushesRestore& operator=(const TInsertPushesRestore&) = delete;

 private:
  TKVEditorText& e_;
};

}  // namespace

void TKVEditorSyntax::GoToMatchingBracket() {
  TMacroStep step(*this, u"GoToMatchingBracket", nullptr, true);
  SwitchBracketsOn(*this);
  const TAlternateView av = ActiveView;
  if (BracketsStale[av]) UpdateMatchingBrackets(av, false, false);
  if (BracketStart[av] < 0 || !Data) return;
  TTextCaretPos& caret = *Carets[av];
  // Both edges count, so a caret directly before or after the partner is on it and the jump goes
  // back to the bracket. In "(a)" with the caret at 0, the partner starts at 2 and the caret goes
  // there.
  const bool onPartner = caret.Offset >= PartnerStart[av] && caret.Offset <= PartnerEnd[av];
  const int32_t target = PartnerStart[av] >= 0 && !onPartner ? PartnerStart[av] : BracketStart[av];
  PlaceCaret(caret, target, av, false, false);
  if (!Options.Contains(editPersistentSelection)) SelectInView(caret, caret, false, av);
  ScrollCaretIntoView(av);
}

void TKVEditorSyntax::SelectToMatchingBracket() {
  TMacroStep step(*this, u"SelectToMatchingBracket", nullptr, true);
  const TAlternateView av = ActiveView;
  // Holds the value MatchBrackets gets back at the end, as the field is switched off for a while
  // below.
  bool m = MatchBrackets;
  if (!MatchBrackets && !CheckNesting) {
    m = true;
    SwitchBracketsOn(*this);
  }
  if (BracketsStale[av]) UpdateMatchingBrackets(av, false, false);
  if (BracketStart[av] < 0 || !Data) {
    MatchBrackets = m;
    return;
  }
  int32_t f, t;
  Selections[av]->GetOffsets(f, t);
  auto pairInside = [&] {
    return PartnerStart[av] >= 0 && std::min(BracketStart[av], PartnerStart[av]) >= f &&
           std::max(BracketEnd[av], PartnerEnd[av]) <= t;
  };
  // When the pair is already selected, the next one outwards is wanted. With MatchBrackets off,
  // the update skips the bracket at the caret and looks for the enclosing pair. The field is
  // written directly, as the setter could mark or reset the positions.
  if (m && pairInside()) {
    MatchBrackets = false;
    CheckNesting = true;
    UpdateMatchingBrackets(av, false, false);
  }
  if (BracketStart[av] >= 0 && PartnerStart[av] >= 0) {
    const bool bracketFirst = BracketStart[av] < PartnerStart[av];
    const int32_t openStart = bracketFirst ? BracketStart[av] : PartnerStart[av];
    const int32_t openEnd = bracketFirst ? BracketEnd[av] : PartnerEnd[av];
    const int32_t closeStart = bracketFirst ? PartnerStart[av] : BracketStart[av];
    const int32_t closeEnd = bracketFirst ? PartnerEnd[av] : BracketEnd[av];
    const bool rectangular = !Selections[av]->IsEmpty() && Selections[av]->Rectangular;
    // The first call selects what is between the brackets, the next one takes in the brackets too.
    // In "f(ab)" with the caret at 1, offsets 2 to 4 are selected; from that selection the result
    // is 1 to 5.
    if (f <= openEnd && t >= closeStart) SelectOffsetsInView(openStart, closeEnd, rectangular, av);
    else SelectOffsetsInView(openEnd, closeStart, rectangular, av);
    SetCaretInView(*Selections[av]->To, av);
    ScrollCaretIntoView(av);
  }
  MatchBrackets = m;
}

void TKVEditorSyntax::InsertMatchingBracket() {
  if (!Data || GetReadOnly()) return;
  TTextCommandFrame frame(*this, u"InsertMatchingBracket");
  SwitchBracketsOn(*this);
  const TAlternateView av = ActiveView;
  // Searched anew even if the positions are not stale, because the command looks for an unmatched
  // bracket and the highlight may hold a matched pair.
  UpdateMatchingBrackets(av, true, false);
  if (BracketStart[av] < 0 || (PartnerStart[av] >= 0 && BracketKind[av] == 0)) return;
  TInsertPushesRestore restore(*this);
  frame.BeginItem<TKVEditorUndoInsertMatchingBracket>(false);
  if (SyntaxParser && SyntaxParser->SupportsBrackets) {
    const std::u16string text = SyntaxParser->GetMatchingBracketText(BracketStart[av], InsertPushesAll);
    if (text.empty()) return;
    // Both flags take the same value for this insertion; restore sets them back afterwards.
    InsertPushesSelStart = InsertPushesAll;
    InsertString(text);
    return;
  }
  // The highlighted range gives no bracket type, so the character is read again from the text. An
  // opening bracket gets the closing one of the same index, and the other way round.
  PosKVEdit p = Data->PosAt(BracketStart[av]);
  bool opening = false;
  const int type = BracketType(Data->NextChar(p), opening);
  if (type < 0) return;
  if (!opening) {  // the caret stays in front of the inserted opening bracket
    InsertPushesAll = false;
    InsertPushesSelStart = false;
  }
  InsertString(std::u16string(1, opening ? kClosing[type] : kOpening[type]));
}

}  // namespace vtq
