// The grammar actions of the regex parser: the operations the grammar's
// events call to turn characters, escapes, classes, quantifiers, groups,
// references, conditions, modes, comments and placeholders into tree tokens.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <typeinfo>

#include "buffer/unicode_string_data.h"
#include "pattern/replacement.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_feature_sets.h"
#include "regex/regex_parser.h"
#include "regex/unicode_property_names.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// Each kReject below is returned before a token is added or a group opened, so a refused match
// leaves no half-made token behind. Keep that order in new actions: test first, then change the
// tree.
constexpr TPatternTokenVerdict kGo = ptvDefault;
constexpr TPatternTokenVerdict kReject = ptvFail;

// The string-syntax forms of the four-digit and odd-length "\x" escapes and of
// the two "\u" forms of byte values: only the extended grammar reads them.
constexpr TAspectSet2 kExtendedStringEscapes{61, 62, 65, 66};

// A null token answers false, so callers can pass Prev or PrevSignificant() of the first token
// without a test of their own.
bool IsRangeHyphen(const TRegexTreeToken* t) { return t && t->TokenType == rttClassItem && t->Aspect == faClassRange; }

// A decimal integer with an optional sign, digits only.
bool ReadInteger(const std::u16string& s, int32_t& value) {
  // Parses by hand so that a long digit run saturates instead of overflowing: "99999999999" gives
  // 2147483647, and with a minus sign -2147483647, which still fits 32 bits. On a false return
  // value is left as it was.
  size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == u'-' || s[0] == u'+')) {
    negative = s[0] == u'-';
    i = 1;
  }
  // Refuses an empty string and a sign with nothing behind it.
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    // The sum is formed in 64 bits before the clamp, so the largest step, 0x7FFFFFFF * 10 + 9,
    // cannot overflow.
    v = std::min<int64_t>(v * 10 + (s[i] - u'0'), 0x7FFFFFFF);
  }
  value = int32_t(negative ? -v : v);
  return true;
}

#include "regex/regex_escapes.inc"

// The text a capture holds: the units of the parsed string read in place
// where the capture is of a string store (its ordered range, as GetText
// reads it), else GetText's copy, kept in Room.
std::u16string_view CapturedText(const TPatternGroup* G, std::u16string& Room) {
  // The exact type is compared, not merely a base class, because the static_cast below reads that
  // class's own Text directly. A capture with its own text copy, or one that did not take part,
  // goes through GetText.
  if (G->Subject && !G->TextCopy && G->Participated() && typeid(*G->Subject) == typeid(TKVEditorDataUnicodeString)) {
    // The view returned from this branch points into the store's string, and the one at the end
    // points into Room. Either way it holds good only while that string stays unchanged and alive.
    const std::u16string& units = static_cast<const TKVEditorDataUnicodeString*>(G->Subject)->Text;
    const int32_t start = G->GetStart().Offset, stop = G->GetStop().Offset;
    // The two ends may come in either order, hence the min and max.
    const int32_t from = std::min(start, stop), to = std::max(start, stop);
    // Offsets count bytes and a unit takes two, so offsets 4 and 10 give the three units from
    // index 2. The comparison is made in 64 bits, and a range beyond the string falls through to
    // GetText.
    if (from >= 0 && int64_t(to) <= int64_t(units.size()) * 2)
      return std::u16string_view(units).substr(size_t(from / 2), size_t(to / 2 - from / 2));
  }
  Room = G->GetText();
  return Room;
}

}  // namespace

namespace {
// For each ASCII character, one more than the index of the first row of the
// table that names it (0: none does), so that an escape is looked up at once.
template <size_t N>
constexpr std::array<uint8_t, 128> AsciiEscapeRows(const TEscapeRow (&rows)[N]) {
  // Row numbers are stored plus one in a byte, with 0 kept for "no row", so the table has to stay
  // below 255 rows.
  static_assert(N < 255);
  std::array<uint8_t, 128> index{};
  // Runs from the last row to the first, so that where two rows name the same character the
  // earlier one is written last and wins. That matches the forward search EscapeMeaning does for
  // other characters.
  for (size_t r = N; r-- > 0;)
    if (rows[r].Ch < 128) index[rows[r].Ch] = uint8_t(r + 1);
  return index;
}
constexpr std::array<uint8_t, 128> kAsciiEscapesOutside = AsciiEscapeRows(kEscapesOutside);
constexpr std::array<uint8_t, 128> kAsciiEscapesInClass = AsciiEscapeRows(kEscapesInClass);
}  // namespace

// ASCII characters go through the index built at compile time and the rest through a linear search
// of the same rows. A character without a row gets the fallback meaning of its context, so the
// reference returned is valid for any input.
const TEscapeMeaning& EscapeMeaning(char16_t Ch, bool InClass) {
  const TEscapeRow* first = InClass ? std::begin(kEscapesInClass) : std::begin(kEscapesOutside);
  if (Ch < 128) {
    const uint8_t row = (InClass ? kAsciiEscapesInClass : kAsciiEscapesOutside)[Ch];
    // Undoes the plus one of AsciiEscapeRows: an index value of 1 means the row at position 0.
    if (row != 0) return first[row - 1].Meaning;
    return InClass ? kEscapeOtherInClass : kEscapeOtherOutside;
  }
  const TEscapeRow* last = InClass ? std::end(kEscapesInClass) : std::end(kEscapesOutside);
  for (const TEscapeRow* r = first; r != last; ++r)
    if (r->Ch == Ch) return r->Meaning;
  return InClass ? kEscapeOtherInClass : kEscapeOtherOutside;
}

int EscapeTableSize(bool InClass) {
  return InClass ? int(std::size(kEscapesInClass)) : int(std::size(kEscapesOutside));
}

// Fills the token from the table row and then runs the row's action. T has to be the tree's
// current token, since EndQuote works on Tree->Current and not on an argument.
void TRegexParser::ApplyEscape(TRegexTreeToken* T, char16_t Ch, bool InClass) {
  const TEscapeMeaning& m = EscapeMeaning(Ch, InClass);
  T->TokenType = m.Type;
  T->Aspect = {m.Kind, m.Index};
  // The row either asks for the escaped character itself, for no character (0), or names a fixed
  // one.
  T->Char = m.Char == kEscapeCharSelf ? Ch : m.Char == kEscapeCharNone ? 0 : char16_t(m.Char);
  // The action comes after the fields are set: EndQuote copies the token type when it splits the
  // token and then replaces Aspect and Char, which earlier assignments would otherwise overwrite.
  switch (m.Action) {
    case eaStartQuote: StartQuote(); break;
    case eaEndQuote: EndQuote(); break;
    // A hyphen waiting for the end of its range is the token before this one, so T->Prev is passed
    // and not T.
    case eaRangeToHyphen: RangeToHyphen(T->Prev); break;
    default: break;
  }
}

// --- Literal text, line breaks and whitespace ---

