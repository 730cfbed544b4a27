/*
 * Checks what colourers have in common, whatever text they colour: runs supplied from outside,
 * line-based answers, the Prepare hook, handing over syntax data, colour export and byte offsets.
 * A pass binds a parser to a syntax data object and a text, and the resulting runs are then read
 * back by byte offset. The parsers are plain objects configured through public fields and
 * handlers, which have to be set before the pass that uses them.
 */
#include "syntax/syntax_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "buffer/block_store.h"
#include "pattern/replacement.h"
#include "syntax/syntax_regex.h"
#include "syntax/syntax_regex_flavors.h"
#include "syntax/syntax_wildcards.h"
#include "syntax_test_util.h"

namespace vtq {
namespace {

// A producer's parser: the colours are its own, the runs the producer's.
class TProducerParser : public TSyntaxParserStatic {
 public:
  TSyntaxColor Plain;
  int32_t GetColorCount() override { return 1; }
  TSyntaxColor* GetSyntaxColors(int32_t) override { return &Plain; }
  std::u16string GetSyntaxColorNames(int32_t) override { return u"x"; }
  // Takes entry 0 of the scheme, so applying a scheme overwrites whatever the test has put into
  // Plain.
  void ApplyColors(const TSyntaxColors& Scheme) override { Plain.AssignColors(*Scheme.GetColors(0)); }
};

TEST(SyntaxParserStatic, ProducerRunsStand) {
  TProducerParser Parser;
  auto Data = Parser.CreateSyntaxData();
  auto* Static = dynamic_cast<TSyntaxDataStatic*>(Data.get());
  ASSERT_NE(Static, nullptr);
  // The runs are added before the pass, and the pass must mark the range as parsed without
  // replacing them. Byte 6 is the 'd' of "abcdef" and lies in the run that starts at byte 4, hence
  // colour 3.
  Static->AddSyntax(0, 0);
  Static->AddSyntax(3, 4);
  TKVEditorDataUnicodeString Text(u"abcdef");
  test::ColourPass(Parser, *Data, Text, 0, Text.Size);
  EXPECT_TRUE(Data->IsRangeParsed(0, Text.Size));
  int32_t Start = 0;
  EXPECT_EQ(Data->GetColorAt(6, Start), 3);
  EXPECT_FALSE(Parser.IsLineBased(false));
  // The base reports no brackets and no actions.
  int32_t P1 = 5, P2 = 5, P3 = 5, P4 = 5;
  uint8_t S = 0;
  Parser.FindBrackets(true, true, false, P1, P2, P3, P4, S);
  EXPECT_EQ(P1, -1);
  EXPECT_EQ(P3, -1);
  std::u16string A1 = u"x", A2 = u"y";
  Parser.GetActionAt(0, A1, A2);
  EXPECT_TRUE(A1.empty() && A2.empty());
  Parser.Plain.FGColor = 1;
  Parser.SetDefaultColors();  // a fresh base scheme
  EXPECT_EQ(Parser.Plain.FGColor, clDefault);
}

TEST(SyntaxParser, LineBasedAndPrepare) {
  TSyntaxParserRegex Parser;
  Parser.LineBased = false;
  Parser.LineBasedBrackets = true;
  EXPECT_TRUE(Parser.IsLineBased(true));  // the regex colourer supports brackets
  EXPECT_FALSE(Parser.IsLineBased(false));
  TSyntaxParserPlaceholders Plain;
  Plain.LineBasedBrackets = true;
  EXPECT_FALSE(Plain.IsLineBased(true));  // no bracket support: the normal answer
  TSyntaxData* SeenData = nullptr;
  Plain.OnPrepare = [&](TSyntaxData* D, TKVEditorData*) { SeenData = D; };
  TSyntaxData D;
  // Prepare both calls the handler and binds the data to the parser; a null text is accepted here.
  Plain.Prepare(&D, nullptr);
  EXPECT_EQ(SeenData, &D);
  EXPECT_EQ(Plain.SyntaxData, &D);
}

TEST(SyntaxParser, TakeSyntaxDataFromAnUnrelatedParser) {
  // Both parsers are of one class, yet no data passes between them: a shared class alone does not
  // make data transferable. The last argument decides whether the refused data is freed.
  TSyntaxParserRegex Old, New;
  std::unique_ptr<TSyntaxData> Data = Old.CreateSyntaxData();
  EXPECT_EQ(New.TakeSyntaxData(Data, &Old, false), nullptr);
  EXPECT_NE(Data, nullptr);  // kept: not freed, nothing taken
  EXPECT_EQ(New.TakeSyntaxData(Data, &Old, true), nullptr);
  EXPECT_EQ(Data, nullptr);
}

TEST(SyntaxParser, ExportColors) {
  TSyntaxParserRegex Parser;
  Parser.ColorPlain->FGColor = 0x111111;
  Parser.ColorPlain->Style = fsItalic;
  // Export compares each colour with the plain one. This foreground equals ColorPlain's, so it
  // leaves as clDefault, and plain text's own foreground does too.
  Parser.ColorError->FGColor = 0x111111;  // as plain text: default
  Parser.ColorError->BGColor = clWindow;  // a system colour: resolved
  Parser.ColorSpecial->Cursor = crHandPoint;
  // Resolves system colours for the export. Only clWindow is expected, and a different system
  // colour would show up as 0.
  auto E = Parser.GetExportColors([](TColor C) { return C == clWindow ? 0xABCDEFu : 0u; });
  ASSERT_EQ(E.size(), 16u);
  EXPECT_EQ(E[0]->FGColor, clDefault);
  EXPECT_EQ(E[0]->Style, fsItalic);
  EXPECT_EQ(E[2]->FGColor, clDefault);
  EXPECT_EQ(E[2]->BGColor, 0xABCDEFu);
  EXPECT_EQ(E[3]->BGColor, 0xFFC080u);
  // The hand cursor set on ColorSpecial is not exported.
  EXPECT_EQ(E[3]->Cursor, 0);
}

TEST(SyntaxParserRegexFlavored, OptionsAreRestrictedAfterTheOwnerSetsThem) {
  TSyntaxParserRegexFlavored Parser;
  Parser.OnFlavor = [](TRegexFlavor& F, std::u16string&) { F = rfJavaScriptChrome; };
  // The handler asks for free-spacing, but the restriction to the flavor runs after it and clears
  // the option again. The space in "a b" is therefore coloured 0, like any literal.
  Parser.OnOptions = [](TRegexOptions* O) { O->FreeSpacing = true; };
  test::TColouredText T(Parser, u"a b");
  auto& D = dynamic_cast<TSyntaxDataRegex&>(*T.Data);
  EXPECT_FALSE(D.Tree->Options->FreeSpacing);  // the flavor has no free-spacing
  EXPECT_EQ(T.Colours(), "0 0 0");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Runs follow byte offsets in any encoding: a UTF-8 block store here.
TEST(SyntaxParser, ByteOffsetsOfAUtf8Text) {
  struct Case {
    // A factory, because each case needs a different parser class, and one of them a handler as
    // well.
    std::function<std::unique_ptr<TSyntaxParser>()> Make;
    const char16_t* Text;
    std::vector<std::pair<int32_t, int32_t>> ColourAt;  // byte offset, colour
  };
  // Declared outside the cases because the placeholder handler hands out its address during the
  // passes below.
  TPatternPlaceholder Object(u"b");
  // Each é takes two bytes. In the first text the group closes at byte 3 and the escape begins at
  // byte 4; in the second the placeholder covers bytes 2 to 4, so the last é starts at 5.
  const Case Cases[] = {
      {[] { return std::make_unique<TSyntaxParserRegex>(); }, u"(é)\\.", {{0, 11}, {1, 0}, {2, 0}, {3, 11}, {4, 4}}},
      {[&] {
         auto P = std::make_unique<TSyntaxParserPlaceholders>();
         P->OnGetPlaceholder = [&](const std::u16string& S, TPatternPlaceholder*& Out) {
           Out = &Object;
           return S == u"%b%";
         };
         return P;
       },
       u"é%b%é", {{0, 0}, {2, 3}, {4, 3}, {5, 0}}},
      {[] { return std::make_unique<TSyntaxParserWildcard>(); }, u"é*[é]", {{0, 0}, {2, 3}, {3, 4}, {6, 4}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Text));
    auto Parser = C.Make();
    auto Text = TKVEditorDataBuffered::CreateFromString(C.Text, encUtf8);
    auto Data = Parser->CreateSyntaxData();
    // Size counts bytes of the encoded text, so this range covers all of it.
    test::ColourPass(*Parser, *Data, *Text, 0, Text->Size);
    for (const auto& [At, Colour] : C.ColourAt) {
      int32_t Start = 0;
      EXPECT_EQ(Data->GetColorAt(At, Start), Colour) << At;
    }
  }
}

}  // namespace
}  // namespace vtq
