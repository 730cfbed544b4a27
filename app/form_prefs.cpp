/*
 * Shows the preferences in a tabbed dialog that edits a working copy, work_, and writes it to the
 * program's settings only on OK. The constructor builds the tabs once, and each showing copies the
 * settings into work_ and fills the controls from it. Colour edits go into work_ at once and
 * recolour the sample, while check boxes, tab sizes, layouts and masks are collected when OK is
 * clicked. The flag updating_ marks changes made by the code itself, so that handlers don't take
 * them for the user's edits. Parsers and undo buffers belong to the dialog or the scheme list, and
 * the editors merely point to them.
 */
#include "app/form_prefs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/controls/caret_config.h"
#include "editor/controls/color_comb_button_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/text_layout_config.h"
#include "editor/core/undo_base.h"
#include "filesearch/ui/brontavel_results_view.h"
#include "panels/test_colors.h"
#include "panels/test_highlighter.h"
#include "regex/regex_compiler.h"
#include "settings/ui/cscs_list.h"
#include "syntax/cscs_parser.h"
#include "syntax/syntax_regex.h"
#include "syntax/syntax_regex_colors.h"
#include "syntax/syntax_wildcards.h"

namespace vtq {

namespace {

// The end of this sample is meant to be invalid: "error****" stacks quantifiers, so the colouring
// of errors has something to show. The groups nest seven deep, each numbered with its level. The
// text is only displayed and parsed for colours, so it need not compile.
constexpr char16_t kRegexSample[] =
    u"literal\\* [charclass\\r\\n0-9] repeat++ ^anchor$\r\n(?#comment) (?i:1(?>2(3(4(5(6(7|seven)))))))++\r\n"
    u"(?i)meta\\K error****";
// The optional part holds the only capturing group. In "match one with capturing group" the whole
// line matches and group 1 is "with capturing group"; in "third match" only "match" matches and
// group 1 stays unset, so the sample shows both cases.
constexpr char16_t kHighlightRegex[] = u"match(?:.*?(with capturing group))?";
constexpr char16_t kHighlightSample[] =
    u"plain text\r\nmatch one with capturing group\r\nmatch two with capturing group\r\nthird match\r\n4th match\r\n"
    u"more plain text";

// Text must end in a zero character, since its length is found by scanning; the QString gets its
// own copy.
QString Q(const char16_t* Text) { return QString::fromUtf16(Text); }

// The colour-change kinds of a page.
enum TColorEdit { ceBack, ceText, ceBold, ceItalic, ceUnderline };

// Dynamic property that carries a help topic number on a widget; AddCheck sets it and
// HelpContextOf reads it.
constexpr char kHelpProperty[] = "helpContext";
constexpr int32_t kHelpSpaces = 2130;
constexpr int32_t kHelpLineBreaks = 2140;
// The active line of the mask editors: light orange.
constexpr TColor kMaskActiveLineColor = 8438015;

// The help topic is chosen by comparing the caption itself, so boxes with the same caption in
// different groups share a topic. Rewording a caption at a call without changing it here silently
// drops the box to the general topic.
QCheckBox* AddCheck(QWidget* Parent, QLayout* Layout, const char16_t* Caption, const char* Name) {
  auto* box = new QCheckBox(Q(Caption), Parent);
  box->setObjectName(Name);
  const std::u16string_view caption = Caption;
  if (caption == u"可视化空格和制表符") box->setProperty(kHelpProperty, kHelpSpaces);
  if (caption == u"可视化的换行符" || caption == u"用空格代替制表符缩进") box->setProperty(kHelpProperty, kHelpLineBreaks);
  Layout->addWidget(box);
  return box;
}

// The sample starts as a child of the dialog; BuildColorPage moves it into the group box of its
// page.
TKVStringEditorControl* NewSample(QWidget* Parent, const char* Name) {
  auto* sample = new TKVStringEditorControl(Parent);
  sample->setObjectName(Name);
  sample->WantTabs = false;
  sample->WantReturns = false;
  sample->setMinimumHeight(110);
  return sample;
}

}  // namespace

// Order matters here: work_ needs its defaults before the colour pages read entry names from its
// schemes, the parsers must exist before BuildSamples attaches them, and the order of the Build
// calls is the order of the tabs.
TFormPrefs::TFormPrefs(TVantoriquePrefs& Prefs, TCSCSList* Schemes, QWidget* Parent)
    : QDialog(Parent), prefs_(Prefs), schemes_(Schemes), work_(std::make_unique<TVantoriquePrefs>()) {
  setObjectName("FormPrefs");
  setWindowTitle(Q(u"Vantorique 首选项"));
  work_->SetDefaults();
  regex_parser_ = std::make_unique<TSyntaxParserRegex>();
  mask_wildcard_parser_ = std::make_unique<TSyntaxParserFileMaskWildcard>();
  mask_regex_parser_ = std::make_unique<TSyntaxParserFileMaskRegex>();
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  layout->addWidget(pages_);
  BuildEditPage();
  BuildOperationPage();
  BuildGREPPage();
  BuildSamples();
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  buttons_->button(QDialogButtonBox::Ok)->setText(Q(u"确定"));
  buttons_->button(QDialogButtonBox::Cancel)->setText(Q(u"取消"));
  buttons_->button(QDialogButtonBox::Help)->setText(Q(u"帮助"));
  layout->addWidget(buttons_);
  // OK goes through OkClick rather than straight to accept(), because the settings have to be
  // collected and stored before the dialog closes.
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons_->button(QDialogButtonBox::Help), &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp(kHelpContext);
  });
  // Connected after all tabs are added, so adding them does not trigger a refresh while the
  // controls are still unfilled. The subtraction turns a tab number into a colour page index from
  // 0 to 3, which requires the four colour tabs to stay adjacent and in the order of their
  // indexes.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int Page) {
    // Showing a colour page applies its settings to its sample again.
    if (Page >= pgRegexColors && Page <= pgGREPColors) RefreshSample(Page - pgRegexColors);
  });
}

