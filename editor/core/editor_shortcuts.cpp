/*
 * Turns key combinations into editor commands and answers questions about the installed keyboard
 * layouts. The layouts come from one replaceable IKeyboardLayouts object, at first a US English
 * one; TXkbKeyboardLayouts is a version built from XKB layout names that reads its keymap on first
 * use. The class of the installed layouts decides which default shortcuts EditorShortCuts takes,
 * and it does so once, so another layouts object has to be set before the first call.
 * DispatchEditorShortCut then compares a pressed shortcut with those fields and calls the editor.
 */
#include "editor/core/editor_shortcuts.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace vtq {

namespace {
#include "editor/core/editor_shortcut_tables.inc"

// The key of the US layout that types Ch.
int16_t UsKeyForChar(char16_t Ch) {
  // Letter keys have the code of the capital letter: 'a' is 97 and gives 65, while 'A' gives
  // 0x141, the same key with the Shift bit.
  if (Ch >= u'a' && Ch <= u'z') return static_cast<int16_t>(Ch - 32);
  if (Ch >= u'A' && Ch <= u'Z') return static_cast<int16_t>(0x100 | Ch);
  if (Ch >= u'0' && Ch <= u'9') return static_cast<int16_t>(Ch);
  // The punctuation of the US layout: the key code, with 0x100 for Shift.
  static constexpr struct {
    char16_t ch;
    int16_t key;
  } kPunctuation[] = {{u'\'', 0xDE}, {u'"', 0x1DE}, {u'`', 0xC0}, {u'~', 0x1C0}, {u';', 0xBA}, {u':', 0x1BA},
                      {u',', 0xBC},  {u'<', 0x1BC}, {u'.', 0xBE}, {u'>', 0x1BE}, {u'/', 0xBF}, {u'?', 0x1BF},
                      {u'-', 0xBD},  {u'_', 0x1BD}, {u'=', 0xBB}, {u'+', 0x1BB}, {u'[', 0xDB}, {u'{', 0x1DB},
                      {u']', 0xDD},  {u'}', 0x1DD}, {u'\\', 0xDC}, {u'|', 0x1DC}, {u'!', 0x131}, {u'@', 0x132},
                      {u'#', 0x133}, {u'$', 0x134}, {u'%', 0x135}, {u'^', 0x136}, {u'&', 0x137}, {u'*', 0x138},
                      {u'(', 0x139}, {u')', 0x130}};
  for (const auto& p : kPunctuation)
    if (p.ch == Ch) return p.key;
  // No key types this character; callers test for a negative value.
  return -1;
}

// The layout is in the high word and the language in the low word, the same form that
// XkbLayoutHandle builds.
constexpr uint32_t kUsEnglish = 0x04090409;

// US English only.
class DefaultLayouts : public IKeyboardLayouts {
 public:
  std::vector<uint32_t> InstalledLayouts() override { return {kUsEnglish}; }
  uint32_t CurrentLayout() override { return kUsEnglish; }
  int16_t KeyForChar(char16_t Ch) override { return UsKeyForChar(Ch); }
};

// XkbLayoutHandle searches the table of these entries by bisection, so it must stay sorted by
// Name.
struct TXkbLayoutEntry {
  std::string_view Name;
  uint16_t Language;
};
#include "editor/core/xkb_layouts.inc"

// Strips blanks and quotes from both ends, so a quoted value comes out bare. The result points
// into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '"')) S.remove_prefix(1);
  // A carriage return is removed at the end only, where a line cut at its newline may still carry
  // one.
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '"' || S.back() == '\r'))
    S.remove_suffix(1);
  return S;
}

// Function-local statics exist from the first call on, whatever the initialisation order of other
// globals. The pointer starts at the fallback and is never set to null.
IKeyboardLayouts*& LayoutsSlot() {
  static DefaultLayouts fallback;
  static IKeyboardLayouts* current = &fallback;
  return current;
}

constexpr uint8_t kRightToLeftLanguages[] = {0x01, 0x0D, 0x20, 0x29, 0x5A, 0x63, 0x65, 0x80};

