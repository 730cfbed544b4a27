#pragma once
// The forum panel. TFrameForumUni is the frame with the forum's lists and
// their logic: the groups, the conversations of the current group, the
// messages of the current conversation with the current message's text, the
// attachments of that message and one progress row per busy worker thread.
// It is the IForumPanel the worker threads serve: they post it the events
// 1025-1032 and it rebuilds one list per event on the main thread, reading
// the data as reader of ForumDataLock and changing it as writer.
// TFrameForumDXUni adds what the main window's forum tool bars need of it.
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forum/forum_client_data.h"
#include "forum/forum_globals.h"
#include "forum/forum_links.h"
#include "forum/forum_panel_lists.h"
#include "forum/forum_threads.h"

class QAction;
class QLineEdit;
class QMessageBox;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vtq {

// The forum server the panel talks to unless the settings name another.
inline constexpr char16_t kForumServerDefault[] = u"http://forum.kavrel.example";

class TForumCaptionDelegate;
class TForumDataBase;
class TFormForumFeeds;
class TFormForumLogin;
class TMemIniFile;
class TMemoryStream;
class TKVStringEditorControl;
class TProxySettings;
class TSyntaxParserURL;
class TUndoBase;
class TtdReadWriteSync;

// The boxes of the panel: errors, notices.
enum class TForumBox { Error, Info };

class TFrameForumUni : public QWidget, public IForumPanel {
  Q_OBJECT

 public:
  explicit TFrameForumUni(QWidget* Parent = nullptr);
  // Logs off, then lets go of the store, the data lock and the user.
  ~TFrameForumUni() override;

  // What the main window sets once.
  std::array<int, kForumGroupIconCount> GroupIcons;
  int ErrorIcon = -1;
  int32_t DefaultGroupId = 1000;
  std::u16string ProductNameText = u"Vantorique";
  std::u16string ProductAddressText;
  // The forum server's address with its scheme ("http://host[:port]"); the
  // [Forum] "Server" setting, kForumServerDefault when the file has none.
  std::u16string ServerAddressText;
  std::u16string LinkScheme = u"vantorique";
  std::u16string StoreFolder;
  TProxySettings* ProxySettings = nullptr;  // not owned
  std::vector<QIcon> Images;                // the image list the icon numbers point into
  bool AllGroupsSetting = false;
  int SortConversations = 3;
  int SortMessages = 0;
  TForumClientUser& User() { return user_; }

  // The settings of the [Forum] section.
  void LoadSettings(const TMemIniFile& Ini);
  void SaveSettings(TMemIniFile& Ini) const;

  // The lists and the message's text.
  QTreeWidget* ListGroups = nullptr;
  QTreeWidget* ListConversations = nullptr;
  QTreeWidget* ListMessages = nullptr;
  QTreeWidget* ListAttachments = nullptr;
  QTreeWidget* ListProgress = nullptr;
  // The current message's text: writable only for a draft, with its own
  // undo list; web and e-mail addresses are coloured and open on a click.
  TKVStringEditorControl* EditMessage = nullptr;
  std::unique_ptr<TSyntaxParserURL> SyntaxParserURL;
  std::unique_ptr<TUndoBase> UndoMessage;
  // A clicked address goes to the desktop only when it is a web or mail
  // address ("http", "https", "ftp", "mailto"); an e-mail address gets
  // "mailto:" in front unless it starts with it. Answers whether it went.
  bool OpenMessageAddress(const std::u16string& Address, bool Mail);
  // Hands an address to the desktop (QDesktopServices unless a test replaces it).
  std::function<void(const QString& Address)> OnOpenAddress;
  QWidget* PanelSubjects = nullptr;
  QWidget* PanelDetail = nullptr;
  QWidget* PanelExtra = nullptr;

  // The actions of the panel (the main window's tool bars show them).
  QAction* ActionLogin = nullptr;
  QAction* ActionRefresh = nullptr;
  QAction* ActionFeeds = nullptr;
  QAction* ActionNewConversation = nullptr;
  QAction* ActionReplyConversation = nullptr;
  QAction* ActionDeleteConversation = nullptr;
  QAction* ActionEditMessage = nullptr;
  QAction* ActionDeleteMessage = nullptr;
  QAction* ActionSendMessage = nullptr;
  QAction* ActionAddAttachment = nullptr;
  QAction* ActionAttachClipboard = nullptr;
  QAction* ActionOpenAttachment = nullptr;
  QAction* ActionDownloadAttachment = nullptr;
  QAction* ActionDeleteAttachment = nullptr;
  // The message text's own commands.
  QAction* ActionMsgTextCut = nullptr;
  QAction* ActionMsgTextCopy = nullptr;
  QAction* ActionMsgTextPaste = nullptr;
  QAction* ActionMsgTextSelectAll = nullptr;
  // Cut and paste follow the text's read-only state and the clipboard.
  void UpdateTextActions();
  // Enables the actions for the login, the store and the selection.
  void UpdateActions();

