// Parsing the command line into the process-wide globals.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QFile>

#include "app/command_line.h"
#include "app/program_globals.h"
#include "flavors/flavor_catalogue.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

// Tests two steps that share the process-wide CommandLine() record: ParseCommandLineArgs filling
// it from a parameter list, and ActionFromClipboardText and ActionFromCommandLine building an
// action from what it holds. The first fixture goes through the parser, the second writes the
// record's fields by hand. Because the record outlives a test, both fixtures put a fresh one in
// place before and after each test. The built-in presets are loaded first, since ids such as
// "java8" are looked up among them. The pending forum link is a separate global and needs its own
// clearing.
class CommandLineTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    VantoFlavors().LoadBuiltIn();
    CommandLine() = TCommandLine();
    PendingForumLink().clear();
  }
  void TearDown() override {
    CommandLine() = TCommandLine();
    PendingForumLink().clear();
  }
  // Returns the global itself, not a copy, so the next call overwrites what an earlier reference
  // shows: finish with one result before parsing again. The reset keeps options of an earlier call
  // out of this one, but it does not touch PendingForumLink().
  static const TCommandLine& Parse(const QStringList& Params) {
    CommandLine() = TCommandLine();
    ParseCommandLineArgs(Params);
    return CommandLine();
  }
};

TEST_F(CommandLineTest, OptionsAreReadInAnyCaseAndKeepTheirArgumentsCase) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Subject.TXT"));
  QFile f(file);
  // The file has to exist on disk, because the parser drops a path it cannot find, as the last
  // check of this test shows.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  const TCommandLine& c = Parse({QStringLiteral("/TESTFILE"), file, QStringLiteral("-AppName"),
                                 QStringLiteral("My App"), QStringLiteral("/Strict")});
  EXPECT_EQ(c.CmdTestFile, file.toStdU16String());
  EXPECT_EQ(c.CmdAppName, u"My App");
  // A pair of fields tells "not said" from "said no": /Strict sets Given to true and the value to
  // false.
  EXPECT_TRUE(c.CmdHelpfulGiven);
  EXPECT_FALSE(c.CmdHelpful);
  // A file that is not there is forgotten.
  EXPECT_EQ(Parse({QStringLiteral("-library"), dir.filePath(QStringLiteral("none.vql"))}).CmdLibraryFile, u"");
}

TEST_F(CommandLineTest, AFlavorOverridesThePresetAndTakesTheAppName) {
  const TCommandLine& c = Parse({QStringLiteral("-flavor"), QStringLiteral("perl522"), QStringLiteral("-app"),
                                 QStringLiteral("java8"), QStringLiteral("-appname"), QStringLiteral("Caller")});
  // The explicit flavor wins although -app comes after it. The result is then no longer the java8
  // preset, so its Id is empty, and the caption is the caller's name.
  EXPECT_EQ(c.CmdAppFlavor.RegexFlavor, RegexFlavorFromID(u"perl522"));
  EXPECT_EQ(c.CmdAppFlavor.Id, u"");
  EXPECT_EQ(c.CmdAppFlavor.Caption, u"Caller");
  EXPECT_TRUE(c.CmdAppFlavorGiven);
  // An unknown preset id leaves the preset empty and not given.
  const TCommandLine& d = Parse({QStringLiteral("-app"), QStringLiteral("JAVA8")});
  // Option names match in any case but preset ids do not: "JAVA8" fails where "java8" is found. By
  // now c shows this parse too, since c and d are the same object.
  EXPECT_FALSE(d.CmdAppFlavorGiven);
}

