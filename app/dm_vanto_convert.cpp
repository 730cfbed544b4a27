// The Convert panel of the action data module: its settings, the conversion
// of the current action to the target preset with the converter's messages,
// accepting it, and sending the action back to the application that called.
#include <algorithm>

#include "app/command_line.h"
#include "app/dm_vanto.h"
#include "app/messages.h"
#include "convert/regex_converter.h"
#include "convert/regex_converter_groups.h"
#include "convert/regex_replace_converter.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "syntax/syntax_error.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// Turns the current action into one for the target flavor and holds the result apart from the
// action until it is accepted or sent. A changed setting reruns Convert(), which first drops the
// old result, then converts the regex, then the replacement or the split options, and builds one
// message from what the converters report. ApplyConversion() writes the stored result into an
// action: the current one on acceptance, a clone when sending back. FConverted says that there is
// a result to accept, FConvertClean that it came without messages, and sending without acceptance
// depends on the latter.
constexpr char16_t kCRLF[] = u"\r\n";

// A header with the first non-empty list of the three: one message a line.
std::u16string FirstList(const TRegexConverterErrorList* const (&Lists)[3], const char16_t* const (&Headers)[3]) {
  // The order of the lists is their rank: with errors present, unsupported features and
  // differences are not shown. Each item ends with a line break, so a header H with items a and b
  // gives H, a and b on three lines plus a trailing break. Three empty lists give an empty text,
  // which Convert() reads as nothing to report.
  for (int i = 0; i < 3; ++i) {
    if (Lists[i]->Empty()) continue;
    std::u16string text = Headers[i];
    text += kCRLF;
    for (const std::u16string& item : Lists[i]->Items) text += item + kCRLF;
    return text;
  }
  return {};
}

}  // namespace

void TDMVanto::SetConvertFlavor(const TVantoFlavor& Flavor) {
  // Compared before the assignment, which would make the two equal. The new target is stored even
  // when its flavors match, because its other fields, such as the caption, may differ; only the
  // conversion is skipped.
  const bool same = FConvertTarget.SameFlavors(Flavor);
  FConvertTarget = Flavor;
  if (!same) Convert();
}

// An index from the flavor-choice combo: a negative one is the default.
void TDMVanto::SetConvertFlavorChoice(int32_t Choice) {
  // Out-of-range indexes are pulled to the nearest end: -1 becomes 0, and anything above rofcAwk
  // becomes rofcAwk.
  const auto value = static_cast<TRegexOptionsFlavorChoice>(std::clamp(Choice, 0, static_cast<int32_t>(rofcAwk)));
  if (value == FConvertFlavorChoice) return;
  FConvertFlavorChoice = value;
  Convert();
}

void TDMVanto::SetConvertFreeSpacing(bool Value) {
  if (Value == FConvertFreeSpacing) return;
  FConvertFreeSpacing = Value;
  Convert();
}

void TDMVanto::SetConvertStripComments(bool Value) {
  if (Value == FConvertStripComments) return;
  FConvertStripComments = Value;
  Convert();
}

TSyntaxParserError& TDMVanto::SyntaxParserConvert() {
  // Made on first use and then kept. The strings set here are fixed, except FatalString, which
  // Convert() replaces or clears to match the message it is about to show.
  if (!syntax_parser_convert_) {
    syntax_parser_convert_ = std::make_unique<TSyntaxParserError>();
    TSyntaxParserError& colours = *syntax_parser_convert_;
    colours.WarningString = kConvertWarningStart;
    colours.ErrorString = kConvertErrorStart;
    colours.FatalString = kConvertFatalStart;
    colours.SuccessString = kConvertSuccess;
  }
  return *syntax_parser_convert_;
}

void TDMVanto::ShowConversion() {
  if (window_) window_->ShowConversion(FConvertMessage, FConvertedRegexText, FConvertedReplaceText);
}

void TDMVanto::SetConvertAcceptEnabled(bool On) {
  if (QAction* accept = FindAction(u"ActionConvertAccept")) accept->setEnabled(On);
}

