// The replacement compiler: the pieces it makes of each kind of replacement
// token, group references resolved against the regex's pattern, errors, and
// byte pieces from raw-byte text.
#include <gtest/gtest.h>

#include <functional>

#include "buffer/block_store.h"
#include "pattern/pattern_replace.h"
#include "compiler_test_util.h"
#include "regex/regex_replace_compiler.h"

namespace vtq {
namespace {

// Builds the flat replacement tree of a small syntax by hand, in the shapes
// the replacement parser gives: $$ $n $nn $& $+ $` $' $_ ${name} \\ \$ \n \xHH
// \Un \n and literal runs. A reference to a missing group is incomplete.
class ReplaceTreeBuilder {
 public:
  // unit: bytes per character of the source buffer.
  ReplaceTreeBuilder(TRegexTree& tree, const std::u16string& text, const TRegexReplaceCompiler& c, int unit)
      : Tree(tree), S(text), C(c), Unit(unit) {}

  void Build() {
    while (P < S.size()) {
      const size_t start = P;
      if (S[P] == u'$' && P + 1 < S.size()) {
        Dollar(start);
      } else if (S[P] == u'\\' && P + 1 < S.size()) {
        Backslash(start);
      } else {
        while (P < S.size() && ((S[P] != u'$' && S[P] != u'\\') || P + 1 == S.size())) ++P;
        Add(rttLiteral, 0, start)->Text = S.substr(start, P - start);
      }
    }
  }

 private:
  TRegexTree& Tree;
  const std::u16string& S;
  const TRegexReplaceCompiler& C;
  const int Unit;
  size_t P = 0;

  TRegexTreeToken* Add(uint8_t type, uint8_t index, size_t start) {
    return testing::Append(Tree, nullptr, type, {9, index}, int32_t(start * Unit), int32_t(P * Unit));
  }
  static bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

  void Reference(size_t start, int32_t n, uint8_t index, uint8_t caseConversion = 0) {
    TRegexTreeToken* t = Add(C.CheckBackRef(n, u"", true) ? rttToken : rttIncomplete, index, start);
    t->GroupNumber = n;
    t->CaseConversion = caseConversion;
  }

  void Dollar(size_t start) {
    const char16_t c = S[++P];
    ++P;
    const struct {
      char16_t ch;
      uint8_t index;
    } simple[] = {{u'$', 18}, {u'&', 21}, {u'+', 50}, {u'`', 56}, {u'\'', 58}, {u'_', 60}};
    for (auto s : simple)
      if (c == s.ch) {
        Add(rttToken, s.index, start)->Char = c;
        return;
      }
    if (c == u'{') {
      const size_t from = P;
      while (P < S.size() && S[P] != u'}') ++P;
      const std::u16string name = S.substr(from, P - from);
      ++P;
      TRegexTreeToken* t = Add(C.CheckBackRef(0, name, true) ? rttToken : rttIncomplete, 43, start);
      t->GroupName = name;
      return;
    }
    if (!Digit(c)) {
      --P;
      Add(rttToken, 18, start)->Char = u'$';
      return;
    }
    int32_t n = c - u'0';
    if (P < S.size() && Digit(S[P]) && C.CheckBackRef(n * 10 + (S[P] - u'0'), u"", true)) {
      n = n * 10 + (S[P++] - u'0');
      Reference(start, n, 28);
      return;
    }
    Reference(start, n, n == 0 ? 24 : 26);
  }

  void Backslash(size_t start) {
    const char16_t c = S[++P];
    ++P;
    if (c == u'\\' || c == u'$') {
      Add(rttToken, c == u'\\' ? 16 : 17, start)->Char = c;
    } else if (c == u'n') {
      Add(rttToken, 65, start);
    } else if (c == u'x') {
      const char16_t v = char16_t(std::stoi(std::string(S.begin() + P, S.begin() + P + 2), nullptr, 16));
      P += 2;
      Add(rttToken, 70, start)->Char = v;
    } else if (c == u'U' && P < S.size() && Digit(S[P])) {
      Reference(start, S[P++] - u'0', 33, 1);
    } else if (Digit(c)) {
      Reference(start, c - u'0', c == u'0' ? 23 : 25);
    } else {
      --P;
      Add(rttToken, 16, start)->Char = u'\\';
    }
  }
};

// Parses through the replacement parser, or with the tree builder above
// (HandBuilt), or lets a test build the tree itself (Build).
class TestReplaceCompiler : public TRegexReplaceCompiler {
 public:
  TestReplaceCompiler() : TRegexReplaceCompiler(false) {}
  bool HandBuilt = false;
  std::function<void(TRegexTree&)> Build;