// Qt deletes the child widgets in the base class destructor, which runs after the members of this
// class are destroyed. The editors therefore outlive the parsers and undo buffers they point to
// and must be detached here.
TFormPrefs::~TFormPrefs() {
  // The samples let go of the parsers before the parsers go.
  for (TColorPage& page : color_pages_)
    if (page.Sample) page.Sample->SetSyntaxParser(nullptr);
  // The mask editors belong to no colour page, so the loop above does not reach them; they also
  // hold undo buffers from mask_undo_.
  for (TKVStringEditorControl* masks : {file_masks_, folder_masks_}) {
    if (!masks) continue;
    masks->SetSyntaxParser(nullptr);
    masks->SetUndo(nullptr);
  }
}

QPushButton* TFormPrefs::OkButton() const { return buttons_->button(QDialogButtonBox::Ok); }
QPushButton* TFormPrefs::CancelButton() const { return buttons_->button(QDialogButtonBox::Cancel); }

// Walks from the control up through its parents and returns the first topic found, so a topic set
// on a container also covers what is inside it. A null control, or a chain without a topic, gives
// the general kHelpContext.
int32_t TFormPrefs::HelpContextOf(const QWidget* Control) {
  for (const QWidget* w = Control; w; w = w->parentWidget()) {
    const QVariant context = w->property(kHelpProperty);
    if (context.isValid()) return context.toInt();
  }
  return kHelpContext;
}

// Only plain F1 asks for help on the focused control; with a modifier it goes on to QDialog like
// other keys, which keeps Enter and Escape working. Without a handler in OnHelp, F1 is still
// consumed.
void TFormPrefs::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
    if (OnHelp) OnHelp(HelpContextOf(focusWidget()));
    return;
  }
  QDialog::keyPressEvent(Event);
}

// --- Building the pages ---

