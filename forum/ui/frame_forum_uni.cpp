/*
 * Shows a forum in one panel: lists of groups, conversations, messages and attachments, an editor
 * for the message text and a list of running tasks. A selection passes down this chain, each level
 * setting the shared current object and rebuilding the list below it. Worker threads report by
 * posted events, which event() turns into list rebuilds on the main thread. Lists are rebuilt with
 * their signals blocked, and the selection handler is then called by hand where the choice
 * changed. The store is guarded by a read/write lock, while the login, the thread slots and the
 * user record have locks of their own.
 */
#include "forum/ui/frame_forum_uni.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QDesktopServices>
#include <QUrl>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

#include "forum/forum_database.h"
#include "forum/forum_display.h"
#include "forum/forum_thread_locks.h"
#include "forum/net/proxy_settings.h"
#include "forum/ui/form_forum_feeds.h"
#include "forum/ui/form_forum_login.h"
#include "forum/ui/messages.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "syntax/syntax_url.h"
#include "platform/format.h"
#include "platform/mem_ini_file.h"
#include "platform/threads.h"
#include "platform/utf.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// An event the threads post: the message number is the event's type.
class TForumPanelEvent : public QEvent {
 public:
  // The message number doubles as the Qt event type, so event() can recognise these objects by a
  // range test before it casts them.
  TForumPanelEvent(int message, int wParam) : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam) {}
  int WParam;
};

// The address of the store object behind a row is kept in column 0 under this role. The item does
// not own that object, so the rows have to be rebuilt or cleared when the store drops it.
constexpr int kDataRole = Qt::UserRole;

// The stored value is a bare address without type information: T must be the type given to
// SetObject for that list. A null item, and an item without a stored address, both give null.
template <class T>
T* ObjectOf(QTreeWidgetItem* item) {
  return item ? reinterpret_cast<T*>(item->data(0, kDataRole).value<quintptr>()) : nullptr;
}

template <class T>
void SetObject(QTreeWidgetItem* item, T* object) {
  item->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

// The parent owns the new list. Giving no columns makes a plain one-column list without a header,
// as the groups use; otherwise each pair is a caption with its starting width in pixels.
QTreeWidget* MakeList(QWidget* parent, const char* name, const std::vector<std::pair<const char16_t*, int>>& columns) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (columns.empty()) {
    list->setHeaderHidden(true);
    list->setColumnCount(1);
  } else {
    QStringList captions;
    for (const auto& [caption, width] : columns) captions << QString::fromUtf16(caption);
    list->setHeaderLabels(captions);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) list->setColumnWidth(i, columns[i].second);
    // Clicks on the header only emit a signal here. The panel sorts the rows itself, so Qt's own
    // sorting and its arrow stay off.
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
  }
  return list;
}

// A splitter that tells when it has laid out its parts for a new size.
class TResizedSplitter : public QSplitter {
 public:
  TResizedSplitter(Qt::Orientation Orientation, QWidget* Parent, std::function<void()> Resized)
      : QSplitter(Orientation, Parent), resized_(std::move(Resized)) {}

 protected:
  void resizeEvent(QResizeEvent* Event) override {
    // The base class has to lay out its parts first, because the callback reads the splitter's
    // sizes and may correct them.
    QSplitter::resizeEvent(Event);
    resized_();
  }

 private:
  std::function<void()> resized_;
};

// Tells whether no forum thread holds a slot. The answer can be outdated as soon as the lock is
// released, which is why LogOff asks again on each round of its wait.
bool SlotsEmpty() {
  std::lock_guard lock(ForumThreadSlotsLock());
  return std::all_of(ForumThreadSlots().begin(), ForumThreadSlots().end(), [](TForumThread* t) { return !t; });
}

}  // namespace

// The controls must exist before the actions are made and updated, since UpdateActions ends by
// asking the message editor whether it is read-only. The panel and its user record are also
// published through the global accessors here, and the destructor withdraws them.
TFrameForumUni::TFrameForumUni(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("FrameForum"));
  // -1 stands for "none" in both tables: ImageAt answers a negative index with an empty icon, and
  // UpdateProgress takes a negative row as a task that is not listed yet.
  GroupIcons.fill(-1);
  ProgressRows.fill(-1);
  TimerFilter.setInterval(kFilterInterval);
  connect(&TimerFilter, &QTimer::timeout, this, [this] { TimerFilterTimer(); });
  MakeControls();
  MakeActions();
  connect(ActionFeeds, &QAction::triggered, this, [this] { ActionFeedsExecute(); });
  ForumUser() = &user_;
  ForumPanel() = this;
  InstallForumSlotNotifier();
  UpdateActions();
}

// LogOff comes first because it waits for the threads, which may still use the panel, the store
// and the locks. Only then are posting switched off and the store and its lock destroyed. Each
// global pointer is cleared only if it still refers to this panel's object, so another panel's
// registration survives.
TFrameForumUni::~TFrameForumUni() {
  LogOff();
  window_exists_ = false;
  // The editor is a child widget and is deleted by the QWidget base, after the members have gone.
  // It is cut loose from the undo object, the parser and the callback here, or it would hold
  // pointers to destroyed members.
  EditMessage->OnDataChanged = nullptr;
  EditMessage->SetSyntaxParser(nullptr);
  EditMessage->SetUndo(nullptr);
  if (ForumPanel() == this) ForumPanel() = nullptr;
  if (ForumUser() == &user_) ForumUser() = nullptr;
  if (ForumDatabase() == database_.get()) ForumDatabase() = nullptr;
  // The store goes before the lock that guards it, and each global pointer is cleared before its
  // object is destroyed.
  database_.reset();
  if (ForumDataLock() == data_lock_.get()) ForumDataLock() = nullptr;
  data_lock_.reset();
  QCoreApplication::removePostedEvents(this);
}