using Field = TShortCut TKVEditorShortCuts::*;
struct NamedField {
  std::u16string_view name;
  Field field;
};
// Links the field names of the defaults table to members. A default whose name is absent here is
// silently skipped, so a new shortcut needs a row here as well as a branch in
// DispatchEditorShortCut.
constexpr NamedField kFields[] = {
    {u"Undo", &TKVEditorShortCuts::Undo},
    {u"Redo", &TKVEditorShortCuts::Redo},
    {u"Cut", &TKVEditorShortCuts::Cut},
    {u"CutAppend", &TKVEditorShortCuts::CutAppend},
    {u"Copy", &TKVEditorShortCuts::Copy},
    {u"CopyAppend", &TKVEditorShortCuts::CopyAppend},
    {u"Paste", &TKVEditorShortCuts::Paste},
    {u"PasteSwap", &TKVEditorShortCuts::PasteSwap},
    {u"SelectAll", &TKVEditorShortCuts::SelectAll},
    {u"DeleteLine", &TKVEditorShortCuts::DeleteLine},
    {u"DuplicateLine", &TKVEditorShortCuts::DuplicateLine},
    {u"BeginSelection", &TKVEditorShortCuts::BeginSelection},
    {u"EndSelection", &TKVEditorShortCuts::EndSelection},
    {u"ExpandSelection", &TKVEditorShortCuts::ExpandSelection},
    {u"DuplicateSelection", &TKVEditorShortCuts::DuplicateSelection},
    {u"MoveSelection", &TKVEditorShortCuts::MoveSelection},
    {u"SwapSelections", &TKVEditorShortCuts::SwapSelections},
    {u"ClearSelection", &TKVEditorShortCuts::ClearSelection},
    {u"GoToSelectionStart", &TKVEditorShortCuts::GoToSelectionStart},
    {u"GoToSelectionEnd", &TKVEditorShortCuts::GoToSelectionEnd},
    {u"GoToPrevEditPos", &TKVEditorShortCuts::GoToPrevEditPos},
    {u"InstantSearchDown", &TKVEditorShortCuts::InstantSearchDown},
    {u"InstantSearchUp", &TKVEditorShortCuts::InstantSearchUp},
    {u"GoToBracket", &TKVEditorShortCuts::GoToBracket},
    {u"SelectToBracket", &TKVEditorShortCuts::SelectToBracket},
    {u"InsertBracket", &TKVEditorShortCuts::InsertBracket},
};
}  // namespace

IKeyboardLayouts& KeyboardLayouts() { return *LayoutsSlot(); }

// Returns 0 for an unknown name. A language of 0x0409 gives the handle 0x04090409.
uint32_t XkbLayoutHandle(std::string_view Name) {
  Name = Trimmed(Name.substr(0, Name.find('(')));  // "de(nodeadkeys)": the variant's language is the layout's
  const auto* end = std::end(kXkbLayouts);
  const auto* it = std::lower_bound(std::begin(kXkbLayouts), end, Name,
                                    [](const TXkbLayoutEntry& e, std::string_view v) { return e.Name < v; });
  // The search yields the first entry not below Name, which may be a different layout, hence the
  // comparison.
  if (it == end || it->Name != Name) return 0;
  return (uint32_t(it->Language) << 16) | it->Language;
}

// Finds the layout list in text made of "layout:" or "XKBLAYOUT=" lines. The first line that
// starts with a key wins, even with an empty value; XKBLAYOUT="us,de" gives us,de. A commented-out
// line does not match, because its first character is not the key's.
std::string XkbLayoutNames(std::string_view Settings) {
  while (!Settings.empty()) {
    const size_t eol = Settings.find('\n');
    std::string_view line = Settings.substr(0, eol);
    // The last line needs its own case: npos + 1 wraps to 0, and the loop would read the same text
    // forever.
    Settings = eol == std::string_view::npos ? std::string_view() : Settings.substr(eol + 1);
    line = Trimmed(line);
    for (std::string_view key : {std::string_view("layout:"), std::string_view("XKBLAYOUT=")})
      if (line.substr(0, key.size()) == key) return std::string(Trimmed(line.substr(key.size())));
  }
  return {};
}

