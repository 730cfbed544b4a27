#pragma once
// Windows that reopen where the user left them and stay inside the visible
// screen. The placement logic works on IPlacementForm, which the GUI layer
// implements for its windows; a placement section holds Max, Monitor (when
// maximized) and Left, Top, Width, Height (when not).
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/mem_ini_file.h"
#include "platform/set.h"

namespace vtq {

inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  return {Left, Top, Left + Width, Top + Height};
}

// Size limits of a form; 0 means none.
struct TSizeConstraints {
  int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };

enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind, 4>;

struct TMonitor {
  TRect Bounds;    // the whole monitor
  TRect WorkArea;  // the monitor without panels and task bars
};

class IPlacementForm {
 public:
  virtual ~IPlacementForm() = default;

  virtual TRect BoundsRect() const = 0;
  virtual void SetBoundsRect(const TRect& Rect) = 0;
  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState State) = 0;
  virtual TSizeConstraints Constraints() const = 0;
  virtual void SetConstraints(const TSizeConstraints& Constraints) = 0;

  // The screen: every monitor, in the platform's order, and the number of
  // the one the form is on now.
  virtual std::vector<TMonitor> Monitors() const = 0;
  virtual int32_t MonitorNum() const = 0;
  // The whole virtual desktop (all monitors together).
  virtual TRect DesktopRect() const = 0;

  // From now on the form keeps the bounds it is given (no centring by the
  // window system, no pinning to the monitor it started on).
  virtual void SetPositionAsDesigned() = 0;

  // The child controls' anchors.
  virtual int32_t ChildCount() const = 0;
  virtual TAnchors ChildAnchors(int32_t Index) const = 0;
  virtual void SetChildAnchors(int32_t Index, TAnchors Anchors) = 0;
  // Lets the form scroll its contents when they do not fit.
  virtual void SetAutoScroll(bool AutoScroll) = 0;
  virtual int32_t VerticalScrollBarWidth() const = 0;
  virtual int32_t HorizontalScrollBarHeight() const = 0;
};

void SaveFormSizeToIni(TMemIniFile& Ini, std::u16string_view Section, const IPlacementForm& Form);
// True when it changed the form's placement or state; false when the stored
// bounds equal the form's (an empty section among them).
bool RestoreFormSize(TMemIniFile& Ini, std::u16string_view Section, IPlacementForm& Form);
// Shrinks the form to its monitor's work area and lets it scroll.
void FitFormToWorkArea(IPlacementForm& Form);
// Moves and sizes Rect onto the desktop Desktop, honouring the minimum size.
void ClampRectToDesktop(TRect& Rect, const TSizeConstraints& Constraints, const TRect& Desktop);

}  // namespace vtq
