// The overlay colourer: combined colours, combined runs of a synchronous and
// a background layer, and handing layer data between overlay and layer.
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "syntax/syntax_overlay.h"
#include "syntax/syntax_threaded.h"
#include "syntax_test_util.h"

namespace vtq {
namespace {

// Colours each character with its place in Alphabet (plus 1), 0 for others;
// colour i has foreground Base + i. Threaded when ThreadThreshold allows;
// a held pass waits for Go.
class TCharParser : public TSyntaxParserThreaded {
 public:
  // Builds one colour more than the alphabet has characters, because index 0 is kept for
  // characters outside it. With "ab" and base 0x100 the foregrounds run 0x100, 0x101, 0x102, and
  // 'b' is colour 2.
  TCharParser(std::u16string AAlphabet, TColor Base, int* Destroyed = nullptr)
      : Alphabet(std::move(AAlphabet)), destroyed_(Destroyed) {
    // A threshold this high keeps the short test texts on the calling thread; a test that wants a
    // background pass lowers it.
    ThreadThreshold = 1 << 30;
    for (size_t i = 0; i <= Alphabet.size(); ++i) {
      Colors.push_back(std::make_unique<TSyntaxColor>());
      Colors.back()->FGColor = Base + TColor(i);
      Colors.back()->BGColor = 0x00AA0000 + TColor(i);
    }
  }
  ~TCharParser() override {
    // The worker runs this class's ParseRange, which reads Alphabet and the events, so it has to
    // stop before those members are destroyed. Leaving this to the base destructor would be too
    // late.
    StopThread();
    if (destroyed_) ++*destroyed_;
  }
  std::u16string Alphabet;
  std::vector<std::unique_ptr<TSyntaxColor>> Colors;
  std::atomic<bool> Hold{false};
  TEvent Arrived;
  TEvent Go;

  int32_t GetColorCount() override { return int32_t(Colors.size()); }
  TSyntaxColor* GetSyntaxColors(int32_t I) override { return Colors[I].get(); }
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  void ApplyColors(const TSyntaxColors&) override {}
  // Ignores the requested range and colours the whole text, then reports that wider range back
  // through From and To.
  void ParseRange(int32_t& From, int32_t& To, int32_t, int32_t, bool, bool) override {
    // Arrived tells the test that the pass has started, and the pass then blocks on Go, so the
    // test can look at the overlay while this layer is still unfinished.
    if (Hold.load()) {
      Arrived.SetEvent();
      Go.WaitFor();
    }
    From = 0;
    To = Text->Size;
    for (int32_t P = From; P < To; P += 2) {
      const size_t At = Alphabet.find(Text->GetText(P, P + 2)[0]);
      const int32_t C = At == std::u16string::npos ? 0 : int32_t(At) + 1;
      // A run is added only where the colour changes, so neighbouring characters of one colour
      // share a run.
      if (SyntaxData->LastColor() != C) SyntaxData->AddSyntax(C, P);
    }
  }