TEST_F(CommandLineTest, ConversionNeedsTheClipboardAndATarget) {
  struct TCase {
    QStringList Params;
    bool Convert;
    const char16_t* TargetId;
  };
  // The target is recorded even when the conversion is off: the first case lacks only
  // -putonclipboard and still has java8. The second has the clipboard but no target. In the third,
  // -app serves as the target because no -convertapp is given.
  const TCase cases[] = {
      {{QStringLiteral("-convert"), QStringLiteral("-convertapp"), QStringLiteral("java8")}, false, u"java8"},
      {{QStringLiteral("-convert"), QStringLiteral("-putonclipboard")}, false, u""},
      {{QStringLiteral("-convert"), QStringLiteral("-putonclipboard"), QStringLiteral("-app"), QStringLiteral("java8")},
       true, u"java8"},
      {{QStringLiteral("-convert"), QStringLiteral("-putonclipboard"), QStringLiteral("-convertapp"),
        QStringLiteral("perl522")},
       true, u"perl522"},
  };
  for (const TCase& c : cases) {
    const TCommandLine& line = Parse(c.Params);
    EXPECT_EQ(line.CmdConvert, c.Convert) << c.Params.join(u' ').toStdString();
    EXPECT_EQ(line.CmdConvertTarget.Id, c.TargetId) << c.Params.join(u' ').toStdString();
  }
}

TEST_F(CommandLineTest, ASplitFlavorRefinesOnlyAGivenTarget) {
  const std::u16string split = u"perl";
  // Without a target the split flavor is dropped. The value is read before the next Parse replaces
  // the record.
  EXPECT_FALSE(Parse({QStringLiteral("-convertflavorsplit"), QString::fromStdU16String(split)}).CmdConvertTarget.HasSplit);
  const TCommandLine& c = Parse({QStringLiteral("-convertflavor"), QStringLiteral("perl522"),
                                 QStringLiteral("-convertflavorsplit"), QString::fromStdU16String(split)});
  EXPECT_EQ(c.CmdConvertTarget.RegexFlavor, RegexFlavorFromID(u"perl522"));
  EXPECT_TRUE(c.CmdConvertTarget.HasSplit);
  EXPECT_EQ(c.CmdConvertTarget.SplitFlavor, RegexSplitFlavorFromID(split));
}

TEST_F(CommandLineTest, OddParametersAndForumLinks) {
  // An argument that is no number gives 0. In the next check "-42" is taken as the argument,
  // although it starts with a dash like an option.
  EXPECT_EQ(Parse({QStringLiteral("-activate"), QStringLiteral("x")}).CmdActivateWindow, 0);
  EXPECT_EQ(Parse({QStringLiteral("-activate"), QStringLiteral("-42")}).CmdActivateWindow, -42);
  // An option that needs an argument is ignored as the last parameter.
  EXPECT_EQ(Parse({QStringLiteral("-appname")}).CmdAppName, u"");
  // The parameter after an unknown option is read normally.
  EXPECT_TRUE(Parse({QStringLiteral("-unknown"), QStringLiteral("-putonclipboard")}).CmdPutOnClipboard);
  EXPECT_EQ(Parse({QStringLiteral("-rot"), QStringLiteral("abc")}).CmdRotName, u"Vantorique:abc");

  // The prefix is matched in any case and is not stored. Of several forum links the last one wins,
  // here view/2.
  Parse({QStringLiteral("VANTORIQUE:FORUM/view/1"), QStringLiteral("vantorique:x"),
         QStringLiteral("vantorique:forum/view/2")});
  EXPECT_EQ(PendingForumLink(), u"view/2");
  PendingForumLink().clear();
  // A parameter with the program's prefix that is no forum link leaves the link found before it
  // alone, so view/1 stays.
  Parse({QStringLiteral("VANTORIQUE:FORUM/view/1"), QStringLiteral("vantorique:x")});
  EXPECT_EQ(PendingForumLink(), u"view/1");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

class ClipboardActionTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    VantoFlavors().LoadBuiltIn();
    CommandLine() = TCommandLine();
    // Set by hand as nothing is parsed here. It cuts "a|x|b" into regex, options and replacement.
    CommandLine().CmdClipboardDelimiter = u"|";
    current.SetFlavor(VantoFlavors().GetDefault());
    // On in the current action, so that a test can tell an option that was cleared from one that
    // was off all along.
    current.Options->FreeSpacing = true;
  }
  void TearDown() override { CommandLine() = TCommandLine(); }
  TVantoAction current;
};

