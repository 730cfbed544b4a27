/*
 * Lets other programs drive this one over D-Bus. A client asks the server for an object, names
 * itself, hands over a regex or an action and later gets the edited result back as a signal or a
 * callback. The server owns the objects, remembers which one awaits an answer and drops objects
 * whose client leaves the bus. Incoming arrays are unwrapped to plain values, read by position
 * into the current action or history, and written back in the layout the client used. The object's
 * slots also change the shared command-line settings, which steer captions, conversion and
 * sending.
 */
#include "app/automation_server.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <cctype>

#include "app/command_line.h"
#include "app/program_globals.h"
#include "data/clipboard_ext.h"
#include "data/string_readers.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_options.h"
#include "pattern/split_flavors.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "text/encodings.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

#include "app/string_types.inc"

// The caller's caption and Send hints.
constexpr char16_t kCallerCaptionFormat[] = u"%S 编写正则表达式";
constexpr char16_t kSendHintFormat[] = u"发送到 %s 的正则表达式并关闭 Vantorique";
constexpr char16_t kHistoryCallerCaption[] = u"%S 的的正则表达式";
constexpr char16_t kHistoryCaption[] = u"历史";
// FlavorRefusedMessage() looks up "%0: s" and "%1" in this text and replaces them. Both must
// survive any change of wording, because a failed search would make the replace call throw.
constexpr char16_t kFlavorRefused[] =
    u"您正在编辑的正则表达式的应用程序不支持 %0: s 正则表达式风味。请选择另一种风格或升级您调用从 Vantorique 到 "
    u"Vantorique %1 在支持所有正则表达式口味较新版本的应用程序︰ s。";
// A split limit being read, before the array's own value replaces it.
constexpr int32_t kSplitLimitPlaceholder = -999999999;

std::u16string ToU16(const QString& Text) { return Text.toStdU16String(); }
QString ToQ(const std::u16string& Text) { return QString::fromStdU16String(Text); }

// Leading and trailing spaces and control characters off.
std::u16string Trimmed(std::u16string Text) {
  // Text made only of blanks or control characters ends with start equal to end and gives an empty
  // string. Blanks beyond U+0020, such as the no-break space, are kept.
  size_t start = 0, end = Text.size();
  while (start < end && Text[start] <= u' ') ++start;
  while (end > start && Text[end - 1] <= u' ') --end;
  return Text.substr(start, end - start);
}

// Changes only A to Z, independent of the locale. That suits the identifiers compared here; other
// letters stay as they are.
std::u16string Lower(std::u16string Text) {
  for (char16_t& c : Text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return Text;
}

// A string style id matched without regard to case; raises for none.
TStringStyle StyleFromNameAnyCase(const std::u16string& Name) {
  const std::u16string wanted = Lower(Name);
  // Runs from the last id down, so if two ids differed only in case, the later one would win.
  for (int i = kStringStyleCount - 1; i >= 0; --i)
    if (Lower(StringStyleIds[i]) == wanted) return static_cast<TStringStyle>(i);
  return StringStyleFromName(Name);
}

// std::u16string of a number, for messages.
std::u16string Number(int64_t Value) {
  // Digits and the minus sign are plain ASCII, so widening each char gives valid UTF-16.
  const std::string s = std::to_string(Value);
  return std::u16string(s.begin(), s.end());
}

// The elements of an array received from a client; a missing element or
// one of the wrong kind raises.
class TArrayReader {
 public:
  // Keeps a reference and not a copy: the list has to outlive the reader.
  explicit TArrayReader(const QVariantList& Items) : items_(Items) {}
  int Count() const { return static_cast<int>(items_.size()); }
  QVariant At(int Index) const {
    if (Index < 0 || Index >= Count())
      throw Exception(Format(u"Element %d is missing from the array.", {Number(Index)}));
    // Variants nested inside the element are unwrapped here, so the accessors below see plain
    // values.
    return PlainBusValue(items_[Index]);
  }
  // The bus has no null value, so an empty list stands for one; ActionToArray4() sends a missing
  // split limit that way. An index beyond the array still raises.
  bool IsNull(int Index) const {
    const QVariant v = At(Index);
    return !v.isValid() || (v.typeId() == QMetaType::QVariantList && v.toList().isEmpty());
  }
  // Accepts whatever Qt can convert, so the text "12" reads as 12. A boolean true becomes -1 and
  // not 1, the same value QVariantToPresetValue() uses.
  int64_t Int(int Index) const {
    const QVariant v = At(Index);
    bool ok = false;
    const qlonglong value = v.toLongLong(&ok);
    if (!ok && v.typeId() != QMetaType::Bool)
      throw Exception(Format(u"Element %d of the array is not a number.", {Number(Index)}));
    return v.typeId() == QMetaType::Bool ? (v.toBool() ? -1 : 0) : value;
  }
  // A client may send true as a boolean, as 1 or as -1: whatever is not zero counts.
  bool Bool(int Index) const { return Int(Index) != 0; }
  // An element without a text form, such as a list, reads as an empty string; only a missing
  // element raises.
  std::u16string Str(int Index) const { return ToU16(At(Index).toString()); }
  QVariantList List(int Index) const { return At(Index).toList(); }

 private:
  const QVariantList& items_;
};

// Numbers other than 1 and 2 count as a match action, so an unknown purpose does not raise.
// PurposeNumber() is the way back.
TRegexPurpose PurposeOf(int64_t Value) { return Value == 1 ? rpReplace : Value == 2 ? rpSplit : rpMatch; }
int32_t PurposeNumber(TRegexPurpose Purpose) { return Purpose == rpReplace ? 1 : Purpose == rpSplit ? 2 : 0; }

// The split limit of an array: no limit below 2.
int32_t SplitLimitFrom(int64_t Value) { return Value < 2 ? SplitNoLimit : static_cast<int32_t>(Value); }

}  // namespace

// Letters and digits pass; other bytes of the UTF-8 form become "_" and two hex digits, so "a_b"
// ends in "a_5fb" and "a.b" in "a_2eb". Because the underscore is escaped too, different items
// cannot end in the same name.
std::string RotBusName(const std::u16string& Item) {
  std::string name = "com.kavrel.Rot.";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char byte : QString::fromStdU16String(Item).toUtf8()) {
    if (std::isalnum(byte)) {
      name += static_cast<char>(byte);
    } else {
      name += '_';
      name += kHex[byte >> 4];
      name += kHex[byte & 15];
    }
  }
  // D-Bus allows at most 255 characters in a name. An empty result tells RegisterRunningObject()
  // to give up.
  return name.size() > 255 ? std::string() : name;
}

TStringStyle StringTypeStyle(uint32_t StringType) {
  // A number outside the table falls back to the first type instead of raising, so a client's odd
  // value still gives usable text.
  if (StringType >= static_cast<uint32_t>(kStringTypeCount)) StringType = 0;
  return StringStyleFromName(kStringTypeStyleIds[StringType]);
}

