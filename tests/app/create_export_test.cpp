// The Create panel's export of the regex with its tree (the HTML page, the
// text formats, the export actions with their prompt and file dialog), the
// pastes of a whole regex or replacement, and the trees' detail level and
// flavor comparison.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "buffer/file_store.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "platform/utf.h"
#include "shell/dm_platform.h"
#include "shell/messenger.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/fake_editor_clipboard.h"
#include "tests/support/golden.h"
#include "tree/tree_node.h"
#include "tree/vantorique_tree.h"

namespace vtq {
namespace {

std::string Utf8(const std::u16string& Text) { return Utf16ToUtf8(Text); }

// The file is opened without Qt's text mode, so CR LF pairs come back as written and can be
// compared. A file that cannot be opened gives an empty string, so an export that wrote nothing
// shows up as a mismatch and not as a crash.
std::string FileText(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// The tests share one undo list between the regex and replacement editors, and one record of the
// titles the format prompt showed. SetRegex loads a regex and its trees, Page gives the text to
// expect, and AnswerFormat must be called before an action that opens the prompt.
class CreateExportTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // A prompt or dialog left open must not hang the test.
    QObject::connect(&closer_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a dialog was left open: " << modal->objectName().toStdString();
        modal->close();
      }
    });
    // The timer repeats, and it can fire only while events are processed, such as inside a modal
    // dialog's own loop. A dialog still up at a tick fails the test and is closed, which lets the
    // blocked call return.
    closer_.start(3000);
  }
  void TearDown() override {
    closer_.stop();
    // The undo list is a member of this fixture and dies with it, so both editors must drop their
    // pointers to it first.
    form().EditRegex()->SetUndo(nullptr);
    form().EditReplace()->SetUndo(nullptr);
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  void SetRegex(const std::u16string& Regex) {
    form().EditRegex()->SetText(Regex);
    // Setting the text leaves the tree update pending. Forcing it here means the nodes and the
    // export actions' enabled state match the new regex by the time this returns.
    create().UpdateTrees(true);
    // Attached after the text, so the first load in a test is not recorded as a step. A second
    // call in the same test runs with the list still attached, so tests that count steps take
    // their starting count after this call.
    form().EditRegex()->SetUndo(&undo);
  }
  // The page is built anew at each call from the current regex, flavor and options, so call it
  // while the state is still the one the export under test saw.
  std::string Page(const std::u16string& Title, bool Links) { return Utf8(create().ExportHTML(Title, Links)->GetAllText()); }
  // Answers the format prompt's next showing with a choice and a title, or
  // cancels it (Choice -1); Shown gets the title it was preset with.
  void AnswerFormat(int Choice, const char* Title) {
    // Title is captured as a pointer and read later, when the prompt is answered, so it must
    // outlive the prompt; the tests pass string literals.
    TMessenger& prompt = vanto().Platform().MsgCreateFormat;
    prompt.OnShow = [this, Choice, Title](TMessenger* Sender, TMessengerForm* Form) {
      // Recorded before the answer overwrites the edit box, so it is the title the program put
      // there.
      shown.push_back(Sender->Edit.GetText());
      // The answer is queued so that it runs from the dialog's event loop, after this show handler
      // has returned. With Form as the context object, Qt drops the call if the dialog is
      // destroyed first.
      QMetaObject::invokeMethod(
          Form,
          [Form, Choice, Title] {
            // A cancel leaves the choice and the title untouched.
            if (Choice < 0) return Form->done(mrCancel);
            Form->SetChoiceIndex(Choice);
            Form->Edit->setText(QString::fromUtf8(Title));
            Form->done(mrOk);
          },
          Qt::QueuedConnection);
    };
  }
  TUndoBase undo;
  std::vector<std::u16string> shown;
  QTimer closer_;
};