void TFormPrefs::BuildEditPage() {
  auto* page = new QWidget(pages_);
  auto* grid = new QGridLayout(page);
  // One row describes one check box: caption, object name and the bool member it edits. The pair
  // of box and member lands in checks_, which ShowSettings and OkClick walk, so a new row is shown
  // and saved without further code.
  struct TBox {
    const char16_t* Caption;
    const char* Name;
    bool TVantoriquePrefs::*Setting;
  };
  auto group = [&](const char16_t* Caption, std::initializer_list<TBox> Boxes, int Row, int Column) {
    auto* box = new QGroupBox(Q(Caption), page);
    auto* column = new QVBoxLayout(box);
    for (const TBox& b : Boxes) checks_.emplace_back(AddCheck(box, column, b.Caption, b.Name), b.Setting);
    column->addStretch();
    grid->addWidget(box, Row, Column);
  };
  using P = TVantoriquePrefs;
  group(u"正则表达式",
        {{u"可视化的换行符", "CheckRegexLineBreaks", &P::RegexShowLineBreaks},
         {u"可视化空格和制表符", "CheckRegexSpaces", &P::RegexShowSpaces},
         {u"自动换行", "CheckRegexWrap", &P::RegexWrap}},
        0, 0);
  group(u"测试",
        {{u"可视化的换行符", "CheckTestLineBreaks", &P::TestShowLineBreaks},
         {u"可视化空格和制表符", "CheckTestSpaces", &P::TestShowSpaces},
         {u"显示行号", "CheckTestLineNumbers", &P::TestLineNumbers},
         {u"自动换行", "CheckTestWrap", &P::TestWrap},
         {u"Ctrl + 滚轮更改字体大小", "CheckTestWheelZoom", &P::TestWheelZoom}},
        0, 1);
  group(u"使用",
        {{u"可视化空格和制表符", "CheckUseSpaces", &P::UseShowSpaces},
         {u"显示行号", "CheckUseLineNumbers", &P::UseLineNumbers},
         {u"用空格代替制表符缩进", "CheckUseSpacesForTabs", &P::UseSpaces},
         {u"Ctrl + 滚轮更改字体大小", "CheckUseWheelZoom", &P::UseWheelZoom}},
        0, 2);
  group(u"GREP",
        {{u"可视化的换行符", "CheckGREPLineBreaks", &P::GREPShowLineBreaks},
         {u"可视化空格和制表符", "CheckGREPSpaces", &P::GREPShowSpaces},
         {u"自动换行", "CheckGREPWrap", &P::GREPWrap},
         {u"Ctrl + 滚轮更改字体大小", "CheckGREPWheelZoom", &P::GREPWheelZoom}},
        0, 3);

  auto* tabs = new QGroupBox(Q(u"卡大小"), page);
  auto* tab_form = new QGridLayout(tabs);
  // QSpinBox clamps what setValue gives it. With a minimum of 2, a stored size of 1 appears as 2,
  // and OK then saves 2; a stored 25 would appear and be saved as 20.
  auto spin = [&](const char16_t* Caption, const char* Name, int Minimum, int Row) {
    auto* edit = new QSpinBox(tabs);
    edit->setObjectName(Name);
    // The Test and Use sizes offer what the settings keep at the next start.
    edit->setRange(Minimum, 20);
    auto* label = new QLabel(Q(Caption), tabs);
    label->setBuddy(edit);
    tab_form->addWidget(label, Row, 0);
    tab_form->addWidget(edit, Row, 1);
    return edit;
  };
  test_tab_ = spin(u"测试:", "SpinTestTabSize", 2, 0);
  use_tab_ = spin(u"使用:", "SpinUseTabSize", 2, 1);
  grep_tab_ = spin(u"GREP:", "SpinGREPTabSize", 1, 2);
  grid->addWidget(tabs, 1, 0);

  auto* layouts = new QGroupBox(Q(u"文本布局"), page);
  auto* layout_form = new QGridLayout(layouts);
  // The order regex, convert, test, forum is shared by position with the selected array in
  // FillLayoutLists and the pairs in OkClick. All of them must change together, or a layout would
  // be saved to the wrong setting.
  const char16_t* captions[] = {u"正则表达式︰", u"创建和转换︰", u"测试、 调试、 使用和 GREP:", u"论坛:"};
  const char* names[] = {"ComboRegexLayout", "ComboConvertLayout", "ComboTestLayout", "ComboForumLayout"};
  for (int i = 0; i < 4; ++i) {
    auto* combo = new QComboBox(layouts);
    combo->setObjectName(names[i]);
    auto* label = new QLabel(Q(captions[i]), layouts);
    label->setBuddy(combo);
    layout_form->addWidget(label, i, 0);
    layout_form->addWidget(combo, i, 1);
    layout_lists_[static_cast<size_t>(i)] = combo;
  }
  auto* configure = new QPushButton(Q(u"配置文本布局"), layouts);
  configure->setObjectName("BtnTextLayouts");
  connect(configure, &QPushButton::clicked, this, [this] { EditLayouts(); });
  layout_form->addWidget(configure, 4, 1);
  auto* note = new QLabel(
      Q(u"文本布局是一组相关的设置，包括字体、 文字方向、 字符间距、 光标外观，游标行为等。"), layouts);
  note->setWordWrap(true);
  layout_form->addWidget(note, 5, 0, 1, 2);
  grid->addWidget(layouts, 1, 1, 1, 3);
  pages_->addTab(page, Q(u"编辑"));
}

// The check boxes here join the same checks_ list as those of the edit page, so they need no
// loading or saving code of their own.
void TFormPrefs::BuildOperationPage() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  auto* status = new QGroupBox(Q(u"状态栏"), page);
  auto* status_column = new QVBoxLayout(status);
  checks_.emplace_back(AddCheck(status, status_column, u"显示状态栏", "CheckStatusBar"),
                       &TVantoriquePrefs::ShowStatusBar);
  column->addWidget(status);
  auto* keep = new QGroupBox(Q(u"Vantorique 会话之间保留状态"), page);
  auto* keep_column = new QVBoxLayout(keep);
  checks_.emplace_back(AddCheck(keep, keep_column, u"保存常规表达式和替换文本", "CheckPreserveRegex"),
                       &TVantoriquePrefs::PreserveRegex);
  checks_.emplace_back(AddCheck(keep, keep_column, u"保存历史记录列表", "CheckPreserveHistory"),
                       &TVantoriquePrefs::PreserveHistory);
  checks_.emplace_back(AddCheck(keep, keep_column, u"保存测试数据", "CheckPreserveTest"),
                       &TVantoriquePrefs::PreserveTest);
  checks_.emplace_back(AddCheck(keep, keep_column, u"保留的 GREP 设置", "CheckPreserveGREP"),
                       &TVantoriquePrefs::PreserveGREP);
  checks_.emplace_back(AddCheck(keep, keep_column, u"保留的面板和工具栏的安排", "CheckPreserveDocking"),
                       &TVantoriquePrefs::PreserveDocking);
  column->addWidget(keep);
  auto* options = new QGroupBox(Q(u"显示正则表达式选项"), page);
  options->setObjectName("RadioRegexOptions");
  auto* options_column = new QVBoxLayout(options);
  regex_options_ = new QButtonGroup(this);
  const char16_t* modes[] = {u"所有选项显示为下拉列表，列表显示其状态", u"只有可以更改的选项显示为下拉列表",
                             u"可以更改的选项显示为切换按钮，按下表示“开”"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(Q(modes[i]), options);
    // The button id is the value stored in RegexOptions, so the order of the captions defines the
    // meaning of the saved numbers 0 to 2.
    regex_options_->addButton(radio, i);
    options_column->addWidget(radio);
  }
  column->addWidget(options);
  column->addStretch();
  pages_->addTab(page, Q(u"操作"));
}

