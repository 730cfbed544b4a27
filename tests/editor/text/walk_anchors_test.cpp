// Positions on long lines answered from the remembered points of earlier
// walks equal the answers of a walk from the line's start, before and after
// edits and setting changes.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/text/char_cells.h"
#include "editor/text/text_walk_anchors.h"
#include "text_editor_fixture.h"
#include "walk_probe.h"

namespace vtq::test {
namespace {

// A small deterministic generator.
struct TRandom {
  uint32_t State;
  uint32_t Next(uint32_t Bound) {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) % Bound;
  }
};

// Short lines ended by every line-break kind, then one line of Length
// characters mixing letters of two widths, spaces, tabs, combining marks,
// surrogate pairs and wide characters, then a last short line.
std::u16string GeneratedText(int Length, uint32_t Seed) {
  static const char16_t* const kBreaks[] = {u"\r\n", u"\n", u"\r", u"\x0B", u"\x0C", u"\x85", u"\x2028", u"\x2029"};
  std::u16string s;
  for (const char16_t* b : kBreaks) s += std::u16string(u"ab\ti ") + b;
  TRandom r{Seed};
  for (int i = 0; i < Length; ++i) {
    switch (r.Next(12)) {
      case 0: s += u'\t'; break;
      case 1: s += u' '; break;
      case 2: s += u"e\u0301"; break;           // a letter and its mark
      case 3: s += u"\U0001F600"; break;        // a surrogate pair
      case 4: s += u'\u4E2D'; break;            // wide
      case 5: s += u'i'; break;
      case 6: s += u"\u0301"; break;            // a mark alone
      default: s += static_cast<char16_t>(u'a' + r.Next(26)); break;
    }
  }
  s += u"\nend";
  return s;
}

class WalkAnchorsTest : public TextEditorTest {
 protected:
  void ExpectWarmEqualsCold(const char* Step) { test::ExpectWarmEqualsCold(*ed_, Step); }
  int32_t LongLine() { return LongestLine(*ed_); }
};

TEST_F(WalkAnchorsTest, RememberedPointsAnswerAsAWalkFromTheLineStart) {
  for (EncodingId encoding : {kUtf8, kUtf16}) {
    SCOPED_TRACE(encoding);
    Make<TKVEditorText, TFixedWidthView>(GeneratedText(5000, 3), encoding);
    ed_->SetTabSize(4);
    ExpectWarmEqualsCold("fresh");
    if (encoding == kUtf8) {
      // Bytes that decode to no character, in the long line.
      int32_t s, e;
      ed_->LineBounds(LongLine(), avMain, s, e);
      data_->InsertBytes(s + (e - s) / 2, TBytes{0xFF, 0xC3, 0x28, 0xE2, 0x82});
      ExpectWarmEqualsCold("invalid bytes");
    }
    struct TEdit {
      const char* Name;
      double At;  // where in the long line, as a share of its length; < 0: on the first line
      int32_t Delete;
      std::u16string Insert;
    };
    const TEdit edits[] = {
        {"a letter near the end", 0.97, 0, u"x"},
        {"a mark that joins the letter before", 0.5, 0, u"\u0301"},
        {"a tab early on", 0.1, 0, u"\t"},
        {"a wide character and a pair", 0.7, 0, u"\u4E2D\U0001F600"},
        {"a deletion in the middle", 0.45, 40, u""},
        {"a letter on the first line", -1, 0, u"www"},
        {"a deletion on the first line", -1, 2, u""},
        {"a line break that splits the line", 0.8, 0, u"\r\n"},
    };
    for (const TEdit& edit : edits) {
      int32_t s, e;
      ed_->LineBounds(LongLine(), avMain, s, e);
      const int32_t at = edit.At < 0 ? 1 : ed_->AlignOffset(s + static_cast<int32_t>((e - s) * edit.At), false);
      if (edit.Delete > 0) data_->Delete(at, ed_->AlignOffset(at + edit.Delete * Unit(), false));
      if (!edit.Insert.empty()) data_->InsertString(at, edit.Insert);
      ExpectWarmEqualsCold(edit.Name);
    }
  }
}

// Answers at every Step-th character start of the longest line (not inside
// a pair; a mark only WithMarks): its column, its x and the column a hit
// just right of it finds.
struct TLineAnswers {
  std::vector<int32_t> Columns, Xs, Hits;
};

TLineAnswers AnswersAtCharacters(TKVEditorText& E, TKVEditorData& Data, int Step, bool WithMarks = false) {
  const int32_t line = LongestLine(E);
  int32_t s, e;
  E.LineBounds(line, avMain, s, e);
  TLineAnswers a;
  PosKVEdit p = Data.PosAt(s);
  int32_t units = 0;
  char16_t previous = 0;
  while (p.Offset <= e) {
    const int32_t o = p.Offset;
    PosKVEdit q = p;
    const char16_t c = o < e ? Data.NextChar(q) : 0;
    const bool start = (WithMarks || !IsMarkChar(c)) && !IsLowSurrogateUnit(c) && !IsHighSurrogateUnit(previous);
    previous = c;
    if (start && units++ % Step == 0) {
      a.Columns.push_back(E.ColumnOfOffset(o, line, false, avMain));
      int32_t x = 0;
      E.ColumnAtOffset(line, o, s, e, 0, false, avMain, &x);
      a.Xs.push_back(x);
      std::unique_ptr<TTextCaretPos> hit;
      if (E.FindPositionInLine(nullptr, hit, avMain, x + 3, line, false, false)) a.Hits.push_back(hit->Column);
    }
    if (p.Offset >= e) break;
    Data.NextChar(p);
  }
  return a;
}

// A long line of runs of printable ASCII of every length up to 40 between
// other characters: letters of two and three bytes in UTF-8, a letter with a
// mark, a tab, a space, a control, DEL and (with Wide) wide characters and
// surrogate pairs, so that the characters fall at every place of a block of
// sixteen bytes.
std::u16string RunsBetweenOthers(int Count, uint32_t Seed, bool Wide) {
  static const char16_t* const kOthers[] = {u"\u00E9", u"\u20AC", u"e\u0301", u"\t", u" ", u"\x01", u"\x7F",
                                            u"\u00E9\u20AC", u"\u0301"};
  static const char16_t* const kWide[] = {u"\u4E2D", u"\U0001F600", u"\u4E2D\u0301"};
  std::u16string s = u"first\n";
  TRandom r{Seed};
  for (int i = 0; i < Count; ++i) {
    const uint32_t length = r.Next(41);
    for (uint32_t k = 0; k < length; ++k) s += static_cast<char16_t>(u'!' + r.Next(94));
    s += Wide && r.Next(4) == 0 ? kWide[r.Next(std::size(kWide))] : kOthers[r.Next(std::size(kOthers))];
  }
  s += u"\nlast";
  return s;
}

// Stores whose bytes the walk reads in runs (UTF-8, and single-byte code pages
// that read bytes below 80 as ASCII) answer as the character walk over a
// UTF-16 store of the same text, in the cell and the proportional layout.
TEST_F(WalkAnchorsTest, RunsOfBytesAnswerAsTheCharacterWalkInEveryEncoding) {
  constexpr EncodingId kWin1252 = 10, kWin1258 = 16;  // U+0301 is a byte of its own in 1258
  for (bool wide : {false, true}) {
    const std::u16string text = RunsBetweenOthers(1000, wide ? 17 : 13, wide);
    std::vector<EncodingId> encodings{kUtf8};
    if (!wide) encodings.insert(encodings.end(), {kWin1252, kWin1258});
    for (TKVEditorTextLayout layout : {tlLTRMono, tlLTR}) {
      SCOPED_TRACE(layout);
      Make<TKVEditorText, TFixedWidthView>(text, kUtf16);
      ed_->SetTextLayout(layout, false, nullptr);
      ed_->SetTabSize(5);
      const TLineAnswers chars = AnswersAtCharacters(*ed_, *data_, 5, true);
      ASSERT_GT(chars.Columns.size(), 2500u);
      for (EncodingId encoding : encodings) {
        SCOPED_TRACE(encoding);
        std::u16string stored = text;
        if (encoding == kWin1252) {  // no U+0301 in 1252
          stored.erase(std::remove(stored.begin(), stored.end(), u'\u0301'), stored.end());
        }
        Make<TKVEditorText, TFixedWidthView>(stored, encoding);
        ASSERT_EQ(data_->GetAllText(), stored);
        ed_->SetTextLayout(layout, false, nullptr);
        ed_->SetTabSize(5);
        const TLineAnswers bytes = AnswersAtCharacters(*ed_, *data_, 5, true);
        TLineAnswers reference = chars;
        if (stored != text) {
          Make<TKVEditorText, TFixedWidthView>(stored, kUtf16);
          ed_->SetTextLayout(layout, false, nullptr);
          ed_->SetTabSize(5);
          reference = AnswersAtCharacters(*ed_, *data_, 5, true);
        }
        EXPECT_EQ(bytes.Columns, reference.Columns);
        EXPECT_EQ(bytes.Xs, reference.Xs);
        EXPECT_EQ(bytes.Hits, reference.Hits);
      }
    }
  }
}

// A UTF-8 store's runs of plain characters are decoded from its bytes; a
// UTF-16 store of the same text is walked character by character. In the cell and the
// proportional layout columns, caret x and hits agree at the characters of the
// long line, with marks, pairs, wide characters, tabs, spaces and ASCII runs
// longer than a block; with a tab size, with tab stops and with spaces and
// tabs shown (the tab marks' overhangs).
TEST_F(WalkAnchorsTest, ByteRunsOfAUtf8StoreAnswerAsTheCharacterWalk) {
  std::u16string text = GeneratedText(3000, 5);
  const size_t at = text.rfind(u"\nend") - 500;  // into the long line
  text.insert(at, std::u16string(70000, u'q') + u"\t" + std::u16string(3000, u' ') + u"x\u0301");
  struct TTabs {
    const char* Name;
    std::function<void(TKVEditorText&)> Set;
  };
  const TTabs tabs[] = {
      {"tab size 4", [](TKVEditorText& E) { E.SetTabSize(4); }},
      {"tab stops", [](TKVEditorText& E) { E.SetTabStops(TIntegerDynArray{5, 9, 30}); }},
      {"spaces shown", [](TKVEditorText& E) {
         E.SetTabSize(3);
         E.SetShowSpaces(true);
       }},
  };
  auto answers = [&](EncodingId Encoding, TKVEditorTextLayout Layout, const TTabs& Tabs) {
    Make<TKVEditorText, TFixedWidthView>(text, Encoding);
    ed_->SetTextLayout(Layout, false, nullptr);
    Tabs.Set(*ed_);
    return AnswersAtCharacters(*ed_, *data_, 61);
  };
  for (TKVEditorTextLayout layout : {tlLTRMono, tlLTR})
    for (const TTabs& t : tabs) {
      SCOPED_TRACE(t.Name);
      SCOPED_TRACE(layout);
      const TLineAnswers bytes = answers(kUtf8, layout, t), chars = answers(kUtf16, layout, t);
      ASSERT_GT(bytes.Columns.size(), 500u);
      EXPECT_EQ(bytes.Columns, chars.Columns);
      EXPECT_EQ(bytes.Xs, chars.Xs);
      EXPECT_EQ(bytes.Hits, chars.Hits);
    }
}

// Characters of other widths that a run meets one after the other, among
// them some that share a slot of the walk's remembered widths (U+00ED, a
// narrow letter, and U+4E2D, a wide one; U+00C1 and U+0141 before a mark):
// a UTF-8 store answers as the character walk over a UTF-16 store.
TEST_F(WalkAnchorsTest, RunsOfCharactersOfOtherWidthsAnswerAsTheCharacterWalk) {
  std::u16string line;
  const std::u16string pieces[] = {u"i\u00ED\u4E2D ", u"ab\u00C1x\u0301", u"\u0141\u0301 i", u"\u4E2Dq\u00EDi\u00ED",
                                   u"\tz\u0129\u00E9", u"iiii\u4E2D\u4E2D"};
  uint32_t seed = 3;
  while (line.size() < 20000) {
    seed = seed * 1103515245u + 12345u;
    line += pieces[(seed >> 16) % std::size(pieces)];
  }
  const std::u16string text = u"start\n" + line + u"\nend";
  for (TKVEditorTextLayout layout : {tlLTRMono, tlLTR}) {
    SCOPED_TRACE(layout);
    auto answers = [&](EncodingId Encoding) {
      Make<TKVEditorText, TFixedWidthView>(text, Encoding);
      ed_->SetTextLayout(layout, false, nullptr);
      ed_->SetTabSize(4);
      return AnswersAtCharacters(*ed_, *data_, 7, true);
    };
    const TLineAnswers bytes = answers(kUtf8), chars = answers(kUtf16);
    ASSERT_GT(bytes.Columns.size(), 1000u);
    EXPECT_EQ(bytes.Columns, chars.Columns);
    EXPECT_EQ(bytes.Xs, chars.Xs);
    EXPECT_EQ(bytes.Hits, chars.Hits);
  }
}

// A view whose printable ASCII letters each have a width of their own (3 to
// 13 pixels), so that a sum of advances that takes one byte too many or too
// few shows; the high surrogates are left for the font to measure, as a
// surrogate pair is measured (a unit alone may measure nothing, and then
// stays unmeasured).
class TVariedWidthView : public TFixedWidthView {
 public:
  TVariedWidthView() {
    for (int style = 0; style < 4; ++style) {
      TFontMetricsArray& t = *FontMetrics->Widths[static_cast<size_t>(style)];
      for (char16_t c = 0x21; c < 0x7F; ++c) t.Set(c, static_cast<uint16_t>(3 + (c * 7) % 11));
      for (char16_t c = 0xD800; c < 0xDC00; ++c) t.Set(c, 0);
    }
  }
};

// Count runs of up to MaxRun - 1 characters from First on (Letters of them),
// each followed by one of Between, on a line between two others.
template <size_t N>
std::u16string RunsBetween(const char16_t* const (&Between)[N], int Count, uint32_t Seed, uint32_t MaxRun,
                           char16_t First, uint32_t Letters) {
  std::u16string s = u"first\n";
  TRandom r{Seed};
  for (int i = 0; i < Count; ++i) {
    const uint32_t length = r.Next(MaxRun);
    for (uint32_t k = 0; k < length; ++k) s += static_cast<char16_t>(First + r.Next(Letters));
    s += Between[r.Next(N)];
  }
  s += u"\nlast";
  return s;
}

// A long line of runs of printable ASCII of every length up to 90 between
// tabs (one, two, or a tab next to a letter of two or three bytes), a
// space, a letter with a mark, a surrogate pair, a wide character, a
// control and a lone mark, so that tabs and the other characters fall at
// every place of a block of 64 bytes and around the walk's points.
std::u16string TabbedRuns(int Count, uint32_t Seed) {
  static const char16_t* const kOthers[] = {u"\t",        u"\t",     u"\t\t",    u"\u00E9\t", u"\t\u20AC",
                                            u"\u4E2D\t",  u" ",      u"e\u0301", u"\U0001F600", u"\x01",
                                            u"\u00E9",    u"\u0301", u"\t \t"};
  return RunsBetween(kOthers, Count, Seed, 91, u' ', 95);
}

// The walk reads blocks of 64 bytes with the tabs among them (with AVX2 where
// the processor has it, or without): in UTF-8 and in a single-byte code page
// its columns, caret x and hits equal the character walk over a UTF-16 store,
// in the cell and the proportional layout (each ASCII letter of its own
// width), with tab sizes, tab stops and tabs shown.
TEST_F(WalkAnchorsTest, BlocksWithTabsAnswerAsTheCharacterWalk) {
  constexpr EncodingId kWin1252 = 10;
  std::u16string text = TabbedRuns(260, 23);
  struct TTabs {
    const char* Name;
    std::function<void(TKVEditorText&)> Set;
  };
  const TTabs tabs[] = {
      {"tab size 4", [](TKVEditorText& E) { E.SetTabSize(4); }},
      {"tab size 1", [](TKVEditorText& E) { E.SetTabSize(1); }},
      {"tab stops", [](TKVEditorText& E) { E.SetTabStops(TIntegerDynArray{5, 9, 30, 31}); }},
      {"tabs shown", [](TKVEditorText& E) {
         E.SetTabSize(3);
         E.SetShowSpaces(true);
       }},
  };
  const bool avx2 = WalkUsesAvx2;
  for (TKVEditorTextLayout layout : {tlLTRMono, tlLTR})
    for (const TTabs& t : tabs) {
      SCOPED_TRACE(t.Name);
      SCOPED_TRACE(layout);
      auto answers = [&](const std::u16string& Text, EncodingId Encoding) {
        Make<TKVEditorText, TVariedWidthView>(Text, Encoding);
        ed_->SetTextLayout(layout, false, nullptr);
        t.Set(*ed_);
        return AnswersAtCharacters(*ed_, *data_, 7, true);
      };
      // 1252 has no pair, no U+4E2D and no lone U+0301.
      std::u16string latin = text;
      std::erase_if(latin, [](char16_t C) { return C >= 0x300 && C != 0x20AC; });
      for (const auto& [stored, encoding] : {std::pair{&text, kUtf8}, std::pair{&latin, kWin1252}}) {
        SCOPED_TRACE(encoding);
        WalkUsesAvx2 = avx2;
        const TLineAnswers chars = answers(*stored, kUtf16);
        ASSERT_GT(chars.Columns.size(), 1200u);
        for (bool withAvx2 : {true, false}) {
          SCOPED_TRACE(withAvx2);
          WalkUsesAvx2 = withAvx2;
          const TLineAnswers bytes = answers(*stored, encoding);
          EXPECT_EQ(bytes.Columns, chars.Columns);
          EXPECT_EQ(bytes.Xs, chars.Xs);
          EXPECT_EQ(bytes.Hits, chars.Hits);
        }
      }
    }
  WalkUsesAvx2 = avx2;
}

// A view with the fixed test widths whose surrogates are measured by the font
// when a walk meets them: on a canvas of its own (Measures), or on none, where
// a unit alone measures nothing and so stays unmeasured, and every pair is
// measured again.
class TPairMeasuringView : public TFixedWidthView {
 public:
  static inline bool Measures = false;
  QPaintDevice* MeasureCanvas() override { return Measures ? &canvas_ : nullptr; }