 protected:
  void ParseText(int32_t From, int32_t To) override {
    if (Build) return Build(*Tree);
    if (!HandBuilt) return TRegexReplaceCompiler::ParseText(From, To);
    Text = Source->GetText(From, To);
    ReplaceTreeBuilder(*Tree, Text, *this, Source->Encoding == 0 ? 1 : 2).Build();
  }

 private:
  std::u16string Text;
};

// The pieces as text: literal text quoted, $n for a group, bytes as <...>,
// special pieces as @kind; case conversion after a colon.
std::string Pieces(const TPatternReplacement* r) {
  if (!r) return "nil";
  std::string s;
  for (const TReplaceToken* p = r->First; p; p = p->Next) {
    if (!s.empty()) s += " ";
    switch (p->Kind) {
      case rkText: s += "'" + testing::U8(p->Text) + "'"; break;
      case rkBytes: s += "<" + p->Bytes + ">"; break;
      case rkGroup: s += "$" + std::to_string(p->Group->Number); break;
      case rkSpecial: s += "@" + std::to_string(p->Special); break;
      case rkPlaceholder: s += "%"; break;
    }
    if (p->CaseMode) s += ":" + std::to_string(p->CaseMode);
  }
  return s;
}

TEST(RegexReplaceCompiler, PiecesOfEachToken) {
  std::unique_ptr<TPattern> p = testing::CompileText(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)");
  ASSERT_TRUE(p);
  struct Case {
    const char16_t* text;
    const char* pieces;
  } cases[] = {
      {u"a$1b", "'a' $1 'b'"},
      {u"ab\\\\cd", "'ab\\cd'"},
      {u"$$", "'$'"},
      {u"$&$0", "$0 $0"},
      {u"$12", "$12"},
      {u"\\U1", "$1:1"},
      {u"x\\x41\\ny", "'xA\ny'"},
      {u"$`|$'|$_", "@3 '|' @4 '|' @2"},
      {u"$+", "@1"},
      {u"", ""},
      {u"$00", "$0"},
      {u"\\", "'\\'"},
      {u"a$", "'a$'"},
  };
  // The same through the replacement parser and through the tree builder.
  for (bool handBuilt : {false, true}) {
    TestReplaceCompiler c;
    c.HandBuilt = handBuilt;
    for (const Case& k : cases) {
      std::unique_ptr<TPatternReplacement> r = CompileReplacement(c, p.get(), k.text);
      EXPECT_EQ(Pieces(r.get()), k.pieces) << testing::U8(k.text) << (handBuilt ? " hand-built" : "");
    }
  }
}

// A two-digit reference takes the second digit only when that group exists.
TEST(RegexReplaceCompiler, TwoDigitReferences) {
  std::unique_ptr<TPattern> one = testing::CompileText(u"(a)");
  std::unique_ptr<TPattern> twelve = testing::CompileText(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)");
  TestReplaceCompiler c;
  EXPECT_EQ(Pieces(CompileReplacement(c, one.get(), u"$12").get()), "$1 '2'");
  EXPECT_EQ(Pieces(CompileReplacement(c, twelve.get(), u"$12").get()), "$12");
}

// Hexadecimal escapes give their character with and without string syntax.
TEST(RegexReplaceCompiler, StringSyntaxEscapes) {
  std::unique_ptr<TPattern> p = testing::CompileText(u"(a)");
  TestReplaceCompiler c;
  TRegexOptions strings;
  strings.StringSyntax = true;
  EXPECT_EQ(Pieces(c.CompileWithOptions(p.get(), u"\\x41$1", strings).get()), "'A' $1");
  ASSERT_TRUE(c.Tree->Root);
  EXPECT_EQ(c.Tree->Root->Aspect.Index, 109);
  EXPECT_EQ(Pieces(CompileReplacement(c, p.get(), u"\\x41$1").get()), "'A' $1");
}

// Placeholders: an object receives its group; without object and without
// group nothing is added.
TEST(RegexReplaceCompiler, Placeholders) {
  std::unique_ptr<TPattern> p = testing::CompileText(u"(a)(b)");
  TPatternPlaceholder object(u"x");
  TestReplaceCompiler c;
  c.Build = [&](TRegexTree& tree) {
    testing::Append(tree, nullptr, rttLiteral, {9, 0})->Text = u"<";
    TRegexTreeToken* t = testing::Append(tree, nullptr, rttPlaceholder, {9, 0});
    t->GroupNumber = 2;
    t->Placeholder = &object;
    testing::Append(tree, nullptr, rttPlaceholder, {9, 0})->GroupNumber = 7;  // no object, no group
    testing::Append(tree, nullptr, rttPlaceholder, {9, 0})->GroupNumber = 1;  // no object: the group
    testing::Append(tree, nullptr, rttLiteral, {9, 0})->Text = u">";
  };
  std::unique_ptr<TPatternReplacement> r = CompileReplacement(c, p.get(), u"");
  EXPECT_EQ(Pieces(r.get()), "'<' % $1 '>'");
  EXPECT_EQ(object.Group, p->Groups->FindByNumber(2));
  EXPECT_TRUE(object.Group->Referenced);
}

TEST(RegexReplaceCompiler, LastGroupMarksEveryGroupReferenced) {
  std::unique_ptr<TPattern> p = testing::CompileText(u"(a)(b)c", false);
  TestReplaceCompiler c;
  std::unique_ptr<TPatternReplacement> r = CompileReplacement(c, p.get(), u"x");
  for (TPatternGroup* g = p->Groups; g; g = g->Next) EXPECT_FALSE(g->Referenced) << g->Number;
  r = CompileReplacement(c, p.get(), u"$+");
  ASSERT_TRUE(r);
  for (TPatternGroup* g = p->Groups; g; g = g->Next) EXPECT_TRUE(g->Referenced) << g->Number;
}

TEST(RegexReplaceCompiler, MissingGroupIsAnErrorAtItsReference) {
  std::unique_ptr<TPattern> p = testing::CompileText(u"(a)(b)");
  TestReplaceCompiler c;
  EXPECT_EQ(Pieces(CompileReplacement(c, p.get(), u"ab$5").get()), "nil");
  EXPECT_EQ(c.ErrorStart(), 4);
  EXPECT_EQ(c.ErrorEnd(), 8);
  EXPECT_FALSE(c.ErrorMessage().empty());
  // The compiler is reusable after an error.
  EXPECT_EQ(Pieces(CompileReplacement(c, p.get(), u"$2").get()), "$2");
  EXPECT_EQ(c.ErrorStart(), -1);
}

TEST(RegexReplaceCompiler, SkipZeroLengthComesFromTheOptions) {
  std::unique_ptr<TPattern> p = testing::CompileText(u"a*");
  p->SkipZeroLength = true;
  TestReplaceCompiler c;
  ASSERT_TRUE(CompileReplacement(c, p.get(), u"x"));
  EXPECT_FALSE(p->SkipZeroLength);
  TRegexOptions o;
  o.SkipZeroLength = true;
  ASSERT_TRUE(c.CompileWithOptions(p.get(), u"x", o));
  EXPECT_TRUE(p->SkipZeroLength);
  // Options do not outlive the compile that was given them.
  ASSERT_TRUE(CompileReplacement(c, p.get(), u"x"));
  EXPECT_FALSE(p->SkipZeroLength);
}

TEST(RegexReplaceCompiler, RawByteTextMakesBytePieces) {
  std::unique_ptr<TPattern> p = testing::CompileText(u"(a)");
  std::unique_ptr<TKVEditorDataBuffered> bytes = TKVEditorDataBuffered::CreateFromAnsiString("x\xE4$1y", 0);
  ASSERT_EQ(bytes->Encoding, 0);
  TestReplaceCompiler c;
  std::unique_ptr<TPatternReplacement> r = c.CompileBuffer(p.get(), bytes.get(), 0, bytes->Size);
  EXPECT_EQ(Pieces(r.get()), "<x\xE4> $1 <y>");
}

// Matching and replacing through compiled regex and replacement together.
TEST(RegexReplaceCompiler, ReplacesThroughTheMatcher) {
  struct Case {
    const char16_t *regex, *replacement, *subject, *expected;
  } cases[] = {
      {u"(\\w+)@(\\w+)", u"$2 at $1", u"mail: joe@host!", u"mail: host at joe!"},
      {u"a(b)?", u"[$1]", u"ab a", u"[b] []"},
      {u"o", u"$`", u"foo", u"fffo"},
  };
  for (const Case& k : cases) {
    std::unique_ptr<TPattern> p = testing::CompileText(k.regex);
    TestReplaceCompiler c;
    std::unique_ptr<TPatternReplacement> r = CompileReplacement(c, p.get(), k.replacement);
    ASSERT_TRUE(r);
    TPatternMatcher m(std::move(p));
    TKVEditorDataUnicodeString source(k.subject), target;
    ReplaceAllInto(m, r.get(), &source, &target);
    EXPECT_EQ(target.Text, k.expected) << testing::U8(k.regex);
  }
}

}  // namespace
}  // namespace vtq
