// Compiling the terms of an action part: labels, literal and byte forms,
// replacements, and the faults each kind of term can have with the span the
// host selects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_matcher.h"
#include "pattern/literal_list.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using TLabels = std::vector<std::u16string>;

// Terms are case sensitive here so that Texts come back as written; a test that wants folding
// clears the flag on its own copy.
TBrontavelActionPartStorage Storage(TSearchType Type, bool UseReplace = false) {
  TBrontavelActionPartStorage p;
  p.SearchType = Type;
  p.CaseSensitive = true;
  p.SetUseReplace(UseReplace);
  return p;
}

// The replacement flavor matters to the regex replacements below: under it "x$1" has to compile,
// and an x followed by a lone backslash must not.
TMatcherCompileOptions Perl() {
  TMatcherCompileOptions o;
  o.RegexFlavor = rfPerl522;
  o.ReplaceFlavor = rrfJava4;
  return o;
}

TEST(BrontavelMatcher, LabelsOfListsAndDelimitedTexts) {
  TBrontavelActionPartStorage list = Storage(TSearchType::LiteralList);
  list.SearchTexts = {u"one", u"two", u"three"};
  // The disabled item is dropped before labels are given out, so "two" gets label 0 and "three"
  // label 1. Delimited texts, further down, count from 1 instead.
  list.SearchEnabled = {false, true, true};
  TBrontavelMatcher m(bmkSearch, list);
  m.Compile(Perl());
  EXPECT_EQ(m.TermLabels, (TLabels{u"0", u"1"}));
  EXPECT_EQ(m.Texts, (TLabels{u"two", u"three"}));
  EXPECT_EQ(m.TermCount, 2);
  // Concurrent is not set, so each enabled term takes a pass of its own; with it set, two terms
  // share one pass (see ConcurrentListsBuildOneAutomaton).
  EXPECT_EQ(m.PassCount, 2);
  EXPECT_TRUE(m.AsciiTerms);
  EXPECT_EQ(m.Bytes, (std::vector<std::string>{"two", "three"}));

  TBrontavelActionPartStorage delimited = Storage(TSearchType::LiteralDelimited);
  delimited.SearchText = u"alpha\r\nbeta\r\n";  // a trailing delimiter makes no empty term
  TBrontavelMatcher d(bmkSearch, delimited);
  d.Compile(Perl());
  EXPECT_EQ(d.TermLabels, (TLabels{u"1", u"2"}));
  EXPECT_EQ(d.Texts, (TLabels{u"alpha", u"beta"}));
  // Storage() sets no delimiter; after Compile the matcher's own Part holds the line break that
  // split the text.
  EXPECT_EQ(d.Part.SearchDelimiter, u"\r\n");

  TBrontavelActionPartStorage labelled = Storage(TSearchType::LiteralDelimited);
  // Splitting at ";" gives "first:a", "b" and ":c". Text before ":" becomes the label; an item
  // with no prefix, or with an empty one, falls back to its position, hence 2 and 3. The colon of
  // ":c" does not stay in the term.
  labelled.SearchText = u"first:a;b;:c";
  labelled.SearchDelimiter = u";";
  labelled.PrefixDelimiter = u":";
  TBrontavelMatcher l(bmkSearch, labelled);
  l.Compile(Perl());
  EXPECT_EQ(l.TermLabels, (TLabels{u"first", u"2", u"3"}));
  EXPECT_EQ(l.Texts, (TLabels{u"a", u"b", u"c"}));
}