// Builds nested splitters: the three lists on the left, and on the right the editor above the
// attachments and the progress list. LoadLayout and SaveLayout address the parts by index, so the
// order in which widgets are created here is part of the stored layout's meaning.
void TFrameForumUni::MakeControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitterSubjects = SplitterSubjects = new TResizedSplitter(Qt::Horizontal, this, [this] { ApplySubjectsWidthRule(); });
  splitterSubjects->setObjectName(QStringLiteral("SplitterSubjects"));
  splitterSubjects->setChildrenCollapsible(false);
  layout->addWidget(splitterSubjects);

  PanelSubjects = new QWidget(splitterSubjects);
  PanelSubjects->setObjectName(QStringLiteral("PanelSubjects"));
  auto* subjectsLayout = new QVBoxLayout(PanelSubjects);
  subjectsLayout->setContentsMargins(0, 0, 0, 0);
  auto* splitterLists = SplitterLists = new QSplitter(Qt::Vertical, PanelSubjects);
  splitterLists->setObjectName(QStringLiteral("SplitterLists"));
  splitterLists->setChildrenCollapsible(false);
  subjectsLayout->addWidget(splitterLists);
  ListGroups = MakeList(splitterLists, "ListGroups", {});
  ListGroups->setMinimumHeight(42);
  ListConversations = MakeList(splitterLists, "ListConversations",
                               {{u"对话主题", 240}, {u"消息", 90}, {u"开始", 90}, {u"最后答辩", 90}});
  ListMessages = MakeList(splitterLists, "ListMessages",
                          {{u"消息摘要", 240}, {u"作者", 120}, {u"过帐日期", 90}, {u"编辑日期", 90}});
  splitterLists->setSizes({42, 200, 200});

  PanelDetail = new QWidget(splitterSubjects);
  PanelDetail->setObjectName(QStringLiteral("PanelDetail"));
  auto* detailLayout = new QVBoxLayout(PanelDetail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  auto* splitterExtra = SplitterExtra = new QSplitter(Qt::Vertical, PanelDetail);
  splitterExtra->setObjectName(QStringLiteral("SplitterExtra"));
  splitterExtra->setChildrenCollapsible(false);
  detailLayout->addWidget(splitterExtra);
  EditMessage = new TKVStringEditorControl(splitterExtra);
  EditMessage->setObjectName(QStringLiteral("EditMessage"));
  EditMessage->SetWordWrap(-1);
  {
    TKVEditorOptions options = EditMessage->Options();
    options.Include(editUseTabChars);
    options.Include(editCtrlScroll);
    EditMessage->SetOptions(options);
  }
  EditMessage->SetTabSize(8);
  {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    EditMessage->setFont(font);
  }
  // The panel owns the undo object and the parser, and the editor receives plain pointers. The
  // destructor has to detach both.
  UndoMessage = std::make_unique<TUndoBase>();
  EditMessage->SetUndo(UndoMessage.get());
  SyntaxParserURL = std::make_unique<TSyntaxParserURL>();
  SyntaxParserURL->OnClickURL = [this](TKVLinearEditor*, const std::u16string& S) { OpenMessageAddress(S, false); };
  SyntaxParserURL->OnClickMail = [this](TKVLinearEditor*, const std::u16string& S) { OpenMessageAddress(S, true); };
  EditMessage->SetSyntaxParser(SyntaxParserURL.get());
  // Read-only is the resting state. ShowCurrentMessage lifts it for messages with status 'E'.
  EditMessage->SetReadOnly(true);
  PanelExtra = new QWidget(splitterExtra);
  PanelExtra->setObjectName(QStringLiteral("PanelExtra"));
  auto* extraLayout = new QVBoxLayout(PanelExtra);
  extraLayout->setContentsMargins(0, 0, 0, 0);
  auto* splitterProgress = SplitterProgress = new QSplitter(Qt::Vertical, PanelExtra);
  splitterProgress->setObjectName(QStringLiteral("SplitterProgress"));
  splitterProgress->setChildrenCollapsible(false);
  extraLayout->addWidget(splitterProgress);
  ListAttachments =
      MakeList(splitterProgress, "ListAttachments", {{u"附件类型", 150}, {u"文件名称", 150}, {u"大小", 60}});
  ListProgress = MakeList(splitterProgress, "ListProgress", {{u"任务", 150}, {u"状态", 90}});
  // The progress rows merely report state, so they cannot be selected.
  ListProgress->setSelectionMode(QAbstractItemView::NoSelection);
  splitterProgress->setSizes({120, 81});
  splitterExtra->setSizes({300, 200});
  splitterSubjects->setSizes({449, 212});

  connect(ListGroups, &QTreeWidget::itemSelectionChanged, this, [this] { GroupSelected(); });
  connect(ListConversations, &QTreeWidget::itemSelectionChanged, this, [this] { ConversationSelected(); });
  connect(ListMessages, &QTreeWidget::itemSelectionChanged, this, [this] { MessageSelected(); });
  connect(ListAttachments, &QTreeWidget::itemSelectionChanged, this, [this] { AttachmentSelected(); });
  connect(ListConversations->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { ConversationHeaderClicked(column); });
  connect(ListMessages->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { MessageHeaderClicked(column); });
  // This also runs when the panel itself loads text. The loading_message_text_ flag lets
  // MessageTextChanged tell a load from typing.
  EditMessage->OnDataChanged = [this] { MessageTextChanged(); };
  ListConversations->installEventFilter(this);
  ListMessages->installEventFilter(this);
  MakeCaptionEditing();
}

