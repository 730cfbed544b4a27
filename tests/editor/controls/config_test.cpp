// Text-cursor and text-layout configurations without a window: INI forms,
// built-in entries, default layouts by language, layout selection.
#include <gtest/gtest.h>

#include "editor/controls/caret_config.h"
#include "editor/controls/color_mixing.h"
#include "editor/controls/text_layout_config.h"
#include "editor/core/editor_shortcuts.h"
#include "platform/utf.h"
#include "support/tsv.h"

namespace vtq {
namespace {

TEST(ColorMixing, MixAndBlend) {
  // The average of 255 and 0 is 127.5 and is cut to 127, not rounded up.
  EXPECT_EQ(MixColors(0xFFFFFF, 0x000000), RGBColor(127, 127, 127));
  EXPECT_EQ(MixColors(0xFF0000FF, 0x20FF0000), RGBColor(127, 0, 127));  // top bytes ignored
  // The third argument is the first colour's share out of 256: 256 gives it whole, 0 gives the
  // second, and 128 yields 255 * 128 / 256 = 127.5, cut to 127.
  EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 256), 0x123456u);
  EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 0), 0xABCDEFu);
  EXPECT_EQ(BlendColors(0xFFFFFF, 0x000000, 128), RGBColor(127, 127, 127));
}

TEST(CaretConfig, ReadingDefaultsAndRoundTrip) {
  TMemIniFile ini(u"");
  // The file has no such section, so every value comes from the reading defaults. They differ from
  // the built-in carets, which have a FlagSize of 4 and the colour clDefault.
  auto c = TCaretConfig::CreateFromIni(ini, u"Caret0");
  EXPECT_EQ(c->Shape, 1);
  EXPECT_EQ(c->Blinking, 1);
  EXPECT_EQ(c->Width, 2);
  EXPECT_EQ(c->Height, 2);
  EXPECT_EQ(c->FlagSize, 2);
  EXPECT_EQ(c->Color, 0xFF000008u);
  EXPECT_EQ(c->ColorAlternate, 0x00FFFFu);
  EXPECT_EQ(c->ColorGhost, 0x0000FFu);

  TCaretConfig d;
  d.Shape = 6;
  d.Blinking = 2;
  d.Width = 3;
  d.Height = 4;
  d.FlagSize = 5;
  d.Color = clDefault;
  d.ColorAlternate = 0x123456;
  d.ColorGhost = 0xFF00000D;
  d.SaveToIni(ini, u"S");
  // Colours are written as decimal numbers; 536870912 is 0x20000000, the value of clDefault.
  EXPECT_EQ(ini.ReadString(u"S", u"Color", u""), u"536870912");
  auto e = TCaretConfig::CreateFromIni(ini, u"S");
  EXPECT_EQ(e->Shape, 6);
  EXPECT_EQ(e->FlagSize, 5);
  EXPECT_EQ(e->Color, clDefault);
  // A colour with its top bit set exceeds the positive signed 32-bit range, so this checks that it
  // survives writing and reading.
  EXPECT_EQ(e->ColorGhost, 0xFF00000Du);
}