// Takes a comma-separated list. For "us,de(nodeadkeys)" the keymap is later read for "us" without
// a variant, while the installed layouts are looked up for both names.
TXkbKeyboardLayouts::TXkbKeyboardLayouts(std::string_view LayoutNames) {
  // The first name is XKB's first group: "de(nodeadkeys)" is layout "de", variant "nodeadkeys".
  const std::string_view first = Trimmed(LayoutNames.substr(0, LayoutNames.find(',')));
  const size_t bracket = first.find('(');
  keymapLayout_ = std::string(Trimmed(first.substr(0, bracket)));
  if (bracket != std::string_view::npos) {
    const std::string_view variant = first.substr(bracket + 1);
    keymapVariant_ = std::string(Trimmed(variant.substr(0, variant.find(')'))));
  }
  while (!LayoutNames.empty()) {
    const size_t comma = LayoutNames.find(',');
    const uint32_t handle = XkbLayoutHandle(LayoutNames.substr(0, comma));
    // Unknown names are dropped, and two variants of one layout count once, which matters to
    // HasSeveralKeyboardLayouts.
    if (handle && std::find(layouts_.begin(), layouts_.end(), handle) == layouts_.end()) layouts_.push_back(handle);
    LayoutNames = comma == std::string_view::npos ? std::string_view() : LayoutNames.substr(comma + 1);
  }
  // The list is never left empty, so there is a layout to report even if no name was recognised.
  if (layouts_.empty()) layouts_.push_back(kUsEnglish);
}

// Fills keys_ with the characters that the first layout can type. If this fails, keymapRead_ stays
// false and KeyForChar answers from the US table.
void TXkbKeyboardLayouts::ReadKeymap() {
  // Set before anything can fail, so a keymap that cannot be built is not tried again for each
  // character.
  keymapTried_ = true;
  // An empty name would make libxkbcommon choose its own default layout.
  if (keymapLayout_.empty()) return;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return;
  xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);  // an unknown name is answered, not logged
  const xkb_rule_names names{nullptr, nullptr, keymapLayout_.c_str(), keymapVariant_.c_str(), nullptr};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap) {
    // The shift state of a level: Shift, AltGr (Ctrl+Alt), Shift+AltGr.
    static constexpr uint8_t kLevelShift[] = {0, 1, 6, 7};
    // Remembers the level at which each character was found, so that a later key can replace it
    // only from a lower one.
    std::unordered_map<char16_t, xkb_level_index_t> levels;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    // The test for 0 ends the loop if the key code wraps around after the largest value.
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last && key != 0; ++key) {
      // Only the first group is read, and at most four levels, because kLevelShift has four
      // entries.
      const xkb_level_index_t count = std::min<xkb_level_index_t>(xkb_keymap_num_levels_for_key(keymap, key, 0), 4);
      for (xkb_level_index_t level = 0; level < count; ++level) {
        const xkb_keysym_t* syms = nullptr;
        // Levels that yield no symbol or several at once are passed over.
        if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms) != 1) continue;
        if (syms[0] >= XKB_KEY_KP_Space && syms[0] <= XKB_KEY_KP_Equal) continue;  // the keypad's keys are others
        const uint32_t ch = xkb_keysym_to_utf32(syms[0]);
        // 0 means the symbol is not a character, and values above 0xFFFF do not fit the char16_t
        // key of the map.
        if (ch == 0 || ch > 0xFFFF) continue;
        const int16_t us = UsKeyForChar(static_cast<char16_t>(ch));
        if (us < 0) continue;  // no key code the views would give
        // The lowest level wins, then the first key (the main block before the keypad).
        const auto known = levels.find(static_cast<char16_t>(ch));
        if (known != levels.end() && known->second <= level) continue;
        levels[static_cast<char16_t>(ch)] = level;
        // The key code comes from the US table and the shift state from the level. A '{' found at
        // level 2 becomes 0xDB | 0x600 = 0x6DB, where the US layout has 0x1DB.
        keys_[static_cast<char16_t>(ch)] = static_cast<int16_t>((us & 0xFF) | (kLevelShift[level] << 8));
      }
    }
    keymapRead_ = true;
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
}

