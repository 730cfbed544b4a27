// The automation server on a private bus, driven by gdbus as an outside
// client; the caller set-up of the command line; the names and texts the
// automation uses.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "app/automation_server.h"
#include "filesearch/ui/frame_grep.h"
#include "app/command_line.h"
#include "app/program_globals.h"
#include "editor/controls/editor_control_qt.h"
#include "buffer/file_store.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/private_bus.h"

namespace vtq {
namespace {

// What the automation asked of the window.
struct TFakeWindow : IAutomationWindow {
  // Starts as the bare program name, so a row that expects an untouched caption passes only when
  // nobody called SetCaption() with a caller.
  std::u16string Caption = u"Vantorique";
  std::u16string SendHint;
  // All three start visible. A row that expects false therefore shows that a call hid the item,
  // while the "-rot" row expects these starting values unchanged.
  bool SendVisible = true, ButtonVisible = true, MenuVisible = true;
  std::u16string HistoryCaption;
  // A count and not a flag, so that a test can require exactly one request to show the window.
  int Shown = 0;
  std::vector<std::u16string> Errors;
  // Keeps the argument of each call, which tells "no update" (empty) from "one update with false".
  std::vector<bool> ConvertUpdates;
  void SetCaption(const std::u16string& Text) override { Caption = Text; }
  void SetSendHint(const std::u16string& Hint) override { SendHint = Hint; }
  void SetSendVisible(bool Visible) override { SendVisible = Visible; }
  void SetMarvisquelButtonVisible(bool Visible) override { ButtonVisible = Visible; }
  void SetMarvisquelMenuVisible(bool Visible) override { MenuVisible = Visible; }
  void SetGREPSendsBack(bool SendsBack) override { GREPSendsBack = SendsBack; }
  bool GREPSendsBack = false;
  void SetHistoryCaption(const std::u16string& Text) override { HistoryCaption = Text; }
  void ShowForClient() override { ++Shown; }
  // A fixed handle that the test can find again in what gdbus prints: "(uint32 77,)".
  uint32_t ClientWindowHandle() override { return 77; }
  void UpdateConvert(bool Show) override { ConvertUpdates.push_back(Show); }
  bool ConvertStripComments() const override { return false; }
  void ShowError(const std::u16string& Message) override { Errors.push_back(Message); }
  // Ignored here; the handle given to IndicateApp is checked in CommandLine().CmdActivateWindow
  // instead.
  void ActivateWindow(intptr_t) override {}
};

TEST(AutomationNames, RunningObjectNamesStringTypesAndKnownCallers) {
  // A character outside the letters and digits becomes an underscore and two lower-case hex digits
  // for each of its UTF-8 bytes: ':' gives _3a and 'é' gives _c3_a9. D-Bus allows 255 bytes in a
  // name. The prefix "com.kavrel.Rot." takes 15 and "Vantorique_3a" 13, so 227 more just fit, and
  // with 228 the answer is the empty string.
  const struct {
    std::u16string Item;
    std::string Name;
  } names[] = {{u"Marvisquel:-5", "com.kavrel.Rot.Marvisquel_3a_2d5"},
               {u"Vantorique:ab.c", "com.kavrel.Rot.Vantorique_3aab_2ec"},
               {u"Vantorique:é", "com.kavrel.Rot.Vantorique_3a_c3_a9"},
               {u"Vantorique:" + std::u16string(227, u'x'), "com.kavrel.Rot.Vantorique_3a" + std::string(227, 'x')},
               {u"Vantorique:" + std::u16string(228, u'x'), ""}};
  for (const auto& n : names) EXPECT_EQ(RotBusName(n.Item), n.Name);

  // Numbers without a style of their own, here 26 and 99, give the same as 0: the text is taken as
  // it stands.
  const std::pair<uint32_t, TStringStyle> types[] = {{0, ssAsIs},  {1, ssC},          {2, ssDelphi},
                                                     {23, ssCWide}, {25, ssCpp11WideRaw}, {26, ssAsIs},
                                                     {99, ssAsIs}};
  for (auto [number, style] : types) EXPECT_EQ(StringTypeStyle(number), style) << number;

  // The known names are found inside longer ones, as in "My Pagrune Pro". A caller that is not
  // recognised gets an empty first preset, yet its second one is still bnq4.
  const struct {
    std::u16string App, First, Second;
  } apps[] = {{u"My Pagrune Pro", u"pgn5", u"pgn6"}, {u"KAVREL editor", u"pgn5", u"pgn6"},
              {u"Snivrel 2", u"snv2", u"snv2"},      {u"Brontavel 4", u"bnq2", u"bnq4"},
              {u"brontavel", u"", u"bnq4"},          {u"Other", u"", u"bnq4"}};
  for (const auto& a : apps) {
    // Neither "?" is a possible answer, so the comparison also fails if the function leaves an
    // argument unwritten, even where an empty string is expected.
    std::u16string first = u"?", second = u"?";
    KnownAppPresetIds(a.App, first, second);
    EXPECT_EQ(first, a.First);
    EXPECT_EQ(second, a.Second);
  }
  EXPECT_EQ(CallerCaption(u"Foo"), u"Vantorique - Foo 编写正则表达式");
  EXPECT_EQ(CallerSendHint(u"Foo"), u"发送到 Foo 的正则表达式并关闭 Vantorique");
  // The refused flavor's caption is put into the text unchanged, version number included.
  const std::u16string refused = FlavorRefusedMessage(u"Perl 5.30");
  EXPECT_EQ(refused,
            u"您正在编辑的正则表达式的应用程序不支持 Perl 5.30 正则表达式风味。请选择另一种风格或升级您调用从 Vantorique "
            u"到 Vantorique 4.5.0 在支持所有正则表达式口味较新版本的应用程序︰ s。");
}

// Runs the caller set-up without a bus. The command line and the window pointer are global, so
// each test starts from a fresh command line and points the window at the fake.
class CallerSetupTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    CommandLine() = TCommandLine();
    AutomationWindow() = &window;
  }
  void TearDown() override {
    // The fake is a member of this fixture; the global pointer must not outlive it.
    AutomationWindow() = nullptr;
    CommandLine() = TCommandLine();
  }
  TFakeWindow window;
};

