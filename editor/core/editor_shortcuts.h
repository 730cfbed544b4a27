#pragma once
// The default key bindings of every editor view, the dispatcher that runs the
// command bound to a shortcut, and the keyboard-layout classes that decide
// whether the Ctrl+Alt bindings are free (no installed layout needs them for
// AltGr characters).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/core/editor_model.h"

namespace vtq {

// Key code in the low byte; Shift 0x2000, Ctrl 0x4000, Alt 0x8000; 0: none.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// The keyboard layouts of the session, as layout handles: the language
// identifier in the low word, the layout identifier in the high word.
class IKeyboardLayouts {
 public:
  virtual ~IKeyboardLayouts() = default;
  virtual std::vector<uint32_t> InstalledLayouts() = 0;
  virtual uint32_t CurrentLayout() = 0;
  // The key that types Ch on the current layout: the key code in the low
  // byte, the shift state (1 Shift, 2 Ctrl, 4 Alt) in the high byte; -1 when
  // no key types it.
  virtual int16_t KeyForChar(char16_t Ch) = 0;
};

// The service in use (a US English layout unless one was set); Set returns
// the previous one so that a caller can put it back.
IKeyboardLayouts& KeyboardLayouts();
IKeyboardLayouts* SetKeyboardLayouts(IKeyboardLayouts* Layouts);

// The layouts of an XKB session, from their names as XKB lists them
// ("us,de(nodeadkeys)"), in that order; the first is the current one (XKB's
// first group). A name with no Windows counterpart is left out; with none
// left, US English. The keys that type a character are read from the first
// layout's XKB keymap (libxkbcommon, on first use): the key code is the one
// the editor views give the key of that character (the US layout's code of
// the character), the shift state the one the layout needs for it (Shift on
// the second level, Ctrl+Alt for AltGr on the third, all three on the
// fourth). Without a keymap (no XKB data), the US layout's keys.
class TXkbKeyboardLayouts : public IKeyboardLayouts {
 public:
  explicit TXkbKeyboardLayouts(std::string_view LayoutNames);
  std::vector<uint32_t> InstalledLayouts() override { return layouts_; }
  uint32_t CurrentLayout() override { return layouts_.front(); }
  int16_t KeyForChar(char16_t Ch) override;

 private:
  void ReadKeymap();
  std::vector<uint32_t> layouts_;
  std::string keymapLayout_, keymapVariant_;  // of the first name
  bool keymapTried_ = false, keymapRead_ = false;
  std::unordered_map<char16_t, int16_t> keys_;
};

// The layout handle of one XKB layout name (a variant in brackets is the
// layout's); 0 when it has no Windows counterpart.
uint32_t XkbLayoutHandle(std::string_view Name);
// The layout names of a session's keyboard settings: the "layout:" line that
// `setxkbmap -query` prints, or the XKBLAYOUT= line of /etc/default/keyboard;
// empty when neither is there.
std::string XkbLayoutNames(std::string_view Settings);

uint8_t KeyboardLayoutClass(uint32_t Layout);
bool IsRightToLeftLayout(uint32_t Layout);
uint8_t InstalledLayoutsClass();
uint8_t CurrentLayoutClass();
// Some installed layout belongs to a right-to-left language.
bool AnyKeyboardLayoutUsesAltGr();
bool CurrentLayoutIsRightToLeft();
bool HasSeveralKeyboardLayouts();

struct TEditorShortCutDefault {
  const char16_t* Field;
  TShortCut ShortCut;
  bool OnlyWithoutAltGr;
};
struct TKeyboardLayoutClassEntry {
  uint16_t Layout;
  uint8_t Class;
};

class TKVEditorShortCuts : public TObject {
 public:
  // The defaults; the Ctrl+Alt bindings that AltGr layouts need only when
  // the installed layouts' class is 0.
  explicit TKVEditorShortCuts(uint8_t LayoutsClass);
  std::u16string ClassName() const override { return u"TKVEditorShortCuts"; }

  TShortCut Undo = 0, Redo = 0, Cut = 0, CutAppend = 0, Copy = 0, CopyAppend = 0, Paste = 0, PasteSwap = 0,
            SelectAll = 0, DeleteLine = 0, DuplicateLine = 0, BeginSelection = 0, EndSelection = 0,
            ExpandSelection = 0, DuplicateSelection = 0, MoveSelection = 0, SwapSelections = 0, ClearSelection = 0,
            GoToSelectionStart = 0, GoToSelectionEnd = 0, GoToPrevEditPos = 0, InstantSearchDown = 0,
            InstantSearchUp = 0, GoToBracket = 0, SelectToBracket = 0, InsertBracket = 0;
};

// The process-wide bindings, made from the layouts installed at first use.
TKVEditorShortCuts& EditorShortCuts();

// Runs the command bound to ShortCut on the editor; true when it is bound
// (also when the command found nothing to do). ColumnMode is the view's.
bool DispatchEditorShortCut(TKVViewableEditor& Editor, bool ColumnMode, TShortCut ShortCut,
                            const TKVEditorShortCuts& ShortCuts = EditorShortCuts());

}  // namespace vtq