// Builds the hide settings. The two mask editors are also recoloured along with the regex colour
// page, so they must exist before the first RefreshSample(0).
void TFormPrefs::BuildGREPPage() {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  auto* hide = new QGroupBox(Q(u"隐藏文件和文件夹从 GREP"), page);
  auto* hide_column = new QVBoxLayout(hide);
  hide_hidden_ = AddCheck(hide, hide_column, u"隐藏隐藏的文件和文件夹", "CheckHideHidden");
  hide_system_ = AddCheck(hide, hide_column, u"隐藏系统文件和文件夹", "CheckHideSystem");
  use_masks_ = new QRadioButton(Q(u"使用文件掩码来隐藏文件和文件夹"), hide);
  use_masks_->setObjectName("RadioHideMasks");
  use_regex_ = new QRadioButton(Q(u"使用正则表达式来隐藏文件和文件夹"), hide);
  use_regex_->setObjectName("RadioHideRegex");
  hide_column->addWidget(use_masks_);
  hide_column->addWidget(use_regex_);
  // The two radio buttons share a parent and exclude each other, so a switch either way toggles
  // use_masks_ and one connection is enough.
  connect(use_masks_, &QRadioButton::toggled, this, [this] { MaskKindChanged(); });
  // Undo refers to the dialog's own slot: the editor receives just a raw pointer, and the buffer
  // has to live until the destructor detaches it.
  auto mask_editor = [&](const char16_t* Caption, const char* Name, std::unique_ptr<TUndoBase>& Undo) {
    auto* label = new QLabel(Q(Caption), hide);
    auto* edit = new TKVStringEditorControl(hide);
    edit->setObjectName(Name);
    Undo = std::make_unique<TUndoBase>();
    edit->SetUndo(Undo.get());
    edit->ActiveLineColor = kMaskActiveLineColor;
    label->setBuddy(edit);
    edit->WantTabs = false;
    edit->SetWordWrap(-1);
    edit->SetScrollBars(ssVertical);
    edit->setMinimumHeight(70);
    hide_column->addWidget(label);
    hide_column->addWidget(edit);
    return edit;
  };
  file_masks_ = mask_editor(u"隐藏文件︰", "EditHideFiles", mask_undo_[0]);
  folder_masks_ = mask_editor(u"隐藏文件夹︰", "EditHideFolders", mask_undo_[1]);
  column->addWidget(hide);
  pages_->addTab(page, Q(u"GREP"));
}