TEST(BrontavelMatcher, CaseAndByteForms) {
  struct TCase {
    std::u16string Text;
    bool CaseSensitive;
    // What Texts should hold: unchanged when case counts, otherwise lower case, accented letters
    // included.
    std::u16string Folded;
    bool Ascii;
    // The byte form goes to upper case where the text goes to lower: "AbC" without case gives the
    // text "abc" but the bytes "ABC". A term outside ASCII has no byte form.
    std::string Bytes;
  } cases[] = {
      {u"AbC", true, u"AbC", true, "AbC"},
      {u"AbC", false, u"abc", true, "ABC"},
      {u"Été", false, u"été", false, ""},
      {u"a~", true, u"a~", true, "a~"},
  };
  for (const TCase& c : cases) {
    TBrontavelActionPartStorage p = Storage(TSearchType::Literal);
    p.SearchText = c.Text;
    p.CaseSensitive = c.CaseSensitive;
    // Concurrent means nothing for a single literal, so Compile is expected to clear it in the
    // matcher's Part and still count one pass.
    p.Concurrent = true;
    TBrontavelMatcher m(bmkSearch, p);
    m.Compile(Perl());
    EXPECT_EQ(m.Texts, TLabels{c.Folded});
    EXPECT_EQ(m.AsciiTerms, c.Ascii);
    // Bytes has no entry for a term outside ASCII, so the first one is read only when it exists.
    EXPECT_EQ(m.Bytes.empty() ? std::string() : m.Bytes[0], c.Bytes);
    EXPECT_FALSE(m.Part.Concurrent);
    EXPECT_EQ(m.PassCount, 1);
  }
}

TEST(BrontavelMatcher, ConcurrentListsBuildOneAutomaton) {
  TBrontavelActionPartStorage p = Storage(TSearchType::LiteralList);
  p.SearchTexts = {u"ab", u"cd"};
  p.Concurrent = true;
  TBrontavelMatcher m(bmkSearch, p);
  m.Compile(Perl());
  EXPECT_TRUE(m.LiteralList);
  EXPECT_TRUE(m.ByteLiteralList);
  EXPECT_EQ(m.PassCount, 1);
  // One item outside ASCII takes the byte automaton away from the whole list, "ab" included; the
  // text automaton stays.
  p.SearchTexts = {u"ab", u"cé"};
  TBrontavelMatcher n(bmkSearch, p);
  n.Compile(Perl());
  EXPECT_TRUE(n.LiteralList);
  EXPECT_FALSE(n.ByteLiteralList);
}

TEST(BrontavelMatcher, DelimitedReplacements) {
  TBrontavelActionPartStorage p = Storage(TSearchType::LiteralDelimited, true);
  // The text splits into items first, then each item at "=": "a=x" is a replaced by x, and "b=" is
  // b replaced by nothing. One replacement with text in it is enough for HasReplacement; when both
  // are empty, as in the second half, it is false.
  p.SearchText = u"a=x\nb=";
  p.SearchDelimiter = u"\n";
  p.ReplaceDelimiter = u"=";
  TBrontavelMatcher m(bmkSearch, p);
  m.Compile(Perl());
  EXPECT_EQ(m.Texts, (TLabels{u"a", u"b"}));
  EXPECT_EQ(m.TextReplacements, (TLabels{u"x", u""}));
  EXPECT_TRUE(m.HasReplacement);
  p.SearchText = u"a=\nb=";
  TBrontavelMatcher n(bmkSearch, p);
  n.Compile(Perl());
  EXPECT_EQ(n.TextReplacements, (TLabels{u"", u""}));
  EXPECT_FALSE(n.HasReplacement);
}

// One faulty part and what the ESearchTextException thrown by Compile has to carry.
struct TFault {
  const char* Name;
  std::function<TBrontavelActionPartStorage()> Part;
  TBrontavelMatcherKind MatcherKind;
  uint8_t Kind;
  bool InReplacement;
  int32_t TermIndex;
  // Text spans count two for each UTF-16 unit: in "a=b;cd" the item "cd" covers units 4 to 6 and
  // is expected as 8 to 12. A start of -2 means the exact span is not compared, only that it is
  // not reversed.
  int32_t SelStart, SelEnd;
  // Null for regex faults, which must explain themselves with a message; a fault with a topic must
  // have an empty message.
  const char16_t* Topic;
};

