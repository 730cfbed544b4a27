// The colouring of a library entry's summary: header, regex and replacement
// pieces, group checks bound for one pass, brackets inside each piece.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/vanto_action.h"
#include "data/vanto_flavor.h"
#include "platform/utf.h"
#include "syntax/syntax_regex_library.h"
#include "syntax/syntax_test_util.h"

using namespace vtq;
using namespace vtq::test;

namespace {

constexpr int32_t kHeader = 5;
constexpr int32_t kError = 2;

// A library entry and the parser wired to it, as the main window wires it.
struct TLibraryFixture {
  std::unique_ptr<TVantoAction> Entry;
  TSyntaxParserRegexLibrary Parser;

  explicit TLibraryFixture(const char16_t* Preset, TRegexPurpose Purpose, const std::u16string& Regex,
                           const std::u16string& Replace = u"") {
    Entry = std::make_unique<TVantoAction>();
    Entry->SetFlavor(TVantoFlavor::FindBuiltIn(Preset));
    Entry->SetPurpose(Purpose);
    Entry->Regex = Regex;
    Entry->Replace = Replace;
    Parser.OnEntryFlavor = [this](TRegexFlavor& F, std::u16string& D) {
      F = Entry->Flavor.RegexFlavor;
      D = Entry->Flavor.Caption;
    };
    Parser.OnEntryReplaceFlavor = [this](TRegexReplaceFlavor& F, std::u16string& D) {
      F = Entry->Flavor.ReplaceFlavor;
      D = Entry->Flavor.Caption;
    };
    Parser.OnOptions = [this](TRegexOptions* O) { O->Assign(*Entry->Options); };
  }
  std::u16string Summary() const { return Entry->GetSummary(); }
};

// Byte offset of a character index in a UTF-16 text.
int32_t At(size_t Index) { return static_cast<int32_t>(Index * 2); }

// The colour of every character, as one string of colour letters (a = 0).
std::string ColourLetters(const TColouredText& T) {
  std::string Out;
  int32_t Start = 0;
  for (int32_t P = 0; P < T.Text->Size; P += 2) Out += static_cast<char>('a' + T.Data->GetColorAt(P, Start));
  return Out;
}

}  // namespace

TEST(LibraryColoring, PiecesOfASummary) {
  TLibraryFixture F(u"perl522", rpReplace, u"(a)b", u"$1x");
  const std::u16string S = F.Summary();
  TColouredText T(F.Parser, S);
  ASSERT_GE(T.Data->RunCount(), 1);
  EXPECT_EQ(T.Data->GetSyntax(0).Start, 0);
  EXPECT_EQ(T.Data->GetSyntax(0).ColorIndex, kHeader);
  const size_t crlf = S.find(u"\r\n");
  const size_t ff = S.find(u'\f');
  const std::string c = ColourLetters(T);
  // The header and its line break are comment-coloured; regex and replacement are not.
  EXPECT_EQ(c.substr(0, crlf + 2), std::string(crlf + 2, 'a' + kHeader));
  EXPECT_NE(c[crlf + 2], 'a' + kHeader) << c;
  EXPECT_NE(c[ff + 1], 'a' + kHeader) << c;
  // Each piece keeps the colours its own colourer gives it.
  auto* D = dynamic_cast<TSyntaxDataRegexLibrary*>(T.Data.get());
  ASSERT_TRUE(D);
  EXPECT_EQ(D->RegexStart, At(crlf + 2));
  EXPECT_EQ(D->ReplaceStart, At(ff + 1));
  int32_t Start = 0;
  EXPECT_EQ(D->RegexData->GetColorAt(At(crlf + 2), Start), T.Data->GetColorAt(At(crlf + 2), Start));
  EXPECT_EQ(D->ReplaceData->GetColorAt(At(ff + 1), Start), T.Data->GetColorAt(At(ff + 1), Start));
  // The checks were bound for the pass only.
  EXPECT_FALSE(F.Parser.ReplaceParser->OnCheckBackRef);
  EXPECT_FALSE(F.Parser.ReplaceParser->OnCheckBackRefCanNonParticipating);
}

TEST(LibraryColoring, TextsThatStayInTheHeaderColour) {
  TSyntaxParserRegexLibrary Parser;
  for (const std::u16string& S : {std::u16string(u"Perl 5.22; 比赛:"), std::u16string(u"\r\nabc"),
                                 std::u16string(u"Perl 5.22; 比赛:\r\n"), std::u16string(u"")}) {
    TColouredText T(Parser, S);
    const std::string c = ColourLetters(T);
    EXPECT_EQ(c, std::string(S.size(), 'a' + kHeader)) << Utf16ToUtf8(S);
    auto* D = dynamic_cast<TSyntaxDataRegexLibrary*>(T.Data.get());
    EXPECT_EQ(D->RegexStart, -1);
    EXPECT_EQ(D->ReplaceStart, -1);
  }
}

