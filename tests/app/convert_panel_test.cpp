// The Convert panel: converting the current action to the target preset with
// the converter's messages, accepting the conversion, and sending the action
// back to the application that called.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>

#include "app/command_line.h"
#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "convert/regex_converter.h"
#include "convert/regex_converter_groups.h"
#include "editor/controls/editor_control_qt.h"
#include "platform/utf.h"
#include "syntax/syntax_error.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// The caller link: what it was asked and what it got.
struct TFakeClient : IVantoClient {
  // The answer to CheckClientFlavor; false plays a caller that refuses the action's flavor.
  bool Accept = true;
  int Checks = 0;
  std::vector<std::u16string> Sent;  // regex, "|", description, regex-only flag
  bool CheckClientFlavor(const TVantoAction&) override {
    ++Checks;
    return Accept;
  }
  void SendActionToClient(const TVantoAction& Action, bool RegexOnly) override {
    // The preset caption comes last. An empty description leaves two bars side by side, as in
    // "abc||regex|" followed by the caption.
    Sent.push_back(Action.Regex + u"|" + Action.Description + (RegexOnly ? u"|regex" : u"|all") + u"|" +
                   Action.Flavor.Caption);
  }
};

class ConvertPanelTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    CommandLine() = TCommandLine();
    // The link is a bare pointer to a member of this fixture, so TearDown has to take it back
    // before the fixture is destroyed.
    vanto().SetClient(&client);
  }
  void TearDown() override {
    vanto().SetClient(nullptr);
    CommandLine() = TCommandLine();
  }
  // The first built-in preset the test accepts.
  template <typename Pred>
  static TVantoFlavor FindPreset(Pred Accept) {
    for (const TVantoFlavor& f : VantoFlavors().Items)
      if (Accept(f)) return f;
    // ADD_FAILURE marks the test as failed but lets it run on, so a preset must still be returned.
    // The ASSERT macros cannot be used in a function that returns a value.
    ADD_FAILURE() << "no such preset";
    return VantoFlavors().GetDefault();
  }
  // Setting the editor's text also runs the conversion, so the tests read the result straight
  // after it. Whatever the conversion should see has to be set before.
  void SetRegex(const std::u16string& Regex) { form().EditRegex()->SetText(Regex); }
  bool AcceptEnabled() { return vanto().FindAction(u"ActionConvertAccept")->isEnabled(); }
  // Joins message, converted regex and converted replacement; "||" therefore means that all three
  // are empty.
  std::u16string Views() {
    return form().EditConvert()->GetText() + u"|" + form().EditConvertRegex()->GetText() + u"|" +
           form().EditConvertReplace()->GetText();
  }
  TFakeClient client;
};

TEST_F(ConvertPanelTest, AnEmptyRegexGivesThreeEmptyViewsAndNoAccept) {
  SetRegex(u"abc");
  // Makes sure there was something to clear, or the empty views below would prove nothing.
  ASSERT_FALSE(form().EditConvert()->GetText().empty());
  SetRegex(u"");
  EXPECT_EQ(Views(), u"||");
  EXPECT_FALSE(AcceptEnabled());
  EXPECT_FALSE(vanto().ConvertClean());
}

TEST_F(ConvertPanelTest, APresetThatCannotDoThePurposeSaysSoInTheErrorColours) {
  struct TCase {
    TRegexPurpose Purpose;
    const char16_t* Message;
  };
  const TCase cases[] = {{rpReplace, u"%s 不能搜索替换使用正则表达式"}, {rpSplit, u"%s 不能拆分沿正则表达式匹配的字符串"}};
  for (const TCase& c : cases) {
    // The caption must not be empty because it goes into the expected message. A preset with the
    // flavors of the present target is passed over, since setting such a target does not convert
    // again.
    const TVantoFlavor target = FindPreset([&](const TVantoFlavor& f) {
      return !f.Caption.empty() && !f.SupportsPurpose(c.Purpose) && !f.SameFlavors(vanto().ConvertTarget());
    });
    vanto().CurrentActionRef().SetPurpose(c.Purpose);
    vanto().CurrentActionRef().Replace = u"x";
    SetRegex(u"a+");
    vanto().SetConvertFlavor(target);
    std::u16string message = c.Message;
    message.replace(message.find(u"%s"), 2, target.Caption);
    EXPECT_EQ(Views(), message + u"||") << Utf16ToUtf8(target.Caption);
    EXPECT_FALSE(AcceptEnabled());
    // The highlighter holds the message in lower case, while the view shows it as written.
    EXPECT_EQ(vanto().SyntaxParserConvert().FatalString, UnicodeLowerCase(message));
  }
}

