// The option bars over the flavors: which options each flavor lets the user
// change, forced options, the combined multi-line control, the flavor-choice
// list and menu, line-break modes, the split limit, the toggle-button mode,
// and the updating flag after a failing fill.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <stdexcept>

#include "app/messages.h"
#include "app/program.h"
#include "app/vanto_option_controls.h"
#include "convert/regex_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_capabilities.h"
#include "pattern/split_flavors.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

// The option rules as the flavor tables state them: may be on, may be off,
// on by default, and the two texts of each list.
struct TOptionCase {
  const char* Combo;
  const char* Button;
  // These are bit numbers to be passed to A0, not values. For Caseless, bit 0 says the option may
  // be on, bit 1 that it may be off and bit 2 that it is on by default. On and Off both set means
  // the user has a choice; just one set means the state is forced.
  int On, Off, Default;
  const char16_t* OffText;
  const char16_t* OnText;
};

// When this bit is set, dot-all is the opposite of multi-line. One combined control then stands in
// for the two separate ones, and dot-all's own bits 6 and 7 no longer count as a choice.
constexpr int kDotAllIsNotMultiLine = 12;
const TOptionCase kOptionCases[] = {
    {"ComboOptionCaseless", "BtnOptionCaseless", 0, 1, 2, u"区分大小写", u"不区分大小写"},
    {"ComboOptionFreeSpacing", "BtnOptionFreeSpacing", 3, 4, 5, u"精确间距", u"无间距"},
    {"ComboOptionDotAll", "BtnOptionDotAll", 6, 7, 8, u"点不匹配换行符", u"点与匹配换行符"},
    {"ComboOptionMultiLine", "BtnOptionMultiLine", 9, 10, 11, u"^ $ 不匹配在换行符", u"^ $ 匹配在换行符"},
    {"ComboOptionExplicitCapture", "BtnOptionExplicitCapture", 18, 19, 20, u"编号的捕获", u"只有命名的捕获"},
    {"ComboOptionNamedDuplicate", "BtnOptionNamedDuplicate", 21, 22, 23, u"名称必须是唯一的", u"允许重复的名称"},
    {"ComboOptionUnGreedy", "BtnOptionUnGreedy", 24, 25, 26, u"贪婪限定符", u"惰性限定符"},
    {"ComboOptionSkipZeroLength", "BtnOptionSkipZeroLength", 27, 28, 29, u"允许零长度匹配", u"跳过零长度匹配"},
};
// The combined control follows the multi-line bits 9 to 11, so its "on" text means multi-line on
// and dot-all off.
const TOptionCase kCombinedCase = {"ComboOptionMultiLineDotAll", "BtnOptionMultiLineDotAll", 9, 10, 11,
                                   u"^ $ 不匹配在换行符;点与匹配换行符", u"^ $ 匹配在换行符;点不匹配换行符"};

bool A0(int Flavor, int Bit) { return RegexFlavorHas(Flavor, 0, Bit); }
// These are the flavors that offer a choice of grammar. The range includes both ends, and the test
// of the flavor-choice list expects seven grammars throughout it.
bool IsChoiceFlavor(int Flavor) { return (Flavor >= 120 && Flavor <= 170) || Flavor == 4 || Flavor == 5; }

// The order is kept because tests depend on it: where both states are possible, the "off" text is
// item 0 and the "on" text item 1.
std::vector<std::u16string> Items(QComboBox* Combo) {
  std::vector<std::u16string> items;
  for (int i = 0; i < Combo->count(); ++i) items.push_back(Combo->itemText(i).toStdU16String());
  return items;
}

class OptionBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // The mode has to be set before SettingsFolder() is asked for the path. Deleting that folder
    // before the program is created keeps settings saved by an earlier test from changing the
    // starting state.
    SetPortableMode(false);
    QDir(QString::fromStdU16String(SettingsFolder())).removeRecursively();
    program_ = std::make_unique<TVantoProgram>();
    CreateProgram(*program_, {});
    // The mode is set once more so that it is off during the test body, whatever creating the
    // program did to it.
    SetPortableMode(false);
  }
  TFormVantorique& Form() { return *program_->FormVantorique; }
  TVantoAction& Action() { return Form().Vanto().CurrentActionRef(); }
  // A preset of the flavors, the action at its defaults, the controls refreshed.
  void Use(int Regex, TRegexPurpose Purpose = rpMatch, int Replace = -1, int Split = -1) {
    TVantoFlavor preset;
    preset.Caption = u"Options " + Utf8ToUtf16(std::to_string(Regex));
    preset.RegexFlavor = static_cast<TRegexFlavor>(Regex);
    preset.HasReplace = Replace >= 0;
    if (Replace >= 0) preset.ReplaceFlavor = static_cast<TRegexReplaceFlavor>(Replace);
    preset.HasSplit = Split >= 0;
    if (Split >= 0) preset.SplitFlavor = static_cast<TRegexSplitFlavor>(Split);
    Action().SetFlavor(preset);
    Action().SetPurpose(Purpose);
    Action().ResetToFlavorDefaults();
    Form().UpdatePurpose();
  }
  // This changes the mode while keeping the current action, so the refresh has to be asked for
  // here.
  void SetRegexOptions(int32_t Mode) {
    Form().Prefs().RegexOptions = Mode;
    Form().UpdateOptions();
  }
  QComboBox* Combo(const char* Name) { return Form().findChild<QComboBox*>(QString::fromLatin1(Name)); }
  // A combo box in a tool bar is shown and hidden through the action that holds it. Tests
  // therefore ask Item for visibility and Combo for contents.
  QAction* Item(const char* Name) { return Form().OptionItem(Name); }
  QAction* Button(const char* Name) { return Form().findChild<QAction*>(QString::fromLatin1(Name)); }
  // Most tests never show the window, and a child of an unshown window is not visible in any case.
  // isHidden tells whether the bar itself was hidden.
  bool BarShown(const char* Name) { return !Form().Bar(Name)->isHidden(); }
  // Selects the item with the text, as a user would.
  void Choose(const char* ComboName, const char16_t* Text) {
    QComboBox* combo = Combo(ComboName);
    const int index = combo->findText(QString::fromStdU16String(Text));
    ASSERT_GE(index, 0) << ComboName;
    combo->setCurrentIndex(index);
  }

  std::unique_ptr<TVantoProgram> program_;
};

// With RegexOptions 0 every possible state is listed: a forced option is a
// one-item list with a disabled button; with 1 only changeable options show.
TEST_F(OptionBarsTest, EveryFlavorListsThePossibleStatesOfEachOption) {
  // Counting both kinds guards against a loop that passes because one kind never came up.
  int forced = 0, changeable = 0;
  for (int32_t mode : {TVantoriquePrefs::roAllAsLists, TVantoriquePrefs::roChangeableAsLists}) {
    Form().Prefs().RegexOptions = mode;
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      Use(f);
      const bool combined = A0(f, kDotAllIsNotMultiLine);
      for (const TOptionCase& c : kOptionCases) {
        SCOPED_TRACE(std::string(c.Combo) + " flavor " + std::to_string(f) + " mode " + std::to_string(mode));
        // Dot-all and multi-line have no controls of their own in such a flavor. The test of the
        // combined control covers them.
        if (combined && (c.On == 6 || c.On == 9)) continue;
        const bool on = A0(f, c.On), off = A0(f, c.Off), both = on && off;
        // An option that can only be on shows a one-item list in the first mode and is hidden in
        // the second. An option with both states shows in either mode.
        const bool shown = mode == TVantoriquePrefs::roAllAsLists ? on || off : both;
        ASSERT_EQ(Item(c.Combo)->isVisible(), shown);
        ASSERT_EQ(Button(c.Button)->isVisible(), shown);
        if (!shown) continue;
        std::vector<std::u16string> expected;
        if (off) expected.push_back(c.OffText);
        if (on) expected.push_back(c.OnText);
        ASSERT_EQ(Items(Combo(c.Combo)), expected);
        ASSERT_EQ(Button(c.Button)->isEnabled(), both);
        // The button names the state that pressing it leads to from the default: if the option is
        // on by default, it carries the "off" text.
        ASSERT_EQ(Button(c.Button)->text().toStdU16String(), A0(f, c.Default) ? c.OffText : c.OnText);
        // The button is down exactly when the option differs from its default.
        ASSERT_EQ(Button(c.Button)->isChecked(), (Combo(c.Combo)->currentText().toStdU16String() == c.OnText) !=
                                                     A0(f, c.Default));
        (both ? changeable : forced) += 1;
      }
    }
  }
  EXPECT_GT(forced, 0);
  EXPECT_GT(changeable, 0);
}