// Fills the TColorPage entry of Index and wires its controls. The last caption in Presets must be
// the custom item, and the others must stand in the order of their preset numbers. Sample and
// Extra are taken over by the new page. Object names such as "CheckBold" repeat on each colour
// page, so a lookup by name has to start from the page.
void TFormPrefs::BuildColorPage(int Index, const QString& Caption, const QString& GroupCaption,
                                const QStringList& Presets, int32_t TVantoriquePrefs::*Preset,
                                TKVStringEditorControl* Sample, QWidget* Extra) {
  TColorPage& p = ColorPage(Index);
  auto* page = new QWidget(pages_);
  auto* grid = new QGridLayout(page);
  auto* group = new QGroupBox(GroupCaption, page);
  auto* group_column = new QVBoxLayout(group);
  p.Presets = new QButtonGroup(page);
  for (int i = 0; i < Presets.size(); ++i) {
    auto* radio = new QRadioButton(Presets[i], group);
    p.Presets->addButton(radio, i);
    group_column->addWidget(radio);
  }
  // With the four captions of the regex page this is 3: numbers 0 to 2 are presets and 3 is the
  // custom scheme.
  p.CustomPreset = static_cast<int32_t>(Presets.size() - 1);
  p.Preset = Preset;
  grid->addWidget(group, 0, 0, 3, 1);
  p.Entries = new QListWidget(page);
  p.Entries->setObjectName("ListEntries");
  grid->addWidget(p.Entries, 0, 1, 3, 1);
  auto* style = new QVBoxLayout();
  p.Back = new TColorCombButton(page);
  p.Back->setText(Q(u"背景颜色"));
  p.Back->setObjectName("BtnBackground");
  p.Text = new TColorCombButton(page);
  p.Text->setText(Q(u"文本颜色"));
  p.Text->setObjectName("BtnText");
  style->addWidget(p.Back);
  style->addWidget(p.Text);
  p.Bold = AddCheck(page, style, u"粗体", "CheckBold");
  p.Italic = AddCheck(page, style, u"斜体", "CheckItalic");
  p.Underline = AddCheck(page, style, u"下划线", "CheckUnderline");
  if (Extra) style->addWidget(Extra);
  style->addStretch();
  grid->addLayout(style, 0, 2, 3, 1);
  auto* sample_group = new QGroupBox(Q(u"示例"), page);
  auto* sample_column = new QVBoxLayout(sample_group);
  Sample->setParent(sample_group);
  sample_column->addWidget(Sample);
  p.Sample = Sample;
  grid->addWidget(sample_group, 3, 0, 1, 3);
  grid->setRowStretch(3, 1);
  pages_->addTab(page, Caption);

  // idClicked comes from clicks, not from setChecked, so code that checks a preset button itself
  // has to call PresetChanged when it wants the effect. The lambdas keep the index rather than a
  // reference to the local p.
  connect(p.Presets, &QButtonGroup::idClicked, this, [this, Index](int) { PresetChanged(Index); });
  connect(p.Entries, &QListWidget::currentRowChanged, this, [this, Index](int) { SelectEntry(Index); });
  p.Back->OnChange = [this, Index] { ColorChanged(Index, ceBack); };
  p.Text->OnChange = [this, Index] { ColorChanged(Index, ceText); };
  connect(p.Bold, &QCheckBox::toggled, this, [this, Index] { ColorChanged(Index, ceBold); });
  connect(p.Italic, &QCheckBox::toggled, this, [this, Index] { ColorChanged(Index, ceItalic); });
  connect(p.Underline, &QCheckBox::toggled, this, [this, Index] { ColorChanged(Index, ceUnderline); });
  // The entries are listed once, from the scheme in force at construction, and their row numbers
  // later index whichever scheme is current. Schemes of one page must therefore keep their entries
  // in the same order.
  std::vector<std::u16string> names;
  PageScheme(Index).GetNames(names, false);
  for (const std::u16string& name : names) p.Entries->addItem(QString::fromStdU16String(name));
}

// Creates the samples with their parsers and passes each to BuildColorPage. The indexes 0 to 3
// must match the cases in PageScheme, CustomScheme and RefreshSample as well as the order of the
// tabs.
void TFormPrefs::BuildSamples() {
  using P = TVantoriquePrefs;
  auto* regex = NewSample(this, "EditRegexSample");
  regex->SetText(kRegexSample);
  regex->SetSyntaxParser(regex_parser_.get());
  BuildColorPage(0, Q(u"正则表达式的颜色"), Q(u"正则表达式的颜色配置"),
                 {Q(u"默认"), Q(u"黑底白字"), Q(u"没有正则表达式语法着色"), Q(u"自定义配置")}, &P::RegexColorsPreset,
                 regex, nullptr);

  highlighter_ = std::make_unique<TSyntaxParserVantoTest>();
  {
    TRegexCompiler compiler(false);
    highlighter_->SetPatternOwned(compiler.CompileRegex(kHighlightRegex, false, false, false), nullptr, false);
  }
  // Refers to the single capturing group in kHighlightRegex; a group added before it would shift
  // the number.
  highlighter_->HighlightGroupNumber = 1;
  auto* test = NewSample(this, "EditTestSample");
  test->SetText(kHighlightSample);
  test->SetSyntaxParser(highlighter_.get());
  BuildColorPage(1, Q(u"测试颜色"), Q(u"颜色配置突出显示正则表达式匹配"),
                 {Q(u"默认"), Q(u"黑底白字"), Q(u"自定义配置")}, &P::HighlightColorsPreset, test, nullptr);

  auto* use = NewSample(this, "EditUseSample");
  auto* languages = new QWidget(this);
  auto* language_column = new QVBoxLayout(languages);
  language_column->setContentsMargins(0, 0, 0, 0);
  languages_ = new QComboBox(languages);
  languages_->setObjectName("ComboLanguage");
  languages_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  languages_->setMinimumContentsLength(18);
  auto* label = new QLabel(Q(u"语言︰"), languages);
  label->setBuddy(languages_);
  language_column->addWidget(label);
  language_column->addWidget(languages_);
  // Clearing and refilling the box also changes its current index, because the first item added to
  // an empty box becomes current. The flag keeps ShowSettings from loading a scheme for each of
  // these steps.
  connect(languages_, &QComboBox::currentIndexChanged, this, [this] {
    if (!updating_) LanguageChanged();
  });
  BuildColorPage(2, Q(u"使用的颜色"), Q(u"编程语言的颜色配置"),
                 {Q(u"默认"), Q(u"黑底白字"), Q(u"Kavrel 经典"), Q(u"恩巴克德罗"), Q(u"Borland 经典"),
                  Q(u"视觉工作室"), Q(u"自定义配置")},
                 &P::SyntaxColorsPreset, use, languages);

  auto* grep = NewSample(this, "EditGREPSample");
  grep_parser_ = std::make_unique<TSyntaxParserBrontavel>();
  ShowBrontavelColorSample(*grep, *grep_parser_);
  grep->SetReadOnly(true);
  BuildColorPage(3, Q(u"GREP 的颜色"), Q(u"GREP 结果颜色配置"), {Q(u"默认"), Q(u"黑底白字"), Q(u"自定义配置")},
                 &P::GREPColorsPreset, grep, nullptr);
}

