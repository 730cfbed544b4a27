// Automatic line breaks of the test subject: a regex option such as "dot
// matches all but LF" behaves as in the flavor only when the subject uses the
// line breaks the flavor's matcher sees, so the subject is converted to them
// while automatic line breaks are on.
#include "app/dm_vanto.h"
#include "editor/controls/editor_control_qt.h"
#include "text/line_breaks.h"

namespace vtq {

TKVEditorLineBreakStyle TDMVanto::TestLineBreakStyle() const {
  const TVantoAction& action = *FCurrentAction;
  if (!action.Options) return lbImplicit;
  return action.Options->MatcherLineBreaks(action.Flavor.RegexFlavor, lbImplicit);
}

// Nothing is converted line by line (the regex sees no line breaks) nor in
// the hex view (which shows bytes); the combo follows in every case.
void TDMVanto::AdaptTestLineBreaks() {
  TKVFileEditorControl* subject = window_ ? window_->TestSubjectControl() : nullptr;
  if (FAutoLineBreaks && FTestScope != tsLine && subject && !subject->GetHexEditor()) {
    const TKVEditorLineBreakStyle style = TestLineBreakStyle();
    TKVEditorText* text = subject->TextEditor();
    if (style != lbImplicit && text) text->SetLineBreakStyle(style);
  }
  if (window_) window_->UpdateTestLineBreaks();
}

// A text the options need with CR LF breaks keeps its own breaks: a
// subject without CR LF pairs still matches line by line.
void TDMVanto::SetTestSubjectText(const std::u16string& Text) {
  TKVFileEditorControl* subject = window_ ? window_->TestSubjectControl() : nullptr;
  if (!subject) return;
  const TKVEditorLineBreakStyle style = FAutoLineBreaks ? TestLineBreakStyle() : lbImplicit;
  if (style == lbLF)
    subject->File()->SetText(ConvertLineBreaksToLF(Text));
  else if (style == lbCR)
    subject->File()->SetText(ConvertLineBreaksToCR(Text));
  else
    subject->File()->SetText(Text);
  window_->UpdateTestLineBreaks();
}

}  // namespace vtq
