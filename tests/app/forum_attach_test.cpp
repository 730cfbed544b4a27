// The main window's side of forum attachments: the attach menu's documents,
// the clipboard's action, and the program's own kinds opened inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QStatusBar>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "app/form_vantorique.h"
#include "buffer/file_store.h"
#include "codegen/ui/template_editor_qt.h"
#include "data/test_scopes.h"
#include "data/vanto_action.h"
#include "data/vanto_library.h"
#include "data/vanto_flavor.h"
#include "data/string_styles.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/history_combo_box.h"
#include "forum/ui/frame_forum_uni.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "shell/dm_platform.h"
#include "shell/messenger.h"
#include "tests/app/main_window_fixture.h"
#include "text/encodings.h"

namespace vtq {
namespace {

std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  stream->Seek(0, soBeginning);
  return stream;
}

std::unique_ptr<TVantoAction> ActionWith(const std::u16string& Regex) {
  auto action = std::make_unique<TVantoAction>();
  action->SetFlavor(VantoFlavors().GetDefault());
  action->Regex = Regex;
  return action;
}

TEST(ForumAttachmentDetails, EachPartIsANonEmptyRunAndAnEmptyOneEndsTheReading) {
  struct Case {
    const char16_t* details;
    bool matched;
    const char16_t *encoding, *scope, *breaks;
  };
  const Case cases[] = {
      {u"utf8;line;0", true, u"utf8", u"line", u"0"},
      {u"utf16le", true, u"utf16le", u"", u""},
      {u"utf8;page", true, u"utf8", u"page", u""},
      {u"utf8;;0", true, u"utf8", u"", u""},
      {u"a;b;c;d", true, u"a", u"b", u"c"},
      {u"", false, u"", u"", u""},
      {u";line;0", false, u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.details));
    const TForumAttachmentDetails parts = ParseForumAttachmentDetails(c.details);
    EXPECT_EQ(parts.Matched, c.matched);
    EXPECT_EQ(parts.Encoding, c.encoding);
    EXPECT_EQ(parts.Scope, c.scope);
    EXPECT_EQ(parts.LineBreaks, c.breaks);
  }
}

class ForumAttachTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    form().OnForumCanAttach = [this] { return can_attach; };
    form().OnForumAttachStream = [this](std::unique_ptr<TMemoryStream> Stream, const std::u16string& Name,
                                        int32_t Kind, const std::u16string& Details) {
      attached.push_back({Stream ? Stream->DataString() : std::string(), Name, Kind, Details});
    };
  }
  void TearDown() override {
    vanto().Platform().MsgError.OnShow = nullptr;
    if (TFormTemplateEditor* editor = TemplateEditor()) {
      editor->MsgSaveAs.OnShow = nullptr;
      editor->MsgExists.OnShow = nullptr;
    }
    vanto().Library().Modified = false;
  }
  struct Attached {
    std::string bytes;
    std::u16string name;
    int32_t kind;
    std::u16string details;
  };
  // Answers each showing of the box with the next result (and the name for
  // a name question); closed by a timer, so no box stays open.
  void Answers(TMessenger& Box, std::vector<std::pair<int, QString>> Results) {
    auto queue = std::make_shared<std::vector<std::pair<int, QString>>>(std::move(Results));
    Box.OnShow = [this, queue](TMessenger* Sender, TMessengerForm* Form) {
      shown.push_back(Sender->GetLinesText());
      std::pair<int, QString> next{mrCancel, QString()};
      if (!queue->empty()) {
        next = queue->front();
        queue->erase(queue->begin());
      }
      QTimer::singleShot(0, Form, [Form, next] {
        if (Form->Edit && !next.second.isNull()) Form->Edit->setText(next.second);
        Form->done(next.first);
      });
    };
  }
  bool Open(int32_t Kind, const std::string& Bytes, const std::u16string& Details = u"",
            const std::u16string& Name = u"") {
    auto stream = StreamOf(Bytes);
    return form().OpenForumAttachment(Kind, Name, Details, *stream);
  }
  std::u16string SubjectText() { return form().TestSubjectData().GetText(0, form().TestSubjectData().Size); }
  bool can_attach = true;
  std::vector<Attached> attached;
  std::vector<std::u16string> shown;
};

