// Font metrics: the shared entries of a list, their eviction, the width and
// overhang tables, and the font record.
#include <gtest/gtest.h>

#include <thread>

#include "editor/core/font_data_qt.h"
#include "editor/core/font_metrics.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

// Passed to the test lists in place of a real font check, so their TrueType answer does not depend
// on the fonts installed on the machine.
bool AlwaysTrueType(const std::u16string&) { return true; }

std::u16string Face(int i) { return u"Face " + std::u16string(1, static_cast<char16_t>(u'A' + i)); }

TEST(FontMetrics, NameWithoutCaseAndAbsoluteSizeShareOneEntry) {
  TFontMetricList list(AlwaysTrueType);
  TFontMetrics* a = GetFontMetrics(list, u"DejaVu Sans", -11);
  // Differs from the first request in letter case and in the sign of the size, so the entry is
  // found again and its count rises to 2.
  TFontMetrics* b = GetFontMetrics(list, u"dejavu sans", 11);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Size, 11);
  EXPECT_EQ(a->RefCount.load(), 2);
  EXPECT_NE(GetFontMetrics(list, u"DejaVu Sans", 12), a);
  EXPECT_EQ(list.Items.size(), 2u);
}

TEST(FontMetrics, EvictionKeepsFiveUnreferencedEntries) {
  TFontMetricList list(AlwaysTrueType);
  for (int i = 0; i < 6; ++i) ReleaseFontMetrics(GetFontMetrics(list, Face(i), 10));
  // Six unreferenced entries, Face A to Face F, are in the list by now. This new face frees Face
  // A, so five old entries plus the new one make 6.
  GetFontMetrics(list, Face(6), 10);
  ASSERT_EQ(list.Items.size(), 6u);
  EXPECT_EQ(list.Items.front()->Name, Face(1)) << "the oldest was freed";
  EXPECT_EQ(list.Items.back()->Name, Face(6));
}

TEST(FontMetrics, ReferencedEntriesAreNeverFreedAndTheListGrows) {
  TFontMetricList list(AlwaysTrueType);
  std::vector<TFontMetrics*> held;
  for (int i = 0; i < 8; ++i) held.push_back(GetFontMetrics(list, Face(i), 10));
  EXPECT_EQ(list.Items.size(), 8u);
  // Face(3) is the only unreferenced entry, yet the next new face evicts it: 8 - 1 + 1 = 8. The
  // five entries kept in the test above are therefore no reserve for unreferenced ones in a list
  // this long.
  ReleaseFontMetrics(held[3]);
  GetFontMetrics(list, Face(9), 10);
  EXPECT_EQ(list.Items.size(), 8u) << "only the released entry went";
  for (auto& m : list.Items) EXPECT_NE(m->Name, Face(3));
}

TEST(FontMetrics, WidthTable) {
  TFontMetrics m(u"Face", 10, true);
  std::vector<char16_t> measured;
  // Logs each call, so the test can tell a width read from the table from one measured again.
  auto measure = [&](char16_t c) {
    measured.push_back(c);
    return c == 0x0E32 ? 7 : 9;
  };
  EXPECT_EQ(m.CharWidth(0, u'a', measure), 9);
  EXPECT_EQ(m.CharWidth(0, u'a', measure), 9);
  EXPECT_EQ(m.CharWidth(0, 0x0301, measure), 0) << "a mark measures 0";
  EXPECT_EQ(m.Widths[0]->Get(0x0301), 0) << "and stays unmeasured";
  // U+0E33 is measured and stored as U+0E32: the callback sees only the latter, and the 7 lands in
  // that slot of style 1.
  EXPECT_EQ(m.CharWidth(1, 0x0E33, measure), 7);
  EXPECT_EQ(m.Widths[1]->Get(0x0E32), 7);
  EXPECT_EQ(measured, (std::vector<char16_t>{u'a', 0x0E32})) << "each character measured once";
  EXPECT_EQ(m.Widths[0]->Get(0x0E33), 0) << "styles have their own tables";
}