// Creates the actions as children of the panel, gives them their icons and connects them. The
// icons matter beyond menus and tool bars: StatusIcon borrows them for the list rows, so a changed
// icon here changes the rows as well.
void TFrameForumUni::MakeActions() {
  const auto make = [this](const char* name, const char16_t* caption, const char16_t* hint) {
    auto* action = new QAction(QString::fromUtf16(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (hint) action->setStatusTip(QString::fromUtf16(hint));
    return action;
  };
  ActionLogin = make("ActionLogin", u"登录", u"登录 |连接到论坛");
  ActionRefresh = make("ActionRefresh", u"刷新", u"刷新 |检查新的对话的论坛");
  ActionFeeds = make("ActionFeeds", u"提要", u"论坛新闻 |RSS 源 Url 阅读中你最喜欢的阅读器论坛");
  ActionNewConversation = make("ActionNewConversation", u"新的对话", u"新的对话 |开始一个新的话题");
  ActionReplyConversation = make("ActionReplyConversation", u"谈话的答复", u"答复到对话 |添加所选对话响应");
  ActionDeleteConversation =
      make("ActionDeleteConversation", u"删除会话", u"删除对话 |删除你开始的谈话，如果没人回呢");
  ActionEditMessage = make("ActionEditMessage", u"编辑消息", u"编辑消息 |编辑你写的邮件");
  ActionDeleteMessage = make("ActionDeleteMessage", u"删除邮件", u"删除消息 |删除的邮件，你写道，或取消编辑消息");
  ActionSendMessage = make("ActionSendMessage", u"发送消息", u"发送消息 |发送你已经写入的消息");
  ActionAddAttachment = make("ActionAddAttachment", u"文件...", u"添加附件 |将一个或多个文件附加到你写的邮件");
  ActionAttachClipboard =
      make("ActionAttachClipboard", u"剪贴板上的数据", u"剪贴板上的数据 |附加到您的邮件剪贴板上的数据。");
  ActionOpenAttachment = make("ActionOpenAttachment", u"打开附件", u"打开附件 |下载附件并在应用程序中打开它");
  ActionDownloadAttachment =
      make("ActionDownloadAttachment", u"下载附件", u"下载附件 |下载附件并将其保存到磁盘上的文件");
  ActionDeleteAttachment = make("ActionDeleteAttachment", u"删除附件", u"删除附件 |删除您所上传的附件");
  // The list items show the icons of these actions for their status.
  const auto icon = [this](QAction* action, QStyle::StandardPixmap pixmap) { action->setIcon(style()->standardIcon(pixmap)); };
  icon(ActionLogin, QStyle::SP_DriveNetIcon);
  icon(ActionRefresh, QStyle::SP_BrowserReload);
  icon(ActionNewConversation, QStyle::SP_FileIcon);
  icon(ActionReplyConversation, QStyle::SP_ArrowBack);
  icon(ActionDeleteConversation, QStyle::SP_TrashIcon);
  icon(ActionEditMessage, QStyle::SP_FileDialogDetailedView);
  icon(ActionDeleteMessage, QStyle::SP_DialogDiscardButton);
  icon(ActionSendMessage, QStyle::SP_ArrowForward);
  icon(ActionAddAttachment, QStyle::SP_FileLinkIcon);
  icon(ActionOpenAttachment, QStyle::SP_DialogOpenButton);
  icon(ActionDownloadAttachment, QStyle::SP_DialogSaveButton);
  icon(ActionDeleteAttachment, QStyle::SP_DialogCancelButton);
  ActionMsgTextCut = make("ActionMsgTextCut", u"切", nullptr);
  ActionMsgTextCopy = make("ActionMsgTextCopy", u"副本", nullptr);
  ActionMsgTextPaste = make("ActionMsgTextPaste", u"粘贴", nullptr);
  ActionMsgTextSelectAll = make("ActionMsgTextSelectAll", u"选择所有", nullptr);
  connect(ActionMsgTextCut, &QAction::triggered, this, [this] { EditMessage->Cut(); });
  connect(ActionMsgTextCopy, &QAction::triggered, this, [this] { EditMessage->Copy(); });
  connect(ActionMsgTextPaste, &QAction::triggered, this, [this] { EditMessage->Paste(); });
  connect(ActionMsgTextSelectAll, &QAction::triggered, this, [this] {
    if (TKVEditorText* text = EditMessage->TextEditor()) text->SelectAll();
  });
  // Whether pasting is possible depends on what the clipboard holds, so the text actions are
  // judged again at each clipboard change, even one made by another program.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateTextActions(); });
  connect(ActionLogin, &QAction::triggered, this, [this] { ActionLoginExecute(); });
  connect(ActionRefresh, &QAction::triggered, this, [this] { ActionRefreshExecute(); });
  // Binds an action to a handler given as a member function pointer; the lambda drops the signal's
  // checked argument, which the handlers do not take.
  const auto on = [this](QAction* action, void (TFrameForumUni::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  on(ActionNewConversation, &TFrameForumUni::ActionNewConversationExecute);
  on(ActionReplyConversation, &TFrameForumUni::ActionReplyConversationExecute);
  on(ActionDeleteConversation, &TFrameForumUni::ActionDeleteConversationExecute);
  on(ActionEditMessage, &TFrameForumUni::ActionEditMessageExecute);
  on(ActionDeleteMessage, &TFrameForumUni::ActionDeleteMessageExecute);
  on(ActionSendMessage, &TFrameForumUni::ActionSendMessageExecute);
  on(ActionAddAttachment, &TFrameForumUni::ActionAddAttachmentExecute);
  on(ActionAttachClipboard, &TFrameForumUni::ActionAttachClipboardExecute);
  on(ActionOpenAttachment, &TFrameForumUni::ActionOpenAttachmentExecute);
  on(ActionDownloadAttachment, &TFrameForumUni::ActionDownloadAttachmentExecute);
  on(ActionDeleteAttachment, &TFrameForumUni::ActionDeleteAttachmentExecute);
}

// Works out which commands are possible from the login, the slots and the current objects. The
// locks are taken one after another and each is released before the next, so this adds no lock
// order of its own. Call it after a change to any of that state, as the actions do not follow it
// by themselves.
void TFrameForumUni::UpdateActions() {
  bool loggedIn;
  {
    std::lock_guard lock(ForumLoginLock());
    loggedIn = CurrentForumLogin() != nullptr;
  }
  bool loginIdle, listsIdle;
  {
    std::lock_guard lock(ForumThreadSlotsLock());
    const auto& threads = ForumThreadSlots();
    // The login slot must be empty, whereas a list thread may sit in its slot as long as it is
    // idle. Refreshing is thus blocked while one of the three list threads works, not merely
    // because it exists.
    loginIdle = threads[fslLogin] == nullptr;
    listsIdle = true;
    for (int slot : {fslListConversations, fslListMessages, fslListAttachments})
      if (threads[slot] && threads[slot]->State() != ftsIdle) listsIdle = false;
  }
  ActionLogin->setEnabled(!loggedIn && loginIdle);
  ActionRefresh->setEnabled(loggedIn && StoreReady() && listsIdle);
  ActionFeeds->setEnabled(loggedIn && CurrentForumConversation());
  ActionNewConversation->setEnabled(loggedIn && CurrentForumGroup());
  for (QAction* action : {ActionReplyConversation, ActionDeleteConversation})
    action->setEnabled(loggedIn && CurrentForumConversation());
  for (QAction* action : {ActionEditMessage, ActionDeleteMessage, ActionAddAttachment, ActionAttachClipboard})
    action->setEnabled(loggedIn && CurrentForumMessage());
  {
    TForumDataRead read;
    // Sending needs a message with status 'E', the one status whose text can be edited here. The
    // status belongs to the store and is read under the data lock.
    ActionSendMessage->setEnabled(loggedIn && CurrentForumMessage() && CurrentForumMessage()->Status == u'E');
  }
  for (QAction* action : {ActionDownloadAttachment, ActionDeleteAttachment})
    action->setEnabled(loggedIn && CurrentForumAttachment());
  // Opening needs a handler from the host as well; without OnOpenAttachment the action stays
  // disabled even with an attachment selected.
  ActionOpenAttachment->setEnabled(loggedIn && CurrentForumAttachment() && OnOpenAttachment);
  UpdateTextActions();
}

void TFrameForumUni::UpdateTextActions() {
  // The clipboard may offer no data object at all, so the pointer is tested before its text is
  // asked for.
  const QMimeData* clipboard = QApplication::clipboard()->mimeData();
  ActionMsgTextCut->setEnabled(!EditMessage->ReadOnly());
  ActionMsgTextPaste->setEnabled(!EditMessage->ReadOnly() && clipboard && clipboard->hasText());
}

// --- settings ---

void TFrameForumUni::LoadSettings(const TMemIniFile& Ini) {
  {
    // user_ is also read through UserRecord and replaced after the login dialog, so each access in
    // this file takes this mutex.
    std::lock_guard lock(user_mutex_);
    user_.LoadFromIni(Ini);
  }
  AllGroupsSetting = Ini.ReadBool(u"Forum", u"AllGroups", AllGroupsSetting);
  all_groups_ = AllGroupsSetting;
  // Values outside the range move to its nearest end: a stored 9 becomes 7 and -2 becomes 0. A
  // missing entry gives 3.
  SortConversations = std::clamp(Ini.ReadInteger(u"Forum", u"SortConversations", 3), 0, 7);
  const int sortMessages = Ini.ReadInteger(u"Forum", u"SortMessages", 0);
  // The accepted sort numbers have a gap, so clamping would not do: 0 to 5, 8 and 9 are kept, and
  // others such as 6, 7 or 12 fall back to 0.
  SortMessages = (sortMessages >= 0 && sortMessages <= 5) || sortMessages == 8 || sortMessages == 9 ? sortMessages : 0;
  ForumServerTimeOffset() = Ini.ReadFloat(u"Forum", u"ServerTimeOffset", 0);
  // A missing entry keeps the address already set on the panel. The built-in default applies only
  // when there is none.
  ServerAddressText = Ini.ReadString(u"Forum", u"Server", ServerAddressText.empty() ? kForumServerDefault : ServerAddressText);
}

void TFrameForumUni::SaveSettings(TMemIniFile& Ini) const {
  {
    std::lock_guard lock(user_mutex_);
    user_.SaveToIni(Ini);
  }
  Ini.WriteBool(u"Forum", u"AllGroups", AllGroupsSetting);
  Ini.WriteInteger(u"Forum", u"SortConversations", SortConversations);
  Ini.WriteInteger(u"Forum", u"SortMessages", SortMessages);
  Ini.WriteFloat(u"Forum", u"ServerTimeOffset", ForumServerTimeOffset().load());
  Ini.WriteString(u"Forum", u"Server", ServerAddressText);
}

// --- layout ---

namespace {

// The size of one part of a splitter; the part Rest takes up the difference.
void SetPartSize(QSplitter* Splitter, int Part, int Size, int Rest) {
  // Changes one part and lets Rest absorb the difference, so the total stays the same. With sizes
  // 42, 200, 200, setting part 0 to 80 with Rest 1 gives a total of 442, others of 80 + 200 = 280
  // and a rest of 162, hence 80, 162, 200.
  QList<int> sizes = Splitter->sizes();
  if (Part >= sizes.size() || Rest >= sizes.size()) return;
  int total = 0;
  for (int size : sizes) total += size;
  sizes[Part] = Size;
  int others = 0;
  for (int i = 0; i < sizes.size(); ++i)
    if (i != Rest) others += sizes[i];
  // A stored size may be larger than the room there is now. With a total of 442 and the other
  // parts at 500 the rest would be -58, so it is held at 1 and QSplitter fits the sizes to its
  // real extent.
  sizes[Rest] = std::max(total - others, 1);
  Splitter->setSizes(sizes);
}

// Pairs a settings key prefix with the list it belongs to. The list is a pointer to member, so one
// constant table serves loading and saving on whichever panel calls them.
struct TColumnKeys {
  const char16_t* Prefix;
  QTreeWidget* TFrameForumUni::*List;
};

constexpr TColumnKeys kColumnKeys[] = {{u"ListConvColWidth", &TFrameForumUni::ListConversations},
                                       {u"ListMsgColWidth", &TFrameForumUni::ListMessages},
                                       {u"ListAttColWidth", &TFrameForumUni::ListAttachments},
                                       {u"ListProgressColWidth", &TFrameForumUni::ListProgress}};

// Builds the key of one column from its zero-based index: prefix "ListMsgColWidth" and column 2
// give "ListMsgColWidth2". Reordering a list's columns would therefore attach stored widths to the
// wrong ones.
std::u16string ColumnKey(const char16_t* Prefix, int Column) {
  return Prefix + Utf8ToUtf16(std::to_string(Column));
}

}  // namespace

void TFrameForumUni::LoadLayout(const TMemIniFile& Ini, const std::u16string& Section) {
  // The sizes are taken before any change and serve as defaults, so a missing entry leaves its
  // part as it is.
  const QList<int> lists = SplitterLists->sizes(), extra = SplitterExtra->sizes(), progress = SplitterProgress->sizes();
  // The conversation list, part 1, absorbs the changes to both its neighbours. Setting the group
  // height therefore does not disturb the message list's height, which the next line sets.
  SetPartSize(SplitterLists, 0, Ini.ReadInteger(Section, u"ListGroupsHeight", lists.value(0)), 1);
  SetPartSize(SplitterLists, 2, Ini.ReadInteger(Section, u"ListMessagesHeight", lists.value(2)), 1);
  SetPartSize(SplitterExtra, 1, Ini.ReadInteger(Section, u"PanelExtraHeight", extra.value(1)), 0);
  SetPartSize(SplitterProgress, 1, Ini.ReadInteger(Section, u"ListProgressHeight", progress.value(1)), 0);
  const int panelWidth = SplitterSubjects->width();
  // Without a stored width the two sides share the room evenly, after the handle is taken off: a
  // panel of 1005 with a handle of 5 gives 500 each.
  const int width = Ini.ReadInteger(Section, u"PanelSubjectsWidth", (panelWidth - SplitterSubjects->handleWidth()) / 2);
  // The splitter stays right of the lists' side.
  SplitterSubjects->setSizes({width, std::max(panelWidth - SplitterSubjects->handleWidth() - width, 1)});
  for (const TColumnKeys& keys : kColumnKeys) {
    QTreeWidget* list = this->*keys.List;
    for (int column = 0; column < list->columnCount(); ++column) {
      const int columnWidth = Ini.ReadInteger(Section, ColumnKey(keys.Prefix, column), 0);
      // Zero stands for "not stored", so missing, zero and negative entries leave the width given
      // by MakeList or set since.
      if (columnWidth > 0) list->setColumnWidth(column, columnWidth);
    }
  }
  // The stored width may come from a window of another size, so the rule for both sides' minimum
  // is applied once more.
  ApplySubjectsWidthRule();
}

// Writes the keys LoadLayout reads, with the same part indexes. The conversation list, the editor
// and the attachment list get no key for their heights, since they are the parts that take up the
// remainder on loading.
void TFrameForumUni::SaveLayout(TMemIniFile& Ini, const std::u16string& Section) const {
  const QList<int> lists = SplitterLists->sizes(), extra = SplitterExtra->sizes(), progress = SplitterProgress->sizes();
  Ini.WriteInteger(Section, u"ListGroupsHeight", lists.value(0));
  Ini.WriteInteger(Section, u"ListMessagesHeight", lists.value(2));
  Ini.WriteInteger(Section, u"PanelExtraHeight", extra.value(1));
  Ini.WriteInteger(Section, u"ListProgressHeight", progress.value(1));
  Ini.WriteInteger(Section, u"PanelSubjectsWidth", SplitterSubjects->sizes().value(0));
  for (const TColumnKeys& keys : kColumnKeys) {
    const QTreeWidget* list = this->*keys.List;
    for (int column = 0; column < list->columnCount(); ++column)
      Ini.WriteInteger(Section, ColumnKey(keys.Prefix, column), list->columnWidth(column));
  }
}

// A narrow panel shares its width evenly; a wider one keeps both sides at
// least at the minimum.
void TFrameForumUni::ApplySubjectsWidthRule() {
  const int client = SplitterSubjects->width();
  const int handle = SplitterSubjects->handleWidth();
  const QList<int> sizes = SplitterSubjects->sizes();
  // Before the splitter has both its parts and a width there is nothing to divide.
  if (sizes.size() < 2 || client <= 0) return;
  int subjects = sizes[0];
  // At twice the minimum or less the two sides cannot both have it, so the left one takes half: a
  // width of 300 gives it 150, and the right side gets the other half less the handle.
  if (client <= 2 * kSubjectsMinimum) {
    subjects = client / 2;
  } else {
    if (subjects < kSubjectsMinimum) subjects = kSubjectsMinimum;
    // Takes width back from the left side. If the minimum were 200 and the handle 5, a width of
    // 1000 with 900 on the left leaves 95 on the right; the left side becomes 1000 - 200 - 5 = 795
    // and the right gets 200.
    if (client - handle - subjects < kSubjectsMinimum - handle) subjects = client - kSubjectsMinimum - handle;
  }
  // The sizes are set only when the rule moved the left side, so an acceptable division, such as
  // one the user dragged, is left alone.
  if (subjects != sizes[0]) SplitterSubjects->setSizes({subjects, std::max(client - handle - subjects, 0)});
}

// --- addresses in the message text ---

bool TFrameForumUni::OpenMessageAddress(const std::u16string& Address, bool Mail) {
  std::u16string address = Address;
  // The first seven characters are compared without regard to case, so an address that already
  // begins with "MailTo:" does not get a second prefix. Shorter text simply fails the comparison.
  if (Mail && UnicodeLowerCase(address.substr(0, 7)) != u"mailto:") address = u"mailto:" + address;
  // Only web and mail addresses leave the program: a message may be anyone's.
  const QUrl url(Q(address));
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                         scheme != QLatin1String("ftp") && scheme != QLatin1String("mailto")))
    return false;
  // The host's handler, if set, takes the place of the desktop's own. The result true means the
  // address was accepted and handed on, not that it opened.
  if (OnOpenAddress)
    OnOpenAddress(Q(address));
  else
    QDesktopServices::openUrl(url);
  return true;
}

// --- feeds ---

void TFrameForumUni::ActionFeedsExecute() {
  // Everything the dialog needs is copied under the login lock and then the data lock. The dialog
  // runs its own event loop, and list events handled there take the data lock, so none may be held
  // by then.
  TForumFeedInputs inputs;
  {
    std::lock_guard lock(ForumLoginLock());
    if (!CurrentForumLogin()) return;
    inputs.LoginId = CurrentForumLogin()->LoginId;
    inputs.LoginTime = CurrentForumLogin()->LoginTime;
  }
  {
    TForumDataRead read;
    if (!CurrentForumConversation()) return;
    inputs.ConversationId = CurrentForumConversation()->Id;
    if (CurrentForumGroup()) inputs.GroupId = CurrentForumGroup()->Id;
  }
  inputs.AllGroups = AllGroupsSetting;
  // The feed addresses take the server's host without its scheme.
  inputs.Host = ServerAddressText;
  // The comparison is exact, so a scheme in capitals would stay. What follows the scheme,
  // including a port or path, is kept, and text without either prefix passes unchanged.
  for (const std::u16string_view scheme : {std::u16string_view(u"http://"), std::u16string_view(u"https://")})
    if (inputs.Host.starts_with(scheme)) inputs.Host.erase(0, scheme.size());
  // The dialog is made on first use and kept for later ones; its inputs are replaced before each
  // showing.
  if (!feeds_dialog_) {
    feeds_dialog_ = std::make_unique<TFormForumFeeds>(this);
    feeds_dialog_->setObjectName(QStringLiteral("FormForumFeeds"));
  }
  feeds_dialog_->Inputs = inputs;
  feeds_dialog_->exec();
}

// --- IForumPanel ---

void TFrameForumUni::PostPanelMessage(int message, int wParam) {
  // Posting is what lets a worker thread reach the widgets: Qt queues the event, owns it from here
  // and delivers it to event() on the panel's own thread. Once window_exists_ is false, messages
  // are dropped.
  if (window_exists_) QCoreApplication::postEvent(this, new TForumPanelEvent(message, wParam));
}

void TFrameForumUni::ApplyProxySettings(THttpClient& client) {
  if (ProxySettings) ProxySettings->ApplyTo(client);
}

TForumUser TFrameForumUni::UserRecord() {
  // Hands out a copy, so the caller can work with the user data without holding the mutex and does
  // not see later changes.
  std::lock_guard lock(user_mutex_);
  return user_;
}

void TFrameForumUni::ShowBox(TForumBox Kind, const std::u16string& Text) {
  // A host that sets OnShowBox takes over the showing completely. No message box is made then, so
  // error_box_ stays as it was.
  if (OnShowBox) {
    OnShowBox(Kind, Text);
    return;
  }
  QMessageBox box(Kind == TForumBox::Error ? QMessageBox::Critical : QMessageBox::Information,
                  Kind == TForumBox::Error ? QStringLiteral("无趣的事情向论坛的路上发生了")
                                           : QStringLiteral("一个有趣的事情向论坛的路上发生了"),
                  Q(Text), QMessageBox::NoButton, this);
  if (Kind == TForumBox::Error)
    box.addButton(QStringLiteral("太让人失望"), QMessageBox::RejectRole);
  else
    box.setDefaultButton(box.addButton(QStringLiteral("谢谢你"), QMessageBox::AcceptRole));
  // exec() runs an event loop in which a second error may open its own box. The previous pointer
  // is kept and put back, so AddToErrorBox reaches the innermost open error box, and error_box_
  // does not outlive the box on this stack. Information boxes leave the pointer alone.
  QMessageBox* outer = error_box_;
  if (Kind == TForumBox::Error) error_box_ = &box;
  box.exec();
  if (Kind == TForumBox::Error) error_box_ = outer;
}

void TFrameForumUni::AddToErrorBox(const std::vector<std::u16string>& lines) {
  // Lines that arrive while no error box is open are dropped.
  if (!error_box_) return;
  QString text = error_box_->text();
  for (const auto& line : lines) text += QStringLiteral("\n") + Q(line);
  error_box_->setText(text);
}

void TFrameForumUni::ShowErrorBox(const std::u16string& text) { ShowBox(TForumBox::Error, text); }
void TFrameForumUni::ShowInfoBox(const std::u16string& text) { ShowBox(TForumBox::Info, text); }

// --- events ---

bool TFrameForumUni::event(QEvent* Event) {
  const int type = Event->type();
  // The cast below relies on this range test: an event whose type lies between the two limits is
  // taken to be a TForumPanelEvent. New messages must keep their numbers within the range, or they
  // end up in the base class.
  if (type < kForumMsgThreadState || type > kForumMsgOpenLink) return QWidget::event(Event);
  const int wParam = static_cast<TForumPanelEvent*>(Event)->WParam;
  // For this message wParam is a slot number. It is handled before the store check, so progress
  // shows even while the store is not loaded.
  if (type == kForumMsgThreadState) {
    UpdateProgress(wParam);
    UpdateActions();
    return true;
  }
  // List messages that arrive without a loaded store are consumed without effect, as there is
  // nothing to fill the lists from.
  if (!StoreReady()) return true;
  switch (type) {
    case kForumMsgGroups: RefreshGroups(); break;
    case kForumMsgConversations: RefreshConversations(false); break;
    case kForumMsgMessages: RefreshMessages(false); break;
    case kForumMsgAttachments: RefreshAttachments(); break;
    case kForumMsgOpenAttachments: OpenWaitingAttachment(); break;
    case kForumMsgOpenLink: NavigateToLink(); break;
    default: break;
  }
  UpdateActions();
  return true;
}

bool TFrameForumUni::StoreReady() const {
  // Takes the read lock itself and releases it on return, so the caller gets a snapshot and takes
  // its own lock before touching the store's data.
  TForumDataRead read;
  return ForumDatabase() && ForumDatabase()->Loaded;
}

QIcon TFrameForumUni::ImageAt(int Index) const {
  // An index outside the list, including the -1 that marks a missing icon, gives a null QIcon,
  // which the rows show as no icon.
  return Index >= 0 && Index < static_cast<int>(Images.size()) ? Images[Index] : QIcon();
}

QIcon TFrameForumUni::StatusIcon(char16_t Status) const {
  // The status is a single character, shared by conversations, messages and attachments, and case
  // matters: 'D' and 'd' lead to different icons. An unlisted status shows none.
  switch (Status) {
    case u'N':
    case u'U': return ActionLogin->icon();
    case u'E': return ActionEditMessage->icon();
    case u'R': return ActionReplyConversation->icon();
    case u'S': return ActionSendMessage->icon();
    case u'D': return ActionDownloadAttachment->icon();
    case u'O': return ActionOpenAttachment->icon();
    // This status is marked only for a user whose role is 'j'; for other roles the row stays
    // without an icon.
    case u'a': return ForumUserRole().load() == u'j' ? ActionDownloadAttachment->icon() : QIcon();
    case u'b':
    case u'c':
    case u'd': return ActionDeleteConversation->icon();
    default: return QIcon();
  }
}

// --- log on and off ---

void TFrameForumUni::ActionLoginExecute() {
  // The data lock is held only around making and opening the store: a list
  // event handled while the login dialog runs takes the read lock.
  if (!ForumDataLock()) {
    // Made at the first login and kept until the panel is destroyed, because later logins and
    // LogOff use the same lock.
    data_lock_ = std::make_unique<TtdReadWriteSync>();
    ForumDataLock() = data_lock_.get();
  }
  bool opened;
  {
    TForumDataWrite write;
    // The store object survives LogOff, so a later login opens the existing one again.
    if (!ForumDatabase()) {
      database_ = std::make_unique<TForumDataBase>(StoreFolder);
      ForumDatabase() = database_.get();
    }
    opened = ForumDatabase()->Open();
  }
  if (!opened) {
    // The write lock has been released by now, which matters because the box runs an event loop.
    ShowBox(TForumBox::Error, FormatStored(kForumStoreHeld, {ProductNameText}));
    return;
  }
  bool loggedIn;
  {
    std::lock_guard lock(ForumLoginLock());
    loggedIn = CurrentForumLogin() != nullptr;
  }
  // With a login still present no dialog is needed, and a thread is started to reuse it. The slot
  // is tested and filled under one lock, so a login already in progress is not doubled.
  if (loggedIn) {
    std::lock_guard lock(ForumThreadSlotsLock());
    if (!ForumThreadSlots()[fslLogin]) CreateForumThreadInSlot<TForumThreadReuseLogin>();
  } else {
    const bool allGroups = AllGroupsSetting;
    if (!ExecuteLoginDialog()) return;
    // The group list was fetched under the old setting. Clearing the flag marks it as not listed,
    // and that has to happen before the login thread is started.
    if (allGroups != AllGroupsSetting) ForumGroupsListed() = false;
    all_groups_ = AllGroupsSetting;
    // The slots lock is taken only after the dialog has closed, so threads can leave their slots
    // while the user types.
    std::lock_guard lock(ForumThreadSlotsLock());
    if (!ForumThreadSlots()[fslLogin]) CreateForumThreadInSlot<TForumThreadLogin>();
  }
  if (window()->isMinimized()) window()->showNormal();
  UpdateActions();
}

bool TFrameForumUni::ExecuteLoginDialog() {
  if (!login_dialog_) {
    login_dialog_ = std::make_unique<TFormForumLogin>(this);
    login_dialog_->SetProductName(Q(ProductNameText));
  }
  // The dialog edits copies. If it is cancelled, user_ and AllGroupsSetting keep their values and
  // the caller starts no login.
  TForumUser user = UserRecord();
  bool allGroups = AllGroupsSetting;
  if (!login_dialog_->Execute(user, allGroups, ProxySettings)) return false;
  {
    std::lock_guard lock(user_mutex_);
    // Assigns only the TForumUser part of user_, which is the part UserRecord handed out.
    static_cast<TForumUser&>(user_) = user;
  }
  AllGroupsSetting = allGroups;
  return true;
}

// Stops the threads and waits for them, then clears the current objects and lists, saves the store
// and drops the login. The order matters: the threads may use the store and the login until they
// end. It also runs from the destructor, and it works when nobody is logged in.
void TFrameForumUni::LogOff() {
  const auto stopSlots = [] {
    std::lock_guard lock(ForumThreadSlotsLock());
    for (TForumThread* thread : ForumThreadSlots())
      if (thread) thread->Stop();
  };
  stopSlots();
  // A thread may wait for the main thread (a box): run its calls meanwhile.
  // A thread that was finishing (a login that starts the list threads) or a
  // call run here may put a new thread into a slot: it is stopped too, or
  // the wait would never end.
  while (!SlotsEmpty() || ForumThreadsAlive().load() > 0) {
    // This has to be called inside the wait. A worker blocked on a call to the main thread cannot
    // end until that call has run, and the main thread is busy in this very loop.
    CheckSynchronize();
    std::this_thread::yield();
    stopSlots();
  }
  // A call may have been queued between the last round and the end of its thread; it is run before
  // the objects it might use are cleared.
  CheckSynchronize();
  // The threads' last state events may still wait: every slot is empty now.
  for (int slot = 0; slot < kForumSlotCount; ++slot) UpdateProgress(slot);
  // These point into the store and must be null before the lists go, so later code finds no
  // selection to act on.
  CurrentForumAttachment() = nullptr;
  CurrentForumMessage() = nullptr;
  CurrentForumConversation() = nullptr;
  CurrentForumGroup() = nullptr;
  for (QTreeWidget* list : {ListAttachments, ListMessages, ListConversations, ListGroups}) {
    // Blocked so that emptying a list does not start its selection handler, which would try to
    // rebuild the lists below.
    const QSignalBlocker blocker(list);
    list->clear();
  }
  ClearMessageSide();
  std::u16string failure;
  if (ForumDataLock()) {
    TForumDataWrite write;
    if (ForumDatabase() && ForumDatabase()->Loaded) {
      try {
        ForumDatabase()->Save();
      } catch (const std::exception& e) {
        // The message is only kept here and shown after the locks are released: the box runs an
        // event loop, and list events handled in it take the read lock.
        failure = Utf8ToUtf16(e.what());
      }
    }
  }
  {
    std::lock_guard lock(ForumLoginLock());
    CurrentForumLogin().reset();
  }
  if (!failure.empty() && window_exists_) ShowBox(TForumBox::Error, failure);
  UpdateActions();
}

void TFrameForumUni::ActionRefreshExecute() {
  bool loggedIn;
  {
    std::lock_guard lock(ForumLoginLock());
    loggedIn = CurrentForumLogin() != nullptr;
  }
  if (loggedIn && StoreReady()) ForumDatabase()->PrepareListingAll();
}

// --- filter ---

void TFrameForumUni::SetSearchFilter(const std::u16string& Text) {
  // Trims spaces and control characters at both ends and lowers the case. For "  Foo " the bounds
  // become 2 and 5, giving "foo". Text of nothing but spaces ends with both bounds equal and gives
  // an empty filter.
  size_t from = 0, to = Text.size();
  while (from < to && Text[from] <= u' ') ++from;
  while (to > from && Text[to - 1] <= u' ') --to;
  const std::u16string filter = UnicodeLowerCase(std::u16string_view(Text).substr(from, to - from));
  // The normalised texts are compared, so typing another space or changing the case does not
  // rebuild the lists.
  if (filter == search_filter_) return;
  search_filter_ = filter;
  if (CurrentForumGroup()) {
    // Each change starts the count over, so the rebuild waits for a pause in typing. Without a
    // selected group the filter is only remembered, and it applies when a group is chosen.
    FilterTicks = 0;
    TimerFilter.start();
  }
}

void TFrameForumUni::TimerFilterTimer() {
  // The delay is kFilterTicks intervals long. If that were 3, the first two ticks would return
  // here and the third would rebuild the list.
  if (++FilterTicks < kFilterTicks) return;
  TimerFilter.stop();
  if (CurrentForumGroup()) RefreshConversations(false);
}

// --- lists ---

TForumClientGroup* TFrameForumUni::GroupOf(QTreeWidgetItem* Item) { return ObjectOf<TForumClientGroup>(Item); }
TForumClientConversation* TFrameForumUni::ConversationOf(QTreeWidgetItem* Item) {
  return ObjectOf<TForumClientConversation>(Item);
}
TForumClientMessage* TFrameForumUni::MessageOf(QTreeWidgetItem* Item) { return ObjectOf<TForumClientMessage>(Item); }
TForumClientAttachment* TFrameForumUni::AttachmentOf(QTreeWidgetItem* Item) {
  return ObjectOf<TForumClientAttachment>(Item);
}

// Rebuilds the group list and chooses a row. The signals are blocked meanwhile, so GroupSelected
// is called afterwards, when the read lock is released too, and only if the chosen group differs
// from the current one. A plain refresh thus leaves the conversations alone.
void TFrameForumUni::RefreshGroups() {
  QTreeWidgetItem* toSelect = nullptr;
  {
    const QSignalBlocker blocker(ListGroups);
    ListGroups->setUpdatesEnabled(false);
    ListGroups->clear();
    TForumDataRead read;
    TForumDataBase* database = ForumDatabase();
    for (int32_t i = 0; database && i < database->GroupCount(); ++i) {
      TForumClientGroup* group = database->GetGroup(i);
      // Groups with this status get no row. If the current group has it, the selection is given up
      // so that another row can be chosen below.
      if (group->Status == u'h') {
        if (CurrentForumGroup() == group) CurrentForumGroup() = nullptr;
        continue;
      }
      auto* item = new QTreeWidgetItem(ListGroups, QStringList{Q(group->Name)});
      SetObject(item, group);
      const int word = ForumGroupIconIndex(group->Name);
      // Two lookups: the group's name gives a place in GroupIcons, and the value there is an index
      // into Images. Either may be missing, and the row then has no icon.
      if (word >= 0) item->setIcon(0, ImageAt(GroupIcons[word]));
      // The current group wins over the default group, and that over the first row. With the
      // default at row 1 and the current group at row 4, row 1 is taken first and then replaced;
      // in the reverse order the default finds toSelect already set.
      if (group == CurrentForumGroup() || (!toSelect && group->Id == DefaultGroupId)) toSelect = item;
      if (group == CurrentForumGroup()) toSelect = item;
    }
    if (!toSelect) toSelect = ListGroups->topLevelItem(0);
    if (toSelect) ListGroups->setCurrentItem(toSelect);
    ListGroups->setUpdatesEnabled(true);
  }
  if (toSelect && GroupOf(toSelect) != CurrentForumGroup()) GroupSelected();
  // No row is left but a group is still current. GroupSelected finds nothing selected, sets the
  // group to null and empties the lists below.
  if (!toSelect && CurrentForumGroup()) GroupSelected();
}

void TFrameForumUni::GroupSelected() {
  const QList<QTreeWidgetItem*> selected = ListGroups->selectedItems();
  TForumClientGroup* group = selected.isEmpty() ? nullptr : GroupOf(selected.first());
  // Choosing the same group again does nothing, which spares the conversations a rebuild and keeps
  // their selection.
  if (group == CurrentForumGroup()) return;
  CurrentForumGroup() = group;
  RefreshConversations(false);
  UpdateActions();
}

// Takes the rows out, sorts them and puts them back. The caller must have blocked the list's
// signals and hold the read lock, because the comparison reads the conversations. Taking rows out
// loses the selection, which the caller restores. The sort is stable, so equal rows keep their
// order.
void TFrameForumUni::SortConversationItems() {
  std::vector<QTreeWidgetItem*> items;
  while (ListConversations->topLevelItemCount() > 0) items.push_back(ListConversations->takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return ForumConversationBefore(*ConversationOf(a), *ConversationOf(b), SortConversations);
  });
  for (QTreeWidgetItem* item : items) ListConversations->addTopLevelItem(item);
}

// Works as SortConversationItems does and asks the same of its callers: blocked signals, a held
// read lock and restoring the selection afterwards.
void TFrameForumUni::SortMessageItems() {
  std::vector<QTreeWidgetItem*> items;
  while (ListMessages->topLevelItemCount() > 0) items.push_back(ListMessages->takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return ForumMessageBefore(*MessageOf(a), *MessageOf(b), SortMessages);
  });
  for (QTreeWidgetItem* item : items) ListMessages->addTopLevelItem(item);
}

