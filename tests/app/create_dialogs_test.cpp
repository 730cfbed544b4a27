// The Create panel's insert actions and token edits that ask in a dialog:
// each dialog answered by keyboard or mouse inserts (or replaces) the token
// as one undo step with its caption, and a cancelled one changes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <tuple>

#include "app/create_dialogs.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/program.h"
#include "convert/regex_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_catalogue.h"
#include "regex/regex_tree.h"
#include "buffer/unicode_string_data.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "panels/char_class.h"
#include "panels/char_class_form_qt.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/token_in_flavor.h"

namespace vtq {
namespace {

// Drives one dialog round per step: SetRegex loads the text, an insert context or a clicked node
// sets the place, WhenShown queues the answer, and Insert or an edit call opens the dialog. Regex
// and LastCaption then read the outcome. Offsets passed to the module and the editor count two per
// character, so the end of "ab" is 4.
class CreateDialogsTest : public TMainWindowTest {
 protected:
  // Both editors can hold a pointer to the undo member, so it is detached here, before the fixture
  // and its list are destroyed.
  void TearDown() override {
    form().EditRegex()->SetUndo(nullptr);
    form().EditReplace()->SetUndo(nullptr);
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  TCreateDialogs& dialogs() { return create().Dialogs(); }
  // The undo list is attached after the text is set and the trees are rebuilt, so the first load
  // in a test adds no step to it. A test that loads a regex again has the list attached already;
  // such tests look at the last caption rather than at an absolute count.
  void SetRegex(const std::u16string& Regex) {
    form().EditRegex()->SetText(Regex);
    create().UpdateTrees(true);
    form().EditRegex()->SetUndo(&undo);
  }
  std::u16string Regex() { return form().EditRegex()->GetText(); }
  // Takes character positions and doubles them to match the tree items. In "(a)(b)\2", Node(6, 8)
  // is the item that spans 12 to 16, the backreference. A miss fails the test and returns null,
  // which Click checks for.
  QTreeWidgetItem* Node(int From, int To) {
    for (QTreeWidgetItemIterator it(form().TreeCreate()); *it; ++it)
      if (TDMCreate::ItemStart(*it) == 2 * From && TDMCreate::ItemEnd(*it) == 2 * To) return *it;
    ADD_FAILURE() << "no node " << From << "-" << To;
    return nullptr;
  }
  void Click(QTreeWidgetItem* Item) {
    ASSERT_NE(Item, nullptr);
    form().TreeCreate()->setCurrentItem(Item);
    form().TreeCreateClick();
  }
  // Answer runs on the dialog once it shows (queued into its modal loop).
  void WhenShown(QDialog& Dialog, std::function<void(QDialog&)> Answer) {
    // The call must come before the one that opens the dialog: opening blocks in the modal loop,
    // and the zero timer fires inside it. Answer is copied into the timer's lambda, but what it
    // captures by reference must live until the dialog closes. Answer has to close the dialog, or
    // the opening call does not return.
    QTimer::singleShot(0, &Dialog, [&Dialog, Answer] {
      if (!QTest::qWaitForWindowExposed(&Dialog)) ADD_FAILURE() << "dialog not shown";
      Answer(Dialog);
    });
  }
  // Refreshes the enabled states first, since they depend on the flavor and the insert context
  // just set. For an action that opens a dialog, trigger returns after the dialog was answered, so
  // the caller can check the regex at once.
  void Insert(const char* Name) {
    QAction* action = create().FindAction(Name);
    ASSERT_NE(action, nullptr) << Name;
    create().UpdateActions();
    ASSERT_TRUE(action->isEnabled()) << Name;
    action->trigger();
  }
  std::u16string LastCaption() {
    return undo.UndoCount() ? undo.UndoItems(undo.UndoCount() - 1)->GetCaption() : std::u16string();
  }
  // What the action's writer writes for Write, in the current flavor.
  std::u16string Written(const std::function<void(TRegexGenerator&)>& Write) {
    // Borrows the module's own generator, set up for the current context token, so an expected
    // text follows the current flavor instead of being spelled out. This overwrites what the
    // generator held, and the result depends on the context at the time of the call.
    create().SetupGenerator(create().ContextToken);
    TRegexGenerator& g = *create().Generator();
    g.Clear();
    Write(g);
    return create().GeneratorText();
  }
  TUndoBase undo;
};

// A click on a check box or radio button's indicator (a click right of its
// text misses it).
void ClickButton(QWidget* Button) { QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2)); }

// Saves a picture of the dialog for a look (VTQ_UI_GRABS=<folder>).
void Grab(QDialog& Dialog, const char* Name) {
  // Does nothing when the variable is unset or empty, so a normal run writes no files.
  if (const char* folder = std::getenv("VTQ_UI_GRABS"); folder && *folder)
    Dialog.grab().save(QString::fromUtf8(folder) + QStringLiteral("/") + QString::fromUtf8(Name) +
                       QStringLiteral(".png"));
}

// The cancelled round comes first, so that an undo count of 0 proves Escape recorded nothing and
// the count of 1 later belongs to the accepted round alone.
TEST_F(CreateDialogsTest, UnicodeCategoryByMouseAndEnterAndCancelledByEscape) {
  SetRegex(u"ab");
  create().SetRegexInsertContext(nullptr, 4, 0);
  TFormUnicodeCategory& dialog = dialogs().Category();
  WhenShown(dialog, [](QDialog& D) { QTest::keyClick(&D, Qt::Key_Escape); });
  Insert("ActionInsertUnicodeCategory");
  EXPECT_EQ(Regex(), u"ab");
  EXPECT_EQ(undo.UndoCount(), 0);
  WhenShown(dialog, [&dialog](QDialog& D) {
    // Lu is ticked before Ll, yet the text expected below has Ll first: the order of the clicks
    // does not decide the order written. Two categories also need the brackets of a class around
    // them.
    ClickButton(dialog.Checks[cbLu]);
    ClickButton(dialog.Checks[cbLl]);
    Grab(D, "unicode_category");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertUnicodeCategory");
  EXPECT_EQ(Regex(), u"ab[\\p{Ll}\\p{Lu}]");
  ASSERT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(LastCaption(), u"请插入 Unicode 类别");
  undo.Undo();
  EXPECT_EQ(Regex(), u"ab");
}

TEST_F(CreateDialogsTest, UnicodeBlockListsTheBlocksTheFlavorCanName) {
  SetRegex(u"x");
  create().SetRegexInsertContext(nullptr, 2, 0);
  TFormUnicodeBlock& dialog = dialogs().Block();
  // Filled in while the dialog is up and compared after it closes. The list must hold the name
  // with the hyphen exactly when the generator says it can write block 2, whichever flavor the
  // window starts with.
  bool hyphen_listed = true;
  const bool hyphen_writable = create().Generator()->CanWriteUnicodeBlockName(2);
  WhenShown(dialog, [&](QDialog& D) {
    hyphen_listed = !dialog.List->findItems(QStringLiteral("Latin-1 Supplement"), Qt::MatchExactly).isEmpty();
    const QList<QListWidgetItem*> greek = dialog.List->findItems(QStringLiteral("Greek"), Qt::MatchStartsWith);
    ASSERT_FALSE(greek.isEmpty());
    dialog.List->setCurrentItem(greek.front());
    Grab(D, "unicode_block");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertUnicodeBlock");
  EXPECT_EQ(hyphen_listed, hyphen_writable);
  // The dialog keeps its choice after closing. The expected text is built from that number, so the
  // test holds for whatever notation the flavor uses for blocks.
  const uint8_t greek = dialog.Block;
  EXPECT_EQ(Regex(), u"x" + Written([greek](TRegexGenerator& G) { G.WriteUnicodeBlock(greek, false); }));
  EXPECT_EQ(LastCaption(), u"请插入 Unicode 块");
  // A block the list does not hold selects the first entry.
  dialog.Block = 0;
  WhenShown(dialog, [](QDialog& D) { QTest::keyClick(&D, Qt::Key_Escape); });
  Insert("ActionInsertUnicodeBlock");
  EXPECT_EQ(dialog.List->currentRow(), 0);
}

// A preset whose regex flavor passes Test becomes the action's.
class CreateDialogsPcreTest : public CreateDialogsTest {
 protected:
  // Applies the first preset that passes, with all its settings and not just its regex flavor,
  // then shows the action again so that the form follows. FAIL leaves only this function; the
  // calling test goes on after it.
  void UsePreset(const std::function<bool(const TVantoFlavor&)>& Test) {
    const TVantoFlavors& list = VantoFlavors();
    for (int32_t i = 0; i < list.Count(); ++i)
      if (Test(list[i])) {
        vanto().CurrentActionRef().SetFlavor(list[i]);
        form().ShowAction();
        return;
      }
    FAIL() << "no preset fits";
  }
  // The base SetUp has to run first, because UsePreset works on the form and the current action.
  void SetUp() override {
    CreateDialogsTest::SetUp();
    UsePreset([](const TVantoFlavor& F) { return F.RegexFlavor == rfPCRE820; });
  }
};

// Both dialogs insert at offset 2, right after the "x". The script dialog must open on "Common",
// and picking Greek gives a bare \p{Greek} with no class around it.
TEST_F(CreateDialogsPcreTest, ScriptAndPosixClassDialogs) {
  SetRegex(u"x");
  create().SetRegexInsertContext(nullptr, 2, 0);
  TFormUnicodeScript& script = dialogs().Script();
  WhenShown(script, [&script](QDialog& D) {
    EXPECT_EQ(script.List->currentItem()->text(), QStringLiteral("Common"));
    script.List->setCurrentItem(script.List->findItems(QStringLiteral("Greek"), Qt::MatchExactly).front());
    Grab(D, "unicode_script");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertUnicodeScript");
  EXPECT_EQ(Regex(), u"x\\p{Greek}");
  EXPECT_EQ(LastCaption(), u"请插入 Unicode 脚本");

  SetRegex(u"x");
  create().SetRegexInsertContext(nullptr, 2, 0);
  TFormPOSIX& posix = dialogs().Posix();
  WhenShown(posix, [&posix](QDialog& D) {
    // OK stays disabled until a class is chosen. Ticking ALPHA also ticks UPPER, because the boxes
    // show what the chosen class covers; the text written is still the single [:alpha:], not a
    // list of its parts.
    EXPECT_FALSE(posix.BtnOk->isEnabled());
    ClickButton(posix.Checks[pbALPHA]);
    EXPECT_TRUE(posix.Checks[pbUPPER]->isChecked());
    EXPECT_TRUE(posix.BtnOk->isEnabled());
    Grab(D, "posix");
    ClickButton(posix.RadioASCII);
    EXPECT_TRUE(posix.GridASCII->isVisible());
    Grab(D, "posix_ascii");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertPOSIX");
  EXPECT_EQ(Regex(), u"x[[:alpha:]]");
  EXPECT_EQ(LastCaption(), u"请插入 POSIX 类");
}

// First the insert path, where the dialog's answer wraps a selection, then the edit path, where
// the dialog starts from the quantifier already in the regex.
TEST_F(CreateDialogsTest, QuantifierWrapsASelectionAndEditsAnExistingOne) {
  SetRegex(u"abc");
  // Offsets 2 to 6 select "bc". A quantifier binds to one item, so the two letters have to be
  // grouped: with a minimum of 2 and no maximum the result is a(?:bc){2,}.
  TDMCreate::SelectRange(form().EditRegex(), 2, 6);
  create().SetRegexInsertContext(nullptr, 6, 0);
  TFormQuantifier& dialog = dialogs().Quantifier();
  // Counted after the setup, so that the check below sees just the step of the insert.
  const int32_t steps = undo.UndoCount();
  WhenShown(dialog, [&dialog](QDialog& D) {
    // The minimum has the focus; Tab goes on to the maximum.
    EXPECT_EQ(QApplication::focusWidget(), dialog.EditMin);
    QTest::keyClicks(dialog.EditMin, "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.EditMax);
    ClickButton(dialog.CheckUnlimited);
    Grab(D, "quantifier");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertQuantifier");
  EXPECT_EQ(Regex(), u"a(?:bc){2,}");
  ASSERT_EQ(undo.UndoCount(), steps + 1);
  EXPECT_EQ(LastCaption(), u"请插入 限定符");
  undo.Undo();
  EXPECT_EQ(Regex(), u"abc");

  // A lazy quantifier edited from its node: preset lazy, replaced with its suffix.
  SetRegex(u"a{2,4}?b");
  // Offset 4 is the "2" inside the braces, so TokenAt finds the quantifier and EditRegexToken has
  // a token to replace.
  create().SetRegexInsertContext(create().RegexParseTree()->TokenAt(4, false), 4, 0);
  WhenShown(dialog, [&dialog](QDialog& D) {
    EXPECT_TRUE(dialog.RadioLazy->isChecked());
    EXPECT_EQ(dialog.EditMin->value(), 2);
    EXPECT_EQ(dialog.EditMax->value(), 4);
    dialog.EditMax->setValue(5);
    QTest::keyClick(&D, Qt::Key_Return);
  });
  create().EditRegexToken();
  EXPECT_EQ(Regex(), u"a{2,5}?b");
  EXPECT_EQ(LastCaption(), u"编辑 限定符");
  // The replaced token is left selected, lazy suffix included: {2,5}? takes up characters 1 to 7,
  // which is 2 to 14 in offsets.
  EXPECT_EQ(form().EditRegex()->GetSelectionFrom(), 2);
  EXPECT_EQ(form().EditRegex()->GetSelectionTo(), 14);
}

TEST_F(CreateDialogsTest, BackreferenceByNameOrByTheCaretInTheRegex) {
  SetRegex(u"(a)(?<nm>b)");
  // The regex has 11 characters, so 22 is its end and the backreference goes after both groups.
  create().SetRegexInsertContext(nullptr, 22, 0);
  TFormBackreference& dialog = dialogs().Backreference();
  WhenShown(dialog, [&dialog](QDialog& D) {
    EXPECT_EQ(dialog.EditRegex->GetText(), u"(a)(?<nm>b)");
    EXPECT_EQ(dialog.ComboName->count(), 1);
    // The caret in the named group picks it by name, in the first group by number.
    dialog.EditRegex->SetCaretOffset(14);
    // Polled rather than checked at once, so the test does not depend on the dialog reacting to
    // the caret within the same call. Offset 14 lies between the "n" and the "m" of the group's
    // name, offset 2 just inside the first parenthesis.
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.RadioNamed->isChecked(); }));
    dialog.EditRegex->SetCaretOffset(2);
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.RadioNumber->isChecked(); }));
    EXPECT_EQ(dialog.EditNumber->value(), 1);
    ClickButton(dialog.RadioNamed);
    EXPECT_EQ(dialog.ComboName->currentText(), QStringLiteral("nm"));
    EXPECT_TRUE(dialog.RadioNamed->isChecked());
    Grab(D, "backreference");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertBackreference");
  EXPECT_EQ(Regex(), u"(a)(?<nm>b)\\k<nm>");
  EXPECT_EQ(LastCaption(), u"请插入 反向引用");

  // Editing a valid backreference presets its group.
  SetRegex(u"(a)(b)\\2");
  // The click makes the \2 node current, which gives both the generator and the double click below
  // their context.
  Click(Node(6, 8));
  WhenShown(dialog, [&dialog](QDialog& D) {
    EXPECT_EQ(dialog.EditNumber->value(), 2);
    dialog.EditNumber->setValue(1);
    QTest::keyClick(&D, Qt::Key_Return);
  });
  // Worked out before the edit, while the context is still the old backreference, because the
  // writer is set up from the context token.
  const std::u16string one = Written([](TRegexGenerator& G) { G.WriteNumberedBackreference(1, -1); });
  form().TreeCreateDblClick();
  EXPECT_EQ(Regex(), u"(a)(b)" + one);
  EXPECT_EQ(LastCaption(), u"编辑 反向引用");
}

// Covers the replacement editor, whose insert position and undo list are set separately from those
// of the regex.
TEST_F(CreateDialogsTest, ReplacementBackreferenceWithItsCase) {
  // The purpose is switched to replace before the texts are loaded, since the action under test
  // belongs to the replacement.
  form().BtnRegexPurposeClick(rpReplace);
  SetRegex(u"(a)");
  form().EditReplace()->SetText(u"x");
  // SetRegex refreshed the trees before the replacement text was set, so they are brought up to
  // date again here. The replace editor then gets the same undo list, which lets LastCaption see
  // its step.
  create().UpdateTrees(true);
  form().EditReplace()->SetUndo(&undo);
  create().SyncReplaceTreeToCaret();
  create().SetReplaceInsertContext(nullptr, 2);
  TFormBackreferenceReplace& dialog = dialogs().BackreferenceReplace();
  WhenShown(dialog, [&dialog](QDialog& D) {
    // The first case choice is preset, and accepting it writes the plain ${1} after the "x", with
    // nothing to change the case.
    EXPECT_TRUE(dialog.RadioCase[0]->isChecked());
    Grab(D, "backreference_replace");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionReplaceBackreference");
  EXPECT_EQ(form().EditReplace()->GetText(), u"x${1}");
  EXPECT_EQ(LastCaption(), u"请插入 反向引用");
}

// The expected texts are built from the behaviour each dialog holds after closing, so the test
// checks that the insert writes what the dialog chose, whichever choice was preset.
TEST_F(CreateDialogsPcreTest, CallAndRecursionAskForTheirBehaviour) {
  SetRegex(u"(a)b");
  create().SetRegexInsertContext(nullptr, 8, 0);
  TFormCall& call = dialogs().Call();
  WhenShown(call, [&call](QDialog& D) {
    // The regex has one group, so the dialog can start on number 1 with OK enabled, and Return
    // alone accepts it.
    EXPECT_EQ(call.EditNumber->value(), 1);
    EXPECT_TRUE(call.BtnOk->isEnabled());
    Grab(D, "call");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertCall");
  EXPECT_EQ(Regex(), u"(a)b" + Written([&call](TRegexGenerator& G) {
              const TCallBehavior& b = call.Choice.Behavior;
              G.WriteNumberedCallWithBehavior(1, b.Atomic, b.Captures(), b.Restores());
            }));
  EXPECT_EQ(LastCaption(), u"请插入 子程序调用");

  // A flavor with a choice of recursions (the program's own) asks which;
  // Escape inserts nothing.
  TVantoFlavor own = vanto().CurrentAction().Flavor;
  // Only the regex flavor is exchanged; the other settings of the current preset stay. ShowAction
  // is needed for the form to take up the change before the next insert.
  own.RegexFlavor = rfKavrel5;
  vanto().CurrentActionRef().SetFlavor(own);
  form().ShowAction();
  SetRegex(u"a");
  create().SetRegexInsertContext(nullptr, 2, 0);
  TFormRecurse& recurse = dialogs().Recurse();
  WhenShown(recurse, [](QDialog& D) { QTest::keyClick(&D, Qt::Key_Escape); });
  Insert("ActionInsertRecurse");
  EXPECT_EQ(Regex(), u"a");
  bool atomic = false;
  WhenShown(recurse, [&](QDialog& D) {
    // The choices left are the flavor's.
    EXPECT_TRUE(recurse.RadioBacktrack->isEnabled() || recurse.RadioAtomic->isEnabled());
    // Atomic is clicked only where the flavor allows it. The state is then read back from the
    // button, so the expected text is right in both cases.
    if (recurse.RadioAtomic->isEnabled()) ClickButton(recurse.RadioAtomic);
    atomic = recurse.RadioAtomic->isChecked();
    Grab(D, "recurse");
    QTest::keyClick(&D, Qt::Key_Return);
  });
  Insert("ActionInsertRecurse");
  EXPECT_EQ(Regex(), u"a" + Written([&](TRegexGenerator& G) {
              G.WriteRecursionWithBehavior(atomic, recurse.Behavior.Restores());
            }));
  EXPECT_EQ(LastCaption(), u"请插入 递归");
}

// Offset 4 is the "p" of \p{Lu}. The dialog must open with just that category of the two checked
// here; adding N turns the single property into a class holding both, in place of the old token.
TEST_F(CreateDialogsTest, EditingAPropertyOpensTheCategoryDialogPresetToIt) {
  SetRegex(u"a\\p{Lu}");
  create().SetRegexInsertContext(create().RegexParseTree()->TokenAt(4, false), 4, 0);
  TFormUnicodeCategory& dialog = dialogs().Category();
  WhenShown(dialog, [&dialog](QDialog& D) {
    EXPECT_TRUE(dialog.Checks[cbLu]->isChecked());
    EXPECT_FALSE(dialog.Checks[cbLl]->isChecked());
    ClickButton(dialog.Checks[cbN]);
    QTest::keyClick(&D, Qt::Key_Return);
  });
  create().EditRegexToken();
  EXPECT_EQ(Regex(), u"a[\\p{Lu}\\p{N}]");
  EXPECT_EQ(LastCaption(), u"编辑 Unicode 类别");
}

// Offset 4 falls inside [:alpha:], so the token is the POSIX class and not the brackets around it.
// Alpha plus digit make up alnum, so ticking DIGIT must tick ALNUM, and one name is written
// instead of two.
TEST_F(CreateDialogsPcreTest, EditingAPosixClassReadsItIntoTheDialog) {
  SetRegex(u"[[:alpha:]]");
  create().SetRegexInsertContext(create().RegexParseTree()->TokenAt(4, false), 4, 0);
  ASSERT_TRUE(create().TokenInClass);
  TFormPOSIX& dialog = dialogs().Posix();
  WhenShown(dialog, [&dialog](QDialog& D) {
    EXPECT_TRUE(dialog.Checks[pbALPHA]->isChecked());
    EXPECT_TRUE(dialog.Checks[pbLOWER]->isChecked());
    ClickButton(dialog.Checks[pbDIGIT]);
    EXPECT_TRUE(dialog.Checks[pbALNUM]->isChecked());
    QTest::keyClick(&D, Qt::Key_Return);
  });
  create().EditRegexToken();
  EXPECT_EQ(Regex(), u"[[:alnum:]]");
  EXPECT_EQ(LastCaption(), u"编辑 POSIX 类");
}

// An invalid shorthand in a flavor without shorthands but with POSIX classes.
TEST_F(CreateDialogsPcreTest, AnInvalidShorthandBecomesAPosixClass) {
  // One whose parser marks \\d invalid, and that has [:digit:].
  auto fits = [](TRegexFlavor Flavor) {
    // Asks a generator of its own, with nothing but the flavor set, so the search leaves the
    // module's generator alone. This test comes first, and the flavor is parsed only if [:digit:]
    // can be written.
    TRegexGenerator g;
    g.Flavor = Flavor;
    if (!g.CanWritePosixClass(u"digit", false, false, false)) return false;
    // The token must be invalid for the very reason looked for, which kind and index pin down;
    // being invalid in some other way does not count.
    return TokenInFlavor(u"a\\d", Flavor, 3, [](const TRegexTreeToken& T) {
      return T.TokenType == rttInvalid && T.Aspect.Kind == 4 && T.Aspect.Index == 8;
    });
  };
  int flavor = 0;
  while (flavor < kRegexFlavorCount && !fits(TRegexFlavor(flavor))) ++flavor;
  // The search stops at the first flavor that fits. Reaching the count means none did, and the
  // number must not be used as a flavor then.
  ASSERT_LT(flavor, kRegexFlavorCount);
  TVantoFlavor preset = vanto().CurrentAction().Flavor;
  preset.RegexFlavor = TRegexFlavor(flavor);
  vanto().CurrentActionRef().SetFlavor(preset);
  form().ShowAction();
  // Outside a class a bracket expression of the class, inside one the class.
  for (const auto& [regex, at, expected] :
       {std::tuple{u"a\\d", 2, u"a[[:digit:]]"}, std::tuple{u"[a\\d]", 4, u"[a[:digit:]]"}}) {
    SetRegex(regex);
    // An odd offset lies within a character and not on a border between two tokens. For a\d it is
    // 3, inside the backslash that starts at 2; for [a\d] it is 5, inside the one that starts at
    // 4.
    TRegexTreeToken* t = create().RegexParseTree()->TokenAt(at + 1, false);
    ASSERT_NE(t, nullptr);
    if (t->TokenType != rttInvalid) continue;  // read as a literal in a class
    create().SetRegexInsertContext(t, at + 1, 0);
    create().EditRegexToken();
    // EditRegexToken opens no dialog here, so no answer is queued. Within a class the name goes in
    // as [:digit:]; outside, it needs the extra pair of brackets.
    EXPECT_EQ(Regex(), expected);
    EXPECT_EQ(LastCaption(), u"编辑 数字");
  }
}

// A class subtraction or intersection the flavor lacks, written in the class
// operators it has.
TEST_F(CreateDialogsTest, AnInvalidClassOperatorTakesTheFlavorsOperator) {
  // Aspect is the index the parser must give the invalid token, and Op the operator handed to
  // WriteNestedCharClassStart: 1 for the regex with "-[", 0 for the one with "&&[".
  struct Case {
    std::u16string Regex;
    uint8_t Aspect, Op;
  } const cases[] = {{u"[a-z-[aeiou]]", 135, 1}, {u"[a-z&&[aeiou]]", 141, 0}};
  // A flavor fits when it can write some class operator and yet reads this one as invalid. Offset
  // 9 is inside character 4, the first one after "[a-z", where the operator starts in both
  // regexes.
  auto fits = [](const Case& C, TRegexFlavor Flavor) {
    TRegexGenerator g;
    g.Flavor = Flavor;
    if (!g.CanWriteCharClassOperator()) return false;
    return TokenInFlavor(C.Regex, Flavor, 9, [&C](const TRegexTreeToken& T) {
      return T.TokenType == rttInvalid && T.Aspect.Kind == 4 && T.Aspect.Index == C.Aspect;
    });
  };
  // A case that no flavor fits is passed over. The test is skipped only if that happens to both,
  // so it cannot pass without having checked anything.
  int tried = 0;
  for (const Case& c : cases) {
    int flavor = 0;
    while (flavor < kRegexFlavorCount && !fits(c, TRegexFlavor(flavor))) ++flavor;
    if (flavor == kRegexFlavorCount) continue;
    ++tried;
    TVantoFlavor preset = vanto().CurrentAction().Flavor;
    preset.RegexFlavor = TRegexFlavor(flavor);
    vanto().CurrentActionRef().SetFlavor(preset);
    form().ShowAction();
    SetRegex(c.Regex);
    TRegexTreeToken* t = create().RegexParseTree()->TokenAt(9, false);
    ASSERT_NE(t, nullptr);
    create().SetRegexInsertContext(t, 9, 0);
    // The expected operator is written with the token as context, before the edit replaces that
    // token. The context is then set afresh, so that the edit starts from the token again.
    const std::u16string start = Written([&c](TRegexGenerator& G) { G.WriteNestedCharClassStart(c.Op, false); });
    create().SetRegexInsertContext(t, 9, 0);
    create().EditRegexToken();
    // The operator's text includes the bracket that opens the nested class, so the old "-[" or
    // "&&[" is replaced as a whole and "aeiou]]" stays as it was.
    EXPECT_EQ(Regex(), u"[a-z" + start + u"aeiou]]") << flavor;
    EXPECT_EQ(LastCaption(), u"编辑 字符类");
  }
  if (tried == 0) GTEST_SKIP() << "no flavor reads an invalid class operator";
}

// The character-class dialog's property and POSIX parts: each button is
// enabled when the flavor can write its part and opens the Create panel's
// dialog, a child of the main window; OK puts the choice into the part
// (categories and POSIX classes replace it, a script or block is added to
// it), Escape leaves the part as it was, and the parts end up in the class.
class CharClassPartsTest : public CreateDialogsPcreTest {
 protected:
  // Pointers to members let one loop run all the parts: the button and edit are looked up in the
  // class dialog, the flag in the abilities. Dialog is a function, so a part's dialog is not asked
  // for until its button turned out to be enabled.
  struct TPart {
    QPushButton* TFormCharClass::*Button;
    QLineEdit* TFormCharClass::*Edit;
    bool TCharClassAbilities::*Able;
    std::function<QDialog&()> Dialog;
    std::function<void()> Choose;  // picks one item in the shown dialog
  };
  std::vector<TPart> Parts() {
    // Picks the Greek entry. The script is matched by its exact name, the block by how its name
    // starts.
    auto greek = [](QListWidget* List, Qt::MatchFlags Flags) {
      const QList<QListWidgetItem*> found = List->findItems(QStringLiteral("Greek"), Flags);
      ASSERT_FALSE(found.isEmpty());
      List->setCurrentItem(found.front());
    };
    // The order is part of the contract: the tests read category, script, block and POSIX as
    // indexes 0 to 3, and RunParts expects the class to hold the parts in this order.
    return {
        {&TFormCharClass::BtnUnicodeCategory, &TFormCharClass::EditUnicodeCategory,
         &TCharClassAbilities::UnicodeCategory, [this]() -> QDialog& { return dialogs().Category(); },
         [this] { ClickButton(dialogs().Category().Checks[cbLu]); }},
        {&TFormCharClass::BtnUnicodeScript, &TFormCharClass::EditUnicodeScript, &TCharClassAbilities::UnicodeScript,
         [this]() -> QDialog& { return dialogs().Script(); },
         [this, greek] { greek(dialogs().Script().List, Qt::MatchExactly); }},
        {&TFormCharClass::BtnUnicodeBlock, &TFormCharClass::EditUnicodeBlock, &TCharClassAbilities::UnicodeBlock,
         [this]() -> QDialog& { return dialogs().Block(); },
         [this, greek] { greek(dialogs().Block().List, Qt::MatchStartsWith); }},
        {&TFormCharClass::BtnPOSIX, &TFormCharClass::EditPOSIX, &TCharClassAbilities::POSIX,
         [this]() -> QDialog& { return dialogs().Posix(); },
         [this] { ClickButton(dialogs().Posix().Checks[pbALPHA]); }},
    };
  }
  // Runs the class dialog over an empty class; what each part's dialog put
  // into it (empty when its button was disabled).
  std::vector<QString> RunParts() {
    SetRegex(u"x");
    create().SetRegexInsertContext(nullptr, 2, 0);
    // The abilities are read from the generator, so it has to be set up for the current flavor and
    // context first; the buttons are then held against them.
    create().SetupGenerator(create().ContextToken);
    const TCharClassAbilities able = CharClassAbilities(*create().Generator());
    TFormCharClass& dialog = create().FormCharClass();
    std::vector<QString> chosen;
    WhenShown(dialog, [&](QDialog& D) {
      for (const TPart& part : Parts()) {
        QPushButton* button = dialog.*part.Button;
        QLineEdit* edit = dialog.*part.Edit;
        EXPECT_EQ(button->isEnabled(), able.*part.Able);
        // The empty entry is added before a disabled part is skipped, which keeps the indexes in
        // step with Parts.
        chosen.emplace_back();
        if (!button->isEnabled()) continue;
        QDialog& sub = part.Dialog();
        bool sub_shown = false;
        // The part's dialog runs its modal loop inside that of the class dialog. The mouse click
        // returns once the inner one has closed, so sub_shown and the edit can be read right after
        // it.
        WhenShown(sub, [&](QDialog& S) {
          sub_shown = true;
          EXPECT_EQ(S.parentWidget(), &form());
          part.Choose();
          QTest::keyClick(&S, Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(sub_shown);
        chosen.back() = edit->text();
        EXPECT_FALSE(chosen.back().isEmpty());
        // A second round cancelled with Escape: the part must still hold what the first round put
        // there.
        WhenShown(sub, [](QDialog& S) { QTest::keyClick(&S, Qt::Key_Escape); });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(edit->text(), chosen.back());
      }
      Grab(D, "char_class_parts");
      QTest::keyClick(&D, Qt::Key_Return);
    });
    Insert("ActionInsertCharClass");
    // Guards the indexing below: without four entries the answer did not get through all the
    // parts.
    if (chosen.size() != 4) {
      ADD_FAILURE() << "the class dialog did not run";
      return chosen;
    }
    // Parts the flavor cannot write are empty strings, so they add nothing to the expected class.
    EXPECT_EQ(Regex(), u"x[" + (chosen[0] + chosen[1] + chosen[2] + chosen[3]).toStdU16String() + u"]");
    return chosen;
  }
};

// The block part, index 2, is not checked here because blocks have their own test.
TEST_F(CharClassPartsTest, PcreWritesCategoryScriptAndPosixParts) {
  const std::vector<QString> chosen = RunParts();
  ASSERT_EQ(chosen.size(), 4u);
  EXPECT_EQ(chosen[0], QStringLiteral("\\p{Lu}"));
  EXPECT_EQ(chosen[1], QStringLiteral("\\p{Greek}"));
  EXPECT_EQ(chosen[3], QStringLiteral("[:alpha:]"));
}

TEST_F(CharClassPartsTest, ABlockPartIsWrittenByTheFlavor) {
  // Replaces the PCRE preset from SetUp with the first one whose generator can write a block in a
  // class.
  UsePreset([](const TVantoFlavor& F) {
    TRegexGenerator g;
    g.Flavor = F.RegexFlavor;
    return CharClassAbilities(g).UnicodeBlock;
  });
  const std::vector<QString> chosen = RunParts();
  ASSERT_EQ(chosen.size(), 4u);
  const uint8_t block = dialogs().Block().Block;
  // The block number is taken from the dialog, as in the test of the block dialog itself. The
  // check for "Greek" makes sure that the intended entry was written.
  EXPECT_EQ(chosen[2].toStdU16String(), Written([block](TRegexGenerator& G) { G.WriteUnicodeBlock(block, false); }));
  EXPECT_TRUE(chosen[2].contains(QStringLiteral("Greek")));
}

// The dialogs belong to the main window: they centre on it and stay above
// it, and go with it.
TEST_F(CreateDialogsTest, TheDialogsAreChildrenOfTheMainWindow) {
  // Checks the owner handed to the dialogs as well as the actual Qt parent of a few of them, the
  // class dialog included, which the module holds apart from the others.
  EXPECT_EQ(dialogs().Owner, &form());
  for (QWidget* dialog : std::initializer_list<QWidget*>{&dialogs().Category(), &dialogs().Posix(),
                                                         &dialogs().Quantifier(), &create().FormCharClass()})
    EXPECT_EQ(dialog->parentWidget(), &form());
}

}  // namespace
}  // namespace vtq