  // Log on: opens the store (another instance holding it shows a box and
  // nothing else happens), then asks the login dialog and starts the login
  // thread, or reuses the login that exists.
  void ActionLoginExecute();
  // The login dialog: true when the user confirmed it. Tests replace it.
  virtual bool ExecuteLoginDialog();
  // Stops every thread and waits for all (running the threads' calls to the
  // main thread meanwhile), clears the lists, saves the store and drops the login.
  void LogOff();
  void ActionRefreshExecute();

  // Writing (each refuses with a box what the user may not do).
  void ActionNewConversationExecute();
  void ActionReplyConversationExecute();
  void ActionEditMessageExecute();
  void ActionSendMessageExecute();
  void ActionDeleteConversationExecute();
  void ActionDeleteMessageExecute();
  void ActionDeleteAttachmentExecute();
  void ArchiveConversation();
  // Attachments. CanAttach: logged in with a current message.
  bool CanAttach();
  // The files to attach (the file dialog; tests replace it).
  virtual QStringList ChooseAttachmentFiles();
  void ActionAddAttachmentExecute();
  void AttachFiles(const QStringList& Files);
  void ActionAttachClipboardExecute();
  // Adds the stream (taken over) as an attachment of the current message:
  // the name loses the characters a file name may not hold; it is sent at
  // once unless the message is a draft.
  void AttachStream(std::unique_ptr<TMemoryStream> Stream, const std::u16string& FileName, int32_t Kind,
                    const std::u16string& Details);
  // The main window's clipboard data (kind, details and stream; no stream: none).
  std::function<std::unique_ptr<TMemoryStream>(int32_t& Kind, std::u16string& Details)> OnAttachClipboard;
  // Opens an attachment's data inside the program; false leaves it to the desktop.
  std::function<bool(int32_t Kind, const std::u16string& FileName, const std::u16string& Details,
                     TMemoryStream& Stream)>
      OnOpenAttachment;
  void ActionOpenAttachmentExecute();
  void OpenAttachment(TForumClientAttachment* Attachment);
  // The file to save an attachment to (the save dialog; tests replace it).
  virtual QString ChooseDownloadFile(const QString& Proposed);
  void ActionDownloadAttachmentExecute();
  bool LoggedIn() const;

  // The search filter: lower-cased and trimmed; empty for no filter.
  const std::u16string& SearchFilter() const { return search_filter_; }
  // Trims Text (characters up to the space at both ends), lower-cases it and
  // makes it the filter when it differs; with a current group the filter
  // timer starts again, so the lists follow 300 ms after the last change.
  void SetSearchFilter(const std::u16string& Text);
  static constexpr int kFilterInterval = 50;
  static constexpr int32_t kFilterTicks = 6;
  QTimer TimerFilter;
  int32_t FilterTicks = 0;
  void TimerFilterTimer();

  // Rebuild one list, keeping the current item when it is still listed.
  void RefreshGroups();
  virtual void RefreshConversations(bool EditCaption);
  void RefreshMessages(bool EditCaption);
  void RefreshAttachments();
  void ShowCurrentMessage();
  // The progress row of a slot follows its thread (event 1025).
  void UpdateProgress(int Slot);
  TForumProgressRows ProgressRows;

  // In-place editing of a draft's subject (conversation list) or summary
  // (message list): only the current draft's caption opens, and not the
  // subject of a conversation about a link's topic. A caption longer than
  // kCaptionLength characters keeps its first kCaptionLength - 3 and "...".
  static constexpr size_t kCaptionLength = 100;
  static std::u16string CutCaption(const std::u16string& Text);
  bool EditingConversationCaption = false;
  bool EditingMessageCaption = false;
  bool MayEditCaption(QTreeWidget* List, QTreeWidgetItem* Item) const;
  // The open caption editor of a list (nullptr when none).
  QLineEdit* CaptionEditor(QTreeWidget* List) const;
  // Stores and closes the open caption edits.
  void FinishCaptionEdits();
  // What the caption editors tell the panel.
  void CaptionEditStarted(QTreeWidget* List);
  void CaptionEditEnded(QTreeWidget* List);
  void CaptionEdited(QTreeWidget* List, QTreeWidgetItem* Item, const std::u16string& Text);

  // The list heights, the width of the lists' side and the column widths in
  // a section of the settings (a docking layout's, or [Forum]).
  void LoadLayout(const TMemIniFile& Ini, const std::u16string& Section);
  void SaveLayout(TMemIniFile& Ini, const std::u16string& Section) const;
  QSplitter* SplitterSubjects = nullptr;
  QSplitter* SplitterLists = nullptr;     // groups, conversations, messages
  QSplitter* SplitterExtra = nullptr;     // message text, attachments and progress
  QSplitter* SplitterProgress = nullptr;  // attachments, progress
  static constexpr int kSubjectsMinimum = 100;

  // The feed dialog (made on first use) for the current login, group and
  // conversation.
  void ActionFeedsExecute();
  TFormForumFeeds* FeedsDialog() const { return feeds_dialog_.get(); }

  // Updates the message tool bar's buttons for the current message.
  virtual void UpdateMessageTools() = 0;