// A chain of nodes built by hand: each row a node at Depth (1 the top level)
// under the last node of the depth above.
struct TNodeRow {
  int Depth;
  // The regex is UTF-16, so each code unit takes two bytes: 2 to 4 is the second character.
  int32_t Start, End;  // byte offsets
  int32_t Image;
  const char16_t* Text;
  const char16_t* Topic;
};

// Rows come in reading order, parents before their children. The first must have Depth 1, and a
// row may be at most one deeper than the row before it. The caller owns the returned root, which
// is itself the first row's node and not a holder above it.
std::unique_ptr<TVantoriqueTreeNode> BuildNodes(std::initializer_list<TNodeRow> Rows) {
  auto root = std::make_unique<TVantoriqueTreeNode>();
  // The path to the newest node: entry 0 is the latest node at depth 1, entry 1 the latest at
  // depth 2. For depths 1, 2, 2, 1 it holds A, then A B, then A C, then D.
  std::vector<TVantoriqueTreeNode*> last;
  bool first = true;
  for (const TNodeRow& r : Rows) {
    TVantoriqueTreeNode* n = nullptr;
    if (first) {
      n = root.get();
      first = false;
    } else if (r.Depth > static_cast<int>(last.size())) {
      // Deeper than the path is long, so the node goes under the newest one.
      n = TVantoriqueTreeNode::CreateChild(last.back());
    } else {
      // Cutting the path to this depth puts the latest node of the same depth at its end, and the
      // new node becomes that one's sibling.
      last.resize(static_cast<size_t>(r.Depth));
      n = TVantoriqueTreeNode::CreateSibling(last.back());
    }
    // Keeps just the ancestors, so the new node takes the place of its elder sibling in the path.
    last.resize(static_cast<size_t>(r.Depth) - 1);
    last.push_back(n);
    n->StartPos = r.Start;
    n->EndPos = r.End;
    n->ImageIndex = r.Image;
    n->Text = r.Text;
    n->HelpTopic = r.Topic;
  }
  return root;
}

// --- The HTML page ---

TEST_F(CreateExportTest, ThePageMatchesItsGoldenFileAndParsesAsHtml) {
  SetRegex(u"a(b|c)+d&<>");
  // The title holds markup characters and quotes. The page must escape the former in both the
  // TITLE and the H1, and leave the quotes as they are.
  const std::string page = Page(u"Title <&> \"x\"", true);
  // The head as written out, with CR LF after each line.
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                       "\"http://www.w3.org/TR/html4/strict.dtd\">\r\n"
                       "<HTML><HEAD><TITLE>Title &lt;&amp;&gt; \"x\"</TITLE>\r\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                       "<SCRIPT TYPE=\"text/javascript\"><!--\r\n"
                       "function vantoriquehighlight(regexoffset) {\r\n"
                       "  document.getElementById(\"regex\" + regexoffset).style.background = \"#FFFF00\";\r\n",
                       0),
            0u);
  EXPECT_NE(page.find("--></style>\r\n</HEAD>\r\n<BODY>\r\n<DIV id=\"vantoriqueregex\"><H1>Title &lt;&amp;&gt; "
                      "\"x\"</H1><TT CLASS=vantorique>"),
            std::string::npos);
  EXPECT_NE(page.find("</P></DIV><script type=\"text/javascript\">\r\nfunction resizetree() {\r\n"), std::string::npos);
  const std::string end = "window.onresize = resizetree; resizetree();\r\n</script>\r\n</BODY></HTML>";
  EXPECT_EQ(page.substr(page.size() - end.size()), end);
  // The checks above name single parts; this one compares the whole page, so a deliberate change
  // to the markup or script also needs a new golden file.
  test::ExpectGoldenFile(VTQ_SOURCE_DIR "/tests/app/data/tree_export_golden.html", page);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("page.html"));
  create().ExportHTML(u"Title", false)->SaveAs(path.toStdU16String(), false, 0);
  // Needs xmllint on the path: if it cannot start, waitForFinished returns false and the assertion
  // fails. Standard error must be empty too, so a mere warning about the markup also fails.
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), path});
  ASSERT_TRUE(lint.waitForFinished(60000));
  EXPECT_EQ(lint.exitCode(), 0);
  EXPECT_EQ(lint.readAllStandardError().toStdString(), "");
}