TEST_F(CallerSetupTest, RegisterRunningObjectSetsUpTheSendCommandForTheCaller) {
  // Each row gives the arguments and the state they must leave behind. The button and the menu of
  // the generator are opposites once the set-up has run: the caller Marvisquel gets the button,
  // other callers and a plain start get the menu. A caller without a name still gets the Send
  // command, with a general hint.
  const struct {
    QStringList Args;
    std::u16string Caption, Hint;
    bool SendVisible, ButtonVisible, MenuVisible, Waiting;
  } cases[] = {
      {{"-appname", "Foo"}, u"Vantorique - Foo 编写正则表达式", u"发送到 Foo 的正则表达式并关闭 Vantorique", true, false, true,
       true},
      {{"-appname", "Marvisquel"}, u"Vantorique - Marvisquel 编写正则表达式",
       u"发送到 Marvisquel 的正则表达式并关闭 Vantorique", true, true, false, true},
      {{"-putonclipboard"}, u"Vantorique", u"发送正则表达式的应用程序开始 Vantorique，并关闭 Vantorique", true, false, true,
       true},
      {{}, u"Vantorique", u"", false, false, true, false},
      // No server: the name is not registered, and nothing else changes.
      {{"-rot", "x", "-appname", "Foo"}, u"Vantorique", u"", true, true, true, false},
  };
  for (const auto& c : cases) {
    // Assigning a new value keeps the address of the fake, so AutomationWindow() stays valid while
    // the traces of the row before are wiped.
    window = TFakeWindow();
    CommandLine() = TCommandLine();
    // The order matters: RegisterRunningObject() takes no arguments and works from what parsing
    // left in CommandLine().
    ParseCommandLineArgs(c.Args);
    RegisterRunningObject();
    // Names the row in a failure message, as all rows share the checks below.
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    EXPECT_EQ(window.Caption, c.Caption);
    EXPECT_EQ(window.SendHint, c.Hint);
    EXPECT_EQ(window.SendVisible, c.SendVisible);
    EXPECT_EQ(window.ButtonVisible, c.ButtonVisible);
    EXPECT_EQ(window.MenuVisible, c.MenuVisible);
    EXPECT_EQ(CommandLine().ClientWaiting, c.Waiting);
  }
}

// The client side of a test: hears the events and takes the callbacks.
class TBusListener : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kavrel.Vantorique.CallBack")

 public:
  // What arrived, in order of arrival. The prefix "callback:" or "event:" tells by which of the
  // two ways it came.
  std::vector<QString> Heard;
  // The arrays of both FinishAction ways, already unpacked, in the order they arrived.
  std::vector<QVariantList> Actions;

 public slots:
  // Reached as a method call from the server, once the listener is exported on the client
  // connection and its path was given to RegisterCallback.
  void FinishRegex(const QString& Regex, uint StringType) {
    Heard.push_back(QStringLiteral("callback:%1:%2").arg(Regex).arg(StringType));
  }
  void FinishAction(const QVariantList& Action) {
    Heard.push_back(QStringLiteral("callback:action"));
    Actions.push_back(PlainBusValue(Action).toList());
  }
  // Reached by the signal that Advise() connects, not by a call; the arguments are those of the
  // callback.
  void EventFinishRegex(const QString& Regex, uint StringType) {
    Heard.push_back(QStringLiteral("event:%1:%2").arg(Regex).arg(StringType));
  }
  // Takes the whole message, so Qt hands it over whatever the arguments are. A message without
  // arguments gives an empty list here and not a failure, because value(0) answers with an invalid
  // variant.
  void EventFinishAction(const QDBusMessage& Message) {
    Heard.push_back(QStringLiteral("event:action"));
    Actions.push_back(PlainBusValue(Message.arguments().value(0)).toList());
  }
};