// Rebuilds the conversation list under the current filter and keeps the selected conversation if
// it is still listed. EditCaption asks for its subject to be opened for editing.
void TFrameForumUni::RefreshConversations(bool EditCaption) {
  // A rebuild that is still waiting for the filter delay is not needed any more, since this one
  // already uses the new filter.
  TimerFilter.stop();
  // Used only to compare addresses with the new rows and not followed, so it does no harm if the
  // store has dropped the object.
  TForumClientConversation* remembered = CurrentForumConversation();
  QTreeWidgetItem* found = nullptr;
  // A subject being typed goes into the rebuilt list's editor.
  const QString typed = EditingConversationCaption ? OpenCaptionText(ListConversations) : QString();
  {
    const QSignalBlocker blocker(ListConversations);
    ListConversations->setUpdatesEnabled(false);
    ListConversations->clear();
    TForumDataRead read;
    if (TForumClientGroup* group = CurrentForumGroup()) {
      const TDateTime now = ForumLocalNow();
      for (TForumClientConversation* conversation : ForumListedConversations(*group, search_filter_)) {
        QStringList columns{Q(conversation->Subject), Q(ForumMessageCountText(*conversation)),
                            Q(RelativeTimeText(now, conversation->Started))};
        // The last column stays empty until there is a post later than the first one.
        columns << (conversation->LastPost > conversation->Started ? Q(RelativeTimeText(now, conversation->LastPost))
                                                                   : QString());
        auto* item = new QTreeWidgetItem(ListConversations, columns);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        SetObject(item, conversation);
        item->setIcon(0, StatusIcon(conversation->Status));
        if (conversation == remembered) found = item;
      }
      SortConversationItems();
    }
    if (found) {
      ListConversations->setCurrentItem(found);
      ListConversations->scrollToItem(found);
    } else if (ListConversations->topLevelItemCount() > 0) {
      // The first row is only marked here, with the signals blocked. ConversationSelected, called
      // at the end, makes it the current conversation.
      ListConversations->setCurrentItem(ListConversations->topLevelItem(0));
    }
    ListConversations->setUpdatesEnabled(true);
  }
  // The rebuild destroyed the row with its editor. If a subject was being edited, the editor is
  // opened again on the new row with the text typed so far; for a fresh request that text is
  // empty.
  if (found && (EditCaption || EditingConversationCaption)) OpenCaptionEditor(ListConversations, found, typed);
  if (ListConversations->topLevelItemCount() == 0) {
    // With no conversation listed, the levels below must be emptied too, or the message and
    // attachment would refer to something no longer shown.
    CurrentForumConversation() = nullptr;
    CurrentForumMessage() = nullptr;
    CurrentForumAttachment() = nullptr;
    {
      const QSignalBlocker blocker(ListMessages);
      ListMessages->clear();
    }
    ClearMessageSide();
    UpdateMessageTools();
  } else if (!found) {
    // Needed only when the remembered conversation is gone. If it was found, the current one is
    // unchanged and the messages are not rebuilt.
    ConversationSelected();
  }
}

