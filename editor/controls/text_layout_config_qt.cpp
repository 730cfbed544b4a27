// Applying a text layout to a view, and what the built-in layouts take from
// the system: the monospaced font and the user's language.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <unicode/uloc.h>

#include <algorithm>

#include "editor/controls/font_change_qt.h"
#include "editor/controls/text_layout_config.h"
#include "editor/core/editor_view_qt.h"
#include "editor/hexide/edit_hex.h"

namespace vtq {

namespace {

// Without a primary screen the result is 96, so the scaling always has a resolution to start from.
int32_t ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInch())) : 96;
}

struct TSpacing {
  int32_t Height, LineSpacing, Width;
};

// Turns the stored screen pixels into pixels of the view, so a printed page gets the same
// proportions as the screen: 4 pixels at 96 dpi correspond to 25 at 600 dpi. Each value is clamped
// before it is scaled, so a stored 500 counts as 99. Heights use the vertical resolution, the
// width the horizontal one.
TSpacing ScaledSpacing(const TTextLayoutConfig& L, const TKVEditorBaseView& View) {
  const int32_t screen = ScreenPixelsPerInch();
  const auto extra = [](int32_t V, int32_t Min) { return std::clamp(V, Min, kLayoutMaxExtraSpacing); };
  return {ScaleToResolution(extra(L.ExtraFontHeight, -kLayoutMaxExtraSpacing), screen, View.logicalDpiY()),
          ScaleToResolution(extra(L.ExtraLineSpacing, 0), screen, View.logicalDpiY()),
          ScaleToResolution(extra(L.ExtraFontWidth, -kLayoutMaxExtraSpacing), screen, View.logicalDpiX())};
}

}  // namespace

void TTextLayoutConfig::Apply(TKVEditorBaseView& View, const TCaretConfigList* Carets) const {
  // A view without an editor object, or with one that is neither text nor hex, is left unchanged.
  if (!View.Editor) return;
  if (auto* text = dynamic_cast<TKVEditorText*>(View.Editor)) {
    ApplyToTextEditor(View, *text, Carets);
  } else if (auto* hex = dynamic_cast<TKVEditorHex*>(View.Editor)) {
    ApplyToHexEditor(View, *hex, Carets);
  }
}

void TTextLayoutConfig::ApplyToTextEditor(TKVEditorBaseView& View, TKVEditorText& Editor,
                                          const TCaretConfigList* Carets) const {
  WithFontChange(View, [&] {
    if (Carets) {
      Editor.CaretBiDi = CaretBiDi;
      Editor.CaretComplex = CaretComplex;
      Editor.SelectTillNextWord = SelectTillNextWord;
      Editor.WordCategories = WordCategories();
    }
    const TSpacing spacing = ScaledSpacing(*this, View);
    Editor.SetSpacing(spacing.Height, spacing.LineSpacing, spacing.Width);
    std::unique_ptr<TFontNameList> fallbacks;
    // The editor takes over the list it is given, so it gets a copy and the layout keeps its own.
    // For a layout that is not complex it gets nullptr, even when names are stored.
    if (HasFallbackFonts()) fallbacks = std::make_unique<TFontNameList>(*FallbackFonts);
    Editor.SetTextLayout(TextLayout, FullWidth, std::move(fallbacks));
    ApplyFont(View);
  });
  ApplyCaret(View, Editor.Overwrite, Carets);
}

void TTextLayoutConfig::ApplyToHexEditor(TKVEditorBaseView& View, TKVEditorHex& Editor,
                                         const TCaretConfigList* Carets) const {
  // The bracket is closed on every path, as for the text editor.
  WithFontChange(View, [&] {
    const TSpacing spacing = ScaledSpacing(*this, View);
    Editor.SetSpacing(spacing.Height, spacing.LineSpacing, spacing.Width);
    ApplyFont(View);
  });
  ApplyCaret(View, Editor.Overwrite, Carets);
}

void TTextLayoutConfig::ApplyFont(TKVEditorBaseView& View) const {
  // Starting from the view's font keeps the attributes that a layout does not set.
  QFont font = View.ViewFont();
  font.setFamily(QString::fromStdU16String(FontName));
  // A stored size of 0 is applied as 1. With fallback fonts, 10 points become 13 pixels at 96 dpi
  // and 83 at 600 dpi.
  const int32_t size = std::clamp(FontSize, 1, kLayoutMaxFontSize);
  if (HasFallbackFonts()) {
    // The cell height in pixels at the font's resolution.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size / 72.0 * View.logicalDpiY()))));
  } else {
    font.setPointSize(size);
  }
  font.setBold((FontStyle & kLayoutBold) != 0);
  font.setItalic((FontStyle & kLayoutItalic) != 0);
  View.SetViewFont(font);
}

void TTextLayoutConfig::ApplyCaret(TKVEditorBaseView& View, bool Overwrite, const TCaretConfigList* Carets) const {
  if (!Carets || Carets->Count() == 0 || !dynamic_cast<TKVEditorView*>(&View)) return;
  int32_t index = Overwrite ? CaretOverwrite : CaretInsert;
  // A layout can name a caret that the list no longer has: index 3 with two carets gives 1, and a
  // negative index gives 0. The empty list was ruled out above, so GetCarets gets a valid index.
  index = std::max(std::min(index, Carets->Count() - 1), 0);
  Carets->GetCarets(index)->Apply(View);
}

uint8_t ThreadLocalePrimaryLanguage() { return PrimaryLanguageOfLocale(QLocale::system().name().toStdString()); }

uint8_t PrimaryLanguageOfLocale(const std::string& LocaleName) {
  // The low byte drops the regional part: en_US is 0x0409 and en_GB 0x0809, and both give 9.
  return static_cast<uint8_t>(uloc_getLCID(LocaleName.c_str()) & 0xFF);
}

std::u16string BuiltinMonospacedFont() {
  // The font list is searched once per run, so a font installed later is noticed only after a
  // restart.
  static const bool dejaVu = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono"));
  return dejaVu ? u"DejaVu Sans Mono" : u"Consolas";
}

}  // namespace vtq
