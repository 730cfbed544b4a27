// Anchors, word boundaries and the line breaks the anchors recognise.
#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"

namespace vtq {

namespace {

// Rewrites the anchors and word boundaries of the source flavor for the target flavor and records
// where the two still match differently. ConvertAnchor branches on the token's index and probes
// the target's kind-5 capabilities, mostly from the closest spelling to the loosest. A start or
// end anchor the target cannot spell may become the StartAnchored or EndAnchored flag instead of
// text. Word starts and ends share ConvertWordAnchor, which can fall back on a boundary plus a
// lookahead. When both sides recognise line breaks, CompareAnchorLineBreaks weighs their
// MultiLineBreaks options and flavor masks and adds any mismatch to Differences.
struct TLineBreakTexts {
  const char16_t* LineAnchors;
  const char16_t* StringEnd;
};

// The last row of the table built from this type must stay the catch-all, because
// AnchorLineBreaksText starts from it and replaces it only on an exact mask match.
struct TMaskLineBreakTexts {
  uint32_t Mask;  // 0xFFFFFFFF: any other mask
  const char16_t* LineAnchors;
  const char16_t* StringEnd;
};

#include "convert/convert_tables.inc"

}  // namespace

// Each capability keeps its own bit position, so bit 15 alone gives 0x8000 and all five give
// 0xF8000. LineBreakOptionDiffers compares against exactly those two values and zero, so the range
// here and the constants there must change together.
uint32_t TRegexConverter::AnchorLineBreakMask(TRegexFlavor Flavor) {
  uint32_t m = 0;
  for (int bit = 15; bit <= 19; ++bit)
    if (RegexFlavorHas(Flavor, 5, bit)) m |= 1u << bit;
  return m;
}

bool TRegexConverter::IsAtEdge(const TRegexTreeToken* Token, bool CaretLike) const {
  return CaretLike ? Token->StartsAlternative() : Token->EndsAlternative();
}

void TRegexConverter::ConvertAnchor(TRegexTreeToken*& Token) {
  const int index = Token->Aspect.Index;

  // An optional anchor whose quantifier the target cannot write goes away.
  TRegexTreeToken* q = Token->Quantifier();
  // This quantifier is treated as if there were none, so the anchor goes on to be converted even
  // when its minimum is zero.
  if (q && q->ReasonAspect.Kind == 3 && q->ReasonAspect.Index == 40) q = nullptr;
  if (q && q->RepeatMin < 1) {
    const int qs = q->ReasonAspect.Kind == 3 ? q->ReasonAspect.Index : -1;
    // Kinds 34, 36 and 39 are kept outright. Any other kind-3 quantifier needs a target that has
    // both that quantifier and this very anchor, and 32 is also refused where T(8, 30) holds. A
    // reason of another kind leaves qs at -1, which fails every test, so the anchor is dropped.
    const bool keep = qs == 34 || qs == 36 || qs == 39 || (qs >= 0 && T(3, qs) && T(5, index) && !(T(8, 30) && qs == 32));
    if (!keep) {
      // Dropping the pair loses nothing: an anchor that may be repeated zero times can always be
      // skipped, so it never restricts a match.
      SkipQuantifiers(Token);
      return;
    }
  }

  if ((index == 20 || (index >= 23 && index <= 29) || index == 31 || index == 32) && S(5, index))
    CompareFlavorAnchorBehavior(35, msg::kWordBoundaryAttemptFirst, msg::kWordBoundaryAttemptUsual);

  const bool sourceLines = SourceOptions().MultiLine;
  const bool targetLines = TargetOptions().MultiLine;
  const bool first = Tree.FirstToken() == Token;
  auto write = [this](const char16_t* Text) { Output.AppendString(Text); };
  auto endPair = [this](const char16_t* SourceText, const std::u16string& SourceToken, const char16_t* TargetText,
                        const std::u16string& TargetToken) {
    Differences.Add(FormatMessage(SourceText, SourceName, SourceToken) + u"  " +
                    FormatMessage(TargetText, TargetName, TargetToken));
  };
  // Neither an anchor here nor a way to switch multi-line off.
  auto lastResort = [&](bool CaretLike, const std::u16string& SourceToken, bool SourceBeforeBreak) {
    // T(5, 3) marks a target whose caret and dollar are anchors only at the edge of an
    // alternative. Where the dollar does work as an anchor, the report is about multi-line mode or
    // about the final line break; elsewhere it is about the position. The dollar is written in
    // each case.
    if (!T(5, 3) || IsAtEdge(Token, CaretLike)) {
      if (targetLines)
        AddUnsupported(msg::kNoMultiLineOff);
      else if (SourceBeforeBreak)
        endPair(msg::kEndBeforeFinalBreak, SourceToken, msg::kEndOnlyAtEnd, u"$");
      else
        endPair(msg::kEndOnlyAtEnd, SourceToken, msg::kEndBeforeFinalBreak, u"$");
    } else {
      AddUnsupported(msg::kDollarOnlyAtEdge);
    }
    write(u"$");
  };
  const bool dollarMidway = T(5, 3) && !IsAtEdge(Token, false);
  // Writes the first syntax of Forms (kind-5 bit, text) that the target has.
  struct TForm {
    int Bit;
    const char16_t* Text;
  };
  // Returns the text it wrote so that a caller can name it in a report, or null with nothing
  // written, which lets the caller move on to its next choice.
  auto writeFirst = [&](std::initializer_list<TForm> Forms) -> const char16_t* {
    for (const TForm& f : Forms)
      if (T(5, f.Bit)) {
        write(f.Text);
        return f.Text;
      }
    return nullptr;
  };
  // An end anchor the target can only imply: at the very end of the regex.
  auto impliedEnd = [&] {
    // The flag speaks for the end of the whole regex, so it can replace the anchor only when no
    // token follows and the anchor is not itself the first token.
    if (Token->Next || first)
      AddUnsupported(msg::kAlwaysAnchored);
    else
      EndAnchored = true;
  };
  // A caret or dollar of a multi-line source.
  auto lineAnchor = [&](bool Midway, const char16_t* MidwayText, const char16_t* Text) {
    if (Midway)
      AddUnsupported(MidwayText);
    else if (targetLines)
      CompareAnchorLineBreaks(false);
    else
      AddUnsupported(msg::kNoLineAnchors);
    write(Text);
  };
  // The first of the target's very-end anchors among Forms, for a source
  // anchor that also matches before a final line break.
  auto veryEnd = [&](const std::u16string& SourceToken, std::initializer_list<int> Forms) {
    for (int f : Forms) {
      if (!T(5, f)) continue;
      // \Z appears under two capabilities: 11 is the \Z that matches only at the very end, 10 the
      // one that also matches before a final line break. Only 11 belongs in this list.
      const char16_t* text = f == 11 ? u"\\Z" : f == 12 ? u"\\z" : u"\\'";
      endPair(msg::kEndBeforeFinalBreak, SourceToken, msg::kEndOnlyAtEnd, text);
      write(text);
      return true;
    }
    return false;
  };

  switch (index) {
    case 0: {
      const bool midway = T(5, 3) && !IsAtEdge(Token, true);
      if (T(5, 0)) {
        if (sourceLines) {
          lineAnchor(midway, msg::kCaretOnlyAtEdge, u"^");
        } else if (targetLines) {
          // A caret written to a multi-line target would also match after each line break, so \A
          // takes its place. Without \A the caret is written all the same and reported.
          if (T(5, 4)) {
            write(u"\\A");
          } else {
            AddUnsupported(midway ? msg::kCaretOnlyAtEdge : msg::kNoMultiLineOff);
            write(u"^");
          }
        } else {
          if (midway) AddUnsupported(msg::kCaretOnlyAtEdge);
          write(u"^");
        }
      } else if (!sourceLines && first && Token->Next) {
        // Needs the first token of the regex with something after it, and a source caret that does
        // not match at lines; otherwise the flag would claim more or less than the caret did.
        StartAnchored = true;
      } else {
        AddUnsupported(msg::kAlwaysAnchored);
      }
      break;
    }
    case 1:
      if (!T(5, 1)) {
        if (!sourceLines && !Token->Next && !first)
          EndAnchored = true;
        else
          AddUnsupported(msg::kAlwaysAnchored);
      } else if (sourceLines) {
        lineAnchor(dollarMidway, msg::kDollarOnlyAtEdge, u"$");
      } else if (S(5, 2)) {
        // The source's dollar also matches before a final line break. The target's dollar is
        // reused only if it does the same, is not in multi-line mode and stands at an edge; next
        // comes the \Z with that meaning, then a very-end anchor with a reported difference.
        if (T(5, 2) && !targetLines && !dollarMidway) {
          CompareAnchorLineBreaks(true);
          write(u"$");
        } else if (T(5, 10)) {
          CompareAnchorLineBreaks(true);
          write(u"\\Z");
        } else if (!veryEnd(u"$", {11, 12, 13})) {
          lastResort(false, u"$", true);
        }
      } else {
        if (!T(5, 2) && !targetLines && !dollarMidway) {
          write(u"$");
        } else if (writeFirst({{11, u"\\Z"}, {12, u"\\z"}, {13, u"\\'"}})) {
          // the very end, as the source's dollar
        } else if (T(5, 10)) {
          // Here the source matches only at the very end, so this \Z accepts one position more,
          // before a final line break, and the difference is reported.
          endPair(msg::kEndOnlyAtEnd, u"$", msg::kEndBeforeFinalBreak, u"\\Z");
          write(u"\\Z");
        } else {
          lastResort(false, u"$", false);
        }
      }
      break;
    case 4:
    case 6:
      if (writeFirst({{4, u"\\A"}, {6, u"\\`"}})) {
        // the start of the string
      } else if (T(5, 0)) {
        if (!T(5, 3) || IsAtEdge(Token, true)) {
          if (targetLines) AddUnsupported(msg::kNoMultiLineOff);
        } else {
          AddUnsupported(msg::kCaretOnlyAtEdge);
        }
        write(u"^");
      } else if (first && Token->Next) {
        StartAnchored = true;
      } else {
        AddUnsupported(msg::kAlwaysAnchored);
      }
      break;
    case 5:
    case 7:
    case 8: {
      const std::u16string own = index == 5 ? u"\\A" : index == 7 ? u"\\`" : u"\\G";
      if (writeFirst({{8, u"\\G"}, {5, u"\\A"}, {7, u"\\`"}})) {
        // the start of the attempt
      } else if (T(5, 9)) {
        // The start of the attempt and the end of the previous match part only after an empty
        // match, so the report is limited to a regex that can match empty text without
        // SkipZeroLength.
        write(u"\\G");
        if (CanMatchEmpty && !Tree.Options->SkipZeroLength)
          Unsupported.Add(FormatMessage(msg::kAnchorsAttemptStart, SourceName, own) + u"  " +
                          FormatMessage(msg::kAnchorsPreviousEnd, TargetName, u"\\G") + u"  " +
                          msg::kZeroLengthMatters);
      } else {
        AddUnsupported(msg::kNoAttemptStartG);
      }
      break;
    }
    case 9: {
      if (T(5, 9)) {
        write(u"\\G");
        break;
      }
      // The reverse of the case above: the source means the end of the previous match, and the
      // spelling actually chosen is kept to name it in the report.
      const char16_t* written = writeFirst({{8, u"\\G"}, {5, u"\\A"}, {7, u"\\`"}});
      if (!written) {
        AddUnsupported(msg::kNoPreviousEndG);
        break;
      }
      if (CanMatchEmpty && !Tree.Options->SkipZeroLength)
        Unsupported.Add(FormatMessage(msg::kAnchorsPreviousEnd, SourceName, u"\\G") + u"  " +
                        FormatMessage(msg::kAnchorsAttemptStart, TargetName, written) + u"  " +
                        msg::kZeroLengthMatters);
      break;
    }
    case 10:
      if (T(5, 10)) {
        CompareAnchorLineBreaks(true);
        write(u"\\Z");
      } else if (T(5, 2) && !targetLines && !dollarMidway) {
        CompareAnchorLineBreaks(true);
        write(u"$");
      } else if (veryEnd(u"\\Z", {11, 13})) {
        // written
      } else if (T(0, 38)) {
        impliedEnd();
      } else {
        lastResort(false, u"\\Z", true);
      }
      break;
    case 11:
    case 12:
    case 13: {
      // Three spellings share this branch, so the report quotes the token from the source text.
      const std::u16string own = SourceRange(Token->StartPos, Token->EndPos);
      if (writeFirst({{12, u"\\z"}, {11, u"\\Z"}, {13, u"\\'"}})) {
        // the very end
      } else if (T(5, 1) && !T(5, 2) && !targetLines && !dollarMidway) {
        write(u"$");
      } else if (T(5, 10)) {
        endPair(msg::kEndOnlyAtEnd, own, msg::kEndBeforeFinalBreak, u"\\Z");
        write(u"\\Z");
      } else if (T(0, 38)) {
        impliedEnd();
      } else {
        lastResort(false, own, false);
      }
      break;
    }
    case 20:
    case 23:
    case 24:
    case 25: {
      // The token's own syntax first, then the other spelling of the same meaning.
      const int other = index == 20 ? 24 : index == 23 ? 25 : index == 24 ? 20 : 23;
      const char16_t* spelling[26] = {};
      spelling[20] = u"\\b";
      spelling[23] = u"\\B";
      spelling[24] = u"\\y";
      spelling[25] = u"\\Y";
      if (T(5, index)) {
        if (index == 20 || index == 23) CompareWordBoundaryChars(index, index);
        write(spelling[index]);
      } else if (T(5, other)) {
        CompareWordBoundaryChars(index, other);
        write(spelling[other]);
      } else {
        AddUnsupported(msg::kNoWordBoundaries);
      }
      break;
    }
    case 26:
    case 28:
    case 31:
      ConvertWordStart(Token, index);
      break;
    case 27:
    case 29:
    case 32:
      ConvertWordEnd(Token, index);
      break;
    default:
      break;
  }
}

namespace {

struct TWordAnchorForm {
  int Index;
  const char16_t* Text;
};

}  // namespace

// Picks the target's syntax for a word start or end. Forms must include Index itself: when the
// target has Index, every other form is refused, so without it none would be accepted.
static void ConvertWordAnchor(TRegexConverter& C, int Index, std::initializer_list<TWordAnchorForm> Forms,
                              int Lookahead, const char16_t* Fallback) {
  for (const TWordAnchorForm& f : Forms) {
    // For Index 28 and a target with both 26 and 28, \m is passed over and \< is written. If the
    // target has 26 alone, \m is taken.
    if (C.T(5, f.Index) && (Index == f.Index || !C.T(5, Index))) {
      C.Output.AppendString(f.Text);
      C.CompareWordBoundaryChars(Index, f.Index);
      return;
    }
  }
  if (C.T(5, 20) && C.T(6, Lookahead) && C.T(4, 12)) {
    // The shorthand is compared only if the boundary comparison reported nothing, so one anchor
    // adds at most one of the two differences.
    if (!C.CompareWordBoundaryChars(Index, 20)) C.CompareWordShorthandChars(Index);
    C.Output.AppendString(Fallback);
    return;
  }
  C.AddUnsupported(msg::kNoWordBoundaries);
}

void TRegexConverter::ConvertWordStart(const TRegexTreeToken*, int Index) {
  ConvertWordAnchor(*this, Index, {{26, u"\\m"}, {28, u"\\<"}, {31, u"[[:<:]]"}}, 74, u"\\b(?=\\w)");
}

void TRegexConverter::ConvertWordEnd(const TRegexTreeToken*, int Index) {
  ConvertWordAnchor(*this, Index, {{27, u"\\M"}, {29, u"\\>"}, {32, u"[[:>:]]"}}, 75, u"\\b(?!\\w)");
}

std::u16string TRegexConverter::WordBoundaryText(bool CodePage, bool Unicode) {
  return Unicode ? msg::kBoundaryUnicode : CodePage ? msg::kBoundaryCodePage : msg::kBoundaryAscii;
}

// Returns true exactly when it has added a difference, which ConvertWordAnchor relies on. A source
// flavor without the anchor yields false with no comparison.
bool TRegexConverter::CompareWordBoundaryChars(int SourceIndex, int TargetIndex) {
  if (!S(5, SourceIndex)) return false;
  bool sc = false, su = false, tc = false, tu = false;
  RegexFlavorBoundaryWordChars(SourceFlavor, SourceIndex, sc, su);
  RegexFlavorBoundaryWordChars(TargetFlavor, TargetIndex, tc, tu);
  if (sc == tc && su == tu) return false;
  AddSidePair(Differences, WordBoundaryText(sc, su), WordBoundaryText(tc, tu));
  return true;
}

bool TRegexConverter::CompareWordShorthandChars(int SourceIndex) {
  if (!S(5, SourceIndex)) return false;
  bool sc = false, su = false;
  RegexFlavorBoundaryWordChars(SourceFlavor, SourceIndex, sc, su);
  // 2 Unicode, 1 code page, 0 ASCII.
  const int source = su ? 2 : sc ? 1 : 0;
  const int target = T(4, 14) ? 2 : T(4, 13) ? 1 : 0;
  if (source == target) return false;
  const char16_t* text = target == 2 ? msg::kWordShorthandUnicode
                         : target == 1 ? msg::kWordShorthandCodePage
                                       : msg::kWordShorthandAscii;
  Differences.Add(FormatMessage(WordBoundaryText(sc, su), SourceName) + u"  " + FormatMessage(text, TargetName, u"w"));
  return true;
}

// ---- line breaks of the anchors ----

bool TRegexConverter::LineBreakOptionDiffers(uint8_t Option, uint32_t Mask) {
  switch (Option) {
    // An empty mask is what agrees with the line-feed option. No mask agrees with the CR and
    // CRLF-only options, so those two always count as different.
    case romlbLF: return Mask != 0;
    case romlbCR:
    case romlbCRLFonly: return true;
    case romlbCRLF: return Mask != 0x8000;
    case romlbUnicode: return Mask != 0xF8000;
    default: return false;
  }
}

// Sets both texts when option and flavor disagree on matching inside a CRLF pair, and leaves them
// untouched otherwise. The caller starts with empty strings and reads emptiness as agreement. It
// swaps the two arguments when the option belongs to the target, so that source and target texts
// stay on their own sides.
void TRegexConverter::CompareCrLfPairs(uint8_t Option, TRegexFlavor Flavor, std::u16string& OptionText,
                                       std::u16string& FlavorText) {
  const bool only = Option == romlbCRLFonly;
  if (only == RegexFlavorHas(Flavor, 5, 14)) return;
  OptionText = only ? msg::kAnchorsNeverInCrLf : msg::kAnchorsInCrLf;
  FlavorText = only ? msg::kAnchorsInCrLf : msg::kAnchorsNeverInCrLf;
}

std::u16string TRegexConverter::LineBreakOptionText(uint8_t Option, bool AtStringEnd) {
  // Options 1 to 5 map to rows 0 to 4, so the table must follow the enum's order. Any other value
  // uses the last row rather than indexing outside the table.
  const TLineBreakTexts& row = kLineBreakOptionTexts[Option >= 1 && Option <= 5 ? Option - 1 : 4];
  return std::u16string(msg::kLineBreakModeIntro) + u" " + (AtStringEnd ? row.StringEnd : row.LineAnchors);
}

std::u16string TRegexConverter::AnchorLineBreaksText(uint32_t Mask, bool AtStringEnd) {
  const TMaskLineBreakTexts* row = &kAnchorLineBreakTexts[std::size(kAnchorLineBreakTexts) - 1];
  for (const TMaskLineBreakTexts& r : kAnchorLineBreakTexts)
    if (r.Mask == Mask) {
      row = &r;
      break;
    }
  return AtStringEnd ? row->StringEnd : row->LineAnchors;
}

// A nonzero option overrides its flavor's own line breaks, which gives four cases: both set,
// source only, target only, or neither. With neither set and equal masks, only the treatment of
// CRLF pairs is left to compare.
bool TRegexConverter::CompareAnchorLineBreaks(bool AtStringEnd) {
  const uint8_t a = SourceOptions().MultiLineBreaks, b = TargetOptions().MultiLineBreaks;
  const uint32_t ms = AnchorLineBreakMask(SourceFlavor), mt = AnchorLineBreakMask(TargetFlavor);
  std::u16string s, t;
  if (a && b) {
    if (a == b) return false;
    s = LineBreakOptionText(a, AtStringEnd);
    t = LineBreakOptionText(b, AtStringEnd);
  } else if (a) {
    if (LineBreakOptionDiffers(a, mt)) {
      s = LineBreakOptionText(a, AtStringEnd);
      t = AnchorLineBreaksText(mt, AtStringEnd);
    } else {
      CompareCrLfPairs(a, TargetFlavor, s, t);
    }
  } else if (b) {
    if (LineBreakOptionDiffers(b, ms)) {
      s = AnchorLineBreaksText(ms, AtStringEnd);
      t = LineBreakOptionText(b, AtStringEnd);
    } else {
      CompareCrLfPairs(b, SourceFlavor, t, s);
    }
  } else if (ms == mt) {
    return CompareFlavorAnchorBehavior(14, msg::kAnchorsNeverInCrLf, msg::kAnchorsInCrLf);
  } else {
    s = AnchorLineBreaksText(ms, AtStringEnd);
    t = AnchorLineBreaksText(mt, AtStringEnd);
  }
  // Still empty only when CompareCrLfPairs found the two sides alike.
  if (s.empty()) return false;
  AddSidePair(Differences, s, t);
  return true;
}

}  // namespace vtq