TEST(CaretConfigList, BuiltinsCountAndNames) {
  TCaretConfigList list;
  list.AddDefaults();
  ASSERT_EQ(list.Count(), 5);
  // The order matters as well as the shapes, because layouts refer to carets by their index.
  const int32_t shapes[] = {1, 2, 4, 5, 0};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list.GetCarets(i)->Shape, shapes[i]);
    EXPECT_EQ(list.GetCarets(i)->Blinking, 1);
    EXPECT_EQ(list.GetCarets(i)->FlagSize, 4);
    EXPECT_EQ(list.GetCarets(i)->Color, clDefault);
  }
  EXPECT_EQ(list.Names(0), u"插入光标");
  EXPECT_EQ(list.Names(4), u"标准 Windows 光标");

  // A count of 0 keeps the built-ins; a section without a name is numbered.
  TMemIniFile ini(u"");
  ini.WriteInteger(u"Prefs", u"CaretCount", 0);
  list.LoadFromIni(ini, u"Prefs", u"");
  EXPECT_EQ(list.Count(), 5);
  // SetText replaces the whole file, so the earlier count of 0 is gone. The third section has no
  // name and gets one from its index plus one; the second has no shape and takes the reading
  // default.
  ini.SetText(u"[Prefs]\nCaretCount=3\n[Caret0]\nName=A\nShape=6\n[Caret1]\nName=B\n[Caret2]\nShape=4\n");
  list.LoadFromIni(ini, u"Prefs", u"");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Names(2), u"Caret 3");
  EXPECT_EQ(list.GetCarets(0)->Shape, 6);
  EXPECT_EQ(list.GetCarets(2)->Shape, 4);

  // Saving writes the count and one section per entry; a prefix leads every name.
  TMemIniFile out(u"");
  // The prefix P goes before the count's key and the section names, giving PCaretCount in [Print]
  // and sections such as [PCaret1]. Two lists can so share a file without overwriting each other.
  list.SaveToIni(out, u"Print", u"P");
  EXPECT_EQ(out.ReadInteger(u"Print", u"PCaretCount", 0), 3);
  EXPECT_EQ(out.ReadString(u"PCaret1", u"Name", u""), u"B");
  TCaretConfigList copy;
  copy.CopyFrom(list);
  ASSERT_EQ(copy.Count(), 3);
  // The copy owns configurations of its own: different pointers with equal contents, so editing
  // one list leaves the other alone.
  EXPECT_NE(copy.GetCarets(0), list.GetCarets(0));
  EXPECT_EQ(copy.GetCarets(0)->Shape, 6);
}

TEST(TextLayoutConfig, IniFormsAndFallbacks) {
  TMemIniFile ini(u"");
  auto d = TTextLayoutConfig::CreateFromIni(ini, u"TextLayout0");
  EXPECT_EQ(d->TextLayout, tlLTR);
  EXPECT_TRUE(d->CaretBiDi);
  EXPECT_TRUE(d->CaretComplex);
  EXPECT_EQ(d->CaretInsert, 1);
  EXPECT_EQ(d->CaretOverwrite, 3);
  EXPECT_EQ(d->FontName, u"Arial");
  EXPECT_EQ(d->FontSize, 10);
  // Without a FallbackCount there is no list at all, and users of the field must expect null.
  EXPECT_EQ(d->FallbackFonts, nullptr);

  // The count includes the empty Fallback1, which is dropped on reading. Saving then renumbers
  // what is left: the count becomes 2 and Z moves from Fallback2 to Fallback1.
  ini.SetText(u"[L]\nTextLayout=2\nFallbackCount=3\nFallback0=X\nFallback1=\nFallback2=Z\nBold=1\nWordChars=1\n");
  auto l = TTextLayoutConfig::CreateFromIni(ini, u"L");
  ASSERT_NE(l->FallbackFonts, nullptr);
  EXPECT_EQ(*l->FallbackFonts, (TFontNameList{u"X", u"Z"}));
  EXPECT_EQ(l->FontStyle, kLayoutBold);
  EXPECT_TRUE(l->HasFallbackFonts());
  TMemIniFile out(u"");
  l->SaveToIni(out, u"M");
  EXPECT_EQ(out.ReadInteger(u"M", u"FallbackCount", 0), 2);
  EXPECT_EQ(out.ReadString(u"M", u"Fallback1", u""), u"Z");
  EXPECT_EQ(out.ReadString(u"M", u"Bold", u""), u"1");

  // A left-to-right layout keeps and clones its fallbacks without using them.
  l->TextLayout = tlLTR;
  // Whether fallbacks are used depends on the engine as well as on the list, so switching the
  // engine back makes the stored fonts count again.
  EXPECT_FALSE(l->HasFallbackFonts());
  auto c = l->Clone();
  ASSERT_NE(c->FallbackFonts, nullptr);
  EXPECT_EQ(c->FallbackFonts->size(), 2u);
  // An empty list is not cloned; an engine above 3 has no fallbacks.
  l->FallbackFonts->clear();
  EXPECT_EQ(l->Clone()->FallbackFonts, nullptr);
  // The font added next makes the list non-empty, so the false result can come only from the
  // engine's value.
  l->TextLayout = static_cast<TKVEditorTextLayout>(7);
  l->FallbackFonts->push_back(u"A");
  EXPECT_FALSE(l->HasFallbackFonts());

  // Each set is a bit mask of character categories. Value 1 adds bits 18 to 21 to the basic 0xBFF,
  // value 2 sets all 22 bits, and values beyond these, such as 3 and 255, fall back to the basic
  // set.
  struct {
    uint8_t WordChars;
    TUnicodeCategorySet Set;
  } cases[] = {{0, 0xBFF}, {1, 0x3C0BFF}, {2, 0x3FFFFF}, {3, 0xBFF}, {255, 0xBFF}};
  for (const auto& w : cases) {
    l->WordChars = w.WordChars;
    EXPECT_EQ(l->WordCategories(), w.Set) << int(w.WordChars);
  }
}