TEST_F(ClipboardActionTest, TheOptionsPartSetsEveryOptionItNamesAndClearsTheOthers) {
  auto a = ActionFromClipboardText(current, u"a|caseless,multiline");
  EXPECT_EQ(a->Regex, u"a");
  EXPECT_EQ(a->Purpose, rpMatch);
  EXPECT_TRUE(a->Options->CaseInsensitive);
  EXPECT_TRUE(a->Options->MultiLine);
  // It was on in the current action and the options part does not name it: the part replaces the
  // options instead of adding to them.
  EXPECT_FALSE(a->Options->FreeSpacing);
  EXPECT_FALSE(a->Options->DotAll);
  EXPECT_FALSE(a->Options->ExplicitCapture);
  EXPECT_EQ(a->Options->MultiLineBreaks, romlbDefault);

  struct TCase {
    const char16_t* Text;
    TRegexOptionsMultiLineBreaks Breaks;
  };
  // "lbcrlf" is also the beginning of "lbcrlfonly", so a keyword must be compared whole. Of two
  // line break keywords the later one counts.
  const TCase breaks[] = {{u"a|lbcrlfonly", romlbCRLFonly}, {u"a|lbcrlf", romlbCRLF}, {u"a|lblfonly", romlbLF},
                          {u"a|lbcronly,lbunicode", romlbUnicode}};
  for (const TCase& c : breaks)
    EXPECT_EQ(ActionFromClipboardText(current, c.Text)->Options->MultiLineBreaks, c.Breaks) << Utf16ToUtf8(c.Text);
}

TEST_F(ClipboardActionTest, SplitLimitsAndReplacements) {
  struct TCase {
    const char16_t* Text;
    TRegexPurpose Purpose;
    int32_t Limit;
  };
  // Missing digits, a lone sign and a number too large for 32 bits all end at -2147483647, one
  // above the smallest int32_t. A readable number is kept with its sign.
  const TCase cases[] = {{u"a|splitlimit-3", rpSplit, -3},
                         {u"a|splitlimit,", rpSplit, -2147483647},
                         {u"a|splitlimit+", rpSplit, -2147483647},
                         {u"a|splitlimit99999999999", rpSplit, -2147483647},
                         {u"a|splitlimit12,splitcapture", rpSplit, 12}};
  for (const TCase& c : cases) {
    auto a = ActionFromClipboardText(current, c.Text);
    EXPECT_EQ(a->Purpose, c.Purpose) << Utf16ToUtf8(c.Text);
    EXPECT_EQ(a->SplitLimit, c.Limit) << Utf16ToUtf8(c.Text);
  }
  auto r = ActionFromClipboardText(current, u"a|x|b");
  EXPECT_EQ(r->Purpose, rpReplace);
  EXPECT_EQ(r->Regex, u"a");
  EXPECT_EQ(r->Replace, u"b");
  // Three parts: the options between regex and replacement apply too, and
  // the split keywords do not.
  auto o = ActionFromClipboardText(current, u"a|caseless,dotall,splitlimit3|b");
  EXPECT_EQ(o->Purpose, rpReplace);
  EXPECT_EQ(o->Replace, u"b");
  EXPECT_TRUE(o->Options->CaseInsensitive);
  EXPECT_TRUE(o->Options->DotAll);
  EXPECT_FALSE(o->Options->MultiLine);
  // Without a delimiter the whole text is the regex.
  CommandLine().CmdClipboardDelimiter.clear();
  EXPECT_EQ(ActionFromClipboardText(current, u"a|b")->Regex, u"a|b");
}

TEST_F(ClipboardActionTest, AnActionFileWithoutDescriptionIsNamedAfterTheFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Find words.vac"));
  TVantoAction saved;
  saved.SetFlavor(VantoFlavors().GetDefault());
  saved.Regex = u"\\w+";
  {
    // The braces end the stream's life before the file is read back below.
    TFileStream stream(file.toStdU16String(), fmCreate);
    saved.SaveToStream(stream, false);
  }
  CommandLine().CmdActionFile = file.toStdU16String();
  auto a = ActionFromCommandLine(current);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Regex, u"\\w+");
  EXPECT_EQ(a->Description, u"Find words");
}

}  // namespace
}  // namespace vtq