TEST_F(ConvertPanelTest, ACleanConversionSucceedsAndTheAcceptTakesIt) {
  const TVantoFlavor target = FindPreset([](const TVantoFlavor& f) { return f.Id == u"java8"; });
  vanto().SetConvertFlavor(target);
  SetRegex(u"a[bc]+d");
  EXPECT_EQ(form().EditConvert()->GetText(), u"转换成功。");
  EXPECT_TRUE(vanto().ConvertClean());
  EXPECT_EQ(form().EditConvertRegex()->GetText(), u"a[bc]+d");
  EXPECT_TRUE(AcceptEnabled());
  // The message line is coloured as a success.
  EXPECT_EQ(vanto().SyntaxParserConvert().SuccessString, u"转换成功。");

  // Accepting moves the target preset and the converted regex into the current action, then
  // empties the three views, which disables the action again.
  vanto().FindAction(u"ActionConvertAccept")->trigger();
  EXPECT_EQ(vanto().CurrentAction().Flavor.Caption, target.Caption);
  EXPECT_EQ(form().EditRegex()->GetText(), u"a[bc]+d");
  EXPECT_EQ(Views(), u"||");
  EXPECT_FALSE(AcceptEnabled());
}

TEST_F(ConvertPanelTest, ARegexThatConvertsToNothingGetsTheBlankSentences) {
  vanto().SetConvertStripComments(true);
  // The regex is not empty but consists of a comment only, so stripping leaves nothing. Unlike an
  // empty regex, this still counts as a clean conversion and gets a message.
  SetRegex(u"(?#nothing)");
  EXPECT_EQ(form().EditConvertRegex()->GetText(), u"");
  EXPECT_EQ(form().EditConvert()->GetText(),
            u"转换成功。\r\n转换后的正则表达式是空白的因为你原来的正则表达式不包含实际匹配任何内容的任何标记。\r\n"
            u"空白的正则表达式将查找零长度匹配在每个字符串中的位置。");
  EXPECT_TRUE(vanto().ConvertClean());
}

TEST_F(ConvertPanelTest, AMessageOfTheConverterComesUnderItsHeader) {
  // A backreference to a group that is not there is an error of the source.
  const TVantoFlavor target = FindPreset([](const TVantoFlavor& f) { return f.Id == u"java8"; });
  vanto().SetConvertFlavor(target);
  SetRegex(u"(?<x>a)\\k<y>");
  const std::u16string message = form().EditConvert()->GetText();
  EXPECT_FALSE(vanto().ConvertClean());
  // rfind with position 0 looks only at the start of the text, so this checks that the message
  // begins with the header's word.
  EXPECT_EQ(message.rfind(u"转换", 0), 0u) << Utf16ToUtf8(message);
  EXPECT_NE(message, u"转换成功。");
  // Accept does not depend on a clean conversion: a result with messages can still be taken.
  EXPECT_TRUE(AcceptEnabled());
}

TEST_F(ConvertPanelTest, SettingsGivenTheirValueOrTheSameFlavorsDoNotConvertAgain) {
  int conversions = 0;
  vanto().OnConvert = [&] { ++conversions; };
  SetRegex(u"abc");
  // Setting the regex has converted by itself, so the count starts again here.
  conversions = 0;
  TVantoFlavor same = vanto().ConvertTarget();
  // Only the caption differs, and a new caption alone is no reason to convert.
  same.SetCaption(u"Same flavors");
  vanto().SetConvertFlavor(same);
  vanto().SetConvertFreeSpacing(vanto().ConvertFreeSpacing());
  vanto().SetConvertStripComments(vanto().ConvertStripComments());
  vanto().SetConvertFlavorChoice(vanto().ConvertFlavorChoice());
  EXPECT_EQ(conversions, 0);
  EXPECT_EQ(form().EditConvert()->GetText(), u"转换成功。");
  // The hook holds a reference to the local counter and must be gone before the test body ends.
  vanto().OnConvert = nullptr;
}

