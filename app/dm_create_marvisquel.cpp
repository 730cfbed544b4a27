/*
 * Drives an external regex generator over D-Bus and takes its finished regex back into the current
 * action. ActionMarvisquelExecute connects on first use, then sends options, formula settings and
 * a sample in a fixed order; the answer comes later, by callback object or bus signal, to
 * MarvisquelIntfFinishRegex. MarvisquelLevel, set by Connect, selects the interface, the method
 * names and how much of the answer is read. InsertMode and the remembered settings carry state
 * from a command to its answer and on to the next command.
 */
#include "app/dm_create_marvisquel.h"

#include <QAction>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "app/automation_server.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "data/test_scopes.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_options.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format.h"
#include "settings/prefs_base.h"
#include "shell/dm_platform.h"
#include "shell/product_ads.h"
#include "text/encodings.h"

namespace vtq {

namespace {

constexpr char16_t kActionNewCaption[] = u"用 Marvisquel 生成正则表达式(&N)...";
constexpr char16_t kActionEditCaption[] = u"在 Marvisquel 中重新生成(&E)...";
constexpr char16_t kActionInsertCaption[] = u"插入 Marvisquel 生成的部分(&I)...";
constexpr char16_t kMarvisquelTooOld[] =
    u"您正在使用旧版本的不支持 %s 使用的正则表达式风味的 Marvisquel。请升级到最新版本的 Marvisquel 或 Vantorique "
    u"所支持的您的 Marvisquel 版本中选择一个应用程序。";
// Marvisquel sends this as the replacement when it has none.
constexpr char16_t kNoReplacement[] = {u'\0', u'\0'};

QString ToQ(const std::u16string& Text) { return QString::fromStdU16String(Text); }

// Wraps each item in its own D-Bus variant, so that numbers and texts can travel in the same kind
// of array. Callers wrap the finished list once more when the method takes a variant argument.
QVariantList BusArray(const QVariantList& Items) {
  QVariantList out;
  for (const QVariant& item : Items) out.append(QVariant::fromValue(QDBusVariant(item)));
  return out;
}

}  // namespace

// The order of the four values matters: MarvisquelIntfFinishRegex reads its first four flags in
// the same order. Only an insertion looks at Options; otherwise the values depend on Flavor alone.
std::vector<int32_t> MarvisquelOptions(TRegexFlavor Flavor, const TRegexOptions& Options, bool Insertion) {
  if (Insertion)
    return {Options.DotAll ? 2 : 0, Options.CaseInsensitive ? 2 : 0, Options.MultiLine ? 2 : 0,
            Options.FreeSpacing ? 2 : 0};
  const TAspectSet0& aspects = RegexFlavorAspects0[Flavor];
  // Without First the result is 0, with both aspects 1, with First alone 2. A flavor having
  // aspects 6, 0 and 1 but not 7, 9 or 3 therefore yields 2, 1, 0, 0.
  const auto pair = [&aspects](int First, int Second) {
    return !aspects.Contains(First) ? 0 : aspects.Contains(Second) ? 1 : 2;
  };
  return {pair(6, 7), pair(0, 1), pair(9, 10), pair(3, 4)};
}

// Launch, ProgramFolder, ShowInformation and MainWindowHandle get their defaults here but are
// first read by Connect, so they can still be replaced between construction and the first command.
TMarvisquelCommands::TMarvisquelCommands(TDMCreate& Create, TDMVanto& Vanto)
    : QObject(&Create), Bus(QDBusConnection::sessionBus()), create_(Create), vanto_(Vanto) {
  setObjectName(QStringLiteral("MarvisquelCommands"));
  Launch = DefaultMarvisquelLaunch();
  ProgramFolder = ToQ(vtq::ProgramFolder());
  // Through the main window's hook, which gives the dialog the product web
  // address of the settings.
  ShowInformation = [] { ShowMarvisquelAd(); };
  // The window is looked up at each call rather than now, so it may appear after this object is
  // made; 0 stands for no window.
  MainWindowHandle = [] {
    IAutomationWindow* window = AutomationWindow();
    return window ? window->ClientWindowHandle() : 0u;
  };
  auto make = [this](const char* Name, const char16_t* Caption) {
    auto* action = new QAction(QString::fromUtf16(Caption), this);
    action->setObjectName(QString::fromLatin1(Name));
    // The action hands itself over as Sender, which is how ActionMarvisquelExecute tells the three
    // commands apart.
    connect(action, &QAction::triggered, this, [this, action] { ActionMarvisquelExecute(action); });
    return action;
  };
  new_ = make("ActionMarvisquelNew", kActionNewCaption);
  edit_ = make("ActionMarvisquelEdit", kActionEditCaption);
  insert_ = make("ActionMarvisquelInsert", kActionInsertCaption);
  Refresh();
}

// callback_ is set only by the first route of Connect. The path is unregistered while the callback
// object still exists, because members are destroyed after this body has run.
TMarvisquelCommands::~TMarvisquelCommands() {
  if (callback_) Bus.unregisterObject(QString::fromLatin1(kMarvisquelCallbackPath));
}

// Regenerating needs the settings of an earlier finished regex, so the command stays off until
// there are some.
void TMarvisquelCommands::Refresh() { edit_->setEnabled(!LastMarvisquelSettings.empty()); }

// Blocks its caller but not the program: other events, including user input and calls from the
// bus, are handled before it returns. Code that uses it must expect state to change during the
// call.
QVariantList TMarvisquelCommands::CallOn(const QString& Service, const char* Interface, const char* Method,
                                         const QVariantList& Args) {
  QDBusMessage call = QDBusMessage::createMethodCall(Service, QString::fromLatin1(kMarvisquelObjectPath),
                                                     QString::fromLatin1(Interface), QString::fromLatin1(Method));
  call.setArguments(Args);
  // The answer is awaited with the program's events running, so that a
  // generator calling back meanwhile is served.
  QDBusPendingCall pending = Bus.asyncCall(call, CallTimeoutMs);
  // One second longer than the timeout given to the bus, so that normally the bus ends the call
  // first with its own error. With 25000 ms for the call, the loop gives up after 26000 ms.
  QDeadlineTimer deadline(CallTimeoutMs + 1000);
  while (!pending.isFinished() && !deadline.hasExpired()) {
    // Runs the event loop in slices of about 5 ms and looks at the pending call after each, so an
    // answer is noticed soon after it arrives.
    QEventLoop wait;
    QTimer::singleShot(5, &wait, &QEventLoop::quit);
    wait.exec();
  }
  if (!pending.isFinished()) throw Exception(u"Marvisquel does not answer.");
  const QDBusMessage reply = pending.reply();
  // An error reply becomes an exception with the bus message as text; Connect uses that to try the
  // next route, ActionMarvisquelExecute to show it.
  if (reply.type() == QDBusMessage::ErrorMessage) throw Exception(reply.errorMessage().toStdU16String());
  return reply.arguments();
}

QVariantList TMarvisquelCommands::Call(const char* Method, const QVariantList& Args) {
  // A negative level means the object found by name, which has its own service name and one
  // interface for old and new methods alike. A positive level means the well-known service, with
  // level 1 on the first interface and higher ones on the second.
  if (MarvisquelLevel < 0) return CallOn(MarvisquelObject, kMarvisquelInterface, Method, Args);
  return CallOn(QString::fromLatin1(kMarvisquelService), MarvisquelLevel == 1 ? kMarvisquelIntf : kMarvisquelIntf2,
                Method, Args);
}

// Offers the client versions in list order and returns the level of the first one accepted, so an
// earlier entry in kClientVersions takes precedence. An empty answer counts as a refusal; 0 means
// that none was accepted.
int32_t TMarvisquelCommands::CheckVersions(const QString& Service, const char* Interface) {
  for (int32_t version : kClientVersions) {
    const int32_t level = VersionToMarvisquelLevel(version);
    const QVariantList answer =
        CallOn(Service, Interface, "CheckVersion", {QVariant::fromValue(QDBusVariant(QVariant(level)))});
    if (!answer.isEmpty() && PlainBusValue(answer.front()).toBool()) return level;
  }
  return 0;
}

// Tries the routes in turn and leaves MarvisquelLevel nonzero exactly when it returns true. On
// failure the level stays 0, so the next command tries everything again.
bool TMarvisquelCommands::Connect() {
  const uint32_t handle = MainWindowHandle ? MainWindowHandle() : 0;
  // 1. Started beside the program and found by its running-object name.
  QString service;
  std::unique_ptr<TMarvisquelCallback> callback;
  if (ConnectMarvisquel(Bus, ProgramFolder, Launch, service, callback)) {
    callback_ = std::move(callback);
    // The callback object is kept in callback_ before its handler is set, since it has to live as
    // long as answers may arrive.
    callback_->OnFinishRegex = [this](const QString& R, const QString& P, const QVariantList& O, const QString& S) {
      MarvisquelIntfFinishRegex(R, P, O, S);
    };
    MarvisquelObject = service;
    try {
      CallOn(service, kMarvisquelInterface, "IndicateApp",
             {QStringLiteral("Vantorique"), QVariant::fromValue(static_cast<qlonglong>(handle))});
      const int32_t level = CheckVersions(service, kMarvisquelInterface);
      // The sign marks the route and the size the level: an accepted level of 210 is stored as
      // -210, and no accepted version as -200.
      MarvisquelLevel = level ? -level : -200;
    } catch (const Exception&) {
      // The object exists but failed one of these calls, so it is treated as level 1, where the
      // older method names are used. It still counts as connected.
      MarvisquelLevel = -1;
    }
    return true;
  }
  // 2. The second interface, 3. the first one.
  const QString name = QString::fromLatin1(kMarvisquelService);
  for (const char* interface : {kMarvisquelIntf2, kMarvisquelIntf}) {
    // A failure at any step here moves on to the next interface, so the newer one is preferred and
    // the older one is the fallback.
    try {
      CallOn(name, interface, "IndicateApp", {QStringLiteral("Vantorique"), handle});
      // Comparing pointers is enough, because the loop variable holds the address of one of these
      // same two arrays.
      if (interface == kMarvisquelIntf2) {
        const int32_t level = CheckVersions(name, interface);
        MarvisquelLevel = level ? level : 200;
      } else {
        MarvisquelLevel = 1;
      }
      // On this route the answer comes as a signal. The SLOT text must match the slot's signature,
      // which is checked at run time and not by the compiler.
      Bus.connect(name, QString::fromLatin1(kMarvisquelObjectPath), QString::fromLatin1(interface),
                  QStringLiteral("FinishRegex"), this,
                  SLOT(MarvisquelIntfFinishRegex(QString, QString, QVariantList, QString)));
      return true;
    } catch (const Exception&) {
    }
  }
  // 4. No generator to be had.
  if (ShowInformation) ShowInformation();
  return false;
}

// Runs one of the three commands. Failures of the calls raise and end in the single handler at the
// bottom, so a step can rely on the earlier ones having succeeded.
void TMarvisquelCommands::ActionMarvisquelExecute(QAction* Sender) {
  try {
    // The connection is made once and kept; later commands reuse the level.
    if (MarvisquelLevel == 0 && !Connect()) return;
    const TVantoAction& action = vanto_.CurrentAction();
    const TVantoFlavor& preset = action.Flavor;
    // From here on only the size of the level counts; Call looks at the sign itself.
    const int32_t level = MarvisquelLevel < 0 ? -MarvisquelLevel : MarvisquelLevel;
    // The version of the flavors the preset uses decides what the generator must know.
    const bool too_old = (level > 199 && level < VersionToMarvisquelLevel(preset.RequiredVersion())) ||
                         (level == 1 && (!*RegexFlavorMarvisquelIDs[preset.RegexFlavor] ||
                                         (action.Purpose == rpReplace &&
                                          !*RegexReplaceFlavorMarvisquelIDs[preset.ReplaceFlavor])));
    if (too_old) {
      if (IAutomationWindow* window = AutomationWindow()) window->ShowError(Format(kMarvisquelTooOld, {preset.Caption}));
      return;
    }
    std::u16string settings;
    // Cleared for each command, so that an insertion whose answer never came does not affect the
    // next answer.
    InsertMode = false;
    if (Sender == edit_) {
      settings = LastMarvisquelSettings;
    } else if (Sender == insert_) {
      settings = LastInsertSettings;
      // Inserting into an empty regex is finished like a new one: the answer replaces the regex
      // and its settings go to LastMarvisquelSettings.
      InsertMode = !action.Regex.empty();
    }
    // The sample: the test file when it is saved as shown, else the text.
    TKVFileEditorControl* subject = vanto_.MainWindow() ? vanto_.MainWindow()->TestSubjectControl() : nullptr;
    TKVEditorFile* file = subject ? subject->File() : nullptr;
    // The generator gets only the file's name, so the file on disk must hold what the editor
    // shows. Unsaved changes or a missing file make the text itself the sample.
    const bool use_file = file && !file->FileName.empty() && !file->Modified && FileExists(file->FileName);
    const QString encoding = file ? ToQ(std::u16string(EncodingIdentifiers[file->Encoding])) : QStringLiteral("utf16le");
    const QString scope = ToQ(TestScopeIds[vanto_.TestScope()]);
    // Stays "mixed" for a sample sent as text, for line scope, for the hex view and for any style
    // other than the three below.
    QString breaks = QStringLiteral("mixed");
    if (use_file && vanto_.TestScope() != tsLine && subject && !subject->GetHexEditor()) {
      if (vanto_.AutoLineBreaks()) {
        breaks = QStringLiteral("auto");
      } else if (TKVEditorText* text = subject->TextEditor()) {
        const TKVEditorLineBreakStyle style = text->GetLineBreakStyle();
        if (style == lbCRLF) breaks = QStringLiteral("crlf");
        if (style == lbLF) breaks = QStringLiteral("lf");
        if (style == lbCR) breaks = QStringLiteral("cr");
      }
    }
    const std::u16string sample = use_file ? file->FileName : file ? file->GetAllText() : std::u16string();
    QVariantList options;
    for (int32_t value : MarvisquelOptions(preset.RegexFlavor, *action.Options, Sender == insert_))
      options.append(value);
    // A preset without replacement borrows the first replacement flavor valid for its regex
    // flavor, or value 0 when there is none. Only the older SetOptions call uses it.
    const TRegexReplaceFlavor replace =
        preset.HasReplace ? preset.ReplaceFlavor
        : ValidReplaceFlavors(preset.RegexFlavor) ? ListIndexToReplaceFlavor(preset.RegexFlavor, 0)
                                                  : TRegexReplaceFlavor(0);
    // A fresh formula gets its sample each time. With remembered settings it is sent only when it
    // differs from the last one, which for a saved file means a different file name.
    const bool send_samples = settings.empty() || sample != LastSample;
    const QString name = ToQ(sample);
    const QString short_name = QFileInfo(name).fileName();
    if (level >= 200) {
      // Options go first, then the formula, then the samples. This call carries the version that
      // matches the level, where the older SetOptions names the flavors.
      Call("SetOptions2", {QStringLiteral("asis"), QVariant::fromValue(QDBusVariant(MarvisquelLevelToVersion(level))),
                           QVariant::fromValue(QDBusVariant(QVariant(BusArray(options))))});
      Call("InitFormula", {ToQ(settings)});
      if (send_samples) {
        Call("ClearSamples", {});
        if (use_file)
          Call("AddSampleFile2",
               {short_name, name, QVariant::fromValue(QDBusVariant(QVariant(BusArray({encoding, scope, breaks}))))});
        else
          Call("AddSampleString2",
               {QStringLiteral("Vantorique"), name,
                QVariant::fromValue(QDBusVariant(QVariant(BusArray({QStringLiteral("asis"), encoding, scope,
                                                                    QStringLiteral("mixed")}))))});
        // Recorded only after the calls went through; had one raised, the next command would send
        // the sample again.
        LastSample = sample;
      }
    } else {
      Call("SetOptions", {QStringLiteral("asis"), ToQ(RegexFlavorMarvisquelIDs[preset.RegexFlavor]),
                          ToQ(RegexReplaceFlavorMarvisquelIDs[replace]),
                          QVariant::fromValue(QDBusVariant(QVariant(BusArray(options))))});
      Call("InitFormula", {ToQ(settings)});
      if (send_samples) {
        Call("ClearSamples", {});
        if (use_file)
          Call("AddSampleFile", {short_name, name});
        else
          Call("AddSampleString", {QStringLiteral("Vantorique"), name});
        LastSample = sample;
      }
    }
    // The generator brings its window up itself; the handle is not needed.
    Call("GetWindowHandle", {});
  } catch (const Exception& E) {
    if (IAutomationWindow* window = AutomationWindow()) window->ShowError(E.Message());
  }
}

void TMarvisquelCommands::MarvisquelIntfFinishRegex(const QString& Regex, const QString& Replacement,
                                                    const QVariantList& RawOptions, const QString& Settings) {
  // An empty regex changes nothing, not even the remembered settings.
  if (Regex.isEmpty()) return;
  const std::u16string regex = Regex.toStdU16String();
  const std::u16string replacement = Replacement.toStdU16String();
  // The explicit length of 1 is needed because the marker is a NUL character; without it the
  // string would end before it and be empty.
  const bool no_replacement = replacement.empty() || replacement == std::u16string(kNoReplacement, 1);
  // InsertMode was set when the command was sent. This path puts the parts in as tokens and leaves
  // the action's options and LastMarvisquelSettings alone.
  if (InsertMode) {
    LastInsertSettings = Settings.toStdU16String();
    create_.SetupGenerator(create_.ContextToken);
    if (TRegexGenerator* generator = create_.Generator()) {
      generator->Clear();
      if (generator->Output) generator->Output->AppendString(regex);
      create_.InsertRegexToken(u"Marvisquel");
    }
    if (!no_replacement)
      if (TRegexReplaceGenerator* generator = create_.ReplaceGenerator()) {
        generator->Clear();
        generator->WriteText(replacement);
        create_.InsertReplaceToken(u"Marvisquel");
      }
    return;
  }
  LastMarvisquelSettings = Settings.toStdU16String();
  // The settings just stored may be the first, which switches the regenerate command on.
  Refresh();
  TVantoAction& action = vanto_.CurrentActionRef();
  action.Regex = regex;
  // Unlike the insertion above, an empty replacement is taken over here and clears the old one;
  // only the marker leaves it as it was.
  if (replacement != std::u16string(kNoReplacement, 1)) action.Replace = replacement;
  const QVariantList o = PlainBusValue(QVariant(RawOptions)).toList();
  // An option the generator did not send reads as false, so a short list is accepted but switches
  // the remaining flags off.
  const auto flag = [&o](int Index) { return Index < o.size() && PlainBusValue(o[Index]).toBool(); };
  // Works on a copy, so that SetOptions receives the finished set in one step and options not
  // named here keep their values.
  TRegexOptionsFlavored options = *action.Options;
  options.DotAll = flag(0);
  options.CaseInsensitive = flag(1);
  options.MultiLine = flag(2);
  options.FreeSpacing = flag(3);
  const int32_t level = MarvisquelLevel < 0 ? -MarvisquelLevel : MarvisquelLevel;
  if (level >= 200) {
    try {
      // A name that cannot be read raises, and the previous line break setting then stays.
      if (o.size() > 4) options.MultiLineBreaks = MultiLineBreaksFromName(PlainBusValue(o[4]).toString().toStdU16String());
    } catch (const Exception&) {
    }
    options.ExplicitCapture = flag(5);
    options.NamedDuplicates = flag(6);
    options.Ungreedy = flag(7);
    options.SkipZeroLength = flag(8);
  }
  action.SetOptions(options);
  if (level >= 200 && action.Flavor.HasSplit && o.size() > 9) {
    const QVariant limit = PlainBusValue(o[9]);
    // No value and an empty list both stand for no limit; anything else is read as a number.
    const bool null = !limit.isValid() || (limit.typeId() == QMetaType::QVariantList && limit.toList().isEmpty());
    action.SetSplitLimit(null ? SplitNoLimit : limit.toInt());
    action.SetSplitCapture(flag(10));
    action.SetSplitEmpty(flag(11));
  }
  if (vanto_.MainWindow()) vanto_.MainWindow()->ShowAction();
}

}  // namespace vtq
