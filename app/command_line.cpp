/*
 * Reads the program's parameters into one shared settings object, then uses it to prepare the
 * window for a waiting caller and to build the action the program starts with. The parse has to
 * run before RegisterRunningObject and ActionFromCommandLine, which work from what it stored. It
 * has two stages: a loop over the parameters, then the parts of the presets in a fixed order, so
 * that "-flavor" refines "-app" wherever the two stand. Forum links take a separate path: they
 * become the pending link, which FindRunningInstance hands on.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <climits>
#include <map>

#include "app/automation_server.h"
#include "app/hand_off.h"
#include "app/program_globals.h"
#include "data/clipboard_ext.h"
#include "data/string_styles.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "flavors/flavor_catalogue.h"
#include "platform/files.h"
#include "settings/shell.h"

namespace vtq {

// The single instance is built on the first call and handed out by reference, so what the parse
// writes is what the other functions here read.
TCommandLine& CommandLine() {
  static TCommandLine command_line;
  return command_line;
}

namespace {

// The Send command's hint for a caller that takes the regex from the clipboard.
constexpr char16_t kSendHintClipboard[] = u"发送正则表达式的应用程序开始 Vantorique，并关闭 Vantorique";

// A parameter that is a forum link gives PendingForumLink its path; links
// to anything but the forum are ignored.
void TakeForumLink(const QString& Param) {
  // The prefix is 11 characters and "forum/" is 6, both matched in any case:
  // "vantorique:forum/abc" leaves "abc" as the pending link. A later link replaces an earlier one.
  if (!Param.startsWith(QStringLiteral("vantorique:"), Qt::CaseInsensitive)) return;
  const QString path = Param.mid(11);
  if (path.startsWith(QStringLiteral("forum/"), Qt::CaseInsensitive))
    PendingForumLink() = path.mid(6).toStdU16String();
}

// An identifier without leading and trailing spaces and control characters.
std::u16string TrimId(const QString& Text) {
  // Everything up to and including U+0020 counts as blank at both ends; text of blanks alone gives
  // an empty id, because end stops at start.
  std::u16string s = Text.toStdU16String();
  size_t start = 0, end = s.size();
  while (start < end && s[start] <= u' ') ++start;
  while (end > start && s[end - 1] <= u' ') --end;
  return s.substr(start, end - start);
}

// The path of a file named on the command line, empty when there is none.
std::u16string ExistingFile(const QString& Argument) {
  // An option naming a missing file thus ends up like an option not given, and code that tests the
  // setting for empty goes on to its next source.
  const std::u16string path = ResolveFilePath(Argument.toStdU16String());
  return !path.empty() && FileExists(path) ? path : std::u16string();
}

// Runs Step and swallows what it raises.
template <typename Fn>
void Guarded(Fn Step) {
  // What Step did before it raised stays done, so callers put the lookup that can fail first and
  // the flags that depend on it after.
  try {
    Step();
  } catch (...) {
  }
}

}  // namespace

void ParseCommandLineArgs(const QStringList& Params) {
  // Only the two presets are reset here. The other settings keep their values, so a second call
  // adds to the first.
  TCommandLine& c = CommandLine();
  c.CmdAppFlavor = TVantoFlavor();
  c.CmdConvertTarget = TVantoFlavor();
  // The arguments applied after the loop, by option.
  std::map<QString, QString> remembered;
  // Names are compared after lower-casing, so entries in both tables must be lower case. A new
  // plain option also needs its own line in the loop.
  static const QStringList kPlain = {QStringLiteral("getfromclipboard"),    QStringLiteral("putonclipboard"),
                                     QStringLiteral("testclipboard"),       QStringLiteral("helpful"),
                                     QStringLiteral("strict"),              QStringLiteral("convert"),
                                     QStringLiteral("convertfreespacing"),  QStringLiteral("convertexactspacing"),
                                     QStringLiteral("convertstripcomments")};
  // A name listed here without a branch in the loop goes into the remembered map, and has an
  // effect only if the code after the loop asks for it.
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
      // Both words write the same flag, so the last one wins: "-helpful -strict" leaves it false.
      // The second flag records that the caller chose at all, which a plain false could not show.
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
    // The argument is consumed whatever it looks like, even when it starts with "-", so it is
    // never read as an option itself.
    const QString& argument = Params[++i];
    if (name == u"delimitclipboard") {
      c.CmdClipboardDelimiter = argument.toStdU16String();
    } else if (name == u"app") {
      Guarded([&] {
        // The flag is set only once the lookup has returned; a name that makes it raise leaves the
        // preset as it was and not marked as given.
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
      // Read as a decimal number; anything that does not parse becomes 0.
      const int32_t handle = argument.toInt(&ok);
      c.CmdActivateWindow = ok ? handle : 0;
    } else if (name == u"appname") {
      c.CmdAppName = argument.toStdU16String();
    } else if (name == u"rot") {
      c.CmdRotName = u"Vantorique:" + argument.toStdU16String();
    } else {
      // Kept for after the loop, since these refine a preset that a later "-app" would otherwise
      // overwrite whole. A repeated option keeps its last argument.
      remembered[name] = argument;
    }
  }
  // Ask this before argument(), whose operator[] adds an empty entry for a name that was not
  // given.
  const auto given = [&](const char16_t* Name) { return remembered.count(QString::fromUtf16(Name)) > 0; };
  const auto argument = [&](const char16_t* Name) { return remembered[QString::fromUtf16(Name)]; };
  TVantoFlavor& app = c.CmdAppFlavor;
  // Each step below changes one part of the preset and clears its Id, as it no longer matches the
  // built-in one. If the lookup raises, both the part and the Id stay.
  if (given(u"string")) Guarded([&] {
      app.StringStyle = StringStyleFromName(TrimId(argument(u"string")));
      app.Id.clear();
    });
  if (given(u"flavor")) Guarded([&] {
      app.RegexFlavor = RegexFlavorFromID(TrimId(argument(u"flavor")));
      // Of the options applied after the loop only "-flavor" marks the preset as given; "-string",
      // "-template" and the replace and split flavors alone do not.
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
  // A conversion is kept only when the result goes to the clipboard.
  if (!c.CmdPutOnClipboard) c.CmdConvert = false;
  TVantoFlavor& target = c.CmdConvertTarget;
  // Runs after the caller's preset is complete, because the target borrows its string style and
  // template.
  if (given(u"convertflavor")) Guarded([&] {
      target.RegexFlavor = RegexFlavorFromID(TrimId(argument(u"convertflavor")));
      target.Id.clear();
      target.StringStyle = app.StringStyle;
      target.Template = app.Template;
      target.Caption = c.CmdAppName;
    });
  // A target still equal to a blank preset means none was named: the caller's own preset stands
  // in, or the conversion is dropped if there is none. The replace and split flavors of the target
  // count only when a target was named.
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
    // The argument list needs an application object, and its first entry is the program itself,
    // hence mid(1).
    if (QCoreApplication::instance()) ParseCommandLineArgs(QCoreApplication::arguments().mid(1));
  });
}

void TakeForumLinkArgument(const QStringList& Args) {
  for (const QString& arg : Args) TakeForumLink(arg);
}

void RegisterRunningObject() {
  TCommandLine& c = CommandLine();
  IAutomationWindow* window = AutomationWindow();
  // The running-object name takes precedence: the window and ClientWaiting are then left
  // untouched, even if an application name was given too.
  if (!c.CmdRotName.empty()) {
    // A name that cannot be had leaves the program without its object; the
    // caller that started it finds nothing and gives up.
    if (TAutomationServer* server = AutomationServer()) server->RegisterRunningObject(c.CmdRotName);
    return;
  }
  if (!c.CmdAppName.empty()) {
    if (window) {
      window->SetCaption(CallerCaption(c.CmdAppName));
      window->SetSendHint(CallerSendHint(c.CmdAppName));
      if (c.CmdAppName == u"Marvisquel")
        window->SetMarvisquelMenuVisible(false);
      else
        window->SetMarvisquelButtonVisible(false);
    }
    c.ClientWaiting = true;
  } else if (c.CmdPutOnClipboard) {
    if (window) {
      window->SetSendHint(kSendHintClipboard);
      window->SetMarvisquelButtonVisible(false);
    }
    c.ClientWaiting = true;
  } else {
    if (window) {
      window->SetSendVisible(false);
      window->SetMarvisquelButtonVisible(false);
    }
    c.ClientWaiting = false;
  }
}

// The command line's preset and helpful flag on an action built from the
// clipboard's text.
void ApplyCallerSettings(TVantoAction& Action) {
  const TCommandLine& c = CommandLine();
  if (c.CmdAppFlavorGiven) Action.SetFlavor(c.CmdAppFlavor);
  if (c.CmdHelpfulGiven) Action.Helpful = c.CmdHelpful;
}

// Splits the text at the delimiter into regex, options and replacement. With "|" as delimiter,
// "a+|caseless|b" is a case-insensitive replace of a+ by b, and "a+|caseless splitlimit5" a split
// with limit 5. Without a delimiter setting the whole text is the regex and Current's purpose
// stays.
std::unique_ptr<TVantoAction> ActionFromClipboardText(const TVantoAction& Current, const std::u16string& Text) {
  const TCommandLine& c = CommandLine();
  const TStringStyle style = c.CmdAppFlavor.StringStyle;
  const std::u16string& d = c.CmdClipboardDelimiter;
  std::unique_ptr<TVantoAction> action = TVantoAction::Clone(Current);
  if (d.empty()) {
    action->SetRegexFromString(Text, style);
    ApplyCallerSettings(*action);
    return action;
  }
  const size_t first = Text.find(d);
  action->SetRegexFromString(Text.substr(0, first), style);
  if (first == std::u16string::npos) {
    action->SetPurpose(rpMatch);
    ApplyCallerSettings(*action);
    return action;
  }
  // The replacement is all that follows the second delimiter, so further delimiters belong to it.
  const std::u16string after = Text.substr(first + d.size());
  const size_t second = after.find(d);
  // The options part (the writer of three parts puts it between the regex
  // and the replacement, so it is read there too).
  const std::u16string rest = after.substr(0, second);
  // Every keyword counts where it occurs.
  const auto has = [&rest](std::u16string_view Word) { return rest.find(Word) != std::u16string::npos; };
  TRegexOptionsFlavored& o = *action->Options;
  // Each option is assigned, not just switched on, so a missing keyword clears what the clone took
  // from Current.
  o.CaseInsensitive = has(u"caseless");
  o.FreeSpacing = has(u"freespacing");
  o.DotAll = has(u"dotall");
  o.MultiLine = has(u"multiline");
  o.ExplicitCapture = has(u"explicitcapture");
  o.NamedDuplicates = has(u"namedduplicate");
  o.Ungreedy = has(u"ungreedy");
  o.SkipZeroLength = has(u"skipzerolength");
  o.StringSyntax = has(u"stringsyntax");
  // Later tests override earlier ones, so with several line-break keywords "lbunicode" beats the
  // rest and a separate "lbcrlf" beats "lbcrlfonly".
  o.MultiLineBreaks = romlbDefault;
  if (has(u"lblfonly")) o.MultiLineBreaks = romlbLF;
  if (has(u"lbcronly")) o.MultiLineBreaks = romlbCR;
  if (has(u"lbcrlfonly")) o.MultiLineBreaks = romlbCRLFonly;
  // "lbcrlf" counts only outside "lbcrlfonly".
  for (size_t at = rest.find(u"lbcrlf"); at != std::u16string::npos; at = rest.find(u"lbcrlf", at + 1))
    if (rest.compare(at, 10, u"lbcrlfonly") != 0) o.MultiLineBreaks = romlbCRLF;
  if (has(u"lbunicode")) o.MultiLineBreaks = romlbUnicode;
  if (second != std::u16string::npos) {
    // Three parts: a replace action; the split keywords do not apply.
    action->SetReplaceFromString(after.substr(second + d.size()), style);
    action->SetPurpose(rpReplace);
    ApplyCallerSettings(*action);
    return action;
  }
  const size_t split = rest.find(u"splitlimit");
  if (split != std::u16string::npos) {
    // Skips the 10 characters of "splitlimit"; the number, with an optional sign, must follow
    // directly.
    size_t i = split + 10;
    bool negative = false;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-')) negative = rest[i++] == u'-';
    int64_t value = 0;
    bool digits = false, overflow = false;
    for (; i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9'; ++i) {
      digits = true;
      value = value * 10 + (rest[i] - u'0');
      if (value > 2147483648LL) overflow = true;
    }
    if (negative) value = -value;
    // A sign without a digit, or a number beyond 32 bits, is no limit.
    const bool fits = digits && !overflow && value >= INT32_MIN && value <= INT32_MAX;
    action->SetPurpose(rpSplit);
    action->SplitLimit = fits ? static_cast<int32_t>(value) : SplitNoLimit;
    action->SplitCapture = has(u"splitcapture");
    action->SplitEmpty = has(u"splitempty");
  } else {
    action->SetPurpose(rpMatch);
  }
  ApplyCallerSettings(*action);
  return action;
}

// Sources in order: the action file, the clipboard if asked for, then Current with the caller's
// preset or helpful flag. Null means that the command line asks for no action, or that the file
// gave none.
std::unique_ptr<TVantoAction> ActionFromCommandLine(const TVantoAction& Current) {
  const TCommandLine& c = CommandLine();
  if (!c.CmdActionFile.empty()) {
    std::unique_ptr<TVantoAction> action = TVantoAction::CreateFromFile(c.CmdActionFile);
    // An action without a description is named after its file, less the last extension:
    // "dates.old.xyz" gives "dates.old".
    if (action && action->Description.empty())
      action->Description = QFileInfo(QString::fromStdU16String(c.CmdActionFile)).completeBaseName().toStdU16String();
    return action;
  }
  if (!c.CmdGetFromClipboard) {
    if (!c.CmdAppFlavorGiven && !c.CmdHelpfulGiven) return nullptr;
    std::unique_ptr<TVantoAction> action = TVantoAction::Clone(Current);
    if (c.CmdAppFlavorGiven) {
      // Resolved on a copy, so the shared setting keeps the preset as parsed.
      TVantoFlavor flavor = c.CmdAppFlavor;
      flavor.ResolveInList();
      action->SetFlavor(flavor);
    }
    if (c.CmdHelpfulGiven) action->Helpful = c.CmdHelpful;
    return action;
  }
  IClipboardExt* clipboard = ClipboardExt();
  // A complete action on the clipboard is preferred to text and returned without applying the
  // caller's preset or helpful flag.
  if (clipboard && clipboard->HasFormat(kVantoriqueActionFormat)) return ActionFromClipboard(*clipboard);
  // No clipboard, or one of another class, gives a null pointer here, and the action is then built
  // from empty text.
  auto* text = dynamic_cast<TClipboardExt*>(clipboard);
  return ActionFromClipboardText(Current, text ? text->ReadText() : std::u16string());
}

std::unique_ptr<TVantoAction> ActionFromCommandLine() {
  TVantoAction current;
  current.SetFlavor(VantoFlavors().GetDefault());
  return ActionFromCommandLine(current);
}

bool FindRunningInstance(const std::u16string& ClassName) {
  // Without a pending link no other instance is contacted, so the link has to be taken from the
  // arguments before this call.
  if (PendingForumLink().empty()) return false;
  return SendHandOffLink(PendingForumLink(), QString::fromStdU16String(ClassName));
}

}  // namespace vtq
