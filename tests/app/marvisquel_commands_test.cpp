// The Create panel's regex-generator commands against a fake generator on a
// private bus: the order of the connection attempts, the versions tried, what
// is sent by level, and what the finished regex changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "app/automation_server.h"
#include "app/dm_create.h"
#include "app/dm_create_marvisquel.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_capabilities.h"
#include "settings/prefs_base.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/private_bus.h"

namespace vtq {
namespace {

// Records every call as "<interface's last part>.<method>(<arguments>)" and
// answers the interfaces it is told to.
class TFakeMarvisquel : public QDBusVirtualObject {
 public:
  // Every call lands here in arrival order, including the refused ones, because handleMessage
  // records before it looks at the interface. Trigger empties it.
  std::vector<QString> Calls;
  // Full interface names that get real replies. While it is empty, each call is answered with an
  // UnknownInterface error.
  std::set<QString> Interfaces;
  // Highest version that CheckVersion accepts: with 220, the questions 240 and 230 get false and
  // 220 gets true.
  int32_t MaxLevel = 240;

  // Unwraps the bus value first, then writes lists recursively in brackets, so nested arguments
  // can be compared as one text such as "[asis,utf16le]".
  static QString Describe(const QVariant& Raw) {
    const QVariant v = PlainBusValue(Raw);
    if (v.typeId() == QMetaType::QVariantList) {
      QStringList items;
      for (const QVariant& item : v.toList()) items << Describe(item);
      return u'[' + items.join(u',') + u']';
    }
    return v.toString();
  }
  QString introspect(const QString&) const override { return QString(); }
  // Both paths send a reply themselves and return true, which tells Qt the message is handled, so
  // Qt adds no error reply of its own.
  bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override {
    QStringList args;
    for (const QVariant& a : Message.arguments()) args << Describe(a);
    // Only the part after the last dot is kept: "com.kavrel.Marvisquel.Intf2" gives "Intf2", while
    // plain "com.kavrel.Marvisquel" gives "Marvisquel", the prefix that marks calls to a launched
    // generator.
    Calls.push_back(Message.interface().section(u'.', -1) + u'.' + Message.member() + u'(' + args.join(u',') + u')');
    if (!Interfaces.count(Message.interface())) {
      Connection.send(Message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no such interface")));
      return true;
    }
    if (Message.member() == u"CheckVersion")
      Connection.send(Message.createReply(QVariant(PlainBusValue(Message.arguments().value(0)).toInt() <= MaxLevel)));
    else if (Message.member() == u"GetWindowHandle")
      Connection.send(Message.createReply(QVariant(uint(0))));
    else
      Connection.send(Message.createReply());
    return true;
  }
};

// Puts the program and the generator on two connections to one private bus. The process start and
// the dialog are replaced by entries in a log, so a test can check what happened and in which
// order.
class MarvisquelCommandsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ASSERT_FALSE(BusAddress().isEmpty()) << "no private bus";
    // Qt hands back the existing connection when a name is used twice, so each test numbers its
    // connection names to get fresh ones.
    static int round = 0;
    ++round;
    commands = program.DMCreate->findChild<TMarvisquelCommands*>();
    ASSERT_NE(commands, nullptr);
    program_bus = QStringLiteral("vtq_mq_program_%1").arg(round);
    generator_bus = QStringLiteral("vtq_mq_generator_%1").arg(round);
    commands->Bus = QDBusConnection::connectToBus(BusAddress(), program_bus);
    generator = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(BusAddress(), generator_bus));
    // Only the object is registered here. The service name is claimed later, by Serve or by a poll
    // hook, so each test decides when the generator becomes reachable.
    ASSERT_TRUE(generator->registerVirtualObject(QStringLiteral("/com/kavrel/Marvisquel"), &fake));
    commands->ProgramFolder = dir.path();
    // Logs the file name without its folder, since the temporary folder differs between runs, and
    // reports success so that the polling goes on.
    commands->Launch.Start = [this](const QString& Program, const QStringList& Args) {
      order.push_back(QStringLiteral("launch ") + QFileInfo(Program).fileName() + u' ' + Args.join(u' '));
      return true;
    };
    // With two rounds of 1 ms a launch that nobody answers gives up quickly. A name registered in
    // round 2 must still be found.
    commands->Launch.PollMs = 1;
    commands->Launch.Rounds = 2;
    commands->ShowInformation = [this] { order.push_back(QStringLiteral("dialog")); };
    // A fixed value, so no expected call can depend on a real window handle.
    commands->MainWindowHandle = [] { return 0u; };
    // The function returns a reference to state that outlives the fixture, so it is cleared before
    // each test.
    AutomationWindow() = nullptr;
  }
  void TearDown() override {
    SetPortableMode(false);
    // The connection holds a plain pointer to the fake, so the object is taken off the bus before
    // the fixture's members are destroyed.
    generator->unregisterObject(QStringLiteral("/com/kavrel/Marvisquel"));
    QDBusConnection::disconnectFromBus(generator_bus);
  }
  // Interfaces are filled in before the name is claimed, so the first caller already finds them.
  // An empty list still claims the name: calls then arrive and are refused, rather than finding no
  // service.
  void Serve(std::initializer_list<const char*> Interfaces) {
    for (const char* i : Interfaces) fake.Interfaces.insert(QString::fromLatin1(i));
    ASSERT_TRUE(generator->registerService(QStringLiteral("com.kavrel.Marvisquel")));
  }
  // Clearing first means that Calls afterwards holds only what this one action caused.
  void Trigger(QAction* Action) {
    fake.Calls.clear();
    Action->trigger();
  }

