// The Copy and Paste commands of the string-literal styles: which are
// enabled, what they write and read, where a paste goes (the box with its
// undo, or the action), and the literals evaluated by real interpreters.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "editor/controls/editor_control_qt.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/external_program.h"

namespace vtq {
namespace {

// Works on the live program: a test fills the regex box or the clipboard, triggers a command by
// its action name, then reads the outcome from the clipboard, the boxes or the current action.
class LiteralActionsTest : public TMainWindowTest {
 protected:
  // UpdateActions comes first so that the enabled check sees the state the test has just set; a
  // disabled QAction would ignore trigger(). A failed ASSERT leaves only this helper, so the
  // calling test still runs on to its own checks.
  void Run(const char16_t* Name) {
    QAction* action = vanto().FindAction(Name);
    ASSERT_NE(action, nullptr) << Utf16ToUtf8(Name);
    vanto().UpdateActions();
    ASSERT_TRUE(action->isEnabled()) << Utf16ToUtf8(Name);
    action->trigger();
  }
  static std::u16string ClipboardText() { return QGuiApplication::clipboard()->text().toStdU16String(); }
  static void SetClipboard(const std::u16string& Text) {
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(Text));
  }
  // Writes the box and not the action, so the copy tests also depend on the box's text reaching
  // the command.
  void SetRegex(const std::u16string& Regex) { form().EditRegex()->SetText(Regex); }
  // Name must be an existing action, because the pointer is used without a check; Run reports an
  // unknown name instead.
  bool Enabled(const char16_t* Name) {
    vanto().UpdateActions();
    return vanto().FindAction(Name)->isEnabled();
  }
};

TEST_F(LiteralActionsTest, ReplacementCommandsFollowThePurposeAndThePreset) {
  const char16_t* copies[] = {u"ActionMainCopyReplace", u"ActionMainCopyReplaceC", u"ActionMainCopyReplaceXML"};
  const char16_t* pastes[] = {u"ActionMainPasteReplace", u"ActionMainPasteReplaceRuby",
                              u"ActionMainPasteReplaceTcl"};
  // Only the copies are checked for a match action. A replacement paste may run there and turn it
  // into a replace action, as the Ruby test below shows.
  vanto().CurrentActionRef().SetPurpose(rpMatch);
  for (const char16_t* name : copies) EXPECT_FALSE(Enabled(name)) << Utf16ToUtf8(name);
  vanto().CurrentActionRef().SetPurpose(rpReplace);
  for (const char16_t* name : copies) EXPECT_TRUE(Enabled(name)) << Utf16ToUtf8(name);
  for (const char16_t* name : pastes) EXPECT_TRUE(Enabled(name)) << Utf16ToUtf8(name);
  TVantoFlavor without_replace;
  // There is no break, so the last flavor without replacement support is kept. If there were none,
  // the caption would stay empty and the assertion below would end the test.
  for (const TVantoFlavor& f : VantoFlavors().Items)
    if (!f.HasReplace) without_replace = f;
  ASSERT_FALSE(without_replace.Caption.empty());
  // The purpose is still rpReplace here, so the flavor alone must disable the pastes.
  vanto().CurrentActionRef().SetFlavor(without_replace);
  for (const char16_t* name : pastes) EXPECT_FALSE(Enabled(name)) << Utf16ToUtf8(name);
  // The regex commands are always there.
  EXPECT_TRUE(Enabled(u"ActionMainCopyRegexTcl"));
  EXPECT_TRUE(Enabled(u"ActionMainPasteRegexTcl"));
}

TEST_F(LiteralActionsTest, TheJavaScriptOperatorEscapesItsSlashAndCarriesTheOptions) {
  struct TCase {
    const char16_t* Regex;
    bool Caseless, MultiLine;
    const char16_t* Literal;
  };
  // A bare slash would end the literal, so a/b is written as /a\/b/, with i and then m appended
  // for the options. An empty regex needs (?:) because // starts a comment in JavaScript.
  const TCase cases[] = {
      {u"a/b", false, false, u"/a\\/b/"},
      {u"a/b", true, false, u"/a\\/b/i"},
      {u"a/b", true, true, u"/a\\/b/im"},
      {u"", false, false, u"/(?:)/"},
  };
  for (const TCase& c : cases) {
    SetRegex(c.Regex);
    // Both options are set in each round, so the flags of the third case don't leak into the
    // fourth.
    vanto().CurrentActionRef().Options->CaseInsensitive = c.Caseless;
    vanto().CurrentActionRef().Options->MultiLine = c.MultiLine;
    Run(u"ActionMainCopyRegexJavaScriptOp");
    EXPECT_EQ(ClipboardText(), c.Literal);
  }
}

TEST_F(LiteralActionsTest, APerlSubstitutionMakesAReplaceActionOfAPerlPreset) {
  // One operator fills several fields: the s gives the replace purpose, a the regex and b the
  // replacement, while the preset becomes perl522.
  SetClipboard(u"s/a/b/");
  Run(u"ActionMainPastePerlOp");
  const TVantoAction& action = vanto().CurrentAction();
  EXPECT_EQ(action.Purpose, rpReplace);
  EXPECT_EQ(action.Regex, u"a");
  EXPECT_EQ(action.Replace, u"b");
  EXPECT_EQ(action.Flavor.Id, u"perl522");
  EXPECT_EQ(form().EditRegex()->GetText(), u"a");
  EXPECT_EQ(form().EditReplace()->GetText(), u"b");
  // A Perl preset stays.
  TVantoFlavor perl;
  // A Perl preset other than perl522 is needed here, or a paste that reset the preset would go
  // unnoticed.
  ASSERT_TRUE(VantoFlavors().FindByCaption(u"Perl 5.18", perl));
  vanto().CurrentActionRef().SetFlavor(perl);
  SetClipboard(u"m/c+/");
  Run(u"ActionMainPastePerlOp");
  EXPECT_EQ(vanto().CurrentAction().Flavor.Caption, u"Perl 5.18");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"c+");
}

