// TDMCreate: the export of the regex with its explanation tree (as text,
// markdown or an HTML page in which pointing at a tree item highlights the
// stretch of the regex it explains), and the pastes of a whole regex or
// replacement.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <string>
#include <vector>

#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/file_dialogs.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "buffer/file_store.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/editor_clipboard.h"
#include "editor/text/edit_text.h"
#include "shell/dm_platform.h"
#include "text/number_text.h"
#include "text/text_escaping.h"
#include "tree/tree_export.h"
#include "tree/vantorique_tree.h"
#include "tree/vantorique_tree_replace.h"

namespace vtq {

namespace {

#include "app/tree_html.inc"

constexpr char16_t kCRLF[] = u"\r\n";
constexpr char16_t kHtmlDocType[] =
    u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
constexpr int kExportHelpContext = 2100;

// The choices of the format prompt.
enum TExportChoice : int { ecText, ecMarkdownLinked, ecMarkdown, ecHtmlLinked, ecHtml };

// Prefix, the depth as letters (1 A, 27 BA) and the start offset.
std::u16string SpanId(const std::u16string& Prefix, int32_t Depth, int32_t Start) {
  const std::string start = std::to_string(Start);
  return Prefix + NumberToLetters(Depth) + std::u16string(start.begin(), start.end());
}

// The opening of a span: Before, the identifier, the highlighting call and
// the clearing call; a span of the regex starts on white.
void OpenSpan(std::u16string& Out, const char16_t* Before, const std::u16string& Id, bool White) {
  Out += Before;
  Out += Id;
  Out += White ? u"\" STYLE=\"background: white\" onMouseOver=\"vantoriquehighlight('"
               : u"\" onMouseOver=\"vantoriquehighlight('";
  Out += Id;
  Out += u"')\" onMouseOut=\"vantoriqueclear('";
  Out += Id;
  Out += u"')\">";
}

// The regex's characters: "&" and "<" escaped, everything else as it is.
void AppendRegexChar(std::u16string& Out, char16_t Ch) {
  if (Ch == u'&')
    Out += u"&amp;";
  else if (Ch == u'<')
    Out += u"&lt;";
  else
    Out += Ch;
}

// Writes the regex with a span around each node's stretch. The stretches
// are byte offsets into the UTF-16 text. A node is clipped to its parent's
// stretch and to what is not written yet, so that the spans always nest; a
// node of no length still gets its (empty) span, which the page's script
// looks up when its tree item is pointed at.
class TRegexSpanWriter {
 public:
  TRegexSpanWriter(std::u16string& Out, const std::u16string& Prefix, const std::u16string& Regex)
      : out_(Out), prefix_(Prefix), regex_(Regex), end_(static_cast<int32_t>(Regex.size() * 2)) {}

  void Write(const TVantoriqueTreeNode* First) {
    out_ += u"<TT CLASS=vantorique>";
    // The nodes are at most a thousand deep; the walk keeps its own stack.
    struct TLevel {
      const TVantoriqueTreeNode* Node;  // the node whose span is open
      int32_t Limit;                    // where its children's stretches end
    };
    std::vector<TLevel> open;
    const TVantoriqueTreeNode* node = First;
    int32_t limit = end_;
    for (;;) {
      if (!node) {
        if (open.empty()) break;
        CopyTo(open.back().Limit);
        out_ += u"</SPAN>";
        node = open.back().Node->NextSibling.get();
        open.pop_back();
        limit = open.empty() ? end_ : open.back().Limit;
        continue;
      }
      const int32_t s = std::clamp(node->StartPos, pos_, limit);
      const int32_t e = std::clamp(node->EndPos, s, limit);
      CopyTo(s);
      const int32_t depth = static_cast<int32_t>(open.size()) + 1;
      OpenSpan(out_, u"<SPAN ID=\"regex", SpanId(prefix_, depth, node->StartPos), true);
      if (node->FirstChild) {
        open.push_back({node, e});
        limit = e;
        node = node->FirstChild.get();
        continue;
      }
      CopyTo(e);
      out_ += u"</SPAN>";
      node = node->NextSibling.get();
    }
    CopyTo(end_);
    out_ += u"</TT>";
  }

