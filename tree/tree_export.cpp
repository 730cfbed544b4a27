// The exports of an explanation tree: the indented list (Export) and the
// commented string literal (AsComment).
#include "tree/tree_export.h"

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/file_store.h"
#include "data/string_styles.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"
#include "flavors/literal_escaping.h"
#include "text/case_conversion.h"
#include "text/line_breaks.h"
#include "text/string_tools.h"
#include "tree/messages.h"
#include "tree/tree_node.h"
#include "tree/vantorique_tree_replace.h"

namespace vtq {

namespace {

constexpr char16_t kCRLF[] = u"\r\n";
constexpr char16_t kBlank[] = u"\r\n\r\n";
// Plain-text children stand this much further in than their parent.
constexpr char16_t kPlainIndentStep[] = u"   ";
// Markdown children: this much in front of the parent's bullet.
constexpr char16_t kMarkdownIndentStep[] = u"    ";

bool IsReplaceTree(const TVantoriqueTreeBase& Tree) {
  return dynamic_cast<const TVantoriqueTreeReplace*>(&Tree) != nullptr;
}

// The text a tree's stretches point into: the replacement text for the
// replacement tree, else the regex.
const std::u16string& TreeSource(const TVantoriqueTreeBase& Tree, const TVantoAction& Action) {
  return IsReplaceTree(Tree) ? Action.Replace : Action.Regex;
}

// The stretch [StartPos, EndPos) of a UTF-16 text given in byte offsets,
// clipped to the text.
std::u16string Stretch(const std::u16string& Source, int32_t StartPos, int32_t EndPos) {
  const size_t length = Source.size();
  const size_t from = std::min(length, static_cast<size_t>(std::max(StartPos, 0) / 2));
  const size_t to = std::min(length, static_cast<size_t>(std::max(EndPos, 0) / 2));
  return to > from ? Source.substr(from, to - from) : std::u16string();
}

bool IsRepetition(const TVantoriqueTreeNode* Node) { return Node->ImageIndex == kRepetitionImageIndex; }

// --- Export ---

class TTreeListWriter {
 public:
  explicit TTreeListWriter(uint8_t Format) : markdown_(Format != tefPlainText), linked_(Format == tefMarkdownLinked) {
    if (markdown_) {
      indent_ = u"* ";
      open_ = u" `";
      close_ = u"`\r\n";
    } else {
      open_ = u" «";
      close_ = u"»\r\n";
    }
  }

  std::u16string Out;
  std::u16string Source;

  // The nodes of a chain whose being a repetition node equals Pass; the
  // children of each, repetition nodes first.
  void WriteNodes(const TVantoriqueTreeNode* Chain, bool Pass) {
    for (const TVantoriqueTreeNode* n = Chain; n; n = n->NextSibling.get()) {
      if (IsRepetition(n) != Pass) continue;
      Out += indent_;
      if (linked_ && !n->HelpTopic.empty())
        Out += u"[" + n->Text + u"][" + Number(ReferenceOf(n->HelpTopic) + 1) + u"]";
      else
        Out += n->Text;
      if (n->StartPos < n->EndPos) {
        Out += open_;
        CopyRegexPart(n->StartPos, n->EndPos);
        Out += close_;
      } else {
        Out += kCRLF;
      }
      if (!n->FirstChild) continue;
      const std::u16string saved = indent_;
      indent_ = markdown_ ? kMarkdownIndentStep + indent_ : indent_ + kPlainIndentStep;
      WriteNodes(n->FirstChild.get(), true);
      WriteNodes(n->FirstChild.get(), false);
      indent_ = saved;
    }
  }

  // The reference list after the footer, numbered from 1 in order of first use.
  void WriteReferences() {
    if (references_.empty()) return;
    Out += kCRLF;
    for (size_t i = 0; i < references_.size(); ++i)
      Out += u"[" + Number(static_cast<int32_t>(i) + 1) + u"]: " + std::u16string(kVantoriqueTutorialBase) +
             references_[i] + kCRLF;
  }

