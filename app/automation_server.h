#pragma once
// The automation server: other programs drive the workbench over the session
// bus. The service "com.kavrel.Vantorique" offers, at "/com/kavrel/Vantorique",
// the factory CreateObject(version) (1, 3 or 4), which answers the path of a
// new automation object. An object lives until its client calls Release() or
// leaves the bus. A client hears the results as the signals FinishRegex and
// FinishAction after calling Advise(), or through the object it named with
// RegisterCallback(bus name, object path), called by method name.
//
// A program started with "-rot T" registers one object, at
// "/com/kavrel/Vantorique/Rot", under the bus name RotBusName("Vantorique:" T);
// releasing it ends the program.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/dm_vanto.h"
#include "data/vanto_action.h"
#include "platform/variant.h"

namespace vtq {

class TVantoriqueIntf;

inline constexpr char kAutomationService[] = "com.kavrel.Vantorique";
inline constexpr char kAutomationPath[] = "/com/kavrel/Vantorique";
inline constexpr char kAutomationInterface[] = "com.kavrel.Vantorique";
inline constexpr char kAutomationObjectInterface[] = "com.kavrel.Vantorique.Intf";
inline constexpr char kAutomationEventsInterface[] = "com.kavrel.Vantorique.Events";
inline constexpr char kAutomationCallbackInterface[] = "com.kavrel.Vantorique.CallBack";
inline constexpr char kAutomationRotPath[] = "/com/kavrel/Vantorique/Rot";

// The versions of client programs an answer can be tailored to, newest first.
inline constexpr int32_t kClientVersions[] = {450, 440, 430, 420, 410, 400};
// The version the refusal message offers.
inline constexpr char16_t kUpgradeVersion[] = u"4.5.0";

// The bus name of a running-object item: "com.kavrel.Rot." and the item with
// every character outside [A-Za-z0-9] written as "_" and two lower-case hex
// digits per UTF-8 byte. Empty when the name would exceed the bus's 255
// characters.
std::string RotBusName(const std::u16string& Item);
// The string style of an automation StringType (0 for numbers past 25).
TStringStyle StringTypeStyle(uint32_t StringType);
// The preset ids of a known calling application (First for version-1
// actions, Second for version-3 actions in the maker's own flavor).
void KnownAppPresetIds(const std::u16string& AppName, std::u16string& First, std::u16string& Second);
// The window caption and the Send hint for a calling application.
std::u16string CallerCaption(const std::u16string& AppName);
std::u16string CallerSendHint(const std::u16string& AppName);
// The message that refuses a preset the client does not know.
std::u16string FlavorRefusedMessage(const std::u16string& PresetCaption);
// The automation form of a preset and back (strings, integers and arrays).
QVariant PresetValueToQVariant(const TVariant& Value);
TVariant QVariantToPresetValue(const QVariant& Value);
// A value received from the bus with its wrappers taken off (variants
// unwrapped, arrays as QVariantList).
QVariant PlainBusValue(const QVariant& Value);

// What the server asks of the main window; tests give a fake.
class IAutomationWindow {
 public:
  virtual ~IAutomationWindow() = default;
  virtual void SetCaption(const std::u16string& Caption) = 0;
  virtual void SetSendHint(const std::u16string& Hint) = 0;
  virtual void SetSendVisible(bool Visible) = 0;
  virtual void SetMarvisquelButtonVisible(bool Visible) = 0;
  virtual void SetMarvisquelMenuVisible(bool Visible) = 0;
  // The file-search product called: the GREP panel's hand-off to it sends
  // the regex back instead.
  virtual void SetGREPSendsBack(bool SendsBack) = 0;
  virtual void SetHistoryCaption(const std::u16string& Caption) = 0;
  // Shows the current action and brings the window up.
  virtual void ShowForClient() = 0;
  // The window id for the client (an X11 window id, else 0).
  virtual uint32_t ClientWindowHandle() = 0;
  virtual void UpdateConvert(bool Show) = 0;
  virtual bool ConvertStripComments() const = 0;
  virtual void ShowError(const std::u16string& Message) = 0;
  // Best effort: bring another program's window to the front.
  virtual void ActivateWindow(intptr_t Window) = 0;
};

// The window the automation and the command line set up (nullptr: none).
IAutomationWindow*& AutomationWindow();

class TAutomationServer : public QObject, public IVantoClient, public QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kavrel.Vantorique")

 public:
  explicit TAutomationServer(QDBusConnection Bus, QObject* Parent = nullptr);
  ~TAutomationServer() override;

  QDBusConnection& Bus() { return bus_; }
  // Exports the factory and asks for the service name; false when the bus
  // refused the object path (the name may be owned by another instance).
  bool Start();
  void SetVanto(TDMVanto* Vanto);
  TDMVanto* Vanto() const { return vanto_; }

  // A version-4 object for the running-object item (Item: "Vantorique:" and
  // the argument); false when the name cannot be had.
  bool RegisterRunningObject(const std::u16string& Item);
  // Runs when the registered object is released (default: the program quits
  // with exit code 0).
  std::function<void()> OnRunningObjectReleased;