  QTemporaryDir dir;
  // A child of the program's DMCreate, found in SetUp; the fixture does not own it.
  TMarvisquelCommands* commands = nullptr;
  TFakeMarvisquel fake;
  QString program_bus, generator_bus;
  std::unique_ptr<QDBusConnection> generator;
  // Shared log of launches and dialogs.
  std::vector<QString> order;
};

TEST_F(MarvisquelCommandsTest, TriesTheLaunchThenTheSecondThenTheFirstInterfaceThenTheDialog) {
  SetPortableMode(true);
  QFile exe(dir.filePath("Marvisquel"));
  ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
  exe.close();
  // An empty file with the execute bit is enough, because Start never runs it.
  exe.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  Serve({});
  // The tick count becomes the "/rot 12" argument expected below.
  commands->Launch.Ticks = [] { return int64_t(12); };
  Trigger(commands->ActionNew());
  for (const QString& call : fake.Calls) order.push_back(call);
  const std::vector<QString> expected = {"launch Marvisquel /rot 12", "dialog", "Intf2.IndicateApp(Vantorique,0)",
                                         "Intf.IndicateApp(Vantorique,0)"};
  // The dialog comes after both interfaces failed (the calls are listed last).
  EXPECT_EQ(order, expected);
  // Level 0 is what remains when no way of connecting worked.
  EXPECT_EQ(commands->MarvisquelLevel, 0);
}