TEST_F(LiteralActionsTest, ARubyReplacementIsReadAsAPerlString) {
  vanto().CurrentActionRef().SetPurpose(rpReplace);
  // The clipboard holds "x\x41$y" with its quotes. The escape \x41 becomes A, and $y stays as
  // text, which gives xA$y.
  SetClipboard(u"\"x\\x41$y\"");
  Run(u"ActionMainPasteReplaceRuby");
  EXPECT_EQ(form().EditReplace()->GetText(), u"xA$y");
  EXPECT_EQ(vanto().CurrentAction().Replace, u"xA$y");
  // A match action becomes a replace action with the pasted replacement.
  vanto().CurrentActionRef().SetPurpose(rpMatch);
  form().ShowAction();
  SetClipboard(u"'q'");
  Run(u"ActionMainPasteReplacePerl");
  EXPECT_EQ(vanto().CurrentAction().Purpose, rpReplace);
  EXPECT_EQ(vanto().CurrentAction().Replace, u"q");
}

TEST_F(LiteralActionsTest, APasteIntoTheBoxIsUndoneAndOneIntoTheActionIsNot) {
  SetRegex(u"old");
  // Drops any undo step left by SetRegex, so the count of 1 below belongs to the paste alone.
  form().UndoRegex().Clear();
  // The clipboard holds "a\\d+" in quotes; unescaping the doubled backslash gives a\d+.
  SetClipboard(u"\"a\\\\d+\"");
  Run(u"ActionMainPasteRegexJava");
  EXPECT_EQ(form().EditRegex()->GetText(), u"a\\d+");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"a\\d+");
  EXPECT_EQ(form().UndoRegex().UndoCount(), 1);
  // The undo must bring back both the box and the action's regex, or the two would disagree.
  Run(u"ActionRegexUndo");
  EXPECT_EQ(form().EditRegex()->GetText(), u"old");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"old");

  // A paste through the C row goes into the action: nothing to undo.
  form().UndoRegex().Clear();
  SetClipboard(u"\"x\\\\w\"");
  Run(u"ActionMainPasteRegexC");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"x\\w");
  EXPECT_EQ(form().EditRegex()->GetText(), u"x\\w");
  EXPECT_EQ(form().UndoRegex().UndoCount(), 0);
}