int16_t TXkbKeyboardLayouts::KeyForChar(char16_t Ch) {
  if (!keymapTried_) ReadKeymap();
  if (!keymapRead_) return UsKeyForChar(Ch);
  const auto it = keys_.find(Ch);
  // Once a keymap has been read, a character it lacks gets -1 and not the US answer.
  return it == keys_.end() ? -1 : it->second;
}

// Returns the object in use before, so a caller can put it back. Null changes nothing and merely
// asks for the current one. Ownership stays with the caller, who must keep the object alive while
// it is set.
IKeyboardLayouts* SetKeyboardLayouts(IKeyboardLayouts* Layouts) {
  IKeyboardLayouts* previous = LayoutsSlot();
  if (Layouts) LayoutsSlot() = Layouts;
  return previous;
}

// Looks up the high word of the handle, 0x0409 for 0x04090409, by bisection in a table that must
// be sorted by Layout. Layouts not listed have class 0.
uint8_t KeyboardLayoutClass(uint32_t Layout) {
  const uint16_t id = static_cast<uint16_t>(Layout >> 16);
  const auto* end = std::end(kKeyboardLayoutClasses);
  const auto* it = std::lower_bound(std::begin(kKeyboardLayoutClasses), end, id,
                                    [](const TKeyboardLayoutClassEntry& e, uint16_t v) { return e.Layout < v; });
  return it != end && it->Layout == id ? it->Class : 0;
}

bool IsRightToLeftLayout(uint32_t Layout) {
  // The low byte alone is compared: 0x04090409 gives 0x09, which is not in the list.
  const uint8_t language = static_cast<uint8_t>(Layout & 0xFF);
  return std::find(std::begin(kRightToLeftLanguages), std::end(kRightToLeftLanguages), language) !=
         std::end(kRightToLeftLanguages);
}

// Merges the classes of up to 256 layouts into one. Class 1 wins outright, 3 and 4 together make
// 2, nothing but 1 displaces 2, and 5 counts only when no other class is present. Classes 3, 5, 4
// are read from the back: 4, still 4, then 2.
uint8_t InstalledLayoutsClass() {
  std::vector<uint32_t> layouts = KeyboardLayouts().InstalledLayouts();
  if (layouts.size() > 256) layouts.resize(256);
  uint8_t result = 0;
  for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) {
    switch (KeyboardLayoutClass(*it)) {
      case 1: return 1;
      case 2: result = 2; break;
      case 3:
        if (result == 0 || result == 5) result = 3;
        else if (result == 4) result = 2;
        break;
      case 4:
        if (result == 0 || result == 5) result = 4;
        else if (result == 3) result = 2;
        break;
      case 5:
        if (result == 0) result = 5;
        break;
      default: break;
    }
  }
  return result;
}

uint8_t CurrentLayoutClass() { return KeyboardLayoutClass(KeyboardLayouts().CurrentLayout()); }

bool AnyKeyboardLayoutUsesAltGr() {
  const std::vector<uint32_t> layouts = KeyboardLayouts().InstalledLayouts();
  return std::any_of(layouts.begin(), layouts.end(), IsRightToLeftLayout);
}

bool CurrentLayoutIsRightToLeft() { return IsRightToLeftLayout(KeyboardLayouts().CurrentLayout()); }

bool HasSeveralKeyboardLayouts() { return KeyboardLayouts().InstalledLayouts().size() > 1; }

// Copies the defaults into the members by name. If two rows that apply name the same field, the
// later one wins.
TKVEditorShortCuts::TKVEditorShortCuts(uint8_t LayoutsClass) {
  for (const auto& d : kEditorShortCutDefaults) {
    // With any layout class other than 0 these defaults are left out, and the field keeps its
    // initial value.
    if (d.OnlyWithoutAltGr && LayoutsClass != 0) continue;
    for (const auto& f : kFields)
      if (f.name == d.Field) this->*(f.field) = d.ShortCut;
  }
}

