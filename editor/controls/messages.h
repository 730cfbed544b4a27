#pragma once
// User-visible texts of the editor components, the text-cursor and text-layout
// configurations and the colour button.

namespace vtq::msg {

// Name of a text-cursor configuration that the settings file left unnamed
// (followed by its number from 1), and of one the dialog adds.
inline constexpr char16_t kCaretUnnamed[] = u"Caret ";
inline constexpr char16_t kCaretNew[] = u"新光标配置";
// Name of a text layout that the settings file left unnamed (followed by its number from 1).
inline constexpr char16_t kTextLayoutUnnamed[] = u"Text Layout ";
// The sample text of the text-cursor dialog.
inline constexpr char16_t kCaretSample[] = u"Latin العربية";

// The colour popup's entries.
inline constexpr char16_t kColorMore[] = u"更多的颜色";
inline constexpr char16_t kColorDefault[] = u"默认";

}  // namespace vtq::msg
