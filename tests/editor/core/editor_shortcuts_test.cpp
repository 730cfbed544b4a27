// Default editor shortcuts, keyboard-layout classes and the dispatcher.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "editor/core/editor_shortcuts.h"
#include "editor/core/test_editor.h"

namespace vtq {
namespace {

using testing_support::TFakeView;
using testing_support::TTestEditor;

// Packs a Windows-style layout handle: the layout id fills the high 16 bits, the language the low
// 16. Hkl(1031, 0x407) gives 0x04070407. The shift binds tighter than the |, so the language never
// reaches the high word.
uint32_t Hkl(uint16_t layout, uint16_t language) { return static_cast<uint32_t>(layout) << 16 | language; }

// Stands in for the system's layouts: a test assigns the installed list and the current handle
// directly, and the two need not agree. KeyForChar answers -1, the value that means no key types
// the character.
class FakeLayouts : public IKeyboardLayouts {
 public:
  std::vector<uint32_t> installed;
  uint32_t current = 0;
  std::vector<uint32_t> InstalledLayouts() override { return installed; }
  uint32_t CurrentLayout() override { return current; }
  int16_t KeyForChar(char16_t) override { return -1; }
};

// Swaps the fake into the process-wide layout provider for one test. SetKeyboardLayouts hands back
// the provider it replaces, and TearDown must put that one back: the fake is a member and dies
// with the fixture, which would leave the global pointer dangling for later tests.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetKeyboardLayouts(&fake); }
  void TearDown() override { SetKeyboardLayouts(previous); }
  FakeLayouts fake;
  IKeyboardLayouts* previous = nullptr;
};

TEST(EditorShortCutTables, AsGiven) {
  struct Case {
    uint16_t layout;
    uint8_t cls;
  } cases[] = {{1029, 1}, {61617, 1}, {1031, 2}, {61614, 2}, {1055, 3}, {61599, 3}, {1030, 4},
               {1134, 4}, {1034, 5}, {61601, 5}, {1033, 0}, {0, 0},     {65535, 0}};
  // The language word stays 0x409 throughout, so a class can only come from the layout word. 0 and
  // 65535 check that ids outside the table fall into class 0, as US English (1033) does.
  for (const auto& c : cases) EXPECT_EQ(KeyboardLayoutClass(Hkl(c.layout, 0x409)), c.cls) << c.layout;
  TKVEditorShortCuts s(0);
  // A shortcut is one number: the key code in the low byte with the modifier bits or-ed above it.
  EXPECT_EQ(s.Undo, scCtrl | 'Z');
  EXPECT_EQ(s.DuplicateLine, scCtrl | scAlt | scShift | 'Y');
  EXPECT_EQ(s.GoToPrevEditPos, scShift | 0x74);
  EXPECT_EQ(s.InstantSearchUp, scCtrl | scAlt | 0x26);
  EXPECT_EQ(s.GoToBracket, 0x40DD);
  EXPECT_EQ(s.SelectToBracket, 0x40DB);
  // The same key code as GoToBracket, 0xDD, with one more modifier bit: 0x40DD + 0x2000 = 0x60DD.
  EXPECT_EQ(s.InsertBracket, 0x60DD);
  // 0 means that the command has no key by default.
  EXPECT_EQ(s.SwapSelections, 0);
}

// AltGr arrives as Ctrl+Alt, so on a layout that types with AltGr a Ctrl+Alt binding would swallow
// characters. One such layout among the installed ones is enough: German in second place unbinds
// all five commands even though US English comes first.
TEST_F(LayoutTest, AltGrBindingsDependOnTheInstalledLayouts) {
  struct Case {
    const char* name;
    std::vector<uint32_t> installed;
    bool bound;
  } cases[] = {{"German", {Hkl(1033, 0x409), Hkl(1031, 0x407)}, false}, {"US English", {Hkl(1033, 0x409)}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.installed = c.installed;
    // The bindings are chosen in the constructor from the class passed in, so the fake's list has
    // to be filled before this line.
    TKVEditorShortCuts s(InstalledLayoutsClass());
    for (TShortCut sc : {s.DeleteLine, s.DuplicateLine, s.ClearSelection, s.GoToSelectionStart, s.GoToSelectionEnd})
      EXPECT_EQ(sc != 0, c.bound);
    EXPECT_EQ(s.ClearSelection, c.bound ? scCtrl | scAlt | 'U' : 0);
    // A plain Ctrl binding stays whatever the layouts are.
    EXPECT_EQ(s.Copy, scCtrl | 'C');
  }
}

// The session's XKB layouts: setxkbmap's report or the system's keyboard
// settings, mapped to the Windows layouts the binding rules know.
TEST(XkbKeyboardLayouts, MapTheSessionsLayoutsToWindowsLayouts) {
  struct Case {
    const char* name;
    const char* settings;
    std::vector<uint32_t> layouts;
    bool altGrBindings;  // the Ctrl+Alt bindings stay bound
  } cases[] = {
      {"setxkbmap, US", "rules:      evdev\nmodel:      pc105\nlayout:     us\n", {Hkl(1033, 0x409)}, true},
      {"setxkbmap, US and German with a variant", "rules: evdev\nlayout:     us,de\nvariant:    ,nodeadkeys\n",
       {Hkl(1033, 0x409), Hkl(1031, 0x407)}, false},
      {"a variant in brackets", "layout: de(neo)\n", {Hkl(1031, 0x407)}, false},
      {"/etc/default/keyboard, Hebrew and US", "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"il,us\"\nXKBVARIANT=\",\"\n",
       {Hkl(1037, 0x40D), Hkl(1033, 0x409)}, false},
      {"only names without a counterpart", "layout: zz,qq\n", {Hkl(1033, 0x409)}, true},
      {"nothing said", "", {Hkl(1033, 0x409)}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two steps: XkbLayoutNames pulls the layout list out of either text format, then the
    // constructor maps each name to a handle. "us,de" gives 1033 and 1031 in that order, and the
    // variant does not change the handle. Unknown names are dropped, and if no name is left the
    // list falls back to US English.
    TXkbKeyboardLayouts layouts(XkbLayoutNames(c.settings));
    EXPECT_EQ(layouts.InstalledLayouts(), c.layouts);
    // The first layout listed counts as the current one.
    EXPECT_EQ(layouts.CurrentLayout(), c.layouts.front());
    // The provider is global and `layouts` lives for one pass of the loop, so it is installed just
    // long enough to compute the class and the old one is back before `layouts` is destroyed.
    IKeyboardLayouts* previous = SetKeyboardLayouts(&layouts);
    TKVEditorShortCuts s(InstalledLayoutsClass());
    SetKeyboardLayouts(previous);
    EXPECT_EQ(s.ClearSelection, c.altGrBindings ? scCtrl | scAlt | 'U' : 0);
  }
  EXPECT_EQ(XkbLayoutHandle("ara"), Hkl(0x401, 0x401));
  EXPECT_TRUE(IsRightToLeftLayout(XkbLayoutHandle("ara")));
  // A single empty name maps to 0. The fallback to US English belongs to the list built by
  // TXkbKeyboardLayouts, not to this lookup.
  EXPECT_EQ(XkbLayoutHandle(""), 0u);
}

// The key that types a character is read from the first layout's keymap:
// the views' code of the character and the shift state that layout needs.
TEST(XkbKeyboardLayouts, KeyForCharFollowsTheFirstLayoutsKeymap) {
  struct Case {
    const char* names;
    char16_t ch;
    // Key code in the low byte, shift state in the high byte: 1 is Shift, 6 is Ctrl (2) plus Alt
    // (4). So 0x1BF is Shift with key 0xBF, and 0x632 is AltGr with the 2 key (0x32). -1 means no
    // key.
    int16_t key;
  } cases[] = {
      {"us", u'?', 0x1BF}, {"us", u'!', 0x131}, {"us", u'a', 0x41}, {"us", u'A', 0x141}, {"us", u'@', 0x132},
      {"us", u'~', 0x1C0}, {"us", u'1', 0x31},
      // German: ? is Shift+ß, @ and ~ need AltGr (Ctrl+Alt), z is where US has y.
      {"de", u'?', 0x1BF}, {"de", u'@', 0x632}, {"de", u'~', 0x6C0}, {"de", u'z', 0x5A}, {"de", u'/', 0x1BF},
      {"de(nodeadkeys),us", u'@', 0x632},
      // French: ! without Shift, the digits with it.
      {"fr", u'!', 0x31}, {"fr", u'1', 0x131}, {"fr", u'?', 0x1BF}, {"fr", u'a', 0x41},
      // A character the layout types but the views give no code: none.
      {"fr", u'\u00E9', -1},
      // The second layout does not count: US first.
      {"us,de", u'@', 0x132},
  };
  std::map<std::string, std::unique_ptr<TXkbKeyboardLayouts>> layouts;  // a keymap is compiled once
  for (const auto& c : cases) {
    // The character goes into the trace as a number, which keeps failure messages readable for
    // non-ASCII cases.
    SCOPED_TRACE(std::string(c.names) + " " + std::to_string(int(c.ch)));
    auto& l = layouts[c.names];
    // operator[] has just inserted a null entry if the names are new, so the object is built on
    // first use and shared by the later cases with the same names.
    if (!l) l = std::make_unique<TXkbKeyboardLayouts>(c.names);
    EXPECT_EQ(l->KeyForChar(c.ch), c.key);
  }
}

TEST_F(LayoutTest, InstalledLayoutsClassCombinesPairs) {
  // The layout at index i has class i, so a and b below serve both as list positions and as
  // classes.
  const uint16_t byClass[] = {1033, 1029, 1031, 1055, 1030, 1034};
  // expected[a][b] for the layouts a then b (visited from the last).
  const uint8_t expected[6][6] = {
      {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}, {2, 1, 2, 2, 2, 2},
      {3, 1, 2, 3, 2, 3}, {4, 1, 2, 2, 4, 4}, {5, 1, 2, 3, 4, 5},
  };
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b) {
      fake.installed = {Hkl(byClass[a], 0x409), Hkl(byClass[b], 0x409)};
      // The table is symmetric, so the order of a pair does not matter. Class 1 wins over
      // everything and class 0 gives way to everything. Classes 3 and 4 together give 2, a class
      // neither layout has: expected[3][4] and expected[4][3] are both 2.
      EXPECT_EQ(InstalledLayoutsClass(), expected[a][b]) << a << " " << b;
    }
}

TEST_F(LayoutTest, RightToLeftAndCounts) {
  fake.installed = {Hkl(1033, 0x409)};
  fake.current = Hkl(1033, 0x409);
  EXPECT_FALSE(AnyKeyboardLayoutUsesAltGr());
  EXPECT_FALSE(CurrentLayoutIsRightToLeft());
  EXPECT_FALSE(HasSeveralKeyboardLayouts());
  fake.installed.push_back(Hkl(1037, 0x40D));  // Hebrew
  // The current layout is set apart from the installed list, which holds no Arabic, so this check
  // cannot be met by scanning the installed layouts.
  fake.current = Hkl(1025, 0x401);             // Arabic
  EXPECT_TRUE(AnyKeyboardLayoutUsesAltGr());
  EXPECT_TRUE(CurrentLayoutIsRightToLeft());
  EXPECT_TRUE(HasSeveralKeyboardLayouts());
  // Reading right to left has no bearing on the class: Arabic is not in the class table and stays
  // at 0.
  EXPECT_EQ(CurrentLayoutClass(), 0);
}

TEST(DispatchEditorShortCut, RunsTheBoundCommand) {
  TKVEditorDataUnicodeString data(u"0123456789");
  TFakeView view;
  TTestEditor editor(&view);
  editor.SetData(&data);
  TKVEditorShortCuts s(0);
  // The result says whether the shortcut is bound, not whether anything changed: Ctrl+Z counts as
  // handled although no undo object is attached yet. Ctrl+Q below is bound to nothing and returns
  // false.
  EXPECT_TRUE(DispatchEditorShortCut(editor, false, scCtrl | 'Z', s)) << "handled without an undo object";
  EXPECT_EQ(editor.Text(), u"0123456789");
  EXPECT_FALSE(DispatchEditorShortCut(editor, false, scCtrl | 'Q', s));

  // Offsets are bytes, two per UTF-16 unit. From 14 (before '7') back to 4 (before '2') selects
  // "23456", with From greater than To.
  editor.SelectOffsets(14, 4, false);
  EXPECT_TRUE(DispatchEditorShortCut(editor, false, s.GoToSelectionStart, s));
  EXPECT_EQ(editor.GetCaretOffset(), 14) << "the From end of a backward selection";
  EXPECT_TRUE(DispatchEditorShortCut(editor, false, s.GoToSelectionEnd, s));
  EXPECT_EQ(editor.GetCaretOffset(), 4);

  TUndoBase undo;
  editor.Undo = &undo;
  EXPECT_TRUE(DispatchEditorShortCut(editor, false, s.Copy, s));
  // Moving the caret to either end kept the selection, or there would be nothing to copy here.
  EXPECT_EQ(editor.Clipboard, u"23456");
  // The insertion replaces the selected "23456", giving "01x789". The undo and redo below go back
  // and forth between these two texts.
  editor.InsertString(u"x");
  EXPECT_TRUE(DispatchEditorShortCut(editor, false, s.Undo, s));
  EXPECT_EQ(editor.Text(), u"0123456789");
  undo.Enabled = false;
  EXPECT_TRUE(DispatchEditorShortCut(editor, false, s.Redo, s));
  EXPECT_EQ(editor.Text(), u"0123456789") << "a disabled undo object does nothing";
  undo.Enabled = true;
  EXPECT_TRUE(DispatchEditorShortCut(editor, false, s.Redo, s));
  EXPECT_EQ(editor.Text(), u"01x789");
  // `undo` was declared last and is destroyed first, so the editor must let go of it before the
  // scope ends.
  editor.Undo = nullptr;
}

}  // namespace
}  // namespace vtq