 private:
  int* destroyed_;
};

std::string Colours(const TSyntaxData& D, const TKVEditorData& T) {
  std::string S;
  int32_t Start = 0;
  for (int32_t P = 0; P < T.Size; P += 2) S += (P ? " " : "") + std::to_string(D.GetColorAt(P, Start));
  return S;
}

TEST(SyntaxOverlay, CombinedColours) {
  TCharParser A(u"ab", 0x100), B(u"1234", 0x200);
  // Layer 0's colour 1 is its plain colour; colour 2 changes the foreground only.
  A.Colors[1]->FGColor = A.Colors[0]->FGColor;
  A.Colors[1]->BGColor = A.Colors[0]->BGColor;
  A.Colors[2]->BGColor = A.Colors[0]->BGColor;
  TSyntaxParserOverlay O;
  O.AddParser(&A);
  O.AddParser(&B);
  O.BuildColors();
  // Layer A has 3 colours and B has 5, so there are 3 * 5 combinations. The combined index is A's
  // colour plus 3 times B's: index 7 is 1 + 3 * 2.
  ASSERT_EQ(O.GetColorCount(), 15);
  // Index 7: layer-0 colour 1 with layer-1 colour 2.
  EXPECT_TRUE(O.GetSyntaxColors(7)->Equals(*B.Colors[2]));
  // Index 14 joins A's colour 2 with B's colour 4. A's foreground differs from its colour 0 and
  // wins; its background equals that of colour 0, so B's shows through.
  const TSyntaxColor& C = *O.GetSyntaxColors(2 + 3 * 4);
  EXPECT_EQ(C.FGColor, A.Colors[2]->FGColor);
  EXPECT_EQ(C.BGColor, B.Colors[4]->BGColor);
  EXPECT_TRUE(O.GetSyntaxColors(0)->Equals(*B.Colors[0]));
  TCharParser X(u"x", 0), Y(u"y", 0), Z(u"z", 0);
  O.AddParser(&X);
  O.AddParser(&Y);
  // X and Y bring the overlay to four layers, and a fifth is refused.
  EXPECT_THROW(O.AddParser(&Z), ESyntaxOverlayError);
  TSyntaxParserOverlay Empty;
  EXPECT_THROW(Empty.BuildColors(), ESyntaxOverlayError);
}

TEST(SyntaxOverlay, LineBasedOnlyWhenEveryLayerIs) {
  TCharParser A(u"a", 0), B(u"b", 0);
  TSyntaxParserOverlay O;
  O.AddParser(&A);
  O.AddParser(&B);
  A.LineBased = true;
  EXPECT_FALSE(O.IsLineBased(false));
  B.LineBased = true;
  EXPECT_TRUE(O.IsLineBased(false));
}

TEST(SyntaxOverlay, FreeWithParsersFreesTheLayers) {
  int Destroyed = 0;
  {
    auto A = std::make_unique<TCharParser>(u"a", 0, &Destroyed);
    auto B = std::make_unique<TCharParser>(u"b", 0, &Destroyed);
    auto O = std::make_unique<TSyntaxParserOverlay>();
    O->AddParser(A.get());
    O->AddParser(B.get());
    // Destroying the overlay alone leaves its layers alive; they go when A and B leave the scope.
    O.reset();
    EXPECT_EQ(Destroyed, 0);
  }
  EXPECT_EQ(Destroyed, 2);
  auto O = std::make_unique<TSyntaxParserOverlay>();
  O->AddParser(new TCharParser(u"a", 0, &Destroyed));
  O->AddParser(new TCharParser(u"b", 0, &Destroyed));
  TSyntaxParserOverlay::FreeWithParsers(std::move(O));
  EXPECT_EQ(Destroyed, 4);
}

TEST(SyntaxOverlay, ThreadedLayerJoinsWhenItHasFinished) {
  TCharParser A(u"ab", 0x100), B(u"1234", 0x200);
  // A threshold of 0 sends B's pass to its thread, while A still colours synchronously.
  B.ThreadThreshold = 0;
  TSyntaxParserOverlay O;
  O.AddParser(&A);
  O.AddParser(&B);
  O.BuildColors();
  TKVEditorDataUnicodeString Text(u"a1b2");
  auto Data = O.CreateSyntaxData();
  std::vector<std::array<int32_t, 3>> Reports;
  TEvent Reported;
  std::mutex M;
  // One pass as an editor would run it: bind data and text, stop if the range is already parsed,
  // and otherwise bracket ParseRange with BeginParse and EndParse. The callback receives the range
  // that a background layer finishes later.
  const auto Pass = [&] {
    O.Prepare(Data.get(), &Text);
    if (Data->IsRangeParsed(0, Text.Size)) return;
    Data->BeginParse(0, Text.Size,
                     [&](int32_t F, int32_t T, int32_t Arg, uint8_t) {
                       // The report can come from the layer's thread, so the lock guards Reports
                       // against the test's own reads.
                       std::lock_guard<std::mutex> G(M);
                       Reports.push_back({F, T, Arg});
                       Reported.SetEvent();
                     },
                     0);
    int32_t From = 0, To = Text.Size;
    O.ParseRange(From, To, 0, Text.Size, false, true);
    int32_t CF = 0, CT = 0;
    Data->EndParse(From, To, CF, CT);
  };
  B.Hold = true;
  Pass();
  ASSERT_TRUE(B.Arrived.WaitFor(10000));
  EXPECT_EQ(Colours(*Data, Text), "1 0 2 0");  // the other layer only
  B.Go.SetEvent();
  ASSERT_TRUE(Reported.WaitFor(10000));
  {
    std::lock_guard<std::mutex> G(M);
    EXPECT_EQ(Reports[0][0], 0);
    EXPECT_EQ(Reports[0][1], Text.Size);
    EXPECT_EQ(Reports[0][2], 1);  // the layer's index
  }
  // Waits until the worker has left before the next pass touches the same layer and data.
  B.ThreadLeft.WaitFor();
  Pass();
  // B's colours 0 1 0 2 now count three times each: '1' gives 0 + 3 * 1 = 3 and '2' gives 0 + 3 *
  // 2 = 6.
  EXPECT_EQ(Colours(*Data, Text), "1 3 2 6");

  // Switching the editor to layer B and back keeps B's colouring.
  std::unique_ptr<TSyntaxData> Owned = std::move(Data);
  std::unique_ptr<TSyntaxData> BData = B.TakeSyntaxData(Owned, &O, true);
  ASSERT_TRUE(BData);
  EXPECT_FALSE(Owned);
  EXPECT_EQ(Colours(*BData, Text), "0 1 0 2");
  std::unique_ptr<TSyntaxData> Back = O.TakeSyntaxData(BData, &B, true);
  ASSERT_TRUE(Back);
  auto* OD = dynamic_cast<TSyntaxDataOverlay*>(Back.get());
  ASSERT_TRUE(OD);
  EXPECT_EQ(Colours(*OD->Layers[1], Text), "0 1 0 2");
}

}  // namespace
}  // namespace vtq
