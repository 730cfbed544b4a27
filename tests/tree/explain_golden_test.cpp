// Golden explanation trees of representative regexes for every flavor
// family in summary and detailed mode, and a corpus explained in every
// flavor without a fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tree_test_util.h"

namespace vtq::testing {
namespace {

TEST(ExplainGolden, TreesPerFlavorFamily) {
  // Each line: flavor identifier, mode, regex, then one node of its tree
  // (depth, icon, stretch in characters, context code, help topic, text).
  // VTQ_UPDATE_GOLDEN=1 rewrites the file from the lists below.
  const int families[] = {
      rfKavrel5, rfDotNET20, rfJava8, rfPerl522, rfPCRE836, rfPCRE1010, rfJavaScriptChrome, rfPython35, rfRuby19,
      rfTcl86, rfPOSIXBRE, rfPOSIXERE, rfGNUERE, rfOracle10gR2, rfXML, rfStdReEcmaAnsiVC2015};
  const std::vector<const char16_t*> regexes = {
      u"^(?i)a[^b-d\\w]+?c{2,3}|x\\d*$",
      u"(?<year>\\d{4})-(?:\\k<year>|\\1)\\s\\bword\\b.",
      u"[[:alpha:]\\p{L}]\\x41\\n\\t(?=a)(?!b)(?<=c)(?<!d)(?>e)",
      u"a||b(a|)",
      u"(a)+(?:b)*+\\Qx\\E{2}",
      u"(?(1)a|b)(?(DEFINE)(?<n>c))(?&n)(?R)",
      u"\\(a\\)\\{2\\}[]a-]",
  };
  std::ostringstream actual;
  actual << "# flavor\tmode\tregex\tdepth\timage\tstretch\tcode\ttopic\ttext\n";
  for (int f : families)
    for (const char16_t* regex : regexes)
      for (bool detailed : {false, true}) {
        auto e = Explain(f, regex, {detailed, detailed, rpMatch, {}});
        actual << GoldenRows(Utf16ToUtf8(RegexFlavorID(f)) + "\t" + (detailed ? "detailed" : "summary") + "\t" +
                                 Utf16ToUtf8(regex),
                             *e.Tree);
      }
  ExpectGolden("explained_golden.tsv", actual.str());
}

// A node's stretch lies within the parsed text, and a build leaves no
// build state behind; empty when the tree holds.
std::string TreeFault(const Explained& e) {
  if (e.Tree->ParseTree || e.Tree->Current || e.Tree->AddAsChild) return "build state left";
  const int32_t size = e.Parse.Source->Size;
  std::string fault;
  int count = 0;
  ForEachNode(e.Tree->Root.get(), [&](const TVantoriqueTreeNode* n) {
    ++count;
    if (n->StartPos < 0 || n->StartPos > n->EndPos || n->EndPos > size)
      fault = "bad stretch " + std::to_string(n->StartPos) + "-" + std::to_string(n->EndPos);
    if (n->Text.empty() && n->ImageIndex != 79) fault = "empty text";
  });
  if (count > 1001) fault = "too many nodes";
  return fault;
}

TEST(ExplainProperties, EveryFlavorExplainsACorpusSafely) {
  static const char16_t* const pieces[] = {
      u"(", u")", u"[", u"]", u"{2}", u"{1,}", u"|", u"?", u"*", u"+", u".", u"^", u"$", u"\\", u"-", u"&&",
      u"[:alpha:]", u"(?", u"(?i", u"(?<n>", u"(?<=", u"(?=", u"(?!", u"(?>", u"(?(1)", u"(?(DEFINE)", u"(?1)",
      u"(?R)", u"(?-1)", u"\\k<n>", u"\\g{-1}", u"\\Q", u"\\E", u"\\U", u"\\x41", u"\\x{", u"\\p{L}", u"\\P{Lu}",
      u"\\pL", u"\\cA", u"\\0", u"\\1", u"\\b", u"\\B", u"\\<", u"\\A", u"\\z", u"\\G", u"\\d", u"\\W", u"\\s",
      u"\\h", u"\\X", u"a", u"z", u"#", u" ", u"\n", u"\u00e9", u"(?#c)", u"(?<-n>", u"(?|", u"\\K"};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  TRegexParserFlavored parser(false);
  int faults = 0;
  for (int i = 0; i < 60; ++i) {
    std::u16string regex;
    const uint32_t len = next() % 14;
    for (uint32_t j = 0; j < len; ++j) regex += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      const bool helpful = (f + i) % 2 == 1;
      Explained e;
      e.Parse = ParseFlavored(parser, f, regex, helpful, [i](TRegexOptionsFlavored& o) {
        o.FreeSpacing = i % 3 == 0;
        o.CaseInsensitive = i % 4 == 0;
        o.MultiLine = i % 2 == 0;
      });
      e.Tree = std::make_unique<TVantoriqueTree>();
      e.Tree->Detailed = (i + f) % 3 != 0;
      e.Tree->Helpful = helpful;
      e.Tree->Build(e.Parse.Tree.get(), TRegexPurpose(i % 3));
      const std::string fault = TreeFault(e);
      if (!fault.empty() && ++faults <= 10)
        ADD_FAILURE() << fault << " in flavor " << f << " for " << Utf16ToUtf8(regex);
    }
  }
  EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace vtq::testing