// Case sensitivity offers two texts a user can tell apart.
TEST_F(OptionBarsTest, TheCaseItemsDiffer) {
  Use(rfKavrel4);
  ASSERT_TRUE(A0(rfKavrel4, 0) && A0(rfKavrel4, 1));
  EXPECT_EQ(Items(Combo("ComboOptionCaseless")), (std::vector<std::u16string>{u"区分大小写", u"不区分大小写"}));
  Choose("ComboOptionCaseless", u"不区分大小写");
  EXPECT_TRUE(Action().Options->CaseInsensitive);
  // The option is on now, so the button is down only if the default is off, which makes the two
  // values opposites.
  EXPECT_NE(Button("BtnOptionCaseless")->isChecked(), A0(rfKavrel4, 2));
  Form().findChild<QAction*>("BtnOptionCaseless")->trigger();
  EXPECT_FALSE(Action().Options->CaseInsensitive);
  EXPECT_EQ(Combo("ComboOptionCaseless")->currentIndex(), 0);
}

TEST_F(OptionBarsTest, AFlavorWithoutChoicesHidesBothOptionBars) {
  int hidden = 0;
  for (int32_t mode : {TVantoriquePrefs::roChangeableAsLists, TVantoriquePrefs::roChangeableAsToggles}) {
    Form().Prefs().RegexOptions = mode;
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      Use(f);
      // The expected answer is worked out from the flavor tables: one thing the user can change is
      // enough to show a bar. Bits 13 to 17 are the line-break modes.
      bool change = IsChoiceFlavor(f) || A0(f, 31);
      for (int b = 13; b <= 17; ++b) change = change || A0(f, b);
      // With bit 12 set only dot-all is left out. Multi-line still counts, because the combined
      // control depends on the same bits 9 and 10.
      for (const TOptionCase& c : kOptionCases)
        if (!(A0(f, kDotAllIsNotMultiLine) && c.On == 6)) change = change || (A0(f, c.On) && A0(f, c.Off));
      SCOPED_TRACE("flavor " + std::to_string(f) + " mode " + std::to_string(mode));
      const bool toggles = mode == TVantoriquePrefs::roChangeableAsToggles;
      ASSERT_EQ(BarShown("BarOptionsCombo"), change && !toggles);
      ASSERT_EQ(BarShown("BarOptionsToggle"), change && toggles);
      if (!change) ++hidden;
    }
  }
  EXPECT_GT(hidden, 0);
}

TEST_F(OptionBarsTest, TheCombinedControlSetsMultiLineAndTheOppositeDotAll) {
  int tried = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    Use(f);
    SCOPED_TRACE("flavor " + std::to_string(f));
    const bool combined = A0(f, kDotAllIsNotMultiLine);
    ASSERT_EQ(Item("ComboOptionMultiLineDotAll")->isVisible(), combined && A0(f, 9) && A0(f, 10));
    // The separate controls stay hidden even when the combined one is hidden too because its state
    // is forced.
    if (combined) {
      for (const char* name : {"ComboOptionDotAll", "ComboOptionMultiLine"}) ASSERT_FALSE(Item(name)->isVisible());
      for (const char* name : {"BtnOptionDotAll", "BtnOptionMultiLine"}) ASSERT_FALSE(Button(name)->isVisible());
    }
    if (!combined || !A0(f, 9) || !A0(f, 10)) continue;
    ++tried;
    EXPECT_EQ(Items(Combo(kCombinedCase.Combo)),
              (std::vector<std::u16string>{kCombinedCase.OffText, kCombinedCase.OnText}));
    // The scope is set to line by line because the separate dot-all control would move it to the
    // whole file when switched on. The combined control turns dot-all on below and must not do
    // that.
    Form().Vanto().SetTestScope(tsLine);
    Choose(kCombinedCase.Combo, u"^ $ 匹配在换行符;点不匹配换行符");
    EXPECT_TRUE(Action().Options->MultiLine);
    EXPECT_FALSE(Action().Options->DotAll);
    Choose(kCombinedCase.Combo, u"^ $ 不匹配在换行符;点与匹配换行符");
    EXPECT_FALSE(Action().Options->MultiLine);
    EXPECT_TRUE(Action().Options->DotAll);
    // The test scope stays as it was.
    EXPECT_EQ(Form().Vanto().TestScope(), tsLine);
    // The same program serves the whole loop, so the scope is put back before the next flavor.
    Form().Vanto().SetTestScope(tsFile);
  }
  EXPECT_GT(tried, 0);
}

