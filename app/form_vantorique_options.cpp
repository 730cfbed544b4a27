// The regex options of the main window, as far as the preset menus need
// them: the flavor-choice list and the road of a change of how the regex
// parses. The option bars themselves come with the option controls.
#include <QComboBox>

#include "app/form_vantorique.h"
#include "app/dm_create.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "editor/controls/editor_control_qt.h"
#include "platform/format.h"
#include "text/string_tools.h"

namespace vtq {

void TFormVantorique::UpdateOptions() {}

void TFormVantorique::UpdatePurpose() { UpdateOptions(); }

// Item 0 is the default; the standard-library flavors offer the six
// grammars, the two .NET flavors ECMAScript.
void TFormVantorique::FillFlavorChoiceCombo(QComboBox* Combo, TRegexFlavor Flavor, TRegexOptionsFlavorChoice Choice) {
  const bool saved = FUpdatingOptions;
  FUpdatingOptions = true;
  Combo->clear();
  Combo->addItem(ToQString(kFlavorChoiceDefault));
  int grammars = 0;
  if (Flavor >= rfStdReEcmaAnsiVC2008 && Flavor <= rfStdReAwkWideCBXE3)
    grammars = 6;
  else if (Flavor == rfDotNET11 || Flavor == rfDotNET20)
    grammars = 1;
  for (int i = 1; i <= grammars; ++i)
    Combo->addItem(ToQString(StripAccelerators(Format(u"%s 的味道", {std::u16string(kFlavorChoiceCaptions[i])}))));
  Combo->setCurrentIndex(Choice < Combo->count() ? Choice : 0);
  FUpdatingOptions = saved;
}

void TFormVantorique::RegexChanged() {
  vanto_.RegexChanged();
  vanto_.CompileIfHighlighting();
  create_.RegexChanged(DelayTreeUpdate());
}

void TFormVantorique::ReparseRegex() {
  edit_regex_->RestartSyntax(-1);
  edit_regex_->update();
}

}  // namespace vtq
