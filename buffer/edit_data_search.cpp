// Searching, comparing, case and numbers in buffers: operations of
// TKVEditorData that read characters one at a time through the stepping
// operations, so they work on every store and every encoding.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "buffer/char_reader.h"
#include "buffer/edit_data.h"
#include "buffer/text_search.h"
#include "text/case_conversion.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Possible case styles during detection.
constexpr unsigned kUpper = 1, kLower = 2, kTitle = 4, kSentence = 8;

// Texts of this many units and more are matched forwards through a reader.
constexpr size_t kMatchByReader = 8;

// Only the ASCII digits count. The number readers turn a digit into its value by subtracting 48,
// which would be wrong for the other digits Unicode knows.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

}  // namespace

// All three paths run the same search, FindTextBy, and differ only in how a step gets its
// character. With a reader, the step ignores the direction it is handed, because the reader was
// already chosen by which side of the cursor Limit lies on.
int32_t TKVEditorData::FindText(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode) {
  if (Cursor.Offset < Limit) {
    // Forwards a stretch at a time: the reader keeps the store's cursor, the
    // search follows only its offset.
    TCharReader reader(*this, Cursor, Limit);
    // A working copy in which only Offset is kept up to date by the steps. Its block fields go
    // stale as soon as the reader moves on, so it must not be used as a cursor afterwards.
    PosKVEdit at = Cursor;
    const int32_t found = FindTextBy(*this, S, at, Limit, Mode, [&reader](PosKVEdit& c, bool) {
      const char16_t unit = reader.Next();
      c.Offset = reader.Offset();
      return unit;
    });
    // The full cursor comes from the reader, also when nothing was found, so the caller gets one
    // whose block fields fit its offset.
    Cursor = reader.Pos();
    return found;
  }
  if (Limit < Cursor.Offset) {
    // Backwards a stretch at a time in the same way.
    TCharReaderBack reader(*this, Cursor, Limit);
    PosKVEdit at = Cursor;
    const int32_t found = FindTextBy(*this, S, at, Limit, Mode, [&reader](PosKVEdit& c, bool) {
      const char16_t unit = reader.Prev();
      c.Offset = reader.Offset();
      return unit;
    });
    Cursor = reader.Pos();
    return found;
  }
  // Cursor and Limit coincide, so neither reader has a stretch to cover and the search steps on
  // the caller's cursor directly.
  return FindTextBy(*this, S, Cursor, Limit, Mode,
                    [this](PosKVEdit& c, bool forwards) { return forwards ? NextChar(c) : PrevChar(c); });
}

// From and To are offsets. When the text is absent, MatchStart and MatchEnd keep the values they
// had before the call.
bool TKVEditorData::FindTextInRange(const std::u16string& S, int32_t From, int32_t To, int32_t& MatchStart,
                                    int32_t& MatchEnd, TCaseMode Mode) {
  PosKVEdit p = PosAt(From);
  const int32_t found = FindText(S, p, To, Mode);
  if (found < 0) return false;
  MatchStart = found;
  MatchEnd = p.Offset;
  return true;
}

// Short texts and backward matches step on the caller's cursor itself; only a forward match of at
// least kMatchByReader units goes through a reader.
bool TKVEditorData::MatchTextAt(const std::u16string& S, PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode) {
  if (Cursor.Offset < Limit && S.size() >= kMatchByReader) {
    // Forwards a stretch at a time, decoding no further than the text can
    // reach (as FindText does); short texts are not worth a reader.
    const int64_t reach = int64_t{Cursor.Offset} + int64_t(S.size()) * std::max(MaxCharBytes, 1);
    // The reader's limit is the nearer of Limit and the farthest byte the text can need. With 8
    // units, a MaxCharBytes of 4 and a cursor at 100 that is 100 + 32 = 132, even if Limit is a
    // million. The sum is made in 64 bits because near the top of the 32-bit range it would
    // overflow; the minimum with Limit fits again.
    TCharReader reader(*this, Cursor, static_cast<int32_t>(std::min<int64_t>(Limit, reach)));
    PosKVEdit at = Cursor;
    const bool matched = MatchTextBy(*this, S, at, Limit, Mode, [&reader](PosKVEdit& c, bool) {
      const char16_t unit = reader.Next();
      c.Offset = reader.Offset();
      return unit;
    });
    Cursor = reader.Pos();
    return matched;
  }
  return MatchTextBy(*this, S, Cursor, Limit, Mode,
                     [this](PosKVEdit& c, bool forwards) { return forwards ? NextChar(c) : PrevChar(c); });
}