  // Forum links. OpenForumLink parses a forum path (the text after
  // "forum/"), logs on when needed and waits until the list threads are
  // idle (event 1032), then selects what the link names or asks to start a
  // conversation about its meta key.
  void OpenForumLink(const std::u16string& Path);
  TForumLinkParts ForumLink;  // GroupId returns to 0 once the link is used
  void NavigateToLink();
  // The meta question: 1 discuss this topic, 5 another topic, 2 cancel.
  virtual int AskMetaTopic(const std::u16string& Subject);
  // The current conversation's link (AsLink) or its subject and " (number)";
  // the current message's link. Nothing without a current item.
  void CopyConversationReference(bool AsLink);
  void CopyMessageLink();

  // How the boxes are shown; tests set it to record them (unset: a modal box).
  std::function<void(TForumBox, const std::u16string&)> OnShowBox;
  std::atomic<bool> LinkWaiting{false};

  // IForumPanel
  bool WindowExists() override { return window_exists_.load(); }
  void PostPanelMessage(int message, int wParam) override;
  void ApplyProxySettings(THttpClient& client) override;
  TForumUser UserRecord() override;
  bool AllGroups() override { return all_groups_.load(); }
  std::u16string ProductName() override { return ProductNameText; }
  std::u16string ProductAddress() override { return ProductAddressText; }
  std::u16string ServerAddress() override { return ServerAddressText; }
  bool ForumLinkWaiting() override { return LinkWaiting.load(); }
  bool ErrorBoxShowing() override { return error_box_ != nullptr; }
  void AddToErrorBox(const std::vector<std::u16string>& lines) override;
  void ShowErrorBox(const std::u16string& text) override;
  void ShowInfoBox(const std::u16string& text) override;

  // The list items' objects.
  static TForumClientGroup* GroupOf(QTreeWidgetItem* Item);
  static TForumClientConversation* ConversationOf(QTreeWidgetItem* Item);
  static TForumClientMessage* MessageOf(QTreeWidgetItem* Item);
  static TForumClientAttachment* AttachmentOf(QTreeWidgetItem* Item);

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void MakeControls();
  void MakeActions();
  void ShowBox(TForumBox Kind, const std::u16string& Text);
  bool StoreReady() const;
  QIcon ImageAt(int Index) const;
  QIcon StatusIcon(char16_t Status) const;
  void GroupSelected();
  void ConversationSelected();
  void MessageSelected();
  void AttachmentSelected();
  void ConversationHeaderClicked(int Column);
  void MessageHeaderClicked(int Column);
  void SortConversationItems();
  void SortMessageItems();
  void MessageTextChanged();
  void ClearMessageSide();
  void OpenWaitingAttachment();
  void CheckPendingForumLink();
  void QueuePostAttachment();
  // What opening an attachment needs, copied under the data lock.
  struct TOpenCopy {
    TForumClientAttachment* Attachment = nullptr;  // nullptr: nothing to open
    int32_t Kind = 0;
    std::u16string FileName, Details;
    std::unique_ptr<TMemoryStream> Data;
  };
  TOpenCopy TakeOpenCopy(TForumClientAttachment* Attachment);
  void OpenCopy(TOpenCopy& Copy);
  void SelectNext(QTreeWidget* List);
  void MakeCaptionEditing();
  void OpenCaptionEditor(QTreeWidget* List, QTreeWidgetItem* Item, const QString& KeptText);
  QString OpenCaptionText(QTreeWidget* List) const;
  void ApplySubjectsWidthRule();
  void DropDraftConversation(TForumClientConversation* Conversation);

  TForumClientUser user_;
  mutable std::mutex user_mutex_;
  std::atomic<bool> window_exists_{true};
  std::atomic<bool> all_groups_{false};
  std::u16string search_filter_;
  bool loading_message_text_ = false;
  std::unique_ptr<TtdReadWriteSync> data_lock_;
  std::unique_ptr<TForumDataBase> database_;
  std::unique_ptr<TFormForumLogin> login_dialog_;
  std::unique_ptr<TFormForumFeeds> feeds_dialog_;
  TForumCaptionDelegate* conversation_captions_ = nullptr;
  TForumCaptionDelegate* message_captions_ = nullptr;
  QMessageBox* error_box_ = nullptr;
  std::u16string* error_text_ = nullptr;  // the text of the box being collected
};

class TFrameForumDXUni : public TFrameForumUni {
  Q_OBJECT

 public:
  explicit TFrameForumDXUni(QWidget* Parent = nullptr);

  // Remembers the button that shows Button on Bar (none when Bar does not
  // show it), forgetting the one remembered before.
  void SetDeleteMessageLink(QAction* Button, QToolBar* Bar);
  QToolButton* DeleteMessageLink() const { return delete_link_; }
  // The remembered button reads "取消" while the current message is being
  // edited and "删除" otherwise; without a remembered button nothing changes.
  void UpdateMessageTools() override;

 private:
  QToolButton* delete_link_ = nullptr;
};

}  // namespace vtq