// --- Showing ---

void TFormPrefs::showEvent(QShowEvent* Event) {
  ShowSettings();
  QDialog::showEvent(Event);
}

// Also used after the layouts were edited, when names and count may differ, so the lists are
// rebuilt whole. A box left without a selection reports -1, which OkClick skips.
void TFormPrefs::FillLayoutLists() {
  const std::array<int32_t, 4> selected = {work_->RegexTextLayout, work_->ConvertTextLayout, work_->TestTextLayout,
                                           work_->ForumTextLayout};
  for (size_t i = 0; i < layout_lists_.size(); ++i) {
    QComboBox* combo = layout_lists_[i];
    combo->clear();
    for (int32_t j = 0; j < work_->TextLayouts->Count(); ++j)
      combo->addItem(QString::fromStdU16String(work_->TextLayouts->Names(j)));
    combo->setCurrentIndex(selected[i]);
  }
}

// Overwrites the working copy first, which discards whatever an earlier cancelled showing left in
// it. The handlers held back by updating_ are then run explicitly, once the controls they read are
// filled.
void TFormPrefs::ShowSettings() {
  work_->Assign(prefs_);
  updating_ = true;
  for (auto& [box, setting] : checks_) box->setChecked((*work_).*setting);
  test_tab_->setValue(work_->TestTabSize);
  use_tab_->setValue(work_->UseTabSize);
  grep_tab_->setValue(work_->ResultsTabSize);
  // button() returns null for a number without a radio button. Nothing is checked then, and a
  // stored value outside 0 to 2 does not crash the dialog.
  if (QAbstractButton* mode = regex_options_->button(work_->RegexOptions)) mode->setChecked(true);
  FillLayoutLists();
  const TConfigHideFormats& hide = work_->HideFormats();
  hide_hidden_->setChecked(hide.HideHidden);
  hide_system_->setChecked(hide.HideSystem);
  (hide.RegexMasks ? use_regex_ : use_masks_)->setChecked(true);
  file_masks_->SetText(hide.FileMasks);
  folder_masks_->SetText(hide.FolderMasks);
  updating_ = false;
  // Called directly because toggled fires only on a change: at the first showing with regex masks,
  // use_masks_ goes from unchecked to unchecked, and the editors would otherwise get no parser.
  MaskKindChanged();
  for (int i = 0; i < 4; ++i) {
    // The languages are loaded after page 2 has been refreshed; that is fine because
    // LanguageChanged applies the syntax colours itself. Without a scheme list the box and the
    // sample stay empty.
    if (i == 3 && schemes_) {
      updating_ = true;
      languages_->clear();
      std::vector<std::u16string> names;
      schemes_->GetNames(names);
      for (const std::u16string& name : names) languages_->addItem(QString::fromStdU16String(name));
      languages_->setCurrentIndex(names.empty() ? -1 : 0);
      updating_ = false;
      LanguageChanged();
    }
    TColorPage& p = ColorPage(i);
    updating_ = true;
    const int32_t preset = (*work_).*p.Preset;
    // On a page with CustomPreset 2, a stored 1 checks button 1, while 5 or -1 checks button 2,
    // the custom item.
    const int button = preset >= 0 && preset < p.CustomPreset ? preset : p.CustomPreset;
    p.Presets->button(button)->setChecked(true);
    p.Entries->setCurrentRow(0);
    updating_ = false;
    // Selects the entry again even if row 0 was already current, a case in which setCurrentRow
    // sends no signal although Assign has changed the colours behind it.
    PresetChanged(i);
  }
}

// --- Colour pages ---

const TSyntaxColors& TFormPrefs::PageScheme(int Index) const {
  switch (Index) {
    case 0: return work_->GetRegexColors();
    case 1: return work_->GetHighlightColors();
    case 2: return work_->GetSyntaxColors();
    default: return work_->GetGREPColors();
  }
}

// The schemes that may be written to; ColorChanged copies a preset into one of these before
// editing.
TSyntaxColors& TFormPrefs::CustomScheme(int Index) {
  switch (Index) {
    case 0: return work_->CustomRegexColors();
    case 1: return work_->CustomHighlightColors();
    case 2: return work_->CustomSyntaxColors();
    default: return work_->CustomGREPColors();
  }
}

