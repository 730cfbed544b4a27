/*
 * Steps over whole characters by reading one unit and probing its neighbour with a copy of the
 * position, so a surrogate without its partner counts as a character by itself.
 */
#include "editor/text/char_units.h"

namespace vtq {

char16_t NextWholeChar(TKVEditorData& Data, PosKVEdit& P) {
  const char16_t c = Data.NextChar(P);
  if (IsHighSurrogateUnit(c) && P.Offset < Data.Size) {
    PosKVEdit q = P;
    if (IsLowSurrogateUnit(Data.NextChar(q))) P = q;
  }
  return c;
}

char16_t PrevWholeChar(TKVEditorData& Data, PosKVEdit& P) {
  char16_t c = Data.PrevChar(P);
  if (IsLowSurrogateUnit(c) && P.Offset > 0) {
    PosKVEdit q = P;
    const char16_t high = Data.PrevChar(q);
    if (IsHighSurrogateUnit(high)) {
      P = q;
      c = high;
    }
  }
  return c;
}

int32_t WholeCharStart(TKVEditorData& Data, int32_t Offset) {
  if (Offset <= 0 || Offset >= Data.Size) return Offset;
  PosKVEdit before = Data.PosAt(Offset);
  // before now stands at the high half, the answer when a low half follows.
  if (!IsHighSurrogateUnit(Data.PrevChar(before))) return Offset;
  PosKVEdit after = Data.PosAt(Offset);
  return IsLowSurrogateUnit(Data.NextChar(after)) ? before.Offset : Offset;
}

}  // namespace vtq