 private:
  static std::u16string Number(int32_t Value) {
    const std::string digits = std::to_string(Value);
    return std::u16string(digits.begin(), digits.end());
  }

  int32_t ReferenceOf(const std::u16string& Topic) {
    for (size_t i = 0; i < references_.size(); ++i)
      if (UnicodeSameText(references_[i], Topic)) return static_cast<int32_t>(i);
    references_.push_back(Topic);
    return static_cast<int32_t>(references_.size()) - 1;
  }

  // The stretch with its control characters and line separators shown as
  // visible symbols, so that every node stays on one line.
  void CopyRegexPart(int32_t StartPos, int32_t EndPos) {
    for (char16_t c : Stretch(Source, StartPos, EndPos)) {
      if (c < 0x20)
        Out += static_cast<char16_t>(0x2400 + c);
      else if (c == 0x85)
        Out += u'\u2424';
      else if (c == 0x2028 || c == 0x2029)
        Out += u'\u21B5';
      else
        Out += c;
    }
  }

  const bool markdown_;
  const bool linked_;
  std::u16string indent_;
  std::u16string open_;
  std::u16string close_;
  std::vector<std::u16string> references_;
};

// --- AsComment ---

struct TCommentLine {
  std::u16string Indent;
  std::u16string Piece;
  std::u16string Comment;
  // The piece is a "#" comment of the regex, which only a line break ends.
  bool EndsInComment = false;
};

// How one style writes a piece in each form.
struct TLiteralStyle {
  bool FreeSpacingForm = false;  // the style can hold the whole text in free-spacing form
  const char16_t* Operator = u" +";
  const char16_t* LastSpacing = u"  ";
};

TLiteralStyle StyleForm(TStringStyle Style) {
  switch (Style) {
    case ssAsIs:
      // The pieces unchanged; the suffix takes the room of the quotes and
      // the operator of the other styles, so the comments still line up.
      return {true, u"    ", u"    "};
    case ssBasic:
      return {false, u" &", u"  "};
    case ssC:
    case ssCWide:
    case ssDelphi:
    case ssJava:
    case ssJavaScriptString:
    case ssJavaScriptOperator:
    case ssR:
    case ssScala:
      return {false, u" +", u"  "};
    case ssCpp11Raw:
    case ssCpp11WideRaw:
    case ssCsharp:
    case ssDelphiPrism:
    case ssGroovy:
    case ssPowerShell:
    case ssPython:
      return {true, u" +", u"  "};
    case ssPerl:
    case ssPerlOperator:
    case ssPHPString:
    case ssPHPPregString:
    case ssRubyOperator:
      return {true, u" .", u"  "};
    case ssPostgres:
      return {true, u" ||", u"  "};
    case ssSQL:
      return {true, u" ||", u"   "};
    case ssTcl:
    case ssXML:
      return {true, u"", u""};
  }
  return {};
}

// Text written as one literal of the style; FreeSpacingForm: the whole
// free-spacing text, else one piece of the concatenation.
std::u16string MakeLiteral(TStringStyle Style, const std::u16string& Text, bool FreeSpacingForm,
                           const TVantoAction& Action) {
  const TRegexFlavor flavor = Action.Flavor.RegexFlavor;
  const bool stringSyntax = Action.Options && Action.Options->StringSyntax;
  switch (Style) {
    case ssAsIs:
      return Text;
    case ssBasic:
      return MakeBasicString(Text, true, false);
    case ssC:
    case ssCWide:
      return MakeCString(Text, Style == ssCWide, false, stringSyntax, false);
    case ssCpp11Raw:
    case ssCpp11WideRaw:
      return MakeCString(Text, Style == ssCpp11WideRaw, true, stringSyntax, FreeSpacingForm);
    case ssCsharp:
      return MakeCsharpString(Text);
    case ssDelphi:
      return MakeDelphiString(Text, false);
    case ssDelphiPrism:
      return MakeDelphiPrismString(Text);
    case ssGroovy:
      return MakeGroovyString(Text, true);
    case ssJava:
      return MakeJavaFreeSpacingString(Text);
    case ssJavaScriptString:
    case ssJavaScriptOperator:
      return MakeJavaScriptString(Text, false);
    case ssPerl:
    case ssPerlOperator:
      return MakePerlString(Text, true);
    case ssPHPString:
    case ssPHPPregString:
      return MakePHPString(Text, true);
    case ssPostgres:
      return MakePostgresString(Text, true, flavor);
    case ssPowerShell:
      return MakePowerShellString(Text, true);
    case ssPython:
      return MakePythonFreeSpacingString(Text, flavor);
    case ssR:
      return MakeRString(Text, false);
    case ssRubyOperator:
      return MakeRubyString(Text, true);
    case ssScala:
      return MakeScalaString(Text, true);
    case ssSQL:
      return MakeSQLString(Text);
    case ssTcl:
      return MakeTclWord(Text, true, flavor);
    case ssXML:
      return MakeXMLString(Text, true);
  }
  return Text;
}

// Whether the piece ends inside the opening of a group with inline options
// ("(?", "(?i", "(?-i", "(?^s"), which white space may not split.
bool EndsInOptionOpening(const std::u16string& Piece) {
  size_t k = Piece.size();
  while (k > 0 && ((Piece[k - 1] >= u'a' && Piece[k - 1] <= u'z') || (Piece[k - 1] >= u'A' && Piece[k - 1] <= u'Z') ||
                   Piece[k - 1] == u'-' || Piece[k - 1] == u'^'))
    --k;
  if (k < 2 || Piece[k - 1] != u'?' || Piece[k - 2] != u'(') return false;
  size_t backslashes = 0;
  while (k - 2 > backslashes && Piece[k - 3 - backslashes] == u'\\') ++backslashes;
  return backslashes % 2 == 0;
}

// The free-spacing form writes each piece on its own line: the pieces of an
// option opening ("(?", "i", ")") are joined into one, and the explanations
// of the joined pieces follow it as lines of their own.
void JoinOptionOpenings(std::vector<TCommentLine>& Lines) {
  std::vector<TCommentLine> out;
  for (size_t i = 0; i < Lines.size();) {
    TCommentLine line = Lines[i++];
    std::vector<TCommentLine> comments;
    while (EndsInOptionOpening(line.Piece) && i < Lines.size()) {
      const TCommentLine& next = Lines[i++];
      line.Piece += next.Piece;
      line.EndsInComment = next.EndsInComment;
      if (!next.Comment.empty()) comments.push_back({next.Indent, u"", next.Comment});
    }
    // The form needs free-spacing throughout: an option group does not
    // switch it off ("(?i-x:" becomes "(?i-:", which means the same).
    const size_t dash = line.Piece.rfind(u"-");
    const size_t open = line.Piece.rfind(u"(?");
    if (!comments.empty() && open != std::u16string::npos && dash != std::u16string::npos && dash > open) {
      const size_t x = line.Piece.find(u'x', dash);
      const size_t end = line.Piece.find_first_of(u":)", dash);
      if (x != std::u16string::npos && x < end) line.Piece.erase(x, 1);
    }
    out.push_back(std::move(line));
    out.insert(out.end(), comments.begin(), comments.end());
  }
  Lines = std::move(out);
}

bool IsClassToken(const TRegexTreeToken* Token) {
  for (const TRegexAspect a : {faClass, faEmptyClass, faEmptyClassError, faNestedClass, faClassSubtraction,
                               faClassIntersection, faClassOperationOperand, faIntersectionContinues,
                               faClassOperationUnion})
    if (Token->Aspect == a) return true;
  return false;
}

// The node explains a character class: its token is the class, or, where a
// class of one item is explained by that item, lies inside one.
bool ExplainsClass(const TRegexTreeToken* Token) {
  for (const TRegexTreeToken* t = Token; t; t = t->Parent)
    if (IsClassToken(t)) return true;
  return false;
}

class TCommentWalker {
 public:
  TCommentWalker(const std::u16string& Source, TRegexFlavor Flavor, bool FreeSpacingOn, bool CanComment,
                 bool KeepClasses, bool ClassKeepsSpaces)
      : source_(Source),
        flavor_(Flavor),
        free_spacing_on_(FreeSpacingOn),
        can_comment_(CanComment),
        keep_classes_(KeepClasses),
        class_keeps_spaces_(ClassKeepsSpaces) {}