// Picks presets by the caller's name. First is for actions of kind 1, Second for arrays that name
// their flavor. An unrecognized name leaves First empty, and InitAction() then keeps the current
// flavor and does not switch on conversion.
void KnownAppPresetIds(const std::u16string& AppName, std::u16string& First, std::u16string& Second) {
  const std::u16string head7 = AppName.substr(0, 7);
  // The first test finds the word anywhere in the name. The second compares seven characters
  // without regard to case, the trailing blank included, so a longer word with the same start does
  // not match.
  if (AppName.find(u"Pagrune") != std::u16string::npos || Lower(head7) == u"kavrel ") {
    First = u"pgn5";
    Second = u"pgn6";
  } else if (head7 == u"Snivrel") {
    First = Second = u"snv2";
  } else if (AppName.substr(0, 9) == u"Brontavel") {
    First = u"bnq2";
    Second = u"bnq4";
  } else {
    First.clear();
    Second = u"bnq4";
  }
}

std::u16string CallerCaption(const std::u16string& AppName) {
  return u"Vantorique - " + Format(kCallerCaptionFormat, {AppName});
}

std::u16string CallerSendHint(const std::u16string& AppName) { return Format(kSendHintFormat, {AppName}); }

std::u16string FlavorRefusedMessage(const std::u16string& PresetCaption) {
  std::u16string text = kFlavorRefused;
  const std::u16string first = u"%0: s", second = u"%1";
  text.replace(text.find(first), first.size(), PresetCaption);
  text.replace(text.find(second), second.size(), kUpgradeVersion);
  return text;
}

// Turns a preset value into something the bus can carry. An empty value becomes an empty list,
// which QVariantToPresetValue() reads back as empty.
QVariant PresetValueToQVariant(const TVariant& Value) {
  struct TVisit {
    QVariant operator()(std::monostate) const { return QVariant(QVariantList()); }
    QVariant operator()(uint8_t v) const { return QVariant(static_cast<int>(v)); }
    QVariant operator()(int32_t v) const { return QVariant(v); }
    QVariant operator()(uint32_t v) const { return QVariant(v); }
    QVariant operator()(const std::u16string& v) const { return QVariant(ToQ(v)); }
    QVariant operator()(const TVariantDate& v) const { return QVariant(v.Value); }
    QVariant operator()(const TVariantArray& v) const {
      QVariantList list;
      // Each element is wrapped as a variant of its own, since a bus array has one element type
      // while a preset array mixes texts, numbers and nested arrays.
      for (const TVariant& item : v) list.append(QVariant::fromValue(QDBusVariant(PresetValueToQVariant(item))));
      return list;
    }
  };
  return std::visit(TVisit(), Value.Value);
}

// Rebuilds a preset value from what a client sent, going down into nested lists. Bytes and
// unsigned numbers keep their type; other number types end up as signed 32-bit values.
TVariant QVariantToPresetValue(const QVariant& Raw) {
  const QVariant value = PlainBusValue(Raw);
  switch (value.typeId()) {
    case QMetaType::QString:
      return TVariant(ToU16(value.toString()));
    case QMetaType::QVariantList: {
      TVariantArray items;
      for (const QVariant& item : value.toList()) items.push_back(QVariantToPresetValue(item));
      // The empty list is the bus form of "no value", so it does not become an empty array.
      return items.empty() ? TVariant() : TVariant(std::move(items));
    }
    case QMetaType::UChar:
      return TVariant(static_cast<uint8_t>(value.toUInt()));
    case QMetaType::UInt:
      return TVariant(static_cast<uint32_t>(value.toUInt()));
    case QMetaType::Bool:
      // True is -1, with all bits set, as in TArrayReader::Int().
      return TVariant(value.toBool() ? int32_t(-1) : int32_t(0));
    default:
      if (!value.isValid()) return TVariant();
      return TVariant(static_cast<int32_t>(value.toLongLong()));
  }
}

// Strips the wrappers Qt puts around received values: variants inside variants, arrays not yet
// decoded and lists of either. It calls itself until plain values remain, so callers need not know
// how deeply a client nested its data.
QVariant PlainBusValue(const QVariant& Value) {
  if (Value.canConvert<QDBusVariant>() && Value.typeId() == qMetaTypeId<QDBusVariant>())
    return PlainBusValue(Value.value<QDBusVariant>().variant());
  if (Value.typeId() == qMetaTypeId<QDBusArgument>()) {
    // Must be const: on a const argument endArray() selects the overload for reading, on a
    // non-const one the overload for writing.
    const QDBusArgument argument = Value.value<QDBusArgument>();
    if (argument.currentType() == QDBusArgument::ArrayType) {
      QVariantList items;
      argument.beginArray();
      while (!argument.atEnd()) items.append(PlainBusValue(argument.asVariant()));
      argument.endArray();
      return items;
    }
    return argument.asVariant();
  }
  if (Value.typeId() == QMetaType::QVariantList) {
    QVariantList items;
    for (const QVariant& item : Value.toList()) items.append(PlainBusValue(item));
    return items;
  }
  return Value;
}

// Returns a reference so that the window can be set and cleared through it. It is null until then,
// and the code here checks for that before each use, so automation also works without a window.
IAutomationWindow*& AutomationWindow() {
  static IAutomationWindow* window = nullptr;
  return window;
}

// The server's constructor and destructor do not touch this pointer.
TAutomationServer*& AutomationServer() {
  static TAutomationServer* server = nullptr;
  return server;
}

// --- The server ---

TAutomationServer::TAutomationServer(QDBusConnection Bus, QObject* Parent) : QObject(Parent), bus_(std::move(Bus)) {
  watcher_ = new QDBusServiceWatcher(this);
  watcher_->setConnection(bus_);
  // Only departures matter here: they lead to ClientLeft(), which drops the objects of a client
  // that ended without releasing them.
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TAutomationServer::ClientLeft);
  // The default ends the program once the running object is released. Release() calls it as its
  // last step, after its own cleanup.
  OnRunningObjectReleased = [] { QCoreApplication::exit(0); };
}

TAutomationServer::~TAutomationServer() {
  // The model must forget this server first, as it would otherwise keep a pointer to a destroyed
  // client.
  if (vanto_) vanto_->SetClient(nullptr);
  regex_client_ = action_client_ = running_object_ = nullptr;
  // Paths are taken off the bus before the objects are destroyed, so that no call can arrive for
  // an object that is gone.
  for (auto& [path, object] : objects_) bus_.unregisterObject(path);
  objects_.clear();
  if (!running_name_.isEmpty()) bus_.unregisterService(running_name_);
  if (bus_.isConnected()) {
    bus_.unregisterObject(QString::fromLatin1(kAutomationPath));
    bus_.unregisterService(QString::fromLatin1(kAutomationService));
  }
  AutomationConnected() = false;
}

// True means the server answers at its path on this connection. The path is registered before the
// service name, so a client that finds the name also finds the object behind it.
bool TAutomationServer::Start() {
  if (!bus_.isConnected()) return false;
  if (!bus_.registerObject(QString::fromLatin1(kAutomationPath), this, QDBusConnection::ExportAllSlots))
    return false;
  // A second instance leaves the name to the first one.
  bus_.registerService(QString::fromLatin1(kAutomationService));
  return true;
}