void TFrameForumUni::ConversationSelected() {
  const QList<QTreeWidgetItem*> selected = ListConversations->selectedItems();
  TForumClientConversation* conversation = nullptr;
  {
    TForumDataRead read;
    TForumClientConversation* chosen = selected.isEmpty() ? nullptr : ConversationOf(selected.first());
    TForumClientGroup* group = CurrentForumGroup();
    // The row's address is checked against the current group, among its known and its new
    // conversations, before it is accepted. A row that no longer belongs there counts as no
    // selection.
    if (chosen && group && (group->Contains(chosen) || group->IsNewConversation(chosen))) conversation = chosen;
    CurrentForumConversation() = conversation;
    if (conversation) {
      std::lock_guard lock(ForumThreadSlotsLock());
      // Asks the running download thread, if there is one, to fetch the chosen conversation; an
      // empty slot makes the cast give null. The slots lock is taken inside the data lock here, so
      // code that needs both must use the same order to avoid a deadlock.
      if (auto* download = dynamic_cast<TForumThreadDownloadConversation*>(ForumThreadSlots()[fslDownloadConversation]))
        download->Enqueue(group, conversation);
    }
  }
  RefreshMessages(false);
  UpdateActions();
}

// Rebuilds the message list and keeps the selected message, or picks one by the sort order. What
// happens to the editor depends on the outcome: cleared without a message, reloaded for another
// one, and for the same one reloaded only if its display is out of date.
void TFrameForumUni::RefreshMessages(bool EditCaption) {
  TForumClientMessage* remembered = CurrentForumMessage();
  QTreeWidgetItem* toSelect = nullptr;
  bool rememberedListed = false;
  const QString typed = EditingMessageCaption ? OpenCaptionText(ListMessages) : QString();
  {
    const QSignalBlocker blocker(ListMessages);
    ListMessages->setUpdatesEnabled(false);
    ListMessages->clear();
    TForumDataRead read;
    if (TForumClientConversation* conversation = CurrentForumConversation()) {
      const TDateTime now = ForumLocalNow();
      for (TForumClientMessage* message : ForumListedMessages(*conversation, search_filter_)) {
        QStringList columns{Q(message->Summary), Q(message->Author), Q(RelativeTimeText(now, message->Posted))};
        // The edit column is filled only if the message was changed after it was posted.
        columns << (message->Edited > message->Posted ? Q(RelativeTimeText(now, message->Edited)) : QString());
        auto* item = new QTreeWidgetItem(ListMessages, columns);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        SetObject(item, message);
        item->setIcon(0, StatusIcon(message->Status));
      }
      SortMessageItems();
      // Collected after sorting, so an index in this vector is also a row number.
      // ForumMessageToSelect depends on that, and a negative answer means that no row is chosen.
      std::vector<const TForumClientMessage*> listed;
      for (int i = 0; i < ListMessages->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListMessages->topLevelItem(i);
        if (MessageOf(item) == remembered && remembered) {
          toSelect = item;
          rememberedListed = true;
        }
        listed.push_back(MessageOf(item));
      }
      if (!toSelect) {
        const int index = ForumMessageToSelect(listed, SortMessages);
        if (index >= 0) toSelect = ListMessages->topLevelItem(index);
      }
    }
    if (toSelect) {
      ListMessages->setCurrentItem(toSelect);
      ListMessages->scrollToItem(toSelect);
    }
    ListMessages->setUpdatesEnabled(true);
  }
  if (!toSelect) {
    CurrentForumMessage() = nullptr;
    CurrentForumAttachment() = nullptr;
    ClearMessageSide();
  } else if (MessageOf(toSelect) != remembered) {
    MessageSelected();
  } else {
    // The same message: a download may have brought its text, or it became
    // a draft or stopped being one (a draft being written keeps the editor
    // as it is).
    bool changed;
    {
      TForumDataRead read;
      const bool writable = remembered->Status == u'E';
      // The first test finds a mismatch: a draft shown read-only, or another message shown
      // writable. The second reloads changed text, but only for messages that are not drafts, so a
      // refresh does not reset the cursor of someone writing.
      changed = EditMessage->ReadOnly() == writable ||
                (!writable && EditMessage->GetText() != remembered->Text);
    }
    if (changed) ShowCurrentMessage();
  }
  // Tests rememberedListed and not toSelect, because toSelect may be a substitute row, and text
  // typed for one message must not open on another.
  if (rememberedListed && (EditCaption || EditingMessageCaption)) OpenCaptionEditor(ListMessages, toSelect, typed);
  UpdateMessageTools();
}