TEST(BrontavelMatcher, FaultsPointAtTheirSpan) {
  const TFault faults[] = {
      {"empty line between items",
       [] {
         auto p = Storage(TSearchType::LiteralDelimited);
         p.SearchText = u"ab\r\n\r\ncd";
         return p;
       },
       bmkSearch, 0, false, -1, 8, 8, u"actionterms.html"},
      {"no replacement delimiter",
       [] {
         auto p = Storage(TSearchType::LiteralDelimited, true);
         p.SearchText = u"a=b;cd";
         p.SearchDelimiter = u";";
         p.ReplaceDelimiter = u"=";
         return p;
       },
       bmkSearch, 1, false, -1, 8, 12, u"actionterms.html"},
      {"replacement delimiter at the term's start",
       [] {
         auto p = Storage(TSearchType::LiteralDelimited, true);
         // The term before "=" is empty, so this is the same kind 0 as an empty line, with an
         // empty span at the start.
         p.SearchText = u"=b";
         p.ReplaceDelimiter = u"=";
         return p;
       },
       bmkSearch, 0, false, -1, 0, 0, u"actionterms.html"},
      {"hex item without its second replacement delimiter",
       [] {
         auto p = Storage(TSearchType::HexDelimited, true);
         // A hex item closes its replacement with a second delimiter, as "ab=cd=" does; "ef=gh"
         // lacks it. Spans of bytes are not doubled: the item lies at bytes 7 to 12 and is
         // expected as 8 to 13.
         p.SearchBytes = "ab=cd=;ef=gh";
         p.SearchDelimiter = u";";
         p.ReplaceDelimiter = u"=";
         return p;
       },
       bmkSearch, 2, false, -1, 8, 13, u"actionterms.html"},
      {"section term replaced by another text",
       [] {
         auto p = Storage(TSearchType::Literal, true);
         p.SearchText = u"abc";
         p.ReplacementText = u"xy";
         return p;
       },
       bmkSection, 3, true, -1, 0, 4, u"actionsection.html"},
      {"context list term replaced by another text",
       [] {
         auto p = Storage(TSearchType::LiteralList, true);
         p.SearchTexts = {u"a", u"b"};
         // Term 0 is replaced by itself and passes; term 1 turns b into c and is the one reported.
         // The span 0 to 6 covers the three units of ReplacementText, not the list item.
         p.ReplacementTexts = {u"a", u"c"};
         p.ReplacementText = u"xyz";
         return p;
       },
       bmkContext, 4, true, 1, 0, 6, u"actioncontext.html"},
      {"regex that does not compile",
       [] {
         auto p = Storage(TSearchType::Regex);
         p.SearchText = u"ab(c";
         return p;
       },
       bmkSearch, 5, false, -1, -2, -2, nullptr},
      {"replacement that does not compile",
       [] {
         auto p = Storage(TSearchType::Regex, true);
         p.SearchText = u"b";
         p.ReplacementText = u"x\\";
         return p;
       },
       bmkSearch, 5, true, -1, -2, -2, nullptr},
  };
  for (const TFault& f : faults) {
    TBrontavelMatcher m(f.MatcherKind, f.Part());
    try {
      m.Compile(Perl());
      // A row that compiles is recorded without ending the test, so the remaining rows still run.
      ADD_FAILURE() << f.Name << ": compiled";
    } catch (const ESearchTextException& e) {
      EXPECT_EQ(e.Kind, f.Kind) << f.Name;
      EXPECT_EQ(e.MatcherKind, f.MatcherKind) << f.Name;
      EXPECT_EQ(e.InReplacement, f.InReplacement) << f.Name;
      EXPECT_EQ(e.TermIndex, f.TermIndex) << f.Name;
      EXPECT_EQ(e.StepIndex, -1) << f.Name;
      if (f.SelStart != -2) {
        EXPECT_EQ(e.SelStart, f.SelStart) << f.Name;
        EXPECT_EQ(e.SelEnd, f.SelEnd) << f.Name;
      }
      if (f.Topic) {
        EXPECT_EQ(e.HelpTopic, f.Topic) << f.Name;
        EXPECT_TRUE(e.Message().empty()) << f.Name;
      } else {
        EXPECT_FALSE(e.Message().empty()) << f.Name;
        EXPECT_LE(e.SelStart, e.SelEnd) << f.Name;
      }
    }
  }
}

