#pragma once
// The explanation tree leaving the program as text: TVantoriqueTreeBase::Export
// (the regex and its tree as an indented list, plain or markdown) and
// TVantoriqueTreeBase::AsComment (the regex as a commented string literal),
// both declared in tree/tree_node.h and built in tree/tree_export.cpp; and the
// web addresses the exports link to.
#include <string_view>

#include "data/vanto_action.h"

namespace vtq {

// The product's home page, linked from the footer of a markdown export.
inline constexpr std::u16string_view kVantoriqueHomePage = kVantoriqueWebSite;
// The regex tutorial web site; a help topic is appended to it.
inline constexpr std::u16string_view kVantoriqueTutorialBase = u"https://www.kavrel.example/tutorial/";

// The export formats.
enum TTreeExportFormat : uint8_t { tefPlainText = 0, tefMarkdownLinked = 1, tefMarkdown = 2 };

}  // namespace vtq