struct TGdbusResult {
  // Stays -1 when gdbus does not start or has to be killed, so such a run is not mistaken for exit
  // code 0.
  int Code = -1;
  QString Out, Err;
};

// Three parties share the private bus: the server, a client connection that stays open for the
// test, and a short-lived gdbus process for each call. Server and client connection both live in
// the test's own thread, so waiting for an answer has to keep the event loop running.
class AutomationServerTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ASSERT_FALSE(BusAddress().isEmpty()) << "no private bus";
    CommandLine() = TCommandLine();
    // Qt keeps connections by name for the whole process, and asking for a name in use returns the
    // old connection. The counter gives each test a pair of its own.
    static int round = 0;
    ++round;
    server = std::make_unique<TAutomationServer>(
        QDBusConnection::connectToBus(BusAddress(), QStringLiteral("vtq_server_%1").arg(round)));
    ASSERT_TRUE(server->Start());
    server->SetVanto(&vanto());
    // Counts what would end the program, so that a test can check it and go on.
    server->OnRunningObjectReleased = [this] { ++quits; };
    AutomationServer() = server.get();
    AutomationWindow() = &window;
    // A modal box of a command (a debugger message) cannot hold the test.
    closer = new QTimer(&form());
    connect_closer();
    // Objects are created through this connection because a gdbus process leaves the bus after its
    // one call, and an object made for it would go too.
    client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(BusAddress(), QStringLiteral("vtq_client_%1").arg(round)));
    ASSERT_TRUE(client->isConnected());
  }
  void TearDown() override {
    // The globals are cleared before the server goes, so that nothing reaches a destroyed object
    // through them.
    AutomationWindow() = nullptr;
    AutomationServer() = nullptr;
    server.reset();
    // The test of a leaving client has already dropped the connection, hence the check. Destroying
    // the QDBusConnection alone would not close it, since Qt holds it under its name until
    // disconnectFromBus().
    if (client) QDBusConnection::disconnectFromBus(client->name());
    CommandLine() = TCommandLine();
  }
  // The unique name the bus gave the connection; with it the server can be called without owning a
  // well-known name.
  QString ServerName() { return server->Bus().baseService(); }
  void connect_closer() {
    QObject::connect(closer, &QTimer::timeout, [] {
      // With no modal window open the tick does nothing.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // The timer repeats, so several boxes one after another are closed too, each within about 300
    // ms.
    closer->start(300);
  }

  // One gdbus call on the object (or the factory); the event loop runs meanwhile.
  TGdbusResult Call(const QString& Path, const QString& Method, const QStringList& Args = {},
                    const QString& Dest = QString()) {
    QProcess gdbus;
    // An empty Dest means the server itself. The running-object test passes the escaped name
    // instead, which also proves that the name leads to the object.
    QStringList params = {"call", "--address", BusAddress(), "--dest", Dest.isEmpty() ? ServerName() : Dest,
                          "--object-path", Path, "--method", Method};
    params += Args;
    gdbus.start(QStringLiteral("gdbus"), params);
    TGdbusResult r;
    if (!gdbus.waitForStarted()) return r;
    // QTest::qWaitFor() handles events while it waits. A blocking waitForFinished() would stop the
    // server in this same thread from answering, and the call would run into its time limit.
    if (!QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000)) {
      gdbus.kill();
      // Waits for the killed process to be gone, as a QProcess should not be destroyed while its
      // process runs.
      gdbus.waitForFinished();
      return r;
    }
    r.Code = gdbus.exitCode();
    // Without the closing line break the answer can be compared exactly, for example with
    // "(true,)".
    r.Out = QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
    r.Err = QString::fromUtf8(gdbus.readAllStandardError()).trimmed();
    return r;
  }
  // Calls the object in `path`, that is the one created last; an earlier object is no longer
  // reached this way.
  TGdbusResult Method(const QString& Name, const QStringList& Args = {}) {
    return Call(path, QStringLiteral("com.kavrel.Vantorique.Intf.") + Name, Args);
  }
  // A new object of the version, made for the client connection (objects
  // live as long as their client); its path goes into `path`.
  TVantoriqueIntf* Create(int Version) {
    QDBusMessage create = QDBusMessage::createMethodCall(ServerName(), QStringLiteral("/com/kavrel/Vantorique"),
                                                         QStringLiteral("com.kavrel.Vantorique"),
                                                         QStringLiteral("CreateObject"));
    // The cast settles the D-Bus type of the argument: an int would be sent as a signed number and
    // not match an unsigned parameter.
    create << static_cast<uint>(Version);
    // Sent without blocking, since the server needs this thread's event loop to answer.
    QDBusPendingCall call = client->asyncCall(create);
    if (!QTest::qWaitFor([&] { return call.isFinished(); }, 10000)) return nullptr;
    const QList<QVariant> answer = call.reply().arguments();
    path = answer.isEmpty() ? QString() : answer.front().value<QDBusObjectPath>().path();
    // The object still belongs to the server; the pointer is for looking at it and is good only
    // while the client stays connected. A time-out returns null before this, with `path`
    // unchanged.
    return server->Object(path);
  }
  // The client connection advises the object (its signals go to it).
  void Advise(TBusListener& Listener) {
    // The signals are connected before Advise is called, so that none can slip through in between.
    // The empty service name accepts any sender, and the path narrows it to the one object.
    for (const char* name : {"FinishRegex", "FinishAction"})
      client->connect(QString(), path, QStringLiteral("com.kavrel.Vantorique.Events"), QString::fromLatin1(name),
                      &Listener,
                      QByteArray(name) == "FinishRegex" ? SLOT(EventFinishRegex(QString, uint))
                                                        : SLOT(EventFinishAction(QDBusMessage)));
    QDBusPendingCall call = client->asyncCall(QDBusMessage::createMethodCall(
        ServerName(), path, QStringLiteral("com.kavrel.Vantorique.Intf"), QStringLiteral("Advise")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.isFinished(); }, 10000));
  }
  // Triggers the program's own Send command, as a user would. ClientWaiting is set by hand because
  // not each test goes through IndicateApp or RegisterRunningObject(), which set it elsewhere.
  void Send() {
    CommandLine().ClientWaiting = true;
    vanto().FindAction(u"ActionMainSendTo")->trigger();
  }

  std::unique_ptr<TAutomationServer> server;
  std::unique_ptr<QDBusConnection> client;
  TFakeWindow window;
  // Set by Create() and read by Method() and Advise(), so Create() has to come first.
  QString path;
  int quits = 0;
  // A child of the main form, which deletes it; TearDown() therefore leaves it alone.
  QTimer* closer = nullptr;
};