TEST(FontMetrics, OverhangTable) {
  struct Case {
    int32_t c;
    uint8_t stored;
  } cases[] = {{-300, 254}, {-254, 254}, {-3, 3}, {0, 0}, {5, 0}};
  // A negative C width becomes a positive overhang capped at 254, and zero or a positive width
  // gives 0. So -3 is stored as 3 and -300 as 254.
  for (const auto& c : cases) EXPECT_EQ(TFontMetrics::OverhangFromCWidth(c.c), c.stored) << c.c;
  TFontMetrics tt(u"Face", 10, true);
  EXPECT_EQ(tt.CharOverhang(2, u'f', [](char16_t) { return -300; }), 254);
  EXPECT_EQ(tt.Overhangs[2]->Get(u'f'), 254);
  // 0 is a valid overhang, so an unmeasured slot needs a marker of its own, unlike the width
  // table, where it reads as 0.
  EXPECT_EQ(tt.Overhangs[0]->Get(u'f'), TFontMetricsOverhangArray::kUnmeasured);
  TFontMetrics bitmap(u"Fixed", 10, false);
  EXPECT_EQ(bitmap.Overhangs[0], nullptr) << "no overhang tables without TrueType";
  EXPECT_EQ(bitmap.CharOverhang(0, u'f', [](char16_t) { return -3; }), 0);
}

TEST(FontMetrics, TwoThreadsMeasureOneFont) {
  TFontMetricList list(AlwaysTrueType);
  auto work = [&list] {
    for (int round = 0; round < 50; ++round) {
      TFontMetrics* m = GetFontMetrics(list, u"Shared", 10);
      // The result lies between 1 and 7, so a measured width cannot be mistaken for the 0 of an
      // empty slot. For 'c' it is 99 % 7 + 1 = 2.
      for (char16_t c = u'a'; c <= u'z'; ++c) m->CharWidth(round & 3, c, [](char16_t ch) { return ch % 7 + 1; });
      ReleaseFontMetrics(m);
      // Cycles through nine other faces, so entries come and go while the other thread looks up
      // the shared font.
      ReleaseFontMetrics(GetFontMetrics(list, Face(round % 9), 10));
    }
  };
  std::thread t1(work), t2(work);
  t1.join();
  t2.join();
  TFontMetrics* m = GetFontMetrics(list, u"Shared", 10);
  EXPECT_EQ(m->Widths[0]->Get(u'c'), u'c' % 7 + 1);
  // Each lookup in the threads is paired with a release, which leaves only the reference taken two
  // lines above.
  EXPECT_EQ(m->RefCount.load(), 1);
}

class FontData : public test::QtApplicationTest {};

TEST_F(FontData, AssignToInPixelsRunsTheHandlerOnce) {
  TFont font;
  int changes = 0;
  font.OnChange = [&] { ++changes; };
  TKVFontData data;
  data.Name = u"DejaVu Sans";
  data.Size = 10;
  data.Style = fsBold;
  data.AssignTo(font, true);
  // 10 points at 96 dpi are 10 * 96 / 72 = 13.3 pixels.
  EXPECT_EQ(font.Height(), 13);
  EXPECT_TRUE(font.Font.bold());
  EXPECT_EQ(changes, 1);
  // The sign does not survive the round trip: -12 is applied as 12 points and read back as 12.
  data.Size = -12;
  data.AssignTo(font, false);
  EXPECT_EQ(font.Font.pointSize(), 12);
  TKVFontData back;
  back.AssignFrom(font);
  EXPECT_EQ(back.Size, 12);
  EXPECT_EQ(back.Name, u"DejaVu Sans");
  EXPECT_EQ(back.Style, fsBold);
}

TEST_F(FontData, MeasuresWithQt) {
  EXPECT_TRUE(IsTrueTypeFont(u"DejaVu Sans"));
  EXPECT_FALSE(IsTrueTypeFont(u"No Such Face 123"));
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(13);
  EXPECT_EQ(CanvasCharExtent(mono, u'i').width(), CanvasCharExtent(mono, u'W').width());
  EXPECT_GT(CanvasCharExtent(mono, u'W').width(), 0);
  TFontMetrics* m = GetFontMetrics(ScreenFontMetrics(), u"DejaVu Sans Mono", 13);
  EXPECT_TRUE(m->TrueType);
  ReleaseFontMetrics(m);
}

}  // namespace
}  // namespace vtq