 private:
  QImage canvas_{64, 64, QImage::Format_ARGB32_Premultiplied};
};

// A view's shared tables made those of a scalable face for a time: the
// overhangs are 0 (3 for 'f') but those of the surrogates, which are measured
// when met, as are their widths. The tables are put back as they were when it
// ends.
class TSurrogateMeasures {
 public:
  explicit TSurrogateMeasures(TFontMetrics& Metrics) : metrics_(Metrics), trueType_(Metrics.TrueType) {
    for (size_t style = 0; style < 4; ++style) {
      for (char16_t c = 0xD800; c <= 0xDFFF; ++c) widths_.push_back(metrics_.Widths[style]->Get(c));
      auto& overhangs = metrics_.Overhangs[style];
      hadOverhangs_[style] = overhangs != nullptr;
      if (!overhangs) overhangs = std::make_unique<TFontMetricsOverhangArray>();
      for (uint32_t c = 0; c < 0x10000; ++c) {
        const auto ch = static_cast<char16_t>(c);
        overhangs_.push_back(overhangs->Get(ch));
        overhangs->Set(ch, ch == u'f' ? 3 : 0);
      }
    }
    metrics_.TrueType = true;
  }
  ~TSurrogateMeasures() {
    size_t w = 0, o = 0;
    for (size_t style = 0; style < 4; ++style) {
      for (char16_t c = 0xD800; c <= 0xDFFF; ++c) metrics_.Widths[style]->Set(c, widths_[w++]);
      auto& overhangs = metrics_.Overhangs[style];
      for (uint32_t c = 0; c < 0x10000; ++c) overhangs->Set(static_cast<char16_t>(c), overhangs_[o++]);
      if (!hadOverhangs_[style]) overhangs.reset();
    }
    metrics_.TrueType = trueType_;
  }
  // Every surrogate unmeasured again.
  void Forget() {
    for (size_t style = 0; style < 4; ++style)
      for (char16_t c = 0xD800; c <= 0xDFFF; ++c) {
        metrics_.Widths[style]->Set(c, 0);
        metrics_.Overhangs[style]->Set(c, TFontMetricsOverhangArray::kUnmeasured);
      }
  }