// For a section's term both its own text and an empty replacement compile; only a different text
// is refused, as the fault table shows with "xy".
TEST(BrontavelMatcher, ASectionTermMayKeepItsOwnText) {
  for (const char16_t* replacement : {u"abc", u""}) {
    auto p = Storage(TSearchType::Literal, true);
    p.SearchText = u"abc";
    p.ReplacementText = replacement;
    TBrontavelMatcher m(bmkSection, p);
    EXPECT_NO_THROW(m.Compile(Perl())) << Utf16ToUtf8(replacement);
  }
  // The search part itself may replace with anything.
  auto p = Storage(TSearchType::Literal, true);
  p.SearchText = u"abc";
  p.ReplacementText = u"xy";
  TBrontavelMatcher m(bmkSearch, p);
  m.Compile(Perl());
  EXPECT_TRUE(m.HasReplacement);
}

TEST(BrontavelMatcher, HexTermsAndLabels) {
  auto p = Storage(TSearchType::HexDelimited, true);
  // The bytes are raw values, not hex digits in text. Each item reads label, bytes, "=",
  // replacement, "=". A \x escape takes every hex digit that follows, so the "=" after each value
  // also ends the escape.
  p.SearchBytes = std::string("L1:\x01\x02=\xAA=;\x03=\xBB=");
  p.SearchDelimiter = u";";
  p.PrefixDelimiter = u":";
  p.ReplaceDelimiter = u"=";
  TBrontavelMatcher m(bmkSearch, p);
  m.Compile(Perl());
  EXPECT_EQ(m.TermLabels, (TLabels{u"L1", u"2"}));
  EXPECT_EQ(m.Bytes, (std::vector<std::string>{"\x01\x02", "\x03"}));
  EXPECT_EQ(m.ByteReplacements, (std::vector<std::string>{"\xAA", "\xBB"}));

  auto list = Storage(TSearchType::HexList);
  // These are the letters a and b themselves, so ignoring case folds them to upper case like the
  // byte form of a text.
  list.SearchBytesList = {"ab", "cd"};
  list.CaseSensitive = false;
  list.Concurrent = true;
  TBrontavelMatcher l(bmkSearch, list);
  l.Compile(Perl());
  EXPECT_EQ(l.Bytes, (std::vector<std::string>{"AB", "CD"}));
  EXPECT_TRUE(l.ByteLiteralList);
}

TEST(BrontavelMatcher, RegexTermsCompileWithTheirReplacement) {
  auto p = Storage(TSearchType::Regex, true);
  p.SearchText = u"(a)b+";
  p.ReplacementText = u"x$1";
  TBrontavelMatcher m(bmkSearch, p);
  m.Compile(Perl());
  ASSERT_EQ(m.Regexes.size(), 1u);
  EXPECT_TRUE(m.Regexes[0]->Replacement);
  EXPECT_TRUE(m.HasReplacement);
  EXPECT_EQ(m.TermLabels, TLabels{u"1"});

  // With a common replacement the compiled replacement moves from the term's regex to
  // CommonReplaceRegex, and the term's own regex is left without one.
  p.SetCommonReplace(true);
  TBrontavelMatcher c(bmkSearch, p);
  c.Compile(Perl());
  ASSERT_TRUE(c.CommonReplaceRegex);
  EXPECT_TRUE(c.CommonReplaceRegex->Replacement);
  EXPECT_FALSE(c.Regexes[0]->Replacement);
}

// The parts hold no terms, so the search type alone brings the refusal. Unlike the faults with a
// topic in the table above, this one carries both a help topic and a message, and the message
// names the type through ToIdentifier.
TEST(BrontavelMatcher, RegexListsAreRefused) {
  for (TSearchType type : {TSearchType::RegexList, TSearchType::RegexFreeList, TSearchType::RegexDelimited}) {
    TBrontavelMatcher m(bmkSearch, Storage(type));
    try {
      m.Compile(Perl());
      ADD_FAILURE() << int(type);
    } catch (const ESearchTextException& e) {
      EXPECT_EQ(e.Kind, 5);
      EXPECT_EQ(e.Message(), u"搜索类型\"" + std::u16string(ToIdentifier(type)) + u"\"不受支持。");
      EXPECT_EQ(e.HelpTopic, u"actionterms.html");
      EXPECT_EQ(e.TermIndex, -1);
      EXPECT_EQ(e.SelStart, 0);
      EXPECT_EQ(e.SelEnd, 0);
      EXPECT_FALSE(e.InReplacement);
    }
  }
}

}  // namespace
}  // namespace vtq
