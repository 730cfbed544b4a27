/*
 * Maps a grammar choice to the flavor that emulates it and turns stored option names back into
 * enumeration values, raising an exception for names it does not know.
 */
#include "flavors/flavor_options.h"

#include "flavors/messages.h"
#include "platform/exception.h"

namespace vtq {

TRegexFlavor FlavorForChoice(TRegexFlavor flavor, TRegexOptionsFlavorChoice choice) {
  if (choice == rofcDefault || choice >= kFlavorChoiceCount) return flavor;
  // Flavor 122 with rofcBRE (2) reads row 2, column 1. The check above must come first, because
  // rofcDefault would give column -1.
  if (flavor >= kFlavorChoiceFirstFlavor && flavor <= kFlavorChoiceLastFlavor)
    return static_cast<TRegexFlavor>(FlavorChoiceFlavors[flavor - kFlavorChoiceFirstFlavor][choice - 1]);
  // Here the kind of choice no longer matters: rofcGrep selects ECMAScript just as rofcEcma does.
  if (flavor == rfDotNET11) return rfDotNETECMA11;
  if (flavor == rfDotNET20) return rfDotNETECMA20;
  return flavor;
}

TRegexFlavor FlavorForChoiceName(TRegexFlavor flavor, TRegexOptionsFlavorChoice choice,
                                 std::u16string& name) {
  const TRegexFlavor result = FlavorForChoice(flavor, choice);
  if (result != flavor) name = RegexFlavorName(result);
  return result;
}

TRegexOptionsMultiLineBreaks MultiLineBreaksFromName(std::u16string_view name) {
  for (int i = kMultiLineBreaksCount - 1; i >= 0; --i)
    if (name == MultiLineBreaksNames[i]) return static_cast<TRegexOptionsMultiLineBreaks>(i);
  throw Exception(std::u16string(name) + msg::kNotValidMultiLineBreaks);
}

TRegexOptionsFlavorChoice FlavorChoiceFromName(std::u16string_view name) {
  for (int i = kFlavorChoiceCount - 1; i >= 0; --i)
    if (name == FlavorChoiceNames[i]) return static_cast<TRegexOptionsFlavorChoice>(i);
  throw Exception(std::u16string(name) + msg::kNotValidFlavorChoice);
}

}  // namespace vtq