TEST(TextLayoutConfigList, LoadKeepsOrReplaces) {
  TTextLayoutConfigList list;
  int32_t def = -1, toggle = -1;
  // The list starts with the eight built-ins so that keeping it (8) and replacing it (2) can be
  // told apart.
  list.AddDefaultsFor(9, u"DejaVu Sans Mono", def, toggle, true);
  ASSERT_EQ(list.Count(), 8);
  TMemIniFile ini(u"");
  // A missing count and a count of 0 both leave the list as it is. A positive count with matching
  // sections replaces it whole, rather than adding to it.
  list.LoadFromIni(ini, u"Prefs", u"");
  EXPECT_EQ(list.Count(), 8);
  ini.WriteInteger(u"Prefs", u"TextLayoutCount", 0);
  list.LoadFromIni(ini, u"Prefs", u"");
  EXPECT_EQ(list.Count(), 8);
  ini.SetText(u"[Prefs]\nTextLayoutCount=2\n[TextLayout0]\nFontName=A\n[TextLayout1]\nName=Two\n");
  list.LoadFromIni(ini, u"Prefs", u"");
  ASSERT_EQ(list.Count(), 2);
  // The first section has no name, so its index 0 becomes number 1.
  EXPECT_EQ(list.Names(0), u"Text Layout 1");
  EXPECT_EQ(list.Names(1), u"Two");
  EXPECT_EQ(list.GetLayouts(0)->FontName, u"A");

  TMemIniFile out(u"");
  // The first name is the section that receives the count, the second the prefix; the same word
  // serves as both, giving PreviewTextLayoutCount inside [Preview].
  list.SaveToIni(out, u"Preview", u"Preview");
  EXPECT_EQ(out.ReadInteger(u"Preview", u"PreviewTextLayoutCount", 0), 2);
  EXPECT_EQ(out.ReadString(u"PreviewTextLayout1", u"Name", u""), u"Two");
}

// Counts from the file cost no more than the file holds: a list reads only
// the entries whose sections the file holds (other sections do not count),
// a layout no more fallback fonts than its section has keys.
TEST(TextLayoutConfigList, HugeCountsReadOnlyWhatIsThere) {
  TMemIniFile ini(u"");
  // Fallback1999999999 is just below the count of 2000000000 and must still be found, so the
  // reader cannot simply stop at the first missing number. Looping up to either count would take
  // two billion steps.
  ini.SetText(u"[Prefs]\nTextLayoutCount=2000000000\n[TextLayout0]\nFontName=A\nFallbackCount=2000000000\n"
              u"Fallback0=X\nFallback1999999999=Z\n[TextLayout1]\nName=Two\n[Caret0]\n[Caret1]\n[History]\n");
  TTextLayoutConfigList list;
  list.LoadFromIni(ini, u"Prefs", u"");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Names(1), u"Two");
  ASSERT_NE(list.GetLayouts(0)->FallbackFonts, nullptr);
  // The gap between the two numbers closes: Z becomes the second font.
  EXPECT_EQ(*list.GetLayouts(0)->FallbackFonts, (TFontNameList{u"X", u"Z"}));
}

