/*
 * Draws a strip of tabs above or below a page area and turns mouse input into selecting, closing,
 * scrolling, moving and menus. The control owns its tabs; Insert and Take bring them in and out,
 * and both run Layout, which sets the tab positions, the scroll offset and the visible range that
 * painting and HitTest share. HitTest names a point by one code: a tab's index, that index plus
 * kTabHitCross for its cross, or a code below kTabHitNone for a command button. The press handler
 * records such codes, and the release handler acts only if the pointer is still on the same part.
 * TKVPageControl adds a sheet per page and swaps the sheets when the index changes.
 */
#include "shell/tab_control.h"

#include <QAction>
#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QToolTip>
#include <algorithm>

#include "platform/exception.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(ETabControlError, Exception);

namespace {

// The limits 215 and 40 belong to a Delta of 40 or -40, the values passed below: 230 lightens to
// 255 instead of 270, 100 becomes 140 or 60, and 30 darkens to 0.
int Channel(int V, int Delta) { return Delta > 0 ? (V >= 215 ? 255 : V + Delta) : (V <= 40 ? 0 : V + Delta); }

QString Q(const std::u16string& S) { return QString::fromStdU16String(S); }

constexpr int kButton = 18;        // a command button's width
constexpr int kScrollButtons = 59;  // 5 blank pixels and three buttons
constexpr int kCrossArea = 13;      // a tab's room for its cross
// A scroll button held down waits 400 ms and then moves the strip 20 pixels every 40 ms, about 500
// pixels a second.
constexpr int32_t kRepeatDelay = 400, kRepeatInterval = 40, kRepeatStep = 20;

}  // namespace

QColor TabLightColor(const QColor& C) {
  return QColor(Channel(C.red(), 40), Channel(C.green(), 40), Channel(C.blue(), 40));
}

QColor TabDarkColor(const QColor& C) {
  return QColor(Channel(C.red(), -40), Channel(C.green(), -40), Channel(C.blue(), -40));
}

QColor TabMixColors(const QColor& A, const QColor& B) {
  return QColor((A.red() + B.red()) / 2, (A.green() + B.green()) / 2, (A.blue() + B.blue()) / 2);
}

// --- Colours ---

TKVTabColors::TKVTabColors() { ComputeDefaults(); }

// Only the four face colours have light and dark variants. They must follow each change of a face,
// because PaintTab builds its gradient from them and not from the face itself.
void TKVTabColors::Variants(TColorIndex Face) {
  light_[Face] = TabLightColor(colors_[Face]);
  dark_[Face] = TabDarkColor(colors_[Face]);
}

void TKVTabColors::Set(TColorIndex I, const QColor& C) {
  const QColor rgb = C.toRgb();
  // Setting a colour to the value it already has still counts as a choice while its flag is clear:
  // it ends the default state, and CopyFromParent then leaves this set alone.
  if (rgb == colors_[I] && flags_[I]) return;
  colors_[I] = rgb;
  if (I == ciColor || I == ciColorActive || I == ciColorHot || I == ciColorDisabled) Variants(I);
  defaultColors_ = false;
  flags_[I] = true;
  Changed();
}

// Derives the set from the application's palette, or from a default palette while no application
// object exists. The active face is the button face lightened twice, so a channel of 100 becomes
// 180. Button colours fade towards the face: with text 0 and face 240 a button gets 120 and a
// disabled one 180.
void TKVTabColors::ComputeDefaults() {
  const QPalette pal = QApplication::instance() ? QApplication::palette() : QPalette();
  const QColor face = pal.color(QPalette::Button), text = pal.color(QPalette::ButtonText);
  const QColor highlight = pal.color(QPalette::Highlight);
  colors_[ciColor] = face;
  colors_[ciColorText] = text;
  if (lowColorSystem_) {
    colors_[ciColorActive] = Qt::white;
    colors_[ciColorActiveText] = Qt::black;
    colors_[ciColorHot] = highlight;
  } else {
    colors_[ciColorActive] = TabLightColor(TabLightColor(face));
    colors_[ciColorActiveText] = text;
    colors_[ciColorHot] = TabMixColors(colors_[ciColorActive], highlight);
  }
  colors_[ciColorHotText] = pal.color(QPalette::HighlightedText);
  colors_[ciColorDisabled] = pal.color(QPalette::Dark);
  colors_[ciColorDisabledText] = text;
  for (TColorIndex f : {ciColor, ciColorActive, ciColorHot, ciColorDisabled}) Variants(f);
  colors_[ciColorShadow] = pal.color(QPalette::Shadow);
  colors_[ciButton] = TabMixColors(text, face);
  colors_[ciButtonHot] = text;
  colors_[ciButtonDisabled] = TabMixColors(colors_[ciButton], face);
  colors_[ciButtonPressed] = Qt::red;
  flags_.fill(false);
}

// Switching to the defaults takes over the parent's colours, or the palette's for a set without a
// parent. Switching them off changes no colour; it only stops the set from following its parent.
void TKVTabColors::SetDefaultColors(bool Value) {
  if (Value == defaultColors_) return;
  defaultColors_ = Value;
  if (Value) {
    if (Parent) {
      colors_ = Parent->colors_;
      light_ = Parent->light_;
      dark_ = Parent->dark_;
      lowColorSystem_ = Parent->lowColorSystem_;
      flags_.fill(false);
    } else {
      ComputeDefaults();
    }
  }
  Changed();
}

void TKVTabColors::SetLowColorSystem(bool Value) {
  if (Value == lowColorSystem_) return;
  lowColorSystem_ = Value;
  // SetDefaultColors returns at once when the flag already has the wanted value, so it is cleared
  // first to force the colours to be computed again.
  defaultColors_ = false;
  SetDefaultColors(true);
}

void TKVTabColors::CopyFromParent() {
  if (!defaultColors_ || !Parent) return;
  colors_ = Parent->colors_;
  light_ = Parent->light_;
  dark_ = Parent->dark_;
  lowColorSystem_ = Parent->lowColorSystem_;
  Changed();
}

