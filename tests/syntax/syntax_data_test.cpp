#include "syntax/syntax_data.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vtq {
namespace {

using Runs = std::vector<TSyntax>;

Runs Committed(const TSyntaxData& D) {
  Runs R;
  for (int32_t i = 0; i < D.RunCount(); ++i) R.push_back(D.GetSyntax(i));
  return R;
}

// One pass over [From, To] of a text of length Length with the given runs.
void Pass(TSyntaxData& D, int32_t Length, int32_t From, int32_t To, const Runs& R, int32_t* ChangedFrom = nullptr,
          int32_t* ChangedTo = nullptr) {
  D.BeginParse(0, Length, nullptr, 0);
  for (const TSyntax& S : R) D.AddSyntax(S.ColorIndex, S.Start);
  int32_t CF = 0;
  int32_t CT = 0;
  D.EndParse(From, To, CF, CT);
  if (ChangedFrom) *ChangedFrom = CF;
  if (ChangedTo) *ChangedTo = CT;
}

TEST(SyntaxData, NewAndReset) {
  TSyntaxData D;
  EXPECT_EQ(D.RunCount(), 0);
  EXPECT_EQ(D.ParsedFrom(), 0);
  EXPECT_EQ(D.ParsedTo(), 0);
  EXPECT_FALSE(D.EditPending());
  int32_t Start = -1;
  EXPECT_EQ(D.GetColorAt(5, Start), 0);
  EXPECT_EQ(Start, 0);
  EXPECT_EQ(D.ColorStartingAt(0), -1);
  D.Reset(-1);
  EXPECT_EQ(Committed(D), (Runs{{0, 0}}));
  EXPECT_EQ(D.ParsedFrom(), -1);
  EXPECT_EQ(D.RunCapacity(), 4096);
  D.Reset(-4);  // other values mean nothing here
  EXPECT_EQ(D.RunCount(), 1);
}

TEST(SyntaxData, RecordingEdits) {
  struct Case {
    const char* Name;
    std::function<void(TSyntaxData&)> Edits;
    int32_t From, To, Delta;
  };
  const std::vector<Case> Cases = {
      {"insert", [](TSyntaxData& D) { D.TextInserted(10, 3); }, 10, 13, 3},
      {"insert inside the window", [](TSyntaxData& D) { D.TextInserted(10, 5), D.TextInserted(12, 2); }, 10, 17, 7},
      {"insert after the window", [](TSyntaxData& D) { D.TextInserted(10, 5), D.TextInserted(40, 2); }, 10, 42, 7},
      {"insert before the window", [](TSyntaxData& D) { D.TextInserted(10, 5), D.TextInserted(2, 2); }, 2, 17, 7},
      {"delete", [](TSyntaxData& D) { D.TextDeleted(10, 4, 100); }, 10, 10, -4},
      {"delete after an insert", [](TSyntaxData& D) { D.TextInserted(10, 5), D.TextDeleted(12, 2, 100); }, 10, 13, 3},
      {"delete across the window end", [](TSyntaxData& D) { D.TextInserted(10, 5), D.TextDeleted(12, 9, 100); }, 10,
       12, -4},
      {"delete the whole text", [](TSyntaxData& D) { D.TextDeleted(0, 30, 0); }, 0, 0, -30},
      {"delete clamps the window to the text", [](TSyntaxData& D) { D.TextInserted(20, 5), D.TextDeleted(4, 21, 4); },
       4, 4, -16},
      {"replace", [](TSyntaxData& D) { D.TextReplaced(10, 4, 6, 2, 100); }, 10, 16, 2},
      {"replace inside the window", [](TSyntaxData& D) { D.TextInserted(10, 8), D.TextReplaced(11, 2, 1, -1, 100); },
       10, 17, 7},
      {"replace past the window", [](TSyntaxData& D) { D.TextInserted(10, 2), D.TextReplaced(11, 4, 1, -3, 100); }, 10,
       12, -1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSyntaxData D;
    C.Edits(D);
    EXPECT_EQ(D.EditFrom(), C.From);
    EXPECT_EQ(D.EditTo(), C.To);
    EXPECT_EQ(D.EditDelta(), C.Delta);
  }
}

TEST(SyntaxData, LookupsAcrossAPendingEdit) {
  TSyntaxData D;
  Pass(D, 30, 0, 30, {{0, 1}, {5, 2}, {20, 3}});
  EXPECT_TRUE(D.IsRangeParsed(0, 30));
  D.TextInserted(10, 3);
  int32_t Start = 0;
  EXPECT_EQ(D.GetColorAt(25, Start), 3);
  EXPECT_EQ(Start, 23);
  EXPECT_EQ(D.GetColorAt(11, Start), 2);  // inside the window: the run before it
  EXPECT_EQ(Start, 5);
  EXPECT_EQ(D.ColorStartingAt(23), 3);
  EXPECT_EQ(D.ColorStartingAt(20), -1);
  EXPECT_EQ(D.ColorStartingAt(5), 2);
  int32_t Color = -1;
  EXPECT_EQ(D.NextRunStart(14, Color), 23);
  EXPECT_EQ(Color, 3);
  EXPECT_EQ(D.NextRunStart(24, Color), -1);
  EXPECT_FALSE(D.IsRangeParsed(0, 1));  // any pending edit
  EXPECT_FALSE(D.IsRangeParsed(25, 26));
}

TEST(SyntaxData, FindRunAndExtract) {
  TSyntaxData D;
  Pass(D, 40, 0, 40, {{0, 1}, {15, 2}, {20, 3}});
  EXPECT_EQ(D.FindRun(0), 0);
  EXPECT_EQ(D.FindRun(14), 0);
  EXPECT_EQ(D.FindRun(15), 1);
  EXPECT_EQ(D.FindRun(1000), 2);
  EXPECT_EQ(D.ExtractSyntax(10, 20), (Runs{{0, 1}, {5, 2}}));
  EXPECT_EQ(D.ExtractSyntax(16, 30), (Runs{{0, 2}, {4, 3}}));
  EXPECT_EQ(D.ExtractSyntax(15, 15), (Runs{{0, 2}}));
}

TEST(SyntaxData, DeletingEverythingLeavesNothingParsed) {
  TSyntaxData D;
  Pass(D, 30, 0, 30, {{0, 1}, {5, 2}});
  D.TextDeleted(0, 30, 0);
  EXPECT_EQ(D.EditFrom(), 0);
  EXPECT_EQ(D.EditTo(), 0);
  EXPECT_EQ(D.EditDelta(), -30);
  D.BeginParse(0, 0, nullptr, 0);
  EXPECT_EQ(D.ParsedFrom(), -1);
  EXPECT_EQ(D.ParsedTo(), 0);
}

TEST(SyntaxData, EmptyPasses) {
  TSyntaxData D;
  Pass(D, 1000, 0, 1000, {{0, 1}, {300, 2}});
  int32_t CF = 0;
  int32_t CT = 0;
  Pass(D, 1000, 500, 500, {}, &CF, &CT);
  EXPECT_EQ(Committed(D), (Runs{{0, 1}, {300, 2}}));
  EXPECT_EQ(D.ParsedFrom(), 0);
  EXPECT_EQ(D.ParsedTo(), 1000);

  D.Reset(-1);
  Pass(D, 1000, 0, 1000, {{0, 1}, {300, 2}});
  D.Reset(-1);
  D.BeginParse(7, 1000, nullptr, 0);
  D.EndParse(500, 500, CF, CT);
  EXPECT_EQ(Committed(D), (Runs{{7, 0}}));
  EXPECT_EQ(D.ParsedFrom(), 500);
  EXPECT_EQ(D.ParsedTo(), 500);
}

TEST(SyntaxData, MergingPasses) {
  // The last pass run starts where the shifted next old run starts: the old
  // run stays, whatever the colours.
  TSyntaxData D;
  Pass(D, 100, 0, 100, {{0, 1}, {20, 2}, {40, 3}, {60, 4}});
  Pass(D, 100, 20, 40, {{20, 5}, {40, 6}});
  EXPECT_EQ(Committed(D), (Runs{{0, 1}, {20, 5}, {40, 3}, {60, 4}}));
  EXPECT_EQ(D.ParsedFrom(), 0);
  EXPECT_EQ(D.ParsedTo(), 100);

  // With a pending insert the kept runs shift.
  D.TextInserted(30, 5);
  Pass(D, 105, 20, 45, {{20, 7}, {45, 3}});
  EXPECT_EQ(Committed(D), (Runs{{0, 1}, {20, 7}, {45, 3}, {65, 4}}));

  // A last run at or after the text's end is dropped.
  TSyntaxData E;
  Pass(E, 50, 0, 50, {{0, 1}, {50, 2}});
  EXPECT_EQ(Committed(E), (Runs{{0, 1}}));

  // An old run that reaches past the end of a pass keeps its colour there.
  TSyntaxData G;
  Pass(G, 100, 0, 100, {{0, 1}, {20, 2}});
  Pass(G, 100, 0, 10, {{0, 3}});
  EXPECT_EQ(Committed(G), (Runs{{0, 3}, {10, 1}, {20, 2}}));

  // Extending the parsed range appends.
  TSyntaxData F;
  Pass(F, 200, 0, 100, {{0, 1}, {50, 2}});
  Pass(F, 200, 100, 200, {{100, 3}, {150, 4}});
  EXPECT_EQ(Committed(F), (Runs{{0, 1}, {50, 2}, {100, 3}, {150, 4}}));
  EXPECT_EQ(F.ParsedTo(), 200);
}

TEST(SyntaxData, ChangedRangeSkipsRunsThatStayed) {
  TSyntaxData D;
  Pass(D, 100, 0, 100, {{0, 1}, {20, 2}, {40, 3}, {60, 4}, {80, 5}});
  int32_t CF = 0;
  int32_t CT = 0;
  // A pass that repeats the old runs at its end reports only its head.
  Pass(D, 100, 20, 70, {{20, 9}, {40, 3}, {60, 4}}, &CF, &CT);
  EXPECT_EQ(CF, 20);
  EXPECT_EQ(CT, 40);
  // An edit after the pass's head: the matching head runs are skipped.
  D.TextInserted(50, 2);
  Pass(D, 102, 0, 102, {{0, 1}, {20, 9}, {40, 3}, {62, 4}, {82, 5}}, &CF, &CT);
  EXPECT_EQ(CF, 62);  // nothing but the inserted text changed
  EXPECT_EQ(CT, 62);
}

TEST(SyntaxData, InvalidateFrom) {
  TSyntaxData D;
  Pass(D, 100, 0, 100, {{0, 1}, {20, 2}, {40, 3}});
  D.InvalidateFrom(30);
  EXPECT_EQ(D.ParsedTo(), 30);
  EXPECT_EQ(Committed(D), (Runs{{0, 1}}));
  D.InvalidateFrom(50);  // after the parsed range: nothing
  EXPECT_EQ(D.ParsedTo(), 30);
  D.InvalidateFrom(5);
  EXPECT_EQ(D.RunCount(), 0);
}

TEST(SyntaxData, AdjustParseRange) {
  TSyntaxData D;
  Runs R;
  for (int32_t p = 0; p < 20000; p += 100) R.push_back({p, (p / 100) % 7});
  Pass(D, 20000, 0, 20000, R);
  struct Case {
    int32_t From, To;
    int32_t WantFrom, WantTo;
    bool Resets;
  };
  const Case Cases[] = {
      {1000, 1100, 1000, 1000, false},
      {8950, 9100, 8800, 9100, false},
      {15000, 25000, 15000, 25000, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.From);
    TSyntaxData E;
    E.Assign(D);
    Pass(E, 20000, 0, 20000, R);
    E.TextInserted(9000, 10);
    E.BeginParse(0, 20010, nullptr, 0);
    int32_t From = C.From;
    int32_t To = C.To;
    E.AdjustParseRange(From, To);
    EXPECT_EQ(From, C.WantFrom);
    EXPECT_EQ(To, C.WantTo);
    EXPECT_EQ(E.ParsedFrom() == -1, C.Resets);
  }
  // Without a pending edit a request is cut to what is not parsed yet.
  TSyntaxData F;
  Pass(F, 20000, 1000, 5000, {{1000, 1}});
  int32_t From = 3000;
  int32_t To = 8000;
  F.AdjustParseRange(From, To);
  EXPECT_EQ(From, 5000);
  EXPECT_EQ(To, 8000);
  From = 0;
  To = 2000;
  F.AdjustParseRange(From, To);
  EXPECT_EQ(From, 0);
  EXPECT_EQ(To, 1000);
  From = 6000;
  To = 7000;
  F.AdjustParseRange(From, To);  // no contact: start afresh
  EXPECT_EQ(F.ParsedFrom(), -1);
}

TEST(SyntaxData, CloneAndAssign) {
  TSyntaxData D;
  Pass(D, 100, 0, 100, {{0, 1}, {20, 2}});
  D.TextInserted(5, 1);
  auto C = D.Clone();
  EXPECT_EQ(Committed(*C), Committed(D));
  EXPECT_EQ(C->EditFrom(), 5);
  EXPECT_EQ(C->EditDelta(), 1);
  EXPECT_EQ(C->ParsedTo(), 0);  // the parsed range is not copied
  TSyntaxDataStatic S;
  EXPECT_NE(dynamic_cast<TSyntaxDataStatic*>(S.Clone().get()), nullptr);
}

TEST(SyntaxDataStatic, ProducerWritesTheRuns) {
  TSyntaxDataStatic S;
  S.AddSyntax(1, 0);
  S.AddSyntax(2, 10);
  EXPECT_EQ(S.LastColor(), 2);
  S.TextInserted(3, 4);
  S.Reset(-1);  // the producer owns the runs
  EXPECT_EQ(S.RunCount(), 2);
  S.BeginParse(0, 40, nullptr, 0);
  int32_t CF = 0;
  int32_t CT = 0;
  S.EndParse(0, 40, CF, CT);
  EXPECT_EQ(CF, 0);
  EXPECT_EQ(CT, 40);
  EXPECT_TRUE(S.IsRangeParsed(0, 40));
  EXPECT_EQ(Committed(S), (Runs{{0, 1}, {10, 2}}));

  TSyntaxDataStatic T;
  T.AddSyntax(5, 0);
  T.AppendRuns(S, 0, 2, 100);
  EXPECT_EQ(Committed(T), (Runs{{0, 5}, {100, 1}, {110, 2}}));
  T.AppendRuns(S, 1, 2, 10);  // same start: no shift
  EXPECT_EQ(Committed(T).back(), (TSyntax{10, 2}));
  T.ShiftRuns(1, -50);
  EXPECT_EQ(Committed(T), (Runs{{0, 5}, {50, 1}, {60, 2}, {-40, 2}}));
  T.Clear();
  EXPECT_EQ(T.RunCount(), 0);
  T.BeginParse(0, 10, nullptr, 0);
  T.EndParse(0, 10, CF, CT);
  EXPECT_EQ(Committed(T), (Runs{{0, 0}}));
}

TEST(SyntaxData, RunArraysGrowInBlocks) {
  TSyntaxData D;
  Runs R;
  for (int32_t p = 0; p < 5000; ++p) R.push_back({p * 2, p % 3});
  Pass(D, 10000, 0, 10000, R);
  EXPECT_EQ(D.RunCount(), 5000);
  EXPECT_EQ(D.RunCapacity(), 8192);
}

// --- A model: random edits and incremental passes of a line-based parser ---

// Colours every line by its first character (a letter gives its own colour,
// anything else 0); a line break keeps the colour of its line.
class TLineColourer {
 public:
  explicit TLineColourer(const std::string& Text) : text_(Text) {}
  static int32_t ColorOf(char C) { return C >= 'a' && C <= 'e' ? C - 'a' + 1 : 0; }
  int32_t LineStart(int32_t P) const {
    while (P > 0 && text_[P - 1] != '\n') --P;
    return P;
  }
  // Adds the runs of the lines covering [From, To), from the line start of
  // From, and always the line holding the end of a pending edit.
  void Colour(TSyntaxData& D, int32_t& From, int32_t& To) const {
    const int32_t Length = static_cast<int32_t>(text_.size());
    if (D.EditPending()) To = std::max(To, D.EditTo() + 1);
    From = LineStart(std::min(From, Length));
    int32_t P = From;
    while (P < Length && (P < To || P == From)) {
      const int32_t C = ColorOf(text_[P]);
      if (D.LastColor() != C) D.AddSyntax(C, P);
      while (P < Length && text_[P] != '\n') ++P;
      if (P < Length) ++P;
    }
    To = std::max(P, To);
    To = std::min(To, Length);
  }
  // The colour of every position from scratch.
  std::vector<int32_t> Expected() const {
    std::vector<int32_t> E(text_.size());
    int32_t Color = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
      if (i == 0 || text_[i - 1] == '\n') Color = ColorOf(text_[i]);
      E[i] = Color;
    }
    return E;
  }

 private:
  const std::string& text_;
};

TEST(SyntaxData, IncrementalPassesMatchAFreshColouring) {
  std::mt19937 Rng(1234);
  const std::string Alphabet = "abcdexy\n\n";
  auto RandomText = [&](int N) {
    std::string S;
    for (int i = 0; i < N; ++i) S += Alphabet[Rng() % Alphabet.size()];
    return S;
  };
  for (int Round = 0; Round < 200; ++Round) {
    std::string Text = RandomText(40 + Rng() % 80);
    TSyntaxData D;
    TLineColourer Colourer(Text);
    std::vector<int32_t> Shown;  // what the view shows, repainted by changed ranges
    auto RunPass = [&](int32_t From, int32_t To) {
      const int32_t Length = static_cast<int32_t>(Text.size());
      if (D.IsRangeParsed(From, To)) return;
      D.BeginParse(0, Length, nullptr, 0);
      D.AdjustParseRange(From, To);
      if (From < To) {
        Colourer.Colour(D, From, To);
      } else {
        From = To;
      }
      int32_t CF = 0;
      int32_t CT = 0;
      D.EndParse(From, To, CF, CT);
      int32_t Start = 0;
      for (int32_t p = std::max(CF, 0); p < std::min(CT, Length); ++p) Shown[p] = D.GetColorAt(p, Start);
    };
    Shown.assign(Text.size(), 0);
    RunPass(0, static_cast<int32_t>(Text.size()));
    for (int Step = 0; Step < 30; ++Step) {
      const int32_t Length = static_cast<int32_t>(Text.size());
      const int Kind = Rng() % 3;
      const int32_t P = Length ? Rng() % (Length + 1) : 0;
      std::string Inserted = RandomText(1 + Rng() % 6);
      // The view moves its shown colours with the text, as its lines do, and
      // repaints the edited text.
      if (Kind == 0 || Length == 0) {
        Text.insert(P, Inserted);
        D.TextInserted(P, static_cast<int32_t>(Inserted.size()));
        Shown.insert(Shown.begin() + P, Inserted.size(), -1);
      } else {
        const int32_t N = std::min<int32_t>(1 + Rng() % 8, Length - std::min(P, Length));
        const int32_t Q = std::min(P, Length);
        if (Kind == 1) {
          Text.erase(Q, N);
          D.TextDeleted(Q, N, static_cast<int32_t>(Text.size()));
          Shown.erase(Shown.begin() + Q, Shown.begin() + Q + N);
        } else {
          Text.replace(Q, N, Inserted);
          const int32_t M = static_cast<int32_t>(Inserted.size());
          D.TextReplaced(Q, N, M, M - N, static_cast<int32_t>(Text.size()));
          Shown.erase(Shown.begin() + Q, Shown.begin() + Q + N);
          Shown.insert(Shown.begin() + Q, M, -1);
        }
      }
      // Repaint of the edited lines happens through the changed range too.
      for (int32_t p = 0; p < static_cast<int32_t>(Text.size()); ++p) {
        if (Shown[p] == -1) Shown[p] = -2;
      }
      const int32_t NewLength = static_cast<int32_t>(Text.size());
      int32_t From = Rng() % (NewLength + 1);
      int32_t To = std::min<int32_t>(NewLength, From + Rng() % 60);
      if (Rng() % 3 == 0) {
        From = 0;
        To = NewLength;
      }
      RunPass(From, To);
      RunPass(0, NewLength);
      const std::vector<int32_t> Want = Colourer.Expected();
      int32_t Start = 0;
      for (int32_t p = 0; p < NewLength; ++p) {
        ASSERT_EQ(D.GetColorAt(p, Start), Want[p]) << "round " << Round << " step " << Step << " at " << p;
        if (Shown[p] != -2) {
          ASSERT_EQ(Shown[p], Want[p]) << "unrepainted change, round " << Round << " step " << Step << " at " << p;
        }
        Shown[p] = Want[p];
      }
    }
  }
}

}  // namespace
}  // namespace vtq
