/*
 * Implements a combo box of font families that paints its own entries, can keep recently used
 * faces at the top and shows a sample window beside the open list. The list is filled once with
 * signals blocked, and the first usedCount_ rows are the used group. While droppedDown_ is set,
 * index changes count as browsing and are not taken. Closing the list schedules CloseUp, which
 * lets SelectFont commit the entry and then calls OnChange. With the list closed, Change takes a
 * new index at once.
 */
#include "editor/controls/font_combo_box_qt.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/core/colors_qt.h"
#include "platform/resources.h"

namespace vtq {

void RegisterEditorControlsResources();

namespace {

QPixmap GlyphPixmap(const char* Name) {
  RegisterEditorControlsResources();
  const ResourceData data = ResourceStore::require(Name);
  QPixmap pixmap;
  pixmap.loadFromData(data.data, static_cast<uint>(data.size), "PNG");
  return pixmap;
}

// addItem and insertItem store their user data under this role, so the type code passed there is
// what itemData returns here.
constexpr int kTypeRole = Qt::UserRole;
constexpr char16_t kDefaultPreviewText[] = u"AaBbYyZz";

// Draws the entries of the open list through the combo box.
class TFontItemDelegate : public QStyledItemDelegate {
 public:
  explicit TFontItemDelegate(TscFontComboBox* Combo) : QStyledItemDelegate(Combo), combo_(Combo) {}
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const bool selected = Option.state & QStyle::State_Selected;
    P->fillRect(Option.rect, Option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    combo_->DrawItem(*P, Index.row(), Option.rect, selected, selected, true);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(combo_->width(), 18); }

 private:
  TscFontComboBox* combo_;
};

}  // namespace

TFormExampleFont::TFormExampleFont()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // Showing the sample must not take the activation from the open list.
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  PanelFontName = new QLabel(this);
  PanelFontName->setFixedHeight(15);
  PanelFontName->setAlignment(Qt::AlignCenter);
  PanelPreview = new QLabel(this);
  PanelPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PanelPreview->setAlignment(Qt::AlignCenter);
  PanelPreview->setAutoFillBackground(true);
  QPalette pal = PanelPreview->palette();
  // The label fills itself with its Window colour, so that role is given the Base colour of text
  // fields.
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  PanelPreview->setPalette(pal);
  QFont f = PanelPreview->font();
  f.setBold(true);
  f.setPixelSize(24);
  PanelPreview->setFont(f);
  layout->addWidget(PanelFontName);
  layout->addWidget(PanelPreview, 1);
  resize(250, 76);
}

TscFontComboBox::TscFontComboBox(QWidget* Parent) : QComboBox(Parent) {
  setMaxVisibleItems(12);
  resize(200, height());
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  setItemDelegate(new TFontItemDelegate(this));
  glyphAnsi_ = GlyphPixmap("FONTTRUETYPEANSI");
  glyphSymbol_ = GlyphPixmap("FONTTRUETYPESYMBOL");
  glyphRaster_ = GlyphPixmap("FONTRASTER");
  previewForm_ = std::make_unique<TFormExampleFont>();
  previewForm_->resize(previewWidth_, 50);
  previewForm_->PanelPreview->setText(QString::fromStdU16String(kDefaultPreviewText));
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Change(); });
  // The highlighted entry of the open list is previewed (also when the list
  // is not painted).
  connect(this, &QComboBox::highlighted, this, [this](int Index) { PreviewFace(Index); });
  FillFontList();
}

TscFontComboBox::~TscFontComboBox() = default;

void TscFontComboBox::SetPreviewText(const std::u16string& Text) {
  previewText_ = Text;
  // Trimming only tests for blank text: a sample such as " Ab " is shown with its spaces, while "
  // " gives the default sample.
  previewForm_->PanelPreview->setText(
      QString::fromStdU16String(QString::fromStdU16String(Text).trimmed().isEmpty() ? kDefaultPreviewText : Text));
}

void TscFontComboBox::SetPreviewWidth(int32_t Width) {
  previewWidth_ = Width;
  previewForm_->resize(Width, previewForm_->height());
}

void TscFontComboBox::SetPreviewHeight(int32_t Height) {
  previewHeight_ = Height;
  previewForm_->resize(previewForm_->width(), Height);
}

void TscFontComboBox::SetShowPreviewFontName(bool Value) {
  showPreviewFontName_ = Value;
  previewForm_->PanelFontName->setVisible(Value);
}