void TKVTabColors::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TKVTabColors*>(Source)) {
    other->AssignTo(this);
    return;
  }
  TPersistent::Assign(Source);
}

// Copies the OnChange handler along with the colours but leaves Parent as it is. A caller that
// needs its own handler on the target has to set it after the assignment, as Insert does.
void TKVTabColors::AssignTo(TPersistent* Dest) const {
  auto* other = dynamic_cast<TKVTabColors*>(Dest);
  if (!other) throw EConvertError(u"Cannot convert TKVTabColors to any other type");
  other->colors_ = colors_;
  other->light_ = light_;
  other->dark_ = dark_;
  other->flags_ = flags_;
  other->defaultColors_ = defaultColors_;
  other->lowColorSystem_ = lowColorSystem_;
  other->OnChange = OnChange;
  other->Changed();
}

// --- Tabs ---

TKVTab::~TKVTab() = default;

void TKVTab::SetCaption(const std::u16string& Caption) {
  if (Caption == caption_) return;
  caption_ = Caption;
  if (control_) {
    // The new width moves the tabs to the right, and the tab menu still shows the old caption, so
    // both have to be refreshed.
    control_->MeasureTab(Index());
    control_->TabListChanged();
  }
}

void TKVTab::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  // A disabled tab can't be the active one, so it is deselected while it still counts as enabled.
  // Active is true only for a tab in a control, which makes control_ valid here.
  if (!Value && Active()) control_->SetTabIndex(-1);
  enabled_ = Value;
  if (control_) control_->update();
}

bool TKVTab::Active() const { return control_ && control_->ActiveTab() == this; }

// Goes straight to SetTabIndex, so OnChanging can't refuse it and the control's OnChange doesn't
// run. Passing false does nothing to a tab that isn't active.
void TKVTab::SetActive(bool Value) {
  if (!control_) return;
  if (Value) {
    control_->SetTabIndex(Index());
  } else if (Active()) {
    control_->SetTabIndex(-1);
  }
}

int32_t TKVTab::Index() const { return control_ ? control_->IndexOf(this) : -1; }

// NewIndex is the tab's place after the move and is clamped to the list. The active tab is
// remembered by pointer, because the move shifts the indexes: with A, B, C, D and C active, moving
// A to 3 gives B, C, D, A and an active index of 1. No activation handler runs, since the active
// tab stays the same.
void TKVTab::SetIndex(int32_t NewIndex) {
  if (!control_) return;
  TKVTabControl* c = control_;
  const int32_t old = Index();
  NewIndex = std::clamp(NewIndex, 0, c->TabCount() - 1);
  if (NewIndex == old) return;
  TKVTab* active = c->ActiveTab();
  auto self = std::move(c->tabs_[static_cast<size_t>(old)]);
  c->tabs_.erase(c->tabs_.begin() + old);
  c->tabs_.insert(c->tabs_.begin() + NewIndex, std::move(self));
  c->tabIndex_ = active ? c->IndexOf(active) : -1;
  c->Layout();
  c->TabListChanged();
}

// Moves the tab to the end of another control. A tab outside a control is owned by its caller, and
// the unique_ptr takes it over from there, so it must have been created with new and have no other
// owner.
void TKVTab::SetTabControl(TKVTabControl* Control) {
  if (Control == control_) return;
  std::unique_ptr<TKVTab> self;
  if (control_) {
    self = control_->Take(Index());
  } else {
    self.reset(this);
  }
  if (!Control) {
    self.release();  // out of every control: the caller owns it
    return;
  }
  Control->Insert(std::move(self), Control->TabCount());
}

// --- The control ---

TKVTabControl::TKVTabControl(QWidget* Parent) : QWidget(Parent) {
  // Qt doesn't clear the background with this attribute, so paintEvent has to cover the whole
  // widget; the strip and the page area together do so.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is held, and hot tabs and hints would
  // not follow the pointer.
  setMouseTracking(true);
  BackColor = palette().color(QPalette::Dark);
  // A change of the control's colours is passed on to the tabs that still use the defaults;
  // CopyFromParent skips the others.
  Colors.OnChange = [this] {
    for (auto& t : tabs_) t->Colors.CopyFromParent();
    update();
  };
  timer_.callOnTimeout([this] { TimerTick(); });
  UpdateTabHeight();
  resize(200, StripHeight());
}

TKVTabControl::~TKVTabControl() {
  // With this flag set, SetTabIndex stops once it has stored the index, so it neither scrolls nor
  // repaints nor calls a tab's handler while the tabs are destroyed.
  destroying_ = true;
  tabs_.clear();
}

int32_t TKVTabControl::IndexOf(const TKVTab* Tab) const {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].get() == Tab) return static_cast<int32_t>(i);
  return -1;
}

TKVTab* TKVTabControl::AddTab(const std::u16string& Caption) {
  std::unique_ptr<TKVTab> tab(new TKVTab);
  // The caption is written directly, as the tab has no control yet; Insert measures it and reports
  // the change.
  tab->caption_ = Caption;
  TKVTab* raw = tab.get();
  Insert(std::move(tab), TabCount());
  return raw;
}

void TKVTabControl::Insert(std::unique_ptr<TKVTab> Tab, int32_t At) {
  Tab->control_ = this;
  Tab->Colors.Parent = &Colors;
  Tab->Colors.Assign(&Colors);
  // Assign has just copied the control's own OnChange into the tab. It must be replaced, or a
  // change to one tab's colours would start the control's update of its tabs, which changes the
  // tab again.
  Tab->Colors.OnChange = [this] { update(); };
  At = std::clamp(At, 0, TabCount());
  // Keeps the same tab active: with index 2 active, an insertion at 1 moves it to 3.
  if (tabIndex_ >= At) ++tabIndex_;
  tabs_.insert(tabs_.begin() + At, std::move(Tab));
  Layout();
  PagesChanged();
  TabListChanged();
}

