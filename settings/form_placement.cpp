/*
 * Stores a window's place in an ini section, brings it back, and shrinks a window that is too big
 * for its monitor. A maximized window is stored as a flag and a monitor number, any other as left,
 * top, width and height. Restoring passes stored bounds through ClampRectToDesktop, as the desktop
 * may have changed since they were saved. FitFormToWorkArea is a separate step that works on the
 * window's current bounds.
 */
#include "settings/form_placement.h"

#include <algorithm>

namespace vtq {

void SaveFormSizeToIni(TMemIniFile& Ini, std::u16string_view Section, const IPlacementForm& Form) {
  const bool max = Form.WindowState() == wsMaximized;
  Ini.WriteBool(Section, u"Max", max);
  if (max) {
    Ini.WriteInteger(Section, u"Monitor", Form.MonitorNum());
    // The four bounds keys are not written, so values from an earlier normal save stay in the
    // section.
    return;
  }
  const TRect r = Form.BoundsRect();
  Ini.WriteInteger(Section, u"Left", r.Left);
  Ini.WriteInteger(Section, u"Top", r.Top);
  Ini.WriteInteger(Section, u"Width", r.Width());
  Ini.WriteInteger(Section, u"Height", r.Height());
}

bool RestoreFormSize(TMemIniFile& Ini, std::u16string_view Section, IPlacementForm& Form) {
  if (Ini.ReadBool(Section, u"Max", false)) {
    const int32_t monitor = Ini.ReadInteger(Section, u"Monitor", -1);
    const std::vector<TMonitor> monitors = Form.Monitors();
    const int32_t current = Form.MonitorNum();
    // Both numbers index the monitor list below, and the stored one may name a monitor that is
    // gone; the window then stays where it is.
    if (monitor >= 0 && monitor < static_cast<int32_t>(monitors.size()) && monitor != current && current >= 0 &&
        current < static_cast<int32_t>(monitors.size())) {
      Form.SetPositionAsDesigned();
      // The window keeps its offset within the monitor: from a monitor at left 0 to one at 1920,
      // dx is 1920 and a left edge of 100 becomes 2020.
      const int32_t dx = monitors[monitor].Bounds.Left - monitors[current].Bounds.Left;
      const int32_t dy = monitors[monitor].Bounds.Top - monitors[current].Bounds.Top;
      TRect r = Form.BoundsRect();
      r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
      Form.SetBoundsRect(r);
    }
    Form.SetWindowState(wsMaximized);
    return true;
  }
  const TRect now = Form.BoundsRect();
  // A missing key falls back to the current value, so an empty section gives the present bounds
  // and the function returns false without touching the form.
  const int32_t left = Ini.ReadInteger(Section, u"Left", now.Left);
  const int32_t top = Ini.ReadInteger(Section, u"Top", now.Top);
  const int32_t width = Ini.ReadInteger(Section, u"Width", now.Width());
  const int32_t height = Ini.ReadInteger(Section, u"Height", now.Height());
  TRect r = Bounds(left, top, width, height);
  if (r == now) return false;
  Form.SetPositionAsDesigned();
  ClampRectToDesktop(r, Form.Constraints(), Form.DesktopRect());
  Form.SetBoundsRect(r);
  return true;
}

// Shifts the rectangle inside the desktop. With a desktop from 0 to 1920, 1800..2600 has w 800, so
// left becomes 1120 and right 1920; -100..700 becomes 0..800.
void ClampRectToDesktop(TRect& Rect, const TSizeConstraints& Constraints, const TRect& Desktop) {
  const int32_t dl = Desktop.Left, dt = Desktop.Top, dw = Desktop.Width(), dh = Desktop.Height();
  const int32_t w = std::max(std::min(Rect.Width(), dw), Constraints.MinWidth);
  const int32_t h = std::max(std::min(Rect.Height(), dh), Constraints.MinHeight);
  const int32_t right = Rect.Right;
  const int32_t bottom = Rect.Bottom;
  if (Rect.Left < dl)
    Rect.Left = dl;
  else if (Rect.Left >= dl + dw - w)
    Rect.Left = dl + dw - w;
  if (Rect.Top < dt)
    Rect.Top = dt;
  else if (Rect.Top >= dt + dh - h)
    Rect.Top = dt + dh - h;
  Rect.Right = right >= dl + dw ? dl + dw : std::max(right, dl + w);
  Rect.Bottom = bottom >= dt + dh ? dt + dh : std::max(bottom, dt + h);
}

void FitFormToWorkArea(IPlacementForm& Form) {
  const std::vector<TMonitor> monitors = Form.Monitors();
  const int32_t current = Form.MonitorNum();
  if (current < 0 || current >= static_cast<int32_t>(monitors.size())) return;
  const TRect work = monitors[current].WorkArea;
  TSizeConstraints c = Form.Constraints();
  // The minimum size is lowered first, since one larger than the work area would stand against the
  // smaller bounds set below.
  c.MinWidth = std::min(c.MinWidth, work.Width());
  c.MinHeight = std::min(c.MinHeight, work.Height());
  Form.SetConstraints(c);
  TRect r = Form.BoundsRect();
  if (work.Height() < r.Height()) {
    r.Bottom = r.Top + work.Height();
    // The cut height calls for a vertical scroll bar, so the width grows to make room for it. With
    // a work area of 1280 by 720 and a bar of 17, a form of 800 by 900 becomes 817 by 720.
    r.Right = r.Left + std::min(r.Width() + Form.VerticalScrollBarWidth(), work.Width());
  } else if (work.Width() < r.Width()) {
    r.Right = r.Left + work.Width();
    r.Bottom = r.Top + std::min(r.Height() + Form.HorizontalScrollBarHeight(), work.Height());
  } else {
    // A form that fits keeps its bounds and anchors and gets no scrolling.
    return;
  }
  Form.SetBoundsRect(r);
  const bool fullWidth = r.Width() == work.Width();
  const bool fullHeight = r.Height() == work.Height();
  for (int32_t i = 0; i < Form.ChildCount(); ++i) {
    TAnchors a = Form.ChildAnchors(i);
    // Held by the left edge alone, the children no longer follow the right edge when the width
    // changes.
    if (fullWidth) a.Exclude(akRight).Include(akLeft);
    if (fullHeight) a.Exclude(akBottom).Include(akTop);
    Form.SetChildAnchors(i, a);
  }
  Form.SetAutoScroll(true);
}

}  // namespace vtq