TEST_F(OptionBarsTest, DotAllUnderLineByLineScopeTestsTheWholeFile) {
  int f = 0;
  while (f < kRegexFlavorCount && !(A0(f, 6) && A0(f, 7) && !A0(f, kDotAllIsNotMultiLine))) ++f;
  ASSERT_LT(f, kRegexFlavorCount);
  Use(f);
  // Dot-all is switched off first, so that choosing it below is a real change even in a flavor
  // where it is on by default.
  Choose("ComboOptionDotAll", u"点不匹配换行符");
  Form().Vanto().SetTestScope(tsLine);
  // The scope's number also serves as its position in the list, so the list and the data module
  // start in agreement. After dot-all goes on, both must have moved to the whole file, which is
  // item 0.
  Form().Combo("ComboTestScope")->setCurrentIndex(tsLine);
  Choose("ComboOptionDotAll", u"点与匹配换行符");
  EXPECT_TRUE(Action().Options->DotAll);
  EXPECT_EQ(Form().Vanto().TestScope(), tsFile);
  EXPECT_EQ(Form().Combo("ComboTestScope")->currentIndex(), 0);
  // Switching it off leaves the scope alone.
  Form().Vanto().SetTestScope(tsLine);
  Choose("ComboOptionDotAll", u"点不匹配换行符");
  EXPECT_EQ(Form().Vanto().TestScope(), tsLine);
}

TEST_F(OptionBarsTest, TheFlavorChoiceListFollowsTheFlavor) {
  // The grammars stand in the order of the list, and a flavor offers the first 7, 2 or 1 of them,
  // so the expected items are always a leading part of this one.
  const std::vector<std::u16string> grammars = {u"默认风格",        u"ECMAScript 的味道", u"Basic 的味道",
                                                u"Extended 的味道", u"Grep 的味道",       u"EGrep 的味道",
                                                u"Awk 的味道"};
  for (int32_t mode : {TVantoriquePrefs::roAllAsLists, TVantoriquePrefs::roChangeableAsLists}) {
    Form().Prefs().RegexOptions = mode;
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      Use(f);
      SCOPED_TRACE("flavor " + std::to_string(f));
      const size_t count = f >= 120 && f <= 170 ? 7 : f == rfDotNET11 || f == rfDotNET20 ? 2 : 1;
      const std::vector<std::u16string> expected(grammars.begin(), grammars.begin() + static_cast<long>(count));
      ASSERT_EQ(Items(Combo("ComboOptionFlavorChoice")), expected);
      // A list with a single grammar leaves nothing to choose, so it appears only in the mode that
      // lists all options.
      const bool shown = count > 1 || mode == TVantoriquePrefs::roAllAsLists;
      ASSERT_EQ(Item("ComboOptionFlavorChoice")->isVisible(), shown);
      QMenu* menu = Form().findChild<QMenu*>("MenuOptionFlavorChoice");
      ASSERT_EQ(menu->menuAction()->isVisible(), shown);
      // The menu has fixed entries and hides those past the flavor's count, unlike the combo box,
      // which is filled anew. They are checked only while the menu itself is shown.
      for (int t = 0; t < 7 && shown; ++t)
        ASSERT_EQ(menu->actions()[t]->isVisible(), static_cast<size_t>(t) < count);
    }
  }
}