TEST_F(MarvisquelCommandsTest, TheSecondInterfaceGetsTheVersionsAndTheSamplesOnlyWhenNeeded) {
  Serve({kMarvisquelIntf2});
  fake.MaxLevel = 220;
  // Nothing has been generated yet, so there are no settings to edit.
  EXPECT_FALSE(commands->ActionEdit()->isEnabled());
  vanto().SetTestSubjectText(u"sample text");
  Trigger(commands->ActionNew());
  // 240 and 230 were refused and 220 accepted. The level is positive for a generator that was
  // already running; a launched one gives a negative level.
  EXPECT_EQ(commands->MarvisquelLevel, 220);
  const TVantoAction& action = vanto().CurrentAction();
  QStringList options;
  // The expected options come from the same function the program offers, so this checks how they
  // are sent, not their values.
  for (int32_t v : MarvisquelOptions(action.Flavor.RegexFlavor, *action.Options, false)) options << QString::number(v);
  const std::vector<QString> expected = {
      "Intf2.IndicateApp(Vantorique,0)",
      "Intf2.CheckVersion(240)",
      "Intf2.CheckVersion(230)",
      "Intf2.CheckVersion(220)",
      "Intf2.SetOptions2(asis,430,[" + options.join(u',') + "])",
      "Intf2.InitFormula()",
      "Intf2.ClearSamples()",
      "Intf2.AddSampleString2(Vantorique,sample text,[asis,utf16le," +
          QString::fromUtf16(TestScopeIds[vanto().TestScope()]) + ",mixed])",
      "Intf2.GetWindowHandle()"};
  // Comparing the whole list makes an extra, missing or reordered call fail.
  EXPECT_EQ(fake.Calls, expected);

  // A regex came back: regenerating sends the formula and no samples again.
  commands->MarvisquelIntfFinishRegex(QStringLiteral("a+"), QString(), {}, QStringLiteral("F1"));
  // The fourth argument, "F1", is kept as the settings. That enables editing, and the same text
  // goes back in InitFormula.
  EXPECT_TRUE(commands->ActionEdit()->isEnabled());
  Trigger(commands->ActionEdit());
  EXPECT_TRUE(std::count(fake.Calls.begin(), fake.Calls.end(), QStringLiteral("Intf2.InitFormula(F1)")));
  EXPECT_FALSE(std::count(fake.Calls.begin(), fake.Calls.end(), QStringLiteral("Intf2.ClearSamples()")));
  // A new regex starts from empty settings and sends them again.
  Trigger(commands->ActionNew());
  EXPECT_TRUE(std::count(fake.Calls.begin(), fake.Calls.end(), QStringLiteral("Intf2.ClearSamples()")));
}

TEST_F(MarvisquelCommandsTest, TheFirstInterfaceGetsFlavorIdsAndTheSignalBringsTheRegex) {
  Serve({kMarvisquelIntf});
  Trigger(commands->ActionNew());
  // The first interface gives level 1 with no version question among the calls checked below.
  ASSERT_EQ(commands->MarvisquelLevel, 1);
  ASSERT_GE(fake.Calls.size(), 3u);
  // The second interface is asked first even here, where the fake refuses it.
  EXPECT_EQ(fake.Calls[0], QStringLiteral("Intf2.IndicateApp(Vantorique,0)"));
  EXPECT_EQ(fake.Calls[1], QStringLiteral("Intf.IndicateApp(Vantorique,0)"));
  EXPECT_TRUE(fake.Calls[2].startsWith(QStringLiteral("Intf.SetOptions(asis,"))) << fake.Calls[2].toStdString();
  // The generator's signal carries the finished regex.
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/kavrel/Marvisquel"),
                                                   QStringLiteral("com.kavrel.Marvisquel.Intf"),
                                                   QStringLiteral("FinishRegex"));
  signal << QStringLiteral("b+") << QString() << QVariant::fromValue(QVariantList{1, 0, 0, 0})
         << QStringLiteral("F");
  generator->send(signal);
  // The signal arrives through the event loop, so the test has to keep it running while it waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return vanto().CurrentAction().Regex == u"b+"; }, 10000));
}