  std::vector<TCommentLine> Lines;
  int32_t Position = 0;

  void Walk(const std::u16string& Indent, const TVantoriqueTreeNode* Chain, bool TextOnly) {
    const std::u16string deeper = Indent + kPlainIndentStep;
    for (const TVantoriqueTreeNode* n = Chain; n; n = n->NextSibling.get()) {
      if (TextOnly) {
        if (IsRepetition(n)) return;
        Lines.push_back({Indent, u"", n->Text});
        if (n->FirstChild) Walk(deeper, n->FirstChild.get(), true);
        continue;
      }
      if (Position < n->StartPos) {
        // A repetition node stands one level in from the item it repeats,
        // whose text the gap continues.
        const std::u16string gapIndent =
            IsRepetition(n) ? Indent.substr(0, Indent.size() - std::min<size_t>(Indent.size(), 3)) : Indent;
        Lines.push_back({gapIndent, Escape(Position, n->StartPos, false, true), u""});
        Position = n->StartPos;
      }
      const TVantoriqueTreeNode* first = n->FirstChild.get();
      if (first && keep_classes_ && ExplainsClass(n->Token)) {
        WalkKeptClass(Indent, n);
      } else if (first) {
        Lines.push_back({Indent, Escape(n->StartPos, first->StartPos), n->Text});
        Position = first->StartPos;
        Walk(deeper, first, false);
        if (Position < n->EndPos) {
          Lines.push_back({Indent, Escape(Position, n->EndPos), u""});
          Position = n->EndPos;
        }
      } else {
        const bool keptClass = keep_classes_ && ExplainsClass(n->Token);
        const bool comment = n->Token && n->Token->Aspect == faFreeSpacingComment;
        // A comment under an inline free-spacing option stays as it is: the
        // escapes would make it literal text.
        Lines.push_back({Indent,
                         comment && !free_spacing_on_ ? CommentText(n->StartPos, n->EndPos)
                                                      : Escape(n->StartPos, n->EndPos, keptClass),
                         n->Text, comment && (free_spacing_on_ || can_comment_)});
        Position = n->EndPos;
      }
    }
  }

