// Applying text-cursor configurations and text layouts to views.
#include <QApplication>
#include <cstdlib>

#include "controls_fixture.h"
#include "editor/controls/text_layout_config.h"
#include "editor/core/editor_shortcuts.h"
#include "editor/hexide/edit_hex.h"

namespace vtq {
namespace {

// The fixture adds no members: the tests below build their controls and configurations as locals.
// State that outlives a test, such as the installed keyboard layouts, must be put back by the test
// that changes it.
class ApplyTest : public test::QtApplicationTest {};

TEST_F(ApplyTest, CaretClassesByShapeAndBlinking) {
  TKVStringEditorControl c;
  c.ViewColor = RGBColor(255, 255, 255);
  c.FontColor = RGBColor(0, 0, 128);
  // Shape picks the end of the class name and Blinking the middle: {6, 2} gives an alternating
  // square, with a plain square as its ghost. Shape 0 ignores Blinking and has a bar for a ghost.
  // Values outside the known ones fall back: Blinking 7 counts as blinking, Shape 9 as a bar.
  struct Case {
    int32_t Shape, Blinking;
    std::u16string Caret, Ghost;
  } cases[] = {
      {0, 0, u"TKVCaretWindows", u"TKVCaretBar"},
      {0, 2, u"TKVCaretWindows", u"TKVCaretBar"},
      {1, 0, u"TKVCaretBar", u"TKVCaretBar"},
      {1, 1, u"TKVCaretBlinkingBar", u"TKVCaretBar"},
      {1, 2, u"TKVCaretAlternatingBar", u"TKVCaretBar"},
      {2, 1, u"TKVCaretBlinkingFlag", u"TKVCaretFlag"},
      {3, 2, u"TKVCaretAlternatingFlag", u"TKVCaretFlag"},
      {4, 0, u"TKVCaretBottom", u"TKVCaretBottom"},
      {5, 7, u"TKVCaretBlinkingHalf", u"TKVCaretHalf"},
      {6, 2, u"TKVCaretAlternatingSquare", u"TKVCaretSquare"},
      {9, 0, u"TKVCaretBar", u"TKVCaretBar"},
  };
  for (const Case& k : cases) {
    TCaretConfig cfg;
    cfg.Shape = k.Shape;
    cfg.Blinking = k.Blinking;
    // Width, height and flag size differ from one another, and so do the three colours, so a value
    // that lands in the wrong field shows up in the checks below.
    cfg.Width = 3;
    cfg.Height = 5;
    cfg.FlagSize = 6;
    cfg.Color = RGBColor(0, 128, 0);
    cfg.ColorAlternate = RGBColor(200, 0, 0);
    cfg.ColorGhost = RGBColor(0, 0, 255);
    cfg.Apply(c);
    ASSERT_NE(c.Caret(), nullptr);
    ASSERT_NE(c.CaretGhost(), nullptr);
    EXPECT_EQ(c.Caret()->ClassName(), k.Caret) << k.Shape << "/" << k.Blinking;
    EXPECT_EQ(c.CaretGhost()->ClassName(), k.Ghost) << k.Shape << "/" << k.Blinking;
    // The cast is unchecked. It holds because the ghost is a painted caret in all rows of the
    // table, even for shape 0, whose main caret is a TKVCaretWindows.
    auto* ghost = static_cast<TKVCaretPainted*>(c.CaretGhost());
    EXPECT_EQ(ghost->Color(), RGBColor(0, 0, 255));
    // The ghosts of shapes 4 to 6 (bottom, half, square) are left out of the width check. Shape 9
    // is included because it becomes a bar, which takes the configured width of 3.
    if (k.Shape <= 3 || k.Shape > 6) {
      EXPECT_EQ(ghost->Width(), 3);
    }
    if (k.Shape == 0) {
      EXPECT_EQ(static_cast<TKVCaretWindows*>(c.Caret())->Width(), 3);
    }
    // The pointer is null for a caret that is not painted, so the colour checks pass over such a
    // class instead of failing on it.
    if (auto* p = dynamic_cast<TKVCaretPainted*>(c.Caret())) {
      EXPECT_EQ(p->Color(), RGBColor(0, 128, 0));
      if (k.Shape == 4) {
        EXPECT_EQ(p->Height(), 5);
      }
      if (k.Shape == 2 || k.Shape == 3) {
        EXPECT_EQ(p->FlagSize, 6);
        // Shapes 2 and 3 share the flag classes and differ in this field: with shape 2 the flag
        // follows the keyboard, with shape 3 it does not. The ghost's flag does not follow the
        // keyboard with either.
        EXPECT_EQ(p->FlagKeyboard, k.Shape == 2);
        EXPECT_FALSE(ghost->FlagKeyboard);
      }
    }
    // Reached for the rows with Blinking 2 and a shape other than 0, the ones whose caret has a
    // second colour.
    if (auto* a = dynamic_cast<TKVCaretAlternating*>(c.Caret())) {
      EXPECT_EQ(a->ColorAlternate(), RGBColor(200, 0, 0));
    }
  }
}

TEST_F(ApplyTest, CaretColourOfTheBackgroundOrDefaultIsTheFontColour) {
  TKVStringEditorControl c;
  c.ViewColor = RGBColor(255, 255, 255);
  c.FontColor = RGBColor(0, 0, 128);
  TCaretConfig cfg;
  cfg.Shape = 1;
  cfg.Blinking = 2;
  cfg.Color = 0xFFFFFF;  // white on a white editor
  cfg.ColorAlternate = clDefault;
  // The ghost colour is neither the view's background nor clDefault, so it must pass through
  // unchanged while the other two are replaced by the font colour.
  cfg.ColorGhost = RGBColor(1, 2, 3);
  cfg.Apply(c);
  // Shape 1 with Blinking 2 gives TKVCaretAlternatingBar, as the table of the previous test shows;
  // the unchecked cast depends on that.
  auto* a = static_cast<TKVCaretAlternating*>(c.Caret());
  EXPECT_EQ(a->Color(), RGBColor(0, 0, 128));
  EXPECT_EQ(a->ColorAlternate(), RGBColor(0, 0, 128));
  EXPECT_EQ(static_cast<TKVCaretPainted*>(c.CaretGhost())->Color(), RGBColor(1, 2, 3));
}

// Keyboard layouts of the test (language in the low word; the first is the current one).
class TTestKeyboards : public IKeyboardLayouts {
 public:
  // Public so that a test can change the list while the object is installed. It must hold at least
  // one layout before CurrentLayout is called, because front() of an empty vector is undefined.
  std::vector<uint32_t> Layouts;
  std::vector<uint32_t> InstalledLayouts() override { return Layouts; }
  uint32_t CurrentLayout() override { return Layouts.front(); }
  int16_t KeyForChar(char16_t) override { return -1; }
};

TEST_F(ApplyTest, KeyboardDirectionOfFlagsAndTheToggle) {
  TTestKeyboards keyboards;
  keyboards.Layouts = {0x0401, 0x0409};  // Arabic first
  // The layouts are a global setting. The previous object is kept so that it can be put back
  // before the local one goes out of scope.
  IKeyboardLayouts* previous = SetKeyboardLayouts(&keyboards);
  {
    // The control lives in an inner block, so it is destroyed while the test's keyboards are still
    // installed.
    TKVFileEditorControl c;
    TCaretConfig cfg;
    cfg.Shape = 2;
    cfg.Apply(c);
    // The low byte of 0x0401 is the primary language, Arabic. The caret takes the direction when
    // the configuration is applied, which is why the end of this test applies shape 2 again after
    // changing the layouts.
    EXPECT_TRUE(c.Caret()->KeyboardRightToLeft);
    cfg.Shape = 3;
    cfg.Apply(c);
    EXPECT_FALSE(c.Caret()->FlagKeyboard);
    // A right-to-left keyboard arms the direction toggle of the text editor.
    c.SetHexEditor(true);
    // The toggle is 0 while the hex editor is active and is worked out anew on the way back to the
    // text editor. A changed keyboard list is therefore tested by switching to hex and back.
    EXPECT_EQ(c.DirectionToggle, 0);
    c.SetHexEditor(false);
    EXPECT_EQ(c.DirectionToggle, 1);
    keyboards.Layouts = {0x0409};
    c.SetHexEditor(true);
    c.SetHexEditor(false);
    EXPECT_EQ(c.DirectionToggle, 0);
    cfg.Shape = 2;
    cfg.Apply(c);
    EXPECT_FALSE(c.Caret()->KeyboardRightToLeft);
  }
  SetKeyboardLayouts(previous);
}

// A view whose resolution is that of a printer.
class TPrinterView : public TKVEditorBaseView {
 public:
  // QWidget answers its resolution queries through metric(), so this is enough to make the view
  // look like a 600 dpi device. Other metrics, such as the width and height, still come from the
  // base class.
  int metric(PaintDeviceMetric M) const override {
    if (M == PdmDpiX || M == PdmDpiY || M == PdmPhysicalDpiX || M == PdmPhysicalDpiY) return 600;
    return TKVEditorBaseView::metric(M);
  }
};

TEST_F(ApplyTest, LayoutOnTextEditor) {
  TKVStringEditorControl c;
  TCaretConfigList carets;
  // The tests here count on the order of the default list, which ends at index 4: entry 0 is a
  // blinking bar, entry 2 a blinking bottom line and entry 4 the Windows caret.
  carets.AddDefaults();
  TTextLayoutConfig l;
  l.TextLayout = tlUniscribeLTR;
  l.CaretBiDi = true;
  l.SelectTillNextWord = true;
  l.WordChars = 1;
  l.FontName = u"DejaVu Sans";
  l.FontSize = 10;
  l.FallbackFonts = std::make_unique<TFontNameList>(TFontNameList{u"DejaVu Serif"});
  l.ExtraLineSpacing = 2;
  // Both indexes lie outside the list, one on each side. Apply has to bring them into 0..4 before
  // it uses them.
  l.CaretInsert = -3;
  l.CaretOverwrite = 9;
  l.Apply(c, &carets);
  // The reference is used across all the Apply calls of this test, so Apply must configure the
  // existing editor and not put a new one in its place.
  TKVEditorText& text = *c.TextEditor();
  EXPECT_EQ(text.TextLayout, tlUniscribeLTR);
  ASSERT_NE(text.FallbackFonts, nullptr);
  EXPECT_EQ(text.FallbackFonts->back(), u"DejaVu Serif");  // after the view's font
  EXPECT_TRUE(text.CaretBiDi);
  EXPECT_TRUE(text.SelectTillNextWord);
  EXPECT_EQ(text.WordCategories, 0x3C0BFFu);
  EXPECT_EQ(text.ExtraLineSpacing, 2);
  // The flag is raised around the font change. Finding it down shows that Apply has closed the
  // change again.
  EXPECT_FALSE(text.InFontChange);
  // With fallback fonts the font is set by its cell height: 10 / 72 * 96.
  EXPECT_EQ(c.ViewFont().pixelSize(), 13);
  // Insert mode: entry max(-3, 0) = 0.
  EXPECT_EQ(c.Caret()->ClassName(), u"TKVCaretBlinkingBar");
  // Setting Overwrite does not choose the other caret here; the next Apply does, by taking
  // CaretOverwrite instead of CaretInsert.
  c.Editor->Overwrite = true;
  l.Apply(c, &carets);
  EXPECT_EQ(c.Caret()->ClassName(), u"TKVCaretWindows");  // entry min(9, 4) = 4

  // Left to right only: the fallbacks are not passed and the size is in points.
  l.TextLayout = tlLTR;
  // Changed to 0 so that a mask still at the value set for WordChars 1 proves that the null caret
  // list left the word settings alone.
  l.WordChars = 0;
  l.Apply(c, nullptr);
  EXPECT_EQ(text.FallbackFonts, nullptr);
  // QFont returns -1 from pointSize() when its size was set in pixels, so 10 also shows that the
  // earlier pixel size is gone.
  EXPECT_EQ(c.ViewFont().pointSize(), 10);
  EXPECT_EQ(text.WordCategories, 0x3C0BFFu);  // no word settings without a caret list
}

TEST_F(ApplyTest, PrinterViewScalesTheSpacing) {
  TPrinterView view;
  // Checked first because the expected spacings below are computed from 600 dpi.
  ASSERT_EQ(view.logicalDpiY(), 600);
  view.SetEditor(std::make_unique<TKVEditorText>(&view));
  TTextLayoutConfig l;
  l.FontName = u"DejaVu Sans";
  l.FontSize = 10;
  l.ExtraFontHeight = 2;  // 2 / 96 * 600 = 12.5
  l.ExtraLineSpacing = 1;  // 6.25
  l.Apply(view, nullptr);
  auto& text = static_cast<TKVEditorText&>(*view.Editor);
  // 12.5 becomes 12, so the scaled value is not rounded half up.
  EXPECT_EQ(text.ExtraFontHeight, 12);
  EXPECT_EQ(text.ExtraLineSpacing, 6);
  // Without a caret list Apply creates no caret, and this view had none before.
  EXPECT_EQ(view.Caret(), nullptr);
}

TEST_F(ApplyTest, LayoutOnHexEditor) {
  TKVFileEditorControl c;
  // The switch comes before Apply, because a layout is applied to the editor that is current at
  // that moment.
  c.SetHexEditor(true);
  TCaretConfigList carets;
  carets.AddDefaults();
  TTextLayoutConfig l;
  l.TextLayout = tlUniscribeRTL;
  l.FontName = u"DejaVu Sans Mono";
  l.FontSize = 12;
  l.ExtraFontHeight = 1;
  l.CaretInsert = 2;
  l.Apply(c, &carets);
  auto& hex = static_cast<TKVEditorHex&>(*c.Editor);
  EXPECT_EQ(hex.ExtraFontHeight, 1);
  EXPECT_FALSE(hex.InFontChange);
  EXPECT_EQ(c.ViewFont().pointSize(), 12);
  // CaretInsert 2 picks entry 2 of the default carets, the blinking bottom line. The hex editor is
  // in insert mode, so CaretOverwrite plays no part.
  EXPECT_EQ(c.Caret()->ClassName(), u"TKVCaretBlinkingBottom");
}

// A hex editor whose next re-measuring fails.
class TFailingHexEditor : public TKVEditorHex {
 public:
  using TKVEditorHex::TKVEditorHex;
  bool FailNext = false;
  void UpdateFallbackFonts() override {
    if (FailNext) {
      // Cleared before the throw, so arming the flag gives a single failure and the following
      // Apply can succeed.
      FailNext = false;
      throw Exception(u"measuring failed");
    }
    TKVEditorHex::UpdateFallbackFonts();
  }
};

class TFailingHexControl : public TKVFileEditorControl {
 protected:
  // SetHexEditor(true) gets its editor from here, which is what makes the test's cast to
  // TFailingHexEditor valid.
  std::unique_ptr<TKVViewableEditor> CreateHexEditor() override { return std::make_unique<TFailingHexEditor>(this); }
};

TEST_F(ApplyTest, HexFontChangeEndsAfterAFailure) {
  TFailingHexControl c;
  c.SetHexEditor(true);
  auto& hex = static_cast<TFailingHexEditor&>(*c.Editor);
  TTextLayoutConfig l;
  l.FontName = u"DejaVu Sans Mono";
  l.FontSize = 14;
  // Armed after the switch to hex, so that the failure strikes inside Apply and not while the
  // editor is being set up.
  hex.FailNext = true;
  EXPECT_THROW(l.Apply(c, nullptr), Exception);
  // The exception leaves Apply half way through the font change, so the flag has to be reset while
  // the stack unwinds.
  EXPECT_FALSE(hex.InFontChange);
  // The next layout is applied as usual.
  l.ExtraFontHeight = 3;
  l.Apply(c, nullptr);
  EXPECT_EQ(hex.ExtraFontHeight, 3);
  EXPECT_FALSE(hex.InFontChange);
}

// Damaged layout settings: every layout the list reads is drawn in a text and
// a hex editor; numbers out of the layout form's ranges are drawn inside them.
TEST_F(ApplyTest, DamagedLayoutSettingsDrawWithinTheFormRanges) {
  struct Case {
    const char16_t* Name;
    const char16_t* Ini;
  } cases[] = {
      {u"huge numbers",
       u"[P]\nPTextLayoutCount=1\n[PTextLayout0]\nTextLayout=2\nFontSize=2000000000\nExtraFontHeight=2000000000\n"
       u"ExtraLineSpacing=2147483647\nExtraFontWidth=2147483647\nCaretInsert=2147483647\nFallbackCount=1\n"
       u"Fallback0=DejaVu Serif\n"},
      {u"negative numbers",
       u"[P]\nPTextLayoutCount=1\n[PTextLayout0]\nTextLayout=1\nFontSize=-2147483648\n"
       u"ExtraFontHeight=-2147483648\nExtraLineSpacing=-2000000000\nExtraFontWidth=-2147483648\n"
       u"CaretOverwrite=-2147483648\n"},
      {u"engine out of range", u"[P]\nPTextLayoutCount=2\n[PTextLayout0]\nTextLayout=-1\n[PTextLayout1]\nTextLayout=99\n"},
      {u"wrong types",
       u"[P]\nPTextLayoutCount=x\n"},
      {u"wrong types in a layout",
       u"[P]\nPTextLayoutCount=1\n[PTextLayout0]\nTextLayout=abc\nFontSize=big\nBold=yes\nFallbackCount=-\n"
       u"ExtraFontHeight=1e9\nWordChars=300\n"},
      {u"cut short", u"[P]\nPTextLayoutCount=1\n[PTextLayout0]\nFontSize=\nFontName=\nExtraLineSpacing=9999999999"},
      {u"missing sections", u"[P]\nPTextLayoutCount=2000000000\n"},
  };
  TCaretConfigList carets;
  carets.AddDefaults();
  for (const Case& k : cases) {
    SCOPED_TRACE(QString::fromStdU16String(k.Name).toStdString());
    TMemIniFile ini(u"");
    ini.SetText(k.Ini);
    TTextLayoutConfigList list;
    int32_t def = 0, toggle = 0;
    // The defaults go in before the damaged settings are read. The checks after the load then
    // require 1 to 8 layouts, whether the stored count is unreadable or two billion.
    list.AddDefaultsFor(9, u"DejaVu Sans Mono", def, toggle, true);
    list.LoadFromIni(ini, u"P", u"P");
    ASSERT_GE(list.Count(), 1);
    ASSERT_LE(list.Count(), 8);
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TTextLayoutConfig& l = *list.GetLayouts(i);
      TKVStringEditorControl text;
      text.resize(240, 120);
      // Latin and Hebrew on one line, plus a second line, put mixed direction and the line spacing
      // to use when the view is drawn.
      text.SetText(u"abc \u05D0\u05D1\u05D2 def\r\nxyz");
      l.Apply(text, &carets);
      // grab() runs the painting code at once, without showing the window, so the extreme numbers
      // really reach the drawing.
      EXPECT_FALSE(text.grab().isNull());
      const TKVEditorText& e = *text.TextEditor();
      EXPECT_GE(e.ExtraFontHeight, -99);
      EXPECT_LE(e.ExtraFontHeight, 99);
      // Line spacing has a floor of 0, while the extra height and width may go down to -99. A
      // stored -2000000000 must therefore come out as no less than 0 here.
      EXPECT_GE(e.ExtraLineSpacing, 0);
      EXPECT_LE(e.ExtraLineSpacing, 99);
      EXPECT_GE(e.ExtraFontWidth, -99);
      EXPECT_LE(e.ExtraFontWidth, 99);
      const QFont font = text.ViewFont();
      // A QFont holds its size in pixels or in points and returns -1 for the other. The bound is
      // checked on whichever is set, since fallback fonts lead to pixels.
      EXPECT_LE(font.pixelSize() > 0 ? font.pixelSize() : font.pointSize(), 200);
      ASSERT_NE(text.Caret(), nullptr);

      TKVFileEditorControl hex;
      hex.SetHexEditor(true);
      hex.resize(240, 120);
      l.Apply(hex, &carets);
      EXPECT_FALSE(hex.grab().isNull());
      const QFont hexFont = hex.ViewFont();
      EXPECT_LE(hexFont.pixelSize() > 0 ? hexFont.pixelSize() : hexFont.pointSize(), 200);
    }
  }
}

// Damaged text-cursor settings: every shape is shown with sizes far out of
// range, in both directions, and drawn.
TEST_F(ApplyTest, DamagedCaretSettingsAreDrawn) {
  const char16_t* sizes[] = {u"Width=2147483647\nHeight=2147483647\nFlagSize=2147483647\n",
                             u"Width=-2147483648\nHeight=-2147483648\nFlagSize=-2147483648\n",
                             u"Width=big\nHeight=\nFlagSize=1e9\nBlinking=-7\n", u"Width=0\nHeight=0\nFlagSize=0\n"};
  for (const char16_t* size : sizes) {
    // -1 and 99 lie on either side of the known shapes 0 to 6. With four sets of sizes and two
    // directions this makes 4 * 9 * 2 = 72 controls.
    for (int32_t shape : {-1, 0, 1, 2, 3, 4, 5, 6, 99}) {
      SCOPED_TRACE(QString::fromStdU16String(size).toStdString() + " shape " + std::to_string(shape));
      TMemIniFile ini(u"");
      // The size lines come last so that they belong to the [Caret0] section, next to the shape.
      ini.SetText(u"[Prefs]\nCaretCount=1\n[Caret0]\nShape=" + NumberedName(u"", shape) + u"\n" + size);
      TCaretConfigList carets;
      carets.LoadFromIni(ini, u"Prefs", u"");
      // The list was empty before the load, so the one entry is the damaged one and not a default.
      ASSERT_EQ(carets.Count(), 1);
      for (bool rightToLeft : {false, true}) {
        TKVStringEditorControl c;
        c.resize(200, 80);
        c.SetText(u"abc \u05D0\u05D1 def");
        TTextLayoutConfig l;
        l.FontName = u"DejaVu Sans";
        l.FontSize = 10;
        l.TextLayout = rightToLeft ? tlUniscribeRTL : tlLTR;
        l.CaretInsert = 0;
        l.Apply(c, &carets);
        c.show();
        c.setFocus();
        // Showing and focusing the control queue events. They are processed here so that the caret
        // is active before the picture is taken.
        QApplication::processEvents();
        ASSERT_NE(c.Caret(), nullptr);
        EXPECT_FALSE(c.grab().isNull());
        // With one entry in the list both caret indexes are brought to 0, so overwrite mode
        // applies the same damaged caret again.
        c.Editor->Overwrite = true;
        l.Apply(c, &carets);
        QApplication::processEvents();
        EXPECT_FALSE(c.grab().isNull());
      }
    }
  }
}

// Spacing handed to the editors directly (a caller that does not go through
// a layout): each editor keeps it within its bounds, so that the line pitch,
// the view's height and the caret's rectangle stay within 32 bits.
TEST_F(ApplyTest, SpacingOfAnyCallerKeepsTheSumsWithinRange) {
  const int32_t values[] = {INT32_MAX, INT32_MIN, 2000000000, -2000000000, 10000, -10000};
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    TKVStringEditorControl text;
    text.resize(240, 120);
    text.SetText(u"abc def\r\nxyz\r\n\r\nend");
    TKVEditorText& e = *text.TextEditor();
    // All three spacings get the extreme value at once, because the sums built from them are what
    // could leave 32 bits.
    e.SetSpacing(v, v, v);
    EXPECT_LE(std::abs(e.ExtraFontHeight), TKVEditorText::kMaxExtraSpacing);
    EXPECT_GE(e.ExtraLineSpacing, 0);
    EXPECT_LE(e.ExtraLineSpacing, TKVEditorText::kMaxExtraSpacing);
    EXPECT_LE(std::abs(e.ExtraFontWidth), TKVEditorText::kMaxExtraSpacing);
    // Must hold for the most negative spacing too: the height of the four lines, one of them
    // empty, has to stay above zero.
    EXPECT_GT(e.GetOptimalHeight(avMain), 0);
    text.show();
    QApplication::processEvents();
    EXPECT_FALSE(text.grab().isNull());

    TKVFileEditorControl hex;
    hex.SetHexEditor(true);
    hex.resize(240, 120);
    auto& h = static_cast<TKVEditorHex&>(*hex.Editor);
    // The hex editor is held to the same constant as the text editor. It is set directly on the
    // editor, so no layout has limited the values beforehand.
    h.SetSpacing(v, v, v);
    EXPECT_LE(std::abs(h.ExtraFontHeight), TKVEditorText::kMaxExtraSpacing);
    EXPECT_GE(h.ExtraLineSpacing, 0);
    EXPECT_LE(std::abs(h.ExtraFontWidth), TKVEditorText::kMaxExtraSpacing);
    EXPECT_FALSE(hex.grab().isNull());
  }
}

}  // namespace
}  // namespace vtq