// Hands the tab to the caller, who then owns it. An active tab is deactivated first, while it is
// still in the list, and no neighbour takes its place. Taking a tab before the active one lowers
// the active index by one. An Index past the end raises std::out_of_range.
std::unique_ptr<TKVTab> TKVTabControl::Take(int32_t Index) {
  if (Index == tabIndex_) SetTabIndex(-1);
  if (Index < tabIndex_) --tabIndex_;
  auto tab = std::move(tabs_.at(static_cast<size_t>(Index)));
  tabs_.erase(tabs_.begin() + Index);
  tab->control_ = nullptr;
  tab->Colors.Parent = nullptr;
  if (hot_ >= TabCount()) hot_ = -1;
  Layout();
  TabListChanged();
  return tab;
}

void TKVTabControl::RemoveTab(int32_t Index) { Take(Index).reset(); }

// An index past the end selects the last tab, a negative one selects none, and a disabled tab is
// refused without a word. This is the silent way to switch; SelectTab adds the handlers that can
// refuse or report it.
void TKVTabControl::SetTabIndex(int32_t Index) {
  if (Index >= TabCount()) Index = TabCount() - 1;
  if (Index < 0) Index = -1;
  if (Index >= 0 && !GetTab(Index)->Enabled()) return;
  if (Index == tabIndex_) return;
  TKVTab* old = ActiveTab();
  tabIndex_ = Index;
  if (destroying_) return;
  // The menu ticks the active tab, so its items are outdated now.
  if (tabMenu_) tabMenu_->clear();
  ScrollInView(Index);
  update();
  if (old && old->OnDeactivate) old->OnDeactivate();
  // The active tab is looked up again, because the OnDeactivate handler may have selected another
  // one.
  if (TKVTab* now = ActiveTab(); now && now->OnActivate) now->OnActivate();
}

void TKVTabControl::SetActiveTab(TKVTab* Tab) {
  if (!Tab) {
    SetTabIndex(-1);
    return;
  }
  if (Tab->TabControl() != this)
    throw ETabControlError(u"TKVTabControl.SetActiveTab: Tab not part of this tab control");
  SetTabIndex(Tab->Index());
}

// The route for choices made by mouse or menu: OnChanging may refuse the switch, and OnChange
// receives the index that was active before.
void TKVTabControl::SelectTab(int32_t Index) {
  if (Index == tabIndex_) return;
  bool allow = true;
  if (OnChanging && !destroying_) OnChanging(Index, allow);
  if (!allow) return;
  const int32_t old = tabIndex_;
  SetTabIndex(Index);
  if (OnChange) OnChange(old);
}

// Only passes the wish on; the handler decides whether to remove the tab. Without a handler a
// click on a cross has no effect.
void TKVTabControl::CloseTab(int32_t Index) {
  if (OnCloseButtonClicked && CanClose(Index)) OnCloseButtonClicked(Index);
}

bool TKVTabControl::CanClose(int32_t Index) const { return !OnCanCloseTab || OnCanCloseTab(Index); }

void TKVTabControl::TabListChanged() {
  if (OnTabListChanged) OnTabListChanged();
  if (tabMenu_) tabMenu_->clear();
}

// --- Geometry ---

void TKVTabControl::UpdateTabHeight() {
  // The font's pixel size stands for the platform's |font height|.
  tabHeight_ = std::max(std::abs(font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize()) +
                            tabSpaceVer_ + 11,
                        13);
}

void TKVTabControl::SetTabSpaceVer(int32_t Value) {
  tabSpaceVer_ = Value;
  // The tab height contains the vertical space by which inactive tabs are shorter than the active
  // one. A font of 12 pixels and a space of 3 give 12 + 3 + 11 = 26.
  UpdateTabHeight();
  Layout();
}

void TKVTabControl::SetTabPosition(TKVTabPosition Value) {
  tabPosition_ = Value;
  Layout();
  PagesChanged();
}

void TKVTabControl::SetShowCloseButton(TKVTabShowButton Value) {
  showCloseButton_ = Value;
  Layout();
}

QRect TKVTabControl::StripRect() const {
  return tabPosition_ == tpTop ? QRect(0, 0, width(), StripHeight())
                               : QRect(0, height() - StripHeight(), width(), StripHeight());
}

QRect TKVTabControl::PageRect() const {
  return tabPosition_ == tpTop ? QRect(0, StripHeight(), width(), height() - StripHeight())
                               : QRect(0, 0, width(), height() - StripHeight());
}

// The width left for tabs beside the command buttons. A control 300 pixels wide with a close and
// an untab button leaves 300 - 36 = 264, or 205 with the scroll buttons.
int32_t TKVTabControl::AvailableWidthFor(bool WithScrollButtons) const {
  int32_t area = 0;
  if (showCloseButton_ == tsbControl) area += kButton;
  if (ShowSecondButton) area += kButton;
  if (ShowUnTabButton) area += kButton;
  if (WithScrollButtons) area += kScrollButtons;
  return width() - area;
}

int32_t TKVTabControl::ButtonsAreaWidth() const {
  // Scroll buttons appear as soon as the tabs fill the width left without them: in the 264 pixels
  // of the example above, a total of exactly 264 already counts.
  const bool scroll = totalWidth_ >= AvailableWidthFor(false) && totalWidth_ > AvailableWidthFor(true);
  return width() - AvailableWidthFor(scroll);
}

