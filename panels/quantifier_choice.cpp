/*
 * Turns the minimum, maximum and kind chosen in the dialog into text edits of the regex. Prepare
 * must run first, because it stores the writer and either the range of the quantifier to replace
 * or an insertion offset, and Apply reads these later. The setters run in between and update which
 * choices are allowed. Offsets count bytes, two per UTF-16 unit, so string sizes are doubled
 * before they are added.
 */
#include "panels/quantifier_choice.h"

#include <algorithm>

#include "buffer/edit_data.h"
#include "convert/regex_generator.h"
#include "regex/regex_feature_sets.h"
#include "regex/regex_tree.h"

namespace vtq {

namespace {

bool IsSuffix(const TRegexTreeToken* T) { return T && AspectIn(T->Aspect, RegexQuantifierSuffixes); }

// Empties the writer as it reads it, so that Apply gets the group opening, the group close and the
// quantifier as three separate strings.
std::u16string Take(TRegexGenerator& W) {
  std::u16string text = W.Output ? W.Output->GetAllText() : std::u16string();
  W.Clear();
  return text;
}

}  // namespace

// Kept whole: finding the quantifier and presetting the controls go together.
void TQuantifierChoice::Prepare(TRegexGenerator& Writer, TRegexTreeToken* Context, int32_t& SelStart,
                                int32_t& SelEnd) {
  writer_ = &Writer;
  existing_from_ = existing_to_ = after_ = -1;
  TRegexTreeToken* t = Context;
  while (t && t->Parent && t->IsInCharClass()) {
    t = t->Parent;
    SelStart = t->StartPos;
    SelEnd = t->EndPos;
  }
  const TRegexTreeToken *q = nullptr, *suffix = nullptr;
  if (t && t->Aspect.Kind == rakQuantifiers) {
    // The context may be either half of a quantifier such as +?, so the other half is looked up
    // behind or ahead of it.
    if (IsSuffix(t)) {
      suffix = t;
      q = t->PrevSignificant();
    } else {
      q = t;
      if (IsSuffix(t->NextSignificant())) suffix = t->NextSignificant();
    }
  } else if (t && t->StartPos == SelStart && t->EndPos == SelEnd) {
    q = t->Quantifier();
    if (q && IsSuffix(q->NextSignificant())) suffix = q->NextSignificant();
  }
  LazyEnabled = Writer.CanWriteLazyQuantifier();
  if (q) {
    existing_from_ = q->StartPos;
    existing_to_ = suffix ? suffix->EndPos : q->EndPos;
    PossessiveEnabled = Writer.CanWritePossessiveFor(q->RepeatMin, q->RepeatMax);
    Min = std::clamp(q->RepeatMin, 0, kMaxRepeat);
    Unlimited = q->RepeatMax < 0;
    if (!Unlimited) Max = std::clamp(q->RepeatMax, 1, kMaxRepeat);
    Kind = !suffix ? qkGreedy : suffix->Aspect == faLazy ? qkLazy : qkPossessive;
    // A quantifier of exactly 1 changes nothing, so it cannot be confirmed.
    OkEnabled = !(Min == 1 && !Unlimited && Max == 1);
  } else {
    UpdateButtons();
    if ((Kind == qkLazy && !LazyEnabled) || (Kind == qkPossessive && !PossessiveEnabled)) Kind = qkGreedy;
    // A new quantifier goes after the context token, unless the selection
    // holds several characters of its literal text. One selected character
    // of literal text is quantified itself: after the token's end the
    // quantifier would repeat the text's last character instead.
    const int32_t chars = (SelEnd - SelStart) / 2;
    // In a literal token at 0 to 10, selecting 4 to 6 is one character and sets after_ to 6.
    // Selecting 4 to 8 is two, so after_ stays -1 and Apply wraps them.
    if (t && SelStart >= t->StartPos && SelEnd <= t->EndPos && (t->TokenType != rttLiteral || chars <= 1))
      after_ = t->TokenType == rttLiteral && chars == 1 ? SelEnd : t->EndPos;
  }
}

void TQuantifierChoice::UpdateButtons() {
  const int32_t max = Unlimited ? -1 : Max;
  if (Min == 1 && max == 1) {
    OkEnabled = false;
    return;
  }
  OkEnabled = true;
  PossessiveEnabled = writer_ && writer_->CanWritePossessiveFor(Min, max);
}

// The bound set last wins: a minimum of 5 with a maximum of 2 gives 5 and 5.
void TQuantifierChoice::SetMin(int32_t Value) {
  Min = std::clamp(Value, 0, kMaxRepeat);
  if (Max < Min) Max = Min;
  UpdateButtons();
}

void TQuantifierChoice::SetMax(int32_t Value) {
  Max = std::clamp(Value, 1, kMaxRepeat);
  if (Min > Max) Min = Max;
  UpdateButtons();
}

void TQuantifierChoice::SetUnlimited(bool Value) {
  Unlimited = Value;
  UpdateButtons();
}

std::vector<TQuantifierChoice::TEdit> TQuantifierChoice::Apply(int32_t& SelStart, int32_t& SelEnd) {
  std::vector<TEdit> edits;
  if (!writer_) return edits;
  TRegexGenerator& w = *writer_;
  w.Clear();
  int32_t at = after_;
  if (!HasExisting() && after_ < 0) {
    w.WriteNonCapturingGroup();
    const std::u16string open = Take(w);
    edits.push_back({SelStart, SelStart, open});
    // Each offset counts the insertions before it, so the edits must be made in order. Wrapping 4
    // to 10 in (?: and ) puts the close at 16 and the quantifier at 18.
    at = SelEnd + int32_t(open.size() * 2);
    w.WriteGroupClose();
    const std::u16string close = Take(w);
    edits.push_back({at, at, close});
    at += int32_t(close.size() * 2);
  }
  // A kind that has been disabled since it was picked falls back to greedy.
  const uint8_t kind = Kind == qkLazy && LazyEnabled ? 1 : Kind == qkPossessive && PossessiveEnabled ? 3 : 0;
  w.WriteQuantifier(Min, Unlimited ? -1 : Max, kind);
  const std::u16string quantifier = Take(w);
  if (HasExisting()) {
    edits.push_back({existing_from_, existing_to_, quantifier});
    at = existing_from_;
  } else {
    edits.push_back({at, at, quantifier});
  }
  SelStart = at;
  SelEnd = at + int32_t(quantifier.size() * 2);
  return edits;
}

}  // namespace vtq