TEST_F(AutomationServerTest, IndicateAppAndVersionsAndUnsupportedActions) {
  TVantoriqueIntf* object = Create(4);
  ASSERT_NE(object, nullptr) << path.toStdString();
  EXPECT_TRUE(AutomationConnected());
  // IndicateApp does over the bus what "-appname" does on the command line: caption, hint and
  // visibility come out as in the caller set-up test. The 5 is the window to activate later.
  EXPECT_EQ(Method("IndicateApp", {"Foo", "5"}).Code, 0);
  EXPECT_EQ(window.Caption, u"Vantorique - Foo 编写正则表达式");
  EXPECT_EQ(window.SendHint, u"发送到 Foo 的正则表达式并关闭 Vantorique");
  EXPECT_TRUE(window.SendVisible);
  EXPECT_FALSE(window.ButtonVisible);
  EXPECT_TRUE(CommandLine().ClientWaiting);
  EXPECT_EQ(CommandLine().CmdActivateWindow, 5);
  // "Foo" is not a known product, so the second preset is the general one.
  EXPECT_EQ(object->SecondPresetId, u"bnq4");
  EXPECT_FALSE(window.GREPSendsBack);
  // The file-search product: the GREP panel's hand-off sends back instead,
  // until another caller names itself.
  EXPECT_EQ(Method("IndicateApp", {"Brontavel 4", "0"}).Code, 0);
  EXPECT_TRUE(window.GREPSendsBack);
  EXPECT_EQ(Method("IndicateApp", {"Foo", "5"}).Code, 0);
  EXPECT_FALSE(window.GREPSendsBack);

  // The order of the rows counts. 430 is kept as the client's product version; the next row then
  // expects 450, which shows that a plain action version sets the value anew instead of leaving
  // 430 behind.
  const struct {
    const char* Version;
    const char* Answer;
    int32_t Product;
  } versions[] = {{"430", "(true,)", 430}, {"2", "(false,)", 450}, {"259", "(false,)", 450}, {"3", "(true,)", 450}};
  for (const auto& v : versions) {
    EXPECT_EQ(Method("CheckActionVersion", {v.Version}).Out.toStdString(), v.Answer) << v.Version;
    EXPECT_EQ(object->ClientProductVersion, v.Product) << v.Version;
  }
  EXPECT_EQ(Method("GetWindowHandle").Out.toStdString(), "(uint32 77,)");

  // The first element of the array is the action type. The refusal has to reach the client as a
  // D-Bus error, which gdbus reports with a non-zero exit code and the text on its error output.
  TGdbusResult bad = Method("InitAction", {"[<7>]"});
  EXPECT_NE(bad.Code, 0);
  EXPECT_TRUE(bad.Err.contains(QStringLiteral(
      "Action type 7 not supported by this version of Vantorique.  Call CheckActionVersion before calling "
      "InitAction to verify the supported action types.")))
      << bad.Err.toStdString();
  // An element missing from an array fails the call and keeps the program.
  EXPECT_NE(Method("InitAction", {"[<3>, <0>]"}).Code, 0);
  // A version-1 object has no version-3 methods.
  Create(1);
  // Create() has moved `path` to the new object, so this call goes to version 1, although the
  // version-4 object still exists.
  EXPECT_NE(Method("DebugAll").Code, 0);
}