void TKVTabControl::MeasureTab(int32_t Index) {
  TKVTab& t = *GetTab(Index);
  const int32_t old = t.Width;
  // The place comes from the left neighbour, so that tab must have been measured before this one.
  t.Left = Index == 0 ? 0 : GetTab(Index - 1)->Left + GetTab(Index - 1)->Width;
  t.ImageLeft = 6;
  t.ImageTop = -1;
  t.TextLeft = 6;
  const int32_t caption = QFontMetrics(font()).horizontalAdvance(Q(t.caption_));
  t.Width = ShowCaptions ? t.TextLeft + caption + 6 : t.TextLeft + 1;
  // With crosses on the active tab only, the other tabs get the room too, so widths don't change
  // when the selection does.
  if (showCloseButton_ == tsbActiveTab || showCloseButton_ == tsbAllTabs) t.Width += kCrossArea;
  t.Width = std::max(t.Width, MinimalTabWidth);
  // Tabs to the right move by the difference instead of being measured again: a tab growing from
  // 60 to 75 pixels shifts them by 15.
  for (int32_t i = Index + 1; i < TabCount(); ++i) GetTab(i)->Left += t.Width - old;
  totalWidth_ += t.Width - old;
  UpdateVisibleRange();
  update();
}

void TKVTabControl::Layout() {
  totalWidth_ = 0;
  for (int32_t i = 0; i < TabCount(); ++i) {
    // MeasureTab adds the difference from the old width to the total. Starting each tab at 0 makes
    // it add the full width to a total that was reset above.
    GetTab(i)->Width = 0;
    MeasureTab(i);
  }
  if (TabCount() == 0) totalWidth_ = 0;
  ScrollInView(tabIndex_);
  UpdateVisibleRange();
  update();
}

// Finds the first tab whose right edge lies beyond the offset and the last whose left edge lies
// before the widget's right edge. With tabs of 60 pixels, an offset of 70 and a width of 200 that
// is tabs 1 to 4. Tabs hidden behind the command buttons count as visible here; PaintStrip clips
// them. Both ends are -1 when no tab qualifies.
void TKVTabControl::UpdateVisibleRange() {
  firstVisible_ = lastVisible_ = -1;
  for (int32_t i = 0; i < TabCount(); ++i) {
    const TKVTab& t = *GetTab(i);
    if (firstVisible_ < 0 && t.Left + t.Width > offset_) firstVisible_ = i;
    if (t.Left < offset_ + width()) lastVisible_ = i;
  }
  if (firstVisible_ < 0) lastVisible_ = -1;
}

void TKVTabControl::SetOffset(int32_t Offset) {
  offset_ = Offset;
  UpdateVisibleRange();
  update();
}

// Scrolls no further than needed. With 200 pixels available and an offset of 0, a tab at 180 with
// a width of 60 sets the offset to 180 + 60 - 200 = 40; a tab in full view leaves it alone.
// Without a valid index the offset is only brought back into its range.
void TKVTabControl::ScrollInView(int32_t Index) {
  const int32_t available = AvailableWidth();
  if (Index < 0 || Index >= TabCount()) {
    SetOffset(std::max(0, std::min(offset_, totalWidth_ - available)));
    return;
  }
  if (totalWidth_ <= available) {
    if (offset_ > 0) SetOffset(0);
    return;
  }
  const TKVTab& t = *GetTab(Index);
  if (t.Left < offset_) {
    SetOffset(t.Left);
  } else if (t.Left + t.Width > offset_ + available) {
    SetOffset(t.Left + t.Width - available);
  }
}

bool TKVTabControl::CrossShown(int32_t Index) const {
  return showCloseButton_ == tsbAllTabs || (showCloseButton_ == tsbActiveTab && Index == tabIndex_);
}

// Answers what lies at a point of the widget. It depends on the same offset, visible range and
// button order as the painting, so a change to PaintTab or PaintButtons has to be repeated here.
int32_t TKVTabControl::HitTest(int32_t X, int32_t Y) const {
  const QRect strip = StripRect();
  if (!strip.contains(X, Y)) return kTabHitNone;
  const int32_t available = AvailableWidth();
  if (X < available) {
    if (TabCount() == 0) return kTabHitNone;
    for (int32_t i = std::max(firstVisible_, 0); i < TabCount(); ++i) {
      const TKVTab& t = *GetTab(i);
      const int32_t right = t.Left + t.Width - offset_;
      if (right < X) continue;
      if (CrossShown(i)) {
        const int32_t top = CrossTop(i);
        // The 8 × 8 square in which PaintTab draws the cross, starting 13 pixels before the tab's
        // right edge.
        if (X >= right - 13 && X <= right - 6 && Y >= top && Y < top + 8) return i + kTabHitCross;
      }
      return i;
    }
    return kTabHitNone;
  }
  const int32_t middle = strip.top() + strip.height() / 2;
  // Buttons react only within 7 pixels of the strip's middle line, not over its full height.
  if (Y < middle - 7 || Y > middle + 7) return kTabHitNone;
  // From here x counts from the start of the button area, and each group passed is subtracted. At
  // 45 the 5 blank pixels leave 40, which lies between 36 and 54 and so hits the menu button.
  int32_t x = X - available;
  if (ScrollingNeeded()) {
    x -= 5;
    if (x < 0) return kTabHitNone;
    if (x < 18) return kTabHitScrollLeft;
    if (x < 36) return kTabHitScrollRight;
    if (x < 54) return kTabHitMenu;
    x -= 54;
  }
  const std::pair<bool, int32_t> buttons[] = {
      {ShowUnTabButton, kTabHitUnTab}, {ShowSecondButton, kTabHitSecond}, {showCloseButton_ == tsbControl, kTabHitClose}};
  for (auto [shown, code] : buttons) {
    if (!shown) continue;
    if (x < kButton) return code;
    x -= kButton;
  }
  return kTabHitNone;
}

// The top of a tab's cross in widget coordinates. It moves with the shorter body of an inactive
// tab, down in a top strip and up in a bottom strip.
int32_t TKVTabControl::CrossTop(int32_t Index) const {
  const QRect strip = StripRect();
  const int32_t shift = Index == tabIndex_ ? 0 : tabSpaceVer_;
  return tabPosition_ == tpTop ? strip.top() + 1 + shift + 5 : strip.bottom() + 1 - 12 - shift;
}

// --- Painting ---