 private:
  TFontMetrics& metrics_;
  bool trueType_;
  std::array<bool, 4> hadOverhangs_{};
  std::vector<uint16_t> widths_;
  std::vector<uint8_t> overhangs_;
};

// Surrogate pairs of three high surrogates between ASCII runs of every length
// up to 40, doubled, next to tabs, before a mark and after a two-byte letter.
std::u16string PairRuns(int Count, uint32_t Seed) {
  static const char16_t* const kPairs[] = {u"\U0001F600", u"\U00020000",  u"\U00010400",     u"\U0001F600\U0001F600",
                                           u"\t\U00020000", u"\U00020000\t", u"\U0001F600\u0301", u"\u00E9\U00010400"};
  return RunsBetween(kPairs, Count, Seed, 41, u'a', 26);
}

// The walk over UTF-8 bytes measures a surrogate pair it meets unmeasured by
// its high surrogate, as the character walk does: with a font that measures a
// surrogate alone (the UTF-8 walk goes first and measures each one) and with
// one that measures nothing for it (every pair is measured again), columns,
// caret x and hits equal the character walk over a UTF-16 store.
TEST_F(WalkAnchorsTest, PairsMeasuredWhenMetAnswerAsTheCharacterWalk) {
  const std::u16string text = PairRuns(400, 31);
  const bool avx2 = WalkUsesAvx2;
  // A view of the font kept open holds its shared tables for the whole test.
  TPairMeasuringView keeper;
  TSurrogateMeasures surrogates(*keeper.FontMetrics);
  const TFontMetricsArray& widths = *keeper.FontMetrics->Widths[0];
  // Undone however the test ends, the views gone before the tables are put back.
  struct TRestore {
    std::function<void()> Undo;
    ~TRestore() { Undo(); }
  } restore{[&] {
    TPairMeasuringView::Measures = false;
    WalkUsesAvx2 = avx2;
    TearDown();
  }};
  auto answers = [&](EncodingId Encoding) {
    Make<TKVEditorText, TPairMeasuringView>(text, Encoding);
    ed_->SetTextLayout(tlLTR, false, nullptr);
    ed_->SetTabSize(4);
    surrogates.Forget();
    // The line's end first: one walk from its start meets every pair.
    const int32_t line = LongestLine(*ed_);
    int32_t s = 0, e = 0;
    ed_->LineBounds(line, avMain, s, e);
    ed_->ColumnOfOffset(e, line, false, avMain);
    return AnswersAtCharacters(*ed_, *data_, 4, true);
  };
  for (bool measures : {false, true})
    for (bool withAvx2 : {true, false}) {
      SCOPED_TRACE(measures ? "measured" : "measured as nothing");
      SCOPED_TRACE(withAvx2);
      TPairMeasuringView::Measures = measures;
      WalkUsesAvx2 = withAvx2;
      const TLineAnswers bytes = answers(kUtf8);
      ASSERT_EQ(widths.Get(0xD83D) != 0, measures);
      ASSERT_EQ(widths.Get(0xD840) != 0, measures);
      WalkUsesAvx2 = avx2;
      const TLineAnswers chars = answers(kUtf16);
      ASSERT_GT(chars.Columns.size(), 1500u);
      EXPECT_EQ(bytes.Columns, chars.Columns);
      EXPECT_EQ(bytes.Xs, chars.Xs);
      EXPECT_EQ(bytes.Hits, chars.Hits);
    }
}

// An edit at the start of a long line does not walk it to the remembered edit
// positions at its end; the caret that goes back to one stands where a walk
// from the line's start puts it. Near positions are placed by the edit.
TEST_F(WalkAnchorsTest, AnEditPositionFarAlongALongLineIsPlacedWhenTheCaretGoesBack) {
  Make<TKVEditorText, TFixedWidthView>(u"ab\n" + std::u16string(100000, u'q') + u"\tz\nend", kUtf8);
  ed_->SetTabSize(4);
  const int32_t z = 3 + 100000 + 1;  // bytes
  ed_->SetCaretOffset(z);
  ed_->RememberEditPos();
  ed_->SetCaretOffset(5);
  ed_->RememberEditPos();
  data_->InsertString(3, u"xy");
  auto* far = dynamic_cast<TTextCaretPos*>(ed_->EditPositions[avMain][0].get());
  auto* near = dynamic_cast<TTextCaretPos*>(ed_->EditPositions[avMain][1].get());
  ASSERT_TRUE(far && near);
  EXPECT_EQ(far->Offset, z + 2);
  EXPECT_EQ(far->Line, -1);
  EXPECT_EQ(near->Offset, 7);
  EXPECT_EQ(near->Line, 1);
  EXPECT_EQ(near->Column, 4);
  ed_->WalkAnchors.Clear();
  ed_->SetCaret(far);
  EXPECT_EQ(ed_->Carets[avMain]->Offset, z + 2);
  EXPECT_EQ(ed_->Carets[avMain]->Line, 1);
  EXPECT_EQ(ed_->Carets[avMain]->Column, 100004);  // "xy", the q's, the tab to column 100004
}

TEST_F(WalkAnchorsTest, SettingsThatChangeWidthsForgetTheRememberedPoints) {
  Make<TKVEditorText, TFixedWidthView>(GeneratedText(4000, 11), kUtf8);
  ExpectWarmEqualsCold("fresh");
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"tab size", [&] { ed_->SetTabSize(3); }},
      {"tab stops", [&] { ed_->SetTabStops(TIntegerDynArray{5, 9, 30}); }},
      {"spaces shown", [&] { ed_->SetShowSpaces(true); }},
      {"full-width layout", [&] { ed_->SetTextLayout(tlLTR, true, nullptr); }},
      {"cell layout", [&] { ed_->SetTextLayout(tlLTRMono, false, nullptr); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    ExpectWarmEqualsCold(name);
  }
}

TEST(WalkAnchors, EditsKeepPointsBeforeThemAndMoveLinesAfterThem) {
  TWalkAnchors anchors;
  const TWalkAnchorKey line{1000, 0, 0, 42};
  for (int32_t o = 3000; o <= 20000; o += TWalkAnchors::kSpacing) anchors.Record(line, {o, o / 10, o, 0});
  auto offsets = [&](const TWalkAnchorKey& Key) {
    std::vector<int32_t> out;
    if (const auto* points = anchors.PointsOf(Key))
      for (const TWalkAnchor& p : *points) out.push_back(p.Offset);
    return out;
  };
  anchors.Record(line, {4000, 0, 0, 0});  // out of order: ignored
  EXPECT_EQ(offsets(line), (std::vector<int32_t>{3000, 5048, 7096, 9144, 11192, 13240, 15288, 17336, 19384}));
  // A change drops the points within the margin before it and after it.
  anchors.Changed(9144 + TWalkAnchors::kEditMargin - 1, 0, 5);
  EXPECT_EQ(offsets(line), (std::vector<int32_t>{3000, 5048, 7096}));
  // A change before the line moves it and its points.
  anchors.Changed(10, 20, 5);
  const TWalkAnchorKey moved{985, 0, 0, 42};
  EXPECT_TRUE(offsets(line).empty());
  EXPECT_EQ(offsets(moved), (std::vector<int32_t>{2985, 5033, 7081}));
  // The last point a predicate accepts, before the line's end.
  EXPECT_EQ(anchors.Find(moved, 1 << 30, [](const TWalkAnchor& P) { return P.Offset <= 6000; })->Offset, 5033);
  EXPECT_EQ(anchors.Find(moved, 5033, [](const TWalkAnchor&) { return true; })->Offset, 2985);
  EXPECT_EQ(anchors.Find(moved, 1 << 30, [](const TWalkAnchor& P) { return P.Offset < 2985; }), nullptr);
  // Other settings: another line; a change at the line's start forgets it.
  EXPECT_EQ(anchors.Find({985, 0, 0, 43}, 1 << 30, [](const TWalkAnchor&) { return true; }), nullptr);
  anchors.Changed(985, 1, 0);
  EXPECT_TRUE(offsets(moved).empty());
}

}  // namespace
}  // namespace vtq::test