TPatternTokenVerdict TRegexParser::ParseLiteral(TPatternMatcherState* State) {
  // Consecutive characters are gathered into one literal token. A run is extended only if the
  // current token is a literal that ends exactly at LastPos, is not a line break and is not still
  // open; otherwise a new token starts.
  const int32_t end = MatchEnd(State);
  TRegexTreeToken* cur = Tree->Current;
  if (cur && cur->TokenType == rttLiteral && cur->Aspect != faLiteralLineBreak && cur->EndPos == LastPos &&
      !(cur->OpenLength > 0 && cur->CloseLength <= 0)) {
    // Extending a run appends the new characters only (one UTF-16 unit
    // read in place, the usual step).
    if (end - cur->EndPos == 2 && SourceUnits && size_t(end / 2) <= SourceUnits->size())
      cur->Text += (*SourceUnits)[size_t(end / 2) - 1];
    else if (end - cur->EndPos == 2 && Source->HasFixedUnits() && Source->FixedCharBytes == 2)
      cur->Text += CharBefore(end);
    else
      cur->Text += Source->GetText(cur->EndPos, end);
    // Moved after the text is appended, because the branches above measure the new characters from
    // the old EndPos. With EndPos 6 and end 8, the unit read in place is the one at index 3.
    cur->EndPos = end;
  } else {
    TRegexTreeToken* t = NewTokenAt(end);
    t->TokenType = rttLiteral;
    LoadSourceText(t);
  }
  // LastPos is the byte position up to which the source has been consumed. The next call compares
  // the literal's EndPos with it, so leaving it behind would break the run into single tokens.
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseNewLine(TPatternMatcherState*) { return kReject; }

TPatternTokenVerdict TRegexParser::ParseLineBreak(TPatternMatcherState* State) {
  // In free-spacing mode a skippable line break is plain whitespace and joins the whitespace run
  // instead of becoming a token of its own.
  if (FreeSpacingHere() && FreeSpacingSkips(CharBefore(MatchEnd(State)))) return ParseWhitespace(State);
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  t->Aspect = faLiteralLineBreak;
  return kGo;
}

// Differs from ParseLineBreak in the token made: a literal that carries the line break's text,
// where the other makes an rttToken without text.
TPatternTokenVerdict TRegexParser::ParseLineBreakLiteral(TPatternMatcherState* State) {
  if (FreeSpacingHere() && FreeSpacingSkips(CharBefore(MatchEnd(State)))) return ParseWhitespace(State);
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttLiteral;
  // This aspect also keeps ParseLiteral from appending the characters that follow to this token.
  t->Aspect = faLiteralLineBreak;
  t->LoadText(*Source);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseWhitespace(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // Outside free-spacing mode, or for a character that the mode does not skip, the whitespace is
  // matched literally and may extend a literal run.
  if (!FreeSpacingHere() || !FreeSpacingSkips(CharBefore(end))) return ParseLiteral(State);
  TRegexTreeToken* t = Tree->Current;
  // A run of blanks becomes one token: the first creates it and later ones just move its end.
  // Skipped line breaks arrive here too, so a blank, a line break and a blank share one token.
  if (!t || t->TokenType != rttWhitespace) {
    t = NewToken();
    t->TokenType = rttWhitespace;
  }
  t->EndPos = end;
  LastPos = end;
  return kGo;
}

// Guards an optional stretch of whitespace without adding a token for it. Zero repeats pass in any
// mode, since there is then nothing that needs free spacing; otherwise all the repeated characters
// must be skippable.
TPatternTokenVerdict TRegexParser::RequireFreeSpacing(TPatternMatcherState* State) {
  if (State->Repeat == 0) return kGo;
  return FreeSpacingHere() && SkipsCharsBefore(MatchEnd(State), State->Repeat) ? kGo : kReject;
}

TPatternTokenVerdict TRegexParser::ParseQuantifierWhitespace(TPatternMatcherState* State) {
  if (State->Repeat == 0) return kGo;
  // Tested before the token is added, so whitespace outside free-spacing mode leaves the tree
  // untouched and the match is refused.
  if (!FreeSpacingHere() || !SkipsCharsBefore(MatchEnd(State), State->Repeat)) return kReject;
  NewTokenAt(MatchEnd(State))->TokenType = rttWhitespace;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseLineComment(TPatternMatcherState* State) {
  if (!FreeSpacingHere()) return kReject;
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  t->Aspect = faFreeSpacingComment;
  // Steps over the character that opens the comment, so Text holds what follows it. A comment made
  // of that character alone gets an empty Text.
  const int32_t from = t->StartPos + CharBytesAt(t->StartPos);
  t->Text = from < t->EndPos ? Source->GetText(from, t->EndPos) : std::u16string();
  return kGo;
}

uint64_t TRegexParser::DecimalCount(const TPatternGroup* G) {
  // Below this bound v * 10 + 9 stays under 10^19, which fits 64 unsigned bits. Once v has reached
  // the bound, further digits set it to 10^18; that may be less than v was, but it is still far
  // above the 32-bit limit ParseInterval clamps to.
  constexpr uint64_t kMost = 1000000000000000000ull;
  uint64_t v = 0;
  auto add = [&v](char16_t c) {
    // Other characters in the capture are passed over and do not end the number, so "1 2" would
    // count as 12.
    if (c < u'0' || c > u'9') return;
    v = v >= kMost ? kMost : v * 10 + uint64_t(c - u'0');
  };
  // (The digits of the parsed string read in place, without a copy.)
  std::u16string room;
  for (char16_t c : CapturedText(G, room)) add(c);
  return v;
}

// This definition ignores the character, so in free-spacing mode whatever the grammar matched as
// whitespace counts as skippable.
bool TRegexParser::FreeSpacingSkips(char16_t) { return true; }
// With this answer RequireCommentGoesOn rejects at whatever character follows the match.
bool TRegexParser::CommentEndsAt(char16_t) { return true; }

// Walks backwards from End, one character at a time, asking the source for each width because a
// character need not have a fixed number of bytes. Reaching the start of the text before Count
// runs out still counts as success.
bool TRegexParser::SkipsCharsBefore(int32_t End, int32_t Count) {
  for (; Count > 0 && End > 0; --Count) {
    if (!FreeSpacingSkips(CharBefore(End))) return false;
    End -= CharBytesBefore(End);
  }
  return true;
}

TPatternTokenVerdict TRegexParser::RequireCommentGoesOn(TPatternMatcherState* State) {
  return CommentEndsAt(CharAt(MatchEnd(State))) ? kReject : kGo;
}

// These three refuse without looking at the state, so they make no whitespace or comment tokens
// inside a class.
TPatternTokenVerdict TRegexParser::ParseClassWhitespace(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::ParseClassLineComment(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::RequireClassComment(TPatternMatcherState*) { return kReject; }

// --- Dot and anchors ---

TPatternTokenVerdict TRegexParser::ParseDot(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  t->Aspect = faDot;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseCaret(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  t->Aspect = faCaret;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseDollar(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  t->Aspect = faDollar;
  return kGo;
}

// --- Escapes ---

void TRegexParser::StartQuote() { InQuote = true; }

// Ends a quote on the current token, which may cover just the \E or the quoted text together with
// it. In the second case the token is split in two.
void TRegexParser::EndQuote() {
  TRegexTreeToken* t = Tree->Current;
  if (InQuote) {
    InQuote = false;
    // Measures the \E backwards, character by character. With two bytes a character, a token from
    // 10 to 18 holding "ab\E" gives 4, so the literal becomes 10 to 14 and the \E token 14 to 18.
    int32_t twoChars = CharBytesBefore(t->EndPos);
    twoChars += CharBytesBefore(t->EndPos - twoChars);
    if (t->EndPos - t->StartPos > twoChars) {
      // The quoted text and the \E came as one match: the text becomes a
      // literal of its own before the \E token.
      TRegexTreeToken* e = t->AddSibling();
      e->StartPos = t->EndPos - twoChars;
      e->EndPos = t->EndPos;
      // The new token takes the type before the old one is changed to a literal; in the reverse
      // order the \E would become a literal as well.
      e->TokenType = t->TokenType;
      t->TokenType = t->TokenType == rttClassItem ? rttClassLiteral : rttLiteral;
      t->Aspect = {};
      t->Char = t->TokenType == rttClassLiteral ? CharAt(t->StartPos) : 0;
      t->EndPos = e->StartPos;
      // Loaded after EndPos has been cut back, so that the literal's text does not include the \E.
      t->LoadText(*Source);
      // The \E token has to be current, so that what is parsed next is placed after it and not
      // after the quoted literal.
      Tree->Current = e;
      t = e;
    }
  } else {
    // An \E with no quote open is kept as a quote-end token but marked incomplete.
    t->TokenType = rttIncomplete;
  }
  t->Aspect = faQuoteEnd;
  t->Char = u'E';
}

TPatternTokenVerdict TRegexParser::ParseEscape(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // The character that names the escape is the last one of the match, right before its end.
  const char16_t c = CharBefore(end);
  ApplyEscape(NewTokenAt(end), c, false);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseTrailingBackslash(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // Nothing is left to cover once an earlier action has consumed the text up to here, so no token
  // of zero length is added.
  if (LastPos >= end) return kGo;
  TRegexTreeToken* t = NewTokenAt(end);
  // Inside a quote the token holds the quoted text that runs to the end.
  t->TokenType = InQuote ? rttLiteral : rttUnknown;
  t->LoadText(*Source);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassEscape(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // A true answer from CheckAfterSubtraction means that this text needs no token from here. The
  // class actions therefore ask it before they add anything and return kGo.
  if (CheckAfterSubtraction(end)) return kGo;
  const char16_t c = CharBefore(end);
  ApplyEscape(NewTokenAt(end), c, true);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassTrailingBackslash(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (LastPos >= end || CheckAfterSubtraction(end)) return kGo;
  TRegexTreeToken* t = NewTokenAt(end);
  t->LoadText(*Source);
  if (InQuote) {
    t->TokenType = rttClassLiteral;
    t->Char = CharAt(t->StartPos);
  } else {
    t->TokenType = rttUnknown;
    // A range hyphen in front of the stray backslash can no longer get an end character, so it is
    // marked unknown together with the backslash.
    if (IsRangeHyphen(t->Prev)) t->Prev->TokenType = rttUnknown;
  }
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseHexEscape(TPatternMatcherState* State) {
  // One action serves several escape forms: the grammar token's data names the aspect index to
  // use, one for string syntax and one for plain syntax, and says whether the escape stands in a
  // class.
  const auto* d = static_cast<TParseHex*>(State->Token->Data);
  const bool stringSyntax = Tree->Options && Tree->Options->StringSyntax;
  AddCharToken(MatchEnd(State), stringSyntax ? d->StringIndex : d->PlainIndex, d->InClass);
  return kGo;
}

void TRegexParser::AddCharToken(int32_t Pos, uint8_t Index, bool InClass) {
  if (InClass && CheckAfterSubtraction(Pos)) return;
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->Aspect = {2, Index};
  t->Char = char16_t(HexDigits->AsHex());
  // The token keeps its aspect and character even when it is marked invalid, so the form that was
  // written can still be told from it.
  if (!Extended && AspectIn(t->Aspect, kExtendedStringEscapes))
    t->TokenType = rttInvalid;
  else
    t->TokenType = InClass ? rttClassItem : rttToken;
}

TPatternTokenVerdict TRegexParser::ParseOctalBraces(TPatternMatcherState* State) {
  return AddCodePoint(MatchEnd(State), rttToken);
}

TPatternTokenVerdict TRegexParser::ParseClassOctalBraces(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (CheckAfterSubtraction(end)) return kGo;
  return AddCodePoint(end, rttClassItem);
}

TPatternTokenVerdict TRegexParser::AddCodePoint(int32_t Pos, uint8_t TokenType) {
  const uint32_t v = OctalDigits->AsOctal();
  // The value has to fit the 16-bit Char: \o{177777} is 65535 and passes, \o{200000} is 65536 and
  // is rejected before any token is made.
  if (v > 0xFFFF) return kReject;
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->TokenType = TokenType;
  t->Aspect = faOctalBraced;
  t->Char = char16_t(v);
  return kGo;
}

// From here to ParseClassIntersectionPlain the actions refuse whatever was matched and touch
// neither the tree nor LastPos.
TPatternTokenVerdict TRegexParser::ParseOctalEscape(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::ParseClassOctalEscape(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::ParseControlEscape(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::ParseClassControlEscape(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::ParseExtension(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::ParsePosixWordBoundary(TPatternMatcherState*) { return kReject; }
TPatternTokenVerdict TRegexParser::ParseClassIntersectionPlain(TPatternMatcherState*) { return kReject; }
// Unlike its neighbours this one accepts, yet it adds no token and leaves LastPos alone, so the
// matched text is still to be covered by a later action.
TPatternTokenVerdict TRegexParser::ParseClassSubtractionFailed(TPatternMatcherState*) { return kGo; }

// --- Quantifiers ---

TPatternTokenVerdict TRegexParser::ParseStar(TPatternMatcherState* State) {
  // The minimum and maximum follow the aspect index; a maximum of -1 stands for no upper limit,
  // here and in ParsePlus and ParseInterval.
  AddQuantifier(faStar.Index, 0, -1, MatchEnd(State), nullptr);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParsePlus(TPatternMatcherState* State) {
  AddQuantifier(faPlus.Index, 1, -1, MatchEnd(State), nullptr);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseQuestionMark(TPatternMatcherState* State) {
  AddQuantifier(faQuestionMark.Index, 0, 1, MatchEnd(State), nullptr);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseInterval(TPatternMatcherState* State) {
  // The grammar token's data tells the interval forms apart, which matters below when no maximum
  // was captured.
  const uint8_t index = static_cast<TParseAspect*>(State->Token->Data)->Aspect.Index;
  // A count beyond 32 bits repeats as often as the largest one: no subject
  // is long enough to tell them apart.
  const int32_t min = Took(IntervalMin) ? int32_t(std::min<uint64_t>(DecimalCount(IntervalMin), 0x7FFFFFFF)) : 0;
  // The maximum depends on what was captured: {2,5} gives 2 and 5, {3,} gives 3 and -1, {4} gives
  // 4 and 4. When the minimum is missing it counts as 0.
  int32_t max;
  if (Took(IntervalMax))
    max = int32_t(std::min<uint64_t>(DecimalCount(IntervalMax), 0x7FFFFFFF));
  else
    max = index == faIntervalAtLeast.Index || index == faEscapedIntervalAtLeast.Index ? -1 : min;
  AddQuantifier(index, min, max, MatchEnd(State), nullptr);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseLazySuffix(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  // PrevSignificant is used and not Prev, as ParseQuantifierWhitespace can put a whitespace token
  // between a quantifier and its suffix. A suffix on an incomplete quantifier is marked incomplete
  // too.
  const TRegexTreeToken* q = t->PrevSignificant();
  t->TokenType = q && q->TokenType == rttIncomplete ? rttIncomplete : rttToken;
  t->Aspect = faLazy;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParsePossessiveSuffix(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  const TRegexTreeToken* q = t->PrevSignificant();
  t->TokenType = q && q->TokenType == rttIncomplete ? rttIncomplete : rttToken;
  t->Aspect = faPossessive;
  return kGo;
}

// --- Character classes ---

TPatternTokenVerdict TRegexParser::ParseClassOpen(TPatternMatcherState* State) {
  OpenCharClass(faClass.Index, MatchEnd(State));
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassNegation(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (CheckAfterSubtraction(end)) return kGo;
  TRegexTreeToken* cur = Tree->Current;
  // Without an open class around it the caret is an ordinary character.
  if (!cur || !cur->IsInOpenClass()) {
    AddClassChar(end);
    return kGo;
  }
  // The current token is the class itself while nothing stands in it yet. With the bracket at 0 to
  // 2 and the caret ending at 4, OpenLength grows from 2 to 4; the caret also gets its own item
  // token below.
  if (cur->OpenLength > 0 && cur->CloseLength <= 0 && cur->IsClassContainer()) {
    // The caret belongs to the class's opening.
    cur->EndPos = end;
    cur->OpenLength = cur->EndPos - cur->StartPos;
  }
  TRegexTreeToken* t = NewTokenAt(end);
  t->TokenType = rttClassItem;
  t->Aspect = faClassNegation;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassChar(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // The first test skips text that has already been consumed, so that no empty class character is
  // added.
  if (end > LastPos && !CheckAfterSubtraction(end)) AddClassChar(end);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassLineBreak(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (CheckAfterSubtraction(end)) return kGo;
  TRegexTreeToken* t = NewTokenAt(end);
  t->TokenType = rttClassLiteral;
  t->Char = CharBefore(end);
  t->LoadText(*Source);
  return kGo;
}

// Decides from the last significant token whether the hyphen makes a range or stands for itself.
// The order of the tests matters: bad tokens first, then a finished or pending range, then
// possible range starts.
TPatternTokenVerdict TRegexParser::ParseClassHyphen(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (CheckAfterSubtraction(end)) return kGo;
  TRegexTreeToken* last = Tree->LastSignificantToken(false);
  if (last && (last->TokenType == rttUnknown || last->TokenType == rttInvalid ||
               last->TokenType == rttInvalidPlaceholder)) {
    // After a token that could not be read it is unclear whether a range was meant, so the hyphen
    // is marked unknown as well.
    NewToken()->TokenType = rttUnknown;
  } else if (last && (IsRangeHyphen(last) || IsRangeHyphen(last->PrevSignificant()))) {
    // A hyphen right after a range hyphen, or after the character that ends a range, cannot start
    // another range: in [a-z-9] the second hyphen is a literal.
    TRegexTreeToken* t = NewToken();
    t->TokenType = rttClassLiteral;
    t->Char = u'-';
    t->Text.assign(1, u'-');
  } else if (last && last->TokenType == rttClassLiteral) {
    // A range starts from a single character, so the last one is split off the run: in [abc-f] the
    // literal becomes "ab" and "c", and the range runs from c to f.
    TRegexTreeToken* start = SplitOffLastChar(last);
    start->Char = CharBefore(start->EndPos);
    TRegexTreeToken* t = NewToken();
    t->TokenType = rttClassItem;
    t->Aspect = faClassRange;
  } else if (last && last->Aspect.Kind == rakCharacters) {
    TRegexTreeToken* t = NewToken();
    t->TokenType = rttClassItem;
    t->Aspect = faClassRange;
  } else {
    // Reached at the start of a class or after an item that is not a single character, where the
    // hyphen can only mean itself.
    AddLiteralHyphen(end);
  }
  // The branches that call NewToken() leave the end open; it is set here once for all of them, and
  // LoadText below needs it to know how far to read.
  Tree->Current->EndPos = end;
  LastPos = end;
  if (Tree->Current->TokenType == rttUnknown) Tree->Current->LoadText(*Source);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassClose(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  TRegexTreeToken* cur = Tree->Current;
  // A bracket at the very start of a class does not close it but is taken as a class character.
  if (!cur || cur->IsAtClassStart()) return ParseClassChar(State);
  // In a class with nothing in it yet, the current token is the class itself; otherwise it is an
  // item whose parent is the class.
  TRegexTreeToken* cls = cur->OpenLength > 0 && cur->CloseLength <= 0 && cur->IsClassContainer() ? cur : cur->Parent;
  if (!cls) return ParseClassChar(State);
  ClassClosed = true;
  --ClassDepth;
  // Turns a trailing range hyphen, as in [a-], back into a literal. This has to happen while the
  // last item is still current, before Current moves up to the class.
  RangeToHyphen(Tree->Current);
  Tree->Current = cls;
  cls->EndPos = end;
  // Measured from the old LastPos, which is why LastPos is moved on afterwards.
  cls->CloseLength = end - LastPos;
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassSubtraction(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (CheckAfterSubtraction(end)) return kGo;
  // A pending range hyphen is settled before the inner class opens, as the nested class cannot
  // serve as the end of a range.
  RangeToHyphen(Tree->Current);
  OpenCharClass(faClassSubtraction.Index, end);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseClassIntersection(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // Measures three characters forward from LastPos. With two bytes a character and LastPos 10, an
  // end of 16 is accepted, while 18 means more text was matched than the three characters and is
  // rejected.
  int32_t threeChars = 0;
  for (int i = 0; i < 3 && LastPos + threeChars < end; ++i) threeChars += CharBytesAt(LastPos + threeChars);
  if (end - LastPos > threeChars || (Tree->Current && Tree->Current->IsAtClassStart())) return kReject;
  RangeToHyphen(Tree->Current);
  OpenCharClass(faClassIntersection.Index, end);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParsePosixClass(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // A POSIX class cannot end a range, so a hyphen before it becomes a literal.
  RangeToHyphen(Tree->Current);
  const int32_t start = LastPos;
  // Cuts the name out between the two-character delimiters. For [:alpha:] at position 0 with two
  // bytes a character, open is 2, from is 4 and to is 14, which leaves "alpha".
  const int32_t open = start + CharBytesAt(start);
  const char16_t delimiter = CharAt(open);
  const int32_t from = open + CharBytesAt(open);
  int32_t to = end - CharBytesBefore(end);
  to -= CharBytesBefore(to);
  TRegexTreeToken* t = NewTokenAt(end);
  t->Text = from < to ? Source->GetText(from, to) : std::u16string();
  if (delimiter == u'.') {
    t->Aspect = faPosixCollating;
    // Collating and equivalence elements are recognised and keep their text, but are marked
    // invalid.
    t->TokenType = rttInvalid;
  } else if (delimiter == u'=') {
    t->Aspect = faPosixEquivalence;
    t->TokenType = rttInvalid;
  } else {
    t->Aspect = faPosixBracket;
    if (!IsPosixClassNameNoCase(t->Text)) {
      // The name is known in no letter case, so the token is incomplete and its text stays as
      // written.
      t->TokenType = rttIncomplete;
    } else if (HasNoUpperCase(t->Text, cmAscii)) {
      t->TokenType = rttClassItem;
    } else {
      // A known name with capitals, such as [:Alpha:], is stored in lower case but marked invalid,
      // with an aspect of its own to tell it from an unknown name.
      t->Text = LowerCaseString(t->Text, cmAscii);
      t->TokenType = rttInvalid;
      t->Aspect = faPosixBracketAnyCase;
    }
  }
  return kGo;
}

// --- Unicode properties ---

TPatternTokenVerdict TRegexParser::MarkPropertyCaret(TPatternMatcherState* State) {
  // Set afresh at every braced property, so that a caret of a property
  // whose syntax then failed is not carried over to the next one.
  PropertyCaret = State->Repeat > 0;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseProperty(TPatternMatcherState* State) {
  // A grammar token that carries a character set is the one-letter form; the braced form has none.
  // The other three property actions tell them apart in the same way.
  return ParseUnicodeProperty(MatchEnd(State), State->Token->CharSet != nullptr, false, false);
}

TPatternTokenVerdict TRegexParser::ParseNegatedProperty(TPatternMatcherState* State) {
  return ParseUnicodeProperty(MatchEnd(State), State->Token->CharSet != nullptr, true, false);
}

TPatternTokenVerdict TRegexParser::ParseClassProperty(TPatternMatcherState* State) {
  return ParseUnicodeProperty(MatchEnd(State), State->Token->CharSet != nullptr, false, true);
}

TPatternTokenVerdict TRegexParser::ParseClassNegatedProperty(TPatternMatcherState* State) {
  return ParseUnicodeProperty(MatchEnd(State), State->Token->CharSet != nullptr, true, true);
}

TPatternTokenVerdict TRegexParser::ParseUnicodeProperty(int32_t Pos, bool OneLetter, bool Negated, bool InClass) {
  if (InClass) RangeToHyphen(Tree->Current);
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->TokenType = InClass ? rttClassItem : rttToken;
  // The aspects lie in pairs, plain then negated: 1 and 2 for one letter, 3 and 4 for braces, 5
  // and 6 for braces with a caret. A braced negated property with a caret thus gets 6.
  uint8_t index = OneLetter ? 1 : PropertyCaret ? 5 : 3;
  if (Negated) ++index;
  t->Aspect = {7, index};
  std::u16string room;
  // The result refers to a cache entry that a later lookup may overwrite, so its fields are copied
  // into the token at once.
  const TPropertyLookup& found = LookUpProperty(CapturedText(PropertyName, room));
  t->ReasonAspect = found.Reason;
  t->Categories = found.Categories;
  if (found.TextIsName) t->Text = found.Name;
  if (found.TextIsWritten) t->Text = found.Written;
  t->Script = found.Script;
  t->Block = found.Block;
  // An unknown name keeps its aspect and its written text, but the token is marked incomplete.
  if (found.Unknown) t->TokenType = rttIncomplete;
  PropertyCaret = false;
  return kGo;
}

const TRegexParser::TPropertyLookup& TRegexParser::LookUpProperty(std::u16string_view Written) {
  // The regex box compiles on every keystroke, so the same few names come
  // back again and again: the answers for the last names looked up are
  // kept (the order of scripts and blocks is asked again, as the parser's
  // answer may change).
  for (TPropertyLookup& known : PropertyLookups)
    if (known.Used && known.Written == Written && (!known.ScriptOrBlock || known.ScriptFirst == ScriptBeforeBlock()))
      return known;
  // Entries are reused in turn, so a new name replaces the one that was filled in longest ago,
  // however often that one has been found since.
  TPropertyLookup& r = PropertyLookups[NextPropertyLookup];
  NextPropertyLookup = (NextPropertyLookup + 1) % PropertyLookups.size();
  // (Field by field: the strings keep their room.)
  r.Used = false;
  r.Written.assign(Written);
  r.Reason = {};
  r.Categories = 0;
  r.TextIsName = r.TextIsWritten = false;
  r.Name.clear();
  r.ScriptOrBlock = r.ScriptFirst = false;
  r.Script = r.Block = 0;
  r.Unknown = false;
  // The name with its ASCII letters in lower case (in place on the stack
  // where it fits), without "is" and the separators after it.
  char16_t room[48];
  std::u16string longName;
  std::u16string_view name;
  if (Written.size() <= std::size(room)) {
    for (size_t i = 0; i < Written.size(); ++i) {
      const char16_t c = Written[i];
      // Only A to Z are changed: 0x41 plus 0x20 is 0x61. Both this path and the longer one fold
      // ASCII letters alone.
      room[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    }
    name = std::u16string_view(room, Written.size());
  } else {
    longName = LowerCaseString(Written, cmAscii);
    name = longName;
  }
  bool prefix = false;
  // "Is_Alpha" becomes "alpha" here. The prefix is cut for the special and POSIX names alone;
  // categories, scripts and blocks are looked up by the name as written.
  if (name.size() >= 2 && name[0] == u'i' && name[1] == u's') {
    name.remove_prefix(2);
    prefix = true;
  }
  r.Reason = prefix ? faPosixIs : faPosixProperty;
  while (!name.empty() && (name[0] == u' ' || name[0] == u'-' || name[0] == u'_')) name.remove_prefix(1);
  uint8_t special;
  if (SpecialPropertyIndexLower(name, special)) {
    // The mask for "assigned" is the other one without its highest bit, bit 29.
    r.Categories = name == u"assigned" ? 0x1FFFFFFF : 0x3FFFFFFF;
    // The form with the "is" prefix has the next higher index, so one is added to the index found.
    r.Reason = {7, uint8_t(special + (prefix ? 1 : 0))};
  } else if (name.size() >= 2 && IsPosixClassNameLower(name)) {
    r.Name.assign(name);
    r.TextIsName = true;
  } else {
    r.TextIsWritten = true;
    // Categories are tried before scripts and blocks, so a name that fits both is taken as a
    // category, and the script or block order then plays no part in the cached answer.
    if (const TUnicodeCategorySet c = UnicodeCategoryByName(Written)) {
      r.Categories = c;
    } else {
      r.ScriptOrBlock = true;
      r.ScriptFirst = ScriptBeforeBlock();
      // Scripts and blocks can share a name. The second kind is asked only if the first finds
      // nothing, so at most one of Script and Block is nonzero.
      if (r.ScriptFirst) {
        r.Script = UnicodeScriptByName(Written);
        if (!r.Script) r.Block = UnicodeBlockByName(Written);
      } else {
        r.Block = UnicodeBlockByName(Written);
        if (!r.Block) r.Script = UnicodeScriptByName(Written);
      }
      r.Unknown = !r.Script && !r.Block;
    }
  }
  // Set last, so that an entry whose filling was cut short by an exception is not taken for a
  // valid answer.
  r.Used = true;
  return r;
}

// --- Groups ---

TPatternTokenVerdict TRegexParser::ParseGroupOpen(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // In free-spacing mode the match may begin with blanks that belong to no group opening. With
  // LastPos 10, end 16 and two bytes a character, LastPos moves to 14 and the opening is 2 bytes
  // long.
  if (FreeSpacingHere()) LastPos = std::max(LastPos, end - CharBytesBefore(end));
  OpenGroup(faGroup.Index, end - LastPos);
  TRegexTreeToken* t = Tree->Current;
  // Under explicit capture a plain parenthesis stays without a number, which also keeps the
  // numbers of later groups from shifting.
  if (!ExplicitCaptureHere(t)) NumberGroup(t);
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseInvalidGroup(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttUnknown;
  t->LoadText(*Source);
  return kGo;
}

// Serves the group kinds that need neither a number nor a name. The opening's length is taken from
// the old LastPos, so OpenGroup has to be called before LastPos is moved.
#define VTQ_PLAIN_GROUP(method, index)                           \
  TPatternTokenVerdict TRegexParser::method(TPatternMatcherState* State) { \
    const int32_t end = MatchEnd(State);                         \
    OpenGroup(index, end - LastPos);                             \
    LastPos = end;                                               \
    return kGo;                                                  \
  }
VTQ_PLAIN_GROUP(ParseNonCapturingGroup, faNonCapturingGroup.Index)
VTQ_PLAIN_GROUP(ParseLookahead, faLookahead.Index)
VTQ_PLAIN_GROUP(ParseNegativeLookahead, faNegativeLookahead.Index)
VTQ_PLAIN_GROUP(ParseLookbehind, faLookbehind.Index)
VTQ_PLAIN_GROUP(ParseNegativeLookbehind, faNegativeLookbehind.Index)
VTQ_PLAIN_GROUP(ParseAtomicGroup, faAtomicGroup.Index)
#undef VTQ_PLAIN_GROUP

TPatternTokenVerdict TRegexParser::ParseAlternation(TPatternMatcherState* State) {
  AddAlternation(MatchEnd(State), 7);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseGroupClose(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  TRegexTreeToken* cur = Tree->Current;
  // An open group that is still current has nothing in it. A closed group has a nonzero
  // CloseLength and so falls to the next branch, where its parent is the one to close.
  if (cur && cur->IsGroupContainer() && cur->OpenLength > 0 && cur->CloseLength == 0) {
    // An empty group.
    cur->EndPos = end;
    cur->CloseLength = end - LastPos;
    if (cur->Aspect == faBranchReset) CloseBranchReset();
  } else if (cur && cur->Parent) {
    // Has to run while the group's last token is still current, before Current moves up to the
    // group.
    CheckTrailingAlternation();
    TRegexTreeToken* p = cur->Parent;
    Tree->Current = p;
    p->EndPos = end;
    p->CloseLength = end - LastPos;
    if (p->Aspect == faBranchReset) CloseBranchReset();
  } else {
    // There is no group to close: the parenthesis is kept as an invalid token and parsing goes on.
    TRegexTreeToken* t = NewTokenAt(end);
    t->TokenType = rttInvalid;
    t->Aspect = faUnmatchedCloseParen;
  }
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseNamedGroup(TPatternMatcherState* State) {
  const uint8_t index = static_cast<TParseAspect*>(State->Token->Data)->Aspect.Index;
  OpenNamedGroup(State);
  TRegexTreeToken* t = Tree->Current;
  // A group without a name is marked invalid but stays open in the tree, so that its contents and
  // closing parenthesis still find their place. The aspect chosen tells which syntax was used.
  if (t->GroupName.empty()) {
    t->TokenType = rttInvalid;
    t->Aspect = index == faNamedGroupAngle.Index   ? faNamedGroupAngleNoName
                : index == faNamedGroupQuote.Index ? faNamedGroupQuoteNoName
                                                   : faNamedGroupPythonNoName;
  }
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseBalancingGroup(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  const TRegexAspect aspect = static_cast<TParseAspect*>(State->Token->Data)->Aspect;
  // The group's own name is optional: without one it opens as a plain group, with one it takes the
  // path of a named group.
  if (!Took(Name)) {
    OpenGroup(aspect.Index, end - LastPos);
    LastPos = end;
  } else {
    OpenNamedGroup(State);
  }
  TRegexTreeToken* t = Tree->Current;
  const std::u16string other = Took(OtherName) ? OtherName->GetText() : std::u16string();
  if (!other.empty()) {
    t->OtherGroupName = other;
    // A known group name wins over a number. Only an unknown name is tried as a number, and 0 is
    // stored if it is not one.
    if (!KnownGroupName(other)) {
      uint32_t v;
      t->OtherGroupNumber = OtherName->TryAsCardinal(v) ? ClampNumber(v) : 0;
    }
  } else {
    // The name of the other group is missing; the reason aspect follows the bracket or quote form
    // that was written.
    t->TokenType = rttIncomplete;
    t->ReasonAspect = t->Aspect == faBalancingGroupAngle ? faNamedGroupAngleNoName : faNamedGroupQuoteNoName;
  }
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseBranchReset(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  OpenGroup(faBranchReset.Index, end - LastPos);
  // Keeps the number at which the group's numbering begins.
  Tree->Current->GroupNumber = NextGroupNumber;
  // Branch resets nest: the new record takes ownership of the enclosing one. ParseGroupClose calls
  // CloseBranchReset when such a group ends.
  BranchReset = std::make_unique<TBranchResetGroup>(std::move(BranchReset), NextGroupNumber, BranchResetNameIndex);
  // Created when there is none yet, so nested branch resets go on using the list that exists.
  if (!BranchResetNames) BranchResetNames = std::make_unique<std::vector<std::u16string>>();
  LastPos = end;
  return kGo;
}

// --- Mode modifiers ---

TPatternTokenVerdict TRegexParser::ParseModeModifier(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  TRegexTreeToken* t = NewTokenAt(end);
  t->TokenType = rttToken;
  // A modifier that is the first token of the tree gets an aspect of its own and depth -1;
  // elsewhere it takes the depth of its parent.
  if (t == Tree->Root.get()) {
    t->Aspect = faModeModifierAtStart;
    t->Depth = -1;
  } else {
    t->Aspect = faModeModifierAnywhere;
    t->Depth = t->Parent ? t->Parent->Depth : -1;
  }
  // For (?i) at 0 with two bytes a character, the modifiers run from 4 to 6 and the match ends at
  // 8, so OpenLength is 4 and CloseLength is 2.
  t->OpenLength = Modifiers->GetStart().Offset - t->StartPos;
  ApplyModeModifiers();
  t->CloseLength = end - Modifiers->GetStop().Offset;
  Tree->Current = t;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseModeSpan(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  OpenGroup(faModeSpan.Index, end - LastPos);
  LastPos = end;
  // Applied after OpenGroup, so that the new group is the current token when the modifiers take
  // effect.
  ApplyModeModifiers();
  return kGo;
}

// --- Backreferences ---

TPatternTokenVerdict TRegexParser::ParseBackrefDigit(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  t->Aspect = faBackref;
  t->GroupNumber = ClampNumber(Number->AsCardinal());
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseBackrefNextDigit(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // The digit is optional, so zero repeats, or a digit that has already been consumed, leave the
  // reference alone.
  if (State->Repeat == 0 || end <= LastPos) return kGo;
  TRegexTreeToken* cur = Tree->Current;
  // After \1 the digit 2 gives 12. If the tree counts fewer than 12 groups, the reference stays \1
  // and the 2 becomes a literal; otherwise the token grows to cover both digits.
  const int32_t candidate = (CharBefore(end) - u'0') + 10 * cur->GroupNumber;
  if (Tree->GroupCount < candidate) {
    TRegexTreeToken* t = NewTokenAt(end);
    t->TokenType = rttLiteral;
    t->LoadText(*Source);
  } else {
    cur->Aspect = faBackrefDigits;
    cur->GroupNumber = candidate;
    cur->EndPos = end;
  }
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseBackreference(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  const auto* d = static_cast<TParseBackref*>(State->Token->Data);
  uint8_t numberIndex = d->NumberIndex, relativeIndex = d->RelativeIndex, nameIndex = d->NameIndex;
  // A recursion level switches all three indices to the level variants. The cast fails for
  // syntaxes whose data has no such variants, and then the plain indices stay.
  if (const auto* l = dynamic_cast<const TParseBackrefLevel*>(d); l && Took(Level)) {
    numberIndex = l->LevelNumberIndex;
    relativeIndex = l->LevelRelativeIndex;
    nameIndex = l->LevelNameIndex;
    t->RecursionLevel = Level->AsInteger();
  }
  if (Took(BadName)) {
    t->GroupName = BadName->GetText();
    t->TokenType = rttInvalid;
    t->Aspect = faBadBackrefName;
    t->ReasonAspect = {6, nameIndex};
  } else if (Took(Name)) {
    t->GroupName = Name->GetText();
    t->Aspect = {6, nameIndex};
  } else if (Took(Number) && !Took(Sign)) {
    const std::u16string digits = Number->GetText();
    // Digits can be the name of a group. Such a name is preferred, and only otherwise are the
    // digits read as a group number.
    if (KnownGroupName(digits)) {
      t->GroupName = digits;
      t->Aspect = {6, nameIndex};
    } else {
      t->GroupNumber = ClampNumber(Number->AsCardinal());
      t->Aspect = {6, numberIndex};
      if (t->GroupNumber == 0) t->TokenType = rttIncomplete;
    }
  } else if (Took(Number)) {
    // Relative references are stored as negative numbers, which has to be done before
    // FindGroupBackward looks for the group.
    t->GroupNumber = -ClampNumber(Number->AsCardinal());
    t->Aspect = {6, relativeIndex};
    if (t->Aspect == faRelativeBackrefPython)
      t->TokenType = rttInvalid;
    else if (!t->FindGroupBackward())
      t->TokenType = rttIncomplete;
  } else {
    // An empty reference, with neither name nor number, is incomplete.
    t->TokenType = rttIncomplete;
    t->Aspect = {6, nameIndex};
  }
  return kGo;
}

// --- Calls and recursion ---

TPatternTokenVerdict TRegexParser::ParseRecursion(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  if (t->IsInLookbehind()) {
    t->TokenType = rttInvalid;
    t->Aspect = faCallInLookbehind;
    // The reason aspect keeps what the token would have been, as the main aspect now names the
    // error.
    t->ReasonAspect = faRecursion;
  } else {
    t->TokenType = rttToken;
    t->Aspect = faRecursion;
  }
  return kGo;
}

namespace {
// Callers run this last, when type and aspect are final. The aspect is copied to ReasonAspect
// before it is overwritten, and the invalid type replaces an incomplete one.
void CallInLookbehind(TRegexTreeToken* t) {
  if (!t->IsInLookbehind()) return;
  t->TokenType = rttInvalid;
  t->ReasonAspect = t->Aspect;
  t->Aspect = faCallInLookbehind;
}
}  // namespace

TPatternTokenVerdict TRegexParser::ParseSubroutineCall(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  const int32_t v = ClampNumber(Number->AsCardinal());
  t->GroupNumber = v;
  const char16_t sign = Took(Sign) ? Sign->FirstChar() : 0;
  if (!sign) {
    // Calling group 0 without a sign means the whole pattern, while a zero with a sign counts no
    // groups and is incomplete.
    t->Aspect = v == 0 ? faRecursionZero : faCall;
  } else if (sign != u'-') {
    t->Aspect = faCallForward;
    if (v == 0) t->TokenType = rttIncomplete;
  } else {
    t->GroupNumber = -v;
    t->Aspect = faCallBackward;
    // A backward call must find its group among those already parsed; a forward call is not
    // checked here, as its group may come later.
    if (v == 0 || !t->FindGroupBackward()) t->TokenType = rttIncomplete;
  }
  CallInLookbehind(t);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseNamedReference(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttToken;
  const auto* d = static_cast<TParseCall*>(State->Token->Data);
  // A sign of 0 means none was captured, which separates absolute from relative numbers in the
  // branches below.
  const char16_t sign = Took(Sign) ? Sign->FirstChar() : 0;
  if (Took(BadName)) {
    t->GroupName = BadName->GetText();
    t->TokenType = rttInvalid;
    t->Aspect = faBadCallName;
    t->ReasonAspect = {6, d->NameIndex};
  } else if (Took(Name)) {
    t->GroupName = Name->GetText();
    t->Aspect = {6, d->NameIndex};
  } else if (Took(Number) && !sign) {
    const std::u16string digits = Number->GetText();
    const int32_t v = ClampNumber(Number->AsCardinal());
    if (KnownGroupName(digits)) {
      t->GroupName = digits;
      t->Aspect = {6, d->NameIndex};
    } else if (v != 0) {
      t->GroupNumber = v;
      t->Aspect = {6, d->NumberIndex};
      // The ampersand syntax takes names, so a number in it is invalid, and likewise for the
      // whole-pattern and relative forms below.
      if (t->Aspect == faCallAmpersand) t->TokenType = rttInvalid;
    } else {
      t->Aspect = {6, d->WholeIndex};
      if (t->Aspect == faRecursionAmpersand) t->TokenType = rttInvalid;
    }
  } else if (Took(Number) && sign == u'-') {
    const int32_t v = ClampNumber(Number->AsCardinal());
    t->GroupNumber = -v;
    t->Aspect = {6, d->MinusIndex};
    if (t->Aspect == faCallBackwardAmpersand)
      t->TokenType = rttInvalid;
    else if (v == 0 || !t->FindGroupBackward())
      t->TokenType = rttIncomplete;
  } else if (Took(Number)) {
    const int32_t v = ClampNumber(Number->AsCardinal());
    t->GroupNumber = v;
    t->Aspect = {6, d->PlusIndex};
    if (t->Aspect == faCallForwardAmpersand)
      t->TokenType = rttInvalid;
    else if (v == 0)
      t->TokenType = rttIncomplete;
  } else {
    t->TokenType = rttIncomplete;
    t->Aspect = {6, d->NameIndex};
  }
  CallInLookbehind(t);
  return kGo;
}

// --- Conditions ---

TPatternTokenVerdict TRegexParser::ParseConditionOpen(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  OpenGroup(faConditionalGroup.Index, end - LastPos);
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseConditionName(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  const TRegexAspect aspect = static_cast<TParseAspect*>(State->Token->Data)->Aspect;
  const std::u16string name = Name->GetText();
  int32_t value = 0;
  const bool isNumber = ReadInteger(name, value);
  const char16_t sign = Took(Sign) ? Sign->FirstChar() : 0;
  if (!sign) {
    // A group with this name takes precedence, so digits count as a number only when no group is
    // called that.
    if (!KnownGroupName(name) && isNumber) {
      OpenGroup(faConditionNumber.Index, end - LastPos);
      Tree->Current->GroupNumber = value;
      if (value == 0) Tree->Current->TokenType = rttIncomplete;
    } else {
      OpenGroup(aspect.Index, end - LastPos);
      Tree->Current->GroupName = name;
    }
  } else {
    // A sign in front of something that is no integer is refused before a group is opened.
    if (!isNumber) return kReject;
    if (sign == u'-') {
      OpenGroup(faConditionNegativeRelative.Index, end - LastPos);
      TRegexTreeToken* t = Tree->Current;
      // Cannot overflow: ReadInteger returns nothing below -2147483647.
      t->GroupNumber = -value;
      if (value == 0 || !t->FindGroupBackward()) t->TokenType = rttIncomplete;
    } else {
      OpenGroup(faConditionPositiveRelative.Index, end - LastPos);
      Tree->Current->GroupNumber = value;
      if (value == 0) Tree->Current->TokenType = rttIncomplete;
    }
  }
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseConditionGroup(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  // Tells apart a recursion into a numbered group, into a named one, and into any at all; the
  // number 0 has an aspect of its own.
  if (!Took(Number)) {
    if (Took(Name)) {
      OpenGroup(faRecursionConditionName.Index, end - LastPos);
      Tree->Current->GroupName = Name->GetText();
    } else {
      OpenGroup(faRecursionCondition.Index, end - LastPos);
    }
  } else {
    const int32_t v = ClampNumber(Number->AsCardinal());
    OpenGroup(v == 0 ? faRecursionConditionZero.Index : faRecursionConditionNumber.Index, end - LastPos);
    Tree->Current->GroupNumber = v;
  }
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseConditionDefine(TPatternMatcherState* State) {
  // A group that is really named DEFINE takes precedence, and the condition is then not read as a
  // definition.
  if (KnownGroupName(u"DEFINE")) return kReject;
  const int32_t end = MatchEnd(State);
  OpenGroup(faDefineGroup.Index, end - LastPos);
  TRegexTreeToken* t = Tree->Current;
  if (t->IsInLookbehind()) {
    t->TokenType = rttInvalid;
    t->Aspect = faDefineInLookbehind;
  }
  LastPos = end;
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseConditionVersion(TPatternMatcherState*) { return kReject; }

// --- Comments and callouts ---

TPatternTokenVerdict TRegexParser::ParseComment(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  TRegexTreeToken* t = NewTokenAt(end);
  t->TokenType = rttToken;
  int32_t open = 0;
  // Measures the three opening characters, stopping at the end of the match so that a shorter one
  // is not overrun.
  for (int i = 0; i < 3 && t->StartPos + open < end; ++i) open += CharBytesAt(t->StartPos + open);
  t->OpenLength = open;
  // The length test makes sure that the closing parenthesis is not part of the opening itself.
  // Without one, the comment is marked unclosed and CloseLength is not set.
  if (end - t->StartPos > open && CharBefore(end) == u')') {
    t->CloseLength = CharBytesBefore(end);
    t->Aspect = faCommentGroup;
  } else {
    t->Aspect = faCommentGroupUnclosed;
  }
  // Called after both lengths are set, as the inner text is what lies between opening and closing.
  t->LoadInnerText(*Source);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParseCallout(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewTokenAt(MatchEnd(State));
  t->TokenType = rttInvalid;
  t->Aspect = faCallout;
  return kGo;
}

// --- Placeholders ---

TPatternTokenVerdict TRegexParser::ParseGetPlaceholder(TPatternMatcherState* State) {
  // Without a handler there are no placeholders of this kind, and a handler that returns false
  // refuses the text; in both cases no token has been added yet.
  if (!OnGetPlaceholder) return kReject;
  const int32_t end = MatchEnd(State);
  const std::u16string text = TextFrom(end);
  TPatternPlaceholder* placeholder = nullptr;
  if (!OnGetPlaceholder(text, placeholder)) return kReject;
  SetPlaceholderToken(*Tree, NewTokenAt(end), placeholder, text);
  return kGo;
}

TPatternTokenVerdict TRegexParser::ParsePlaceholder(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  const std::u16string text = TextFrom(end);
  auto options = std::make_unique<TPlaceholderOptions>();
  std::u16string whole;
  if (!SplitPlaceholderOptions(*options, text, whole)) return kReject;
  // The handler below gets a null pointer when no options were written, instead of an empty set.
  if (options->IsEmpty()) options.reset();
  TRegexTreeToken* t = NewTokenAt(end);
  t->TokenType = rttPlaceholder;
  // "%group" in front and "%" behind.
  std::u16string name = whole.size() > 7 ? whole.substr(6, whole.size() - 7) : std::u16string();
  // For "%group12%" the name is "12": nine characters less the seven of the frame. The options are
  // lent for the call and freed when this method returns, so the handler must not keep the
  // pointer.
  if (OnGetPlaceholderBackref) t->Placeholder = OnGetPlaceholderBackref(name, false, options.get());
  // A name that reads as an integer refers to a group by number, any other by name; an empty one
  // ends up as an empty group name.
  int32_t v;
  if (ReadInteger(name, v))
    t->GroupNumber = v;
  else
    t->GroupName = name;
  return kGo;
}

}  // namespace vtq