TEST_F(MarvisquelCommandsTest, WhatTheFinishedRegexChangesByLevel) {
  // A reference into the model, so what the finished regex changes shows up in this variable.
  TVantoAction& action = vanto().CurrentActionRef();
  action.Replace = u"keep";
  // The replacement U+0000 keeps the replacement; level 1 reads four options.
  commands->MarvisquelLevel = 1;
  commands->MarvisquelIntfFinishRegex(QStringLiteral("x"), QString(QChar(0)),
                                      {true, true, false, false, QStringLiteral("lf"), true}, QStringLiteral("S"));
  EXPECT_EQ(action.Regex, u"x");
  EXPECT_EQ(action.Replace, u"keep");
  // The first option, sent as true, is DotAll. It takes effect only if the flavor's aspects
  // contain 6.
  EXPECT_EQ(action.Options->DotAll, RegexFlavorAspects0[action.Flavor.RegexFlavor].Contains(6));
  EXPECT_FALSE(action.Options->ExplicitCapture);
  EXPECT_EQ(commands->LastMarvisquelSettings, u"S");
  // An empty regex changes nothing.
  commands->MarvisquelIntfFinishRegex(QString(), QStringLiteral("r"), {}, QStringLiteral("T"));
  // Still "S": an empty regex is dropped before the settings or the replacement are stored.
  EXPECT_EQ(commands->LastMarvisquelSettings, u"S");
  EXPECT_EQ(action.Replace, u"keep");

  // From level 200 the split options too, when the preset has a split
  // flavor; a null limit is no limit.
  TVantoFlavor split;
  for (const TVantoFlavor& f : VantoFlavors().Items)
    if (f.HasSplit) {
      split = f;
      break;
    }
  // Stops the test if no preset has a split flavor, as the checks below would otherwise run on a
  // default one.
  ASSERT_TRUE(split.HasSplit);
  action.SetFlavor(split);
  action.SetPurpose(rpSplit);
  // The sign only marks a launched generator; -230 must count as 230 and so pass the 200 mark.
  commands->MarvisquelLevel = -230;
  // Built with the same setters, so the test need not know how "no limit" is stored.
  TVantoAction expected;
  expected.SetFlavor(split);
  expected.SetPurpose(rpSplit);
  expected.SetSplitLimit(SplitNoLimit);
  // Twelve options this time. The tenth is the split limit, and an empty list there stands for
  // null.
  commands->MarvisquelIntfFinishRegex(QStringLiteral("y"), QStringLiteral("r"),
                                      {false, false, false, false, QStringLiteral("default"), false, false, false,
                                       false, QVariant(QVariantList()), false, false},
                                      QStringLiteral("U"));
  EXPECT_EQ(action.Regex, u"y");
  EXPECT_EQ(action.Replace, u"r");
  EXPECT_EQ(action.SplitLimit, expected.SplitLimit);
}

TEST_F(MarvisquelCommandsTest, InsertingIntoAnEmptyRegexReplacesIt) {
  Serve({kMarvisquelIntf2});
  ASSERT_TRUE(vanto().CurrentAction().Regex.empty());
  Trigger(commands->ActionInsert());
  // With nothing to insert into, the command works as for a new regex, so the result's settings
  // "I" land in LastMarvisquelSettings below.
  EXPECT_FALSE(commands->InsertMode);
  // Options of an insertion: 2 for an option that is on, else 0.
  TRegexOptions on;
  on.DotAll = true;
  on.MultiLine = false;
  EXPECT_EQ(MarvisquelOptions(rfKavrel4, on, true), (std::vector<int32_t>{2, 0, 0, 0}));
  commands->MarvisquelIntfFinishRegex(QStringLiteral("c+"), QString(), {}, QStringLiteral("I"));
  EXPECT_EQ(vanto().CurrentAction().Regex, u"c+");
  EXPECT_EQ(commands->LastMarvisquelSettings, u"I");
  EXPECT_TRUE(commands->LastInsertSettings.empty());
}