TEST_F(ForumAttachTest, TheMenuAttachesTheProgramsDocumentsWhenTheMessageTakesThem) {
  QMenu* menu = form().MenuForumAttach();
  ASSERT_NE(menu, nullptr);
  const auto item = [&](const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
  // The panel's file and clipboard commands lead the menu.
  ASSERT_GE(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0], form().FrameForum()->ActionAddAttachment);
  EXPECT_EQ(menu->actions()[1], form().FrameForum()->ActionAttachClipboard);

  // Nothing to attach to: all five are off.
  can_attach = false;
  form().MenuForumAttachPopup();
  for (const char* name : {"BtnForumAttachAction", "BtnForumAttachTest", "BtnForumAttachLibrary", "BtnForumAttachGREP"})
    EXPECT_FALSE(item(name)->isEnabled()) << name;
  EXPECT_FALSE(form().MenuForumAttachTemplate()->menuAction()->isEnabled());
  // With a message: the action and templates always, the subject and the
  // library only with content, GREP only with an action of the GREP panel.
  can_attach = true;
  form().MenuForumAttachPopup();
  EXPECT_TRUE(item("BtnForumAttachAction")->isEnabled());
  EXPECT_TRUE(form().MenuForumAttachTemplate()->menuAction()->isEnabled());
  EXPECT_FALSE(item("BtnForumAttachTest")->isEnabled());
  EXPECT_FALSE(item("BtnForumAttachLibrary")->isEnabled());
  EXPECT_FALSE(item("BtnForumAttachGREP")->isEnabled());
  form().TestSubjectData().SetText(u"subject");
  vanto().Library().Add(u"one", ActionWith(u"a+"));
  form().MenuForumAttachPopup();
  EXPECT_TRUE(item("BtnForumAttachTest")->isEnabled());
  EXPECT_TRUE(item("BtnForumAttachLibrary")->isEnabled());

  // The current action: an action document named by its history label.
  vanto().CurrentActionRef().Regex = u"x(y)z";
  item("BtnForumAttachAction")->trigger();
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].kind, 102);
  EXPECT_EQ(attached[0].name, vanto().GetHistoryActionLabel(vanto().GetHistoryIndex()));
  EXPECT_EQ(attached[0].details, u"");
  {
    auto stream = StreamOf(attached[0].bytes);
    EXPECT_EQ(TVantoAction::CreateFromXMLStream(*stream)->Regex, u"x(y)z");
  }
  // The test subject in its encoding, with its encoding, scope and line-break mode.
  vanto().SetTestScope(tsPage);
  vanto().SetAutoLineBreaks(false);
  item("BtnForumAttachTest")->trigger();
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_EQ(attached[1].kind, 106);
  EXPECT_EQ(attached[1].name, u"");
  EXPECT_EQ(attached[1].details, u"utf16le;page;0");
  EXPECT_EQ(attached[1].bytes, std::string("s\0u\0b\0j\0e\0c\0t\0", 14));
  // The library under the name its panel shows.
  item("BtnForumAttachLibrary")->trigger();
  ASSERT_EQ(attached.size(), 3u);
  EXPECT_EQ(attached[2].kind, 103);
  EXPECT_EQ(attached[2].name, form().LabelLibraryName()->text().toStdU16String());
  {
    TVantoLibrary library;
    auto stream = StreamOf(attached[2].bytes);
    library.LoadFromStream(*stream);
    EXPECT_EQ(library.Count(), 1);
  }
  // The GREP action once the GREP panel writes one.
  const auto saveGREP = form().OnSaveGREPAction;
  form().OnSaveGREPAction = [](TStream& Stream) { Stream.Write("grep", 4); };
  form().FrameGREP()->GREPAction();
  form().MenuForumAttachPopup();
  EXPECT_TRUE(item("BtnForumAttachGREP")->isEnabled());
  item("BtnForumAttachGREP")->trigger();
  ASSERT_EQ(attached.size(), 4u);
  EXPECT_EQ(attached[3].kind, 105);
  EXPECT_EQ(attached[3].name, u"");
  EXPECT_EQ(attached[3].bytes, "grep");
  // A GREP action that cannot be written is reported and attaches nothing.
  form().OnSaveGREPAction = [](TStream&) { throw Exception(u"no action"); };
  Answers(vanto().Platform().MsgError, {{mrOk, QString()}});
  item("BtnForumAttachGREP")->trigger();
  EXPECT_EQ(attached.size(), 4u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], u"no action");
  form().OnSaveGREPAction = saveGREP;
  form().ShowPanel(TFormVantorique::pForum);
  QApplication::processEvents();
  form().Panel(TFormVantorique::pForum)->grab().save(QStringLiteral("/tmp/vtq_forum_attach_bar.png"));
}