void TFrameForumUni::MessageSelected() {
  const QList<QTreeWidgetItem*> selected = ListMessages->selectedItems();
  {
    TForumDataRead read;
    TForumClientMessage* chosen = selected.isEmpty() ? nullptr : MessageOf(selected.first());
    TForumClientConversation* conversation = CurrentForumConversation();
    // The row's address is accepted only if the current conversation lists it among its known or
    // new messages; otherwise there is no current message, and the calls below clear the editor
    // and the attachments.
    CurrentForumMessage() =
        chosen && conversation && (conversation->Contains(chosen) || conversation->IsNewMessage(chosen)) ? chosen
                                                                                                        : nullptr;
  }
  ShowCurrentMessage();
  RefreshAttachments();
  UpdateActions();
}

void TFrameForumUni::ClearMessageSide() {
  // Setting the text raises the editor's change callback. The flag makes MessageTextChanged ignore
  // it, so clearing the view does not clear a message in the store.
  loading_message_text_ = true;
  EditMessage->SetReadOnly(true);
  EditMessage->SetText(u"");
  loading_message_text_ = false;
  const QSignalBlocker blocker(ListAttachments);
  ListAttachments->clear();
}

void TFrameForumUni::ShowCurrentMessage() {
  // The flag is vital here: the editor is writable while the text is loaded, and without it
  // MessageTextChanged would ask for the write lock while this method still holds the read lock.
  loading_message_text_ = true;
  {
    TForumDataRead read;
    if (const TForumClientMessage* message = CurrentForumMessage()) {
      EditMessage->SetReadOnly(false);
      EditMessage->SetText(message->Text);
      // Only status 'E' leaves the editor writable; for other messages the unlocking was just for
      // the load.
      EditMessage->SetReadOnly(message->Status != u'E');
    } else {
      EditMessage->SetReadOnly(true);
      EditMessage->SetText(u"");
    }
  }
  loading_message_text_ = false;
  UpdateTextActions();
  UpdateMessageTools();
}