TEST_F(AutomationServerTest, InitRegexAnswersThroughTheSinkBeforeTheCallback) {
  ASSERT_NE(Create(3), nullptr);
  TBusListener listener;
  // Exported on the client connection, because RegisterCallback below is given that connection's
  // bus name together with this path.
  ASSERT_TRUE(client->registerObject(QStringLiteral("/cb"), &listener, QDBusConnection::ExportAllSlots));
  // The C++ literal gives gdbus 'a\\d', and its own quoting rules turn that into a\d. The unknown
  // type 99 takes the text as it stands, which is why the answer below carries type 0.
  EXPECT_EQ(Method("InitRegex", {"'a\\\\d'", "99"}).Code, 0);
  EXPECT_EQ(vanto().CurrentAction().Regex, u"a\\d");
  // The object whose regex is being edited is the one to answer. It is remembered until the regex
  // is sent, after which RegexClient() is null again.
  EXPECT_EQ(server->RegexClient(), server->Object(path));
  EXPECT_EQ(window.Shown, 1);
  // Registered after InitRegex: the callback only has to be known by the time of sending.
  EXPECT_EQ(Method("RegisterCallback", {client->baseService(), "/cb"}).Code, 0);
  Send();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.Heard.empty(); }, 10000));
  EXPECT_EQ(listener.Heard.front().toStdString(), "callback:a\\d:0");
  EXPECT_EQ(server->RegexClient(), nullptr);

  // With a sink as well, only the sink hears.
  listener.Heard.clear();
  // Type 1 is the C style, so x+ comes back as the literal "x+" with its quotes and with the same
  // number. The callback of the first half is still registered on this object.
  EXPECT_EQ(Method("InitRegex", {"x+", "1"}).Code, 0);
  Advise(listener);
  Send();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.Heard.empty(); }, 10000));
  // One more turn of the event loop lets a callback that was sent as well arrive; the comparison
  // of the whole list would then fail.
  QTest::qWait(0);
  EXPECT_EQ(listener.Heard, std::vector<QString>{QStringLiteral("event:\"x+\":1")});
}

TEST_F(AutomationServerTest, ReadsVersionThreeAndFourArraysAndLists) {
  TVantoriqueIntf* object = Create(4);
  ASSERT_NE(object, nullptr);
  // Must come before InitAction: it is this name that gives the object bnq4 as second preset,
  // which the flavor 'kavrel' leads to below.
  EXPECT_EQ(Method("IndicateApp", {"Brontavel 4", "0"}).Code, 0);
  // The maker's own flavor from the file-search tool: its preset; split
  // limit 1 is no limit, 5 is 5.
  for (auto [given, limit] : {std::pair{1, SplitNoLimit}, std::pair{5, 5}}) {
    SCOPED_TRACE(given);
    // Thirteen values in version 3: the type, the purpose (1 is replace), the regex at index 2 and
    // the description at index 12. The single true, at index 5, arrives as the case-insensitive
    // option.
    const QString array = QStringLiteral("[<3>, <1>, <'a,b'>, <''>, <false>, <true>, <false>, <false>, <%1>, "
                                         "<'kavrel'>, <''>, <0>, <'Split it'>]")
                              .arg(given);
    EXPECT_EQ(Method("InitAction", {array}).Code, 0);
    const TVantoAction& a = vanto().CurrentAction();
    EXPECT_EQ(a.Flavor.Id, u"bnq4");
    EXPECT_EQ(a.SplitLimit, limit);
    EXPECT_EQ(a.Purpose, rpReplace);
    EXPECT_EQ(a.Regex, u"a,b");
    EXPECT_TRUE(a.Options->CaseInsensitive);
    EXPECT_EQ(a.Description, u"Split it");
    // A single action leaves the plain caption; the list further down puts the client's name into
    // it.
    EXPECT_EQ(window.HistoryCaption, u"历史");
  }
  // Version 4 with the "cL" style reads the wide literal.
  auto v4 = [](const QString& Regex, const QString& Style, const QString& Limit) {
    // Twenty-one values in version 4. The three texts are filled in with one arg() call, so a
    // percent sign inside a regex is not taken for a later place.
    return QStringLiteral("[<4>, <2>, <'%1'>, <''>, <'pcre'>, <'%2'>, <'d'>, <false>, <false>, <false>, <false>, "
                          "<false>, <'lf'>, <false>, <false>, <false>, <false>, <false>, <%3>, <true>, <false>]")
        .arg(Regex, Style, Limit);
  };
  // The text is unpacked twice. gdbus gets four backslashes and passes on L"a\\d", and reading
  // that as a wide C literal leaves a\d.
  EXPECT_EQ(Method("InitAction", {v4("L\"a\\\\\\\\d\"", "cL", "7")}).Code, 0);
  EXPECT_EQ(vanto().CurrentAction().Regex, u"a\\d");
  // The style of the request is kept with the object for the answer.
  EXPECT_EQ(object->ClientStringStyle, ssCWide);
  // A list of three with the limits 3, none and 7; the third is selected.
  const QString list = QStringLiteral("[<260>, <3>, <2>, <%1>, <%2>, <%3>]")
                           .arg(v4("a", "asis", "3"), v4("b", "asis", "@av []"), v4("c", "asis", "7"));
  // After the type come the number of entries, 3, and the selected index, 2, counted from zero.
  // The middle entry's limit is an empty array, which needs the type @av because gdbus cannot work
  // out a type from [].
  const TGdbusResult r = Method("InitAction", {list});
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  ASSERT_EQ(vanto().GetHistoryCount(), 3);
  EXPECT_EQ(vanto().GetHistoryAction(0).SplitLimit, 3);
  // No limit, as far as the preset's split flavor has one.
  TVantoAction unlimited;
  // The expected limit is made with the same setters and the same flavor, not written as a number,
  // because the flavor has a say in what "no limit" becomes.
  unlimited.SetFlavor(vanto().GetHistoryAction(1).Flavor);
  unlimited.SetPurpose(rpSplit);
  unlimited.SetSplitLimit(SplitNoLimit);
  EXPECT_EQ(vanto().GetHistoryAction(1).SplitLimit, unlimited.SplitLimit);
  EXPECT_EQ(vanto().GetHistoryAction(2).SplitLimit, 7);
  EXPECT_EQ(vanto().GetHistoryIndex(), 2);
  EXPECT_EQ(window.HistoryCaption, u"Brontavel 4 的的正则表达式");
}