TEST_F(OptionBarsTest, TheERETwiceSelectsItThenTheDefault) {
  Use(rfStdReEcmaAnsiVC2008);
  QAction* ere = Button("BtnOptionFlavorChoiceERE");
  ere->trigger();
  EXPECT_EQ(Action().Options->FlavorChoice, rofcERE);
  EXPECT_EQ(Combo("ComboOptionFlavorChoice")->currentIndex(), 3);
  EXPECT_TRUE(ere->isChecked());
  // Pressing the active choice again does not leave the group without a selection: the default
  // takes over and its button goes down.
  ere->trigger();
  EXPECT_EQ(Action().Options->FlavorChoice, rofcDefault);
  EXPECT_TRUE(Button("BtnOptionFlavorChoiceDefault")->isChecked());
  EXPECT_FALSE(ere->isChecked());
  // The choice survives a refresh.
  Button("BtnOptionFlavorChoiceAwk")->trigger();
  // A refresh fills the list again, so the selection has to be restored from the action.
  Form().UpdateOptions();
  EXPECT_EQ(Combo("ComboOptionFlavorChoice")->currentIndex(), rofcAwk);
  EXPECT_TRUE(Button("BtnOptionFlavorChoiceAwk")->isChecked());
}

// The line-break list offers the modes of bits 13 to 17; an LF-only flavor
// in toggle mode shows the LF button instead.
TEST_F(OptionBarsTest, LineBreakModesFollowTheFlavor) {
  // The position in this array is the mode number m, and bit 12 + m says whether the flavor offers
  // it: LF is mode 1 and bit 13, Unicode mode 5 and bit 17.
  const char16_t* texts[] = {u"默认换行符", u"LF 只", u"仅回车符", u"只有 CRLF 对", u"回车符、 换行符或 CRLF",
                             u"Unicode 换行符"};
  int lf_only = -1, several = -1;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    Use(f);
    std::vector<std::u16string> expected = {texts[0]};
    for (int m = 1; m <= 5; ++m)
      if (A0(f, 12 + m)) expected.push_back(texts[m]);
    ASSERT_EQ(Items(Combo("ComboOptionMultiLineBreaks")), expected) << f;
    ASSERT_EQ(Item("ComboOptionMultiLineBreaks")->isVisible(), expected.size() > 1) << f;
    // Two items with bit 13 set can only be the default and LF, the case in which toggle mode
    // replaces the list by a button.
    if (expected.size() == 2 && A0(f, 13) && lf_only < 0) lf_only = f;
    if (expected.size() > 2 && several < 0) several = f;
  }
  ASSERT_GE(several, 0);
  Use(several);
  const std::u16string last = Items(Combo("ComboOptionMultiLineBreaks")).back();
  Choose("ComboOptionMultiLineBreaks", last.c_str());
  // Modes that a flavor lacks leave no gap in the list, so an item's index need not be its mode.
  // With only bits 13 and 15, the CRLF pair is item 2 but mode 3. The chosen mode is therefore
  // checked by its text.
  EXPECT_EQ(kMultiLineBreaksTexts[Action().Options->MultiLineBreaks], last);
  ASSERT_GE(lf_only, 0);
  Use(lf_only);
  SetRegexOptions(TVantoriquePrefs::roChangeableAsToggles);
  QAction* lf = Button("BtnOptionMultiLineBreaksLF");
  EXPECT_TRUE(lf->isVisible());
  EXPECT_FALSE(Item("ComboOptionMultiLineBreaks")->isVisible());
  EXPECT_TRUE(Form().Bar("BarOptionsToggle")->actions().contains(lf));
  lf->trigger();
  EXPECT_EQ(Action().Options->MultiLineBreaks, romlbLF);
  EXPECT_TRUE(lf->isChecked());
  // A second press returns to the default line breaks.
  lf->trigger();
  EXPECT_EQ(Action().Options->MultiLineBreaks, romlbDefault);
  EXPECT_FALSE(lf->isChecked());
  SetRegexOptions(TVantoriquePrefs::roChangeableAsLists);
  EXPECT_FALSE(lf->isVisible());
  EXPECT_TRUE(Item("ComboOptionMultiLineBreaks")->isVisible());
}

