#pragma once
// The link to the regex generator: a portable installation starts the
// generator beside the program with "/rot" and a tick count T, finds it on
// the session bus under RotBusName("Marvisquel:" T) and hands it the
// callback object through which the finished regex comes back.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <string>

namespace vtq {

inline constexpr char kMarvisquelObjectPath[] = "/com/kavrel/Marvisquel";
inline constexpr char kMarvisquelInterface[] = "com.kavrel.Marvisquel";
inline constexpr char kMarvisquelCallbackPath[] = "/com/kavrel/Vantorique/MarvisquelCallback";
// The event number of a finished regex.
inline constexpr int kMarvisquelFinishRegex = 201;

// The handler of a finished regex: regex, replacement, options, formula.
using TMarvisquelFinishRegex =
    std::function<void(const QString& Regex, const QString& Replacement, const QVariantList& Options, const QString& Formula)>;

// The object the generator calls back, by method name "FinishRegex".
class TMarvisquelCallback : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.kavrel.Marvisquel.CallBack")

 public:
  explicit TMarvisquelCallback(QString Executable, QObject* Parent = nullptr)
      : QObject(Parent), Executable(std::move(Executable)) {}
  const QString Executable;
  TMarvisquelFinishRegex OnFinishRegex;

  // An event of the generator by number: only 201 reaches the handler.
  void InvokeEvent(int DispId, const QVariantList& Params);

 public slots:
  void FinishRegex(const QString& Regex, const QString& Replacement, const QVariantList& Options,
                   const QString& Formula);
};

// How ConnectMarvisquel starts a program and waits; tests replace them.
struct TMarvisquelLaunch {
  // Starts Program with Args (never through a shell); false when it fails.
  std::function<bool(const QString& Program, const QStringList& Args)> Start;
  // The monotonic clock in milliseconds.
  std::function<int64_t()> Ticks;
  // Runs before each look at the bus names (1-based round).
  std::function<void(int Round)> OnPoll;
  int PollMs = 50;
  int Rounds = 100;
};
TMarvisquelLaunch DefaultMarvisquelLaunch();

// The generator's executable beside the program in Folder, first found:
// Folder/Marvisquel2, Folder/Marvisquel, then in the parent folder
// Marvisquel2/Marvisquel2, Marvisquel/Marvisquel2, Marvisquel/Marvisquel.
// Empty when none exists.
QString FindMarvisquelExecutable(const QString& Folder);

// Starts and finds the generator (only in portable mode). On success
// Service is the generator's bus name and the generator received
// "RegisterCallBack" with the bus name and path of the callback object,
// which Callback (made anew, owned by the caller) now is.
bool ConnectMarvisquel(QDBusConnection& Bus, const QString& ProgramFolder, const TMarvisquelLaunch& Launch,
                       QString& Service, std::unique_ptr<TMarvisquelCallback>& Callback);

}  // namespace vtq
