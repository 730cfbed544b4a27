#include "app/command_line.h"

#include <QCoreApplication>
#include <map>

#include "app/hand_off.h"
#include "app/program_globals.h"
#include "data/string_styles.h"
#include "flavors/flavor_catalogue.h"
#include "platform/files.h"
#include "settings/shell.h"

namespace vtq {

TCommandLine& CommandLine() {
  static TCommandLine command_line;
  return command_line;
}

namespace {

// A parameter that is a forum link gives PendingForumLink its path; links
// to anything but the forum are ignored.
void TakeForumLink(const QString& Param) {
  if (!Param.startsWith(QStringLiteral("vantorique:"), Qt::CaseInsensitive)) return;
  const QString path = Param.mid(11);
  if (path.startsWith(QStringLiteral("forum/"), Qt::CaseInsensitive))
    PendingForumLink() = path.mid(6).toStdU16String();
}

// An identifier without leading and trailing spaces and control characters.
std::u16string TrimId(const QString& Text) {
  std::u16string s = Text.toStdU16String();
  size_t start = 0, end = s.size();
  while (start < end && s[start] <= u' ') ++start;
  while (end > start && s[end - 1] <= u' ') --end;
  return s.substr(start, end - start);
}

// The path of a file named on the command line, empty when there is none.
std::u16string ExistingFile(const QString& Argument) {
  const std::u16string path = ResolveFilePath(Argument.toStdU16String());
  return !path.empty() && FileExists(path) ? path : std::u16string();
}

// Runs Step and swallows what it raises.
template <typename Fn>
void Guarded(Fn Step) {
  try {
    Step();
  } catch (...) {
  }
}

}  // namespace

void ParseCommandLineArgs(const QStringList& Params) {
  TCommandLine& c = CommandLine();
  c.CmdAppFlavor = TVantoFlavor();
  c.CmdConvertTarget = TVantoFlavor();
  // The arguments applied after the loop, by option.
  std::map<QString, QString> remembered;
  static const QStringList kPlain = {QStringLiteral("getfromclipboard"),    QStringLiteral("putonclipboard"),
                                     QStringLiteral("testclipboard"),       QStringLiteral("helpful"),
                                     QStringLiteral("strict"),              QStringLiteral("convert"),
                                     QStringLiteral("convertfreespacing"),  QStringLiteral("convertexactspacing"),
                                     QStringLiteral("convertstripcomments")};
  static const QStringList kWithArgument = {
      QStringLiteral("delimitclipboard"), QStringLiteral("app"),           QStringLiteral("convertapp"),
      QStringLiteral("string"),           QStringLiteral("flavor"),        QStringLiteral("flavorreplace"),
      QStringLiteral("flavorsplit"),      QStringLiteral("template"),      QStringLiteral("convertflavor"),
      QStringLiteral("convertflavorreplace"), QStringLiteral("convertflavorsplit"), QStringLiteral("action"),
      QStringLiteral("testfile"),         QStringLiteral("library"),       QStringLiteral("grep"),
      QStringLiteral("activate"),         QStringLiteral("appname"),       QStringLiteral("rot")};
  for (qsizetype i = 0; i < Params.size(); ++i) {
    const QString& param = Params[i];
    if (!param.startsWith(u'-') && !param.startsWith(u'/')) {
      TakeForumLink(param);
      continue;
    }
    const QString name = param.mid(1).toLower();
    if (kPlain.contains(name)) {
      if (name == u"getfromclipboard") c.CmdGetFromClipboard = true;
      if (name == u"putonclipboard") c.CmdPutOnClipboard = true;
      if (name == u"testclipboard") c.CmdTestClipboard = true;
      if (name == u"helpful" || name == u"strict") {
        c.CmdHelpful = name == u"helpful";
        c.CmdHelpfulGiven = true;
      }
      if (name == u"convert") c.CmdConvert = true;
      if (name == u"convertfreespacing") c.CmdConvertFreeSpacing = true;
      if (name == u"convertexactspacing") c.CmdConvertExactSpacing = true;
      if (name == u"convertstripcomments") c.CmdConvertStripComments = true;
      continue;
    }
    // An option of neither table, or one that needs an argument as the last
    // parameter, is skipped; the parameter after an unknown one is read normally.
    if (!kWithArgument.contains(name) || i + 1 >= Params.size()) continue;
    const QString& argument = Params[++i];
    if (name == u"delimitclipboard") {
      c.CmdClipboardDelimiter = argument.toStdU16String();
    } else if (name == u"app") {
      Guarded([&] {
        c.CmdAppFlavor = TVantoFlavor::FindBuiltIn(argument.toStdU16String());
        c.CmdAppFlavorGiven = true;
      });
    } else if (name == u"convertapp") {
      Guarded([&] { c.CmdConvertTarget = TVantoFlavor::FindBuiltIn(argument.toStdU16String()); });
    } else if (name == u"action") {
      c.CmdActionFile = ExistingFile(argument);
    } else if (name == u"testfile") {
      c.CmdTestFile = ExistingFile(argument);
    } else if (name == u"library") {
      c.CmdLibraryFile = ExistingFile(argument);
    } else if (name == u"grep") {
      c.CmdGrepFile = ExistingFile(argument);
    } else if (name == u"activate") {
      bool ok = false;
      const int32_t handle = argument.toInt(&ok);
      c.CmdActivateWindow = ok ? handle : 0;
    } else if (name == u"appname") {
      c.CmdAppName = argument.toStdU16String();
    } else if (name == u"rot") {
      c.CmdRotName = u"Vantorique:" + argument.toStdU16String();
    } else {
      remembered[name] = argument;
    }
  }
  const auto given = [&](const char16_t* Name) { return remembered.count(QString::fromUtf16(Name)) > 0; };
  const auto argument = [&](const char16_t* Name) { return remembered[QString::fromUtf16(Name)]; };
  TVantoFlavor& app = c.CmdAppFlavor;
  if (given(u"string")) Guarded([&] {
      app.StringStyle = StringStyleFromName(TrimId(argument(u"string")));
      app.Id.clear();
    });
  if (given(u"flavor")) Guarded([&] {
      app.RegexFlavor = RegexFlavorFromID(TrimId(argument(u"flavor")));
      c.CmdAppFlavorGiven = true;
      app.Id.clear();
    });
  if (given(u"flavorreplace")) Guarded([&] {
      app.ReplaceFlavor = RegexReplaceFlavorFromID(TrimId(argument(u"flavorreplace")));
      app.HasReplace = true;
      app.Id.clear();
    });
  if (given(u"flavorsplit")) Guarded([&] {
      app.SplitFlavor = RegexSplitFlavorFromID(TrimId(argument(u"flavorsplit")));
      app.HasSplit = true;
      app.Id.clear();
    });
  if (given(u"template")) {
    app.Template = argument(u"template").toStdU16String();
    app.Id.clear();
  }
  if (app.Id.empty()) app.Caption = c.CmdAppName;
  if (!c.CmdPutOnClipboard) c.CmdConvert = false;
  TVantoFlavor& target = c.CmdConvertTarget;
  if (given(u"convertflavor")) Guarded([&] {
      target.RegexFlavor = RegexFlavorFromID(TrimId(argument(u"convertflavor")));
      target.Id.clear();
      target.StringStyle = app.StringStyle;
      target.Template = app.Template;
      target.Caption = c.CmdAppName;
    });
  if (target.Equals(TVantoFlavor())) {
    if (c.CmdAppFlavorGiven)
      target = app;
    else
      c.CmdConvert = false;
  } else {
    if (given(u"convertflavorreplace")) Guarded([&] {
        target.ReplaceFlavor = RegexReplaceFlavorFromID(TrimId(argument(u"convertflavorreplace")));
        target.HasReplace = true;
        target.Id.clear();
      });
    if (given(u"convertflavorsplit")) Guarded([&] {
        target.SplitFlavor = RegexSplitFlavorFromID(TrimId(argument(u"convertflavorsplit")));
        target.HasSplit = true;
        target.Id.clear();
      });
  }
}

void ParseCommandLine() {
  // Never fails: what cannot be read leaves the globals as they are.
  Guarded([] {
    if (QCoreApplication::instance()) ParseCommandLineArgs(QCoreApplication::arguments().mid(1));
  });
}

void TakeForumLinkArgument(const QStringList& Args) {
  for (const QString& arg : Args) TakeForumLink(arg);
}

void RegisterRunningObject() {}

std::unique_ptr<TVantoAction> ActionFromCommandLine() { return nullptr; }

bool FindRunningInstance(const std::u16string& ClassName) {
  if (PendingForumLink().empty()) return false;
  return SendHandOffLink(PendingForumLink(), QString::fromStdU16String(ClassName));
}

}  // namespace vtq