TEST_F(ForumAttachTest, TheClipboardsActionBecomesAnActionDocument) {
  int32_t kind = 0;
  std::u16string details = u"left";
  PutActionOnClipboard(*ActionWith(u"[0-9]+"), false, ssAsIs, u"");
  std::unique_ptr<TMemoryStream> stream = form().ForumAttachClipboard(kind, details);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(kind, 102);
  EXPECT_EQ(details, u"");
  EXPECT_EQ(TVantoAction::CreateFromXMLStream(*stream)->Regex, u"[0-9]+");
  // Plain text is left to the panel.
  QApplication::clipboard()->setText(QStringLiteral("plain"));
  EXPECT_EQ(form().ForumAttachClipboard(kind, details), nullptr);
}

TEST_F(ForumAttachTest, TextAttachmentsOpenAsTestSubjectWithTheirDetails) {
  // Kind 106: the stored encoding, scope and line-break mode.
  vanto().SetAutoLineBreaks(true);
  ASSERT_TRUE(Open(106, "h\xC3\xA9llo\nworld", u"utf8;line;0"));
  EXPECT_EQ(form().TestSubjectData().Encoding, encUtf8);
  EXPECT_EQ(SubjectText(), u"h\u00E9llo\nworld");
  EXPECT_EQ(vanto().TestScope(), tsLine);
  EXPECT_FALSE(vanto().AutoLineBreaks());
  EXPECT_EQ(form().Combo("ComboTestScope")->currentIndex(), static_cast<int>(tsLine));
  EXPECT_EQ(form().ActivePanel(), form().Panel(TFormVantorique::pTest));
  // A scope of no name and an unreadable mode keep what is in use.
  ASSERT_TRUE(Open(106, "abc", u"utf8;lines;maybe"));
  EXPECT_EQ(vanto().TestScope(), tsLine);
  EXPECT_FALSE(vanto().AutoLineBreaks());
  ASSERT_TRUE(Open(106, "abc", u"utf8;file;-1"));
  EXPECT_EQ(vanto().TestScope(), tsFile);
  EXPECT_TRUE(vanto().AutoLineBreaks());
  // Kind 1: the clipboard's UTF-16, and the encoding detected from the data.
  ASSERT_TRUE(Open(1, std::string("\xFF\xFEo\0k\0", 6), u"utf16le"));
  EXPECT_EQ(form().TestSubjectData().Encoding, encUtf16le);
  EXPECT_EQ(SubjectText(), u"ok");
  // An identifier of no encoding reads in the default code page.
  ASSERT_TRUE(Open(1, "plain", u"nonsense"));
  EXPECT_EQ(SubjectText(), u"plain");
  // Kind 2: bytes in the hex editor.
  ASSERT_TRUE(Open(2, std::string("\x00\x01\xFE", 3)));
  EXPECT_EQ(form().TestSubjectData().Encoding, encBytes);
  EXPECT_EQ(form().TestSubjectData().Size, 3);
}