// How many layouts a count reads, by the layout sections the file holds
// below it (the eight built-in ones stay when the list is kept).
TEST(TextLayoutConfigList, CountBoundedByTheLayoutSections) {
  // A section counts when its number is below the stated count, whatever gaps lie before it. With
  // count 2 and sections 5 and 9 none qualifies, so the eight built-ins stay. 4294967296 is 2 to
  // the 32nd and would wrap to 0 in 32 bits, which would wrongly pass for the first layout.
  struct Case {
    const char16_t* Name;
    const char16_t* Ini;
    int32_t Count;
  } cases[] = {
      {u"huge count, other sections", u"[P]\nPTextLayoutCount=2000000000\n[PTextLayout0]\n[A]\n[B]\n[C]\n[D]\n", 1},
      {u"huge count, a gap", u"[P]\nPTextLayoutCount=2147483647\n[PTextLayout0]\n[PTextLayout5]\n", 2},
      {u"a lone section of a huge number", u"[P]\nPTextLayoutCount=2147483647\n[PTextLayout2147483646]\n", 1},
      {u"sections beyond the count", u"[P]\nPTextLayoutCount=2\n[PTextLayout5]\n[PTextLayout9]\n", 8},
      {u"huge count, no layout section", u"[P]\nPTextLayoutCount=2000000000\n[A]\n[B]\n[C]\n", 8},
      {u"stale sections beyond the count", u"[P]\nPTextLayoutCount=2\n[PTextLayout0]\n[PTextLayout1]\n[PTextLayout2]\n", 2},
      {u"a missing last section", u"[P]\nPTextLayoutCount=3\n[PTextLayout0]\n[PTextLayout1]\n", 2},
      {u"sections in another case", u"[P]\nPTextLayoutCount=9\n[ptextlayout0]\n[PTEXTLAYOUT1]\n", 2},
      {u"leading zeros and signs are not layout sections",
       u"[P]\nPTextLayoutCount=9\n[PTextLayout00]\n[PTextLayout+1]\n[PTextLayout-1]\n[PTextLayout0x]\n", 8},
      {u"a section number beyond 32 bits", u"[P]\nPTextLayoutCount=2147483647\n[PTextLayout4294967296]\n", 8},
  };
  for (const Case& k : cases) {
    // Names the case in the failure message, as all cases share the same assertion.
    SCOPED_TRACE(Utf16ToUtf8(k.Name));
    TMemIniFile ini(u"");
    ini.SetText(k.Ini);
    TTextLayoutConfigList list;
    int32_t def = -1, toggle = -1;
    // Every case starts from the built-ins, so a result of 8 means that the list was kept and not
    // that it was loaded empty.
    list.AddDefaultsFor(9, u"DejaVu Sans Mono", def, toggle, true);
    list.LoadFromIni(ini, u"P", u"P");
    EXPECT_EQ(list.Count(), k.Count);
  }
  // The caret list reads the same way.
  TMemIniFile ini(u"");
  ini.SetText(u"[P]\nPCaretCount=2000000000\n[PCaret0]\nName=One\n[A]\n[B]\n");
  TCaretConfigList carets;
  // This list begins empty, so the single entry must come from [PCaret0]; the unrelated sections A
  // and B add nothing.
  carets.LoadFromIni(ini, u"P", u"P");
  ASSERT_EQ(carets.Count(), 1);
  EXPECT_EQ(carets.Names(0), u"One");
}