  // CommentEscape of the source from From to To (byte offsets). White space
  // in a Gap between the nodes is what an inline free-spacing option skipped.
  std::u16string Escape(int32_t From, int32_t To, bool KeptClass = false, bool Gap = false) const {
    std::u16string out;
    const std::u16string s = Stretch(source_, From, To);
    for (size_t i = 0; i < s.size(); ++i) {
      const char16_t c = s[i];
      if (Gap && Skips(c)) continue;
      if (c == u'#' && can_comment_ && !free_spacing_on_ && !(i >= 2 && s[i - 1] == u'?' && s[i - 2] == u'(')) {
        // A literal "#" would start a comment of the free-spacing form.
        out += u"\\#";
        continue;
      }
      if (c == u'\\' && i + 1 < s.size()) {
        // An escaped space or line break is a literal one: its escape alone,
        // which free-spacing keeps too.
        const char16_t n = s[++i];
        if (IsWhitespace(n) || IsOtherBlank(n)) {
          out += EscapedBlank(n);
        } else {
          out += c;
          out += n;
        }
      } else if (free_spacing_on_ && !(KeptClass && class_keeps_spaces_) && Skips(c)) {
        // Free-spacing ignores it.
      } else if (IsOtherBlank(c)) {
        out += can_comment_ ? EscapedBlank(c) : std::u16string(1, c);
      } else if (!IsWhitespace(c)) {
        out += c;
      } else if (c == u' ') {
        out += can_comment_ && !free_spacing_on_ ? u"\\ " : u" ";
      } else {
        out += EscapedBlank(c);
      }
    }
    return out;
  }