 private:
  void CopyTo(int32_t To) {
    for (; pos_ < To && pos_ < end_; pos_ += 2) AppendRegexChar(out_, regex_[static_cast<size_t>(pos_ / 2)]);
  }

  std::u16string& out_;
  const std::u16string& prefix_;
  const std::u16string& regex_;
  const int32_t end_;
  int32_t pos_ = 0;
};

}  // namespace

// --- The HTML page ---

void TDMCreate::WriteRegexHTML(std::u16string& Out, const std::u16string& Prefix, const std::u16string& Regex,
                               const TVantoriqueTreeNode* First) {
  TRegexSpanWriter(Out, Prefix, Regex).Write(First);
}

void TDMCreate::WriteTreeHTML(std::u16string& Out, const std::u16string& Prefix, int32_t Level,
                              const TVantoriqueTreeNode* First, bool Links, bool RepetitionPass) {
  Out += u"<UL CLASS=\"vantorique\">";
  for (const TVantoriqueTreeNode* node = First; node; node = node->NextSibling.get()) {
    if ((node->ImageIndex == kRepetitionImageIndex) != RepetitionPass) continue;
    Out += u"<LI CLASS=\"regex";
    const int32_t kind = node->ImageIndex - kFirstNodeClassKind;
    if (kind >= 0 && kind < static_cast<int32_t>(std::size(kTreeNodeClasses))) Out += kTreeNodeClasses[kind];
    Out += u"\">";
    const bool link = Links && !node->HelpTopic.empty();
    if (link) {
      Out += u"<A HREF=\"";
      Out += HtmlEscape(std::u16string(kVantoriqueTutorialBase) + node->HelpTopic);
      Out += u"\">";
    }
    OpenSpan(Out, u"<SPAN ID=\"tree", SpanId(Prefix, Level, node->StartPos), false);
    Out += HtmlEscape(node->Text);
    Out += u"</SPAN>";
    if (link) Out += u"</A>";
    if (node->FirstChild) {
      WriteTreeHTML(Out, Prefix, Level + 1, node->FirstChild.get(), Links, true);
      WriteTreeHTML(Out, Prefix, Level + 1, node->FirstChild.get(), Links, false);
    }
    Out += u"</LI>";
  }
  Out += u"</UL>";
}

std::unique_ptr<TKVEditorFile> TDMCreate::ExportHTML(const std::u16string& Title, bool Links) {
  if (timer_.isActive() || !regex_tree_) BuildTrees(false, false);
  const TVantoAction& action = vanto_.CurrentAction();
  const std::u16string title = HtmlEscape(Title);
  std::u16string out = kHtmlDocType;
  out += kCRLF;
  out += u"<HTML><HEAD><TITLE>" + title + u"</TITLE>" + kCRLF;
  for (const char16_t* line : kTreeHtmlHead) out += std::u16string(line) + kCRLF;
  out += u"<DIV id=\"vantoriqueregex\"><H1>" + title + u"</H1>";
  WriteRegexHTML(out, {}, regex_box_ ? regex_box_->GetText() : action.Regex,
                 regex_tree_ ? regex_tree_->Root.get() : nullptr);
  const std::u16string options = action.OptionsDescription();
  if (!options.empty()) out += u"<P>" + std::u16string(kExportOptionsHTML) + u": " + HtmlEscape(options) + u"</P>";
  out += u"</DIV><DIV id=\"vantoriquetree\">";
  WriteTreeHTML(out, {}, 1, regex_tree_ ? regex_tree_->Root.get() : nullptr, Links, false);
  out += u"</DIV><DIV id=\"vantoriquefooter\"><P>";
  out += kExportFooterHTML;
  out += u"</P></DIV>";
  for (const char16_t* line : kTreeHtmlScript) out += std::u16string(line) + kCRLF;
  out += u"</BODY></HTML>";
  auto file = std::make_unique<TKVEditorFile>();
  file->Reset(encUtf8);
  file->AppendString(out);
  file->Modified = false;
  return file;
}

// --- The export actions ---

bool TDMCreate::AskExportFormat(int& Choice, std::u16string& Title) {
  TMessenger& prompt = vanto_.Platform().MsgCreateFormat;
  prompt.Edit.SetText(vanto_.CurrentAction().GetCaption());
  if (prompt.Execute() != mrOk) return false;
  Choice = prompt.ChoiceIndex();
  Title = prompt.Edit.GetText();
  return Choice >= ecText && Choice <= ecHtml;
}

namespace {

std::u16string AskExportFileName(QWidget* Parent, bool Html) {
  TDefaultSuffixFileDialog dialog(Parent, ToQString(Html ? kDialogCreateExportHTML : kDialogCreateExportTXT));
  dialog.setObjectName(Html ? QStringLiteral("DialogCreateExportHTML") : QStringLiteral("DialogCreateExportTXT"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(ToQString(Html ? kFilterCreateExportHTML : kFilterCreateExportTXT));
  if (Html) dialog.setDefaultSuffix(QStringLiteral("html"));
  return ExecFileDialog(dialog);
}

}  // namespace

void TDMCreate::ExportRegexTree(bool ToClipboard) {
  int choice = 0;
  std::u16string title;
  if (!AskExportFormat(choice, title)) return;
  const bool html = choice >= ecHtmlLinked;
  std::u16string name;
  if (!ToClipboard) {
    name = OnExportFileName ? OnExportFileName(html) : AskExportFileName(DialogParent(), html);
    if (name.empty()) return;
  }
  std::unique_ptr<TKVEditorFile> file =
      html ? ExportHTML(title, choice == ecHtmlLinked) : ExportTree(1, title, static_cast<uint8_t>(choice));
  if (ToClipboard) {
    if (IKVEditorClipboard* clipboard = EditorClipboard())
      clipboard->WriteEditorData(std::move(file), false, eckStream, lbImplicit, 0, {});
    return;
  }
  file->SaveAs(name, false, 0);
}

void TDMCreate::CreateExportActions() {
  const std::pair<const char*, const char16_t*> rows[] = {{"ActionExport", kActionExport},
                                                          {"ActionExportClipboard", kActionExportClipboard}};
  for (const auto& [name, caption] : rows) {
    auto* action = new QAction(ToQString(caption), this);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", QStringLiteral("Export"));
    action->setProperty("helpContext", kExportHelpContext);
    action->setEnabled(false);
    const bool clipboard = export_actions_.size() == 1;
    connect(action, &QAction::triggered, this, [this, clipboard] { ExportRegexTree(clipboard); });
    export_actions_.push_back(action);
  }
}

void TDMCreate::UpdateExportActions() {
  const bool enabled = regex_tree_ && regex_tree_->Root;
  for (QAction* action : export_actions_) action->setEnabled(enabled);
}

// --- Pasting over the whole text ---

template <class TGroup>
void TDMCreate::PasteBoxText(TKVStringEditorControl* Box, const std::u16string& Text) {
  TKVEditorText* editor = Box ? Box->TextEditor() : nullptr;
  if (!editor) return;
  TUndoItemGroup* group = nullptr;
  if (TUndoBase* undo = Box->Undo(); undo && editor->CanRecordUndo())
    group = dynamic_cast<TUndoItemGroup*>(undo->AddUndoItem(std::make_unique<TGroup>()));
  editor->BeginUpdate();
  editor->SelectAll();
  editor->DeleteSelection();
  editor->InsertString(Text);
  editor->EndUpdate();
  Box->setFocus(Qt::OtherFocusReason);
  if (group) group->EndGroup();
}

void TDMCreate::ReplaceRegexText(const std::u16string& Text) { PasteBoxText<TUndoPasteRegex>(regex_box_, Text); }

void TDMCreate::ReplaceReplacementText(const std::u16string& Text) {
  if (vanto_.CurrentAction().Purpose != rpReplace && OnReplacePurpose) OnReplacePurpose();
  PasteBoxText<TUndoPasteReplace>(replace_box_, Text);
}

}  // namespace vtq