void TKVTabControl::paintEvent(QPaintEvent*) {
  // The strip is drawn into an image of its own, so the painting code counts rows from the strip's
  // top wherever the strip sits.
  PaintStrip();
  QPainter p(this);
  p.fillRect(PageRect(), palette().color(QPalette::Window));
  p.drawImage(StripRect().topLeft(), strip_);
}

void TKVTabControl::PaintStrip() {
  // An image of width 0 would be null, and a painter can't draw on it.
  strip_ = QImage(std::max(width(), 1), StripHeight(), QImage::Format_RGB32);
  strip_.fill(BackColor);
  QPainter p(&strip_);
  // The line between the tabs and the page. It is drawn before the tabs, so the active one can
  // cover its part.
  const int edge = tabPosition_ == tpTop ? StripHeight() - 1 : 2;
  p.setPen(Colors.Get(TKVTabColors::ciColorShadow));
  p.drawLine(0, edge, width(), edge);
  p.save();
  p.setClipRect(0, 0, AvailableWidth(), StripHeight());
  for (int32_t i = std::max(firstVisible_, 0); i <= lastVisible_ && i < TabCount(); ++i) PaintTab(p, i);
  p.restore();
  PaintButtons(p);
}

void TKVTabControl::PaintTab(QPainter& P, int32_t Index) {
  const TKVTab& t = *GetTab(Index);
  const TKVTabColors& c = t.Colors;
  using CI = TKVTabColors::TColorIndex;
  const bool active = Index == tabIndex_;
  const bool hot = HotTracking && (hot_ == Index || hot_ == Index + kTabHitCross);
  // A disabled tab shows as such even under the pointer, and the hot colour wins over the active
  // one. Pointing at the cross counts as pointing at the tab.
  const CI face = !t.Enabled() ? CI::ciColorDisabled : hot ? CI::ciColorHot : active ? CI::ciColorActive : CI::ciColor;
  const CI text = !t.Enabled() ? CI::ciColorDisabledText
                  : hot        ? CI::ciColorHotText
                  : active     ? CI::ciColorActiveText
                               : CI::ciColorText;
  const int x = t.Left - offset_;
  const int shift = active ? 0 : tabSpaceVer_;
  const int top = tabPosition_ == tpTop ? 1 + shift : 2;
  const int bottom = tabPosition_ == tpTop ? StripHeight() - 1 : StripHeight() - 1 - shift;
  const QRect box(x, top, t.Width, bottom - top);
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  g.setColorAt(0, c.Light(face));
  g.setColorAt(1, c.Dark(face));
  P.fillRect(box, g);
  P.setPen(c.Get(CI::ciColorShadow));
  P.drawRect(box.adjusted(0, 0, -1, active ? 0 : -1));
  if (active) {
    const QColor band = tabPosition_ == tpTop ? c.Dark(hot ? CI::ciColorHot : CI::ciColorActive)
                                              : c.Light(hot ? CI::ciColorHot : CI::ciColorActive);
    // The band covers the shadow line between the side edges of the active tab, so the tab runs
    // into the page: the last two rows of a top strip, rows 1 and 2 of a bottom strip.
    const int y = tabPosition_ == tpTop ? StripHeight() - 2 : 1;
    P.fillRect(QRect(x + 1, y, t.Width - 2, 2), band);
  }
  P.setPen(c.Get(text));
  P.setFont(font());
  if (ShowCaptions)
    P.drawText(QPoint(x + t.TextLeft, top + 4 + QFontMetrics(font()).ascent()), Q(t.Caption()));
  if (CrossShown(Index)) {
    // OnCanCloseTab is asked at every painting of a visible cross, so its handler should be quick
    // and must not change the tabs.
    const QColor cross = !CanClose(Index) ? c.Get(CI::ciButtonDisabled)
                         : pressed_ == Index + kTabHitCross ? c.Get(CI::ciButtonPressed)
                         : hot_ == Index + kTabHitCross     ? c.Get(CI::ciButtonHot)
                                                            : c.Get(CI::ciButton);
    // CrossTop answers widget coordinates, while this painter works from the strip's top.
    const int cx = x + t.Width - 13, cy = CrossTop(Index) - StripRect().top();
    P.setPen(QPen(cross, 2));
    P.drawLine(cx, cy, cx + 7, cy + 7);
    P.drawLine(cx + 7, cy, cx, cy + 7);
  }
}

void TKVTabControl::PaintButtons(QPainter& P) {
  const int area = ButtonsAreaWidth();
  if (area <= 0) return;
  P.fillRect(QRect(width() - area, 0, area, StripHeight()), BackColor);
  const int middle = StripHeight() / 2;
  auto colour = [&](int32_t Code, bool Possible) {
    if (!Possible) return ButtonColorDisabled;
    if (pressed_ == Code) return ButtonColorPressed;
    if (hot_ == Code) return ButtonColorHot;
    return ButtonColor;
  };
  int x = width();
  // Steps one button to the left and answers its left edge. Buttons are laid out from the right,
  // so this order is the reverse of the one in HitTest.
  auto next = [&] { return x -= kButton; };
  if (showCloseButton_ == tsbControl) {
    const int l = next() + 3;
    P.setPen(QPen(colour(kTabHitClose, tabIndex_ >= 0 && CanClose(tabIndex_)), 2));
    P.drawLine(l, middle - 6, l + 11, middle + 5);
    P.drawLine(l + 11, middle - 6, l, middle + 5);
  }
  if (ShowSecondButton) {
    const int l = next() + 5;
    P.fillRect(QRect(l, middle - 6, 2, 13), colour(kTabHitSecond, true));
    P.fillRect(QRect(l + 5, middle - 6, 2, 13), colour(kTabHitSecond, true));
  }
  if (ShowUnTabButton) {
    const int l = next() + 2;
    P.setPen(colour(kTabHitUnTab, true));
    P.drawRect(l, middle - 6, 12, 12);
    P.drawLine(l, middle - 4, l + 12, middle - 4);
    P.drawLine(l + 3, middle, l + 9, middle);
    P.drawLine(l + 3, middle + 3, l + 9, middle + 3);
  }
  if (!ScrollingNeeded()) return;
  {
    const int l = next() + 4;
    P.setPen(colour(kTabHitMenu, true));
    P.drawRect(l, middle - 6, 8, 12);
    for (int y = middle - 4; y < middle + 6; y += 2) P.drawLine(l + 2, y, l + 6, y);
  }
  auto chevrons = [&](int32_t Code, bool Possible, bool Right) {
    const int l = next() + 4;
    P.setPen(QPen(colour(Code, Possible), 2));
    for (int k = 0; k < 2; ++k) {
      const int a = l + k * 5;
      if (Right) {
        P.drawLine(a, middle - 4, a + 4, middle);
        P.drawLine(a + 4, middle, a, middle + 4);
      } else {
        P.drawLine(a + 4, middle - 4, a, middle);
        P.drawLine(a, middle, a + 4, middle + 4);
      }
    }
  };
  chevrons(kTabHitScrollRight, CanScrollRight(), true);
  chevrons(kTabHitScrollLeft, CanScrollLeft(), false);
}

void TKVTabControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Tab widths don't depend on the control's width, so a resize needs only a new visible range and
  // new sheet sizes, not a full Layout.
  UpdateVisibleRange();
  PagesChanged();
}

void TKVTabControl::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    UpdateTabHeight();
    Layout();
    PagesChanged();
  }
}

// --- Mouse ---

void TKVTabControl::ScrollStep(int32_t Delta) {
  // With tabs of 500 pixels in 200 available, the offset stays between 0 and 300. When everything
  // fits, the upper limit is 0.
  SetOffset(std::clamp(offset_ + Delta, 0, std::max(totalWidth_ - AvailableWidth(), 0)));
}

void TKVTabControl::mousePressEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  const int32_t hit = HitTest(pos.x(), pos.y());
  const Qt::MouseButton button = Event->button();
  // Tells the release handler that the click still has something to do; selecting a tab with the
  // left button below settles it at once.
  clickPending_ = true;
  repeated_ = false;
  // For a tab or its cross this is the tab's index; for a command button it stays negative and
  // skips the enabled test.
  const int32_t tab = hit >= kTabHitCross ? hit - kTabHitCross : hit;
  if (hit != tabIndex_ && (tab < 0 || GetTab(tab)->Enabled()) &&
      (button == Qt::LeftButton || (button == Qt::RightButton && RightClickActivate))) {
    if (hit >= 0 && hit < kTabHitCross) {
      SelectTab(hit);
      if (button == Qt::LeftButton) clickPending_ = false;
    } else if (hit < kTabHitNone && button == Qt::LeftButton) {
      pressed_ = hit;
      if (hit == kTabHitScrollLeft || hit == kTabHitScrollRight) {
        if (Event->modifiers() & Qt::ControlModifier) {
          ScrollStep(hit == kTabHitScrollRight ? AvailableWidth() : -AvailableWidth());
          // The page-wide jump is already done, so the release must not add the step of a plain
          // click.
          repeated_ = true;
        } else {
          // Nothing scrolls yet: a short click is carried out on release, and the timer takes over
          // only if the button is held.
          timer_.start(kRepeatDelay);
        }
      }
    } else if (hit >= kTabHitCross && button == Qt::LeftButton) {
      pressed_ = hit;
    }
  }
  if (button == Qt::LeftButton && hit >= 0 && hit < kTabHitCross) {
    // Pressing a tab also prepares a move or a drag; mouseMoveEvent decides whether one happens.
    if (DragTabs == tdtMove) {
      moving_ = hit;
      movingX_ = pos.x();
    } else if (DragTabs == tdtDrag) {
      dragging_ = hit;
      dragStart_ = pos;
    }
  }
  if (button == Qt::MiddleButton && hit >= 0 && hit < kTabHitCross && OnTabMiddleClick) OnTabMiddleClick(hit);
  update();
}

// Qt sends this event in place of the second press. Outside empty areas it is handled as a press,
// or every other click of a fast series on a scroll button would be lost.
void TKVTabControl::mouseDoubleClickEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  if (Event->button() == Qt::LeftButton && HitTest(pos.x(), pos.y()) == kTabHitNone) {
    clickPending_ = false;
    if (OnBackgroundDblClick) OnBackgroundDblClick();
    return;
  }
  mousePressEvent(Event);
}

void TKVTabControl::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  const int32_t hit = HitTest(pos.x(), pos.y());
  if (dragging_ >= 0) {
    // A drag starts only past the system's drag distance, so a slightly unsteady click isn't taken
    // for one. The handler is called once per press.
    const int threshold = QApplication::startDragDistance();
    if (std::abs(pos.x() - dragStart_.x()) > threshold || std::abs(pos.y() - dragStart_.y()) > threshold) {
      if (OnTabDragged) OnTabDragged(dragging_);
      dragging_ = -1;
    }
    return;
  }
  // Tabs swap only while the pointer moves towards the other tab. Take a 40-pixel tab dragged
  // right over a 100-pixel one: after the swap at x 45 the wide tab covers 0 to 100 and lies under
  // the pointer again. At x 46 the pointer is still moving right, so the tabs don't swap back.
  if (moving_ >= 0 && hit >= 0 && hit < kTabHitCross && hit != moving_ &&
      ((hit < moving_ && pos.x() < movingX_) || (hit > moving_ && pos.x() > movingX_))) {
    GetTab(moving_)->SetIndex(hit);
    tabIndex_ = hot_ = moving_ = hit;
    if (OnTabMoved) OnTabMoved(hit);
  }
  if (moving_ >= 0) movingX_ = pos.x();
  UpdateHint(hit);
  if (HotTracking && hit != hot_) {
    hot_ = hit;
    update();
  }
}

