// Anchors, word boundaries and the line breaks of the anchors.
#include "convert/converter_messages.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

// Convert runs the setters after it has cleared MultiLine on both sides, so this has to be passed
// for each side that needs it.
auto multiLine = [](TRegexOptionsFlavored& o) { o.MultiLine = true; };

class ConverterAnchors : public ConverterFixture {};

// The caret and dollar vanish from the output because the target matches the whole text anyway;
// StartAnchored and EndAnchored record which ends the source really anchored.
TEST_F(ConverterAnchors, AnchorsTheTargetOnlyImplies) {
  ASSERT_FALSE(Has(kXml, 5, 0));
  ASSERT_FALSE(Has(kXml, 5, 1));
  EXPECT_EQ(Convert(kPerl, kXml, "^abc"), "abc");
  EXPECT_TRUE(C.StartAnchored);
  EXPECT_FALSE(C.EndAnchored);
  EXPECT_EQ(Convert(kPerl, kXml, "abc$"), "abc");
  EXPECT_TRUE(C.EndAnchored);
  for (const char* regex : {"^", "a$b", "a^b"}) {
    SCOPED_TRACE(regex);
    Convert(kPerl, kXml, regex);
    EXPECT_NE(std::find(Unsupported().begin(), Unsupported().end(), Tgt(msg::kAlwaysAnchored)), Unsupported().end());
  }
}

// The caret in the middle is still written out, and the loss is told only through the message.
TEST_F(ConverterAnchors, CaretAnchoringOnlyAtEdges) {
  // The target is looked up by its capability bits, not named. The assertion after it stops the
  // test on -1, before that could be cast to a flavor.
  const int edges = FindFlavor([](int f) { return Has(f, 5, 3) && Has(f, 5, 0); });
  ASSERT_GE(edges, 0);
  EXPECT_EQ(Convert(kPerl, edges, "a^b", multiLine, multiLine), "a^b");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Tgt(msg::kCaretOnlyAtEdge)});
}

// "$" that also matches before a final line break, into targets whose "$"
// matches at the very end only.
TEST_F(ConverterAnchors, DollarBeforeAFinalLineBreak) {
  ASSERT_TRUE(Has(kPerl, 5, 2));
  // The target's own "$" would miss the place before a final line break, which Perl's "$" accepts,
  // so "\Z" has to take over.
  const int zTarget = FindFlavor([](int f) { return Has(f, 5, 1) && !Has(f, 5, 2) && Has(f, 5, 10); });
  ASSERT_GE(zTarget, 0);
  EXPECT_EQ(Convert(kPerl, zTarget, "a$"), "a\\Z");
  // "\z" into a target whose only end anchor also matches before a line break.
  const int onlyZ = FindFlavor([](int f) {
    return Has(f, 5, 10) && !Has(f, 5, 11) && !Has(f, 5, 12) && !Has(f, 5, 13) && !(Has(f, 5, 1) && !Has(f, 5, 2));
  });
  // Such a flavor need not exist; the part is then left out without failing the test. Where one
  // does, the changed meaning is listed as a difference, not as unsupported.
  if (onlyZ >= 0) {
    EXPECT_EQ(Convert(kPerl, onlyZ, "a\\z"), "a\\Z");
    EXPECT_EQ(Differences(), std::vector<std::string>{Src(msg::kEndOnlyAtEnd, u"\\z") + "  " +
                                                      Tgt(msg::kEndBeforeFinalBreak, u"\\Z")});
  }
}