// Binds the colour controls to the entry of the selected row. Bound points into the scheme in
// force now, so it must be renewed whenever the preset changes, which PresetChanged does by
// calling this. No row, or one beyond the scheme, leaves Bound null, and ColorChanged then ignores
// edits.
void TFormPrefs::SelectEntry(int Index) {
  TColorPage& p = ColorPage(Index);
  const int row = p.Entries->currentRow();
  const TSyntaxColors& scheme = PageScheme(Index);
  if (row < 0 || row >= scheme.GetCount()) {
    p.Bound = nullptr;
    p.BoundIndex = -1;
    return;
  }
  // The buttons edit entries of the working copy's schemes only; a preset
  // entry is shown, and copied to the custom scheme before it changes.
  p.Bound = scheme.GetColors(row);
  p.BoundIndex = row;
  const bool was = updating_;
  // Setting the boxes below fires toggled. Without the flag, moving from a bold entry to a plain
  // one would count as an edit and turn a preset into the custom scheme. The former value is
  // restored because ShowSettings reaches this with the flag already set.
  updating_ = true;
  if (row == 0) {
    p.Back->SetDefaultColor(clWindow);
    p.Text->SetDefaultColor(clWindowText);
  } else if (row == 1) {
    p.Back->SetDefaultColor(clHighlight);
    p.Text->SetDefaultColor(clHighlightText);
  } else {
    // Later entries fall back on entry 0, the plain text, and on the window colours where that
    // entry is itself clDefault. If entry 0 has a set background but a default text colour, the
    // buttons offer that background and clWindowText.
    const TSyntaxColor& plain = *scheme.GetColors(0);
    p.Back->SetDefaultColor(plain.BGColor == clDefault ? clWindow : plain.BGColor);
    p.Text->SetDefaultColor(plain.FGColor == clDefault ? clWindowText : plain.FGColor);
  }
  p.Back->SetSelectedColor(p.Bound->BGColor);
  p.Text->SetSelectedColor(p.Bound->FGColor);
  p.Bold->setChecked((p.Bound->Style & fsBold) != 0);
  p.Italic->setChecked((p.Bound->Style & fsItalic) != 0);
  p.Underline->setChecked((p.Bound->Style & fsUnderline) != 0);
  updating_ = was;
}

// Stores the chosen preset and brings the entry controls and the sample in line with it.
void TFormPrefs::PresetChanged(int Index) {
  if (updating_) return;
  TColorPage& p = ColorPage(Index);
  int32_t& preset = (*work_).*p.Preset;
  // Any number without a preset of its own shows as the custom item; it is
  // kept while that item stays chosen.
  const int shown = preset >= 0 && preset < p.CustomPreset ? preset : p.CustomPreset;
  const int selected = p.Presets->checkedId();
  // On a page with CustomPreset 6, a stored 9 shows as button 6. While that button stays checked,
  // selected equals shown and the 9 is kept; a click on preset 2 stores 2.
  if (selected >= 0 && selected != shown) preset = selected;
  SelectEntry(Index);
  RefreshSample(Index);
}

// Writes one changed attribute, named by What, into the bound entry. Editing a preset switches the
// page to the custom scheme, replacing the colours held there before with a copy of the preset.
void TFormPrefs::ColorChanged(int Index, int What) {
  TColorPage& p = ColorPage(Index);
  if (updating_ || !p.Bound) return;
  updating_ = true;
  int32_t& preset = (*work_).*p.Preset;
  if (preset >= 0 && preset < p.CustomPreset) {
    // A preset is never changed: the custom scheme becomes its copy first.
    CustomScheme(Index).AssignColors(PageScheme(Index));
    // Changed only after the copy, because PageScheme must still deliver the preset's colours when
    // they are copied.
    preset = p.CustomPreset;
    p.Presets->button(p.CustomPreset)->setChecked(true);
    // Bound still points into the preset's scheme; the same row of the custom scheme takes its
    // place, so the edit below leaves the preset untouched.
    p.Bound = CustomScheme(Index).GetColors(p.BoundIndex);
  }
  // Changes one style bit and keeps the others: clearing Bold on a bold italic entry leaves it
  // italic.
  auto setBit = [&](QCheckBox* Box, uint8_t Bit) {
    p.Bound->Style = static_cast<TFontStyles>(Box->isChecked() ? (p.Bound->Style | Bit) : (p.Bound->Style & ~Bit));
  };
  switch (What) {
    case ceBack: p.Bound->BGColor = p.Back->SelectedColor(); break;
    case ceText: p.Bound->FGColor = p.Text->SelectedColor(); break;
    case ceBold: setBit(p.Bold, fsBold); break;
    case ceItalic: setBit(p.Italic, fsItalic); break;
    default: setBit(p.Underline, fsUnderline); break;
  }
  RefreshSample(Index);
  // A plain false is enough, since the function returns at the top when the flag was already set.
  updating_ = false;
}