TEST_F(CreateExportTest, PointingAtATreeItemHighlightsItsStretchOfTheRegex) {
  SetRegex(u"a(b|c)+d");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("page.html"));
  create().ExportHTML(u"Title", true)->SaveAs(path.toStdU16String(), false, 0);
  // The page's own script runs in node against the page's elements: pointing
  // at a tree item colours it and its span of the regex, leaving colours both white.
  struct {
    // Depth letter, then start byte. In a(b|c)+d byte 2 is the opening parenthesis, byte 4 the b
    // and byte 8 the c, so C4 is a node at the third level starting at the b.
    const char* Id;
    const char* Yellow;
  } const cases[] = {{"A2", "regexA2 treeA2"}, {"B8", "regexB8 treeB8"}, {"C4", "regexC4 treeC4"}};
  for (const auto& c : cases) {
    QProcess node;
    // Needs node on the path. The script gets the page and an identifier, and prints the elements
    // that are yellow after pointing and after leaving; the second list must be empty.
    node.start(QStringLiteral("node"), {QStringLiteral(VTQ_SOURCE_DIR "/tests/app/data/tree_page_hover.js"), path,
                                        QString::fromLatin1(c.Id)});
    ASSERT_TRUE(node.waitForFinished(60000));
    EXPECT_EQ(node.readAllStandardError().toStdString(), "");
    EXPECT_EQ(node.readAllStandardOutput().toStdString(), std::string("over: ") + c.Yellow + "\nout: \n") << c.Id;
  }
}