TEST_F(LiteralActionsTest, TheScalaCommandsAreHiddenAndWork) {
  for (const char16_t* name : {u"ActionMainCopyRegexScala", u"ActionMainCopyReplaceScala",
                               u"ActionMainPasteRegexScala", u"ActionMainPasteReplaceScala"})
    EXPECT_FALSE(vanto().FindAction(name)->isVisible()) << Utf16ToUtf8(name);
  SetRegex(u"a\"b");
  // Triggered directly and not through Run, so no enabled check is made for these hidden commands.
  vanto().FindAction(u"ActionMainCopyRegexScala")->trigger();
  const std::u16string literal = ClipboardText();
  EXPECT_NE(literal.find(u"a"), std::u16string::npos);
  EXPECT_NE(literal, u"a\"b");
  // Emptying the box first proves that the regex found afterwards came from the paste. The round
  // trip checks the literal without fixing its exact form.
  SetRegex(u"");
  vanto().FindAction(u"ActionMainPasteRegexScala")->trigger();
  EXPECT_EQ(vanto().CurrentAction().Regex, u"a\"b");
}

TEST_F(LiteralActionsTest, AnEmptyRegexCopiedAsItIsClearsTheClipboard) {
  // Text placed beforehand shows that the copy really replaced the clipboard's content with
  // nothing.
  SetClipboard(u"something");
  SetRegex(u"");
  Run(u"ActionMainCopyRegex");
  EXPECT_EQ(ClipboardText(), u"");
}

// The copied literal, run by the language's interpreter, gives the regex back.
TEST_F(LiteralActionsTest, InterpretersReadTheCopiedLiteralsBack) {
  // Source wraps a literal in a small script that prints the string's UTF-8 bytes as hex, which
  // keeps quotes, tabs and é intact on the way through the shell's output. Program is looked up
  // first; Run starts the script.
  struct TLanguage {
    const char* Program;
    const char16_t* Action;
    const char* File;
    std::string (*Source)(const std::string& Literal);
    const char* Run;
  };
  const TLanguage languages[] = {
      {"python3", u"ActionMainCopyRegexPython", "t.py",
       [](const std::string& L) { return "import sys\ns = " + L + "\nsys.stdout.write(s.encode('utf-8').hex())\n"; },
       "python3"},
      {"perl", u"ActionMainCopyRegexPerl", "t.pl",
       [](const std::string& L) {
         // With "use utf8" Perl reads é in the script as one character, and encode_utf8 turns it
         // back into two bytes. Without it those two bytes would each be encoded again and the hex
         // would differ.
         return "use utf8; use Encode; my $s = " + L + "; print unpack('H*', Encode::encode_utf8($s));\n";
       },
       "perl"},
      {"tclsh", u"ActionMainCopyRegexTcl", "t.tcl",
       [](const std::string& L) {
         return "encoding system utf-8\nset s " + L +
                "\nputs -nonewline [binary encode hex [encoding convertto utf-8 $s]]\n";
       },
       "tclsh"},
      {"php", u"ActionMainCopyRegexPHP", "t.php",
       [](const std::string& L) { return "<?php $s = " + L + "; echo bin2hex($s);\n"; }, "php"},
  };
  // Regexes whose literals hold the text itself: the writers may also write
  // a regex escape as the character it stands for, or escape a brace the
  // regex engine reads the same, which the tests of the writers cover.
  const std::u16string regexes[] = {u"\\d+\\.\\d*", u"\"quoted\" 'single'", u"$var \\\\ back @x",
                                    u"[^#é]+ %s", u"(a|b)?c*\\(", u"tab\there"};
  for (const TLanguage& language : languages) {
    // A missing interpreter is no failure; the printed lines tell which languages were really
    // tried.
    if (!test::HasProgram(language.Program)) {
      std::printf("oracle %s: not installed\n", language.Program);
      continue;
    }
    int cases = 0;
    for (const std::u16string& regex : regexes) {
      SetRegex(regex);
      Run(language.Action);
      const std::string literal = Utf16ToUtf8(ClipboardText());
      test::TOracleFolder folder;
      folder.Write(language.File, language.Source(literal));
      int status = 0;
      // Error output is joined to the result, so a script's message appears in the failure text. A
      // mere warning also breaks the hex comparison, even with status 0.
      const std::string out = test::RunCapture(
          std::string(language.Run) + " " + folder.Path + "/" + language.File + " 2>&1", status);
      EXPECT_EQ(status, 0) << language.Program << ": " << literal << "\n" << out;
      EXPECT_EQ(out, test::HexUtf8(regex)) << language.Program << ": " << literal;
      ++cases;
    }
    std::printf("oracle %s: %d cases\n", language.Program, cases);
  }
}

}  // namespace
}  // namespace vtq