TKVEditorShortCuts& EditorShortCuts() {
  // Built once, on the first call. Layouts set later do not change it, but callers get a reference
  // and can edit the fields.
  static TKVEditorShortCuts shortCuts(InstalledLayoutsClass());
  return shortCuts;
}

// Returns true when the shortcut belongs to a command, even if the command had nothing to do, such
// as undo with an empty history. If two fields hold the same shortcut, the one tested first gets
// it.
bool DispatchEditorShortCut(TKVViewableEditor& Editor, bool ColumnMode, TShortCut ShortCut,
                            const TKVEditorShortCuts& S) {
  // 0 stands for no shortcut; without this test it would match the first field left unassigned.
  if (ShortCut == 0) return false;
  TUndoBase* undo = Editor.Undo;
  if (ShortCut == S.Undo) {
    if (undo && undo->Enabled && undo->UndoCount() > 0) undo->Undo();
  } else if (ShortCut == S.Redo) {
    if (undo && undo->Enabled && undo->RedoCount() > 0) undo->Redo();
  } else if (ShortCut == S.Cut) {
    Editor.CutToClipboard(false);
  } else if (ShortCut == S.CutAppend) {
    Editor.CutToClipboard(true);
  } else if (ShortCut == S.Copy) {
    Editor.CopyToClipboard(false);
  } else if (ShortCut == S.CopyAppend) {
    Editor.CopyToClipboard(true);
  } else if (ShortCut == S.Paste) {
    Editor.PasteFromClipboard(false);
  } else if (ShortCut == S.PasteSwap) {
    Editor.PasteFromClipboard(true);
  } else if (ShortCut == S.SelectAll) {
    Editor.SelectAll();
  } else if (ShortCut == S.DeleteLine) {
    Editor.DeleteLine();
  } else if (ShortCut == S.DuplicateLine) {
    Editor.DuplicateLine();
  } else if (ShortCut == S.BeginSelection) {
    Editor.BeginSelection(ColumnMode);
  } else if (ShortCut == S.EndSelection) {
    Editor.EndSelection(ColumnMode);
  } else if (ShortCut == S.ExpandSelection) {
    TSelectionRange* sel = Editor.GetSelection();
    // The expansion keeps the shape of the present selection, and is not rectangular when there is
    // none.
    Editor.ExpandSelection(false, sel && sel->Rectangular);
  } else if (ShortCut == S.DuplicateSelection) {
    Editor.DuplicateSelection(nullptr);
  } else if (ShortCut == S.MoveSelection) {
    Editor.MoveSelection(nullptr);
  } else if (ShortCut == S.SwapSelections) {
    Editor.SwapSelections();
  } else if (ShortCut == S.ClearSelection) {
    Editor.ClearSelection();
  } else if (ShortCut == S.GoToSelectionStart || ShortCut == S.GoToSelectionEnd) {
    if (Editor.HasSelection()) {
      TSelectionRange* sel = Editor.GetSelection();
      // The end is cloned because setting the caret may change or drop the selection that owns it.
      std::unique_ptr<TCaretPos> end = (ShortCut == S.GoToSelectionStart ? sel->GetFrom() : sel->GetTo())->Clone();
      Editor.SetCaret(end.get());
    }
  } else if (ShortCut == S.GoToPrevEditPos) {
    Editor.GoToPrevEditPos();
  } else if (ShortCut == S.InstantSearchDown) {
    Editor.InstantSearch(false);
  } else if (ShortCut == S.InstantSearchUp) {
    Editor.InstantSearch(true);
  } else if (ShortCut == S.GoToBracket) {
    Editor.GoToMatchingBracket();
  } else if (ShortCut == S.SelectToBracket) {
    Editor.SelectToMatchingBracket();
  } else if (ShortCut == S.InsertBracket) {
    Editor.InsertMatchingBracket();
  } else {
    // Tells the caller that the key is still unhandled.
    return false;
  }
  return true;
}

}  // namespace vtq