 private:
  // A character class in one line, its items as comment-only lines, then its
  // quantifier, if any.
  void WalkKeptClass(const std::u16string& Indent, const TVantoriqueTreeNode* N) {
    const TVantoriqueTreeNode* repetition = N->FirstChild.get();
    while (repetition && !IsRepetition(repetition)) repetition = repetition->NextSibling.get();
    Lines.push_back({Indent, Escape(N->StartPos, repetition ? repetition->StartPos : N->EndPos, true), N->Text});
    const std::u16string deeper = Indent + kPlainIndentStep;
    Walk(deeper, N->FirstChild.get(), true);
    if (repetition) {
      Position = repetition->StartPos;
      Walk(deeper, repetition, false);
    }
    Position = N->EndPos;
  }

  // A free-spacing comment of the regex as it stands, up to its line end,
  // which the line of the free-spacing form ends in turn.
  std::u16string CommentText(int32_t From, int32_t To) const {
    std::u16string s = Stretch(source_, From, To);
    while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r')) s.pop_back();
    return s;
  }

  static bool IsWhitespace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

  // White space that the flavor's engine skips under free-spacing: the
  // engines differ on VT, NEL, the direction marks and the Unicode
  // separators, whatever the grammar read.
  bool Skips(char16_t c) const { return IsWhitespace(c) || RegexFlavorFreeSpacingSkips(flavor_, c); }

  // Characters besides TAB, LF, CR and space that a free-spacing regex may
  // skip as white space (VT, FF, NEL, the Unicode spaces and separators).
  bool IsOtherBlank(char16_t c) const {
    return (c == 0x0B || c == 0x0C || c >= 0x80) && EscapedBlank(c) != std::u16string(1, c);
  }

  // The character as the flavor's regex reads it literally under free-spacing.
  // A TAB, LF or CR of a flavor with free-spacing comments is the escaped
  // character itself: the languages' strings decode an escape such as \t
  // into the character, which free-spacing would then skip.
  std::u16string EscapedBlank(char16_t c) const {
    if (c == u' ' || (can_comment_ && (c == u'\t' || c == u'\n' || c == u'\r'))) return {u'\\', c};
    switch (c) {
      case u'\t':
        return u"\\t";
      case u'\n':
        return u"\\n";
      case u'\r':
        return u"\\r";
    }
    return EscapeRegexLiteral(std::u16string(1, c), flavor_, true, false);
  }