// "\G" at the start of the attempt, into a flavor whose "\G" is the end of
// the previous match: reported only for a regex that can match empty, when
// zero-length matches are not skipped.
TEST_F(ConverterAnchors, AttemptStartAgainstPreviousMatchEnd) {
  const int attempt = FindFlavor([](int f) { return Has(f, 5, 8); });
  const int previous = FindFlavor([](int f) { return Has(f, 5, 9) && !Has(f, 5, 8) && !Has(f, 5, 5) && !Has(f, 5, 7); });
  ASSERT_GE(attempt, 0);
  ASSERT_GE(previous, 0);
  auto noSkip = [](TRegexOptionsFlavored& o) { o.SkipZeroLength = false; };
  // "\Ga" uses up a character, so the next attempt starts where the last match ended and both
  // meanings agree. "\Ga*" can match empty, after which the engine steps forward and the two
  // places part.
  EXPECT_EQ(Convert(attempt, previous, "\\Ga", noSkip), "\\Ga");
  EXPECT_TRUE(Unsupported().empty());
  EXPECT_EQ(Convert(attempt, previous, "\\Ga*", noSkip), "\\Ga*");
  EXPECT_EQ(Unsupported(), std::vector<std::string>{Src(msg::kAnchorsAttemptStart, u"\\G") + "  " +
                                                    Tgt(msg::kAnchorsPreviousEnd, u"\\G") + "  " +
                                                    Utf16ToUtf8(msg::kZeroLengthMatters)});
  // Keeps sets the option, restricts the options to the flavor and reads it back, so this part
  // runs only where the source flavor can really skip zero-length matches.
  if (Keeps(attempt, [](auto& o) { o.SkipZeroLength = true; }, [](auto& o) { return o.SkipZeroLength; })) {
    Convert(attempt, previous, "\\Ga*", [](auto& o) { o.SkipZeroLength = true; });
    EXPECT_TRUE(Unsupported().empty());
  }
}

TEST_F(ConverterAnchors, WordStartAndEnd) {
  ASSERT_TRUE(Has(kTcl, 5, 26));
  const int angle = FindFlavor([](int f) { return Has(f, 5, 28); });
  ASSERT_GE(angle, 0);
  EXPECT_EQ(Convert(angle, kTcl, "\\<a"), "\\ma");
  // Looks for a target with neither "\<" nor Tcl's "\m", so that both word edges have to be built
  // from "\b" and a lookahead.
  const int lookahead = FindFlavor([](int f) {
    return Has(f, 5, 20) && Has(f, 6, 74) && Has(f, 6, 75) && Has(f, 4, 12) && !Has(f, 5, 26) && !Has(f, 5, 28) &&
           !Has(f, 5, 31) && !Has(f, 5, 29);
  });
  ASSERT_GE(lookahead, 0);
  // Both edges are boundaries, told apart by what follows. In "a b", position 0 has a word
  // character after it and is a start; position 1 has a space after it and is an end.
  EXPECT_EQ(Convert(angle, lookahead, "\\<a\\>"), "\\b(?=\\w)a\\b(?!\\w)");
}

TEST_F(ConverterAnchors, WordBoundarySpellings) {
  ASSERT_TRUE(Has(kTcl, 5, 24));
  ASSERT_FALSE(Has(kPerl, 5, 24));
  EXPECT_EQ(Convert(kTcl, kPerl, "\\ya\\Y"), "\\ba\\B");
  // The expected spelling follows the capability table: "\b" is kept if Tcl is listed with it,
  // otherwise Tcl's own "\y" is written.
  EXPECT_EQ(Convert(kPerl, kTcl, "\\ba\\B"), Has(kTcl, 5, 20) ? "\\ba\\B" : "\\ya\\Y");
  // Word characters of the two boundaries are compared.
  bool sc = false, su = false, tc = false, tu = false;
  RegexFlavorBoundaryWordChars(TRegexFlavor(kTcl), 24, sc, su);
  RegexFlavorBoundaryWordChars(TRegexFlavor(kPerl), 20, tc, tu);
  Convert(kTcl, kPerl, "\\ya");
  const bool reported = std::any_of(Differences().begin(), Differences().end(), [&](const std::string& d) {
    return d.find(Utf16ToUtf8(FormatMessage(TRegexConverter::WordBoundaryText(sc, su), C.SourceName))) == 0;
  });
  EXPECT_EQ(reported, sc != tc || su != tu);
}