// Skip zero-length: may be on = bit 27 (in a replace action also bit 0 of
// the replacement flavor), may be off = bit 28, on by default = bit 29.
TEST_F(OptionBarsTest, SkipZeroLengthFollowsItsThreeRuleBits) {
  Form().Prefs().RegexOptions = TVantoriquePrefs::roAllAsLists;
  int tried = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    const uint64_t replaces = RegexFlavorReplaceFlavors[f];
    for (int r = 0; r < kRegexReplaceFlavorCount; ++r) {
      // The flavor's entry is a set of bits in which bit r stands for replacement flavor r. Pairs
      // that do not belong together are skipped.
      if (!(replaces >> r & 1)) continue;
      Use(f, rpReplace, r);
      // Skipping needs the consent of both flavors, while allowing zero-length matches depends on
      // the regex flavor alone. If the replacement flavor lacks bit 0, a changeable option becomes
      // a forced one with a single item and a disabled button.
      const bool on = A0(f, 27) && ReplaceFlavorHas(r, 0), off = A0(f, 28);
      SCOPED_TRACE("flavor " + std::to_string(f) + " replace " + std::to_string(r));
      ASSERT_EQ(Item("ComboOptionSkipZeroLength")->isVisible(), on || off);
      if (!(on || off)) continue;
      ASSERT_EQ(Combo("ComboOptionSkipZeroLength")->count(), int(on) + int(off));
      ASSERT_EQ(Button("BtnOptionSkipZeroLength")->isEnabled(), on && off);
      if (!(on && off)) continue;
      ++tried;
      Choose("ComboOptionSkipZeroLength", u"跳过零长度匹配");
      ASSERT_TRUE(Action().Options->SkipZeroLength);
      // With the option on, the button is down only if it is off by default. Below, with the
      // option off, it is the other way round.
      ASSERT_EQ(Button("BtnOptionSkipZeroLength")->isChecked(), !A0(f, 29));
      Choose("ComboOptionSkipZeroLength", u"允许零长度匹配");
      ASSERT_FALSE(Action().Options->SkipZeroLength);
      ASSERT_EQ(Button("BtnOptionSkipZeroLength")->isChecked(), A0(f, 29));
      // One changeable pair per flavor is enough. Pairs met before it have still had their
      // visibility, item count and button checked.
      break;
    }
  }
  EXPECT_GT(tried, 0);
}

// A split limit switched on starts at -1 exactly when the split flags have
// bit 6 and not bit 4, else at 0; switched off it is the no-limit value.
TEST_F(OptionBarsTest, ASplitLimitStartsWhereTheSplitFlavorSays) {
  int minus_one = 0, zero = 0;
  for (int s = 0; s < kRegexSplitFlavorCount; ++s) {
    const uint64_t flags = RegexSplitFlavorFlags[s];
    Use(rfKavrel4, rpSplit, -1, s);
    SCOPED_TRACE("split flavor " + std::to_string(s));
    QComboBox* combo = Combo("ComboOptionSplitLimit");
    // Any of bits 1 to 3 means that a limit is possible, and bit 0 that splitting without one is.
    // The list appears only when there is a choice between the two.
    const bool limit = (flags & 0xE) != 0, no_limit = flags & 1;
    ASSERT_EQ(Item("ComboOptionSplitLimit")->isVisible(), limit && no_limit);
    if (!(limit && no_limit)) continue;
    EXPECT_EQ(Items(combo), (std::vector<std::u16string>{u"无限制拆分", u"拆分与限制︰"}));
    combo->setCurrentIndex(0);
    ASSERT_EQ(Action().SplitLimit, SplitNoLimit);
    EXPECT_FALSE(Form().SpinSplitLimit()->isVisible());
    combo->setCurrentIndex(1);
    // Shifts bind more tightly than &, so each term tests one bit. Bit 6 alone gives -1; with bit
    // 4 set as well, the limit starts at 0.
    const int32_t first = (flags >> 6 & 1) && !(flags >> 4 & 1) ? -1 : 0;
    EXPECT_EQ(Action().SplitLimit, first);
    (first < 0 ? minus_one : zero) += 1;
    EXPECT_TRUE(Button("BtnOptionSplitLimit")->isChecked());
    TSpinEditItem* spin = Form().SpinSplitLimit();
    EXPECT_TRUE(spin->isVisible());
    EXPECT_EQ(spin->Value(), first);
    EXPECT_FALSE(spin->CaptionVisible());
    // The lower bound of the spin edit must admit the starting value, otherwise -1 could not be
    // shown.
    EXPECT_LE(spin->Minimum(), first);
    // A value typed into the spin edit goes into the action.
    spin->Edited(7);
    EXPECT_EQ(Action().SplitLimit, 7);
    // Without limit; where the flavor takes no negative limit but -1, the
    // action keeps the no-limit value as the largest limit, which the
    // controls then show.
    Button("BtnOptionSplitLimit")->trigger();
    // The mask 0x380 covers bits 7 to 9. If one of them is set, the action keeps the no-limit
    // value; if none is, it holds 2147483647, the largest 32-bit integer, and the button stays
    // down with the spin edit showing that number.
    const bool negative = flags & 0x380;
    EXPECT_EQ(Action().SplitLimit, negative ? SplitNoLimit : 2147483647);
    EXPECT_EQ(Button("BtnOptionSplitLimit")->isChecked(), !negative);
    EXPECT_EQ(spin->isVisible(), !negative);
    if (!negative) {
      EXPECT_EQ(spin->Value(), 2147483647);
    }
  }
  // Both starting values must have occurred, or one half of the rule would have gone untested.
  EXPECT_GT(minus_one, 0);
  EXPECT_GT(zero, 0);
  // Without split purpose the split controls are hidden.
  Use(rfKavrel4);
  for (const char* name : {"ComboOptionSplitLimit", "ComboOptionSplitCapture", "ComboOptionSplitEmpty", "SpinSplitLimit"})
    EXPECT_FALSE(Item(name)->isVisible()) << name;
}