  const std::u16string& source_;
  const TRegexFlavor flavor_;
  const bool free_spacing_on_;
  const bool can_comment_;
  const bool keep_classes_;
  // Whitespace inside a class is literal even under free-spacing.
  const bool class_keeps_spaces_;
};

}  // namespace

std::unique_ptr<TKVEditorFile> TVantoriqueTreeBase::Export(bool Title, const std::u16string& TitleText,
                                                           const TVantoAction& Action,
                                                           const TVantoriqueTreeBase* SecondTree,
                                                           uint8_t Format) const {
  TTreeListWriter w(Format);
  w.Source = TreeSource(*this, Action);
  std::u16string& out = w.Out;
  if (Title && !TitleText.empty())
    out += TitleText + kCRLF + std::u16string(static_cast<size_t>(CountBaseChars(TitleText)), u'-') + kBlank;
  if (Format == tefPlainText) {
    out += w.Source;
  } else {
    std::u16string block = w.Source;
    if (ContainsLineBreak(block)) {
      block = ConvertLineBreaksToCRLF(block);
      for (size_t i = 0; (i = block.find(kCRLF, i)) != std::u16string::npos; i += 2) block.insert(i + 2, u"    ");
    }
    out += u"    " + block;
  }
  out += kBlank;
  if (!IsReplaceTree(*this)) {
    const std::u16string options = Action.OptionsDescription();
    if (!options.empty()) out += msg::kExportOptions + std::u16string(u": ") + options + kBlank;
  }
  w.WriteNodes(Root.get(), false);
  if (SecondTree && SecondTree->Root) {
    out += kCRLF + Action.Replace + kBlank;
    w.Source = Action.Replace;
    w.WriteNodes(SecondTree->Root.get(), false);
  }
  if (Title) {
    out += kCRLF;
    if (Format == tefMarkdownLinked)
      out += msg::kExportFooterLinked + std::u16string(kVantoriqueHomePage) + u")";
    else
      out += msg::kExportFooter;
    out += kCRLF;
  }
  w.WriteReferences();

  auto file = std::make_unique<TKVEditorFile>();
  file->Reset(encUtf8);
  file->AppendString(out);
  file->Modified = false;
  return file;
}

void TVantoriqueTreeBase::AsComment(std::u16string& Result, const TVantoAction& Action, TStringStyle Style,
                                    const std::u16string& CommentStart, const std::u16string& CommentEnd) const {
  if (!Root) return;
  bool freeSpacingOn = false, canComment = false, keepClasses = false, classKeepsSpaces = false;
  if (!IsReplaceTree(*this)) {
    const int flavor = Action.Flavor.RegexFlavor;
    freeSpacingOn = Action.Options && Action.Options->FreeSpacing;
    canComment = RegexFlavorHas(flavor, faFreeSpacingOffered) && RegexFlavorHas(flavor, faFreeSpacingComment);
    keepClasses = canComment &&
                  !(RegexFlavorHas(flavor, faClassFreeSpacing) && RegexFlavorHas(flavor, faClassFreeSpacingComment));
    classKeepsSpaces = !RegexFlavorHas(flavor, faClassFreeSpacing);
  }
  if (!canComment && (Style == ssTcl || Style == ssXML)) return;
  const std::u16string& source = TreeSource(*this, Action);

  TCommentWalker walker(source, Action.Flavor.RegexFlavor, freeSpacingOn, canComment, keepClasses, classKeepsSpaces);
  walker.Walk(u"", Root.get(), false);
  // What no node covers (a truncated tree, trailing text) is still written.
  const int32_t sourceEnd = static_cast<int32_t>(source.size()) * 2;
  if (walker.Position < sourceEnd) {
    std::u16string rest = walker.Escape(walker.Position, sourceEnd);
    if (!rest.empty()) walker.Lines.push_back({u"", std::move(rest), u""});
  }
  const TLiteralStyle form = StyleForm(Style);
  if (canComment && form.FreeSpacingForm) JoinOptionOpenings(walker.Lines);
  const std::vector<TCommentLine>& lines = walker.Lines;

  size_t column = 0;
  for (const TCommentLine& l : lines) column = std::max(column, l.Indent.size() + l.Piece.size());
  column += 4;
  const auto pad = [column](const TCommentLine& l) {
    return std::u16string(column - l.Piece.size() - l.Indent.size(), u' ');
  };

  if (canComment && form.FreeSpacingForm) {
    std::u16string text = kCRLF;
    for (const TCommentLine& l : lines) {
      text += l.Indent + l.Piece;
      if (!l.Comment.empty()) text += pad(l) + l.Indent + u"# " + l.Comment;
      text += kCRLF;
    }
    Result = MakeLiteral(Style, text, true, Action);
    return;
  }
  size_t last = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].Piece.empty()) last = i;
  std::u16string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TCommentLine& l = lines[i];
    text += l.Indent;
    if (l.Piece.empty())
      text += u"    ";
    else
      // Joined into one line, a "#" comment would swallow the pieces after
      // it without the line feed that ends it in the regex.
      text += MakeLiteral(Style, l.EndsInComment ? l.Piece + u"\n" : l.Piece, false, Action) +
              (i == last ? form.LastSpacing : form.Operator);
    if (!l.Comment.empty()) text += pad(l) + l.Indent + CommentStart + l.Comment + CommentEnd;
    text += kCRLF;
  }
  Result = text;
}

}  // namespace vtq