TEST_F(ForumAttachTest, ActionsLibrariesAndSettingsOpenInTheirPanels) {
  // Kind 102: a new history entry.
  TMemoryStream action;
  ActionWith(u"(?<year>\\d{4})")->SaveToStream(action, false);
  const int32_t entries = vanto().GetHistoryCount();
  vanto().CurrentActionRef().Regex = u"kept";
  ASSERT_TRUE(Open(102, action.DataString()));
  EXPECT_EQ(vanto().GetHistoryCount(), entries + 1);
  EXPECT_EQ(vanto().CurrentAction().Regex, u"(?<year>\\d{4})");
  EXPECT_EQ(form().ActivePanel(), form().Panel(TFormVantorique::pRegex));
  // Kind 103: the library, without file name.
  TVantoLibrary library;
  library.Add(u"one", ActionWith(u"1"));
  library.Add(u"two", ActionWith(u"2"));
  TMemoryStream libraryStream;
  library.SaveToStream(libraryStream);
  ASSERT_TRUE(Open(103, libraryStream.DataString()));
  EXPECT_EQ(vanto().Library().Count(), 2);
  EXPECT_EQ(vanto().LibraryFileName(), u"");
  EXPECT_EQ(form().ActivePanel(), form().Panel(TFormVantorique::pLibrary));
  // Kind 101: settings applied at once.
  const bool statusBar = form().Prefs().ShowStatusBar;
  ASSERT_TRUE(Open(101, "[Prefs]\r\nShowStatusBar=" + std::string(statusBar ? "0" : "1") + "\r\n"));
  EXPECT_EQ(form().Prefs().ShowStatusBar, !statusBar);
  EXPECT_EQ(form().statusBar()->isVisibleTo(&form()), !statusBar);
  // A damaged document is reported, never handed to the desktop.
  Answers(vanto().Platform().MsgError, {{mrOk, QString()}});
  EXPECT_TRUE(Open(102, "<not an action"));
  EXPECT_EQ(shown.size(), 1u);
  // Kinds of other products go to the desktop; so does GREP without a GREP panel to read it.
  EXPECT_FALSE(Open(0, "x"));
  EXPECT_FALSE(Open(301, "x"));
  const auto loadGREP = form().OnLoadGREPAction;
  form().OnLoadGREPAction = nullptr;
  EXPECT_FALSE(Open(105, "x"));
  std::string grep;
  form().OnLoadGREPAction = [&](TStream& Stream) { grep = static_cast<TMemoryStream&>(Stream).DataString(); };
  EXPECT_TRUE(Open(105, "grep action"));
  EXPECT_EQ(grep, "grep action");
  EXPECT_EQ(form().ActivePanel(), form().Panel(TFormVantorique::pGREP));
  form().OnLoadGREPAction = loadGREP;
}

TEST_F(ForumAttachTest, TheGREPActionTravelsBothWays) {
  TFrameGREP& grep = *form().FrameGREP();
  QAction* attach = form().findChild<QAction*>(QStringLiteral("BtnForumAttachGREP"));
  ASSERT_NE(attach, nullptr);
  // Enabled once the GREP panel holds an action.
  grep.GREPAction();
  form().MenuForumAttachPopup();
  EXPECT_TRUE(attach->isEnabled());
  can_attach = false;
  form().MenuForumAttachPopup();
  EXPECT_FALSE(attach->isEnabled());
  can_attach = true;
  form().MenuForumAttachPopup();
  // The panel's folders, masks and switches and the current regex go out as a GREP file.
  vanto().AddToHistory(ActionWith(u"gr[e]p\\d+"), -1);
  grep.ComboGREPFolders->SetText(u"/tmp/forum-grep");
  grep.ComboGREPMasks->SetText(u"*.txt;*.log");
  grep.CheckGREPRecurse->setChecked(true);
  grep.CheckGREPInvert->setChecked(false);
  attached.clear();
  attach->trigger();
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].kind, 105);
  EXPECT_EQ(attached[0].name, u"");
  EXPECT_EQ(attached[0].details, u"");
  ASSERT_FALSE(attached[0].bytes.empty());
  // Changed meanwhile, then opened from the forum: panel and regex come back.
  grep.ComboGREPFolders->SetText(u"/elsewhere");
  grep.ComboGREPMasks->SetText(u"*");
  grep.CheckGREPRecurse->setChecked(false);
  grep.CheckGREPInvert->setChecked(true);
  vanto().AddToHistory(ActionWith(u"other"), -1);
  const int32_t entries = vanto().GetHistoryCount();
  ASSERT_TRUE(Open(105, attached[0].bytes));
  EXPECT_EQ(grep.ComboGREPFolders->Text(), u"/tmp/forum-grep");
  EXPECT_EQ(grep.ComboGREPMasks->Text(), u"*.txt;*.log");
  EXPECT_TRUE(grep.CheckGREPRecurse->isChecked());
  EXPECT_FALSE(grep.CheckGREPInvert->isChecked());
  EXPECT_EQ(vanto().GetHistoryCount(), entries + 1);
  EXPECT_EQ(vanto().CurrentAction().Regex, u"gr[e]p\\d+");
  EXPECT_EQ(form().ActivePanel(), form().Panel(TFormVantorique::pGREP));
  // A damaged GREP file is reported and leaves the panel as it was.
  Answers(vanto().Platform().MsgError, {{mrOk, QString()}});
  EXPECT_TRUE(Open(105, "<not a GREP file"));
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(grep.ComboGREPFolders->Text(), u"/tmp/forum-grep");
}