// Applies the page's current scheme to its parser and then the editor settings to its sample.
void TFormPrefs::RefreshSample(int Index) {
  TColorPage& p = ColorPage(Index);
  switch (Index) {
    case 0: {
      const TSyntaxColors& scheme = work_->GetRegexColors();
      regex_parser_->ApplyColors(scheme);
      mask_wildcard_parser_->ApplyColors(scheme);
      // Both mask parsers are coloured, not just the attached one, so MaskKindChanged can swap
      // them without applying colours again.
      mask_regex_parser_->ApplyColors(scheme);
      work_->ApplyToRegexEditor(*p.Sample);
      work_->ApplyToRegexEditor(*file_masks_);
      work_->ApplyToRegexEditor(*folder_masks_);
      break;
    }
    case 1:
      highlighter_->ApplyColors(work_->GetHighlightColors());
      work_->ApplyToTestEditor(*p.Sample);
      break;
    case 2:
      // The sample has no parser when no language is chosen or its scheme failed to load. Only the
      // attached parser is coloured; another one gets its colours in LanguageChanged when it is
      // selected.
      if (TSyntaxParser* parser = p.Sample->GetSyntaxParser()) parser->ApplyColors(work_->GetSyntaxColors());
      work_->ApplyToUseEditor(*p.Sample);
      break;
    default:
      // The sample is shown again with the colours of the scheme.
      grep_parser_->ApplyColors(work_->GetGREPColors());
      ShowBrontavelColorSample(*p.Sample, *grep_parser_);
      work_->ApplyToGREPEditor(*p.Sample);
      break;
  }
  p.Sample->viewport()->update();
}

// Shows the example text of the selected language, coloured by its parser, or the error message
// when loading throws.
void TFormPrefs::LanguageChanged() {
  TKVStringEditorControl* sample = ColorPage(2).Sample;
  const bool was = updating_;
  updating_ = true;
  // Detached and emptied before loading, so a failure cannot leave the previous language's text on
  // display.
  sample->SetSyntaxParser(nullptr);
  sample->SetText(u"");
  const int index = languages_->currentIndex();
  if (schemes_ && index >= 0 && index < schemes_->GetCount()) {
    try {
      // A scheme that does not load leaves the sample empty and without a parser.
      if (TCSCSParser* parser = schemes_->GetParser(index)) {
        parser->ApplyColors(work_->GetSyntaxColors());
        sample->SetSyntaxParser(parser);
        sample->SetText(parser->Example);
      }
    } catch (const Exception& E) {
      // The exception may come after the parser was attached, so it is detached again and the
      // message appears as plain text.
      sample->SetSyntaxParser(nullptr);
      sample->SetText(E.Message());
    } catch (const std::exception& E) {
      sample->SetSyntaxParser(nullptr);
      sample->SetText(QString::fromUtf8(E.what()).toStdU16String());
    }
  }
  work_->ApplyToUseEditor(*sample);
  updating_ = was;
}

// --- The other pages ---

void TFormPrefs::MaskKindChanged() {
  // Both editors share one parser object, and the casts give the two branches the common base type
  // that the conditional operator needs.
  TSyntaxParser* parser = use_masks_->isChecked() ? static_cast<TSyntaxParser*>(mask_wildcard_parser_.get())
                                                  : static_cast<TSyntaxParser*>(mask_regex_parser_.get());
  file_masks_->SetSyntaxParser(parser);
  folder_masks_->SetSyntaxParser(parser);
}

void TFormPrefs::EditLayouts() {
  int32_t layout = work_->TestTextLayout, toggle = work_->TestTextLayoutToggleRTL;
  work_->EditTextLayouts(layout, toggle);
  FillLayoutLists();
}

// Collects the controls that do not write to work_ themselves. The colour pages need nothing here,
// since PresetChanged and ColorChanged have already stored their changes.
void TFormPrefs::OkClick() {
  for (auto& [box, setting] : checks_) (*work_).*setting = box->isChecked();
  work_->TestTabSize = test_tab_->value();
  work_->UseTabSize = use_tab_->value();
  work_->ResultsTabSize = grep_tab_->value();
  // checkedId() is -1 when no button is checked; the stored mode is then kept.
  if (regex_options_->checkedId() >= 0) work_->RegexOptions = regex_options_->checkedId();
  std::array<std::pair<int32_t*, int32_t*>, 4> pairs = {
      std::pair{&work_->RegexTextLayout, &work_->RegexTextLayoutToggleRTL},
      std::pair{&work_->ConvertTextLayout, &work_->ConvertTextLayoutToggleRTL},
      std::pair{&work_->TestTextLayout, &work_->TestTextLayoutToggleRTL},
      std::pair{&work_->ForumTextLayout, &work_->ForumTextLayoutToggleRTL}};
  for (size_t i = 0; i < pairs.size(); ++i) {
    const int chosen = layout_lists_[i]->currentIndex();
    // The layout number and its toggle are passed as a pair, in the order of layout_lists_. A box
    // without a selection leaves both settings as they were.
    if (chosen >= 0) work_->TextLayouts->SelectLayout(chosen, *pairs[i].first, *pairs[i].second);
  }
  TConfigHideFormats& hide = work_->HideFormats();
  hide.HideHidden = hide_hidden_->isChecked();
  hide.HideSystem = hide_system_->isChecked();
  hide.RegexMasks = use_regex_->isChecked();
  hide.FileMasks = file_masks_->GetText();
  hide.FolderMasks = folder_masks_->GetText();
  // The only place where the program's settings are written, so every value above must be in work_
  // by now; Cancel never gets here.
  prefs_.Assign(*work_);
  accept();
}

}  // namespace vtq
