// The colourers of the regex, replacement and convert boxes, and their
// events: flavor and options from the current action (the Convert panel's
// from its target), the trees on to the Use panel, the Create panel and the
// replacement colourers' group checks.
#include <QPointer>
#include <QThread>

#include "app/dm_create.h"
#include "codegen/ui/dm_use.h"
#include "app/dm_vanto.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_tree_flavored.h"

namespace vtq {

// The colourers get no flavor or options here, only callbacks that read FCurrentAction or the
// convert fields when they are called. A change of action therefore needs no new wiring, just
// another pass.
void TDMVanto::CreateSyntaxParsers() {
  syntax_parser_regex_ = std::make_unique<TSyntaxParserRegexFlavored>();
  syntax_parser_replace_ = std::make_unique<TSyntaxParserRegexReplaceFlavored>();
  syntax_parser_convert_regex_ = std::make_unique<TSyntaxParserRegexFlavored>();
  syntax_parser_convert_replace_ = std::make_unique<TSyntaxParserRegexReplaceFlavored>();

  // A data may outlive the module (the boxes go with the window): the
  // module is asked for only while it is there.
  QPointer<TDMVanto> self(this);
  // All four colourers share this one handler. It gets only the tree's address, and
  // SyntaxParserTreeFreed finds out by comparison who still holds that tree.
  const TSyntaxDataRegexFreeEvent freed = [self](const TRegexTree* Tree) {
    if (self) self->SyntaxParserTreeFreed(Tree);
  };
  auto options = [this](TRegexOptions* O) { SyntaxParserRegexOptions(O); };
  auto convert_options = [this](TRegexOptions* O) { SyntaxParserConvertRegexOptions(O); };

  TSyntaxParserRegexFlavored& regex = *syntax_parser_regex_;
  regex.OnOptions = options;
  regex.OnFlavor = [this](TRegexFlavor& F, std::u16string& D) { SyntaxParserRegexFlavor(F, D); };
  regex.OnTree = [this](TObject* S, TRegexTree* T) { SyntaxParserRegexTree(S, T); };
  regex.OnFreeTree = freed;

  TSyntaxParserRegexReplaceFlavored& replace = *syntax_parser_replace_;
  replace.OnOptions = options;
  replace.OnFlavor = [this](TRegexReplaceFlavor& F, std::u16string& D) { SyntaxParserReplaceFlavor(F, D); };
  replace.OnTree = [this](TObject* S, TRegexTree* T) { SyntaxParserReplaceTree(S, T); };
  replace.OnFreeTree = freed;

  TSyntaxParserRegexFlavored& convert_regex = *syntax_parser_convert_regex_;
  convert_regex.OnOptions = convert_options;
  convert_regex.OnFlavor = [this](TRegexFlavor& F, std::u16string& D) { SyntaxParserConvertRegexFlavor(F, D); };
  convert_regex.OnTree = [this](TObject* S, TRegexTree* T) { SyntaxParserConvertRegexTree(S, T); };
  convert_regex.OnFreeTree = freed;

  TSyntaxParserRegexReplaceFlavored& convert_replace = *syntax_parser_convert_replace_;
  convert_replace.OnOptions = convert_options;
  convert_replace.OnFlavor = [this](TRegexReplaceFlavor& F, std::u16string& D) {
    SyntaxParserConvertReplaceFlavor(F, D);
  };
  // No OnTree is set for this colourer, as nothing here takes the convert replacement's tree. Its
  // freed trees are still reported like the others.
  convert_replace.OnFreeTree = freed;
}

// --- Flavor and options ---

void TDMVanto::SyntaxParserRegexOptions(TRegexOptions* AOptions) {
  if (AOptions && FCurrentAction->Options) AOptions->Assign(*FCurrentAction->Options);
}

// Besides answering with the flavor, this brings the colourer's Loose in line with the action's
// Helpful, so the two change together whenever the flavor is asked for.
void TDMVanto::SyntaxParserRegexFlavor(TRegexFlavor& Flavor, std::u16string& Description) {
  Flavor = FCurrentAction->Flavor.RegexFlavor;
  Description = FCurrentAction->Flavor.Caption;
  syntax_parser_regex_->Loose = FCurrentAction->Helpful;
}

void TDMVanto::SyntaxParserReplaceFlavor(TRegexReplaceFlavor& Flavor, std::u16string& Description) {
  Flavor = FCurrentAction->Flavor.ReplaceFlavor;
  Description = FCurrentAction->Flavor.Caption;
  syntax_parser_replace_->Loose = FCurrentAction->Helpful;
}

// Starts from a copy of the action's options, so that those without a setting of their own in the
// Convert panel carry over. The two overrides must follow Assign, or the copy could undo them.
// Without action options, the new object's defaults stand in.
std::unique_ptr<TRegexOptionsFlavored> TDMVanto::ConvertOptions() const {
  auto options = std::make_unique<TRegexOptionsFlavored>();
  if (FCurrentAction->Options) options->Assign(*FCurrentAction->Options);
  options->FlavorChoice = FConvertFlavorChoice;
  options->FreeSpacing = FConvertFreeSpacing;
  return options;
}

// The temporary that ConvertOptions returns lives until the end of the statement, long enough for
// Assign to copy from it.
void TDMVanto::SyntaxParserConvertRegexOptions(TRegexOptions* AOptions) {
  if (AOptions) AOptions->Assign(*ConvertOptions());
}

// The helpful switch goes to the main colourers, as with the action's own
// flavor: the Convert panel's colourers keep theirs.
void TDMVanto::SyntaxParserConvertRegexFlavor(TRegexFlavor& Flavor, std::u16string& Description) {
  Flavor = FConvertTarget.RegexFlavor;
  Description = FConvertTarget.Caption;
  syntax_parser_regex_->Loose = FCurrentAction->Helpful;
}

void TDMVanto::SyntaxParserConvertReplaceFlavor(TRegexReplaceFlavor& Flavor, std::u16string& Description) {
  Flavor = FConvertTarget.ReplaceFlavor;
  Description = FConvertTarget.Caption;
  syntax_parser_replace_->Loose = FCurrentAction->Helpful;
}

// --- The trees ---

bool TDMVanto::OnOwnThread(TRegexBox Box) {
  if (QThread::currentThread() == thread()) return true;
  // The tree is not passed along, since it may be freed before the queued call runs. The box is
  // coloured again on the module's thread instead, and the tree of that pass is handed on. The
  // window is looked up inside the call because it may be gone by then.
  QMetaObject::invokeMethod(
      this, [this, Box] { RecolorBox(window_ ? window_->RegexBox(Box) : nullptr); }, Qt::QueuedConnection);
  return false;
}

// Bound is the caller's record of the tree that the two checks capture as a bare pointer.
// SyntaxParserTreeFreed compares against it, so the checks and the record must change together,
// which is why both are set only here. A null tree removes the checks.
void TDMVanto::BindGroupChecks(TSyntaxParserRegexReplaceFlavored& Replace, const TRegexTree*& Bound,
                               const TRegexTree* Tree) {
  Bound = Tree;
  if (!Tree) {
    Replace.OnCheckBackRef = nullptr;
    Replace.OnCheckBackRefCanNonParticipating = nullptr;
    return;
  }
  Replace.OnCheckBackRef = [Tree](int32_t Number, const std::u16string& Name, bool ReplacementText) {
    return Tree->CheckBackRef(Number, Name, ReplacementText);
  };
  Replace.OnCheckBackRefCanNonParticipating = [Tree](int32_t Number, const std::u16string& Name) {
    return Tree->GroupMayNotParticipate(Number, Name);
  };
}

// Tells whether the action already has the text shown in the box, and notes in trees_held_ when it
// does not. With "a+b" in the box and "a+" still in the action, the tree is held back, as code
// generated now would mix the new tree with the old text. Without a box there is nothing to
// compare and the tree goes on.
bool TDMVanto::TextCopied(TRegexBox Box) {
  TKVStringEditorControl* box = window_ ? window_->RegexBox(Box) : nullptr;
  const std::u16string& text = Box == rbRegex ? FCurrentAction->Regex : FCurrentAction->Replace;
  trees_held_[Box] = box && box->GetText() != text;
  return !trees_held_[Box];
}

// Hands on a tree that TextCopied held back. Call it after the box's text has been copied to the
// action: the tree handlers compare the two again and would hold the tree once more.
void TDMVanto::RegexBoxEdited(TRegexBox Box) {
  TKVStringEditorControl* box = window_ && Box <= rbReplace ? window_->RegexBox(Box) : nullptr;
  if (!box) return;
  // This may run a pass whose tree handler clears trees_held_ itself. The flag is therefore read
  // only afterwards, so that the same tree is not handed on twice.
  RecolorBox(box, false);
  if (!trees_held_[Box]) return;
  auto* data = dynamic_cast<TSyntaxDataRegex*>(box->GetSyntaxData());
  if (!data || !data->Tree) return;
  if (Box == rbRegex)
    SyntaxParserRegexTree(syntax_parser_regex_.get(), data->Tree.get());
  else
    SyntaxParserReplaceTree(syntax_parser_replace_.get(), data->Tree.get());
}

void TDMVanto::SyntaxParserRegexTree(TObject* /*Sender*/, TRegexTree* ATree) {
  // The thread test must come first, because TextCopied reads the box and writes trees_held_.
  if (!OnOwnThread(rbRegex) || !TextCopied(rbRegex)) return;
  auto* tree = dynamic_cast<TRegexTreeFlavored*>(ATree);
  const bool replace = FCurrentAction->Purpose == rpReplace;
  if (TDMUse* use = DMUse()) {
    // The pass freed the tokens the explanations point into; the Create
    // panel explains the new tree below.
    use->RegexExplanation = nullptr;
    use->ReplaceExplanation = nullptr;
    use->RegexTree = tree;
    // A replace action's code waits for the replacement's tree, which follows.
    if (!use->NeedsRegexTree() && !replace) use->Generate();
  }
  // The checks must point to the new groups before the replacement box is coloured again at the
  // end, or its group references would be judged by the previous regex.
  BindGroupChecks(*syntax_parser_replace_, replace_groups_, ATree);
  if (TDMCreate* create = DMCreate()) create->SetRegexTree(tree, !window_ || window_->DelayTreeUpdate());
  // The replacement is parsed again against the new groups.
  if (OnTreeHandedOn) OnTreeHandedOn(rbRegex);
  TKVStringEditorControl* box = window_ ? window_->RegexBox(rbReplace) : nullptr;
  // For a replace action this pass also leads to the code: it brings the replacement's tree to
  // SyntaxParserReplaceTree, which then calls Generate. A box that currently uses another colourer
  // is left alone.
  if (box && box->GetSyntaxParser() == syntax_parser_replace_.get()) RecolorBox(box);
}

void TDMVanto::SyntaxParserReplaceTree(TObject* /*Sender*/, TRegexTree* ATree) {
  if (!OnOwnThread(rbReplace) || !TextCopied(rbReplace)) return;
  auto* tree = dynamic_cast<TRegexTreeReplaceFlavored*>(ATree);
  if (TDMUse* use = DMUse()) {
    use->ReplaceExplanation = nullptr;
    // The tree is stored before Generate is called, so the code is written from the new
    // replacement. While NeedsRegexTree is true, nothing is generated.
    use->ReplaceTree = tree;
    // Other actions' code was written with the regex's tree.
    if (!use->NeedsRegexTree() && FCurrentAction->Purpose == rpReplace) use->Generate();
  }
  if (TDMCreate* create = DMCreate()) create->SetReplaceTree(tree, !window_ || window_->DelayTreeUpdate());
  if (OnTreeHandedOn) OnTreeHandedOn(rbReplace);
}

// The convert trees go neither to the Use panel nor to the Create panel, so no comparison with the
// action's text is needed. They only serve the group checks of the convert replacement.
void TDMVanto::SyntaxParserConvertRegexTree(TObject* /*Sender*/, TRegexTree* ATree) {
  if (!OnOwnThread(rbConvertRegex)) return;
  BindGroupChecks(*syntax_parser_convert_replace_, convert_replace_groups_, ATree);
  TKVStringEditorControl* box = window_ ? window_->RegexBox(rbConvertReplace) : nullptr;
  if (box && box->GetSyntaxParser() == syntax_parser_convert_replace_.get()) RecolorBox(box);
}

// Clears each bare pointer to a tree that is going away. Holders are matched by address, so
// freeing an old tree leaves a newer one, already stored in its place, untouched.
void TDMVanto::SyntaxParserTreeFreed(const TRegexTree* ATree) {
  if (replace_groups_ == ATree) BindGroupChecks(*syntax_parser_replace_, replace_groups_, nullptr);
  if (convert_replace_groups_ == ATree)
    BindGroupChecks(*syntax_parser_convert_replace_, convert_replace_groups_, nullptr);
  if (TDMUse* use = DMUse()) {
    if (use->RegexTree == ATree) use->RegexTree = nullptr;
    if (use->ReplaceTree == ATree) use->ReplaceTree = nullptr;
  }
  if (TDMCreate* create = DMCreate()) create->ForgetTree(ATree);
}

// Brings a box's colouring up to date, which also sends its tree to the handlers above. A null
// box, or one without a colourer, is ignored, so callers can pass on a failed lookup. With Restart
// false, the colouring already done is not reset first.
void TDMVanto::RecolorBox(TKVStringEditorControl* Box, bool Restart) {
  TSyntaxParser* parser = Box ? Box->GetSyntaxParser() : nullptr;
  if (!parser) return;
  // An empty box has no text to colour, so the tree is prepared by a direct call. The two colourer
  // classes are tried in turn, and a box with any other colourer just gets its repaint.
  if (Box->GetText().empty()) {
    TSyntaxData* data = Box->GetSyntaxData();
    if (auto* regex = dynamic_cast<TSyntaxParserRegexFlavored*>(parser)) regex->PrepareTree(data);
    else if (auto* replace = dynamic_cast<TSyntaxParserRegexReplaceFlavored*>(parser)) replace->PrepareTree(data);
  } else {
    if (Restart) Box->RestartSyntax(-1);
    // The whole text is coloured now: the pass hands its tree on.
    Box->GetSyntaxData();
  }
  // This only schedules a repaint, which Qt carries out later from the event loop.
  Box->viewport()->update();
}

}  // namespace vtq