TEST_F(CreateExportTest, SpansCarryDepthLettersAndStartAndNestInsideTheirParents) {
  // Depth 27 gives "BA"; a child reaching past its parent is cut at the
  // parent's end; a node of no length keeps an empty span.
  std::vector<TNodeRow> rows;
  std::unique_ptr<TVantoriqueTreeNode> deep;
  {
    // One node per depth, each the child of the one before. The top node covers both characters of
    // "ab" and the others just the b, so 26 spans open at the same place. Depth 1 is A; counted
    // from zero, depth 27 is 26, one 26 and no units, hence "BA".
    deep = std::make_unique<TVantoriqueTreeNode>();
    TVantoriqueTreeNode* n = deep.get();
    n->EndPos = 4;
    for (int d = 2; d <= 27; ++d) {
      n = TVantoriqueTreeNode::CreateChild(n);
      n->StartPos = 2;
      n->EndPos = 4;
    }
  }
  std::u16string out;
  TDMCreate::WriteRegexHTML(out, u"", u"ab", deep.get());
  const std::string s = Utf8(out);
  EXPECT_EQ(s.rfind("<TT CLASS=vantorique><SPAN ID=\"regexA0\" STYLE=\"background: white\" "
                    "onMouseOver=\"vantoriquehighlight('A0')\" onMouseOut=\"vantoriqueclear('A0')\">a<SPAN ID=\"regexB2\"",
                    0),
            0u);
  EXPECT_NE(s.find("<SPAN ID=\"regexBA2\" STYLE=\"background: white\" onMouseOver=\"vantoriquehighlight('BA2')\" "
                   "onMouseOut=\"vantoriqueclear('BA2')\">b"),
            std::string::npos);
  // The tail is the b and "</TT>", 6 characters, plus 27 closing tags of 7 characters each: 195 in
  // all. Every span must therefore close after the b, with nothing in between.
  EXPECT_EQ(s.substr(s.size() - 6 - 7 * 27), "b" + [] {
    std::string closes;
    for (int i = 0; i < 27; ++i) closes += "</SPAN>";
    return closes;
  }() + "</TT>");

  // In the case of the child past its parent, "(bcd" has the parent at bytes 0 to 4 and the child
  // at 2 to 6. The child is cut at 4 and holds just the b; the c at 4 to 6 then belongs to no span
  // and is written bare before the d.
  struct {
    const char* Name;
    // A function that builds the tree, so each case makes its own nodes and frees them as soon as
    // the HTML is written.
    std::function<std::unique_ptr<TVantoriqueTreeNode>()> Nodes;
    std::u16string Regex;
    std::string Expected;
  } const cases[] = {
      {"escapes & and < but not >",
       [] { return BuildNodes({{1, 0, 6, 59, u"", u""}}); },
       u"&<>",
       "<SPAN ID=\"regexA0\"*>&amp;&lt;></SPAN>"},
      {"text before the first node and after the last",
       [] { return BuildNodes({{1, 2, 4, 58, u"", u""}}); },
       u"<b&",
       "&lt;<SPAN ID=\"regexA2\"*>b</SPAN>&amp;"},
      {"a child past its parent's end",
       [] { return BuildNodes({{1, 0, 4, 71, u"", u""}, {2, 2, 6, 58, u"", u""}, {1, 6, 8, 58, u"", u""}}); },
       u"(bcd",
       "<SPAN ID=\"regexA0\"*>(<SPAN ID=\"regexB2\"*>b</SPAN></SPAN>c<SPAN ID=\"regexA6\"*>d</SPAN>"},
      {"a node of no length",
       [] { return BuildNodes({{1, 0, 0, 79, u"", u""}, {1, 0, 2, 58, u"", u""}}); },
       u"x",
       "<SPAN ID=\"regexA0\"*></SPAN><SPAN ID=\"regexA0\"*>x</SPAN>"},
  };
  for (const auto& c : cases) {
    std::u16string html;
    TDMCreate::WriteRegexHTML(html, u"", c.Regex, c.Nodes().get());
    std::string got = Utf8(html);
    // The attributes after the identifier are left out of the comparison.
    for (size_t i = 0; (i = got.find("\" STYLE=", i)) != std::string::npos;) {
      // The mouse-over handler ends in the same quote and parenthesis but is followed by a space,
      // so this finds the end of the mouse-out handler, the last attribute. The replacement keeps
      // the identifier's closing quote and the tag's ">", giving ID="regexA0"*>.
      const size_t close = got.find("')\">", i);
      got.replace(i + 1, close + 3 - i - 1, "*");
    }
    EXPECT_EQ(got, "<TT CLASS=vantorique>" + c.Expected + "</TT>") << c.Name;
  }
}