// Joins face and type into a key such as "Arial=TA", by which SelectFont recognises a face already
// in the used group.
std::u16string TscFontComboBox::Entry(int I) const {
  return (itemText(I) + "=" + itemData(I, kTypeRole).toString()).toStdU16String();
}

void TscFontComboBox::FillFontList() {
  // Clearing and adding move the current index. Unblocked, Change would overwrite fontName_ with
  // the first face before the lookup below reads it.
  const QSignalBlocker block(this);
  usedCount_ = 0;
  clear();
  // The printer's faces are the screen's on this platform.
  std::vector<std::pair<QString, QString>> entries;
  for (const QString& family : QFontDatabase::families()) {
    if (family.startsWith('@')) continue;  // vertical faces
    QString type;
    TscFontType kind;
    // Scalability is tested first, so a bitmap family is "R" even if it lists the symbol writing
    // system.
    if (!QFontDatabase::isScalable(family)) {
      type = "R";
      kind = ftRaster;
    } else if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol)) {
      type = "TS";
      kind = ftTrueTypeSymbol;
    } else {
      type = "TA";
      kind = ftTrueTypeAnsi;
    }
    if (!FontTypes.Contains(kind)) continue;
    const std::pair<QString, QString> entry{family, type};
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& A, const auto& B) {
    return QString::compare(A.first + "=" + A.second, B.first + "=" + B.second, Qt::CaseInsensitive) < 0;
  });
  for (const auto& [family, type] : entries) addItem(family, type);
  // Adding to an empty combo box selects its first entry. This undoes that, so nothing is selected
  // when fontName_ is not in the list.
  setCurrentIndex(-1);
  const int i = findText(QString::fromStdU16String(fontName_), Qt::MatchFixedString);
  if (i >= 0) setCurrentIndex(i);
}

// Paints both the rows of the open list and, with InList false, the closed field. The caller's
// painter state is restored at the end.
void TscFontComboBox::DrawItem(QPainter& P, int Index, const QRect& Rect, bool Selected, bool Focused, bool InList) {
  if (Index < 0 || Index >= count()) return;
  P.save();
  const QString type = itemData(Index, kTypeRole).toString();
  const QString face = itemText(Index);
  if (ShowImagesFontType) {
    const QPixmap& glyph = type == "TA" ? glyphAnsi_ : type == "TS" ? glyphSymbol_ : glyphRaster_;
    P.drawPixmap(Rect.left() + 2, Rect.top() + 1, glyph);
  }
  QColor text = palette().color(Selected ? QPalette::HighlightedText : QPalette::Text);
  if (!Selected && droppedDown_ && Index < usedCount_) text = ResolveColor(ColorUsed, palette(), text);
  P.setPen(text);
  QFont f = font();
  // A symbol face has no readable letters for its own name, so "TS" entries keep the control's
  // font.
  if (((ShowPreviewInList && InList) || (ShowPreviewInEdit && !InList)) && type != "TS") f.setFamily(face);
  P.setFont(f);
  const QRect textRect = Rect.adjusted(ShowImagesFontType ? 20 : 4, 1, 0, 0);
  P.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, face);
  if (Focused && InList) PreviewFace(Index);
  // The rule goes under the last used row: with usedCount_ 3 that is row 2. With no used rows no
  // index matches.
  if (InList && droppedDown_ && MoveUsedToTop && Index + 1 == usedCount_) {
    P.setPen(palette().color(QPalette::Text));
    P.drawLine(0, Rect.bottom(), width(), Rect.bottom());
  }
  P.restore();
}

// Reached from the highlighted signal and from painting a selected row, so it may run repeatedly
// for the same face.
void TscFontComboBox::PreviewFace(int Index) {
  if (!ShowPreview || Index < 0 || Index >= count()) return;
  const QString face = itemText(Index);
  QFont preview = previewForm_->PanelPreview->font();
  preview.setFamily(face);
  previewForm_->PanelPreview->setFont(preview);
  if (QString::fromStdU16String(previewText_).trimmed().isEmpty())
    previewForm_->PanelPreview->setText(QString::fromStdU16String(kDefaultPreviewText));
  previewForm_->PanelFontName->setText(face);
}

void TscFontComboBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  // The style draws the frame and arrow only; the text comes from DrawItem or, with no selection,
  // from missing_.
  p.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  if (currentIndex() < 0) {
    p.drawText(edit.adjusted(ShowImagesFontType ? 20 : 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdU16String(missing_));
    return;
  }
  DrawItem(p, currentIndex(), edit, false, false, false);
}

void TscFontComboBox::showPopup() {
  // Set before the list opens, so its first painting and index changes already see the open state.
  droppedDown_ = true;
  QComboBox::showPopup();
  if (!ShowPreview) return;
  QPoint at = mapToGlobal(QPoint(width(), height()));
  const QScreen* screen = this->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
  // Flips to the left of the control when the right side lacks room: a control at x 1700, 200
  // wide, with a 250 wide sample and a right edge of 1919 gives 2150, so the sample moves to 1450.
  if (at.x() + previewForm_->width() > area.right()) at.setX(mapToGlobal(QPoint(0, 0)).x() - previewForm_->width());
  if (at.y() + previewForm_->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - previewForm_->height());
  previewForm_->move(at);
  previewForm_->show();
}

void TscFontComboBox::hidePopup() {
  QComboBox::hidePopup();
  // A repeated call while a close is pending must not schedule a second CloseUp.
  if (!droppedDown_ || closing_) return;
  // The list hides before it hands over the chosen entry: the choice is
  // taken once that has happened.
  closing_ = true;
  QTimer::singleShot(0, this, [this] { CloseUp(); });
}

// droppedDown_ stays set until SelectFont clears it, so the index change of the chosen entry is
// skipped by Change and OnChange is called once here, even if the face is the same.
void TscFontComboBox::CloseUp() {
  closing_ = false;
  setFocus();
  previewForm_->hide();
  SelectFont();
  if (OnChange) OnChange();
}

void TscFontComboBox::Change() {
  if (droppedDown_) return;  // browsing the open list
  // Without a selection the last name is kept. The used group is not touched on this path.
  if (currentIndex() >= 0) fontName_ = FaceOf(currentIndex());
  if (OnChange) OnChange();
}

// Commits the current entry. With MoveUsedToTop it is copied to row 0, and its alphabetical row
// stays below.
void TscFontComboBox::SelectFont() {
  const int selected = currentIndex();
  droppedDown_ = false;
  if (selected < 0) return;
  missing_.clear();
  if (MoveUsedToTop && selected != 0) {
    // droppedDown_ is already false, so the moves below would otherwise reach Change and call
    // OnChange again.
    const QSignalBlocker block(this);
    const std::u16string entry = Entry(selected);
    const QString face = itemText(selected), type = itemData(selected, kTypeRole).toString();
    int kept = -1;
    for (int i = 0; i < usedCount_ && kept < 0; ++i)
      if (Entry(i) == entry) kept = i;
    if (kept >= 0) {
      // A face already in the group is moved, so usedCount_ stays the same.
      removeItem(kept);
      insertItem(0, face, type);
    } else {
      insertItem(0, face, type);
      ++usedCount_;
      if (MaxUsed != 0 && usedCount_ > MaxUsed) {
        // Drops the oldest used row: with MaxUsed 3 a fourth face makes rows 0 to 3, and row 3
        // goes.
        removeItem(MaxUsed);
        --usedCount_;
      }
    }
    setCurrentIndex(0);
  }
  fontName_ = FaceOf(currentIndex());
}

// Shows a name that is not in the list. fontName_ keeps its value and OnChange is not called.
void TscFontComboBox::ShowMissingFont(const std::u16string& Name) {
  if (findText(QString::fromStdU16String(Name), Qt::MatchFixedString) >= 0) {
    SetFontName(Name);
    return;
  }
  const QSignalBlocker block(this);
  setCurrentIndex(-1);
  missing_ = Name;
  update();
}

QString TscFontComboBox::DisplayedName() const {
  return currentIndex() >= 0 ? currentText() : QString::fromStdU16String(missing_);
}

// Selects by name, ignoring case, and counts the face as used through SelectFont, without calling
// OnChange. An unknown name changes nothing.
void TscFontComboBox::SetFontName(const std::u16string& Name) {
  const QString name = QString::fromStdU16String(Name);
  for (int i = 0; i < count(); ++i) {
    if (itemText(i).compare(name, Qt::CaseInsensitive) != 0) continue;
    {
      const QSignalBlocker block(this);
      setCurrentIndex(i);
    }
    SelectFont();
    update();
    return;
  }
}

}  // namespace vtq