bool TKVEditorData::EqualsText(const std::u16string& S, TCaseMode Mode) {
  // Rejects by length before any character is read: S.size() units need at least MinUnitBytes()
  // each, so with 2 bytes a unit a text of 5 units cannot equal a buffer of 8 bytes. The product
  // is 64-bit so that a long S cannot overflow it.
  if (static_cast<int64_t>(Size) < static_cast<int64_t>(S.size()) * MinUnitBytes()) return false;
  PosKVEdit p = PosAt(0);
  // A match alone would also accept a buffer that merely begins with S; the cursor must have
  // reached Size as well.
  return MatchTextAt(S, p, Size, Mode) && p.Offset == Size;
}

// Compares decoded characters, not bytes, so the two buffers may differ in encoding. CursorA moves
// before each comparison and on a mismatch stands beyond the differing character; a caller that
// needs the starting point must keep a copy.
bool TKVEditorData::MatchDataRanges(TKVEditorData& A, PosKVEdit& CursorA, int32_t LimitA, TKVEditorData& B,
                                    const PosKVEdit& CursorB, int32_t LimitB, TCaseMode Mode) {
  // The most units A's range can hold against the fewest B's range must hold. Six bytes of A at 2
  // or more per unit give at most 3 units; 16 bytes of B at 4 or fewer per character give at least
  // 4, so no match is possible. The absolute values serve ranges read backwards.
  if (std::abs(LimitA - CursorA.Offset) / A.MinUnitBytes() <
      std::abs(LimitB - CursorB.Offset) / std::max(B.MaxCharBytes, 1))
    return false;
  PosKVEdit b = CursorB;
  if (CursorA.Offset < LimitA) {
    for (;;) {
      // B's end is tested before A's. When both ranges run out together the whole of B has
      // matched; were A tested first, equal ranges would be reported as different.
      if (b.Offset >= LimitB) return true;
      if (CursorA.Offset >= LimitA) return false;
      const char16_t ca = A.NextChar(CursorA);
      const char16_t cb = B.NextChar(b);
      if (!SameCharFolded(ca, cb, Mode)) return false;
    }
  }
  for (;;) {
    if (b.Offset <= LimitB) return true;
    if (CursorA.Offset <= LimitA) return false;
    const char16_t ca = A.PrevChar(CursorA);
    const char16_t cb = B.PrevChar(b);
    if (!SameCharFolded(ca, cb, Mode)) return false;
  }
}

// When Cursor already stands at Limit nothing is read, the cursor stays and the answer is false.
bool TKVEditorData::FindChar(char16_t Ch, PosKVEdit& Cursor, int32_t Limit) {
  // Through a reader each way; the cursor ends after (before) the character
  // found, or where the steps ended.
  bool found = false;
  if (Cursor.Offset < Limit) {
    TCharReader reader(*this, Cursor, Limit);
    // The callback answers whether to go on. It records the hit before it stops, so the loop below
    // is skipped once the character is found.
    reader.ForEach([&](char16_t C, int32_t After) {
      found = C == Ch;
      return !found && After < Limit;
    });
    while (!found && reader.Offset() < Limit) {  // beyond the data
      const int32_t before = reader.Offset();
      found = reader.Next() == Ch;
      // A step that does not advance means there is nothing further to read; without this test a
      // Limit past the end of the data would loop forever.
      if (reader.Offset() <= before) break;
    }
    Cursor = reader.Pos();
  } else if (Limit < Cursor.Offset) {
    TCharReaderBack reader(*this, Cursor, Limit);
    reader.ForEach([&](char16_t C, int32_t Before) {
      found = C == Ch;
      return !found && Before > Limit;
    });
    while (!found && reader.Offset() > Limit) {  // beyond the data
      const int32_t before = reader.Offset();
      found = reader.Prev() == Ch;
      if (reader.Offset() >= before) break;
    }
    Cursor = reader.Pos();
  }
  return found;
}

