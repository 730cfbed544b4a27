#pragma once
// The Create panel's regex-generator commands: generate a new regex,
// regenerate the last one, generate a part to insert. The generator is
// reached on the session bus, in this order: started beside a portable
// installation and found under its running-object name (every call on the
// interface "com.kavrel.Marvisquel" of that name), the second interface
// "com.kavrel.Marvisquel.Intf2" of the service "com.kavrel.Marvisquel", the
// first interface "com.kavrel.Marvisquel.Intf"; otherwise the generator's
// information dialog is shown. The finished regex comes back through the
// callback object or the signal FinishRegex (regex, replacement, options,
// settings).
#include <QDBusConnection>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/marvisquel_link.h"
#include "flavors/flavor_catalogue.h"
#include "regex/regex_options.h"

class QAction;

namespace vtq {

class TDMCreate;
class TDMVanto;

inline constexpr char kMarvisquelService[] = "com.kavrel.Marvisquel";
inline constexpr char kMarvisquelIntf[] = "com.kavrel.Marvisquel.Intf";
inline constexpr char kMarvisquelIntf2[] = "com.kavrel.Marvisquel.Intf2";

// The four option values sent to the generator (dot-all, case-insensitive,
// multi-line, free-spacing): for an insertion 2 for an option that is on,
// else 0; otherwise by the flavor's rules 0 (not offered), 1 (on by a mode
// modifier too) or 2.
std::vector<int32_t> MarvisquelOptions(TRegexFlavor Flavor, const TRegexOptions& Options, bool Insertion);

class TMarvisquelCommands : public QObject {
  Q_OBJECT

 public:
  // Made as a child of Create; its actions are its own children.
  TMarvisquelCommands(TDMCreate& Create, TDMVanto& Vanto);
  ~TMarvisquelCommands() override;

  QAction* ActionNew() const { return new_; }
  QAction* ActionEdit() const { return edit_; }
  QAction* ActionInsert() const { return insert_; }

  // 0 until connected; negative for the object found by its running-object
  // name, 1 for the first interface, 200..299 for the second.
  int32_t MarvisquelLevel = 0;
  QString MarvisquelObject;  // the bus name of the object found by name
  std::u16string LastMarvisquelSettings;
  std::u16string LastInsertSettings;
  std::u16string LastSample;
  bool InsertMode = false;

  // The bus, the launch of ConnectMarvisquel and the folder it looks in,
  // the information dialog and the handle of the main window; tests set them.
  QDBusConnection Bus;
  TMarvisquelLaunch Launch;
  QString ProgramFolder;
  std::function<void()> ShowInformation;
  std::function<uint32_t()> MainWindowHandle;
  // Calls wait this long for their answer.
  int CallTimeoutMs = 25000;

  void ActionMarvisquelExecute(QAction* Sender);

 public slots:
  void MarvisquelIntfFinishRegex(const QString& Regex, const QString& Replacement, const QVariantList& Options,
                                 const QString& Settings);

 private:
  bool Connect();
  // One call on the connected object; a failure raises with its message.
  QVariantList Call(const char* Method, const QVariantList& Args);
  QVariantList CallOn(const QString& Service, const char* Interface, const char* Method, const QVariantList& Args);
  int32_t CheckVersions(const QString& Service, const char* Interface);
  void Refresh();

  TDMCreate& create_;
  TDMVanto& vanto_;
  QAction* new_ = nullptr;
  QAction* edit_ = nullptr;
  QAction* insert_ = nullptr;
  std::unique_ptr<TMarvisquelCallback> callback_;
};

}  // namespace vtq