TEST_F(CreateExportTest, TreeItemsLinkOnlyWithATopicAndListTheRepetitionFirst) {
  // The repeat node starts at byte 6, after the char node at byte 2, yet must be listed before it.
  // Two of the nodes have no topic and must stay without a link even when links are asked for.
  auto nodes = BuildNodes({{1, 0, 8, 72, u"group <&>", u"brackets.html"},
                           {2, 2, 4, 58, u"char", u""},
                           {2, 6, 8, 66, u"repeat", u"repeat.html"},
                           {1, 8, 10, 91, u"last", u""}});
  struct {
    bool Links;
    const char* Expected;
  } const cases[] = {
      {true,
       "<UL CLASS=\"vantorique\"><LI CLASS=\"regexcapture\"><A HREF=\"https://www.kavrel.example/tutorial/brackets.html\">"
       "<SPAN ID=\"treeA0\" onMouseOver=\"vantoriquehighlight('A0')\" onMouseOut=\"vantoriqueclear('A0')\">"
       "group &lt;&amp;&gt;</SPAN></A>"
       "<UL CLASS=\"vantorique\"><LI CLASS=\"regexrepeat\"><A HREF=\"https://www.kavrel.example/tutorial/repeat.html\">"
       "<SPAN ID=\"treeB6\" onMouseOver=\"vantoriquehighlight('B6')\" onMouseOut=\"vantoriqueclear('B6')\">repeat</SPAN>"
       "</A></LI></UL>"
       "<UL CLASS=\"vantorique\"><LI CLASS=\"regexchar\">"
       "<SPAN ID=\"treeB2\" onMouseOver=\"vantoriquehighlight('B2')\" onMouseOut=\"vantoriqueclear('B2')\">char</SPAN>"
       "</LI></UL></LI>"
       "<LI CLASS=\"regexcclb\"><SPAN ID=\"treeA8\" onMouseOver=\"vantoriquehighlight('A8')\" "
       "onMouseOut=\"vantoriqueclear('A8')\">last</SPAN></LI></UL>"},
      {false,
       "<UL CLASS=\"vantorique\"><LI CLASS=\"regexcapture\">"
       "<SPAN ID=\"treeA0\" onMouseOver=\"vantoriquehighlight('A0')\" onMouseOut=\"vantoriqueclear('A0')\">"
       "group &lt;&amp;&gt;</SPAN>"
       "<UL CLASS=\"vantorique\"><LI CLASS=\"regexrepeat\">"
       "<SPAN ID=\"treeB6\" onMouseOver=\"vantoriquehighlight('B6')\" onMouseOut=\"vantoriqueclear('B6')\">repeat</SPAN>"
       "</LI></UL>"
       "<UL CLASS=\"vantorique\"><LI CLASS=\"regexchar\">"
       "<SPAN ID=\"treeB2\" onMouseOver=\"vantoriquehighlight('B2')\" onMouseOut=\"vantoriqueclear('B2')\">char</SPAN>"
       "</LI></UL></LI>"
       "<LI CLASS=\"regexcclb\"><SPAN ID=\"treeA8\" onMouseOver=\"vantoriquehighlight('A8')\" "
       "onMouseOut=\"vantoriqueclear('A8')\">last</SPAN></LI></UL>"},
  };
  for (const auto& c : cases) {
    std::u16string out;
    TDMCreate::WriteTreeHTML(out, u"", 1, nodes.get(), c.Links, false);
    EXPECT_EQ(Utf8(out), c.Expected) << "links " << c.Links;
  }
}

TEST_F(CreateExportTest, TheOptionsParagraphOnlyWithADescription) {
  SetRegex(u"a");
  // The first half needs a flavor whose options are described, so a default without any stops the
  // test here.
  ASSERT_FALSE(vanto().CurrentAction().OptionsDescription().empty());
  const std::string with = Page(u"T", false);
  EXPECT_NE(with.find("</TT><P>选项: " + Utf8(vanto().CurrentAction().OptionsDescription()) + "</P></DIV>"),
            std::string::npos);
  // A flavor that offers no options describes none.
  TVantoFlavor preset = vanto().CurrentAction().Flavor;
  // Tries the flavors in turn on the action itself and stops at the first with an empty
  // description, leaving that flavor set for the rest of the test.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    preset.RegexFlavor = TRegexFlavor(f);
    vanto().CurrentActionRef().SetFlavor(preset);
    if (vanto().CurrentAction().OptionsDescription().empty()) break;
  }
  if (!vanto().CurrentAction().OptionsDescription().empty()) GTEST_SKIP() << "every flavor has options";
  // The form must take up the changed flavor before the regex is loaded and its trees are built.
  form().ShowAction();
  SetRegex(u"a");
  const std::string without = Page(u"T", false);
  // The page's first paragraph must be the one that opens with this word, so no options paragraph
  // comes before it.
  EXPECT_EQ(without.find("<P>"), without.find("<P>用 "));
  EXPECT_NE(without.find("</TT></DIV><DIV id=\"vantoriquetree\">"), std::string::npos);
}

// --- The export actions ---