  // IVantoClient
  bool CheckClientFlavor(const TVantoAction& Action) override;
  void SendActionToClient(const TVantoAction& Action, bool RegexOnly) override;

  // The objects alive, and the client references (at most one set).
  int ObjectCount() const { return static_cast<int>(objects_.size()); }
  TVantoriqueIntf* Object(const QString& Path) const;
  TVantoriqueIntf* RegexClient() const { return regex_client_; }
  TVantoriqueIntf* ActionClient() const { return action_client_; }
  void SetRegexClient(TVantoriqueIntf* Object);
  void SetActionClient(TVantoriqueIntf* Object);
  void Release(TVantoriqueIntf* Object);

 public slots:
  QDBusObjectPath CreateObject(uint Version);

 private:
  TVantoriqueIntf* NewObject(int32_t Version, const QString& Path, const QString& Owner);
  void ClientLeft(const QString& Service);

  QDBusConnection bus_;
  TDMVanto* vanto_ = nullptr;
  std::map<QString, std::unique_ptr<TVantoriqueIntf>> objects_;
  TVantoriqueIntf* regex_client_ = nullptr;
  TVantoriqueIntf* action_client_ = nullptr;
  TVantoriqueIntf* running_object_ = nullptr;
  QString running_name_;
  uint32_t next_object_ = 1;
  QDBusServiceWatcher* watcher_ = nullptr;
};

// The process's server (nullptr until the program made one).
TAutomationServer*& AutomationServer();

// One automation object. Every method runs on the main thread; a failure
// answers the D-Bus error "org.freedesktop.DBus.Error.Failed" with the
// error's message.
class TVantoriqueIntf : public QObject, public QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kavrel.Vantorique.Intf")

 public:
  TVantoriqueIntf(TAutomationServer& Server, int32_t Version, QString Path, QString Owner);
  ~TVantoriqueIntf() override;

  int32_t Version() const { return version_; }
  const QString& Path() const { return path_; }
  const QString& Owner() const { return owner_; }

  // The state a client leaves behind (tests read it).
  uint32_t ClientStringType = 0;
  int32_t ClientActionVersion = 1;
  int32_t ClientProductVersion = 450;
  TStringStyle ClientStringStyle = ssAsIs;
  TVantoFlavor ClientPreset;
  bool ClientFreeSpacing = false;
  bool ConvertOnSend = false;
  bool KeepClientSpacing = false;
  std::u16string FirstPresetId;
  std::u16string SecondPresetId;
  QString SinkClient;  // the bus name that called Advise
  QString CallbackService;
  QString CallbackPath;

  void FireFinishRegex(const TVantoAction& Action);
  void FireFinishAction(const TVantoAction& Action);
  bool ClientKnowsFlavor(const TVantoFlavor& Preset) const;
  QVariantList ActionToArray3(const TVantoAction& Action) const;
  QVariantList ActionToArray4(const TVantoAction& Action) const;
  void ReadActionArray3(const QVariantList& Array, TVantoAction& Action);
  void ReadActionArray4(const QVariantList& Array, TVantoAction& Action);

 public slots:
  // Version 1
  void IndicateApp(const QString& AppName, uint Wnd);
  void InitRegex(const QString& Regex, uint StringType);
  void InitAction(const QVariantList& Action);
  bool CheckActionVersion(uint Version);
  uint GetWindowHandle();
  // Version 3
  void SetTestString(const QString& Subject);
  void SetTestFile(const QString& FileName);
  void DebugAtPos(uint CharPos);
  void DebugAfterPos(uint CharPos);
  void DebugAll();
  void AllowOptions(const QVariantList& Options);
  void RegisterCallback(const QString& Service, const QDBusObjectPath& Path);
  // Version 4
  void SetTestStringEx(const QString& Subject, const QVariantList& Options);
  void SetTestFileEx(const QString& FileName, const QVariantList& Options);
  void Convert(const QVariantList& Options, bool Show, bool ConvertBeforeSend);
  // The event sink and the last reference.
  void Advise();
  void Unadvise();
  void Release();

 signals:
  void FinishRegex(const QString& Regex, uint StringType);
  void FinishAction(const QVariantList& Action);

 private:
  template <typename Fn>
  void Guard(Fn Body);
  void Need(int32_t MinVersion);
  TDMVanto& Vanto();
  void SetRegexFromClient(TVantoAction& Action, const std::u16string& Text, uint32_t StringType);
  void SetReplaceFromClient(TVantoAction& Action, const std::u16string& Text, uint32_t StringType);
  std::u16string RegexForClient(const TVantoAction& Action) const;
  std::u16string ReplaceForClient(const TVantoAction& Action) const;
  void ApplyAllowedOptions();
  void DebugFrom(uint32_t CharPos, const char16_t* Command);
  void SendToClient(const char* Name, const QVariantList& Arguments);

  TAutomationServer& server_;
  int32_t version_;
  QString path_;
  QString owner_;
};

}  // namespace vtq