TEST_F(ConvertPanelTest, TheReplacementIsConvertedThroughTheRegexsGroups) {
  struct TCase {
    const char16_t *From, *To, *Regex, *Replace, *Expected;
    bool Clean;
  };
  // In the first case "${2}0" is group 2 followed by the digit 0. The target text "\g<2>0" keeps
  // the two apart, where "\20" could be read as group 20. The third case carries a named group
  // over as "$+{w}".
  const TCase cases[] = {
      {u"perl522", u"python35", u"(a)(b)", u"${2}0", u"\\g<2>0", true},
      {u"python35", u"perl522", u"(a)(b)", u"\\g<2>x", u"${2}x", true},
      {u"python35", u"perl522", u"(?P<w>a)", u"<\\g<w>>", u"<$+{w}>", true},
      // The same flavor on both sides copies the text.
      {u"perl522", u"perl522", u"(a)", u"[$1]", u"[$1]", true},
      // A reference to a group the regex lacks is an error of the source.
      {u"perl522", u"python35", u"(a)", u"$1${7}", nullptr, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(std::u16string(c.From) + u" -> " + c.To + u": " + c.Replace));
    // Emptied first and set again last, so that the conversion checked below sees the new flavor,
    // purpose, replacement and target together.
    SetRegex(u"");
    TVantoAction& action = vanto().CurrentActionRef();
    action.SetFlavor(FindPreset([&](const TVantoFlavor& f) { return f.Id == c.From; }));
    action.SetPurpose(rpReplace);
    action.Replace = c.Replace;
    vanto().SetConvertFlavor(FindPreset([&](const TVantoFlavor& f) { return f.Id == c.To; }));
    SetRegex(c.Regex);
    const std::u16string message = form().EditConvert()->GetText();
    EXPECT_EQ(vanto().ConvertClean(), c.Clean) << Utf16ToUtf8(message);
    if (c.Expected) {
      EXPECT_EQ(Utf16ToUtf8(vanto().ConvertedReplaceText()), Utf16ToUtf8(c.Expected));
    }
    if (!c.Clean) {
      // The message has to speak of the replacement text, which shows that the error was found
      // there and not in the regex.
      EXPECT_NE(message.find(u"替换文本"), std::u16string::npos) << Utf16ToUtf8(message);
    } else {
      EXPECT_EQ(message, u"转换成功。");
    }
  }
  // Accepting takes the converted replacement.
  SetRegex(u"");
  vanto().CurrentActionRef().SetFlavor(FindPreset([](const TVantoFlavor& f) { return f.Id == u"perl522"; }));
  vanto().CurrentActionRef().Replace = u"${1}9";
  vanto().SetConvertFlavor(FindPreset([](const TVantoFlavor& f) { return f.Id == u"python35"; }));
  SetRegex(u"(a)");
  vanto().FindAction(u"ActionConvertAccept")->trigger();
  // "${1}9" must keep its digit outside the group number, so it becomes "\g<1>9".
  EXPECT_EQ(Utf16ToUtf8(vanto().CurrentAction().Replace), "\\g<1>9");
}

TEST_F(ConvertPanelTest, TheSplitOptionsBecomeTheTargets) {
  struct TCase {
    const char16_t *From, *To;
    int32_t Limit;
    bool Capture, Empty;
  };
  const TCase cases[] = {
      {u"perl522", u"python35", -1, true, false}, {u"perl522", u"java8", 0, false, true},
      {u"python35", u"perl522", 3, true, true},   {u"java8", u"python35", -4, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(std::u16string(c.From) + u" -> " + c.To) + " limit " + std::to_string(c.Limit));
    const TVantoFlavor from = FindPreset([&](const TVantoFlavor& f) { return f.Id == c.From; });
    const TVantoFlavor to = FindPreset([&](const TVantoFlavor& f) { return f.Id == c.To; });
    // What the converter makes of the options on its own.
    TRegexConverter oracle;
    oracle.SetSourceFlavor(from.RegexFlavor);
    oracle.SetTargetFlavor(to.RegexFlavor);
    oracle.Purpose = static_cast<uint8_t>(rpSplit);
    TRegexOptionsFlavored so, to_options;
    TRegexConverterGroupList groups;
    oracle.Convert(u"(,)", so, to_options, groups);
    oracle.SetSourceSplitFlavor(from.SplitFlavor);
    oracle.SourceSplitName = from.Caption;
    oracle.SetTargetSplitFlavor(to.SplitFlavor);
    oracle.TargetSplitName = to.Caption;
    int32_t limit = c.Limit;
    bool capture = c.Capture, empty = c.Empty;
    // Changes the three locals in place; they are compared with the accepted action at the end of
    // the loop.
    oracle.ConvertSplitOptions(limit, capture, empty);
    // Clean means that all three lists are empty: a mere difference is enough to make the
    // conversion unclean.
    const bool silent = oracle.Errors.Empty() && oracle.Unsupported.Empty() && oracle.Differences.Empty();

    SetRegex(u"");
    TVantoAction& action = vanto().CurrentActionRef();
    action.SetFlavor(from);
    action.SetPurpose(rpSplit);
    action.SetSplitLimit(c.Limit);
    action.SetSplitCapture(c.Capture);
    action.SetSplitEmpty(c.Empty);
    vanto().SetConvertFlavor(to);
    SetRegex(u"(,)");
    const std::u16string message = form().EditConvert()->GetText();
    EXPECT_EQ(vanto().ConvertClean(), silent) << Utf16ToUtf8(message);
    // The unsupported lines are looked for in the panel's message only if the converter reports no
    // errors.
    if (oracle.Errors.Empty()) {
      for (const std::u16string& line : oracle.Unsupported.Items) {
        EXPECT_NE(message.find(line), std::u16string::npos) << Utf16ToUtf8(line);
      }
    }
    vanto().FindAction(u"ActionConvertAccept")->trigger();
    EXPECT_EQ(vanto().CurrentAction().SplitLimit, limit);
    EXPECT_EQ(vanto().CurrentAction().SplitCapture, capture);
    EXPECT_EQ(vanto().CurrentAction().SplitEmpty, empty);
  }
}