void TFrameForumUni::MessageTextChanged() {
  // Text loaded by the panel and text in a read-only editor are not edits. Whatever passes is
  // written to the current message at once, so sending and saving find the latest text in the
  // store.
  if (loading_message_text_ || EditMessage->ReadOnly()) return;
  TForumDataWrite write;
  if (TForumClientMessage* message = CurrentForumMessage()) message->Text = EditMessage->GetText();
}

// Lists the current message's new attachments together with the known ones, keeps the selected
// attachment if it is still there and takes the first row otherwise.
void TFrameForumUni::RefreshAttachments() {
  TForumClientAttachment* remembered = CurrentForumAttachment();
  QTreeWidgetItem* found = nullptr;
  {
    const QSignalBlocker blocker(ListAttachments);
    ListAttachments->clear();
    TForumDataRead read;
    if (const TForumClientMessage* message = CurrentForumMessage()) {
      std::vector<TForumClientAttachment*> listed;
      for (const auto& attachment : message->NewAttachments) listed.push_back(attachment.get());
      for (const auto& attachment : message->Attachments)
        if (attachment->Status != u'?') listed.push_back(attachment.get());
      // File names are compared without regard to case, so "A.txt" comes before "b.txt". New
      // attachments were added first and the sort is stable, so of two equal names the new one is
      // listed first.
      std::stable_sort(listed.begin(), listed.end(), [](auto* a, auto* b) {
        return UnicodeLowerCase(a->FileName) < UnicodeLowerCase(b->FileName);
      });
      for (TForumClientAttachment* attachment : listed) {
        auto* item = new QTreeWidgetItem(ListAttachments, QStringList{Q(attachment->KindDescription()),
                                                                      Q(attachment->FileName),
                                                                      Q(ByteSizeText(attachment->Size))});
        SetObject(item, attachment);
        item->setIcon(0, StatusIcon(attachment->Status));
        if (attachment == remembered) found = item;
      }
    }
    if (!found) found = ListAttachments->topLevelItem(0);
    if (found) {
      ListAttachments->setCurrentItem(found);
      ListAttachments->scrollToItem(found);
    }
  }
  // Called unconditionally because the signals were blocked above. It sets the current attachment,
  // or null when the list is empty.
  AttachmentSelected();
}