TEST_F(ConverterAnchors, OptionalAnchorTheTargetCannotQuantify) {
  // "^?" in a flavor that takes it, into one without that quantifier form.
  for (int s = 0; s < kRegexFlavorCount; ++s) {
    // Converting a flavor to itself serves only to parse the regex, leaving C.Tree to show whether
    // the caret was read as an anchor and which quantifier form it carries.
    Convert(s, s, "^?a");
    if (!Errors().empty() || C.Tree.Root->Aspect.Kind != 5) continue;
    const TRegexTreeToken* q = C.Tree.Root->Quantifier();
    if (!q || q->ReasonAspect.Kind != 3) continue;
    const int form = q->ReasonAspect.Index;
    if (form == 34 || form == 36 || form == 39 || form == 40) continue;
    const int t = FindFlavor([&](int f) { return Has(f, 5, 0) && !Has(f, 3, form) && Has(f, 3, 1); });
    if (t < 0) continue;
    // An optional anchor may always match nothing, so "^?a" finds just what "a" finds. Dropping it
    // loses nothing, and all three message lists must stay empty.
    EXPECT_EQ(Convert(s, t, "^?a"), "a");
    EXPECT_TRUE(Silent());
    // One suitable pair of flavors is enough; the skip below is reached only when no source yields
    // one.
    return;
  }
  GTEST_SKIP() << "no flavor quantifies an anchor in a form another lacks";
}

TEST_F(ConverterAnchors, LineBreakTexts) {
  // These are the raw templates, with "%0:s" still in place of the flavor name. The flag chooses
  // between the wording for line anchors (false) and for the anchors at the end of the string
  // (true).
  EXPECT_EQ(TRegexConverter::LineBreakOptionText(2, false),
            u"由于活动线中断模式下， %0:s 匹配线锚点的开始和结束只前后回车。");
  EXPECT_EQ(TRegexConverter::AnchorLineBreaksText(0x8000, true),
            u"%0:s 比赛结束的匹配之前最后换行符之前最后换行符或马车返回的字符串锚。");
  EXPECT_EQ(TRegexConverter::AnchorLineBreaksText(0x18000, false),
            u"%0:s 匹配线锚点的开始和结束前后换行符、 回车符和 Unicode 行和段落分隔符。");
  struct Case {
    uint8_t Option;
    uint32_t Mask;
    bool Differs;
  };
  // Options 1 and 4 are tried against the same two masks with opposite results. Option 5 wants all
  // of 0xF8000: 0xC8000 lacks 0x30000 of it, so it differs.
  const Case cases[] = {{1, 0, false},       {1, 0x8000, true},  {2, 0, true},          {3, 0x8000, true},
                        {4, 0x8000, false},  {4, 0, true},       {5, 0xF8000, false},   {5, 0xC8000, true}};
  // Option is cast to int for the failure message because a uint8_t would be streamed as a
  // character.
  for (const Case& c : cases)
    EXPECT_EQ(TRegexConverter::LineBreakOptionDiffers(c.Option, c.Mask), c.Differs) << int(c.Option) << " " << c.Mask;
}

// Both sides on their flavors' default line breaks: equal masks compare only
// the CR LF behaviour (bit 14), different masks describe both sets.
TEST_F(ConverterAnchors, DefaultLineBreaksCompareTheFlavorMasks) {
  // Every flavor serves as source, but only every fifth as target, so the pairs are a sample.
  for (int s = 0; s < kRegexFlavorCount; ++s)
    for (int t = 0; t < kRegexFlavorCount; t += 5) {
      C.SetSourceFlavor(TRegexFlavor(s));
      C.SetTargetFlavor(TRegexFlavor(t));
      // Convert is not run here, so the list is emptied by hand; the exact comparison below must
      // see this pair's text alone.
      C.Differences.Clear();
      const uint32_t ms = TRegexConverter::AnchorLineBreakMask(TRegexFlavor(s));
      const uint32_t mt = TRegexConverter::AnchorLineBreakMask(TRegexFlavor(t));
      const bool reported = C.CompareAnchorLineBreaks(false);
      SCOPED_TRACE(std::to_string(s) + " -> " + std::to_string(t));
      // With equal masks only the return value is checked. With different masks the text must also
      // name both flavors, the source's sentence first.
      if (ms == mt) {
        ASSERT_EQ(reported, Has(s, 5, 14) != Has(t, 5, 14));
      } else {
        ASSERT_TRUE(reported);
        ASSERT_EQ(Differences(), std::vector<std::string>{
                                     Src(TRegexConverter::AnchorLineBreaksText(ms, false).c_str()) + "  " +
                                     Tgt(TRegexConverter::AnchorLineBreaksText(mt, false).c_str())});
      }
    }
}

}  // namespace
}  // namespace vtq::testing