TEST_F(AutomationServerTest, AnswersInTheClientsFormatAndRefusesUnknownFlavors) {
  ASSERT_NE(Create(4), nullptr);
  TBusListener listener;
  Advise(listener);
  // One history entry: a 259 client gets a list of one.
  EXPECT_EQ(Method("InitAction", {"[<259>, <1>, <[<3>, <0>, <'q'>, <''>, <false>, <false>, <false>, <false>, <0>, "
                                  "<'pcre'>, <''>, <0>, <'one'>]>]"})
                .Code,
            0);
  // The list of one fills the history, from which the answer takes its form.
  ASSERT_EQ(vanto().GetHistoryCount(), 1);
  Send();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.Actions.empty(); }, 10000));
  const QVariantList answer = listener.Actions.front();
  // The answer mirrors the request: 259, the number 1 and the entry itself as a nested array.
  ASSERT_EQ(answer.size(), 3);
  EXPECT_EQ(answer[0].toInt(), 259);
  EXPECT_EQ(answer[1].toInt(), 1);
  const QVariantList item = answer[2].toList();
  // The entry keeps the version-3 layout of thirteen values, with the regex at index 2 and the
  // description at index 12.
  ASSERT_EQ(item.size(), 13);
  EXPECT_EQ(item[2].toString(), QStringLiteral("q"));
  EXPECT_EQ(item[12].toString(), QStringLiteral("one"));

  // A version-4 client of 4.3 cannot take a flavor that came later; a
  // version-3 client is never refused.
  TVantoFlavor later;
  // Looks for a flavor in the program's own table, so the test does not depend on one name. When
  // none fits, the caption stays empty and the check after the loop stops the test.
  for (const TVantoFlavor& f : VantoFlavors().Items)
    if (f.RequiredVersion() > 430 && !f.Caption.empty()) {
      later = f;
      break;
    }
  ASSERT_FALSE(later.Caption.empty());
  TVantoAction action;
  action.SetFlavor(later);
  // Records 430 as the client's product version, against which the flavor is measured.
  EXPECT_EQ(Method("CheckActionVersion", {"430"}).Code, 0);
  // Makes the object a version-4 client with a flavor it may use; the refused flavor is only in
  // the separate action checked next.
  EXPECT_EQ(Method("InitAction", {"[<4>, <0>, <'z'>, <''>, <'pcre'>, <'asis'>, <''>, <false>, <false>, <false>, "
                                  "<false>, <false>, <'default'>, <false>, <false>, <false>, <false>, <false>, "
                                  "<@av []>, <false>, <false>]"})
                .Code,
            0);
  EXPECT_FALSE(server->CheckClientFlavor(action));
  ASSERT_EQ(window.Errors.size(), 1u);
  EXPECT_EQ(window.Errors[0], FlavorRefusedMessage(later.Caption));
  // Only the action version changes and the product version stays 430, so this alone makes the
  // difference between refused and accepted.
  server->Object(path)->ClientActionVersion = 3;
  EXPECT_TRUE(server->CheckClientFlavor(action));
}