void TFrameForumUni::AttachmentSelected() {
  const QList<QTreeWidgetItem*> selected = ListAttachments->selectedItems();
  TForumDataRead read;
  TForumClientAttachment* chosen = selected.isEmpty() ? nullptr : AttachmentOf(selected.first());
  const TForumClientMessage* message = CurrentForumMessage();
  // Accepts the row only if the current message holds that attachment, known or new. An empty
  // selection or a missing message gives null.
  CurrentForumAttachment() =
      chosen && message && (message->Contains(chosen) || message->IsNewAttachment(chosen)) ? chosen : nullptr;
}

void TFrameForumUni::ConversationHeaderClicked(int Column) {
  bool loggedIn;
  {
    std::lock_guard lock(ForumLoginLock());
    loggedIn = CurrentForumLogin() != nullptr;
  }
  if (!loggedIn || !CurrentForumGroup()) return;
  // The next order depends on the clicked column and on the present order together, so the old
  // value has to be passed in.
  SortConversations = ForumConversationSortForColumn(Column, SortConversations);
  const QSignalBlocker blocker(ListConversations);
  // The row pointer stays valid across the sort, because rows are taken out and put back, not
  // deleted. With signals blocked, selecting it again does not rebuild the messages.
  QTreeWidgetItem* current = ListConversations->currentItem();
  TForumDataRead read;
  SortConversationItems();
  if (current) ListConversations->setCurrentItem(current);
}

void TFrameForumUni::MessageHeaderClicked(int Column) {
  bool loggedIn;
  {
    std::lock_guard lock(ForumLoginLock());
    loggedIn = CurrentForumLogin() != nullptr;
  }
  if (!loggedIn || !CurrentForumConversation()) return;
  // Follows the same steps as the conversation header: new order, blocked signals, sort under the
  // read lock, then the old row selected again. The editor and the attachments are untouched,
  // since the message stays the same.
  SortMessages = ForumMessageSortForColumn(Column, SortMessages);
  const QSignalBlocker blocker(ListMessages);
  QTreeWidgetItem* current = ListMessages->currentItem();
  TForumDataRead read;
  SortMessageItems();
  if (current) ListMessages->setCurrentItem(current);
}

// --- progress ---

void TFrameForumUni::UpdateProgress(int Slot) {
  // Brings one slot's progress row in line with its thread: adds it when a thread appears, updates
  // it while it runs and removes it when the slot is empty. It can be repeated without harm, and
  // LogOff runs it for each slot to clear leftover rows.
  if (Slot < 0 || Slot >= kForumSlotCount) return;
  // Indexed by slot number, so the order must match the slot constants. A new slot needs its
  // caption at the same position.
  static const char16_t* const kTasks[kForumSlotCount] = {
      u"登录",     u"列表中论坛", u"列表中的对话", u"列表中的邮件", u"列表的附件",   u"下载对话", u"下载附件",
      u"删除会话", u"删除邮件",   u"删除附件",     u"开机自检信息", u"帖子附件",     u"删除会话"};
  static const char16_t* const kStates[] = {u"空闲", u"连接", u"转移", u"处理", u"未登录", u"没有互联网连接", u"错误"};
  // Held to the end, since the thread's state is read further down and the slot must not change in
  // between.
  std::lock_guard lock(ForumThreadSlotsLock());
  TForumThread* thread = ForumThreadSlots()[Slot];
  if (!thread) {
    const int row = ForumRemoveProgressRow(ProgressRows, Slot);
    // Taking an item out of the list passes it to the caller, so it has to be deleted here.
    if (row >= 0) delete ListProgress->takeTopLevelItem(row);
    return;
  }
  if (ProgressRows[Slot] < 0) {
    ForumAddProgressRow(ProgressRows, Slot);
    // The list owns the new item and appends it, so the row noted in ProgressRows has to be the
    // last one.
    new QTreeWidgetItem(ListProgress, QStringList{QString::fromUtf16(kTasks[Slot]), QString()});
  }
  QTreeWidgetItem* item = ListProgress->topLevelItem(ProgressRows[Slot]);
  if (!item) return;
  // States beyond the table share its last text, the general error: a state of 9 is shown as entry
  // 6.
  const int state = std::min<int>(thread->State(), 6);
  item->setText(1, QString::fromUtf16(kStates[state]));
  QIcon error = ImageAt(ErrorIcon);
  if (error.isNull()) error = style()->standardIcon(QStyle::SP_MessageBoxCritical);
  // Idle shows no icon, states 1 to 3 are work in progress and share the login icon, and from 4 on
  // the error icon appears.
  item->setIcon(0, state == 0 ? QIcon() : state <= 3 ? ActionLogin->icon() : error);
}

// --- attachments to open ---

void TFrameForumUni::OpenWaitingAttachment() {
  // Taken and copied under the lock, opened after it: opening may show boxes.
  TOpenCopy copy;
  {
    // The write lock is needed because taking the first attachment changes the waiting list. With
    // no list or an empty one, copy keeps its default value, and OpenCopy is still called with it.
    TForumDataWrite write;
    TForumAttachmentList* list = ForumAttachmentsToOpen().load();
    if (TForumClientAttachment* attachment = list ? list->TakeFirst() : nullptr) copy = TakeOpenCopy(attachment);
  }
  OpenCopy(copy);
}

// --- the tool-bar frame ---

TFrameForumDXUni::TFrameForumDXUni(QWidget* Parent) : TFrameForumUni(Parent) {}

void TFrameForumDXUni::SetDeleteMessageLink(QAction* Button, QToolBar* Bar) {
  // The old link is dropped first, so a missing action or bar, or an action shown by something
  // other than a tool button, ends with null and UpdateMessageTools has nothing to do.
  delete_link_ = nullptr;
  if (Button && Bar) delete_link_ = qobject_cast<QToolButton*>(Bar->widgetForAction(Button));
}

void TFrameForumDXUni::UpdateMessageTools() {
  if (!delete_link_) return;
  bool editing;
  {
    TForumDataRead read;
    // For a message with status 'E' the button offers to cancel; for others, and with no message
    // selected, it offers to delete. The text is set after the lock is released.
    editing = CurrentForumMessage() && CurrentForumMessage()->Status == u'E';
  }
  delete_link_->setText(QString::fromStdU16String(editing ? kForumMessageCancel : kForumMessageDelete));
}

}  // namespace vtq
