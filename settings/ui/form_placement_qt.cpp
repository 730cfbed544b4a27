/*
 * Adapts a Qt widget to the placement interface by translating rectangles, window states, size
 * limits and screens in both directions. It keeps no state besides the widget pointer; anchors and
 * the scroll area are stored on the widget, so another adapter made for the same widget finds them
 * again. The free functions at the end rely on this and wrap the widget just for one call.
 */
#include "settings/ui/form_placement_qt.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace vtq {

namespace {

constexpr char kAnchorsProperty[] = "anchors";
constexpr char kScrollAreaName[] = "vtqFormScrollArea";

TRect FromQRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

// One bit per anchor kind, at the position of its enum value; ChildAnchors decodes the same
// layout.
int AnchorBits(TAnchors a) {
  int bits = 0;
  a.ForEach([&](TAnchorKind k) { bits |= 1 << k; });
  return bits;
}

}  // namespace

TRect TQtPlacementForm::BoundsRect() const { return FromQRect(form_->geometry()); }

void TQtPlacementForm::SetBoundsRect(const TRect& Rect) {
  form_->setGeometry(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

TWindowState TQtPlacementForm::WindowState() const {
  const Qt::WindowStates s = form_->windowState();
  // Qt can report both flags at once. A window minimized from the maximized state then counts as
  // maximized.
  if (s & Qt::WindowMaximized) return wsMaximized;
  if (s & Qt::WindowMinimized) return wsMinimized;
  return wsNormal;
}

void TQtPlacementForm::SetWindowState(TWindowState State) {
  // Just these two flags are replaced, so others, such as full screen, stay as they are.
  Qt::WindowStates s = form_->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
  if (State == wsMaximized) s |= Qt::WindowMaximized;
  if (State == wsMinimized) s |= Qt::WindowMinimized;
  form_->setWindowState(s);
}

TSizeConstraints TQtPlacementForm::Constraints() const {
  TSizeConstraints c;
  c.MinWidth = form_->minimumWidth();
  c.MinHeight = form_->minimumHeight();
  // Qt expresses "no limit" as QWIDGETSIZE_MAX, while the constraints use 0. SetConstraints
  // converts back, so an unlimited size survives the round trip.
  c.MaxWidth = form_->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : form_->maximumWidth();
  c.MaxHeight = form_->maximumHeight() >= QWIDGETSIZE_MAX ? 0 : form_->maximumHeight();
  return c;
}

void TQtPlacementForm::SetConstraints(const TSizeConstraints& Constraints) {
  form_->setMinimumSize(Constraints.MinWidth, Constraints.MinHeight);
  form_->setMaximumSize(Constraints.MaxWidth > 0 ? Constraints.MaxWidth : QWIDGETSIZE_MAX,
                        Constraints.MaxHeight > 0 ? Constraints.MaxHeight : QWIDGETSIZE_MAX);
}

std::vector<TMonitor> TQtPlacementForm::Monitors() const {
  std::vector<TMonitor> monitors;
  // The order is that of QGuiApplication::screens(), which MonitorNum also indexes.
  for (QScreen* s : QGuiApplication::screens())
    monitors.push_back({FromQRect(s->geometry()), FromQRect(s->availableGeometry())});
  return monitors;
}

int32_t TQtPlacementForm::MonitorNum() const {
  QScreen* screen = form_->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  // indexOf gives -1 when there is no screen at all.
  return static_cast<int32_t>(QGuiApplication::screens().indexOf(screen));
}

TRect TQtPlacementForm::DesktopRect() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  // The virtual geometry spans the screens that form one desktop with the primary one, so its left
  // or top can be negative.
  return screen ? FromQRect(screen->virtualGeometry()) : TRect{};
}

void TQtPlacementForm::SetPositionAsDesigned() {
  // The window system keeps a geometry the program sets explicitly.
  form_->setAttribute(Qt::WA_Moved, true);
}

QList<QWidget*> TQtPlacementForm::Children() const {
  return form_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

int32_t TQtPlacementForm::ChildCount() const { return static_cast<int32_t>(Children().size()); }

TAnchors TQtPlacementForm::ChildAnchors(int32_t Index) const {
  const QList<QWidget*> children = Children();
  if (Index < 0 || Index >= children.size()) return TAnchors{};
  const QVariant v = children[Index]->property(kAnchorsProperty);
  // An unset property means the default anchors, whereas a stored 0 means that the child has none.
  if (!v.isValid()) return TAnchors{akLeft, akTop};
  TAnchors a;
  for (int k = akLeft; k <= akBottom; ++k)
    if (v.toInt() & (1 << k)) a.Include(static_cast<TAnchorKind>(k));
  return a;
}

void TQtPlacementForm::SetChildAnchors(int32_t Index, TAnchors Anchors) {
  const QList<QWidget*> children = Children();
  if (Index >= 0 && Index < children.size()) children[Index]->setProperty(kAnchorsProperty, AnchorBits(Anchors));
}

QScrollArea* TQtPlacementForm::ScrollArea(QWidget* Form) {
  return Form->findChild<QScrollArea*>(kScrollAreaName, Qt::FindDirectChildrenOnly);
}

void TQtPlacementForm::SetAutoScroll(bool AutoScroll) {
  // A form that already has the scroll area is left alone, and passing false does not undo an
  // earlier move.
  if (!AutoScroll || ScrollArea(form_)) return;
  // The contents move into a scroll area that fills the form.
  auto* inner = new QWidget;
  if (QLayout* layout = form_->layout()) {
    // This also frees the form to receive the new outer layout below; a widget can hold one layout
    // at a time.
    inner->setLayout(layout);  // takes the layout and its widgets from the form
  } else {
    // The list is taken before children are moved. The inner widget has no parent yet, so it is
    // not among them.
    const QList<QWidget*> children = Children();
    QRect used;
    for (QWidget* child : children) {
      used |= child->geometry();
      child->setParent(inner);
      // setParent hides a widget, so it has to be shown again.
      child->show();
    }
    // QRect::right() is left + width - 1, hence the + 1: a child at x = 10 with width 100 has
    // right 109 and needs 110. Without children the null rectangle gives 0 by 0.
    inner->setMinimumSize(used.right() + 1, used.bottom() + 1);
  }
  auto* scroll = new QScrollArea(form_);
  scroll->setObjectName(kScrollAreaName);
  scroll->setFrameShape(QFrame::NoFrame);
  // The contents grow with the form, and scroll bars appear once it is smaller than their minimum
  // size.
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner);
  auto* outer = new QVBoxLayout(form_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

int32_t TQtPlacementForm::VerticalScrollBarWidth() const {
  return form_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, form_);
}

int32_t TQtPlacementForm::HorizontalScrollBarHeight() const {
  return form_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, form_);
}

void SaveFormSizeToIni(TMemIniFile& Ini, std::u16string_view Section, QWidget* Form) {
  const TQtPlacementForm form(Form);
  // The argument is an IPlacementForm rather than a widget pointer, so this picks the other
  // overload and does not recurse. The two functions below work the same way.
  SaveFormSizeToIni(Ini, Section, form);
}

bool RestoreFormSize(TMemIniFile& Ini, std::u16string_view Section, QWidget* Form) {
  TQtPlacementForm form(Form);
  return RestoreFormSize(Ini, Section, form);
}

void FitFormToWorkArea(QWidget* Form) {
  TQtPlacementForm form(Form);
  FitFormToWorkArea(form);
}

}  // namespace vtq