TEST_F(AutomationServerTest, ConvertAndTestSubjectOptions) {
  ASSERT_NE(Create(4), nullptr);
  // Switched on beforehand, so that the call with an empty array can be seen to switch it off. The
  // earlier target and the window stay as they were.
  CommandLine().CmdConvert = true;
  const TVantoFlavor target = CommandLine().CmdConvertTarget;
  EXPECT_EQ(Method("Convert", {"@av []", "true", "true"}).Code, 0);
  EXPECT_FALSE(CommandLine().CmdConvert);
  EXPECT_TRUE(CommandLine().CmdConvertTarget.Equals(target));
  EXPECT_TRUE(window.ConvertUpdates.empty());
  EXPECT_EQ(Method("Convert", {"[<'java8'>, <1>, <true>]", "false", "true"}).Code, 0);
  EXPECT_TRUE(CommandLine().CmdConvert);
  EXPECT_EQ(CommandLine().CmdConvertTarget.Id, u"java8");
  EXPECT_TRUE(CommandLine().CmdConvertFreeSpacing);
  EXPECT_FALSE(CommandLine().CmdConvertExactSpacing);
  EXPECT_TRUE(CommandLine().CmdConvertStripComments);
  // Comparing the whole list proves that only the second call updated the window, and only once.
  EXPECT_EQ(window.ConvertUpdates, std::vector<bool>{false});

  // On at first, so that the false below shows the effect of the line break given in the options.
  vanto().SetAutoLineBreaks(true);
  form().EditRegex()->SetText(u"o");
  // gdbus removes one level of backslashes and the 'c' style reads the rest as escapes: CR LF
  // between the words and a tab before the x. With 'lf' the subject then holds a single LF.
  const TGdbusResult r = Method("SetTestStringEx", {"\"one\\\\r\\\\ntwo\\\\tx\"", "[<'c'>, <'utf8'>, <'line'>, <'lf'>]"});
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  TKVFileEditorControl* subject = form().EditTestSubject();
  EXPECT_EQ(subject->File()->GetAllText(), u"one\ntwo\tx");
  EXPECT_EQ(subject->File()->Encoding, encUtf8);
  EXPECT_EQ(vanto().TestScope(), tsLine);
  EXPECT_FALSE(vanto().AutoLineBreaks());

  // The debug commands start at CharPos, at most the end of the text.
  for (auto [pos, caret] : {std::pair{4u, 4}, std::pair{99u, 9}}) {
    // The subject has 9 characters: "one", LF, "two", tab and "x". Position 4 is the start of
    // "two"; 99 is past the end and becomes 9.
    EXPECT_EQ(Method("DebugAtPos", {QString::number(pos)}).Code, 0);
    EXPECT_EQ(subject->GetCaretOffset(), caret) << pos;
    EXPECT_EQ(subject->GetSelectionFrom(), subject->GetSelectionTo());
  }
  // Selects "one" first, so that the equal ends below show that the command drops a selection.
  subject->SelectOffsets(0, 3, false);
  EXPECT_EQ(Method("DebugAfterPos", {"2"}).Code, 0);
  EXPECT_EQ(subject->GetCaretOffset(), 2);
  EXPECT_EQ(subject->GetSelectionFrom(), subject->GetSelectionTo());
}

TEST_F(AutomationServerTest, RunningObjectLivesUntilReleasedAndObjectsGoWithTheirClient) {
  // Registers the object from inside the program; it belongs to no client, so only Release ends
  // it.
  ASSERT_TRUE(server->RegisterRunningObject(u"Vantorique:Test-1"));
  EXPECT_TRUE(AutomationConnected());
  // Found by its escaped name, in any case.
  const QStringList names = client->interface()->registeredServiceNames().value();
  EXPECT_TRUE(names.contains(QStringLiteral("com.kavrel.Rot.Vantorique_3aTest_2d1")));
  // Goes through the registered name and the fixed path, not through the server's unique name or
  // an object made by Create().
  EXPECT_EQ(Call(QStringLiteral("/com/kavrel/Vantorique/Rot"), QStringLiteral("com.kavrel.Vantorique.Intf.CheckActionVersion"),
                 {"4"}, QStringLiteral("com.kavrel.Rot.Vantorique_3aTest_2d1"))
                .Out.toStdString(),
            "(true,)");
  // Closing the window only hides it while an object exists.
  form().close();
  EXPECT_FALSE(form().isVisible());
  EXPECT_EQ(Call(QStringLiteral("/com/kavrel/Vantorique/Rot"), QStringLiteral("com.kavrel.Vantorique.Intf.Release"), {},
                 QStringLiteral("com.kavrel.Rot.Vantorique_3aTest_2d1"))
                .Code,
            0);
  // Releasing the running object reports it once and gives its name back to the bus.
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(AutomationConnected());
  EXPECT_FALSE(client->interface()->isServiceRegistered(QStringLiteral("com.kavrel.Rot.Vantorique_3aTest_2d1")));

  // An object created by a client goes when the client leaves the bus.
  ASSERT_NE(Create(1), nullptr);
  EXPECT_EQ(server->ObjectCount(), 1);
  // Disconnects by name first, as the name is read from the connection that the next step
  // destroys.
  QDBusConnection::disconnectFromBus(client->name());
  client.reset();
  // The server learns of the lost client through the bus, so the object goes a little later, not
  // at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->ObjectCount() == 0; }, 10000));
  EXPECT_FALSE(AutomationConnected());
  // Still 1: an object that goes with its client does not count as a release of the running
  // object.
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(window.Caption, u"Vantorique");
}