TEST(LibraryColoring, MatchEmptyReplacementAndEmptyRegex) {
  // A match action has no form feed: the regex runs to the end.
  TLibraryFixture Match(u"perl522", rpMatch, u"a\\f");
  TColouredText M(Match.Parser, Match.Summary());
  auto* DM = dynamic_cast<TSyntaxDataRegexLibrary*>(M.Data.get());
  EXPECT_GE(DM->RegexStart, 0);
  EXPECT_EQ(DM->ReplaceStart, -1);

  // An empty replacement: the form feed ends the text, nothing is coloured after it.
  TLibraryFixture Empty(u"perl522", rpReplace, u"a", u"");
  const std::u16string ES = Empty.Summary();
  ASSERT_EQ(ES.back(), u'\f');
  TColouredText E(Empty.Parser, ES);
  auto* DE = dynamic_cast<TSyntaxDataRegexLibrary*>(E.Data.get());
  EXPECT_GE(DE->RegexStart, 0);
  EXPECT_EQ(DE->ReplaceStart, -1);

  // An empty regex with a replacement: the replacement is coloured with no
  // group check bound, so a reference is not flagged against a missing tree.
  TLibraryFixture NoRegex(u"perl522", rpReplace, u"", u"$1");
  int Checks = 0;
  NoRegex.Parser.ReplaceParser->OnTree = [&](TObject*, TRegexTree*) {
    if (NoRegex.Parser.ReplaceParser->OnCheckBackRef) ++Checks;
  };
  TColouredText N(NoRegex.Parser, NoRegex.Summary());
  auto* DN = dynamic_cast<TSyntaxDataRegexLibrary*>(N.Data.get());
  EXPECT_EQ(DN->RegexStart, -1);
  EXPECT_GE(DN->ReplaceStart, 0);
  EXPECT_EQ(Checks, 0);
}

TEST(LibraryColoring, ReferenceToAMissingGroupIsAnError) {
  TLibraryFixture Good(u"perl522", rpReplace, u"(a)", u"$1");
  TLibraryFixture Bad(u"perl522", rpReplace, u"(a)", u"$2");
  TColouredText G(Good.Parser, Good.Summary());
  TColouredText B(Bad.Parser, Bad.Summary());
  const size_t ff = Good.Summary().find(u'\f');
  int32_t Start = 0;
  EXPECT_NE(G.Data->GetColorAt(At(ff + 1), Start), kError);
  EXPECT_EQ(B.Data->GetColorAt(At(ff + 1), Start), kError);
}

TEST(LibraryColoring, BracketsStayInTheirPiece) {
  TLibraryFixture F(u"perl522", rpReplace, u"(a)(b)", u"(x)");
  const std::u16string S = F.Summary();
  TColouredText T(F.Parser, S);
  F.Parser.Prepare(T.Data.get(), T.Text.get());
  auto Find = [&](size_t Index) {
    int32_t P1 = At(Index), P2 = At(Index), P3 = 0, P4 = 0;
    uint8_t Status = 9;
    F.Parser.FindBrackets(true, false, false, P1, P2, P3, P4, Status);
    return std::make_pair(P1, P3);
  };
  // In the header: nothing.
  EXPECT_EQ(Find(1), std::make_pair(-1, -1));
  // On the regex's first parenthesis: its partner in the regex.
  const size_t r = S.find(u"\r\n") + 2;
  EXPECT_EQ(Find(r), std::make_pair(At(r), At(r + 2)));
  // In the replacement its own colourer answers: its parentheses are
  // literal text, and the regex's pairs are not found from there.
  const size_t f = S.find(u'\f') + 1;
  EXPECT_EQ(Find(f), std::make_pair(-1, -1));
  EXPECT_EQ(Find(S.size() - 1), std::make_pair(-1, -1));
}

TEST(LibraryColoring, OnlyAFullResetClears) {
  TLibraryFixture F(u"perl522", rpReplace, u"(a)", u"$1");
  TColouredText T(F.Parser, F.Summary());
  auto* D = dynamic_cast<TSyntaxDataRegexLibrary*>(T.Data.get());
  const int32_t Runs = D->RunCount();
  const int32_t RegexRuns = D->RegexData->RunCount();
  D->Reset(4);
  D->Reset(-4);
  EXPECT_EQ(D->RunCount(), Runs);
  EXPECT_EQ(D->RegexData->RunCount(), RegexRuns);
  D->Reset(-1);
  EXPECT_EQ(D->RunCount(), 1);
  EXPECT_EQ(D->RegexData->RunCount(), 1);
  EXPECT_EQ(D->ReplaceData->RunCount(), 1);
  EXPECT_EQ(D->RegexStart, -1);
}
