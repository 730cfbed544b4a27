#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pattern/replacement.h"
#include "syntax/syntax_error.h"
#include "syntax/syntax_url.h"
#include "syntax/syntax_wildcards.h"
#include "syntax_test_util.h"

namespace vtq {
namespace {

using test::TColouredText;
using test::TRecordingEditor;

TEST(SyntaxParserURL, Addresses) {
  struct Case {
    const char16_t* Text;
    const char* Colours;
  };
  const Case Cases[] = {
      // An address before a full stop ends before it.
      {u"see www.a.org.", "0 0 0 0 1 1 1 1 1 1 1 1 1 0"},
      {u"x http://a/b(c)", "0 0 1 1 1 1 1 1 1 1 1 1 1 1 1"},
      // In double quotes with its quotes; an open quote runs to the line's end.
      {u"\"www.a b\"", "1 1 1 1 1 1 1 1 1"},
      {u"\"www.a b\nc", "1 1 1 1 1 1 1 1 0 0"},
      {u"'ftp://x y'z", "1 1 1 1 1 1 1 1 1 1 1 0"},
      // E-mail addresses, with "mailto:" in the same run.
      {u"mailto:a@b.org", "2 2 2 2 2 2 2 2 2 2 2 2 2 2"},
      {u"to a@b.org!", "0 0 0 2 2 2 2 2 2 2 0"},
      // Private link schemes.
      {u"vantorique:forum/x", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"},
      {u"no address", "0 0 0 0 0 0 0 0 0 0"},
  };
  for (const Case& C : Cases) {
    TSyntaxParserURL Parser;
    EXPECT_EQ(TColouredText(Parser, C.Text).Colours(), C.Colours) << Utf16ToUtf8(C.Text);
  }
}

TEST(SyntaxParserURL, ClicksAndHints) {
  TSyntaxParserURL Parser;
  std::vector<std::u16string> Urls, Mails, Hints;
  Parser.OnClickURL = [&](TKVLinearEditor*, const std::u16string& S) { Urls.push_back(S); };
  Parser.OnClickMail = [&](TKVLinearEditor*, const std::u16string& S) { Mails.push_back(S); };
  Parser.OnHintMail = [&](TKVLinearEditor*, const std::u16string& S) { Hints.push_back(S); };
  TColouredText T(Parser, u"mailto:a@b.org or www.x.com");
  TRecordingEditor E;
  EXPECT_TRUE(Parser.ClickAt(&E, 4));
  EXPECT_EQ(Mails, (std::vector<std::u16string>{u"mailto:a@b.org"}));
  EXPECT_FALSE(Parser.ClickAt(&E, 30));  // plain text
  EXPECT_TRUE(Parser.ClickAt(&E, 40));
  EXPECT_EQ(Urls, (std::vector<std::u16string>{u"www.x.com"}));
  EXPECT_TRUE(Parser.HintAt(&E, 2));
  EXPECT_EQ(Hints, (std::vector<std::u16string>{u"mailto:a@b.org"}));
  EXPECT_TRUE(Parser.HintAt(&E, 40));  // handled without an event too

  // Defaults and schemes: the hand cursor stays when a scheme is applied.
  EXPECT_EQ(Parser.ColorURL->Cursor, crHandPoint);
  EXPECT_EQ(Parser.ColorURL->Style, fsUnderline);
  EXPECT_TRUE(Parser.ColorPlain->SpellCheck);
  EXPECT_FALSE(Parser.ColorMail->SpellCheck);
  EXPECT_EQ(Parser.GetSyntaxColorNames(2), u"电子邮件地址");
  TSyntaxColors S;
  Parser.ApplyColors(S);
  EXPECT_EQ(Parser.ColorMail->FGColor, 0xE06000u);
  EXPECT_EQ(Parser.ColorMail->Cursor, crHandPoint);
  EXPECT_TRUE(Parser.IsLineBased(false));
  EXPECT_TRUE(Parser.IsLineBased(true));
}

// A handler that knows "%b%" (a placeholder object) and "%bad%" (rejected).
struct TPlaceholders {
  TPatternPlaceholder Object{u"b"};
  bool operator()(const std::u16string& P, TPatternPlaceholder*& Out) {
    if (P == u"%b%") {
      Out = &Object;
      return true;
    }
    if (P == u"%bad%") {
      Out = nullptr;
      return true;
    }
    return false;
  }
};

TEST(SyntaxParserWildcard, Masks) {
  struct Case {
    const char16_t* Text;
    const char* Colours;
  };
  const Case Cases[] = {
      {u"a*?b", "0 3 3 0"},
      {u"x[ab]y", "0 4 4 4 4 0"},
      {u"x[!a-c]", "0 4 4 4 4 4 4"},
      {u"x[]a]", "0 4 4 4 4"},
      // An unclosed class is an error from its "[" on.
      {u"a[bc", "0 2 2 2"},
      // Placeholders: accepted 3, rejected 2, unknown ordinary.
      {u"a%b%c", "0 3 3 3 0"},
      {u"%bad%", "2 2 2 2 2"},
      {u"a%x%c", "0 0 0 0 0"},
      {u"%a%b%", "0 0 3 3 3"},
  };
  TPlaceholders Handler;
  for (const Case& C : Cases) {
    TSyntaxParserWildcard Parser;
    Parser.OnGetPlaceholder = std::ref(Handler);
    EXPECT_EQ(TColouredText(Parser, C.Text).Colours(), C.Colours) << Utf16ToUtf8(C.Text);
    EXPECT_FALSE(WildcardSyntaxScanner().OnGetPlaceholder);  // detached after the pass
    EXPECT_EQ(WildcardSyntaxScanner().Text, nullptr);
  }
}

TEST(SyntaxParserWildcard, ClassPairs) {
  TSyntaxParserWildcard Parser;
  TColouredText T(Parser, u"a[bc]d");
  struct Case {
    int32_t A, B;
    int32_t Start, PartnerStart;
    uint8_t Status;
  };
  const Case Cases[] = {
      {1, 1, 1, 4, 0},   // at the "["
      {3, 3, 1, 4, 0},   // inside
      {5, 5, 1, 4, 0},   // right after "]"
      {6, 6, -1, -1, 2}, // in plain text
      {0, 0, -1, -1, 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.A);
    int32_t P1 = C.A * 2, P2 = C.B * 2, P3 = 0, P4 = 0;
    uint8_t S = 9;
    Parser.FindBrackets(true, false, false, P1, P2, P3, P4, S);
    EXPECT_EQ(P1, C.Start < 0 ? -1 : C.Start * 2);
    EXPECT_EQ(P3, C.PartnerStart < 0 ? -1 : C.PartnerStart * 2);
    EXPECT_EQ(S, C.Status);
    if (C.Start >= 0) {
      EXPECT_EQ(P2, P1 + 2);
      EXPECT_EQ(P4, P3 + 2);
    }
  }
}

TEST(SyntaxParserWildcard, ClassPairsOfNeighbouringClasses) {
  TSyntaxParserWildcard Parser;
  TColouredText T(Parser, u"[a][b]");
  ASSERT_EQ(T.Colours(), "4 4 4 4 4 4");
  // Between the two: the second class, or the first at the end of a forward selection.
  int32_t P1 = 6, P2 = 6, P3 = 0, P4 = 0;
  uint8_t S = 9;
  Parser.FindBrackets(true, false, false, P1, P2, P3, P4, S);
  EXPECT_EQ(P1, 6);
  EXPECT_EQ(P3, 10);
  P1 = 6, P2 = 0;
  Parser.FindBrackets(true, false, false, P1, P2, P3, P4, S);
  EXPECT_EQ(P1, 0);
  EXPECT_EQ(P3, 4);
}

TEST(SyntaxParserFileMaskWildcard, MaskLists) {
  struct Case {
    const char16_t* Text;
    const char* Colours;
  };
  const Case Cases[] = {
      {u"*.c;*.h", "3 0 0 5 3 0 0"},
      {u"a, b", "0 5 0 0"},
      // Inside quotes a separator stays in the mask; the quotes are 3.
      {u"\"a;b\";c", "3 0 0 0 3 5 0"},
      // Characters no file name holds, inside and outside a class.
      {u"a<b|", "0 2 0 2"},
      {u"[a>b]", "4 4 2 4 4"},
      // A line break separates masks and closes an open quote.
      {u"\"a\nb;c", "3 0 5 0 5 0"},
  };
  for (const Case& C : Cases) {
    TSyntaxParserFileMaskWildcard Parser;
    EXPECT_EQ(TColouredText(Parser, C.Text).Colours(), C.Colours) << Utf16ToUtf8(C.Text);
  }
  TSyntaxParserFileMaskWildcard Parser;
  EXPECT_EQ(Parser.GetColorCount(), 6);
  EXPECT_EQ(Parser.GetSyntaxColorNames(5), u"列表分隔符");
  EXPECT_EQ(Parser.ColorDelimiter->Style, fsBold);  // the classic scheme's list separator
  EXPECT_EQ(Parser.ColorCharClass->BGColor, 0x40C0FFu);
  TSyntaxColors General;
  Parser.ApplyColors(General);
  EXPECT_EQ(Parser.ColorDelimiter->BGColor, 0xFF8000u);  // entry 27
  EXPECT_EQ(Parser.ColorCharClass->BGColor, 0x40C0FFu);  // kept
  TSyntaxColorsRegex Regex;  // without a list separator: the delimiter stays
  Parser.ApplyColors(Regex);
  EXPECT_EQ(Parser.ColorDelimiter->BGColor, 0xFF8000u);
}

TEST(SyntaxParserFileMaskRegex, SeparatorsAreListDelimiters) {
  TSyntaxParserFileMaskRegex Parser;
  EXPECT_EQ(TColouredText(Parser, u"a+;(b)").Colours(), "0 3 16 11 0 11");
  EXPECT_EQ(Parser.GetColorCount(), 17);
  EXPECT_EQ(Parser.GetSyntaxColorNames(16), u"列表分隔符");
  EXPECT_EQ(Parser.GetSyntaxColors(16), Parser.ColorDelimiter.get());
  EXPECT_EQ(Parser.ColorDelimiter->FGColor, clWindow);
}

TEST(SyntaxParserError, MessageLines) {
  struct Case {
    const char16_t* Text;
    const char* Colours;
  };
  const Case Cases[] = {
      {u"Error 1\nERROR 2\n", "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2"},
      {u"fatal x\nWarning\nsuccess", "2 2 2 2 2 2 2 2 1 1 1 1 1 1 1 1 3 3 3 3 3 3 3"},
      {u"other\nerror", "0 0 0 0 0 0 2 2 2 2 2"},
      {u"err\r\n\r\nerror!", "0 0 0 0 0 0 0 2 2 2 2 2 2"},
      {u"Warn\nwarnings", "0 0 0 0 0 1 1 1 1 1 1 1 1"},
  };
  for (const Case& C : Cases) {
    TSyntaxParserError Parser;
    EXPECT_EQ(TColouredText(Parser, C.Text).Colours(), C.Colours) << Utf16ToUtf8(C.Text);
  }
  // A word set in upper case never matches.
  TSyntaxParserError Upper;
  Upper.ErrorString = u"ERROR";
  EXPECT_EQ(TColouredText(Upper, u"ERROR").Colours(), "0 0 0 0 0");
  // Four empty words: no run at all.
  TSyntaxParserError Empty;
  Empty.WarningString = Empty.ErrorString = Empty.FatalString = Empty.SuccessString = u"";
  TColouredText T(Empty, u"error");
  EXPECT_EQ(T.Data->RunCount(), 1);  // only the pass's starting run
  EXPECT_EQ(T.Colours(), "0 0 0 0 0");

  TSyntaxParserError Parser;
  EXPECT_EQ(Parser.ColorError->BGColor, 0x0000FFu);
  EXPECT_EQ(Parser.ColorSuccess->Style, fsBold);
  EXPECT_EQ(Parser.GetSyntaxColorNames(3), u"成功消息");
  TSyntaxColors S;
  Parser.ApplyColors(S);
  EXPECT_EQ(Parser.ColorWarning->BGColor, 0x40C0FFu);
  EXPECT_EQ(Parser.ColorSuccess->BGColor, 0x40FF40u);
  TRecordingEditor E;
  EXPECT_FALSE(Parser.ClickAt(&E, 0));
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Random edits of a text made of the given pieces, coloured incrementally as
// the editor does for the lines it shows, against a fresh colouring.
template <class Parser>
void CheckIncrementalPasses(uint32_t Seed, const std::vector<std::u16string>& Pieces) {
  std::mt19937 Rng(Seed);
  auto RandomText = [&](int N) {
    std::u16string S;
    for (int i = 0; i < N; ++i) S += Pieces[Rng() % Pieces.size()];
    return S;
  };
  Parser Fresh;
  for (int Round = 0; Round < 40; ++Round) {
    Parser P;
    TKVEditorDataUnicodeString Text(RandomText(10));
    auto Data = P.CreateSyntaxData();
    test::ColourPass(P, *Data, Text, 0, Text.Size);
    for (int Step = 0; Step < 20; ++Step) {
      std::u16string S = Text.GetAllText();
      const int32_t At = static_cast<int32_t>(Rng() % (S.size() + 1));
      const int32_t N = std::min<int32_t>(static_cast<int32_t>(Rng() % 6), static_cast<int32_t>(S.size()) - At);
      const std::u16string Inserted = Rng() % 2 ? RandomText(1) : u"";
      S.replace(At, N, Inserted);
      Text.SetText(S);
      const int32_t Length = Text.Size;
      const int32_t Bytes = static_cast<int32_t>(Inserted.size()) * 2;
      if (N == 0) {
        Data->TextInserted(At * 2, Bytes);
      } else if (Inserted.empty()) {
        Data->TextDeleted(At * 2, N * 2, Length);
      } else {
        Data->TextReplaced(At * 2, N * 2, Bytes, Bytes - N * 2, Length);
      }
      const int32_t From = static_cast<int32_t>(Rng() % (Length / 2 + 1)) * 2;
      test::ColourPass(P, *Data, Text, From, std::min(Length, From + 20));
      test::ColourPass(P, *Data, Text, 0, Length);
      TKVEditorDataUnicodeString Copy(S);
      auto Want = Fresh.CreateSyntaxData();
      test::ColourPass(Fresh, *Want, Copy, 0, Copy.Size);
      for (int32_t Pos = 0; Pos < Length; Pos += 2) {
        int32_t A = 0, B = 0;
        ASSERT_EQ(Data->GetColorAt(Pos, A), Want->GetColorAt(Pos, B))
            << "round " << Round << " step " << Step << " at " << Pos / 2 << " in " << Utf16ToUtf8(S);
      }
    }
  }
}

TEST(SyntaxParserError, IncrementalPassesMatchAFreshColouring) {
  CheckIncrementalPasses<TSyntaxParserError>(
      77, {u"error ", u"warning", u"success", u"fatal", u"x", u"\n", u"\r\n", u"\r", u"er", u"ror"});
}

TEST(SyntaxParserURL, IncrementalPassesMatchAFreshColouring) {
  CheckIncrementalPasses<TSyntaxParserURL>(
      78, {u"www.", u"a.org", u" ", u"x", u"\n", u"\r\n", u"http://", u"@b.de", u"\"", u".", u"mailto:", u"c"});
}

}  // namespace
}  // namespace vtq