// Starts with every style possible and strikes out those each cased character contradicts. In
// "Hello world" the H removes lower, the e removes upper and the w, lower case at a word start,
// removes title, which leaves sentence. "Hello World" loses sentence at the W instead and ends as
// title.
TCaseStyle TKVEditorData::DetectCaseStyleAt(const PosKVEdit& Cursor, int32_t Limit, TCaseMode Mode) {
  const auto& categories = UnicodeCategoryTable();
  unsigned possible = kUpper | kLower | kTitle | kSentence;
  bool first = true;
  bool wordStart = true;
  PosKVEdit p = Cursor;
  while (p.Offset < Limit) {
    const int32_t before = p.Offset;
    const char16_t c = NextChar(p);
    if (IsCasedChar(c, Mode)) {
      if (IsLowerOrUncasedChar(c, Mode)) {
        if (first) possible &= ~kSentence;
        possible &= ~kUpper;
        if (wordStart) possible &= ~kTitle;
      } else {
        if (!first) possible &= ~kSentence;
        possible &= ~kLower;
        if (!wordStart) possible &= ~kTitle;
      }
      // Nothing can bring a style back, so the rest need not be read. "hELLO" ends here at the E:
      // the h left only lower, and the E removes that.
      if (possible == 0) return static_cast<TCaseStyle>(0);
      first = false;
      wordStart = false;
    } else {
      // Uncased characters only move the word state. An apostrophe, straight or curly, does not
      // open a word, so the t in "don't" is still inside one and title case survives it.
      if (UnicodeCategoryBit(categories[c]) & UnicodeWordCategories)
        wordStart = false;
      else if (c != 0x0027 && c != 0x2019)
        wordStart = true;
    }
    if (p.Offset <= before) break;
  }
  // Short texts can leave several styles standing. A single capitalized word such as "Hello" fits
  // title and sentence and counts as sentence (4); a lone "A" also fits upper and counts as upper
  // (1). A text without cased characters keeps all four and gives 0.
  switch (possible) {
    case kUpper: return static_cast<TCaseStyle>(1);
    case kLower: return static_cast<TCaseStyle>(2);
    case kTitle: return static_cast<TCaseStyle>(3);
    case kSentence:
    case kTitle | kSentence: return static_cast<TCaseStyle>(4);
    case kUpper | kTitle | kSentence: return static_cast<TCaseStyle>(1);
    default: return static_cast<TCaseStyle>(0);
  }
}

TCaseStyle TKVEditorData::DetectCaseStyle(TCaseMode Mode) { return DetectCaseStyleAt(PosAt(0), Size, Mode); }

// Works on a copy of the text and leaves the buffer alone. The conversions go unit by unit, so the
// result has as many UTF-16 units as the range read.
std::u16string TKVEditorData::GetCaseChangedRange(const PosKVEdit& Cursor, int32_t Stop, TCaseConversion Conversion,
                                                  TCaseMode Mode) {
  std::u16string s = ReadText(Cursor, Stop);
  if (Stop < Cursor.Offset) s.clear();  // the range is read forwards only
  const auto& categories = UnicodeCategoryTable();
  switch (Conversion) {
    case ccUpper:
      for (char16_t& c : s) c = UpperCaseChar(c, Mode);
      break;
    case ccLower:
      for (char16_t& c : s) c = LowerCaseChar(c, Mode);
      break;
    case ccTitle: {
      bool wordStart = true;
      for (char16_t& c : s) {
        // Lowering comes first, so a capital inside a word is undone and only word starts are
        // raised again: "jean-LUC o'neil" becomes "Jean-Luc O'neil".
        c = LowerCaseChar(c, Mode);
        switch (categories[c]) {
          case ugcPd: case ugcPs: case ugcSm: case ugcZs: case ugcZl: case ugcZp: case ugcCc:
            wordStart = true;
            break;
          // Other punctuation leaves the word state as it was, so an apostrophe or full stop
          // inside a word does not cause a capital after it. The middle dot (U+00B7) is the
          // exception and starts a word whichever category the table gives it.
          case ugcPi: case ugcPf: case ugcPo:
            if (c == 0x00B7) wordStart = true;
            break;
          default:
            if (c == 0x00B7) {
              wordStart = true;
            } else if (wordStart) {
              c = UpperCaseChar(c, Mode);
              wordStart = false;
            }
        }
      }
      break;
    }
    case ccSentenceFirstLetter: {
      bool seen = false;
      for (char16_t& c : s) {
        // Characters before the first letter are kept as they are; that letter is raised and
        // everything after it lowered. A quoted "hELLO World" thus becomes "Hello world", with the
        // opening quote skipped over.
        if (seen) {
          c = LowerCaseChar(c, Mode);
        } else {
          const auto cat = categories[c];
          if (cat == ugcLu || cat == ugcLl || cat == ugcLt) {
            c = UpperCaseChar(c, Mode);
            seen = true;
          }
        }
      }
      break;
    }
    case ccInvert:
      for (char16_t& c : s) c = InvertCaseChar(c, Mode);
      break;
    case ccSentence:
    case ccUpperLowerFirst:
      for (size_t i = 0; i < s.size(); ++i) {
        // One expression serves both conversions. For ccSentence the first unit is raised and the
        // others lowered ("Hello"); for ccUpperLowerFirst it is the reverse ("hELLO"). Unlike
        // ccSentenceFirstLetter this goes by position, so a leading quote uses up the first place.
        const bool up = (i == 0) == (Conversion == ccSentence);
        s[i] = up ? UpperCaseChar(s[i], Mode) : LowerCaseChar(s[i], Mode);
      }
      break;
    case ccCapitalizeFirst:
      if (!s.empty()) s[0] = UpperCaseChar(s[0], Mode);
      break;
    case ccLowerFirst:
      if (!s.empty()) s[0] = LowerCaseChar(s[0], Mode);
      break;
    case ccNone:
    default:  // any other value copies the range unchanged
      break;
  }
  return s;
}