TEST_F(ForumAttachTest, TheForumPanelHasTheProductPicturesForItsGroups) {
  TFrameForumUni& panel = *form().FrameForum();
  std::vector<QImage> seen;
  for (int word = 0; word < 7; ++word) {
    SCOPED_TRACE(word);
    const int index = panel.GroupIcons[word];
    ASSERT_GE(index, 0);
    ASSERT_LT(index, static_cast<int>(panel.Images.size()));
    const QImage picture = panel.Images[index].pixmap(16, 16).toImage();
    ASSERT_FALSE(picture.isNull());
    // Each product has a picture of its own.
    for (const QImage& other : seen) EXPECT_NE(picture, other);
    seen.push_back(picture);
  }
  EXPECT_EQ(panel.GroupIcons[7], -1);
  QImage strip(7 * 20, 20, QImage::Format_ARGB32);
  strip.fill(Qt::white);
  QPainter painter(&strip);
  for (int word = 0; word < 7; ++word) painter.drawImage(word * 20 + 2, 2, seen[word]);
  painter.end();
  strip.save(QStringLiteral("/tmp/vtq_forum_group_pictures.png"));
  ASSERT_LT(panel.ErrorIcon, static_cast<int>(panel.Images.size()));
  EXPECT_FALSE(panel.Images[panel.ErrorIcon].isNull());
}

TEST_F(ForumAttachTest, ATemplateIsSavedUnderAConfirmedName) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TDMUse& use = *DMUse();
  const std::u16string savedFolder = use.UserTemplateFolder;
  use.UserTemplateFolder = folder.path().toStdU16String() + u"/";
  const QString mine = folder.filePath(QStringLiteral("Mine.vqsct"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VTQ_TEMPLATE_DIR "/Perl.vqsct"), mine));
  use.ClearLanguage();
  use.ScanTemplates();
  ASSERT_GE(use.IndexOfFileName(u"Mine"), 0);
  QFile perl(QStringLiteral(VTQ_TEMPLATE_DIR "/Perl.vqsct"));
  ASSERT_TRUE(perl.open(QIODevice::ReadOnly));
  const std::string content = perl.readAll().toStdString();
  TFormTemplateEditor& editor = MadeTemplateEditor(&form());

  // The menu lists the user's templates; one attaches its file.
  form().MenuForumAttachTemplatePopup();
  QMenu* templates = form().MenuForumAttachTemplate();
  ASSERT_EQ(templates->actions().size(), 1);
  templates->actions()[0]->trigger();
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].kind, 104);
  EXPECT_EQ(attached[0].name, u"Mine.vqsct");
  EXPECT_EQ(attached[0].bytes, content);

  // Refused at the overwrite question: the name is asked again, and a
  // cancel there writes nothing.
  Answers(editor.MsgSaveAs, {{mrOk, QStringLiteral("Mine")}, {mrCancel, QString()}});
  Answers(editor.MsgExists, {{mrNo, QString()}});
  ASSERT_TRUE(Open(104, "new content", u"", u"folder/Mine.vqsct"));
  EXPECT_EQ(shown.size(), 3u);
  QFile kept(mine);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll().toStdString(), content);
  kept.close();
  // A name with a folder character is asked again; a new name is written
  // with the template extension.
  shown.clear();
  Answers(editor.MsgSaveAs, {{mrOk, QStringLiteral("a/b")}, {mrOk, QStringLiteral("Other")}});
  ASSERT_TRUE(Open(104, "other content", u"", u"Other.vqsct"));
  EXPECT_EQ(shown.size(), 2u);
  QFile other(folder.filePath(QStringLiteral("Other.vqsct")));
  ASSERT_TRUE(other.open(QIODevice::ReadOnly));
  EXPECT_EQ(other.readAll().toStdString(), "other content");
  use.UserTemplateFolder = savedFolder;
  use.ClearLanguage();
  use.ScanTemplates();
}

TEST_F(ForumAttachTest, ClosingTheWindowLogsOffAndWritesTheForumSettings) {
  form().FrameForum()->SortConversations = 5;
  form().close();
  TMemIniFile ini(SettingsFolder() + kSettingsFileName);
  EXPECT_EQ(ini.ReadInteger(u"Forum", u"SortConversations", -1), 5);
  EXPECT_TRUE(ini.SectionExists(u"Forum"));
}

}  // namespace
}  // namespace vtq