TEST_F(AutomationServerTest, SendingPutsTheActionOnTheClipboardInTheCallersStyle) {
  // No automation object takes part; the clipboard, the separator and the string style come from
  // the command line alone.
  ParseCommandLineArgs({"-putonclipboard", "-delimitclipboard", "|", "-string", "c"});
  vanto().CurrentActionRef().Regex = u"a\"b";
  vanto().CurrentActionRef().Options->CaseInsensitive = true;
  Send();
  const QString text = QGuiApplication::clipboard()->text();
  // In the C style a"b becomes "a\"b" with the quotes, and the given separator follows.
  EXPECT_TRUE(text.startsWith(QStringLiteral("\"a\\\"b\"|"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("caseless"))) << text.toStdString();
}

}  // namespace
}  // namespace vtq


namespace vtq {
namespace {

// The program made for a caller's command line: the start-up action takes
// the caller's strict flag, and the window names the caller. (The program
// parses its own, empty, parameters again: only what that leaves is tested.)
TEST(CallerStartUp, TheWindowAndTheActionFollowTheCommandLine) {
  App();
  SetPortableMode(false);
  CommandLine() = TCommandLine();
  // Parsed before CreateProgram(), since the start-up takes caller and strict flag from the global
  // command line.
  ParseCommandLineArgs({QStringLiteral("-appname"), QStringLiteral("Foo"), QStringLiteral("-strict")});
  {
    TVantoProgram program;
    ASSERT_TRUE(CreateProgram(program, {}));
    TFormVantorique& form = *program.FormVantorique;
    // "-strict" is the opposite of the helpful setting, hence false.
    EXPECT_FALSE(program.DMVanto->CurrentAction().Helpful);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vantorique - Foo 编写正则表达式"));
    QAction* send = program.DMVanto->FindAction(u"ActionMainSendTo");
    EXPECT_TRUE(send->isVisible());
    EXPECT_EQ(send->toolTip(), QStringLiteral("发送到 Foo 的正则表达式并关闭 Vantorique"));
    auto* button = form.findChild<QAction*>(QStringLiteral("BtnMarvisquel"));
    auto* menu = form.findChild<QMenu*>(QStringLiteral("MenuMarvisquel"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(button->isVisible());
    // Asks the menu's action and not the menu, because a QMenu itself is visible only while it is
    // popped up.
    EXPECT_TRUE(menu->menuAction()->isVisible());
    // The generator's three commands are in its menu, Edit disabled until a regex came back.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->objectName(), QStringLiteral("ActionMarvisquelEdit"));
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_TRUE(CommandLine().ClientWaiting);
    // Called by the file-search product, the GREP panel's hand-off becomes
    // the Send command; another caller takes that back.
    ASSERT_NE(AutomationWindow(), nullptr);
    ASSERT_NE(form.FrameGREP(), nullptr);
    EXPECT_FALSE(form.FrameGREP()->OnBrontavelSend);
    // Goes through the window that CreateProgram() installed, so here the real form answers and
    // not the fake of the other tests.
    AutomationWindow()->SetGREPSendsBack(true);
    EXPECT_TRUE(form.FrameGREP()->OnBrontavelSend);
    AutomationWindow()->SetGREPSendsBack(false);
    EXPECT_FALSE(form.FrameGREP()->OnBrontavelSend);
  }
  // The first program is gone with its block; the reset keeps its caller from reaching the second.
  CommandLine() = TCommandLine();
  {
    // Without a caller the Send command is hidden.
    TVantoProgram program;
    ASSERT_TRUE(CreateProgram(program, {}));
    EXPECT_FALSE(program.DMVanto->FindAction(u"ActionMainSendTo")->isVisible());
    EXPECT_EQ(program.FormVantorique->windowTitle(), QStringLiteral("Vantorique"));
  }
}

}  // namespace
}  // namespace vtq

#include "automation_test.moc"