TEST(TextLayoutConfigList, BuiltinLayouts) {
  TTextLayoutConfigList list;
  int32_t def = -1, toggle = -1;
  // The font name passed in goes to layouts 0 and 2; the others have fixed fonts.
  list.AddDefaultsFor(9, u"DejaVu Sans Mono", def, toggle, true);
  ASSERT_EQ(list.Count(), 8);
  const TKVEditorTextLayout engines[] = {tlLTR,          tlLTR,          tlLTRMono,      tlLTRMono,
                                         tlUniscribeLTR, tlUniscribeRTL, tlUniscribeLTR, tlUniscribeRTL};
  const char16_t* fonts[] = {u"DejaVu Sans Mono", u"Segoe UI", u"DejaVu Sans Mono", u"MS Gothic",
                             u"Segoe UI",         u"Segoe UI", u"Consolas",         u"Miriam Fixed"};
  const int32_t sizes[] = {10, 10, 10, 10, 13, 13, 11, 10};
  // Layouts 0 to 3 have no fallbacks. The proportional complex pair, 4 and 5, has 14 each and the
  // monospaced pair, 6 and 7, has 6 each.
  const size_t fallbacks[] = {0, 0, 0, 0, 14, 14, 6, 6};
  for (int32_t i = 0; i < 8; ++i) {
    const TTextLayoutConfig& l = *list.GetLayouts(i);
    EXPECT_EQ(l.TextLayout, engines[i]) << i;
    EXPECT_EQ(l.FontName, fonts[i]) << i;
    EXPECT_EQ(l.FontSize, sizes[i]) << i;
    // A null list counts as no fonts, so layouts without fallbacks need no allocated list.
    EXPECT_EQ(l.FallbackFonts ? l.FallbackFonts->size() : 0u, fallbacks[i]) << i;
    EXPECT_EQ(l.CaretBiDi, i == 4 || i == 5) << i;
    EXPECT_EQ(l.CaretComplex, l.CaretBiDi) << i;
    EXPECT_EQ(l.CaretInsert, i >= 4 ? 1 : 0) << i;
    EXPECT_EQ(l.CaretOverwrite, 3) << i;
    EXPECT_EQ(l.FullWidth, i == 3) << i;
  }
  EXPECT_EQ(list.Names(0), u"左到右");
  EXPECT_EQ(list.Names(7), u"等宽复杂右到左");
  EXPECT_EQ(list.GetLayouts(4)->FallbackFonts->front(), u"Meiryo UI");
  EXPECT_EQ(list.GetLayouts(5)->FallbackFonts->front(), u"Simplified Arabic");
  EXPECT_EQ(list.GetLayouts(5)->FallbackFonts->back(), u"Gautami");
  EXPECT_EQ((*list.GetLayouts(7)->FallbackFonts)[1], u"Consolas");
}

// A keyboard service with a chosen set of layouts (language in the low word).
class TFakeKeyboards : public IKeyboardLayouts {
 public:
  // A test fills this before it asks for defaults.
  std::vector<uint32_t> Layouts;
  std::vector<uint32_t> InstalledLayouts() override { return Layouts; }
  // The first keyboard counts as the current one; an empty set gives US English, so there is
  // always an answer.
  uint32_t CurrentLayout() override { return Layouts.empty() ? 0x0409 : Layouts.front(); }
  int16_t KeyForChar(char16_t) override { return -1; }
};

// Puts the fake in place of the process-wide keyboard service and restores the old one afterwards.
// Without the restore, later tests would use a pointer to a member of a destroyed fixture.
class KeyboardsTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetKeyboardLayouts(&keyboards_); }
  void TearDown() override { SetKeyboardLayouts(previous_); }
  TFakeKeyboards keyboards_;
  IKeyboardLayouts* previous_ = nullptr;
};

