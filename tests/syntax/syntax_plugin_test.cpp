// The plug-in colourer: a descendant that colours through a custom-scheme
// colourer, its private syntax data, the questions it passes on, and the
// hand-over of syntax data between plug-in, plug-in colourers and overlays.
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "cscs_test_util.h"
#include "syntax/syntax_overlay.h"
#include "syntax_test_util.h"

namespace vtq {
namespace {

using test::TSchemeFile;
using test::TSchemeSub;

// Colours with its plug-in: plug-in colour c becomes c + 1.
class TShiftingPlugIn : public TSyntaxParserPlugIn {
 public:
  int32_t GetColorCount() override { return PlugIn() ? PlugIn()->GetColorCount() + 1 : 1; }
  TSyntaxColor* GetSyntaxColors(int32_t) override { return &Color; }
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  void ApplyColors(const TSyntaxColors&) override {}
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override {
    TSyntaxParserPlugIn::ParseRange(From, To, ATextStart, ATextEnd, Brackets, Flag);
    auto* D = dynamic_cast<TSyntaxDataPlugIn*>(SyntaxData);
    if (!D || !D->PlugInData || From >= To) return;
    const TSyntaxData& PD = *D->PlugInData;
    for (int32_t I = PD.FindRun(From); I < PD.RunCount() && PD.GetSyntax(I).Start < To; ++I) {
      const int32_t C = PD.GetSyntax(I).ColorIndex + 1;
      if (D->LastColor() != C) D->AddSyntax(C, std::max(PD.GetSyntax(I).Start, From));
    }
  }
  TSyntaxColor Color;
};

// Numbers (id 1), clickable "w+" (id 2), comments as a toggle subscheme
// (the opener id 3, the subscheme from id 4), and the plain pair "(" ")".
TSchemeFile PlugInScheme() {
  TSchemeFile S;
  S.Elements = {{.Regex = "[0-9]+", .Color = 1},
                {.Regex = "w+", .Color = 2, .Action = 4},
                {.Regex = "/\\*", .Color = 3, .Switch = 3}};
  S.Subs = {TSchemeSub{.Name = "Comment", .Color = 4, .Elements = {{.Regex = "\\*/", .Color = 3, .Switch = 1}}}};
  S.Brackets = {{"(", ")", true, 0}};
  return S;
}

// The plug-in's own colours of a text, each plus 1.
std::string Shifted(TCSCSParser& Plug, const std::u16string& Text) {
  test::TColouredText T(Plug, Text);
  std::string Out;
  int32_t Start = 0;
  for (int32_t P = 0; P < T.Text->Size; P += 2)
    Out += (P ? " " : "") + std::to_string(T.Data->GetColorAt(P, Start) + 1);
  return Out;
}

std::string Colours(const TSyntaxData& D, const TKVEditorData& T) {
  std::string S;
  int32_t Start = 0;
  for (int32_t P = 0; P < T.Size; P += 2) S += (P ? " " : "") + std::to_string(D.GetColorAt(P, Start));
  return S;
}

struct SyntaxPlugIn : ::testing::Test {
  TCSCSParser Plug;
  TShiftingPlugIn Parser;
  void SetUp() override {
    Plug.LoadSchemeLines(PlugInScheme().Lines(), u"plugin.kvcscs");
    Parser.SetPlugIn(&Plug);
  }
};

TEST_F(SyntaxPlugIn, FollowsItsPlugIn) {
  EXPECT_TRUE(Parser.SupportsBrackets);
  EXPECT_EQ(Parser.GetColorCount(), Plug.GetColorCount() + 1);
  // Line-based only when the own flags and the plug-in say so.
  Parser.LineBased = true;
  EXPECT_FALSE(Parser.IsLineBased(false));
  Plug.LineBased = true;
  EXPECT_TRUE(Parser.IsLineBased(false));
  Plug.LineBased = Parser.LineBased = false;

  auto Data = Parser.CreateSyntaxData();
  auto* D = dynamic_cast<TSyntaxDataPlugIn*>(Data.get());
  ASSERT_TRUE(D);
  ASSERT_TRUE(dynamic_cast<TCSCSSyntaxData*>(D->PlugInData.get()));
  TKVEditorDataUnicodeString T(u"12 www /* 3 */ 45");
  test::ColourPass(Parser, *Data, T, 0, T.Size);
  EXPECT_EQ(Colours(*Data, T), Shifted(Plug, T.GetAllText()));
  EXPECT_EQ(Colours(*D->PlugInData, T), test::TColouredText(Plug, T.GetAllText()).Colours());

  // Edits: the plug-in data follows through the copied edit window.
  const struct {
    int32_t Offset;
    std::u16string Insert;
  } Edits[] = {{6, u"/*"}, {0, u"7"}, {14, u"*/ w"}, {T.Size, u"(9"}};
  for (const auto& E : Edits) {
    const int32_t At = std::min(E.Offset, T.Size);
    T.InsertString(At, E.Insert);
    Data->TextInserted(At, int32_t(E.Insert.size()) * 2);
    test::ColourPass(Parser, *Data, T, At, T.Size);
    EXPECT_EQ(Colours(*Data, T), Shifted(Plug, T.GetAllText())) << Utf16ToUtf8(T.GetAllText());
  }

  // Clone carries the plug-in data; Reset(0) forgets the own runs only.
  auto Copy = Data->Clone();
  auto* C = dynamic_cast<TSyntaxDataPlugIn*>(Copy.get());
  ASSERT_TRUE(C && C->PlugInData);
  EXPECT_EQ(Colours(*C->PlugInData, T), Colours(*D->PlugInData, T));
  EXPECT_EQ(Colours(*C, T), Colours(*D, T));
  Data->Reset(0);
  EXPECT_EQ(D->ParsedFrom(), -1);
  EXPECT_NE(D->PlugInData->ParsedFrom(), -1);
  Data->Reset(-1);
  EXPECT_EQ(D->PlugInData->ParsedFrom(), -1);
}

TEST_F(SyntaxPlugIn, PassesQuestionsToThePlugIn) {
  std::vector<std::u16string> Clicked;
  Plug.OnAction = [&](TKVLinearEditor*, TCSCSAction, int32_t Start, int32_t Stop, const std::u16string& S,
                      const std::u16string&, const std::u16string&) {
    Clicked.push_back(S + u"@" + Utf8ToUtf16(std::to_string(Start) + "-" + std::to_string(Stop)));
  };
  auto Data = Parser.CreateSyntaxData();
  TKVEditorDataUnicodeString T(u"(a ww) 1");
  test::ColourPass(Parser, *Data, T, 0, T.Size);
  Parser.Prepare(Data.get(), &T);
  EXPECT_TRUE(Parser.ClickAt(nullptr, 6));
  EXPECT_FALSE(Parser.ClickAt(nullptr, 14));
  EXPECT_FALSE(Parser.HintAt(nullptr, 6));
  EXPECT_EQ(Clicked, std::vector<std::u16string>{u"ww@6-10"});
  int32_t P1 = 0, P2 = 0, P3 = -1, P4 = -1;
  uint8_t Status = 9;
  Parser.FindBrackets(true, false, false, P1, P2, P3, P4, Status);
  EXPECT_EQ((std::vector<int32_t>{P1, P2, P3, P4, Status}), (std::vector<int32_t>{0, 2, 10, 12, 0}));
  bool Opening = false;
  EXPECT_EQ(Parser.GetMatchingBracketText(0, Opening), u")");
  EXPECT_TRUE(Opening);
  std::u16string A1 = u"x", A2 = u"y";
  Parser.GetActionAt(0, A1, A2);
  EXPECT_EQ(A1, u"text one");
  EXPECT_EQ(A2, u"text two");
  // Without a plug-in nothing answers.
  TShiftingPlugIn Lone;
  auto LoneData = Lone.CreateSyntaxData();
  Lone.Prepare(LoneData.get(), &T);
  EXPECT_FALSE(Lone.ClickAt(nullptr, 6));
  P1 = 0;
  Lone.FindBrackets(true, false, false, P1, P2, P3, P4, Status);
  EXPECT_EQ(P1, -1);
}

TEST_F(SyntaxPlugIn, TakesOverSyntaxData) {
  TKVEditorDataUnicodeString T(u"1 /* 2 */ www");
  const std::string PlugColours = test::TColouredText(Plug, T.GetAllText()).Colours();
  // The editor switches from the plug-in to the plug-in colourer: the
  // plug-in's data becomes the plug-in data, coloured as it was.
  std::unique_ptr<TSyntaxData> Old = test::TColouredText(Plug, T.GetAllText()).Data;
  TSyntaxData* Kept = Old.get();
  std::unique_ptr<TSyntaxData> New = Parser.TakeSyntaxData(Old, &Plug, true);
  auto* D = dynamic_cast<TSyntaxDataPlugIn*>(New.get());
  ASSERT_TRUE(D);
  EXPECT_EQ(D->PlugInData.get(), Kept);
  EXPECT_EQ(Colours(*D->PlugInData, T), PlugColours);

  // Another plug-in colourer over the same plug-in takes the plug-in data.
  TShiftingPlugIn Peer;
  Peer.SetPlugIn(&Plug);
  std::unique_ptr<TSyntaxData> PeerData = Peer.TakeSyntaxData(New, &Parser, true);
  auto* PD = dynamic_cast<TSyntaxDataPlugIn*>(PeerData.get());
  ASSERT_TRUE(PD);
  EXPECT_EQ(PD->PlugInData.get(), Kept);
  EXPECT_FALSE(New);
  // An unrelated parser's data is freed when asked to, and nothing comes back.
  TCSCSParser Other;
  std::unique_ptr<TSyntaxData> OtherData = Other.CreateSyntaxData();
  EXPECT_FALSE(Parser.TakeSyntaxData(OtherData, &Other, true));
  EXPECT_FALSE(OtherData);

  // Back to the plug-in itself.
  std::unique_ptr<TSyntaxData> Back = Plug.TakeSyntaxData(PeerData, &Peer, true);
  EXPECT_EQ(Back.get(), Kept);

  // An overlay whose second layer is the plug-in: the plug-in colourer takes
  // that layer's data, wrapped.
  TCSCSParser Plain;
  TSyntaxParserOverlay O;
  O.AddParser(&Plain);
  O.AddParser(&Plug);
  std::unique_ptr<TSyntaxData> OData = O.TakeSyntaxData(Back, &Plug, true);
  auto* OD = dynamic_cast<TSyntaxDataOverlay*>(OData.get());
  ASSERT_TRUE(OD);
  EXPECT_EQ(OD->Layers[1].get(), Kept);
  std::unique_ptr<TSyntaxData> FromOverlay = Parser.TakeSyntaxData(OData, &O, true);
  D = dynamic_cast<TSyntaxDataPlugIn*>(FromOverlay.get());
  ASSERT_TRUE(D);
  EXPECT_EQ(D->PlugInData.get(), Kept);
  EXPECT_FALSE(OData);

  // An overlay with the plug-in colourer as a layer takes the plug-in
  // colourer's data unchanged, and the plug-in's data wrapped.
  TSyntaxParserOverlay O2;
  O2.AddParser(&Plain);
  O2.AddParser(&Parser);
  TSyntaxData* Wrapper = FromOverlay.get();
  std::unique_ptr<TSyntaxData> O2Data = O2.TakeSyntaxData(FromOverlay, &Parser, true);
  auto* O2D = dynamic_cast<TSyntaxDataOverlay*>(O2Data.get());
  ASSERT_TRUE(O2D);
  EXPECT_EQ(O2D->Layers[1].get(), Wrapper);
  std::unique_ptr<TSyntaxData> Fresh = test::TColouredText(Plug, T.GetAllText()).Data;
  TSyntaxData* FreshKept = Fresh.get();
  std::unique_ptr<TSyntaxData> O3Data = O2.TakeSyntaxData(Fresh, &Plug, true);
  auto* O3D = dynamic_cast<TSyntaxDataOverlay*>(O3Data.get());
  ASSERT_TRUE(O3D);
  auto* Layer = dynamic_cast<TSyntaxDataPlugIn*>(O3D->Layers[1].get());
  ASSERT_TRUE(Layer);
  EXPECT_EQ(Layer->PlugInData.get(), FreshKept);
  // And the plug-in takes its data back out of the plug-in colourer's layer.
  std::unique_ptr<TSyntaxData> Out = Plug.TakeSyntaxData(O3Data, &O2, true);
  EXPECT_EQ(Out.get(), FreshKept);
}

}  // namespace
}  // namespace vtq