TEST_F(CreateExportTest, TheExportActionsAskTheFormatThenTheFileAndWriteIt) {
  QAction* to_file = create().FindAction("ActionExport");
  QAction* to_clipboard = create().FindAction("ActionExportClipboard");
  ASSERT_NE(to_file, nullptr);
  ASSERT_NE(to_clipboard, nullptr);
  EXPECT_EQ(to_file->property("category").toString(), QStringLiteral("Export"));
  // Without nodes there is nothing to export.
  SetRegex(u"");
  EXPECT_FALSE(to_file->isEnabled());
  EXPECT_FALSE(to_clipboard->isEnabled());
  SetRegex(u"a+b");
  ASSERT_TRUE(to_file->isEnabled());
  ASSERT_TRUE(to_clipboard->isEnabled());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<bool> asked;
  std::u16string name;
  // Stands in for the file dialog. It notes whether a name for an HTML file was wanted and returns
  // the name set by the current case; an empty name counts as a cancelled dialog.
  create().OnExportFileName = [&](bool Html) {
    asked.push_back(Html);
    return name;
  };
  struct {
    // The prompt's index: 0 to 2 are text formats, passed on to ExportTree as they are, 3 is HTML
    // with links and 4 HTML without.
    int Choice;
    const char* File;  // nullptr: the file dialog is cancelled
    bool Html;
  } const cases[] = {{0, "plain.txt", false}, {1, "linked.md", false}, {2, "markdown.md", false},
                     {3, "linked.html", true}, {4, "page.html", true},   {2, nullptr, false}};
  for (const auto& c : cases) {
    asked.clear();
    shown.clear();
    name = c.File ? dir.filePath(QString::fromLatin1(c.File)).toStdU16String() : std::u16string();
    AnswerFormat(c.Choice, "My title");
    to_file->trigger();
    // The prompt is preset with the action's caption.
    ASSERT_EQ(shown, std::vector<std::u16string>{vanto().CurrentAction().GetCaption()}) << c.Choice;
    EXPECT_EQ(asked, std::vector<bool>{c.Html}) << c.Choice;
    if (!c.File) continue;
    const std::string expected =
        c.Html ? Page(u"My title", c.Choice == 3)
               : Utf8(create().ExportTree(1, u"My title", static_cast<uint8_t>(c.Choice))->GetAllText());
    EXPECT_EQ(FileText(QString::fromStdU16String(name)), expected) << c.Choice;
  }
  // The expected texts come from the same export code as the files, so these comparisons are what
  // shows that the choices really lead to different output.
  EXPECT_NE(FileText(dir.filePath(QStringLiteral("linked.md"))),
            FileText(dir.filePath(QStringLiteral("markdown.md"))));
  EXPECT_NE(FileText(dir.filePath(QStringLiteral("linked.html"))), FileText(dir.filePath(QStringLiteral("page.html"))));
  // The title is underlined with dashes, at least one for each of its 8 characters.
  EXPECT_NE(FileText(dir.filePath(QStringLiteral("plain.txt"))).find("My title\r\n--------"), std::string::npos);

  // A cancelled prompt asks for no file and writes nothing.
  asked.clear();
  AnswerFormat(-1, "");
  to_file->trigger();
  EXPECT_TRUE(asked.empty());

  // The clipboard gets the export in place of what it held, without a file dialog.
  test::TFakeEditorClipboard clipboard;
  // Declared after the clipboard, so it is destroyed first and the fake is uninstalled while it
  // still exists.
  test::TEditorClipboardScope installed(&clipboard);
  clipboard.Text = u"old";
  clipboard.HoldsText = true;
  // One text format and one HTML format.
  for (int choice : {2, 4}) {
    asked.clear();
    AnswerFormat(choice, "Clip");
    to_clipboard->trigger();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(clipboard.Appended);
    EXPECT_EQ(Utf8(clipboard.AllText()), choice == 4 ? Page(u"Clip", false)
                                                     : Utf8(create().ExportTree(1, u"Clip", 2)->GetAllText()));
  }
  EXPECT_EQ(clipboard.Writes, 2);
  // The callback refers to local variables of this test, so it must be removed before they go out
  // of scope.
  create().OnExportFileName = nullptr;
}

