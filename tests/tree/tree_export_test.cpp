// The exports of an explanation tree: the indented list in plain text and
// markdown (Export) and the regex as a commented string literal (AsComment).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/file_store.h"
#include "data/string_styles.h"
#include "data/vanto_action.h"
#include "tree/tree_export.h"
#include "tree/vantorique_tree_replace.h"
#include "support/external_program.h"
#include "data/string_oracle.h"
#include "tree_test_util.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"

namespace vtq::testing {
namespace {

// An action of a built-in preset with its regex (and replacement) explained
// under the action's own flavor and options.
struct ExportFixture {
  std::unique_ptr<TVantoAction> Action;
  Explained Regex;
  ReplaceParse Replace;
  std::unique_ptr<TVantoriqueTreeReplace> ReplaceTree;
};

ExportFixture MakeFixture(const char16_t* Preset, const std::u16string& Regex, bool FreeSpacing = false,
                          const std::u16string& Replace = {}) {
  ExportFixture f;
  f.Action = std::make_unique<TVantoAction>();
  f.Action->SetFlavor(TVantoFlavor::FindBuiltIn(Preset));
  f.Action->Options->FreeSpacing = FreeSpacing;
  f.Action->Regex = Regex;
  f.Action->Replace = Replace;
  const TVantoAction& action = *f.Action;
  ExplainOptions o;
  o.SetOptions = [&action](TRegexOptionsFlavored& options) { options.Assign(*action.Options); };
  f.Regex = Explain(action.Flavor.RegexFlavor, Regex, o);
  if (!Replace.empty()) {
    f.Action->SetPurpose(rpReplace);
    TRegexReplaceParserFlavored parser(false);
    f.Replace = ParseReplaceFlavored(parser, action.Flavor.ReplaceFlavor, Replace, f.Regex.Parse.Tree.get());
    f.ReplaceTree = std::make_unique<TVantoriqueTreeReplace>();
    f.ReplaceTree->Build(f.Regex.Parse.Tree.get(), f.Replace.Tree.get());
  }
  return f;
}

std::string Text(TKVEditorFile& File) { return Utf16ToUtf8(File.GetAllText()); }

std::string Comment(const TVantoriqueTreeBase& Tree, const TVantoAction& Action, TStringStyle Style,
                    const std::u16string& Start = u"// ", const std::u16string& End = u"") {
  std::u16string result = u"(unchanged)";
  Tree.AsComment(result, Action, Style, Start, End);
  return Utf16ToUtf8(result);
}

using test::GoldenLines;

// The regex of the golden exports: options, a tab, U+0085 and U+2028 in
// stretches, nested groups with alternatives, repetition nodes.
constexpr char16_t kExportRegex[] = u"(?i)a\tb+[x-z]*(c|d\u0085|\u2028(e)?)";

TEST(TreeExport, Golden) {
  ExportFixture f = MakeFixture(u"perl522", kExportRegex, false, u"<$1>");
  ExportFixture lines = MakeFixture(u"perl522", u"a\nb\r\nc", false);
  std::string out;
  out += GoldenLines("plain", Text(*f.Regex.Tree->Export(false, u"", *f.Action, nullptr, tefPlainText)));
  out += GoldenLines("plain titled", Text(*f.Regex.Tree->Export(true, u"Ti\u0301tle", *f.Action,
                                                                  f.ReplaceTree.get(), tefPlainText)));
  out += GoldenLines("linked", Text(*f.Regex.Tree->Export(true, u"Ti\u0301tle", *f.Action, f.ReplaceTree.get(),
                                                            tefMarkdownLinked)));
  out += GoldenLines("markdown", Text(*f.Regex.Tree->Export(true, u"Title", *f.Action, f.ReplaceTree.get(),
                                                              tefMarkdown)));
  out += GoldenLines("markdown breaks", Text(*lines.Regex.Tree->Export(false, u"", *lines.Action, nullptr,
                                                                       tefMarkdown)));
  out += GoldenLines("replacement", Text(*f.ReplaceTree->Export(false, u"", *f.Action, nullptr, tefMarkdownLinked)));

  ExportFixture spaced = MakeFixture(u"perl522", u"a b [ x]+ # c\n (d) ", true);
  ExportFixture detailed = MakeFixture(u"perl522", u"[a-c x]{2}(?:y|z)", false);
  const struct {
    const char* Case;
    const ExportFixture& F;
    TStringStyle Style;
  } comments[] = {
      {"java", f, ssJava},          {"perl", f, ssPerl},           {"c11", f, ssCpp11Raw},
      {"sql", f, ssSQL},            {"asis", f, ssAsIs},           {"scala", f, ssScala},
      {"basic", f, ssBasic},        {"tcl", f, ssTcl},             {"spaced perl", spaced, ssPerl},
      {"spaced java", spaced, ssJava}, {"class perl", detailed, ssPerl}, {"class java", detailed, ssJava},
  };
  for (const auto& c : comments) out += GoldenLines(c.Case, Comment(*c.F.Regex.Tree, *c.F.Action, c.Style));
  out += GoldenLines("replacement perl", Comment(*f.ReplaceTree, *f.Action, ssPerl));
  ExpectGolden("tree_export_golden.tsv", out);
}

TEST(TreeExport, ListLayout) {
  ExportFixture f = MakeFixture(u"perl522", kExportRegex);
  const std::string plain = Text(*f.Regex.Tree->Export(false, u"", *f.Action, nullptr, tefPlainText));
  // The regex, a blank line, the options, a blank line, then the nodes.
  EXPECT_EQ(plain.rfind(Utf16ToUtf8(kExportRegex) + "\r\n\r\n选项: ", 0), 0u) << plain;
  EXPECT_NE(plain.find(Utf16ToUtf8(f.Action->OptionsDescription()) + "\r\n\r\n"), std::string::npos);
  // Control characters and line separators of a stretch become visible symbols.
  EXPECT_NE(plain.find("«a\u2409»\r\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("d\u2424»"), std::string::npos) << plain;
  EXPECT_NE(plain.find("«\u21B5(e)?»"), std::string::npos) << plain;
  // Children three spaces further in, the repetition node first.
  EXPECT_NE(plain.find("\r\n   "), std::string::npos);
  const size_t group = plain.find("«(e)?»");
  ASSERT_NE(group, std::string::npos);
  EXPECT_EQ(plain.compare(plain.find("\r\n", group) + 2, 6, "      "), 0) << plain;
  EXPECT_NE(plain.find("«?»", group), std::string::npos);
  EXPECT_LT(plain.find("«?»", group), plain.find("«e»", group));
  // The buffer is UTF-8 and ends with the last node's line break.
  auto file = f.Regex.Tree->Export(false, u"", *f.Action, nullptr, tefPlainText);
  EXPECT_EQ(file->Encoding, encUtf8);
  EXPECT_EQ(plain.substr(plain.size() - 2), "\r\n");
}

TEST(TreeExport, TitleIsUnderlinedByItsBaseCharacters) {
  ExportFixture f = MakeFixture(u"perl522", u"a");
  const std::string text = Text(*f.Regex.Tree->Export(true, u"e\u0301\u0301x", *f.Action, nullptr, tefPlainText));
  EXPECT_EQ(text.rfind("e\u0301\u0301x\r\n--\r\n\r\na\r\n\r\n", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with("\r\n\r\n用 Vantorique 创建\r\n")) << text;
  // An empty title writes no title lines but still the footer.
  const std::string untitled = Text(*f.Regex.Tree->Export(true, u"", *f.Action, nullptr, tefMarkdownLinked));
  EXPECT_EQ(untitled.rfind("    a\r\n", 0), 0u) << untitled;
  EXPECT_NE(untitled.find("\r\n创建与 [Vantorique] (https://www.kavrel.example/vantorique/)\r\n"),
            std::string::npos);
}

TEST(TreeExport, LinkedReferencesAreNumberedInOrderOfFirstUse) {
  ExportFixture f = MakeFixture(u"perl522", u"ab+c");
  const std::string text = Text(*f.Regex.Tree->Export(false, u"", *f.Action, nullptr, tefMarkdownLinked));
  // Both literals share the help topic of characters: one number.
  EXPECT_NE(text.find("* [从字面上匹配字符\"a][1] `a`"), std::string::npos) << text;
  EXPECT_NE(text.find("][1] `c`"), std::string::npos) << text;
  EXPECT_NE(text.find("    * [之间 一个 和 无限 次"), std::string::npos) << text;
  EXPECT_NE(text.find("][2] `+`"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find("\r\n\r\n[1]: ")),
            "\r\n\r\n[1]: https://www.kavrel.example/tutorial/characters.html\r\n"
            "[2]: https://www.kavrel.example/tutorial/repeat.html\r\n");
}

TEST(TreeExport, NodeWithoutStretchEndsItsLineAfterItsText) {
  ExportFixture f = MakeFixture(u"perl522", u"a");
  TVantoriqueTreeNode* extra = TVantoriqueTreeNode::CreateSibling(f.Regex.Tree->Root.get());
  extra->Text = u"note";
  extra->StartPos = extra->EndPos = 2;
  const std::string text = Text(*f.Regex.Tree->Export(false, u"", *f.Action, nullptr, tefMarkdown));
  EXPECT_EQ(text.substr(text.size() - 8), "* note\r\n") << text;
}

// The pieces of an asis comment of a flavor without comments, joined: the
// comments are led by a marker, the suffix and the padding are spaces.
std::u16string JoinedPieces(const std::u16string& Commented) {
  std::u16string joined;
  size_t start = 0;
  for (size_t end; (end = Commented.find(u"\r\n", start)) != std::u16string::npos; start = end + 2) {
    std::u16string line = Commented.substr(start, end - start);
    line = line.substr(0, line.find(u'\x01'));
    for (char16_t c : line)
      if (c != u' ') joined += c;
  }
  return joined;
}

TEST(TreeComment, EveryPieceOfTheRegexIsWritten) {
  std::u16string big;
  for (int i = 0; i < 700; ++i) big += u"a|";  // more nodes than a tree keeps
  for (const std::u16string& regex : {std::u16string(u"(a(b|c)+)*?[^x-z]\\d{2,}$"), big + u"end"}) {
    ExportFixture f = MakeFixture(u"chrome", regex);
    if (regex.size() > 100) {
      EXPECT_GT(CountNodes(*f.Regex.Tree), 1000) << "the tree should be truncated";
    }
    std::u16string result;
    f.Regex.Tree->AsComment(result, *f.Action, ssAsIs, u"\x01", u"");
    EXPECT_EQ(Utf16ToUtf8(JoinedPieces(result)), Utf16ToUtf8(regex));
  }
}

TEST(TreeComment, JavaPiecesAreJoinedAndCommentsShareOneColumn) {
  ExportFixture f = MakeFixture(u"java8", u"ab*(c|d)");
  const std::string text = Comment(*f.Regex.Tree, *f.Action, ssJava);
  std::istringstream lines(text);
  std::string line;
  size_t column = std::string::npos;
  int last = 0, count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // The comments line up, each then indented as deep as its piece.
    const size_t at = line.find("// ");
    const size_t indent = line.find_first_not_of(' ');
    if (at != std::string::npos && line[indent] == '"') {
      if (column == std::string::npos) column = at - indent;
      EXPECT_EQ(at - indent, column) << line;
    }
    if (line.find("\"  ") != std::string::npos) last = count;
    if (line.find('"') != std::string::npos && line.find("\"  ") == std::string::npos) {
      EXPECT_NE(line.find("\" +"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(last, count) << text;  // the last piece is the last line here
  EXPECT_EQ(text.rfind("\"a\" +", 0), 0u) << text;
}

TEST(TreeComment, StylesThatNeedCommentsLeaveResultAlone) {
  ExportFixture f = MakeFixture(u"chrome", u"ab");
  EXPECT_EQ(Comment(*f.Regex.Tree, *f.Action, ssTcl), "(unchanged)");
  EXPECT_EQ(Comment(*f.Regex.Tree, *f.Action, ssXML), "(unchanged)");
  TVantoriqueTree empty;
  EXPECT_EQ(Comment(empty, *f.Action, ssJava), "(unchanged)");
}

TEST(TreeComment, EscapingOfWhitespace) {
  const struct {
    const char16_t* Preset;
    bool FreeSpacing;
    const char* Piece;  // the first piece, or nullptr: no whitespace escape at all
  } cases[] = {
      {u"perl522", true, nullptr},        // free-spacing drops the whitespace
      // The flavor can comment: each one escaped as itself, "\ " for a space
      // (the languages' strings would turn "\t" into a TAB, which
      // free-spacing skips).
      {u"perl522", false, "\r\na\\ \\\t "},
      {u"chrome", false, "a \\t "},         // no comments: the space stays
  };
  for (const auto& c : cases) {
    ExportFixture f = MakeFixture(c.Preset, u"a \t\n\rb", c.FreeSpacing);
    const std::string text = Comment(*f.Regex.Tree, *f.Action, ssAsIs);
    if (c.Piece) {
      EXPECT_EQ(text.rfind(c.Piece, 0), 0u) << text;
      const bool escaped = c.Piece[5] == '\\';
      EXPECT_NE(text.find(escaped ? "\\\n" : "\\n "), std::string::npos) << text;
      EXPECT_NE(text.find(escaped ? "\\\r" : "\\r "), std::string::npos) << text;
    } else {
      for (const char* escape : {"\\t", "\\n", "\\r", "\\ ", "\t"})
        EXPECT_EQ(text.find(escape), std::string::npos) << escape << "\n" << text;
    }
  }
}

TEST(TreeComment, PerlWritesOneFreeSpacingLiteral) {
  ExportFixture f = MakeFixture(u"perl522", u"ab+", true);
  const std::string text = Comment(*f.Regex.Tree, *f.Action, ssPerl);
  EXPECT_EQ(text.front(), '"');
  EXPECT_EQ(text.back(), '"');
  EXPECT_NE(text.find("\nb  "), std::string::npos) << text;
  EXPECT_NE(text.find("# "), std::string::npos) << text;
  EXPECT_EQ(text.find("//"), std::string::npos) << text;
}

TEST(TreeComment, AKeptClassStaysOnOneLine) {
  ExportFixture f = MakeFixture(u"perl522", u"[a-c x]+y", true);
  const std::string text = Comment(*f.Regex.Tree, *f.Action, ssPerl);
  // Perl 5.22 reads whitespace inside a class literally even under /x.
  EXPECT_NE(text.find("\n[a-c x]  "), std::string::npos) << text;
  EXPECT_NE(text.find("\n   +  "), std::string::npos) << text;
  // A class without a quantifier, too.
  ExportFixture g = MakeFixture(u"perl522", u"[ x]y", true);
  const std::string single = Comment(*g.Regex.Tree, *g.Action, ssPerl);
  EXPECT_NE(single.find("\n[ x]  "), std::string::npos) << single;
}

TEST(TreeComment, TrailingWhitespaceThatFreeSpacingIgnoresAddsNoLine) {
  ExportFixture f = MakeFixture(u"perl522", u"ab  \n", true);
  ExportFixture g = MakeFixture(u"perl522", u"ab", true);
  EXPECT_EQ(Comment(*f.Regex.Tree, *f.Action, ssJava), Comment(*g.Regex.Tree, *g.Action, ssJava));
}

TEST(TreeComment, ACommentOfTheRegexKeepsItsLineFeedWhenJoined) {
  ExportFixture f = MakeFixture(u"perl522", u"a # c\nb", true);
  const std::string text = Comment(*f.Regex.Tree, *f.Action, ssJava);
  EXPECT_NE(text.find("\"#c\\n\" +"), std::string::npos) << text;
}

TEST(TreeComment, AReplacementTreeIsAlwaysJoined) {
  ExportFixture f = MakeFixture(u"perl522", u"(a)", true, u"x$1");
  const std::string text = Comment(*f.ReplaceTree, *f.Action, ssPerl, u"# ");
  EXPECT_EQ(text.rfind("'x' .", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n'$1'  "), std::string::npos) << text;
}

}  // namespace
}  // namespace vtq::testing

namespace vtq::testing {
namespace {

std::string Hex(const std::u16string& Text) { return test::HexUtf8(Text); }

const std::u16string kCommentSubjects[] = {
    u"ab",       u"AB",     u"Ab",           u"a\nb",        u"a\n",           u"ab\n",     u"a b",
    u"ab c",     u"d\u0085", u"\u2028e",     u"abbbxz",      u"A\tBy",         u"x\u0085y", u"aa",
    u" \u00A0\u2029", u"a\u00A0\u2029", u"a", u"aa#b", u"a\tb",
    // What free-spacing leaves of "d\u0085|\u2028e" where the engine skips NEL
    // and the separators; direction marks, VT and FF, skipped or kept.
    u"d", u"e", u"a\u200Eb", u"a\u200Fb", u"a\vb\fc", u"abc", u"ab\fc"};

// One language that runs commented literals: the program around the cases
// (each case: the literal, the regex in hexadecimal UTF-8, 1 when the regex
// is free-spacing), printing per case the matches of the literal compiled in
// free-spacing mode ("error" when it does not compile) and of the regex.
struct TCommentLanguage {
  const char* Program;
  const char* FileName;
  const char16_t* Preset;
  std::vector<TStringStyle> Styles;
  std::u16string CommentStart;
  std::string (*Case)(const std::string& Literal, const std::string& Hex, bool FreeSpacing);
  std::string (*Source)(const std::string& Subjects, const std::string& Cases);
  const char* Command;
  std::vector<std::u16string> Regexes;
  bool HasFreeSpacing = true;  // the flavor has a free-spacing option
  // The flavor whose free-spacing white space the installed engine skips.
  TRegexFlavor Engine = rfKavrel5;
};

// Whether the preset's flavor and the installed engine skip the same white
// space of the regex under free-spacing (which the literals use).
bool SameFreeSpacingBlanks(TRegexFlavor Flavor, TRegexFlavor Engine, const std::u16string& Regex) {
  for (char16_t c : Regex)
    if (RegexFlavorFreeSpacingSkips(Flavor, c) != RegexFlavorFreeSpacingSkips(Engine, c)) return false;
  return true;
}

// Runs every regex of the language, plain and free-spacing, through each of
// its styles in one process.
void RunCommentLanguage(const TCommentLanguage& L) {
  if (!test::HasProgram(L.Program)) GTEST_SKIP() << L.Program << " is not installed";
  std::string cases, subjects;
  for (const std::u16string& s : kCommentSubjects) subjects += "\"" + Hex(s) + "\", ";
  // VTQ_ORACLE_RANDOM=<seed>: random regexes of the hard characters too,
  // each with a text it matches.
  std::vector<std::u16string> regexes = L.Regexes;
  for (const test::TOracleRegex& r : test::RandomOracleRegexes()) {
    if (!L.HasFreeSpacing && r.Regex.find(u"(?i") != std::u16string::npos) continue;  // no inline options
    regexes.push_back(r.Regex);
    subjects += "\"" + Hex(r.Sample) + "\", ";
  }
  struct TRun {
    std::string Regex, Literal;
    bool FreeSpacing;
  };
  std::vector<TRun> runs;
  const TRegexFlavor flavor = TVantoFlavor::FindBuiltIn(L.Preset).RegexFlavor;
  size_t otherEngine = 0;
  for (size_t i = 0; i < regexes.size(); ++i) {
    const std::u16string& regex = regexes[i];
    // An older engine than the installed one that skips other white space.
    if (L.HasFreeSpacing && !SameFreeSpacingBlanks(flavor, L.Engine, regex)) {
      ++otherEngine;
      continue;
    }
    for (bool freeSpacing : {false, true}) {
      if (freeSpacing && (regex.find(u' ') != std::u16string::npos || !L.HasFreeSpacing)) continue;
      // A random "#" would make the rest of the regex a comment, group ends too.
      if (freeSpacing && i >= L.Regexes.size() && regex.find(u'#') != std::u16string::npos) continue;
      // Only white space: nothing is left to comment in free-spacing.
      if (freeSpacing && regex.find_first_not_of(u"\t\n\v\f\r\u0085\u200E\u200F\u2028\u2029") == std::u16string::npos)
        continue;
      ExportFixture f = MakeFixture(L.Preset, regex, freeSpacing);
      for (TStringStyle style : L.Styles) {
        std::u16string literal;
        f.Regex.Tree->AsComment(literal, *f.Action, style, L.CommentStart, u"");
        ASSERT_FALSE(literal.empty()) << Hex(regex) << (freeSpacing ? " (free-spacing)" : "");
        runs.push_back({Utf16ToUtf8(regex), Utf16ToUtf8(literal), freeSpacing});
        cases += L.Case(runs.back().Literal, Hex(regex), freeSpacing);
      }
    }
  }
  test::TOracleFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  folder.Write(L.FileName, L.Source(subjects, cases));
  int status = 0;
  const std::string output = test::RunCapture("cd '" + folder.Path + "' && " + L.Command + " 2>&1", status);
  ASSERT_EQ(status, 0) << output;
  std::printf("oracle %s (%s): %zu commented literals, %zu regexes left to a newer flavor\n", L.Program,
              Utf16ToUtf8(L.Preset).c_str(), runs.size(), otherEngine);
  std::istringstream lines(output);
  std::string line;
  for (const TRun& run : runs) {
    ASSERT_TRUE(std::getline(lines, line)) << output;
    const size_t space = line.find(' ');
    EXPECT_EQ(line.substr(0, space), line.substr(space + 1))
        << run.Regex << " [" << test::HexUtf8(Utf8ToUtf16(run.Regex)) << "]" << (run.FreeSpacing ? " (free-spacing)" : "")
        << "\n" << run.Literal;
  }
}

// The commented literals run in the languages: each compiles (in
// free-spacing mode, as its comments need) and matches the subjects exactly
// as the plain regex does. Inline options, option groups, "#" and the
// characters that free-spacing would skip are the cases that once broke.
TEST(TreeExport, CommentLiteralsCompileAndMatchLikeTheRegex) {
  const TCommentLanguage perl{
      "perl", "c.pl", u"perl522", {ssPerl, ssPerlOperator}, u"# ",
      [](const std::string& literal, const std::string& hex, bool x) {
        return "[sub {\n" + literal + "\n}, '" + hex + "', " + (x ? "1" : "0") + "],\n";
      },
      [](const std::string& subjects, const std::string& cases) {
        return "use strict; use warnings; no warnings qw(regexp); use utf8; binmode STDERR, ':utf8';\n"
               "sub dec { my $s = pack('H*', $_[0]); utf8::decode($s); return $s; }\n"
               "my @subjects = map { dec($_) } (" + subjects + ");\n"
               "my @cases = (\n" + cases + ");\n"
               "for my $c (@cases) {\n"
               "  my ($lit, $raw, $x) = @$c;\n"
               "  my $text = $lit->();\n"
               "  my $commented = eval { qr/$text/x };\n"
               "  my $plain = $x ? qr/(?x)${\\ dec($raw)}/ : qr/${\\ dec($raw)}/;\n"
               "  my $m = sub { my $re = shift; join('', map { $_ =~ $re ? 1 : 0 } @subjects) };\n"
               "  print defined $commented ? $m->($commented) : 'error', ' ', $m->($plain), \"\\n\";\n"
               "}\n";
      },
      "perl c.pl",
      {u"(?i)ab", u"(?i:a)b", u"(?-i)a", u"(?s)a.", u"(?x)a b", u"(?i)a\tb+[x-z]*", u"d\u0085|\u2028e",
       u"a\\ b c", u"(?im-sx:a)$", u"[ a]\u00A0\u2029", u"x\\\u0085y", u"(?<n>a)\\k<n>", u"a{2}#b",
       u"a\u200Eb|a\u200F\u200Fb", u"a\vb\fc"},
      true, rfPerl522};
  const TCommentLanguage python{
      "python3", "c.py", u"python35", {ssPython}, u"# ",
      [](const std::string& literal, const std::string& hex, bool x) {
        return "(\n" + literal + "\n, '" + hex + "', " + (x ? "1" : "0") + "),\n";
      },
      [](const std::string& subjects, const std::string& cases) {
        return "import re\n"
               "def dec(h): return bytes.fromhex(h).decode('utf-8')\n"
               "subjects = [dec(h) for h in [" + subjects + "]]\n"
               "cases = [\n" + cases + "]\n"
               "def m(r): return ''.join('1' if r.search(s) else '0' for s in subjects)\n"
               "for lit, raw, x in cases:\n"
               "    try:\n"
               "        c = m(re.compile(lit, re.X))\n"
               "    except re.error:\n"
               "        c = 'error'\n"
               "    print(c, m(re.compile(dec(raw), re.X if x else 0)))\n";
      },
      "python3 c.py",
      {u"(?i)ab", u"(?i:a)b", u"(?s)a.", u"a\tb+[x-z]*", u"d\u0085|\u2028e", u"a\\ b c", u"x\\\u0085y",
       u"a{2}#b", u"(?P<n>a)(?P=n)", u"[ a]\u00A0\u2029", u"a\u200Eb|a\u200F\u200Fb", u"a\vb\fc",
       // Escapes of white space that Python strings would decode.
       u"(?:a|\\n)b", u"a\\x20b|a\\tb\\r?\\u000Bc\\f"},
      true, rfPython35};
  const TCommentLanguage java{
      "java", "C.java", u"java8", {ssJava}, u"// ",
      [](const std::string& literal, const std::string& hex, bool x) {
        return "{\n" + literal + "\n, \"" + hex + "\", \"" + (x ? "1" : "0") + "\"},\n";
      },
      [](const std::string& subjects, const std::string& cases) {
        return "import java.util.regex.*;\n"
               "public class C {\n"
               "static String dec(String h) { byte[] b = new byte[h.length() / 2];\n"
               "  for (int i = 0; i < b.length; i++)\n"
               "    b[i] = (byte) Integer.parseInt(h.substring(2 * i, 2 * i + 2), 16);\n"
               "  return new String(b, java.nio.charset.StandardCharsets.UTF_8); }\n"
               "static String m(Pattern p, String[] s) { StringBuilder b = new StringBuilder();\n"
               "  for (String x : s) b.append(p.matcher(x).find() ? '1' : '0'); return b.toString(); }\n"
               "public static void main(String[] a) {\n"
               "String[] hex = {" + subjects + "};\n"
               "String[] subjects = new String[hex.length];\n"
               "for (int i = 0; i < hex.length; i++) subjects[i] = dec(hex[i]);\n"
               "String[][] cases = {\n" + cases + "};\n"
               "for (String[] c : cases) {\n"
               "  String commented; try { commented = m(Pattern.compile(c[0], Pattern.COMMENTS), subjects); }\n"
               "  catch (PatternSyntaxException e) { commented = \"error\"; }\n"
               "  Pattern p = Pattern.compile(dec(c[1]), c[2].equals(\"1\") ? Pattern.COMMENTS : 0);\n"
               "  System.out.println(commented + \" \" + m(p, subjects)); } } }\n";
      },
      "java -Dfile.encoding=UTF-8 C.java",
      {u"(?i)ab", u"(?i:a)b", u"(?-i)a", u"(?s)a.", u"(?x)a b", u"a\tb+[x-z]*", u"d\u0085|\u2028e", u"a\\ b c",
       u"(?<n>a)\\k<n>", u"a{2}#b", u"[ a]\u00A0\u2029",
       // Escapes of white space that Java strings would decode.
       u"(?:a|\\n)b", u"a\\tb\\r?\\u0020c", u"a\u200Eb|a\u200F\u200Fb", u"a\vb\fc", u"a\\u000Bb\\u000C?c"},
      true, rfJava8};
  const TCommentLanguage php{
      "php", "c.php", u"phppreg5609", {ssPHPString, ssPHPPregString}, u"// ",
      [](const std::string& literal, const std::string& hex, bool x) {
        return "[\n" + literal + "\n, '" + hex + "', " + (x ? "1" : "0") + "],\n";
      },
      [](const std::string& subjects, const std::string& cases) {
        return "<?php\n"
               "$subjects = array_map('hex2bin', [" + subjects + "]);\n"
               "$cases = [\n" + cases + "];\n"
               "function m($re, $subjects) { $o = ''; foreach ($subjects as $s) {\n"
               "  $r = @preg_match($re, $s); if ($r === false) return 'error'; $o .= $r; } return $o; }\n"
               "foreach ($cases as [$lit, $raw, $x]) {\n"
               "  echo m(\"\\x01\" . $lit . \"\\x01xu\", $subjects), ' ',\n"
               "       m(\"\\x01\" . hex2bin($raw) . \"\\x01\" . ($x ? 'xu' : 'u'), $subjects), \"\\n\";\n"
               "}\n";
      },
      "php c.php",
      {u"(?i)ab", u"(?i:a)b", u"(?-i)a", u"(?s)a.", u"(?x)a b", u"(?i)a\tb+[x-z]*", u"d\u0085|\u2028e",
       u"a\\ b c", u"(?im-sx:a)$", u"x\\\u0085y", u"(?<n>a)\\k<n>", u"a{2}#b", u"a\u200Eb|a\u200F\u200Fb",
       u"a\vb\fc"},
      true, rfPCRE1020};
  const TCommentLanguage ruby{
      "ruby", "c.rb", u"ruby22", {ssRubyOperator}, u"# ",
      [](const std::string& literal, const std::string& hex, bool x) {
        return "[(\n" + literal + "\n), '" + hex + "', " + (x ? "1" : "0") + "],\n";
      },
      [](const std::string& subjects, const std::string& cases) {
        return "# encoding: utf-8\n"
               "def dec(h) [h].pack('H*').force_encoding('UTF-8') end\n"
               "subjects = [" + subjects + "].map { |h| dec(h) }\n"
               "cases = [\n" + cases + "]\n"
               "m = ->(re) { subjects.map { |s| re.match?(s) ? 1 : 0 }.join }\n"
               "cases.each do |lit, raw, x|\n"
               "  c = begin\n"
               "    m.(Regexp.new(lit, Regexp::EXTENDED))\n"
               "  rescue RegexpError\n"
               "    'error'\n"
               "  end\n"
               "  puts c + ' ' + m.(Regexp.new(dec(raw), x == 1 ? Regexp::EXTENDED : 0))\n"
               "end\n";
      },
      "ruby c.rb",
      {u"(?i)ab", u"(?i:a)b", u"(?m)a.", u"(?i)a\tb+[x-z]*", u"d\u0085|\u2028e", u"a\\ b c", u"a{2}#b",
       u"(?<n>a)\\k<n>", u"#@x|#$y|#{z}", u"a\u200Eb|a\u200F\u200Fb", u"a\vb\fc"},
      true, rfRuby22};
  const TCommentLanguage javascript{
      "node", "c.js", u"chrome", {ssJavaScriptString}, u"// ",
      [](const std::string& literal, const std::string& hex, bool) {
        return "[\n" + literal + "\n, '" + hex + "'],\n";
      },
      [](const std::string& subjects, const std::string& cases) {
        return "const dec = h => Buffer.from(h, 'hex').toString('utf8');\n"
               "const subjects = [" + subjects + "].map(dec);\n"
               "const cases = [\n" + cases + "];\n"
               "const m = re => subjects.map(s => re.test(s) ? 1 : 0).join('');\n"
               "for (const [lit, raw] of cases) {\n"
               "  let c; try { c = m(new RegExp(lit)); } catch (e) { c = 'error'; }\n"
               "  console.log(c + ' ' + m(new RegExp(dec(raw))));\n"
               "}\n";
      },
      "node c.js",
      {u"a\tb+[x-z]*", u"d\u0085|\u2028e", u"a b c", u"(a)\\1", u"a{2}#b", u"[ a]\u00A0\u2029", u"x/y$"},
      false};
  // The installed PHP runs PCRE2: its own flavor's literals too.
  TCommentLanguage php2 = php;
  php2.Preset = u"pcre1020";
  for (const TCommentLanguage* language :
       std::initializer_list<const TCommentLanguage*>{&perl, &python, &java, &php, &php2, &ruby, &javascript}) {
    SCOPED_TRACE(language->Program);
    RunCommentLanguage(*language);
  }
}

}  // namespace
}  // namespace vtq::testing
