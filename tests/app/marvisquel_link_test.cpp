// The regex-generator link: the generator is looked for beside a portable
// installation, started with "/rot" and the tick count, found on a private bus
// under its running-object name in any case, and handed the callback.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/marvisquel_link.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"
#include "tests/app/private_bus.h"

namespace vtq {
namespace {

// The generator's side: takes the callback.
class TFakeGenerator : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kavrel.Marvisquel")

 public:
  QString CallbackService, CallbackPath;

 public slots:
  // The parameter types form the D-Bus signature, a string and an object path, which a call must
  // match to reach this slot.
  void RegisterCallBack(const QString& Service, const QDBusObjectPath& Path) {
    CallbackService = Service;
    CallbackPath = Path.path();
  }
};

// Connects a program side and a generator side to one private bus. Tests choose which executables
// exist and in which polling round the generator's name appears.
class MarvisquelLinkTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    ASSERT_FALSE(BusAddress().isEmpty()) << "no private bus";
    // Numbered names keep Qt from handing a test the connection of an earlier one.
    static int round = 0;
    ++round;
    bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(BusAddress(), QStringLiteral("vtq_program_%1").arg(round)));
    generator_bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(BusAddress(), QStringLiteral("vtq_generator_%1").arg(round)));
    // Exporting the slots is what makes RegisterCallBack callable from the bus.
    ASSERT_TRUE(generator_bus->registerObject(QStringLiteral("/com/kavrel/Marvisquel"), &generator,
                                              QDBusConnection::ExportAllSlots));
    launch.Start = [this](const QString& Program, const QStringList& Args) {
      started.push_back(Program + u' ' + Args.join(u' '));
      return true;
    };
    // As a 64-bit value this is 4294967291, and subtracting 2^32 gives -5. The program must narrow
    // it before writing the argument.
    launch.Ticks = [] { return int64_t(0xFFFFFFFB); };  // -5 as a signed 32-bit number
    launch.PollMs = 1;
    // Portable mode is the starting state here; the test of an ordinary installation switches it
    // off itself.
    SetPortableMode(true);
  }
  void TearDown() override {
    SetPortableMode(false);
    QDBusConnection::disconnectFromBus(bus->name());
    QDBusConnection::disconnectFromBus(generator_bus->name());
  }
  // The path is relative to the temporary root, so "program/..." lies in the program folder and
  // "Marvisquel/..." beside it. Missing folders are created first.
  void Executable(const QString& Relative) {
    QDir().mkpath(QFileInfo(dir.filePath(Relative)).path());
    QFile f(dir.filePath(Relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The generator registers Name at the round.
  void RegisterAt(int Round, const QString& Name) {
    // Round and Name are captured by value, because the hook runs later, during the polling, when
    // this call has long returned.
    launch.OnPoll = [this, Round, Name](int Now) {
      if (Now == Round) generator_bus->registerService(Name);
    };
  }

  QTemporaryDir dir;
  QString program_folder() { return dir.filePath(QStringLiteral("program")); }
  std::unique_ptr<QDBusConnection> bus, generator_bus;
  TFakeGenerator generator;
  TMarvisquelLaunch launch;
  std::vector<QString> started;
  QString service;
  std::unique_ptr<TMarvisquelCallback> callback;
};

TEST_F(MarvisquelLinkTest, TheExecutablesAreLookedForInOrder) {
  // Each case adds a better candidate to a weaker one. From best to worst the order is
  // program/Marvisquel2, program/Marvisquel, Marvisquel2/Marvisquel2, Marvisquel/Marvisquel2,
  // Marvisquel/Marvisquel.
  const struct {
    std::vector<QString> Present;
    QString Found;
  } cases[] = {{{}, QString()},
               {{"Marvisquel/Marvisquel"}, "Marvisquel/Marvisquel"},
               {{"Marvisquel/Marvisquel", "Marvisquel/Marvisquel2"}, "Marvisquel/Marvisquel2"},
               {{"Marvisquel/Marvisquel2", "Marvisquel2/Marvisquel2"}, "Marvisquel2/Marvisquel2"},
               {{"Marvisquel2/Marvisquel2", "program/Marvisquel"}, "program/Marvisquel"},
               {{"program/Marvisquel", "program/Marvisquel2"}, "program/Marvisquel2"}};
  for (const auto& c : cases) {
    // A fresh root per case, so files of an earlier case cannot be found.
    QTemporaryDir root;
    QDir().mkpath(root.filePath("program"));
    for (const QString& file : c.Present) {
      QDir().mkpath(QFileInfo(root.filePath(file)).path());
      QFile f(root.filePath(file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.close();
      f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString found = FindMarvisquelExecutable(root.filePath("program"));
    EXPECT_EQ(found.toStdString(), c.Found.isEmpty() ? std::string() : root.filePath(c.Found).toStdString());
  }
}

TEST_F(MarvisquelLinkTest, OnlyAPortableInstallationStartsTheGenerator) {
  Executable(QStringLiteral("program/Marvisquel"));
  // The executable exists, so only the mode can be the reason for the refusal.
  SetPortableMode(false);
  EXPECT_FALSE(ConnectMarvisquel(*bus, program_folder(), launch, service, callback));
  EXPECT_TRUE(started.empty());
}

TEST_F(MarvisquelLinkTest, AGeneratorRegisteringInCapitalsIsFoundAndGetsTheCallback) {
  Executable(QStringLiteral("program/Marvisquel"));
  // Round 3 shows that the search goes on after polls that find nothing.
  RegisterAt(3, QStringLiteral("COM.KAVREL.ROT.MARVISQUEL_3A_2D5"));
  ASSERT_TRUE(ConnectMarvisquel(*bus, program_folder(), launch, service, callback));
  ASSERT_EQ(started.size(), 1u);
  // The argument is the narrowed tick count, -5.
  EXPECT_EQ(started[0], QDir(program_folder()).filePath("Marvisquel") + " /rot -5");
  // The comparison ignores case, but the service is returned exactly as the generator registered
  // it, ready to be called.
  EXPECT_EQ(service, QStringLiteral("COM.KAVREL.ROT.MARVISQUEL_3A_2D5"));
  // The callback is addressed by the program's unique bus name, so the program needs no registered
  // name of its own.
  EXPECT_EQ(generator.CallbackService, bus->baseService());
  EXPECT_EQ(generator.CallbackPath, QString::fromLatin1(kMarvisquelCallbackPath));
  ASSERT_NE(callback, nullptr);

  // The generator calls back by method name.
  std::vector<QString> heard;
  callback->OnFinishRegex = [&](const QString& Regex, const QString& Replacement, const QVariantList& Options,
                                const QString& Formula) {
    // Joins the four arguments into one text; the options count only by their number, so four of
    // them give "a+|b|4|formula".
    heard.push_back(Regex + u'|' + Replacement + u'|' + QString::number(Options.size()) + u'|' + Formula);
  };
  QDBusMessage call = QDBusMessage::createMethodCall(generator.CallbackService, generator.CallbackPath,
                                                     QStringLiteral("com.kavrel.Marvisquel.CallBack"),
                                                     QStringLiteral("FinishRegex"));
  call << QStringLiteral("a+") << QStringLiteral("b") << QVariant::fromValue(QVariantList{1, 0, 1, 0})
       << QStringLiteral("formula");
  // A blocking call would stop the event loop that has to deliver it to the callback in this same
  // thread.
  QDBusPendingCall pending = generator_bus->asyncCall(call);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
  EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("a+|b|4|formula")});
  // Only event 201 reaches the handler.
  callback->InvokeEvent(202, {"x", "y", QVariantList(), "z"});
  callback->InvokeEvent(-1, {"x", "y", QVariantList(), "z"});
  // Still the one entry from the bus call: 202 and -1 were ignored although their arguments were
  // well formed.
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(MarvisquelLinkTest, AGeneratorLaterThanTheLastPollIsNotFound) {
  Executable(QStringLiteral("Marvisquel/Marvisquel"));
  // Rounds keeps its default here, and a name appearing in round 101 must come too late.
  RegisterAt(101, QStringLiteral("com.kavrel.Rot.Marvisquel_3a_2d5"));
  EXPECT_FALSE(ConnectMarvisquel(*bus, program_folder(), launch, service, callback));
  // The generator was started once all the same; what failed is finding it.
  EXPECT_EQ(started.size(), 1u);
  // A failed connection leaves no callback object behind, and the generator was never told of one.
  EXPECT_EQ(callback, nullptr);
  EXPECT_TRUE(generator.CallbackService.isEmpty());
}

}  // namespace
}  // namespace vtq

#include "marvisquel_link_test.moc"