void TKVTabControl::UpdateHint(int32_t Hit) {
  std::u16string hint;
  if (Hit >= 0) {
    const TKVTab& t = *GetTab(Hit >= kTabHitCross ? Hit - kTabHitCross : Hit);
    hint = t.Hint.empty() ? HintDefault : t.Hint;
  } else if (Hit == kTabHitClose) {
    hint = u"关闭活动选项卡";
  } else if (Hit == kTabHitMenu) {
    hint = u"通过从菜单中选择它激活另一个选项卡";
  } else if (Hit == kTabHitScrollRight) {
    hint = u"滚动到右边的选项卡";
  } else if (Hit == kTabHitScrollLeft) {
    hint = u"滚动到左边的选项卡";
  } else {
    hint = HintNoTab;
  }
  // A tip on show belongs to the part the pointer has just left, so it is hidden when the text
  // changes.
  if (Q(hint) != toolTip()) QToolTip::hideText();
  setToolTip(Q(hint));
}

void TKVTabControl::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  setToolTip(Q(HintDefault));
  hot_ = -1;
  update();
}

void TKVTabControl::mouseReleaseEvent(QMouseEvent* Event) {
  timer_.stop();
  const QPoint pos = Event->position().toPoint();
  int32_t hit = HitTest(pos.x(), pos.y());
  // A button or cross pressed but left before the release becomes no hit, which cancels the click.
  if (pressed_ != kTabHitNone && hit != pressed_) hit = kTabHitNone;
  const int32_t pressed = pressed_;
  // The press state is cleared before ReleaseClick, so handlers and menus started there find no
  // press under way.
  pressed_ = kTabHitNone;
  moving_ = dragging_ = -1;
  const bool pending = clickPending_;
  clickPending_ = false;
  if (pending) ReleaseClick(pressed != kTabHitNone ? hit : HitTest(pos.x(), pos.y()), Event->button());
  update();
}

void TKVTabControl::ReleaseClick(int32_t Hit, Qt::MouseButton Button) {
  if (Button == Qt::RightButton) {
    if (Hit >= 0 && Hit < kTabHitCross) {
      // The tab's own menu comes before the default one. A right click elsewhere, on a cross or a
      // button too, opens the control's PopupMenu at the pointer.
      QMenu* menu = GetTab(Hit)->PopupMenu ? GetTab(Hit)->PopupMenu : DefaultPopupMenu;
      const TKVTab& t = *GetTab(Hit);
      // A tab scrolled partly out on the left gets its menu at the control's left edge.
      const int x = std::max(t.Left - offset_, 0);
      const int y = tabPosition_ == tpTop ? StripRect().bottom() + 1 : StripRect().top();
      if (menu) menu->popup(mapToGlobal(QPoint(x, y)));
    } else if (PopupMenu) {
      PopupMenu->popup(QCursor::pos());
    }
    return;
  }
  switch (Hit) {
    case kTabHitClose:
      CloseTab(tabIndex_);
      break;
    case kTabHitSecond:
      if (OnSecondButtonClicked) OnSecondButtonClicked();
      break;
    case kTabHitUnTab:
      if (OnUnTabButtonClicked) OnUnTabButtonClicked();
      break;
    case kTabHitMenu:
      if (QMenu* menu = TabMenu()) {
        const int y = tabPosition_ == tpTop ? (tabHeight_ + 13) / 2 : (tabHeight_ - 13) / 2;
        menu->popup(mapToGlobal(QPoint(width() - 1, StripRect().top() + y)));
      }
      break;
    case kTabHitScrollRight:
      // A short click brings the next tab to the left edge: with 60-pixel tabs and an offset of
      // 70, tab 1 is the first visible one and the offset becomes 120, unless the end of the strip
      // comes first. After a held button repeated_ is set and this step is left out.
      if (!repeated_ && firstVisible_ >= 0 && firstVisible_ + 1 < TabCount())
        SetOffset(std::min(GetTab(firstVisible_ + 1)->Left, std::max(totalWidth_ - AvailableWidth(), 0)));
      break;
    case kTabHitScrollLeft:
      if (!repeated_ && firstVisible_ >= 0) {
        const TKVTab& first = *GetTab(firstVisible_);
        // A first tab that is cut off is shown in full before the strip goes back further: an
        // offset of 70 goes to 60, and the next click to 0.
        SetOffset(first.Left < offset_ ? first.Left : (firstVisible_ > 0 ? GetTab(firstVisible_ - 1)->Left : 0));
      }
      break;
    default:
      if (Hit >= kTabHitCross) CloseTab(Hit - kTabHitCross);
      break;
  }
}

void TKVTabControl::TimerTick() {
  if (pressed_ != kTabHitScrollLeft && pressed_ != kTabHitScrollRight) {
    timer_.stop();
    return;
  }
  // The first tick comes after the long delay; from then on the short interval applies. The
  // pointer isn't checked, so scrolling goes on until the button is released.
  timer_.setInterval(kRepeatInterval);
  repeated_ = true;
  ScrollStep(pressed_ == kTabHitScrollRight ? kRepeatStep : -kRepeatStep);
}

// --- Tab menus ---

std::u16string TKVTabControl::MenuCaption(int32_t Place, const std::u16string& Caption) {
  // The first 36 places get an access key: 1 to 9, then 0, then A to Z, so place 12 gets C. Later
  // places get blanks instead.
  std::u16string prefix;
  if (Place < 9) {
    prefix = {u'&', static_cast<char16_t>(u'1' + Place), u' '};
  } else if (Place == 9) {
    prefix = u"&0 ";
  } else if (Place < 36) {
    prefix = {u'&', static_cast<char16_t>(u'A' + Place - 10), u' '};
  } else {
    prefix = u"  ";
  }
  return prefix + Caption;
}

