// The built-in text layouts and the pair picked for a language and the
// session's keyboards (apart from the layout records' own file, which reads
// and writes them without the keyboard and font look-ups).
#include "editor/controls/text_layout_config.h"
#include "editor/core/editor_shortcuts.h"

namespace vtq {

namespace {
#include "editor/controls/controls_tables.inc"

// The Japanese interface font of the built-in fallback lists.
constexpr char16_t kJapaneseFont[] = u"Meiryo UI";

}  // namespace

void TTextLayoutConfigList::AddDefaults(int32_t& DefaultIndex, int32_t& ToggleIndex, bool Monospaced) {
  AddDefaultsFor(ThreadLocalePrimaryLanguage(), BuiltinMonospacedFont(), DefaultIndex, ToggleIndex, Monospaced);
}

void TTextLayoutConfigList::AddDefaultsFor(uint8_t PrimaryLanguage, const std::u16string& MonospacedFont,
                                           int32_t& DefaultIndex, int32_t& ToggleIndex, bool Monospaced) {
  for (const TBuiltinLayout& b : kBuiltinLayouts) {
    auto c = std::make_unique<TTextLayoutConfig>();
    c->TextLayout = b.TextLayout;
    c->FullWidth = b.FullWidth;
    c->CaretBiDi = c->CaretComplex = b.CaretBiDi;
    c->CaretInsert = b.CaretInsert;
    c->CaretOverwrite = 3;
    c->FontName = std::u16string_view(b.FontName) == u"M" ? MonospacedFont : std::u16string(b.FontName);
    c->FontSize = b.FontSize;
    const std::u16string_view list(b.Fallbacks);
    if (!list.empty()) {
      c->FallbackFonts = std::make_unique<TFontNameList>();
      size_t start = 0;
      for (;;) {
        const size_t comma = list.find(u',', start);
        const std::u16string_view name = list.substr(start, comma == std::u16string_view::npos ? list.npos : comma - start);
        c->FallbackFonts->emplace_back(name == u"J" ? std::u16string_view(kJapaneseFont) : name);
        if (comma == std::u16string_view::npos) break;
        start = comma + 1;
      }
    }
    Add(b.Name, std::move(c));
  }
  const TLayoutLanguageGroup& group = kLayoutLanguageGroups[kLanguageGroupOf[PrimaryLanguage]];
  const int keyboards = AnyKeyboardLayoutUsesAltGr() ? 0 : HasSeveralKeyboardLayouts() ? 1 : 2;
  const int32_t* pair = group.Pairs[Monospaced ? 0 : 1][keyboards];
  DefaultIndex = pair[0];
  ToggleIndex = pair[1];
}

}  // namespace vtq