std::u16string TKVEditorData::GetCaseConvertedText(TCaseStyle Style, TCaseMode Mode) {
  // The cast relies on TCaseStyle and TCaseConversion giving the same number to the same case;
  // renumbering either one changes what this does.
  return GetCaseChangedRange(PosAt(0), Size, static_cast<TCaseConversion>(Style), Mode);
}

std::u16string TKVEditorData::GetCaseChangedText(TCaseConversion Conversion, TCaseMode Mode) {
  return GetCaseChangedRange(PosAt(0), Size, Conversion, Mode);
}

void TKVEditorData::ChangeCaseAt(PosKVEdit& Cursor, int32_t Stop, TCaseConversion Conversion, TCaseMode Mode) {
  // The converted text is complete before the replace starts, so the edit cannot disturb the range
  // being read.
  ReplaceStringAt(Cursor, Stop, GetCaseChangedRange(Cursor, Stop, Conversion, Mode));
}

void TKVEditorData::InsertCaseConvertedAt(PosKVEdit& Cursor, const std::u16string& S, TCaseStyle Style,
                                          TCaseMode Mode) {
  InsertStringAt(Cursor, ApplyCaseStyle(S, Style, Mode));
}

// --- Numbers ---

namespace {

// Reads characters from a copy of the cursor up to Limit (at least one).
template <typename Step>
void ReadEach(TKVEditorData& d, const PosKVEdit& cursor, int32_t limit, Step step) {
  PosKVEdit p = cursor;
  do {
    const int32_t before = p.Offset;
    step(d.NextChar(p));
    // Ends the reading when the cursor no longer moves, as with a limit beyond the data.
    if (p.Offset <= before) break;
  } while (p.Offset < limit);
}

}  // namespace

int32_t TKVEditorData::ReadHex(const PosKVEdit& Cursor, int32_t Limit) {
  uint32_t v = 0;
  ReadEach(*this, Cursor, Limit, [&](char16_t c) {
    // The offsets make '0' 0 and both 'A' (65 - 55) and 'a' (97 - 87) 10, so "1F" gives 1 * 16 +
    // 15 = 31. The sum is unsigned because its overflow is defined to wrap: "FFFFFFFF" comes back
    // as -1.
    uint32_t d = c - 48u;
    if (c >= u'A' && c <= u'F') d = c - 55u;
    if (c >= u'a' && c <= u'f') d = c - 87u;
    v = v * 16u + d;
  });
  return static_cast<int32_t>(v);
}

int32_t TKVEditorData::ReadDecimal(const PosKVEdit& Cursor, int32_t Limit) {
  uint32_t v = 0;
  ReadEach(*this, Cursor, Limit, [&](char16_t c) { v = v * 10u + (c - 48u); });
  return static_cast<int32_t>(v);
}