// --- Pasting a whole regex or replacement ---

TEST_F(CreateExportTest, APastedRegexIsOneUndoStepThatRestoresTheOldOne) {
  SetRegex(u"old(regex)");
  // Part of the regex is selected to show that the paste replaces the whole text and not just the
  // selection.
  TDMCreate::SelectRange(form().EditRegex(), 2, 6);
  const int32_t steps = undo.UndoCount();
  create().ReplaceRegexText(u"new|text");
  EXPECT_EQ(form().EditRegex()->GetText(), u"new|text");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"new|text");
  // Exactly one new step, whose index is therefore the old count.
  ASSERT_EQ(undo.UndoCount(), steps + 1);
  EXPECT_EQ(undo.UndoItems(steps)->ClassName(), u"TUndoPasteRegex");
  EXPECT_EQ(undo.UndoItems(steps)->GetCaption(), u"粘贴的正则表达式");
  EXPECT_EQ(undo.UndoItems(steps)->GetDescription(), u"粘贴新的正则表达式");
  undo.Undo();
  EXPECT_EQ(form().EditRegex()->GetText(), u"old(regex)");
  // The undo must bring back the action's stored regex as well as the editor's text.
  EXPECT_EQ(vanto().CurrentAction().Regex, u"old(regex)");

  // The main window's paste of the text as it is goes the same way.
  test::TFakeEditorClipboard clipboard;
  test::TEditorClipboardScope installed(&clipboard);
  clipboard.Text = u"pasted";
  clipboard.HoldsText = true;
  vanto().FindAction(u"ActionMainPasteRegex")->trigger();
  EXPECT_EQ(form().EditRegex()->GetText(), u"pasted");
  EXPECT_EQ(undo.UndoItems(undo.UndoCount() - 1)->ClassName(), u"TUndoPasteRegex");
}

TEST_F(CreateExportTest, APastedReplacementMakesTheActionAReplaceAction) {
  const TVantoFlavors& list = VantoFlavors();
  // Takes the first flavor that can replace, and changes nothing if the current one already can.
  for (int32_t i = 0; i < list.Count() && !vanto().CurrentAction().Flavor.HasReplace; ++i)
    if (list[i].HasReplace) vanto().CurrentActionRef().SetFlavor(list[i]);
  ASSERT_TRUE(vanto().CurrentAction().Flavor.HasReplace);
  // Starts from a match action, so the change of purpose checked below must come from the paste.
  vanto().CurrentActionRef().Purpose = rpMatch;
  form().ShowAction();
  form().EditReplace()->SetText(u"old");
  // Attached after the old text is set, so undoing the paste leads back to "old" and not to an
  // empty editor.
  form().EditReplace()->SetUndo(&undo);
  create().ReplaceReplacementText(u"$1-new");
  EXPECT_EQ(vanto().CurrentAction().Purpose, rpReplace);
  EXPECT_EQ(form().EditReplace()->GetText(), u"$1-new");
  // The number of steps is left open, and the paste must be the last of them.
  ASSERT_GE(undo.UndoCount(), 1);
  TUndoItem* last = undo.UndoItems(undo.UndoCount() - 1);
  EXPECT_EQ(last->ClassName(), u"TUndoPasteReplace");
  EXPECT_EQ(last->GetCaption(), u"粘贴替换");
  EXPECT_EQ(last->GetDescription(), u"粘贴新的替换文本");
  undo.Undo();
  EXPECT_EQ(form().EditReplace()->GetText(), u"old");
}

}  // namespace
}  // namespace vtq