// The replacement's conversion: by the replacement converter, unless a
// stand-in was plugged in through OnConvertReplacement.
std::u16string TDMVanto::ConvertReplacement(const std::u16string& Replace, TRegexOptionsFlavored& SourceOptions,
                                            TRegexConverterGroupList& Groups, TRegexConverterErrorList* Lists[3]) {
  for (int i = 0; i < 3; ++i) Lists[i]->Clear();
  if (OnConvertReplacement)
    return OnConvertReplacement(Replace, SourceOptions, *FConvertOptions, Groups, *FRegexConverter, Lists);
  if (!FReplaceConverter) FReplaceConverter = std::make_unique<TRegexReplaceConverter>();
  TRegexReplaceConverter& converter = *FReplaceConverter;
  const TVantoAction& action = *FCurrentAction;
  converter.Helpful = action.Helpful;
  converter.SetSourceFlavor(action.Flavor.ReplaceFlavor);
  converter.SetSourceName(action.Flavor.Caption);
  converter.SetTargetFlavor(FConvertTarget.ReplaceFlavor);
  converter.TargetName = FConvertTarget.Caption;
  std::u16string result;
  try {
    // Needs the groups and the FRegexConverter of the regex conversion, so Convert() must have
    // converted the regex before it calls here.
    result = converter.Convert(Replace, SourceOptions, *FConvertOptions, Groups, FRegexConverter.get());
  } catch (const Exception& E) {
    // What the converter could not finish is an error of the replacement.
    Lists[0]->Add(E.Message());
    // Leaves before the converter's own lists are copied, so the exception's message is the one
    // thing reported for the replacement.
    return std::u16string();
  }
  Lists[0]->Items = converter.Errors.Items;
  Lists[1]->Items = converter.Unsupported.Items;
  Lists[2]->Items = converter.Differences.Items;
  return result;
}