int32_t TKVEditorData::ReadOctal(const PosKVEdit& Cursor, int32_t Limit) {
  uint32_t v = 0;
  ReadEach(*this, Cursor, Limit, [&](char16_t c) { v = v * 8u + (c - 48u); });
  return static_cast<int32_t>(v);
}

int32_t TKVEditorData::ReadSignedDecimal(const PosKVEdit& Cursor, int32_t Limit) {
  PosKVEdit p = Cursor;
  PosKVEdit q = p;
  const char16_t first = NextChar(q);
  bool negative = false;
  // Any first character that is not a digit is taken as the sign and skipped, but only '-'
  // negates.
  if (!IsDigit(first)) {
    negative = first == u'-';
    p = q;
    // ReadDecimal reads at least one character whatever the limit, so a sign with nothing after it
    // must be answered here.
    if (p.Offset >= Limit) return 0;
  }
  const uint32_t v = static_cast<uint32_t>(ReadDecimal(p, Limit));
  // Negating in unsigned arithmetic lets "-2147483648" come out right, though its magnitude does
  // not fit a signed 32-bit value.
  return static_cast<int32_t>(negative ? 0u - v : v);
}

bool TKVEditorData::TryReadHex(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value) {
  Value = 0;
  uint32_t v = 0;
  PosKVEdit p = Cursor;
  while (p.Offset < Limit) {
    const int32_t before = p.Offset;
    const char16_t c = NextChar(p);
    if (!IsHexDigit(c)) return false;
    // The short chain of comparisons is enough only because IsHexDigit has already refused
    // everything between the three digit groups.
    const uint32_t d = c <= u'9' ? c - 48u : c <= u'F' ? c - 55u : c - 87u;
    v = v * 16u + d;
    // Value follows along digit by digit, so after a failure it holds what was read so far: "12G"
    // answers false with 18.
    Value = static_cast<int32_t>(v);
    if (p.Offset <= before) return false;
  }
  return true;
}

namespace {

// Takes the cursor by value, so the caller's does not move. It fails on an empty range, on a
// character outside the base (an '8' in octal) and when the cursor stops short of the limit. Too
// many digits are no failure: the value wraps, so decimal "4294967297" succeeds with 1.
bool TryReadDigits(TKVEditorData& d, PosKVEdit p, int32_t limit, uint32_t base, uint32_t& v) {
  v = 0;
  bool any = false;
  while (p.Offset < limit) {
    const int32_t before = p.Offset;
    const char16_t c = d.NextChar(p);
    if (c < u'0' || c >= u'0' + base) return false;
    v = v * base + (c - 48u);
    any = true;
    if (p.Offset <= before) return false;
  }
  return any;
}

}  // namespace

bool TKVEditorData::TryReadDecimal(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value) {
  uint32_t v = 0;
  const bool ok = TryReadDigits(*this, Cursor, Limit, 10, v);
  // Copied on failure too: "12x" answers false and leaves 12 in Value.
  Value = static_cast<int32_t>(v);
  return ok;
}

bool TKVEditorData::TryReadOctal(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value) {
  uint32_t v = 0;
  const bool ok = TryReadDigits(*this, Cursor, Limit, 8, v);
  Value = static_cast<int32_t>(v);
  return ok;
}

// Unlike the unsigned forms, a failure here leaves Value at 0, since the result is stored only
// after all digits were accepted.
bool TKVEditorData::TryReadSignedDecimal(const PosKVEdit& Cursor, int32_t Limit, int32_t& Value) {
  Value = 0;
  if (Cursor.Offset >= Limit) return false;
  PosKVEdit p = Cursor;
  PosKVEdit q = p;
  const char16_t first = NextChar(q);
  bool negative = false;
  if (!IsDigit(first)) {
    // Only one '-' or '+' may lead, and a character must follow it within the range. "+-5" passes
    // this test but fails in TryReadDigits, which accepts no sign.
    if ((first != u'-' && first != u'+') || q.Offset >= Limit) return false;
    negative = first == u'-';
    p = q;
  }
  uint32_t v = 0;
  if (!TryReadDigits(*this, p, Limit, 10, v)) return false;
  Value = static_cast<int32_t>(negative ? 0u - v : v);
  return true;
}

}  // namespace vtq