TEST_F(MarvisquelCommandsTest, TheLaunchedGeneratorIsDrivenByNameAndCallsBack) {
  SetPortableMode(true);
  QFile exe(dir.filePath("Marvisquel2"));
  ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
  exe.close();
  exe.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  // The name without a suffix is the one a launched generator is called by.
  fake.Interfaces.insert(QStringLiteral("com.kavrel.Marvisquel"));
  fake.MaxLevel = 200;
  commands->Launch.Ticks = [] { return int64_t(12); };
  commands->Launch.OnPoll = [this](int Round) {
    // The name ends in the tick count 12 set above. Round 2 is the last one polled.
    if (Round == 2) generator->registerService(QStringLiteral("com.kavrel.Rot.Marvisquel_3a12"));
  };
  vanto().SetTestSubjectText(u"s");
  Trigger(commands->ActionNew());
  // Launched, hence negative; 200 is the first version this fake accepts.
  EXPECT_EQ(commands->MarvisquelLevel, -200);
  // Eight calls are indexed below: the callback, the application, five version questions and the
  // options.
  ASSERT_GE(fake.Calls.size(), 8u);
  EXPECT_TRUE(fake.Calls[0].startsWith(QStringLiteral("Marvisquel.RegisterCallBack(") + commands->Bus.baseService()))
      << fake.Calls[0].toStdString();
  const std::vector<QString> checks(fake.Calls.begin() + 1, fake.Calls.begin() + 7);
  EXPECT_EQ(checks, (std::vector<QString>{"Marvisquel.IndicateApp(Vantorique,0)", "Marvisquel.CheckVersion(240)",
                                          "Marvisquel.CheckVersion(230)", "Marvisquel.CheckVersion(220)",
                                          "Marvisquel.CheckVersion(210)", "Marvisquel.CheckVersion(200)"}));
  EXPECT_TRUE(fake.Calls[7].startsWith(QStringLiteral("Marvisquel.SetOptions2(asis,410,"))) << fake.Calls[7].toStdString();
  EXPECT_EQ(fake.Calls.back(), QStringLiteral("Marvisquel.GetWindowHandle()"));
  // The generator calls the callback object it was given.
  QDBusMessage call = QDBusMessage::createMethodCall(commands->Bus.baseService(),
                                                     QString::fromLatin1(kMarvisquelCallbackPath),
                                                     QStringLiteral("com.kavrel.Marvisquel.CallBack"),
                                                     QStringLiteral("FinishRegex"));
  call << QStringLiteral("d+") << QString() << QVariant::fromValue(QVariantList{0, 0, 0, 0}) << QStringLiteral("G");
  // Sent without blocking, because the callback object lives in this same thread and needs its
  // event loop to answer.
  generator->asyncCall(call);
  ASSERT_TRUE(QTest::qWaitFor([&] { return vanto().CurrentAction().Regex == u"d+"; }, 10000));
  EXPECT_EQ(commands->LastMarvisquelSettings, u"G");
}

TEST_F(MarvisquelCommandsTest, AnInsertionGoesAtTheCaretOfANonEmptyRegex) {
  Serve({kMarvisquelIntf2});
  form().EditRegex()->SetText(u"ab");
  program.DMCreate->UpdateTrees(true);
  TDMCreate::CaretTo(form().EditRegex(), 2);  // after "a" (offsets in bytes)
  form().EditRegexCaretMoved();
  // The insertion depends on the model already holding the editor's text.
  ASSERT_EQ(vanto().CurrentAction().Regex, u"ab");
  Trigger(commands->ActionInsert());
  ASSERT_TRUE(commands->InsertMode);
  // Options of an insertion are 2 for an option that is on, else 0.
  const TVantoAction& action = vanto().CurrentAction();
  QStringList options;
  for (int32_t v : MarvisquelOptions(action.Flavor.RegexFlavor, *action.Options, true)) {
    EXPECT_TRUE(v == 0 || v == 2);
    options << QString::number(v);
  }
  // With the default MaxLevel of 240 the number sent is 450, against 430 at level 220 and 410 at
  // level 200.
  EXPECT_TRUE(std::count(fake.Calls.begin(), fake.Calls.end(),
                         QStringLiteral("Intf2.SetOptions2(asis,450,[") + options.join(u',') + QStringLiteral("])")))
      << fake.Calls[4].toStdString();
  commands->MarvisquelIntfFinishRegex(QStringLiteral("[0-9]+"), QString(QChar(0)), {}, QStringLiteral("P"));
  // "a", then the insertion, then "b": the text after the caret survives.
  EXPECT_EQ(form().EditRegex()->GetText(), u"a[0-9]+b");
  // Settings of an insertion are kept apart from those of a whole regex, so editing the whole
  // regex stays disabled.
  EXPECT_EQ(commands->LastInsertSettings, u"P");
  EXPECT_TRUE(commands->LastMarvisquelSettings.empty());
  EXPECT_FALSE(commands->ActionEdit()->isEnabled());
}

}  // namespace
}  // namespace vtq