void TDMVanto::Convert() {
  if (OnConvert) OnConvert();
  FConvertedRegexText.clear();
  FConvertedReplaceText.clear();
  FConvertMessage.clear();
  // The old result is withdrawn before anything can return early. An empty regex or an unsuitable
  // target therefore leaves FConverted false and the accept command disabled.
  SetConvertAcceptEnabled(false);
  FConvertClean = false;
  FConverted = false;
  TSyntaxParserError& colours = SyntaxParserConvert();
  const TVantoAction& action = *FCurrentAction;
  if (action.Regex.empty()) {
    ShowConversion();
    return;
  }
  if (!FConvertTarget.SupportsPurpose(action.Purpose)) {
    FConvertMessage = Format(action.Purpose == rpReplace ? kConvertCannotReplace : kConvertCannotSplit,
                             {FConvertTarget.Caption});
    // The whole message is set as the fatal string, in lower case, so that the message parser has
    // the exact text to match.
    colours.FatalString = UnicodeLowerCase(FConvertMessage);
    ShowConversion();
    return;
  }

  TRegexOptionsFlavored source_options;
  if (action.Options) source_options.Assign(*action.Options);
  if (!FRegexConverter) FRegexConverter = std::make_unique<TRegexConverter>();
  if (!FConvertOptions) FConvertOptions = std::make_unique<TRegexOptionsFlavored>();
  TRegexConverter& converter = *FRegexConverter;
  converter.Helpful = action.Helpful;
  converter.StripComments = FConvertStripComments;
  converter.Purpose = static_cast<uint8_t>(action.Purpose);
  converter.SetSourceFlavor(action.Flavor.RegexFlavor);
  converter.SetSourceName(action.Flavor.Caption);
  converter.SetTargetFlavor(FConvertTarget.RegexFlavor);
  converter.TargetName = FConvertTarget.Caption;
  // The target's options start as the action's own; the panel's flavor choice and free-spacing
  // setting then override those two fields, so this order matters.
  if (action.Options) FConvertOptions->Assign(*action.Options);
  FConvertOptions->FlavorChoice = FConvertFlavorChoice;
  FConvertOptions->FreeSpacing = FConvertFreeSpacing;

  // Carries the group information from the regex conversion into the replacement conversion
  // further down.
  TRegexConverterGroupList groups;
  try {
    FConvertedRegex = converter.Convert(action.Regex, source_options, *FConvertOptions, groups);
  } catch (const Exception& E) {
    // What the converter could not finish is an error of the regex.
    FConvertedRegex.clear();
    // Processing goes on with an empty regex, so the failure reaches the user through the same
    // message as ordinary errors.
    converter.Errors.Add(E.Message());
  }
  FConvertedRegexText = FConvertedRegex;
  FConvertedReplace.clear();
  TRegexConverterErrorList replace_errors, replace_unsupported, replace_differences;
  TRegexConverterErrorList* replace_lists[3] = {&replace_errors, &replace_unsupported, &replace_differences};
  // An empty replacement text is not converted; FConvertedReplace stays empty, and that is what
  // ApplyConversion() stores.
  const bool replaces = action.Purpose == rpReplace && !action.Replace.empty();
  if (replaces) {
    FConvertedReplace = ConvertReplacement(action.Replace, source_options, groups, replace_lists);
    FConvertedReplaceText = FConvertedReplace;
  } else if (action.Purpose == rpSplit) {
    converter.SetSourceSplitFlavor(action.Flavor.SplitFlavor);
    converter.SourceSplitName = action.Flavor.Caption;
    converter.SetTargetSplitFlavor(FConvertTarget.SplitFlavor);
    converter.TargetSplitName = FConvertTarget.Caption;
    // The split options become the target's; what differs goes with the
    // regex's messages.
    FConvertedSplitLimit = action.SplitLimit;
    FConvertedSplitCapture = action.SplitCapture;
    FConvertedSplitEmpty = action.SplitEmpty;
    converter.ConvertSplitOptions(FConvertedSplitLimit, FConvertedSplitCapture, FConvertedSplitEmpty);
  }

  // Built after the split options are converted, since that step can add to the same converter
  // lists.
  std::u16string message = FirstList({&converter.Errors, &converter.Unsupported, &converter.Differences},
                                     {kConvertRegexErrors, kConvertRegexUnsupported, kConvertRegexDifferences});
  if (replaces) {
    const std::u16string replace = FirstList({&replace_errors, &replace_unsupported, &replace_differences},
                                             {kConvertReplaceErrors, kConvertReplaceUnsupported,
                                              kConvertReplaceDifferences});
    // The regex part already ends with a line break, so one more makes a blank line between the
    // two parts.
    if (!replace.empty() && !message.empty()) message += kCRLF;
    message += replace;
  }
  const std::u16string blank = std::u16string(kConvertBlankRegex) + kCRLF +
                               (FConvertOptions->SkipZeroLength ? kConvertBlankSkipsEmpty : kConvertBlankFindsEmpty);
  // No text from either conversion is what counts as clean; a mere difference is enough to make it
  // false. A clean result may still be an empty regex, and then the note on how a blank regex
  // behaves follows the success line.
  if (message.empty()) {
    FConvertClean = true;
    message = kConvertSuccess;
    if (FConvertedRegex.empty()) message += kCRLF + blank;
  } else if (FConvertedRegex.empty()) {
    message = blank + kCRLF + kCRLF + message;
  }
  colours.FatalString.clear();
  const TCommandLine& caller = CommandLine();
  // Applies when the calling application asked for just these flavors and the action does not have
  // them yet. ActionMainSendToExecute() sends an unaccepted conversion only if it is clean, so the
  // user is told to accept this one first.
  if (!FConvertClean && caller.CmdConvert && FConvertTarget.SameFlavors(caller.CmdConvertTarget) &&
      !action.Flavor.SameFlavors(caller.CmdConvertTarget)) {
    const std::u16string first = Format(kConvertAcceptBeforeSending, {caller.CmdAppName});
    message = first + kCRLF + kCRLF + message;
    colours.FatalString = UnicodeLowerCase(first);
  }
  FConvertMessage = message;
  FConverted = true;
  ShowConversion();
  // Acceptance is offered even when the message lists errors; FConvertClean does not matter here.
  SetConvertAcceptEnabled(true);
}