// --- Sending back ---

TEST_F(ConvertPanelTest, WithoutAWaitingCallerSendingOnlyCloses) {
  SetRegex(u"abc");
  vanto().FindAction(u"ActionMainSendTo")->trigger();
  // SetUp has put a fresh command line in place and no caller is marked as waiting, so the action
  // closes the window without calling the client.
  EXPECT_TRUE(client.Sent.empty());
  EXPECT_FALSE(form().isVisible());
}

TEST_F(ConvertPanelTest, ACleanConversionToTheCallersPresetSendsAConvertedCopy) {
  const TVantoFlavor target = FindPreset([](const TVantoFlavor& f) { return f.Id == u"java8"; });
  TCommandLine& caller = CommandLine();
  caller.ClientWaiting = true;
  caller.CmdConvert = true;
  caller.CmdConvertTarget = target;
  vanto().SetConvertFlavor(target);
  SetRegex(u"abc");
  ASSERT_TRUE(vanto().ConvertClean());
  vanto().FindAction(u"ActionMainSendTo")->trigger();
  ASSERT_EQ(client.Sent.size(), 1u);
  // The description is empty and the copy goes out as regex only, under the caption of the preset
  // the caller asked for.
  EXPECT_EQ(client.Sent[0], u"abc||regex|" + target.Caption);
  // The current action itself stays unconverted.
  EXPECT_EQ(vanto().CurrentAction().Flavor.Caption, VantoFlavors().GetDefault().Caption);
}

TEST_F(ConvertPanelTest, AConversionToAnotherPresetTakesTheCallersSettingsAndSendsNothing) {
  const TVantoFlavor wanted = FindPreset([](const TVantoFlavor& f) { return f.Id == u"java8"; });
  const TVantoFlavor other = FindPreset([&](const TVantoFlavor& f) {
    return f.Id == u"perl522";
  });
  TCommandLine& caller = CommandLine();
  caller.ClientWaiting = true;
  caller.CmdConvert = true;
  caller.CmdConvertTarget = wanted;
  vanto().SetConvertFlavor(other);
  SetRegex(u"abc");
  vanto().FindAction(u"ActionMainSendTo")->trigger();
  EXPECT_TRUE(client.Sent.empty());
  // The target in the panel was perl522 while the caller wants java8. The click sets the caller's
  // target and shows the panel instead of sending, so the window stays open.
  EXPECT_TRUE(vanto().ConvertTarget().SameFlavors(wanted));
  EXPECT_TRUE(form().isVisible());
  EXPECT_TRUE(form().Panel(TFormVantorique::pConvert)->isVisible());
}

TEST_F(ConvertPanelTest, AnEmptyRegexSendsTheSelectedLibraryEntryWithItsDescription) {
  TCommandLine& caller = CommandLine();
  caller.ClientWaiting = true;
  TVantoAction entry;
  entry.SetFlavor(VantoFlavors().GetDefault());
  entry.Regex = u"x+";
  entry.Description = u"Some x";
  vanto().SetLibrarySelection(&entry);
  // With no regex in the editor the selected library entry is sent in its place, whole and with
  // its description, not as regex only.
  SetRegex(u"");
  vanto().FindAction(u"ActionMainSendTo")->trigger();
  // The selection was given the address of a local, so it is taken back before the entry goes out
  // of scope.
  vanto().SetLibrarySelection(nullptr);
  ASSERT_EQ(client.Sent.size(), 1u);
  EXPECT_EQ(client.Sent[0], u"x+|Some x|all|" + VantoFlavors().GetDefault().Caption);
  EXPECT_FALSE(form().isVisible());
}

TEST_F(ConvertPanelTest, ARefusedFlavorKeepsTheWindowOpen) {
  CommandLine().ClientWaiting = true;
  client.Accept = false;
  SetRegex(u"abc");
  vanto().FindAction(u"ActionMainSendTo")->trigger();
  // The caller is asked once, and its refusal stops both the sending and the closing.
  EXPECT_EQ(client.Checks, 1);
  EXPECT_TRUE(client.Sent.empty());
  EXPECT_TRUE(form().isVisible());
}

}  // namespace
}  // namespace vtq