void TAutomationServer::SetVanto(TDMVanto* Vanto) {
  // The old model is detached before the new one is attached. Null is allowed and just detaches;
  // the server does not own the model.
  if (vanto_) vanto_->SetClient(nullptr);
  vanto_ = Vanto;
  if (vanto_) vanto_->SetClient(this);
}

// Creates an object, puts it on the bus and keeps it in objects_, which owns it. If the path
// cannot be registered, the exception leaves before the object is stored, and the unique_ptr
// deletes it.
TVantoriqueIntf* TAutomationServer::NewObject(int32_t Version, const QString& Path, const QString& Owner) {
  auto object = std::make_unique<TVantoriqueIntf>(*this, Version, Path, Owner);
  if (!bus_.registerObject(Path, object.get(),
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
    throw Exception(u"The automation object could not be registered.");
  TVantoriqueIntf* result = object.get();
  objects_[Path] = std::move(object);
  // The running object has no owner and is not watched, so it stays when clients come and go.
  if (!Owner.isEmpty()) watcher_->addWatchedService(Owner);
  AutomationConnected() = true;
  return result;
}

QDBusObjectPath TAutomationServer::CreateObject(uint Version) {
  // Rounds down to an interface that exists: 7 gives 4, 3 gives 3, and 0, 1 and 2 give 1.
  const int32_t version = Version >= 4 ? 4 : Version == 3 ? 3 : 1;
  // The sender's unique bus name. ClientLeft() compares it with the name that vanished.
  const QString owner = calledFromDBus() ? message().service() : QString();
  // The counter goes up even when registration fails, so a path is not handed out twice.
  const QString path = QStringLiteral("%1/Object%2").arg(QLatin1String(kAutomationPath)).arg(next_object_++);
  try {
    NewObject(version, path, owner);
  } catch (const Exception& E) {
    if (calledFromDBus()) sendErrorReply(QDBusError::Failed, ToQ(E.Message()));
    return QDBusObjectPath();
  }
  return QDBusObjectPath(path);
}

// Publishes one object under a bus name made from Item, for clients that look for a program
// already running. It answers false when the name is too long or taken, the bus is down, or this
// process already has such an object.
bool TAutomationServer::RegisterRunningObject(const std::u16string& Item) {
  const std::string name = RotBusName(Item);
  if (name.empty() || !bus_.isConnected()) return false;
  if (running_object_) return false;
  const QString service = QString::fromStdString(name);
  // The name is claimed first: if another process holds it, nothing has been created that would
  // need undoing.
  if (!bus_.registerService(service)) return false;
  try {
    running_object_ = NewObject(4, QString::fromLatin1(kAutomationRotPath), QString());
  } catch (const Exception&) {
    // Gives the name back; otherwise it would point to a service without its object.
    bus_.unregisterService(service);
    return false;
  }
  running_name_ = service;
  return true;
}

TVantoriqueIntf* TAutomationServer::Object(const QString& Path) const {
  const auto found = objects_.find(Path);
  return found == objects_.end() ? nullptr : found->second.get();
}

// At most one client awaits an answer, either for a regex or for an action. Setting one kind
// clears the other, so the latest Init call decides where the result goes.
void TAutomationServer::SetRegexClient(TVantoriqueIntf* Object) {
  regex_client_ = Object;
  action_client_ = nullptr;
}

void TAutomationServer::SetActionClient(TVantoriqueIntf* Object) {
  action_client_ = Object;
  regex_client_ = nullptr;
}

// Takes an object off the bus and out of every place that points to it, then schedules its
// deletion. An object the server does not hold is ignored, so a second release does no harm.
void TAutomationServer::Release(TVantoriqueIntf* Object) {
  const auto found = objects_.find(Object->Path());
  if (found == objects_.end()) return;
  // Noted now, because running_object_ is cleared further down and the last step still needs the
  // answer.
  const bool running = Object == running_object_;
  if (regex_client_ == Object) regex_client_ = nullptr;
  if (action_client_ == Object) action_client_ = nullptr;
  bus_.unregisterObject(Object->Path());
  // The object may be the one answering the call: it goes once the call is done.
  found->second.release()->deleteLater();
  objects_.erase(found);
  if (running) {
    running_object_ = nullptr;
    bus_.unregisterService(running_name_);
    running_name_.clear();
  }
  // With the last object gone nobody is waiting for a result, so the window drops its Send command
  // and gets its plain caption back.
  if (objects_.empty()) {
    AutomationConnected() = false;
    CommandLine().ClientWaiting = false;
    if (IAutomationWindow* window = AutomationWindow()) {
      window->SetSendVisible(false);
      window->SetCaption(u"Vantorique");
    }
  }
  // Has to stay last: the handler may end the program, and the object's state should be cleaned up
  // by then.
  if (running && OnRunningObjectReleased) OnRunningObjectReleased();
}

void TAutomationServer::ClientLeft(const QString& Service) {
  // The objects are collected first because Release() erases from objects_, which would upset a
  // loop still running over it.
  std::vector<TVantoriqueIntf*> gone;
  for (auto& [path, object] : objects_)
    if (object->Owner() == Service) gone.push_back(object.get());
  watcher_->removeWatchedService(Service);
  for (TVantoriqueIntf* object : gone) Release(object);
}

// Asks whether the waiting client can handle the action's flavor, and shows an error if not.
// Clients that sent only a regex are not asked. After a refusal the client stays registered, so
// the user can choose another flavor and send again.
bool TAutomationServer::CheckClientFlavor(const TVantoAction& Action) {
  if (!action_client_ || action_client_->ClientKnowsFlavor(Action.Flavor)) return true;
  const std::u16string message = FlavorRefusedMessage(Action.Flavor.Caption);
  if (IAutomationWindow* window = AutomationWindow()) window->ShowError(message);
  return false;
}

// Delivers the finished action: to the clipboard if the command line asks for that, then to the
// waiting client, and last it activates the window named on the command line.
void TAutomationServer::SendActionToClient(const TVantoAction& Action, bool RegexOnly) {
  const TCommandLine& c = CommandLine();
  if (c.CmdPutOnClipboard)
    if (IClipboardExt* clipboard = ClipboardExt())
      PutActionOnClipboard(*clipboard, Action, RegexOnly, c.CmdAppFlavor.StringStyle, c.CmdClipboardDelimiter);
  TVantoriqueIntf* action_client = action_client_;
  TVantoriqueIntf* regex_client = regex_client_;
  // Cleared before the answer goes out, so one Init call gets one answer. The local copies keep
  // the target.
  action_client_ = regex_client_ = nullptr;
  if (action_client)
    action_client->FireFinishAction(Action);
  else if (regex_client)
    regex_client->FireFinishRegex(Action);
  if (c.CmdActivateWindow != 0)
    if (IAutomationWindow* window = AutomationWindow()) window->ActivateWindow(c.CmdActivateWindow);
}

// --- The automation object ---

TVantoriqueIntf::TVantoriqueIntf(TAutomationServer& Server, int32_t Version, QString Path, QString Owner)
    : server_(Server), version_(Version), path_(std::move(Path)), owner_(std::move(Owner)) {}

TVantoriqueIntf::~TVantoriqueIntf() = default;

// Runs a slot's body and turns exceptions into D-Bus error replies, since an exception must not
// escape into Qt's event loop. When the slot was called from within the program there is nobody to
// reply to, and the error is dropped. Need() and Vanto() rely on being called inside such a body.
template <typename Fn>
void TVantoriqueIntf::Guard(Fn Body) {
  try {
    Body();
  } catch (const Exception& E) {
    if (calledFromDBus()) sendErrorReply(QDBusError::Failed, ToQ(E.Message()));
  } catch (const std::exception& E) {
    if (calledFromDBus()) sendErrorReply(QDBusError::Failed, QString::fromUtf8(E.what()));
  }
}

// An object created for version 1 still exports every slot, so the later ones refuse here at run
// time.
void TVantoriqueIntf::Need(int32_t MinVersion) {
  if (version_ < MinVersion)
    throw Exception(u"This method is not part of the interface of this automation object.");
}

// Raises instead of returning null, so slots can use the result without a check of their own.
TDMVanto& TVantoriqueIntf::Vanto() {
  if (!server_.Vanto()) throw Exception(u"Vantorique is not ready.");
  return *server_.Vanto();
}

// The type is remembered so that RegexForClient() and ReplaceForClient() answer in the notation
// the client used. If regex and replacement came with different types, the later call would
// decide.
void TVantoriqueIntf::SetRegexFromClient(TVantoAction& Action, const std::u16string& Text, uint32_t StringType) {
  if (StringType >= static_cast<uint32_t>(kStringTypeCount)) StringType = 0;
  ClientStringType = StringType;
  Action.SetRegexFromString(Text, StringTypeStyle(StringType));
}

void TVantoriqueIntf::SetReplaceFromClient(TVantoAction& Action, const std::u16string& Text, uint32_t StringType) {
  if (StringType >= static_cast<uint32_t>(kStringTypeCount)) StringType = 0;
  ClientStringType = StringType;
  Action.SetReplaceFromString(Text, StringTypeStyle(StringType));
}

std::u16string TVantoriqueIntf::RegexForClient(const TVantoAction& Action) const {
  return Action.GetRegexAsString(StringTypeStyle(ClientStringType));
}

std::u16string TVantoriqueIntf::ReplaceForClient(const TVantoAction& Action) const {
  return Action.GetReplaceAsString(StringTypeStyle(ClientStringType));
}

// Should come before InitAction(), which uses the preset ids chosen here from the application's
// name.
void TVantoriqueIntf::IndicateApp(const QString& AppName, uint Wnd) {
  Guard([&] {
    TCommandLine& c = CommandLine();
    c.CmdAppName = ToU16(AppName);
    KnownAppPresetIds(c.CmdAppName, FirstPresetId, SecondPresetId);
    c.CmdActivateWindow = static_cast<intptr_t>(Wnd);
    if (IAutomationWindow* window = AutomationWindow()) {
      window->SetCaption(CallerCaption(c.CmdAppName));
      window->SetSendHint(CallerSendHint(c.CmdAppName));
      window->SetSendVisible(true);
      // The menu item and the button exclude each other: one caller name gets the button, the
      // others the menu item.
      const bool generator = c.CmdAppName == u"Marvisquel";
      window->SetMarvisquelMenuVisible(!generator);
      window->SetMarvisquelButtonVisible(generator);
      window->SetGREPSendsBack(c.CmdAppName.substr(0, 9) == u"Brontavel");
    }
    // Set with or without a window; Release() clears it when the last object goes.
    c.ClientWaiting = true;
  });
}

// Opens a new history entry first, so that the client's regex does not overwrite what the user
// had. The object is registered for the answer only after the text was read without an error.
void TVantoriqueIntf::InitRegex(const QString& Regex, uint StringType) {
  Guard([&] {
    TDMVanto& vanto = Vanto();
    vanto.NewHistoryEntry(u"", true);
    SetRegexFromClient(vanto.CurrentActionRef(), ToU16(Regex), StringType);
    server_.SetRegexClient(this);
    if (IAutomationWindow* window = AutomationWindow()) window->ShowForClient();
  });
}

// Takes an action whose first element names its layout. Kinds 1, 3 and 4 hold one action each and
// become a new history entry; 259 and 260 hold a list of kind 3 or kind 4 actions and go to
// LoadHistory(). The kind is kept, because FireFinishAction() answers in the same layout.
void TVantoriqueIntf::InitAction(const QVariantList& Action) {
  Guard([&] {
    TDMVanto& vanto = Vanto();
    const TArrayReader a(Action);
    // Taken before a new entry is made: the flavor the user is working with is the starting point
    // when the array names none.
    ClientPreset = vanto.CurrentAction().Flavor;
    const int64_t kind = a.Int(0);
    if (kind != 1 && kind != 3 && kind != 4 && kind != 259 && kind != 260)
      throw Exception(u"Action type " + Number(kind) +
                      u" not supported by this version of Vantorique.  Call CheckActionVersion before calling "
                      u"InitAction to verify the supported action types.");
    ClientActionVersion = static_cast<int32_t>(kind);
    IAutomationWindow* window = AutomationWindow();
    if (kind == 1) {
      vanto.NewHistoryEntry(a.Str(8), true);
      TVantoAction& action = vanto.CurrentActionRef();
      // Kind 1 carries no flavor, so a recognized application gets its preset, and its result is
      // converted to that on sending.
      if (!FirstPresetId.empty()) {
        ClientPreset = TVantoFlavor::FindBuiltIn(FirstPresetId);
        KeepClientSpacing = true;
        ConvertOnSend = true;
      }
      const TRegexPurpose purpose = PurposeOf(a.Int(1));
      // A preset that cannot replace or split gives way to the default flavor when the purpose
      // needs just that.
      if ((purpose == rpReplace && !ClientPreset.HasReplace) || (purpose == rpSplit && !ClientPreset.HasSplit))
        ClientPreset = VantoFlavors().GetDefault();
      action.SetFlavor(ClientPreset);
      action.SetPurpose(purpose);
      ClientFreeSpacing = false;
      action.Regex = a.Str(2);
      action.Replace = a.Str(3);
      TRegexOptionsFlavored options = *action.Options;
      options.DotAll = a.Bool(4);
      options.CaseInsensitive = a.Bool(5);
      options.MultiLine = a.Bool(6);
      action.SetOptions(options);
      action.SetSplitLimit(kSplitLimitPlaceholder);
      action.SetSplitLimit(SplitLimitFrom(a.Int(7)));
      action.Description = a.Str(8);
      if (window) window->SetHistoryCaption(kHistoryCaption);
    } else if (kind == 3) {
      vanto.NewHistoryEntry(a.Str(12), true);
      ReadActionArray3(Action, vanto.CurrentActionRef());
      if (window) window->SetHistoryCaption(kHistoryCaption);
    } else if (kind == 4) {
      vanto.NewHistoryEntry(a.Str(6), true);
      ReadActionArray4(Action, vanto.CurrentActionRef());
      if (window) window->SetHistoryCaption(kHistoryCaption);
    } else {
      const int64_t count = a.Int(1);
      // Kind 259 starts with kind and count; kind 260 adds the selected index. Two actions arrive
      // as {260, 2, selected, a0, a1}, so the first one sits at index 3.
      const int first = kind == 259 ? 2 : 3;
      // The whole list is read before the history is touched. A bad or missing item raises and
      // leaves the old history in place.
      std::vector<std::unique_ptr<TVantoAction>> actions;
      for (int64_t i = 0; i < count; ++i) {
        auto action = std::make_unique<TVantoAction>();
        action->SetFlavor(VantoFlavors().GetDefault());
        // Each item updates the client's flavor and spacing fields, so those of the last item
        // remain for later use.
        const QVariantList item = a.List(first + static_cast<int>(i));
        if (kind == 259)
          ReadActionArray3(item, *action);
        else
          ReadActionArray4(item, *action);
        actions.push_back(std::move(action));
      }
      const int64_t selected = kind == 259 ? 0 : a.Int(2);
      vanto.LoadHistory(std::move(actions), static_cast<int32_t>(selected));
      if (window) window->SetHistoryCaption(Format(kHistoryCallerCaption, {CommandLine().CmdAppName}));
    }
    // Reached only when the array was read to the end, so a failed call registers no client.
    server_.SetActionClient(this);
    if (ConvertOnSend) ApplyAllowedOptions();
    if (window) window->ShowForClient();
  });
}

// Reads the positions that ActionToArray3() writes, so a change to one needs the same change to
// the other.
void TVantoriqueIntf::ReadActionArray3(const QVariantList& Array, TVantoAction& Action) {
  const TArrayReader a(Array);
  Action.SetPurpose(PurposeOf(a.Int(1)));
  ClientFreeSpacing = a.Bool(7);
  // A negative type turns into a huge unsigned number: -1 becomes 4294967295, which the range
  // check in SetRegexFromClient() maps to type 0.
  const uint32_t string_type = static_cast<uint32_t>(a.Int(11));
  SetRegexFromClient(Action, a.Str(2), string_type);
  SetReplaceFromClient(Action, a.Str(3), string_type);
  try {
    TVantoFlavor preset = ClientPreset;
    preset.RegexFlavor = RegexFlavorFromID(Lower(Trimmed(a.Str(9))));
    // This one flavor id is resolved through the caller's second preset instead of being taken
    // literally.
    if (preset.RegexFlavor == rfKavrel4 && !SecondPresetId.empty()) {
      ClientPreset = TVantoFlavor::FindBuiltIn(SecondPresetId);
    } else {
      // The preset no longer matches a built-in one, so it loses its id and carries the
      // application's name until ResolveInListByFlavors() looks it up by its flavors.
      preset.Id.clear();
      preset.Caption = CommandLine().CmdAppName;
      if (ValidReplaceFlavors(preset.RegexFlavor) != 0) {
        const std::u16string wanted = Lower(Trimmed(a.Str(10)));
        // The first replacement flavor in the list is the default. The one the client names is
        // taken only if its bit is set in the mask of flavors valid for this regex flavor; an
        // unknown name leaves the default.
        TRegexReplaceFlavor replace = ListIndexToReplaceFlavor(preset.RegexFlavor, 0);
        try {
          const TRegexReplaceFlavor given = RegexReplaceFlavorFromID(wanted);
          if (ValidReplaceFlavors(preset.RegexFlavor) & (uint64_t(1) << given)) replace = given;
        } catch (const Exception&) {
        }
        preset.ReplaceFlavor = replace;
        preset.HasReplace = true;
      } else {
        preset.HasReplace = false;
      }
      preset.HasSplit = ValidSplitFlavors(preset.RegexFlavor) != 0;
      if (preset.HasSplit) preset.SplitFlavor = ListIndexToSplitFlavor(preset.RegexFlavor, 0);
      preset.ResolveInListByFlavors();
      ClientPreset = preset;
    }
  } catch (const Exception&) {
    // An unknown flavor id ends here: the caller's second preset if there is one, otherwise the
    // preset stays as it was.
    if (!SecondPresetId.empty()) ClientPreset = TVantoFlavor::FindBuiltIn(SecondPresetId);
  }
  Action.SetFlavor(ClientPreset);
  // Works on a copy, so options the array does not carry keep their values.
  TRegexOptionsFlavored options = *Action.Options;
  options.DotAll = a.Bool(4);
  options.CaseInsensitive = a.Bool(5);
  options.MultiLine = a.Bool(6);
  options.FreeSpacing = ClientFreeSpacing;
  Action.SetOptions(options);
  Action.SetSplitLimit(kSplitLimitPlaceholder);
  Action.SetSplitLimit(SplitLimitFrom(a.Int(8)));
  Action.Description = a.Str(12);
}

// Reads the positions that ActionToArray4() writes. Unknown names for string style, flavor or line
// breaks fall back to a default or to what was there, so a newer client's value does not spoil the
// rest of the action.
void TVantoriqueIntf::ReadActionArray4(const QVariantList& Array, TVantoAction& Action) {
  const TArrayReader a(Array);
  Action.SetPurpose(PurposeOf(a.Int(1)));
  ClientFreeSpacing = a.Bool(9);
  try {
    ClientStringStyle = StyleFromNameAnyCase(Trimmed(a.Str(5)));
  } catch (const Exception&) {
    ClientStringStyle = ssAsIs;
  }
  Action.SetRegexFromString(a.Str(2), ClientStringStyle);
  Action.SetReplaceFromString(a.Str(3), ClientStringStyle);
  try {
    // If the preset cannot be read, the exception skips SetFlavor() and the action keeps the
    // flavor it came with.
    ClientPreset = TVantoFlavor::FromVariant(QVariantToPresetValue(a.At(4)));
    ClientPreset.ResolveInList();
    Action.SetFlavor(ClientPreset);
  } catch (const Exception&) {
  }
  Action.Description = a.Str(6);
  // The array carries the opposite of Helpful, and ActionToArray4() negates it again on the way
  // out.
  Action.Helpful = !a.Bool(7);
  TRegexOptionsFlavored options = *Action.Options;
  options.CaseInsensitive = a.Bool(8);
  options.FreeSpacing = ClientFreeSpacing;
  options.DotAll = a.Bool(10);
  options.MultiLine = a.Bool(11);
  try {
    options.MultiLineBreaks = MultiLineBreaksFromName(Lower(Trimmed(a.Str(12))));
  } catch (const Exception&) {
    options.MultiLineBreaks = romlbDefault;
  }
  options.ExplicitCapture = a.Bool(13);
  options.NamedDuplicates = a.Bool(14);
  options.Ungreedy = a.Bool(15);
  options.SkipZeroLength = a.Bool(16);
  options.StringSyntax = a.Bool(17);
  Action.SetOptions(options);
  Action.SetSplitLimit(kSplitLimitPlaceholder);
  // An absent limit is an empty list here. Numbers are taken as they are, without the rule from
  // the older layouts that values below 2 mean no limit.
  Action.SetSplitLimit(a.IsNull(18) ? SplitNoLimit : static_cast<int32_t>(a.Int(18)));
  Action.SetSplitCapture(a.Bool(19));
  Action.SetSplitEmpty(a.Bool(20));
}

// "No limit" goes out as 0, which SplitLimitFrom() turns back into no limit on reading.
QVariantList TVantoriqueIntf::ActionToArray3(const TVantoAction& Action) const {
  const TRegexOptionsFlavored& o = *Action.Options;
  return {3,
          PurposeNumber(Action.Purpose),
          ToQ(RegexForClient(Action)),
          ToQ(ReplaceForClient(Action)),
          o.DotAll,
          o.CaseInsensitive,
          o.MultiLine,
          o.FreeSpacing,
          Action.SplitLimit == SplitNoLimit ? 0 : Action.SplitLimit,
          ToQ(RegexFlavorIDs[Action.Flavor.RegexFlavor]),
          ToQ(RegexReplaceFlavorIDs[Action.Flavor.ReplaceFlavor]),
          ClientStringType,
          ToQ(Action.Description)};
}

// The flavor is written in the form for the client's product version and already wrapped as a
// variant, which AsBusArray() then passes through untouched.
QVariantList TVantoriqueIntf::ActionToArray4(const TVantoAction& Action) const {
  const TRegexOptionsFlavored& o = *Action.Options;
  return {4,
          PurposeNumber(Action.Purpose),
          ToQ(Action.GetRegexAsString(ClientStringStyle)),
          ToQ(Action.GetReplaceAsString(ClientStringStyle)),
          QVariant::fromValue(QDBusVariant(PresetValueToQVariant(Action.Flavor.ToVariant(ClientProductVersion)))),
          ToQ(StringStyleIds[ClientStringStyle]),
          ToQ(Action.Description),
          !Action.Helpful,
          o.CaseInsensitive,
          o.FreeSpacing,
          o.DotAll,
          o.MultiLine,
          ToQ(MultiLineBreaksNames[o.MultiLineBreaks]),
          o.ExplicitCapture,
          o.NamedDuplicates,
          o.Ungreedy,
          o.SkipZeroLength,
          o.StringSyntax,
          Action.SplitLimit == SplitNoLimit ? QVariant(QVariantList()) : QVariant(Action.SplitLimit),
          Action.SplitCapture,
          Action.SplitEmpty};
}

// Every element travels as a variant of the "av" array.
static QVariantList AsBusArray(const QVariantList& Items) {
  // Wraps nested lists from the inside out, as needed for the actions inside kinds 259 and 260.
  // Elements that are already variants are left alone, since a second wrapper would change what
  // the client sees.
  QVariantList out;
  for (const QVariant& item : Items) {
    if (item.typeId() == qMetaTypeId<QDBusVariant>())
      out.append(item);
    else if (item.typeId() == QMetaType::QVariantList)
      out.append(QVariant::fromValue(QDBusVariant(QVariant(AsBusArray(item.toList())))));
    else
      out.append(QVariant::fromValue(QDBusVariant(item)));
  }
  return out;
}

// Chooses the way back to the client. One that called Advise() gets a signal addressed to it
// alone; failing that, a registered callback is called. With neither, the message is dropped
// without an error.
void TVantoriqueIntf::SendToClient(const char* Name, const QVariantList& Arguments) {
  QDBusConnection& bus = server_.Bus();
  if (!SinkClient.isEmpty()) {
    QDBusMessage signal = QDBusMessage::createTargetedSignal(SinkClient, path_, QString::fromLatin1(kAutomationEventsInterface),
                                                             QString::fromLatin1(Name));
    signal.setArguments(Arguments);
    bus.send(signal);
  } else if (!CallbackService.isEmpty()) {
    QDBusMessage call = QDBusMessage::createMethodCall(CallbackService, CallbackPath,
                                                       QString::fromLatin1(kAutomationCallbackInterface), QString::fromLatin1(Name));
    call.setArguments(Arguments);
    // The client answers in its own time; the program does not wait for it.
    call.setAutoStartService(false);
    bus.send(call);
  }
}

void TVantoriqueIntf::FireFinishRegex(const TVantoAction& Action) {
  SendToClient("FinishRegex", {ToQ(RegexForClient(Action)), ClientStringType});
}

// Answers in the layout recorded by InitAction(). The default branch serves the list kinds.
void TVantoriqueIntf::FireFinishAction(const TVantoAction& Action) {
  QVariantList answer;
  auto list = [&](int32_t Kind) {
    const TDMVanto* vanto = server_.Vanto();
    std::vector<const TVantoAction*> actions;
    int32_t selected = 0;
    // With more than one history entry the whole history goes back, and the Action argument is not
    // used. With one entry or none, the list holds just that action.
    if (vanto && vanto->GetHistoryCount() > 1) {
      for (int32_t i = 0; i < vanto->GetHistoryCount(); ++i) actions.push_back(&vanto->GetHistoryAction(i));
      selected = vanto->GetHistoryIndex();
    } else {
      actions.push_back(&Action);
    }
    // Kind 259 with two entries gives {259, 2, [...], [...]}; kind 260 puts the selected index
    // between the count and the first action.
    answer = {Kind, static_cast<int32_t>(actions.size())};
    if (Kind == 260) answer.append(selected);
    for (const TVantoAction* item : actions)
      answer.append(QVariant(Kind == 259 ? ActionToArray3(*item) : ActionToArray4(*item)));
  };
  switch (ClientActionVersion) {
    case 1: {
      const TRegexOptionsFlavored& o = *Action.Options;
      answer = {1, PurposeNumber(Action.Purpose), ToQ(Action.Regex), ToQ(Action.Replace), o.DotAll,
                o.CaseInsensitive, o.MultiLine, Action.SplitLimit == SplitNoLimit ? 0 : Action.SplitLimit,
                ToQ(Action.Description)};
      break;
    }
    case 3:
      answer = ActionToArray3(Action);
      break;
    case 4:
      answer = ActionToArray4(Action);
      break;
    default:
      list(ClientActionVersion);
      break;
  }
  SendToClient("FinishAction", {QVariant::fromValue(AsBusArray(answer))});
}

bool TVantoriqueIntf::ClientKnowsFlavor(const TVantoFlavor& Preset) const {
  // Kinds 1 and 3 pass without a check. The list kinds are numbers above 4, so they are checked
  // like kind 4.
  if (ClientActionVersion < 4) return true;
  const uint32_t version = static_cast<uint32_t>(ClientProductVersion);
  // Replacement and split flavors count only when the preset uses them.
  if (version < RegexFlavorVersions[Preset.RegexFlavor]) return false;
  if (Preset.HasReplace && version < RegexReplaceFlavorVersions[Preset.ReplaceFlavor]) return false;
  if (Preset.HasSplit && version < RegexSplitFlavorVersions[Preset.SplitFlavor]) return false;
  return true;
}

// Takes either a product version or an action kind. A version found in kClientVersions is
// remembered, and it later decides how presets are written and which flavors the client may
// receive. For other numbers the version goes back to 450, and only 1, 3 and 4 are answered with
// true.
bool TVantoriqueIntf::CheckActionVersion(uint Version) {
  ClientProductVersion = 450;
  for (int32_t known : kClientVersions)
    if (static_cast<int64_t>(Version) == known) {
      ClientProductVersion = known;
      return true;
    }
  return Version == 1 || Version == 3 || Version == 4;
}

uint TVantoriqueIntf::GetWindowHandle() {
  IAutomationWindow* window = AutomationWindow();
  return window ? window->ClientWindowHandle() : 0;
}

void TVantoriqueIntf::SetTestString(const QString& Subject) {
  Guard([&] {
    Need(3);
    Vanto().SetTestSubjectText(ToU16(Subject));
  });
}

void TVantoriqueIntf::SetTestFile(const QString& FileName) {
  Guard([&] {
    Need(3);
    TDMVanto& vanto = Vanto();
    TKVFileEditorControl* subject = vanto.MainWindow() ? vanto.MainWindow()->TestSubjectControl() : nullptr;
    if (!subject) throw Exception(u"There is no test subject.");
    // The running test is stopped before its subject is replaced, and the line breaks are adapted
    // only once the new text is there.
    vanto.StopTest(false);
    subject->LoadFromFile(ToU16(FileName));
    vanto.AdaptTestLineBreaks();
  });
}

// Puts the caret at a character position and triggers the named action. Without a test subject the
// caret step is left out; a name that FindAction() does not know does nothing.
void TVantoriqueIntf::DebugFrom(uint32_t CharPos, const char16_t* Command) {
  TDMVanto& vanto = Vanto();
  TKVFileEditorControl* subject = vanto.MainWindow() ? vanto.MainWindow()->TestSubjectControl() : nullptr;
  if (subject && subject->File()) {
    // CharPos characters from the start, at most the end of the text; the
    // selection goes, and the command starts at the caret.
    TKVEditorData& data = *subject->File();
    PosKVEdit at = data.PosAt(0);
    // CharPos is unsigned: 4294967295 would become -1 in the cast, so it is cut to the largest
    // signed value first.
    data.SkipChars(at, static_cast<int32_t>(std::min<uint32_t>(CharPos, INT32_MAX)));
    const int32_t offset = std::min(at.Offset, data.Size);
    subject->SelectOffsets(offset, offset, false);
    subject->SetCaretOffset(offset);
  }
  if (QAction* action = vanto.FindAction(QStringView(Command))) action->trigger();
}

void TVantoriqueIntf::DebugAtPos(uint CharPos) {
  Guard([&] {
    Need(3);
    DebugFrom(CharPos, u"ActionTestDebug");
  });
}

void TVantoriqueIntf::DebugAfterPos(uint CharPos) {
  Guard([&] {
    Need(3);
    DebugFrom(CharPos, u"ActionTestDebugNext");
  });
}

void TVantoriqueIntf::DebugAll() {
  Guard([&] {
    Need(3);
    if (QAction* action = Vanto().FindAction(u"ActionTestDebugAll")) action->trigger();
  });
}

// Sets up the conversion to the client's preset. The command-line fields are written first, then
// the model takes them over, then the window refreshes, so each step sees the values of the one
// before.
void TVantoriqueIntf::ApplyAllowedOptions() {
  TCommandLine& c = CommandLine();
  c.CmdConvert = true;
  c.CmdConvertTarget = ClientPreset;
  // At most one of the two spacing flags is set. If the client's spacing need not be kept, both
  // are false; otherwise its own free-spacing setting decides which one.
  c.CmdConvertFreeSpacing = KeepClientSpacing && ClientFreeSpacing;
  c.CmdConvertExactSpacing = KeepClientSpacing && !ClientFreeSpacing;
  IAutomationWindow* window = AutomationWindow();
  c.CmdConvertStripComments = window && window->ConvertStripComments();
  if (server_.Vanto()) server_.Vanto()->TakeCallerConvertSettings();
  if (window) window->UpdateConvert(false);
}

// Elements 3 and 5 are permissions, so both are negated: a forbidden spacing change means keep the
// spacing, a forbidden flavor change means convert on sending.
void TVantoriqueIntf::AllowOptions(const QVariantList& Options) {
  Guard([&] {
    Need(3);
    const TArrayReader a(Options);
    // A conversion set up under the earlier permissions is withdrawn before the new ones are read.
    if (ConvertOnSend) CommandLine().CmdConvert = false;
    KeepClientSpacing = !a.Bool(3);
    ConvertOnSend = !a.Bool(5);
    // A preset that still equals a fresh one means no action has set it yet; InitAction() then
    // applies the settings itself. The client may therefore make the two calls in either order.
    if (ConvertOnSend && ClientPreset.Differs(TVantoFlavor())) ApplyAllowedOptions();
  });
}

void TVantoriqueIntf::RegisterCallback(const QString& Service, const QDBusObjectPath& Path) {
  Guard([&] {
    Need(3);
    CallbackService = Service;
    CallbackPath = Path.path();
  });
}

// Replaces the test subject with Subject, first decoded from the string style in element 0.
// Elements 1 to 3 give encoding, scope and line breaks. The first three fall back quietly when
// missing or unknown, but element 3 is read outside a try block, so the array needs four elements.
void TVantoriqueIntf::SetTestStringEx(const QString& Subject, const QVariantList& Options) {
  Guard([&] {
    Need(4);
    TDMVanto& vanto = Vanto();
    const TArrayReader a(Options);
    std::u16string text = ToU16(Subject);
    TStringStyle style = ssAsIs;
    try {
      style = StyleFromNameAnyCase(Trimmed(a.Str(0)));
    } catch (const Exception&) {
    }
    // ParseCString() reports through this; the value is not used here.
    bool syntax = false;
    switch (style) {
      case ssAsIs: break;
      case ssBasic: text = ParseBasicString(text, true); break;
      case ssC:
      case ssCWide:
      case ssCpp11Raw:
      case ssCpp11WideRaw: text = ParseCString(text, true, false, syntax); break;
      case ssCsharp: text = ParseCsharpString(text); break;
      case ssDelphi: text = ParseDelphiString(text, true); break;
      case ssDelphiPrism: text = ParseDelphiPrismString(text); break;
      case ssGroovy: text = ParseGroovyString(text, true, true); break;
      case ssJava: text = ParseJavaString(text, true, true); break;
      case ssJavaScriptString:
      case ssJavaScriptOperator: text = ParseJavaScriptString(text, true, true); break;
      case ssPerl:
      case ssPerlOperator:
      case ssRubyOperator: text = ParsePerlString(text); break;
      case ssPHPString:
      case ssPHPPregString: text = ParsePHPString(text); break;
      case ssPostgres: text = ParsePostgresString(text); break;
      case ssPowerShell: text = ParsePowerShellString(text); break;
      case ssPython: text = ParsePythonString(text); break;
      case ssR: text = ParseRString(text, true); break;
      case ssScala: text = ParseScalaString(text); break;
      case ssSQL: text = ParseSQLString(text); break;
      case ssTcl: text = ParseTclWord(text); break;
      case ssXML: text = ParseXMLString(text); break;
    }
    TKVFileEditorControl* subject = vanto.MainWindow() ? vanto.MainWindow()->TestSubjectControl() : nullptr;
    if (!subject || !subject->File()) throw Exception(u"There is no test subject.");
    vanto.StopTest(false);
    EncodingId encoding = encUtf16le;
    try {
      encoding = EncodingFromIdentifier(Lower(Trimmed(a.Str(1))));
    } catch (const Exception&) {
    }
    // The old text goes and the encoding changes in one step; the new text follows only after
    // scope and line breaks are settled.
    subject->File()->Reset(encoding);
    // Encoding 0 switches the subject to the hex editor.
    subject->SetHexEditor(encoding == 0);
    try {
      vanto.SetTestScope(TestScopeFromName(a.Str(2)));
      if (vanto.MainWindow()) vanto.MainWindow()->ShowTestScope();
    } catch (const Exception&) {
    }
    const std::u16string breaks = Lower(Trimmed(a.Str(3)));
    // An empty value leaves the line break setting alone. A value that is none of the four names
    // turns automatic line breaks off and leaves the text unconverted.
    if (!breaks.empty()) {
      if (breaks == u"auto") {
        vanto.SetAutoLineBreaks(true);
      } else {
        vanto.SetAutoLineBreaks(false);
        if (breaks == u"crlf") text = ConvertLineBreaksToCRLF(text);
        if (breaks == u"lf") text = ConvertLineBreaksToLF(text);
        if (breaks == u"cr") text = ConvertLineBreaksToCR(text);
      }
      if (vanto.MainWindow()) vanto.MainWindow()->UpdateTestLineBreaks();
    }
    // The subject was emptied in its new encoding; the text goes into it.
    if (subject->Editor) {
      TKVViewableEditor& editor = *subject->Editor;
      editor.BeginUpdate();
      editor.DisableUndo();
      try {
        // The insertion is not recorded for undo. If it fails, undo and screen updates are
        // switched back on in the same order as on success, and the exception goes on to Guard().
        subject->File()->AppendString(text);
      } catch (...) {
        editor.EnableUndo();
        editor.EndUpdate();
        throw;
      }
      editor.EnableUndo();
      editor.EndUpdate();
    } else {
      subject->File()->AppendString(text);
    }
  });
}

// Like SetTestStringEx(), but with a file and without a string style, so encoding, scope and line
// breaks are elements 0 to 2. Element 2 has to be present.
void TVantoriqueIntf::SetTestFileEx(const QString& FileName, const QVariantList& Options) {
  Guard([&] {
    Need(4);
    TDMVanto& vanto = Vanto();
    const TArrayReader a(Options);
    TKVFileEditorControl* subject = vanto.MainWindow() ? vanto.MainWindow()->TestSubjectControl() : nullptr;
    if (!subject || !subject->File()) throw Exception(u"There is no test subject.");
    vanto.StopTest(false);
    bool detect = false;
    EncodingId encoding = 0;
    try {
      encoding = EncodingFromIdentifier(Lower(Trimmed(a.Str(0))));
    } catch (const Exception&) {
      // No usable encoding was named. LoadFromFile() is then called without one, where a known
      // encoding is passed to Open().
      detect = true;
      encoding = DefaultAnsiEncoding();
    }
    subject->File()->Reset(encoding);
    subject->SetHexEditor(encoding == 0);
    try {
      vanto.SetTestScope(TestScopeFromName(Lower(Trimmed(a.Str(1)))));
      if (vanto.MainWindow()) vanto.MainWindow()->ShowTestScope();
    } catch (const Exception&) {
    }
    // Stands for "no style requested" and is tested again after loading.
    TKVEditorLineBreakStyle style = lbImplicit;
    const std::u16string breaks = Lower(Trimmed(a.Str(2)));
    if (!breaks.empty()) {
      if (breaks == u"auto") {
        vanto.SetAutoLineBreaks(true);
      } else {
        vanto.SetAutoLineBreaks(false);
        if (breaks == u"crlf") style = lbCRLF;
        if (breaks == u"lf") style = lbLF;
        if (breaks == u"cr") style = lbCR;
      }
      if (vanto.MainWindow()) vanto.MainWindow()->UpdateTestLineBreaks();
    }
    if (detect)
      subject->LoadFromFile(ToU16(FileName));
    else
      subject->File()->Open(ToU16(FileName), true, false, true, encoding);
    // Set after the file is in, since loading replaces the text. The hex editor is left out.
    if (style != lbImplicit && !subject->GetHexEditor())
      if (TKVEditorText* text = subject->TextEditor()) text->SetLineBreakStyle(style);
  });
}

// Asks for a conversion to another flavor, shown now if Show is set and applied on sending if
// ConvertBeforeSend is. An empty list withdraws an earlier request.
void TVantoriqueIntf::Convert(const QVariantList& Options, bool Show, bool ConvertBeforeSend) {
  Guard([&] {
    Need(4);
    TCommandLine& c = CommandLine();
    // Off while the options are read, so an error in one of them leaves no half-read conversion
    // active.
    c.CmdConvert = false;
    if (Options.isEmpty()) return;
    const TArrayReader a(Options);
    c.CmdConvertTarget = TVantoFlavor::FromVariant(QVariantToPresetValue(a.At(0)));
    // Element 1 picks the spacing: 1 for free, 2 for exact, other numbers for neither.
    c.CmdConvertFreeSpacing = a.Int(1) == 1;
    c.CmdConvertExactSpacing = a.Int(1) == 2;
    c.CmdConvertStripComments = a.Bool(2);
    c.CmdConvert = ConvertBeforeSend;
    Vanto().TakeCallerConvertSettings();
    if (IAutomationWindow* window = AutomationWindow()) window->UpdateConvert(Show);
  });
}

void TVantoriqueIntf::Advise() {
  // The caller's unique name becomes the target of the Finish signals and takes precedence over a
  // registered callback. A later Advise() from another client replaces it.
  if (calledFromDBus()) SinkClient = message().service();
}

void TVantoriqueIntf::Unadvise() { SinkClient.clear(); }

void TVantoriqueIntf::Release() {
  if (calledFromDBus()) {
    // The reply goes out before the object does.
    setDelayedReply(true);
    server_.Bus().send(message().createReply());
  }
  server_.Release(this);
}

}  // namespace vtq