void TDMVanto::ApplyConversion(TVantoAction& Action) {
  // Works on whichever action is passed in, taking everything from the stored result, so a
  // finished Convert() must come first. Replacement and split fields are written only for the
  // matching purpose.
  Action.SetFlavor(FConvertTarget);
  if (FConvertOptions) Action.SetOptions(*FConvertOptions);
  Action.Regex = FConvertedRegex;
  if (Action.Purpose == rpReplace) Action.Replace = FConvertedReplace;
  if (Action.Purpose == rpSplit) {
    Action.SetSplitLimit(FConvertedSplitLimit);
    Action.SetSplitCapture(FConvertedSplitCapture);
    Action.SetSplitEmpty(FConvertedSplitEmpty);
  }
}

void TDMVanto::ActionConvertAcceptExecute() {
  if (!FConverted) return;
  ApplyConversion(*FCurrentAction);
  // Cleared so that running the command again cannot apply the same result twice.
  FConverted = false;
  Show();
  SetConvertAcceptEnabled(false);
  FConvertMessage.clear();
  FConvertedRegexText.clear();
  FConvertedReplaceText.clear();
  ShowConversion();
}

void TDMVanto::TakeCallerConvertSettings() {
  const TCommandLine& caller = CommandLine();
  TVantoFlavor target = caller.CmdConvertTarget;
  target.ResolveInListByFlavors();
  // Starts from the action's own option, which the command line can override either way; if both
  // spacing switches are set, free spacing wins.
  bool free_spacing = FCurrentAction->Options && FCurrentAction->Options->FreeSpacing;
  if (caller.CmdConvertFreeSpacing)
    free_spacing = true;
  else if (caller.CmdConvertExactSpacing)
    free_spacing = false;
  // Reconverts only on a difference. A caller that does not ask for comment stripping is no reason
  // by itself to convert again, but once another setting differs, its stripping choice is taken
  // over too.
  if (FConvertTarget.Differs(target) || free_spacing != FConvertFreeSpacing ||
      (caller.CmdConvertStripComments && !FConvertStripComments)) {
    FConvertTarget = target;
    FConvertFreeSpacing = free_spacing;
    FConvertStripComments = caller.CmdConvertStripComments;
    Convert();
  }
}

// --- Sending back ---

void TDMVanto::ActionMainSendToExecute() {
  TCommandLine& caller = CommandLine();
  if (caller.ClientWaiting && client_) {
    const TVantoFlavor& wanted = caller.CmdConvertTarget;
    TVantoAction* selection = FLibrarySelection;
    // With nothing in the editor, the selected library entry is sent instead, provided it has a
    // regex and, if a conversion was asked for, already has the wanted flavors.
    if (FCurrentAction->Regex.empty() && selection && !selection->Regex.empty() &&
        (!caller.CmdConvert || selection->Flavor.SameFlavors(wanted))) {
      if (!client_->CheckClientFlavor(*selection)) return;
      client_->SendActionToClient(*selection, false);
    } else if (!caller.CmdConvert || FCurrentAction->Flavor.SameFlavors(wanted)) {
      if (!client_->CheckClientFlavor(*FCurrentAction)) return;
      client_->SendActionToClient(*FCurrentAction, true);
    } else if (FConvertClean && FConvertTarget.Equals(wanted)) {
      // The conversion goes into a clone, so the current action keeps its own flavor and regex.
      std::unique_ptr<TVantoAction> copy = TVantoAction::Clone(*FCurrentAction);
      ApplyConversion(*copy);
      client_->SendActionToClient(*copy, true);
    } else {
      // Nothing can be sent yet: the panel takes the caller's settings and is shown, and the
      // return keeps the main window open for the user to look at the result.
      TakeCallerConvertSettings();
      if (window_) window_->ShowConvertPanel();
      return;
    }
  }
  if (window_) window_->CloseMainWindow();
}

}  // namespace vtq