TEST_F(KeyboardsTest, DefaultLayoutsByLanguageAndKeyboards) {
  // The low ten bits of a keyboard's number are its language: 0x040D gives 13, Hebrew. Default and
  // Toggle are indices into the built-in list and have opposite directions. English with one
  // keyboard and a monospaced font gets 2; a second left-to-right keyboard makes it 0, an Arabic
  // one makes it 6. With a right-to-left language the pair swaps, to 7 and 6.
  struct Case {
    uint8_t Language;
    std::vector<uint32_t> Layouts;
    bool Monospaced;
    int32_t Default, Toggle;
  } cases[] = {
      {9, {0x0409}, true, 2, 7},            // English, one keyboard
      {9, {0x0409, 0x0401}, true, 6, 7},    // an Arabic keyboard too
      {9, {0x0409, 0x0407}, true, 0, 7},    // several keyboards
      {9, {0x0409}, false, 1, 5},
      {9, {0x0409, 0x040D}, false, 4, 5},   // a Hebrew keyboard
      {1, {0x0401}, false, 5, 4},           // Arabic
      {13, {0x040D}, true, 7, 6},           // Hebrew
      {128, {0x0480}, true, 7, 6},          // Uyghur
      {4, {0x0804, 0x0409}, true, 0, 7},    // Chinese with several keyboards
      {17, {0x0411}, true, 0, 7},           // Japanese
      {18, {0x0412, 0x0401}, false, 4, 5},  // Korean with an Arabic keyboard
      {0, {0x0409}, true, 6, 7},            // no language
      {23, {0x0409}, false, 4, 5},
      {56, {0x0409}, true, 2, 7},
      {57, {0x0409}, true, 6, 7},
  };
  for (const Case& c : cases) {
    // Must come before AddDefaultsFor, which asks the service for the installed keyboards while it
    // chooses.
    keyboards_.Layouts = c.Layouts;
    TTextLayoutConfigList list;
    int32_t def = -1, toggle = -1;
    list.AddDefaultsFor(c.Language, u"M", def, toggle, c.Monospaced);
    EXPECT_EQ(def, c.Default) << int(c.Language) << " " << c.Layouts.size();
    EXPECT_EQ(toggle, c.Toggle) << int(c.Language) << " " << c.Layouts.size();
  }
}

TEST(TextLayoutConfigList, PrimaryLanguageOfLocaleNames) {
  struct {
    const char* Name;
    uint8_t Language;
  } cases[] = {{"en_US", 9}, {"ar_SA", 1},  {"he_IL", 13}, {"ur_PK", 32}, {"fa_IR", 41}, {"ug_CN", 128},
               {"zh_CN", 4}, {"ja_JP", 17}, {"ko_KR", 18}, {"de_DE", 7},  {"fr_FR", 12}, {"C", 0}};
  // The numbers are Windows primary language identifiers, the same that AddDefaultsFor takes. The
  // locale C names no language and gives 0, for which the complex layouts are chosen.
  for (const auto& c : cases) EXPECT_EQ(PrimaryLanguageOfLocale(c.Name), c.Language) << c.Name;
}

TEST(TextLayoutConfigList, SelectLayoutKeepsTheOtherDirection) {
  TTextLayoutConfigList list;
  int32_t def = 0, toggle = 0;
  list.AddDefaultsFor(9, u"M", def, toggle, true);
  int32_t current = 0, t = -1;
  // Going from 0, left to right, to 5, right to left, changes direction, so the old layout is
  // stored as the one to toggle back to.
  list.SelectLayout(5, current, t);
  EXPECT_EQ(current, 5);
  EXPECT_EQ(t, 0);
  current = 0;
  t = -1;
  // Both 0 and 2 run left to right, so the toggle layout is left untouched; -1 shows that nothing
  // was written.
  list.SelectLayout(2, current, t);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(t, -1);
  current = 5;
  list.SelectLayout(7, current, t);  // both right to left
  EXPECT_EQ(t, -1);
  current = 42;  // outside the list
  // Index 42 has no layout and so no direction to compare. The new layout is still selected, but
  // the bad index must not end up as the toggle.
  list.SelectLayout(5, current, t);
  EXPECT_EQ(current, 5);
  EXPECT_EQ(t, -1);
}

// The generated tables hold what the data files say.
TEST(ControlsTables, DataFilesMatchTheBuiltins) {
  const auto carets = test::ReadTsv("editor/controls/data/builtin_carets.tsv", true);
  // Only the row counts are compared here; adding a row to a data file fails this test until the
  // expected number is changed too.
  EXPECT_EQ(carets.size(), 5u);
  const auto layouts = test::ReadTsv("editor/controls/data/builtin_layouts.tsv", true);
  EXPECT_EQ(layouts.size(), 8u);
  const auto palette = test::ReadTsv("editor/controls/data/palette.tsv", true);
  EXPECT_EQ(palette.size(), 40u);
}

}  // namespace
}  // namespace vtq
