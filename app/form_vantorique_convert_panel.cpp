// The Convert panel of the main window: below its tool bar the messages of
// the conversion (EditConvert), then the converted part (PanelConvertRegex)
// with the converted regex above the converted replacement. Two size rules
// keep every part usable when the panel is resized.
#include <QLayout>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/dm_create.h"
#include "app/form_vantorique.h"
#include "app/resize_hook.h"
#include "app/size_rules.h"
#include "editor/controls/editor_control_qt.h"
#include "syntax/syntax_error.h"

namespace vtq {

void TFormVantorique::CreateConvertPanel() {
  QWidget* page = panels_[pConvert]->widget();
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  for (int i = layout->count() - 1; i >= 0; --i)
    if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);

  splitter_convert_ = new QSplitter(Qt::Vertical, page);
  splitter_convert_->setObjectName(QStringLiteral("SplitterConvert"));
  splitter_convert_->setChildrenCollapsible(false);
  edit_convert_ = new TKVStringEditorControl(splitter_convert_);
  edit_convert_->setObjectName(QStringLiteral("EditConvert"));
  panel_convert_regex_ = new QWidget(splitter_convert_);
  panel_convert_regex_->setObjectName(QStringLiteral("PanelConvertRegex"));
  auto* regex_layout = new QVBoxLayout(panel_convert_regex_);
  regex_layout->setContentsMargins(0, 0, 0, 0);
  regex_layout->setSpacing(0);
  split_convert_regex_ = new QSplitter(Qt::Vertical, panel_convert_regex_);
  split_convert_regex_->setObjectName(QStringLiteral("SplitConvertRegex"));
  split_convert_regex_->setChildrenCollapsible(false);
  edit_convert_regex_ = new TKVStringEditorControl(split_convert_regex_);
  edit_convert_regex_->setObjectName(QStringLiteral("EditConvertRegex"));
  edit_convert_replace_ = new TKVStringEditorControl(split_convert_regex_);
  edit_convert_replace_->setObjectName(QStringLiteral("EditConvertReplace"));
  split_convert_regex_->addWidget(edit_convert_regex_);
  split_convert_regex_->addWidget(edit_convert_replace_);
  regex_layout->addWidget(split_convert_regex_);
  splitter_convert_->addWidget(edit_convert_);
  splitter_convert_->addWidget(panel_convert_regex_);
  // The size rules keep the parts usable; the parts claim no minimum of their own.
  for (QWidget* part : {static_cast<QWidget*>(edit_convert_), panel_convert_regex_,
                        static_cast<QWidget*>(edit_convert_regex_), static_cast<QWidget*>(edit_convert_replace_)})
    part->setMinimumHeight(1);
  layout->addWidget(splitter_convert_, 1);
  page->setFocusProxy(edit_convert_);
  edit_convert_->SetSyntaxParser(&vanto_.SyntaxParserConvert());
  edit_convert_regex_->SetSyntaxParser(&vanto_.SyntaxParserConvertRegex());
  edit_convert_replace_->SetSyntaxParser(&vanto_.SyntaxParserConvertReplace());
  // The replacement is shown for a replace action only.
  edit_convert_replace_->setVisible(vanto_.CurrentAction().Purpose == rpReplace);

  new TResizeHook(page, [this] { PanelConvertResize(); });
  new TResizeHook(panel_convert_regex_, [this] { PanelConvertRegexResize(); });
  new TResizeHook(edit_convert_replace_, [this] { ResizeReplacementParts(); }, QEvent::Show);
  // The sizes kept with a layout wait until the splitters have sizes of their own.
  new TResizeHook(splitter_convert_, [this] { ApplyExtraSizes(); });
  new TResizeHook(split_convert_regex_, [this] { ApplyExtraSizes(); });
}

void TFormVantorique::ShowConversion(const std::u16string& Message, const std::u16string& Regex,
                                     const std::u16string& Replace) {
  if (!edit_convert_) return;
  edit_convert_->SetText(Message);
  edit_convert_regex_->SetText(Regex);
  edit_convert_replace_->SetText(Replace);
  for (TKVStringEditorControl* box : {edit_convert_, edit_convert_regex_, edit_convert_replace_})
    TDMVanto::RecolorBox(box);
}

void TFormVantorique::ShowConvertPanel() { UpdateConvert(true); }

void TFormVantorique::CloseMainWindow() { close(); }

// The pastes of whole literals into the boxes, each one step of the box's
// undo, as the Create panel replaces a box's text.
void TFormVantorique::ReplaceBoxText(TRegexBox Box, const std::u16string& Text) {
  if (Box == rbRegex)
    create_.ReplaceRegexText(Text);
  else
    create_.ReplaceReplacementText(Text);
}

void TFormVantorique::PanelConvertResize() {
  SizeRuleA(panels_[pConvert]->widget(), splitter_convert_, Bar("BarConvert"), kSplitterConvertMin);
}

// Qt's splitter keeps its handle between the converted regex and the
// converted replacement, where the rule would move it.
void TFormVantorique::PanelConvertRegexResize() { SizeRuleB(split_convert_regex_, kSplitConvertRegexMin); }

// Rule B over a splitter whose two parts are shown.
void TFormVantorique::SizeRuleB(QSplitter* Split, int Min) {
  if (!FLayoutReady || !Split || Split->height() <= 0 || Split->count() != 2 || Split->widget(1)->isHidden())
    return;
  const QList<int> sizes = Split->sizes();
  const int splitter = Split->handleWidth();
  const int height = sizes[0] + sizes[1] + splitter;
  const int lower = vtq::SizeRuleB(height, splitter, Min, sizes[1]);
  if (lower >= 0 && lower != sizes[1]) Split->setSizes({height - splitter - lower, lower});
}

}  // namespace vtq