// Lists up to Count tabs from menuFirst_ on, with an item before and after them that turns to the
// neighbouring range. A negative menuFirst_ asks for a range around the visible tabs. The paging
// items keep a reference to Menu, which must therefore live as long as they do.
void TKVTabControl::FillTabMenu(QMenu& Menu, int32_t Count, bool Popup) {
  Menu.clear();
  if (TabCount() == 0) return;
  if (menuFirst_ < 0) {
    // The listed range is centred on the visible range and kept within the tabs.
    const int32_t first = std::max(firstVisible_, 0), last = std::max(lastVisible_, first);
    // With tabs 28 to 31 visible and a Count of 20, the list starts at (28 + 31 + 1) / 2 - 10 =
    // 20.
    menuFirst_ = std::max(0, (first + last + 1) / 2 - Count / 2);
  }
  menuFirst_ = std::clamp(menuFirst_, 0, std::max(TabCount() - Count, 0));
  const int32_t from = menuFirst_, to = std::min(TabCount(), from + Count);
  if (from > 0) {
    QAction* prev = Menu.addAction(QStringLiteral("显示前面的选项卡"));
    prev->setStatusTip(QStringLiteral("显示选项卡之前在此列表上的那些"));
    connect(prev, &QAction::triggered, this, [this, &Menu, Count, Popup] {
      menuFirst_ = std::max(0, menuFirst_ - Count);
      FillTabMenu(Menu, Count, Popup);
      // Choosing an item closes the menu, so it is opened again in the same place with its new
      // contents.
      if (Popup) Menu.popup(Menu.pos());
    });
  }
  for (int32_t i = from; i < to; ++i) {
    const TKVTab& t = *GetTab(i);
    QAction* item = Menu.addAction(Q(MenuCaption(i - from, t.Caption())));
    // The shortcut follows the tab's index, not its place in the list: Alt+1 to Alt+9 for the
    // first nine tabs and Alt+0 for the tenth.
    if (ShortCutAltN && i < 10) item->setShortcut(QKeySequence(Qt::ALT | (i < 9 ? Qt::Key(Qt::Key_1 + i) : Qt::Key_0)));
    item->setStatusTip(Q(t.Hint.empty() ? HintDefault : t.Hint));
    item->setEnabled(t.Enabled());
    if (Popup) {
      item->setCheckable(true);
      item->setChecked(i == tabIndex_);
    }
    // The item remembers an index, not the tab, so the menu is wrong once the list changes.
    // TabListChanged clears the control's own menu; a menu passed in from outside has to be filled
    // again by its owner.
    connect(item, &QAction::triggered, this, [this, i] { SelectTab(i); });
  }
  if (to < TabCount()) {
    QAction* next = Menu.addAction(QStringLiteral("出现以下选项卡"));
    next->setStatusTip(QStringLiteral("显示的选项卡，请按照此列表上的那些"));
    connect(next, &QAction::triggered, this, [this, &Menu, Count, Popup] {
      // The refill clamps this, so the last range stays full: with 50 tabs, going on from 20 asks
      // for 40 and shows 30 to 49.
      menuFirst_ += Count;
      FillTabMenu(Menu, Count, Popup);
      if (Popup) Menu.popup(Menu.pos());
    });
  }
}

QMenu* TKVTabControl::TabMenu() {
  if (!tabMenu_) tabMenu_ = std::make_unique<QMenu>(this);
  // Each opening starts again around the visible tabs, wherever the last one was paged to.
  menuFirst_ = -1;
  FillTabMenu(*tabMenu_, 20, true);
  return tabMenu_.get();
}

// --- Pages ---

TKVTabPage::~TKVTabPage() { delete sheet_.data(); }

// On a page that isn't active the control is only remembered; SetTabIndex gives it the focus when
// the page comes up.
void TKVTabPage::SetActiveControl(QWidget* Control) {
  ActiveControl = Control;
  if (Control && Active()) Control->setFocus();
}

void TKVTabPage::SetTabControl(TKVTabControl* Control) {
  TKVTab::SetTabControl(Control);
  if (!sheet_) return;
  sheet_->setParent(Control);
  // Changing a widget's parent hides it in Qt, so the visibility is set afterwards.
  sheet_->setVisible(Control && Active());
  // The cast means that a page may only be moved to a TKVPageControl, not to a plain tab control.
  if (Control) static_cast<TKVPageControl*>(Control)->PagesChanged();
}

TKVTabPage* TKVPageControl::AddPage(const std::u16string& Caption) {
  std::unique_ptr<TKVTabPage> page(new TKVTabPage);
  page->caption_ = Caption;
  // The sheet must exist before Insert, which gives it its size through PagesChanged. It stays
  // hidden until its page is selected.
  page->sheet_ = new QWidget(this);
  page->sheet_->hide();
  TKVTabPage* raw = page.get();
  Insert(std::move(page), TabCount());
  return raw;
}

void TKVPageControl::SetTabIndex(int32_t Index) {
  TKVTabPage* old = TabIndex() >= 0 ? GetPage(TabIndex()) : nullptr;
  if (old && old->sheet_) {
    QWidget* focus = QApplication::focusWidget();
    // The focus is noted before the switch, because hiding the sheet would take it away; it
    // returns when the page is shown again.
    if (focus && old->sheet_->isAncestorOf(focus)) old->ActiveControl = focus;
  }
  const int32_t before = TabIndex();
  TKVTabControl::SetTabIndex(Index);
  // The base class may have refused the index or found it unchanged, and then the sheets stay as
  // they are.
  if (TabIndex() == before) return;
  if (old && old->sheet_) old->sheet_->hide();
  if (TabIndex() < 0) return;
  TKVTabPage* now = GetPage(TabIndex());
  // The sheet gets its size while still hidden, so it doesn't appear with an old one first.
  PagesChanged();
  if (now->sheet_) now->sheet_->show();
  if (now->ActiveControl) now->ActiveControl->setFocus();
}

void TKVPageControl::PagesChanged() {
  // Hidden sheets are sized as well, so they fit the page area when their turn comes.
  for (int32_t i = 0; i < TabCount(); ++i)
    if (QWidget* sheet = GetPage(i)->Sheet()) sheet->setGeometry(PageRect());
}

}  // namespace vtq
