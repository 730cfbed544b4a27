/*
 * Finds the next or previous hit of a text or pattern in one clip or folder label, resuming from
 * the caller's TClipSearchState. Fields are numbered in search order, 1 to 7 for a clip and 1 for
 * a folder. The item methods derive a position from the last hit and try the fields; each field
 * search compares its number with State.Field to skip the field, search part of it or search it
 * whole. State changes only on a hit, so a failed pass can be repeated with Wrapped set.
 */
#include <algorithm>
#include <functional>

#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "data/clip_files.h"
#include "pattern/pattern_matcher.h"
#include "text/case_conversion.h"
#include "text/encodings.h"
#include "text/unicode.h"

namespace vtq {
namespace {

bool IsWordUnit(char16_t c) { return UnicodeCategoryTable()[c] <= 9; }  // Lu .. Nl

// Bytes from 0x80 up fail every range, whether char is signed or not, so an accented ANSI letter
// ends a word.
bool IsWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Looks only at the two neighbours of the occurrence; an edge of the text counts as a boundary.
// For "cat", "a cat-nap" passes and "cats" fails on the s.
template <class View>
bool WholeWordAt(View T, size_t Start, size_t Length) {
  const auto word = [](auto c) {
    if constexpr (std::is_same_v<View, std::u16string_view>) return IsWordUnit(c);
    else return IsWordByte(c);
  };
  const bool before = Start > 0 && word(T[Start - 1]);
  const bool after = Start + Length < T.size() && word(T[Start + Length]);
  return !before && !after;
}

// The first occurrence of P in T whose start lies in [First, Last] (0-based
// starts; the occurrence lies wholly in T), whole words only when asked.
template <class View>
bool FindForwardIn(View P, View T, size_t First, size_t Last, bool WholeWords, size_t& At) {
  if (P.size() > T.size()) return false;
  Last = std::min(Last, T.size() - P.size());
  for (size_t s = First; s <= Last;) {
    const size_t c = T.find(P, s);
    if (c == View::npos || c > Last) return false;
    if (!WholeWords || WholeWordAt(T, c, P.size())) {
      At = c;
      return true;
    }
    // Steps by one, not by the needle's length, so a rejected hit can't hide an overlapping one.
    s = c + 1;
  }
  return false;
}

// The occurrence of P in T that ends latest with its end (0-based, exclusive)
// in [Low, High].
template <class View>
bool FindBackwardIn(View P, View T, size_t Low, size_t High, bool WholeWords, size_t& End) {
  if (P.size() > T.size()) return false;
  High = std::min(High, T.size());
  // An end below the needle's length has no room for it; this also keeps e - P.size() from going
  // under zero.
  Low = std::max(Low, P.size());
  for (size_t e = High; e >= Low && e > 0; --e) {
    if (T.compare(e - P.size(), P.size(), P) == 0 && (!WholeWords || WholeWordAt(T, e - P.size(), P.size()))) {
      End = e;
      return true;
    }
    if (e == Low) break;
  }
  if (P.empty() && Low == 0 && High == 0) {
    End = 0;
    return true;
  }
  return false;
}

// Not wrapped, fields before the last hit's are refused, its own is searched from P and later ones
// whole. Wrapped, its own field takes only starts before P and later ones are refused. After "ab"
// in "abab" at Start 1, Stop 3, the next call gets P = 3, looks from index 2 and reports Start 3,
// Stop 5.
template <class View>
bool Forward(uint8_t Field, View What, View Content, bool Wrapped, int32_t P, TClipSearchState& State,
             bool WholeWords) {
  size_t first = 0, last = Content.size();
  const size_t p0 = P > 0 ? static_cast<size_t>(P - 1) : 0;  // p as a 0-based index
  if (!Wrapped) {
    if (State.Field > Field) return false;
    if (State.Field == Field) {
      if (p0 > Content.size()) return false;
      first = p0;
    }
  } else {
    if (State.Field != 0 && State.Field < Field) return false;
    if (State.Field == Field) {
      // P = 1 leaves no earlier start, and p0 - 1 would wrap to a huge index.
      if (P <= 1) return false;
      last = p0 - 1;
    }
  }
  size_t at = 0;
  if (!FindForwardIn(What, Content, first, last, WholeWords, at)) return false;
  State.Field = Field;
  State.Start = static_cast<int32_t>(at) + 1;
  State.Stop = State.Start + static_cast<int32_t>(What.size());
  return true;
}

// Stores Start behind the hit and Stop at its first character, the reverse of Forward. In "abab"
// the last "ab" gives Start 5, Stop 3; the next call gets P = 3, so high is 2 and the hit ending
// there gives Start 3, Stop 1.
template <class View>
bool Backward(uint8_t Field, View What, View Content, bool Wrapped, int32_t P, TClipSearchState& State,
              bool WholeWords) {
  size_t low = 0, high = Content.size();
  const size_t pp = P > 0 ? static_cast<size_t>(P) : 0;
  if (!Wrapped) {
    if (State.Field != 0 && State.Field < Field) return false;
    if (State.Field == Field) {
      if (pp == 0) return false;
      high = pp - 1;  // the whole occurrence before position p
    }
  } else {
    if (State.Field > Field) return false;
    if (State.Field == Field) low = pp + 1;  // its last character after position p
  }
  if (low > high) return false;
  size_t end = 0;
  if (!FindBackwardIn(What, Content, low, high, WholeWords, end)) return false;
  State.Field = Field;
  State.Start = static_cast<int32_t>(end) + 1;
  State.Stop = static_cast<int32_t>(end - What.size()) + 1;
  return true;
}

// The starting position of an item search by direction.
int32_t StartPosition(const TClipSearchState& State, bool Backward, bool Wrapped) {
  // Forward and Backward store the ends in opposite order, so taking the larger or smaller one
  // works whichever direction made the last hit. Going forward resumes behind the hit, going
  // backward before it; Wrapped swaps the two.
  const bool larger = Backward ? Wrapped : !Wrapped;
  return larger ? std::max(State.Start, State.Stop) : std::min(State.Start, State.Stop);
}

// Buffer offsets are bytes, State positions are characters from 1: at Width 2, P = 4 becomes
// offset 6, and a match at offset 6 gives Start 4. Fields are chosen as in Forward, but a wrapped
// search ends its span at P instead of limiting where a hit starts.
bool RunPattern(uint8_t Field, TPatternMatcher& Matcher, TKVEditorData& Data, int32_t Width, bool Wrapped,
                int32_t P, TClipSearchState& State) {
  const int32_t length = Data.Size / Width;
  bool found = false;
  if (!Wrapped) {
    if (State.Field < Field) found = Matcher.FindInData(&Data);
    else if (State.Field == Field && P >= 1 && P - 1 <= length)
      found = Matcher.FindInSpan(Data.PosAt((P - 1) * Width), Data.PosAt(Data.Size), &Data, false);
    else return false;
  } else {
    if (State.Field == 0 || State.Field > Field) found = Matcher.FindInData(&Data);
    else if (State.Field == Field && P > 1)
      found = Matcher.FindInSpan(Data.PosAt(0), Data.PosAt(std::min(P - 1, length) * Width), &Data, false);
    else return false;
  }
  if (found) {
    State.Field = Field;
    State.Start = Matcher.MatchStart.Offset / Width + 1;
    State.Stop = Matcher.MatchEnd.Offset / Width + 1;
  }
  // The buffer is gone after this call: the groups keep copies of their text.
  Matcher.DetachGroups();
  // The buffer belongs to the calling wrapper and dies when that returns, so the matcher must not
  // keep pointing at it.
  Matcher.Subject = nullptr;
  return found;
}

}  // namespace

bool TClipItem::FindForward(uint8_t Field, std::u16string_view What, std::u16string_view Content, bool Wrapped,
                            int32_t P, TClipSearchState& State, bool WholeWords) {
  return Forward(Field, What, Content, Wrapped, P, State, WholeWords);
}
bool TClipItem::FindBackward(uint8_t Field, std::u16string_view What, std::u16string_view Content, bool Wrapped,
                             int32_t P, TClipSearchState& State, bool WholeWords) {
  return Backward(Field, What, Content, Wrapped, P, State, WholeWords);
}
bool TClipItem::FindForwardBytes(uint8_t Field, std::string_view What, std::string_view Content, bool Wrapped,
                                 int32_t P, TClipSearchState& State, bool WholeWords) {
  return Forward(Field, What, Content, Wrapped, P, State, WholeWords);
}
bool TClipItem::FindBackwardBytes(uint8_t Field, std::string_view What, std::string_view Content, bool Wrapped,
                                  int32_t P, TClipSearchState& State, bool WholeWords) {
  return Backward(Field, What, Content, Wrapped, P, State, WholeWords);
}

bool TClipItem::FindRegexIn(uint8_t Field, TPatternMatcher& Matcher, std::u16string_view Content, bool Wrapped,
                            int32_t P, TClipSearchState& State) {
  TKVEditorDataUnicodeString data{std::u16string(Content)};
  return RunPattern(Field, Matcher, data, 2, Wrapped, P, State);
}

bool TClipItem::FindRegexInBytes(uint8_t Field, TPatternMatcher& Matcher, std::string_view Content, bool Wrapped,
                                 int32_t P, TClipSearchState& State) {
  auto data = TKVEditorDataBigBuffer::Create(TBytes(Content.begin(), Content.end()), DefaultAnsiEncoding());
  return RunPattern(Field, Matcher, *data, 1, Wrapped, P, State);
}

bool TClipFolder::FindText(const std::u16string& Text, TClipSearchState& State, bool Backward_, bool Wrapped,
                           bool IgnoreCase, bool WholeWords) const {
  if (Label.empty()) return false;
  const int32_t p = StartPosition(State, Backward_, Wrapped);
  const std::u16string what = IgnoreCase ? UnicodeLowerCase(Text) : Text;
  // State gets positions in the lowered copy, so they fit Label only as long as lowering keeps its
  // length.
  const std::u16string label = IgnoreCase ? UnicodeLowerCase(Label) : Label;
  return Backward_ ? FindBackward(1, what, label, Wrapped, p, State, WholeWords)
                   : FindForward(1, what, label, Wrapped, p, State, WholeWords);
}

bool TClipFolder::FindRegex(TPatternMatcher& Matcher, TClipSearchState& State, bool Wrapped) const {
  return FindRegexIn(1, Matcher, Label, Wrapped, StartPosition(State, false, Wrapped), State);
}

// The position p matters only in the field of the last hit, and a field without a hit leaves State
// alone, so the loop can simply go on. With State.Field 3, a forward search gets nothing from
// fields 1 and 2, resumes in 3 and takes the later ones whole; wrapped, it takes 1 and 2 whole,
// then 3 up to the hit.
bool TClip::FindText(const std::u16string& What, TClipSearchState& State, bool Backward_, bool Wrapped,
                     bool IgnoreCase, bool WholeWords) const {
  const int32_t p = StartPosition(State, Backward_, Wrapped);
  const std::u16string what = IgnoreCase ? UnicodeLowerCase(What) : What;
  std::string bytesWhat;
  const bool textKind = Kind == ckText || Kind == ckRectangular || Kind == ckWebText;
  const auto field = [&](int f) -> bool {
    const auto search = [&](const std::u16string& content) {
      if (content.empty()) return false;
      const std::u16string c = IgnoreCase ? UnicodeLowerCase(content) : content;
      return Backward_ ? FindBackward(static_cast<uint8_t>(f), what, c, Wrapped, p, State, WholeWords)
                       : FindForward(static_cast<uint8_t>(f), what, c, Wrapped, p, State, WholeWords);
    };
    switch (f) {
      case 1: return search(Label);
      case 2: return search(SnvType);
      case 3: return textKind && search(Text);
      case 4: {
        if (Kind != ckBinary || Bytes.empty()) return false;
        // Converts the unlowered What; case is folded afterwards on the ANSI bytes, the same way
        // for needle and content.
        TKVEditorDataUnicodeString text(What);
        std::string w = text.GetAllAnsiText(DefaultAnsiEncoding());
        std::string b = Bytes;
        if (IgnoreCase) w = ByteStringLowerCase(w), b = ByteStringLowerCase(b);
        return Backward_ ? FindBackwardBytes(4, w, b, Wrapped, p, State, WholeWords)
                         : FindForwardBytes(4, w, b, Wrapped, p, State, WholeWords);
      }
      case 5: return Kind == ckBeforeAfter && search(Before);
      case 6: return Kind == ckBeforeAfter && search(After);
      default: return search(Url);
    }
  };
  if (Backward_) {
    for (int f = 7; f >= 1; --f)
      if (field(f)) return true;
  } else {
    for (int f = 1; f <= 7; ++f)
      if (field(f)) return true;
  }
  return false;
}

bool TClip::FindRegex(TPatternMatcher& Matcher, TClipSearchState& State, bool Wrapped) const {
  const int32_t p = StartPosition(State, false, Wrapped);
  const bool textKind = Kind == ckText || Kind == ckRectangular || Kind == ckWebText;
  // The index is the field number and must agree with FindText, since State.Field carries it in
  // both. A null slot is a field this Kind doesn't search; slot 4 is null because its bytes take
  // their own branch below.
  const std::u16string* fields[8] = {nullptr, &Label, &SnvType, textKind ? &Text : nullptr, nullptr,
                                     Kind == ckBeforeAfter ? &Before : nullptr,
                                     Kind == ckBeforeAfter ? &After : nullptr, &Url};
  for (int f = 1; f <= 7; ++f) {
    if (f == 4) {
      if (Kind == ckBinary && !Bytes.empty() && FindRegexInBytes(4, Matcher, Bytes, Wrapped, p, State)) return true;
      continue;
    }
    if (fields[f] && !fields[f]->empty() && FindRegexIn(static_cast<uint8_t>(f), Matcher, *fields[f], Wrapped, p, State))
      return true;
  }
  return false;
}

}  // namespace vtq