TEST_F(OptionBarsTest, PurposeButtonsFollowThePreset) {
  Use(rfKavrel4, rpMatch, 0, 0);
  EXPECT_TRUE(Button("BtnRegexMatch")->isChecked());
  // The window is not shown here, so isVisible would be false either way. isVisibleTo asks whether
  // the box would appear if the window were.
  EXPECT_FALSE(Form().EditReplace()->isVisibleTo(&Form()));
  Button("BtnRegexReplace")->trigger();
  EXPECT_EQ(Action().Purpose, rpReplace);
  EXPECT_TRUE(Button("BtnRegexReplace")->isChecked());
  EXPECT_FALSE(Button("BtnRegexMatch")->isChecked());
  EXPECT_TRUE(Form().EditReplace()->isVisibleTo(&Form()));
  // This preset has neither a replacement nor a split flavor, so those two purposes cannot be
  // chosen.
  Use(rfKavrel4);
  EXPECT_FALSE(Button("BtnRegexReplace")->isEnabled());
  EXPECT_FALSE(Button("BtnRegexSplit")->isEnabled());
}

// A fill that fails gives the updating flag back its value, so the window
// does not go on ignoring the user's changes; fills nest.
TEST(OptionFill, AFailingFillLeavesTheUpdatingFlagAsItWas) {
  // Both starting values are tried, because a scope that simply cleared the flag at its end would
  // pass with false and fail with true.
  for (bool before : {false, true}) {
    bool flag = before;
    try {
      TUpdatingOptionsScope outer(flag);
      {
        TUpdatingOptionsScope inner(flag);
        EXPECT_TRUE(flag);
      }
      // The inner scope has ended but the outer fill is still going on, so the flag must still be
      // set. The exception then unwinds the outer scope, whose destructor puts the first value
      // back.
      EXPECT_TRUE(flag);
      throw std::runtime_error("fill");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(flag, before);
  }
}

TEST_F(OptionBarsTest, FillsNestAndClearTheUpdatingFlag) {
  Use(rfKavrel4);
  EXPECT_FALSE(Form().UpdatingOptions());
  bool during = false;
  // The fill puts a button that was changed behind its back right again.
  QAction* button = Button("BtnOptionCaseless");
  // A button emits toggled only when its state changes. Putting it out of step first makes the
  // next fill correct it and so emit the signal. The connection is made afterwards, so that this
  // change is not the one observed.
  button->setChecked(!button->isChecked());
  QObject::connect(button, &QAction::toggled, &Form(), [&] { during = during || Form().UpdatingOptions(); });
  Form().SetMultiLine(!Action().Options->MultiLine);
  EXPECT_TRUE(during);
  EXPECT_FALSE(Form().UpdatingOptions());
  Form().UpdatePurpose();
  EXPECT_FALSE(Form().UpdatingOptions());
  // With the flag cleared, a change made by the user reaches the action again.
  Choose("ComboOptionCaseless", u"不区分大小写");
  EXPECT_TRUE(Action().Options->CaseInsensitive);
}

// The regex writer asks the window for dot-all or multi-line where an
// inserted token needs it; with rule bit 12 the other option follows.
TEST_F(OptionBarsTest, TheRegexWriterSetsDotAllAndMultiLine) {
  // Two flavors are looked up in the tables: one in which both options can be changed separately,
  // and one in which bit 12 ties them together.
  int separate = -1, combined = -1;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    const bool changeable = A0(f, 6) && A0(f, 7) && A0(f, 9) && A0(f, 10);
    if (changeable && !A0(f, kDotAllIsNotMultiLine) && separate < 0) separate = f;
    if (A0(f, 9) && A0(f, 10) && A0(f, kDotAllIsNotMultiLine) && combined < 0) combined = f;
  }
  ASSERT_GE(separate, 0);
  Use(separate);
  // The reference is taken once and used again after Use has switched to the combined flavor. The
  // test thus relies on the action keeping the same writer, with its callbacks, across a change of
  // preset.
  TRegexGenerator& writer = Action().RegexGenerator(nullptr, nullptr);
  ASSERT_TRUE(writer.OnDotAll && writer.OnMultiLine);
  writer.OnDotAll(true);
  EXPECT_TRUE(Action().Options->DotAll);
  EXPECT_EQ(Combo("ComboOptionDotAll")->currentIndex(), 1);
  writer.OnMultiLine(true);
  EXPECT_TRUE(Action().Options->MultiLine);
  EXPECT_EQ(Combo("ComboOptionMultiLine")->currentIndex(), 1);
  EXPECT_FALSE(Form().UpdatingOptions());
  ASSERT_GE(combined, 0);
  Use(combined);
  writer.OnMultiLine(true);
  EXPECT_TRUE(Action().Options->MultiLine);
  EXPECT_FALSE(Action().Options->DotAll);
  EXPECT_EQ(Combo("ComboOptionMultiLineDotAll")->currentIndex(), 1);
  // Dot-all is the opposite of multi-line here, so asking for it turns multi-line off and selects
  // the first item of the combined list.
  writer.OnDotAll(true);
  EXPECT_FALSE(Action().Options->MultiLine);
  EXPECT_EQ(Combo("ComboOptionMultiLineDotAll")->currentIndex(), 0);
}

TEST_F(OptionBarsTest, ResetReturnsToTheFlavorDefaults) {
  Use(rfKavrel4);
  // The state opposite to the default is chosen, so that the reset has something to undo: a flavor
  // that ignores case by default is made case-sensitive.
  Choose("ComboOptionCaseless", A0(rfKavrel4, 2) ? u"区分大小写" : u"不区分大小写");
  Button("BtnOptionsReset")->trigger();
  EXPECT_EQ(Action().Options->CaseInsensitive, A0(rfKavrel4, 2));
  EXPECT_FALSE(Button("BtnOptionCaseless")->isChecked());
}

// Pictures of both bars with a flavor that offers a grammar choice, for a look.
TEST_F(OptionBarsTest, GrabTheOptionBars) {
  Form().resize(1400, 700);
  Form().show();
  Use(rfStdReEcmaAnsiVC2008, rpMatch);
  Form().Prefs().RegexOptions = TVantoriquePrefs::roAllAsLists;
  // The mode was changed after Use had refreshed the controls, so another refresh is needed before
  // the picture is taken.
  Form().UpdateOptions();
  // Pending layout and paint events are handled first, so that the picture shows the bar in its
  // new state. The pictures are not compared with anything; the test checks only that the toggle
  // bar is not hidden.
  QCoreApplication::processEvents();
  Grab(*Form().Bar("BarOptionsCombo"), "option_bar_combo");
  SetRegexOptions(TVantoriquePrefs::roChangeableAsToggles);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Form().Bar("BarOptionsToggle")->isHidden());
  Grab(*Form().Bar("BarOptionsToggle"), "option_bar_toggle");
  Grab(Form(), "option_bars_window");
}

}  // namespace
}  // namespace vtq
