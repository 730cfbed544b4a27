// Code generation: a template function's code with its placeholders filled
// in for an action. The code is scanned once from its end to its start;
// what the scan inserts is not scanned again, except the mode texts and mode
// lists, whose own placeholders are expanded in turn (to a bounded depth).
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "buffer/block_store.h"
#include "buffer/file_store.h"
#include "buffer/unicode_string_data.h"
#include "codegen/messages.h"
#include "codegen/vantorique_template.h"
#include "convert/regex_generator.h"
#include "data/vanto_action.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/pattern_matcher.h"
#include "platform/utf.h"
#include "regex/regex_search.h"
#include "text/case_conversion.h"
#include "tree/tree_export.h"
#include "tree/vantorique_tree.h"
#include "tree/vantorique_tree_replace.h"

namespace vtq {

namespace {

constexpr char16_t kCRLF[] = u"\r\n";

// Mode texts may hold placeholders of their own; these bound how deep such
// texts nest, how many one generation inserts in all and how many units
// they add up to, so that a text holding its own placeholder ends, and ends
// soon however long it is (each insertion moves the code already made).
constexpr int32_t kModeDepthLimit = 8;
// Counts the mode texts inserted in the whole run, nested or not. Once it is reached, HandleMode
// leaves further mode placeholders standing as plain text.
constexpr int32_t kModeInsertLimit = 10000;
// 2^19 is 524288 UTF-16 units. HandleMode tests the sum before it inserts, so a text that would
// pass the limit is left out whole rather than cut, and a shorter one may still fit later.
constexpr size_t kModeInsertUnits = size_t{1} << 19;

bool IsAsciiAlnum(char16_t C) { return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }
bool IsBlank(char16_t C) { return C == u' ' || C == u'\t'; }
bool IsBreak(char16_t C) { return C == u'\r' || C == u'\n'; }

// The conditions of the section markers; all but the last three are the
// mode placeholders' names too.
constexpr const char16_t* kModeNames[] = {u"FLAVORCHOICE", u"CASELESS",        u"FREESPACING",    u"DOTALL",
                                          u"MULTILINE",    u"EXPLICITCAPTURE", u"NAMEDDUPLICATE", u"UNGREEDY",
                                          u"SKIPZEROLENGTH", u"SPLITCAPTURE",  u"SPLITEMPTY",     u"LINEBREAK"};
// MODELIST and SPLITLIMIT are placeholders as well, which Handle picks out by name; SPLITNOLIMIT
// is a condition alone.
constexpr const char16_t* kOtherConditions[] = {u"MODELIST", u"SPLITLIMIT", u"SPLITNOLIMIT"};

// Sends a name to HandleMode. A name added to the array also needs its branch or row in ModeValue:
// without one its value counts as empty, so the placeholder would be deleted and its IF sections
// dropped.
bool IsModeName(std::u16string_view Name) {
  return std::find(std::begin(kModeNames), std::end(kModeNames), Name) != std::end(kModeNames);
}
bool IsConditionName(std::u16string_view Name) {
  return IsModeName(Name) ||
         std::find(std::begin(kOtherConditions), std::end(kOtherConditions), Name) != std::end(kOtherConditions);
}

bool HasSplitLimit(const TVantoAction& Action) { return Action.SplitLimit != SplitNoLimit; }

// Whether the regex text starts with a mode-modifier group that turns
// free-spacing off (Off) or on; both matchers are compiled once.
bool StartsWithFreeSpacingGroup(const std::u16string& Regex, bool Off) {
  // The x has to come after the minus sign: "(?i-sx)" matches, "(?x-i)" does not. The class before
  // that x leaves x out, because a possessive loop gives nothing back.
  static std::unique_ptr<TPatternMatcher> off =
      CreateRegexMatcher(u"\\A\\(\\?[a-zA-Z]*+-[a-wyzA-Z]*+x[a-wyzA-Z]*+\\)", false, false, false);
  // Here the x has to come before a minus sign: "(?ix-s)" matches, while "(?-x)" fails because the
  // class in front of the x takes no minus.
  static std::unique_ptr<TPatternMatcher> on =
      CreateRegexMatcher(u"\\A\\(\\?[a-wyzA-Z]*+x[-a-wyzA-Z]*+\\)", false, false, false);
  TPatternMatcher& matcher = Off ? *off : *on;
  TKVEditorDataUnicodeString subject(Regex);
  const bool found = matcher.FindInData(&subject);
  // The matchers outlive this call but the subject does not, so the matcher is cleared before the
  // subject goes.
  matcher.Clear();
  return found;
}

// One run of Generate's scan over the code.
class TCodeScan {
 public:
  // Copies the code and holds the rest by reference or pointer, so those objects must outlive the
  // scan. The explanation trees are read together with Action, the untouched one; literals, modes
  // and split settings come from Work, whose regex may have gained anchors.
  TCodeScan(const TVantoriqueFunction& Function, const TVantoAction& Action, const TVantoAction& Work,
            const TRegexTreeFlavored& Tree, const TVantoriqueTree* RegexExplanation,
            const TVantoriqueTreeReplace* ReplaceExplanation)
      : F(Function),
        T(*Function.Template),
        Action(Action),
        Work(Work),
        Tree(Tree),
        RegexExplanation(RegexExplanation),
        ReplaceExplanation(ReplaceExplanation),
        Code(Function.Code) {}

  void Run();
  // Puts the literals at their places: the regex literal first when it goes
  // before the replacement literal or alone, else the replacement literal
  // first; each insertion moves the other place.
  void InsertLiterals(const std::u16string& Regex, const std::u16string& Replace);

  const TVantoriqueFunction& F;
  const TVantoriqueLanguage& T;
  const TVantoAction& Action;
  const TVantoAction& Work;
  const TRegexTreeFlavored& Tree;
  const TVantoriqueTree* RegexExplanation;
  const TVantoriqueTreeReplace* ReplaceExplanation;
  std::u16string Code;

 private:
  struct TRegion {
    int32_t Start, End, Depth;  // an inserted mode text, [Start, End)
  };

  int32_t Size() const { return static_cast<int32_t>(Code.size()); }
  void Delete(int32_t From, int32_t Count);
  void Insert(int32_t At, const std::u16string& Text);
  // Q and P are the positions of the two percent signs, and both go: "%REGEX%" at Q = 4 has P =
  // 10, so 7 units are deleted.
  void Replace(int32_t Q, int32_t P, const std::u16string& Text) {
    Delete(Q, P - Q + 1);
    Insert(Q, Text);
  }
  int32_t Handle(int32_t Q, int32_t P, const std::u16string& Name);
  int32_t HandleMarker(int32_t Q, int32_t P, const std::u16string& Name);
  int32_t HandleMode(int32_t Q, int32_t P, const std::u16string& Name);
  int32_t DeleteEmpty(int32_t Q, int32_t P);
  int32_t DepthAt(int32_t P);
  std::optional<std::u16string> ModeValue(const std::u16string& Name) const;
  bool Condition(const std::u16string& Name) const;
  std::u16string TreeComment(const TVantoriqueTreeBase* Tree, bool XML) const;
  std::u16string TreeString(bool Regex) const;
  void InsertLaidOut(int32_t X, const std::u16string& S);

  // The kept positions; -1 for none.
  int32_t RegexPos = -1, ReplacePos = -1, SectionEnd = -1, BlockEnd = -1;
  // Delete and Insert move the kept positions through this list; a new one has to be added here or
  // it goes stale at the next edit.
  std::array<int32_t*, 4> Kept() { return {&RegexPos, &ReplacePos, &SectionEnd, &BlockEnd}; }
  bool Removing = false;
  // The name of the opening marker that ends the removal; it has a meaning only while Removing is
  // set.
  std::u16string AwaitedOpening;
  std::vector<TRegion> Regions;
  int32_t ModeInserts = 0;
  size_t ModeUnits = 0;
};

// Positions and regions follow the code. A position inside the deleted stretch falls back to its
// start: with From 10 and Count 5, 12 becomes 10, 20 becomes 15, and 10 stays.
void TCodeScan::Delete(int32_t From, int32_t Count) {
  if (Count <= 0) return;
  Code.erase(static_cast<size_t>(From), static_cast<size_t>(Count));
  auto move = [From, Count](int32_t& Pos) {
    if (Pos > From) Pos = std::max(From, Pos - Count);
  };
  for (int32_t* pos : Kept())
    if (*pos >= 0) move(*pos);
  for (TRegion& r : Regions) {
    move(r.Start);
    move(r.End);
  }
}

// A position equal to At moves behind the new text. BlockEnd relies on this: a mode text put
// exactly at the end of its list leaves BlockEnd after it, so the list's closing text lands behind
// it. A region that starts at At moves as a whole and does not take the new text in.
void TCodeScan::Insert(int32_t At, const std::u16string& Text) {
  if (Text.empty()) return;
  Code.insert(static_cast<size_t>(At), Text);
  const auto n = static_cast<int32_t>(Text.size());
  for (int32_t* pos : Kept())
    if (*pos >= At) *pos += n;
  for (TRegion& r : Regions) {
    if (r.Start >= At) r.Start += n;
    if (r.End >= At) r.End += n;
  }
}

int32_t TCodeScan::DepthAt(int32_t P) {
  // The scan moves left, so a region that starts right of P cannot be met again, and an empty one
  // holds no placeholder. Dropping them keeps the list short.
  std::erase_if(Regions, [P](const TRegion& R) { return R.Start > P || R.End <= R.Start; });
  int32_t depth = 0;
  // Regions of nested texts overlap; the deepest one that holds P counts.
  for (const TRegion& r : Regions)
    if (r.Start <= P && P < r.End) depth = std::max(depth, r.Depth);
  return depth;
}

// Moves p left to a percent sign, then q over letters and digits to the sign that opens the name.
// Working from the end, an edit does not shift the code left of it, so the places still to be
// visited need no adjusting.
void TCodeScan::Run() {
  int32_t p = Size() - 1;
  while (p >= 0) {
    while (p >= 0 && Code[static_cast<size_t>(p)] != u'%') --p;
    if (p < 0) break;
    int32_t q = p - 1;
    while (q >= 0 && IsAsciiAlnum(Code[static_cast<size_t>(q)])) --q;
    // A lone percent sign, as in "up 50% of", stays in the code. The unit at q is no percent sign
    // either, so the scan can step over it too.
    if (q < 0 || Code[static_cast<size_t>(q)] != u'%') {
      p = q - 1;
      continue;
    }
    // Upper case makes names match in any letter case: "%regex%" works like "%REGEX%".
    const std::u16string name = UnicodeUpperCase(std::u16string_view(Code).substr(static_cast<size_t>(q) + 1,
                                                                                   static_cast<size_t>(p - q - 1)));
    // In a section to be dropped only its own opening marker counts; other placeholders go with
    // the section and are not expanded. The code does not change meanwhile, so SectionEnd still
    // points at the last sign of the end marker and the deletion covers both markers. If no
    // opening turns up, the text stays.
    if (Removing) {
      if (name == AwaitedOpening) {
        Delete(q, SectionEnd - q + 1);
        SectionEnd = -1;
        Removing = false;
      }
      p = q - 1;
      continue;
    }
    p = Handle(q, p, name);
  }
}

// Answers where the scan goes on.
int32_t TCodeScan::Handle(int32_t Q, int32_t P, const std::u16string& Name) {
  // Only the place is noted, because InsertLaidOut needs the finished line around it: its
  // indentation and what follows. Of several placeholders with the same name the leftmost gets the
  // literal, as later finds overwrite the position.
  if (Name == u"REGEX" || Name == u"REPLACEMENT") {
    Delete(Q, P - Q + 1);
    (Name == u"REGEX" ? RegexPos : ReplacePos) = Q;
    return Q - 1;
  }
  // Exactly one digit from 1 to 4, so "%PARAM12%" is no parameter. Param turns the digit into an
  // index into the template's parameters, and an index outside them gives an empty text.
  if (Name.size() == 6 && Name.starts_with(u"PARAM") && Name[5] >= u'1' && Name[5] <= u'4') {
    const int32_t index = F.Param[Name[5] - u'1'];
    const bool has = index >= 0 && index < static_cast<int32_t>(T.Params.size());
    Replace(Q, P, has ? T.Params[static_cast<size_t>(index)].second->Value : std::u16string());
    // Going on left of the value keeps a percent sign inside it plain text.
    return Q - 1;
  }
  // An unset text means the name is none of these; a set but empty one still replaces the
  // placeholder, without taking its line away as DeleteEmpty may.
  std::optional<std::u16string> text;
  if (Name == u"SPLITLIMIT")
    text = HasSplitLimit(Work) ? Utf8ToUtf16(std::to_string(Work.SplitLimit)) : std::u16string();
  else if (Name == u"GROUPCOUNT")
    text = Utf8ToUtf16(std::to_string(Tree.GroupCount));
  else if (Name == u"GROUPCOUNTPLUS1")
    text = Utf8ToUtf16(std::to_string(Tree.GroupCount + 1));
  else if (Name == u"REGEXTREECOMMENT" || Name == u"REGEXTREECOMMENTXML")
    text = TreeComment(RegexExplanation, Name.ends_with(u"XML"));
  else if (Name == u"REPLACETREECOMMENT" || Name == u"REPLACETREECOMMENTXML")
    text = TreeComment(ReplaceExplanation, Name.ends_with(u"XML"));
  else if (Name == u"REGEXTREESTRING" || Name == u"REPLACETREESTRING")
    text = TreeString(Name == u"REGEXTREESTRING");
  if (text) {
    Replace(Q, P, *text);
    return Q - 1;
  }
  if (Name == u"ENDMODELIST") {
    Delete(Q, P - Q + 1);
    BlockEnd = Q;
    return Q - 1;
  }
  if (Name == u"BEGINMODELIST") {
    Delete(Q, P - Q + 1);
    // BlockEnd has moved with what was put into the list. If it still lies right of Q, something
    // stands between the markers and is wrapped; if not, or if there was no ENDMODELIST, the text
    // for an empty list is used.
    if (BlockEnd > Q) {
      Insert(BlockEnd, T.OptListEnd);
      Insert(Q, T.OptListBegin);
    } else {
      Insert(Q, T.OptListBlank);
    }
    BlockEnd = -1;
    return Q - 1;
  }
  if (Name == u"MODELIST" || IsModeName(Name)) return HandleMode(Q, P, Name);
  return HandleMarker(Q, P, Name);
}

// The section markers; any other name stays as it is.
int32_t TCodeScan::HandleMarker(int32_t Q, int32_t P, const std::u16string& Name) {
  // The scan meets the end marker first, so the whole section is decided here. An IF section stays
  // when its condition holds, an UNLESS section when it does not. A kept section loses its end
  // marker now and its opening marker when the scan gets there; a dropped one is left complete for
  // Run to delete.
  for (const std::u16string_view prefix : {u"ENDIF", u"ENDUNLESS"}) {
    if (!Name.starts_with(prefix) || !IsConditionName(std::u16string_view(Name).substr(prefix.size()))) continue;
    const std::u16string condition = Name.substr(prefix.size());
    const bool keep = Condition(condition) == (prefix == u"ENDIF");
    if (keep) {
      Delete(Q, P - Q + 1);
    } else {
      SectionEnd = P;
      Removing = true;
      // Cuts off "END": after "ENDUNLESSDOTALL" the scan waits for "UNLESSDOTALL".
      AwaitedOpening = std::u16string(prefix.substr(3)) + condition;
    }
    return Q - 1;
  }
  for (const std::u16string_view prefix : {u"IF", u"UNLESS"})
    if (Name.starts_with(prefix) && IsConditionName(std::u16string_view(Name).substr(prefix.size()))) {
      Delete(Q, P - Q + 1);
      return Q - 1;
    }
  return Q - 1;
}

int32_t TCodeScan::HandleMode(int32_t Q, int32_t P, const std::u16string& Name) {
  const bool list = Name == u"MODELIST";
  // Measured before the code changes. The template's own code has depth 0 and a text inserted
  // there depth 1; a placeholder inside a text of depth 8 stays as it is.
  const int32_t depth = DepthAt(P);
  if (depth >= kModeDepthLimit || ModeInserts >= kModeInsertLimit) return Q - 1;
  const std::u16string value = list ? F.BuildModeList(Work) : ModeValue(Name).value_or(std::u16string());
  if (value.empty()) return DeleteEmpty(Q, P) - 1;
  if (ModeUnits + value.size() > kModeInsertUnits) return Q - 1;
  ModeUnits += value.size();
  Delete(Q, P - Q + 1);
  // The list's later items are already in place, so the delimiter goes between them and this text:
  // with a comma, "s" becomes ",s" and then "i,s". When Q equals BlockEnd nothing follows in the
  // list and no delimiter is needed. A MODELIST value brings its own.
  if (!list && BlockEnd >= 0 && Q < BlockEnd) Insert(Q, T.OptListDelimit);
  Insert(Q, value);
  Regions.push_back({Q, Q + static_cast<int32_t>(value.size()), depth + 1});
  ++ModeInserts;
  // Goes on at the last unit of the new text, so that its own placeholders are found.
  return Q + static_cast<int32_t>(value.size()) - 1;
}

// A placeholder without a value goes; when it stood alone on its line (but
// for spaces and tabs), the line goes with it. Answers where the deletion
// started.
int32_t TCodeScan::DeleteEmpty(int32_t Q, int32_t P) {
  // The break before the line goes and the one after it stays. In "a\r\n  %DOTALL%\r\nb" Q is 5
  // and P is 12; from moves back to 1, 12 units are deleted and "a\r\nb" remains.
  int32_t from = Q;
  const int32_t to = P + 1;
  if (to < Size() && IsBreak(Code[static_cast<size_t>(to)])) {
    int32_t s = Q - 1;
    while (s >= 0 && IsBlank(Code[static_cast<size_t>(s)])) --s;
    if (s < 0) {
      from = 0;
    } else if (IsBreak(Code[static_cast<size_t>(s)])) {
      from = s;
      if (Code[static_cast<size_t>(s)] == u'\n' && s > 0 && Code[static_cast<size_t>(s) - 1] == u'\r') from = s - 1;
    }
  }
  Delete(from, to - from);
  return from;
}

// Gives no value for a name that is no mode, and an empty one for a choice beyond the template's
// texts. Unlike in BuildModeList, the two split modes count here whatever the purpose is.
std::optional<std::u16string> TCodeScan::ModeValue(const std::u16string& Name) const {
  const TRegexOptionsFlavored& o = *Work.Options;
  if (Name == u"FLAVORCHOICE")
    return o.FlavorChoice < kFlavorChoiceTextCount ? T.FlavorChoice[o.FlavorChoice] : std::u16string();
  if (Name == u"LINEBREAK")
    return o.MultiLineBreaks < kLineBreakTextCount ? T.LineBreak[o.MultiLineBreaks] : std::u16string();
  struct TModeState {
    const char16_t* Name;
    TTemplateMode Mode;
    bool On;
  };
  const TModeState states[] = {
      {u"CASELESS", tmCaseless, o.CaseInsensitive},
      {u"FREESPACING", tmFreeSpacing, o.FreeSpacing},
      {u"DOTALL", tmDotAll, o.DotAll},
      {u"MULTILINE", tmMultiLine, o.MultiLine},
      {u"EXPLICITCAPTURE", tmExplicitCapture, o.ExplicitCapture},
      {u"NAMEDDUPLICATE", tmNamedDuplicate, o.NamedDuplicates},
      {u"UNGREEDY", tmUnGreedy, o.Ungreedy},
      {u"SKIPZEROLENGTH", tmSkipZeroLength, o.SkipZeroLength},
      {u"SPLITCAPTURE", tmSplitCapture, Work.SplitCapture},
      {u"SPLITEMPTY", tmSplitEmpty, Work.SplitEmpty},
  };
  for (const TModeState& s : states)
    if (Name == s.Name) return T.ModeText(s.Mode, s.On);
  return std::nullopt;
}

bool TCodeScan::Condition(const std::u16string& Name) const {
  // A list without modes still yields OptListBlank, so the condition can hold with no mode in the
  // list.
  if (Name == u"MODELIST") return !F.BuildModeList(Work).empty();
  if (Name == u"SPLITLIMIT") return HasSplitLimit(Work);
  if (Name == u"SPLITNOLIMIT") return !HasSplitLimit(Work);
  return !ModeValue(Name).value_or(std::u16string()).empty();
}

// Every line break of Text becomes CR LF followed by Prefix, read as a
// replacement text, and Prefix goes before the first line.
std::u16string PrefixLines(const std::u16string& Text, const std::u16string& Prefix) {
  std::unique_ptr<TKVEditorDataBuffered> buffer = TKVEditorDataBuffered::CreateFromString(Text, encUtf16le);
  // \R takes CR LF as one break, so such a line end gets a single prefix. "a\nb" with the prefix
  // "// " becomes "// a\r\n// b".
  RegexSearchReplaceFile(buffer.get(), buffer.get(), u"\\R", kCRLF + Prefix, false, false, false);
  return Prefix + buffer->GetAllText();
}

std::u16string TCodeScan::TreeComment(const TVantoriqueTreeBase* Explanation, bool XML) const {
  if (!Explanation || !Explanation->Root) return {};
  std::u16string text = Explanation->Export(false, u"", Action, nullptr, tefPlainText)->GetAllText();
  // A closing line break would otherwise give an empty comment line at the end.
  if (text.ends_with(kCRLF)) text.resize(text.size() - 2);
  if (XML) {
    // Escaping comes before the template's comment texts are added, since those may be markup and
    // have to stay as written.
    text = TVantoriqueFunction::EscapeXML(text);
    if (!T.CommentXMLLine.empty()) text = PrefixLines(text, T.CommentXMLLine);
    if (!T.CommentXMLBegin.empty()) text = T.CommentXMLBegin + kCRLF + text;
    if (!T.CommentXMLEnd.empty()) text += kCRLF + T.CommentXMLEnd;
    return text;
  }
  if (!T.Comment.empty()) return PrefixLines(text, T.Comment);
  return T.CommentStart + kCRLF + text + kCRLF + T.CommentStop;
}

std::u16string TCodeScan::TreeString(bool Regex) const {
  std::u16string literal = Regex ? Work.GetRegexAsString(T.StringStyle) : Work.GetReplaceAsString(T.StringStyle);
  const TVantoriqueTreeBase* tree = Regex ? static_cast<const TVantoriqueTreeBase*>(RegexExplanation)
                                          : static_cast<const TVantoriqueTreeBase*>(ReplaceExplanation);
  // Action decides and not Work: an empty regex gets no explanation even when Work's copy has
  // gained anchors.
  if (!tree || (Regex ? Action.Regex : Action.Replace).empty()) return literal;
  if (T.Comment.empty())
    tree->AsComment(literal, Action, T.StringStyle, T.CommentStart, T.CommentStop);
  else
    tree->AsComment(literal, Action, T.StringStyle, T.Comment, u"");
  return literal;
}

// A literal of several lines starts on a line of its own, one tab deeper
// than the line it was placed on; what followed it moves to a line of its
// own at the same depth.
void TCodeScan::InsertLaidOut(int32_t X, const std::u16string& S) {
  size_t kept = S.size();
  while (kept > 0 && IsBreak(S[kept - 1])) --kept;
  const std::u16string body = S.substr(0, kept);
  // Line breaks at the very end do not make a literal one of several lines; it then goes in
  // unchanged, with them. In the layout below they are dropped.
  if (body.find_first_of(u"\r\n") == std::u16string::npos) {
    Insert(X, S);
    return;
  }
  const bool basic = T.StringStyle == ssBasic;
  // The indentation is read before anything is inserted: a line that starts with two spaces gives
  // a prefix of two spaces and a tab.
  int32_t lineStart = X;
  while (lineStart > 0 && !IsBreak(Code[static_cast<size_t>(lineStart) - 1])) --lineStart;
  int32_t indentEnd = lineStart;
  while (indentEnd < X && IsBlank(Code[static_cast<size_t>(indentEnd)])) ++indentEnd;
  const std::u16string prefix = Code.substr(static_cast<size_t>(lineStart), static_cast<size_t>(indentEnd - lineStart)) + u"\t";
  // A continuation mark before a new line break, in Basic.
  auto breakAt = [&](int32_t At) {
    std::u16string text;
    // Basic takes the underscore as a continuation only after a blank, so one is added where none
    // stands.
    if (basic) text = (At > 0 && IsBlank(Code[static_cast<size_t>(At) - 1]) ? u"_" : u" _");
    return text + kCRLF;
  };

  int32_t y = X;
  auto skip = [&](bool Comma) {
    while (y < Size() && (IsBlank(Code[static_cast<size_t>(y)]) || Code[static_cast<size_t>(y)] == u')' ||
                          Code[static_cast<size_t>(y)] == u';'))
      ++y;
    if (Comma && y < Size() && Code[static_cast<size_t>(y)] == u',') ++y;
  };
  // Closing brackets, semicolons and one comma stay on the literal's last line. With the literal
  // placed between "f(" and ", b);", y passes the comma and the blank, and "b);" starts the new
  // line.
  skip(true);
  skip(false);
  // The right-hand place is handled first: y is never left of X, so X stays valid for the literal
  // itself.
  if (y < Size() && !IsBreak(Code[static_cast<size_t>(y)])) Insert(y, breakAt(y) + prefix);

  // The lines of the literal, each with the line breaks that follow it.
  std::u16string lines;
  size_t i = 0;
  // Breaks in a row stay with the line before them, so empty lines between get no indentation.
  while (i < body.size()) {
    size_t end = i;
    while (end < body.size() && !IsBreak(body[end])) ++end;
    while (end < body.size() && IsBreak(body[end])) ++end;
    lines += prefix + body.substr(i, end - i);
    i = end;
  }
  Insert(X, breakAt(X) + lines);
}

void TCodeScan::InsertLiterals(const std::u16string& Regex, const std::u16string& Replace) {
  const TStringStyle style = T.StringStyle;
  const bool freeSpacing = Work.Options->FreeSpacing && !T.FreeSpacingOn.empty();
  // The listed styles are laid out whatever the regex is. For the others the regex has to be
  // free-spacing, where added line breaks and tabs do not change what it matches: the mode is on
  // and no leading "(?-x)" turns it off, or it is not on and a leading "(?x)" turns it on.
  const bool regexLaidOut = style == ssC || style == ssCWide || style == ssDelphi || style == ssJava ||
                            style == ssJavaScriptString || style == ssR ||
                            (freeSpacing ? !StartsWithFreeSpacingGroup(Work.Regex, true)
                                         : StartsWithFreeSpacingGroup(Work.Regex, false));
  const bool replaceLaidOut = style == ssC || style == ssCWide || style == ssDelphi || style == ssJava;
  auto regex = [&] {
    // Without its placeholder in the code the literal is left out.
    if (RegexPos < 0) return;
    if (regexLaidOut)
      InsertLaidOut(RegexPos, Regex);
    else
      Insert(RegexPos, Regex);
  };
  auto replace = [&] {
    if (ReplacePos < 0) return;
    if (replaceLaidOut)
      InsertLaidOut(ReplacePos, Replace);
    else
      Insert(ReplacePos, Replace);
  };
  if (RegexPos >= 0 && (ReplacePos < 0 || RegexPos < ReplacePos)) {
    regex();
    replace();
  } else {
    replace();
    regex();
  }
}

}  // namespace

// Generate passes the working copy, so the literal includes what AdjustRegex added.
std::u16string TVantoriqueFunction::RegexLiteral(const TVantoAction& Action) const {
  return Action.GetRegexAsString(Template->StringStyle);
}

std::u16string TVantoriqueFunction::ReplaceLiteral(const TVantoAction& Action) const {
  return Action.GetReplaceAsString(Template->StringStyle);
}

namespace {

// The action's shared regex writer is borrowed: its two events point at the
// working copy meanwhile, and it is given back with its events and no
// output, also when something fails.
class TBorrowedWriter {
 public:
  TBorrowedWriter(TRegexGenerator& Writer, TVantoAction& Work)
      : writer_(Writer), dotAll_(Writer.OnDotAll), multiLine_(Writer.OnMultiLine) {
    // A mode the writer reports lands in the working copy, where AdjustRegex compares it for the
    // modifiers and the scan reads it for the mode texts.
    Writer.OnDotAll = [&Work](bool Value) { Work.Options->DotAll = Value; };
    Writer.OnMultiLine = [&Work](bool Value) { Work.Options->MultiLine = Value; };
  }
  ~TBorrowedWriter() {
    // The temporary events refer to the working copy, which Generate frees at its end; left in
    // place they would dangle.
    writer_.OnDotAll = std::move(dotAll_);
    writer_.OnMultiLine = std::move(multiLine_);
    writer_.Clear();
  }
  TBorrowedWriter(const TBorrowedWriter&) = delete;
  TBorrowedWriter& operator=(const TBorrowedWriter&) = delete;

 private:
  TRegexGenerator& writer_;
  std::function<void(bool)> dotAll_;
  std::function<void(bool)> multiLine_;
};

// Anchors and mode modifiers the function asks for, written into the working
// copy's regex; what the flavor cannot write becomes a warning.
void AdjustRegex(const TVantoriqueFunction& F, TVantoAction& Work, const TRegexTreeFlavored& Tree,
                 std::vector<std::u16string>& Warnings) {
  // The writer only reads the tree.
  TRegexGenerator& writer = Work.RegexGenerator(const_cast<TRegexTreeFlavored*>(&Tree), nullptr);
  TBorrowedWriter borrowed(writer, Work);
  // An alternation binds more loosely than an anchor. With \A and \z, "a|b" has to become
  // "\A(?:a|b)\z", since "\Aa|b\z" would tie a to the start and b to the end. One group serves
  // both anchors.
  const bool alternation = Tree.TopAlternation;
  bool groupOpened = false, appendEnd = false;
  if (F.AnchorBegin && !Tree.StartsWithAnchor()) {
    // For an alternation the group must be writable too; otherwise this anchor is not written at
    // all and the warning is given.
    if (writer.CanWriteAnchorStart() && (!alternation || writer.CanWriteNonCapturingGroup())) {
      writer.WriteAnchorStart();
      if (alternation) {
        writer.WriteNonCapturingGroup();
        groupOpened = true;
      }
    } else {
      Warnings.push_back(kWarnNoAnchorStart);
    }
  }
  if (F.AnchorEnd && !Tree.EndsWithAnchor()) {
    if (writer.CanWriteSubjectEnd() && (!alternation || writer.CanWriteNonCapturingGroup())) {
      if (alternation && !groupOpened) {
        writer.WriteNonCapturingGroup();
        groupOpened = true;
      }
      // The writer appends, so the end anchor can only be noted until the regex text and the
      // group's end are written.
      appendEnd = true;
    } else {
      Warnings.push_back(kWarnNoAnchorEnd);
    }
  }
  if (!Work.Regex.empty()) writer.Output->AppendString(Work.Regex);
  if (groupOpened) writer.WriteGroupClose();
  if (appendEnd) writer.WriteSubjectEnd();
  // Comes after the anchors, because writing them may have changed the working copy's modes
  // through the events. Modes equal to the flavor's defaults need no modifiers.
  if (F.Modifiers) {
    TRegexOptionsFlavored defaults;
    defaults.SetFlavorDefaults(Work.Flavor.RegexFlavor);
    if (!defaults.Equals(*Work.Options)) {
      TRegexOptionsFlavored wanted;
      wanted.Assign(*Work.Options);
      if (writer.CanApplyModeModifiers(defaults, wanted, true, false))
        writer.ApplyModeModifiers(defaults, wanted, true, false);
      else
        Warnings.push_back(kWarnNoModifiers);
    }
  }
  Work.Regex = writer.Output->GetAllText();
}

}  // namespace

// Works on a clone, so Action keeps its regex and modes. AdjustRegex has to run before the scan,
// which reads the clone's modes, and the literals are taken after both. The clone sits in a
// member, so one function can do only one run at a time.
std::u16string TVantoriqueFunction::Generate(const TVantoAction& Action, const TRegexTreeFlavored& RegexTree,
                                             const TVantoriqueTree* RegexExplanation,
                                             const TVantoriqueTreeReplace* ReplaceExplanation) const {
  // Frees the clone on return and on an exception. It is declared before the scan and so destroyed
  // after it, as the scan refers to the clone.
  struct TFreeWork {
    std::unique_ptr<TVantoAction>& Work;
    ~TFreeWork() { Work.reset(); }
  } freeWork{WorkAction};
  WorkAction = TVantoAction::Clone(Action);
  std::vector<std::u16string> warnings;
  if (Modifiers || AnchorBegin || AnchorEnd) AdjustRegex(*this, *WorkAction, RegexTree, warnings);

  TCodeScan scan(*this, Action, *WorkAction, RegexTree, RegexExplanation, ReplaceExplanation);
  scan.Run();
  scan.InsertLiterals(RegexLiteral(*WorkAction), ReplaceLiteral(*WorkAction));
  std::u16string code = std::move(scan.Code);

  // Added after the scan, so the warnings are not searched for placeholders and move no kept
  // position. Without a line comment, one block comment holds them together.
  if (!warnings.empty()) {
    const TVantoriqueLanguage& t = *Template;
    std::u16string head;
    if (!t.Comment.empty()) {
      for (const std::u16string& warning : warnings) head += t.Comment + warning + kCRLF;
    } else {
      head = t.CommentStart + kCRLF;
      for (const std::u16string& warning : warnings) head += warning + kCRLF;
      head += t.CommentStop + kCRLF;
    }
    code.insert(0, head);
  }
  return code;
}

// The order of the calls is the order of the modes in the generated list. The split modes join it
// only for a split, and a list that stays empty gives OptListBlank without the begin and end
// texts.
std::u16string TVantoriqueFunction::BuildModeList(const TVantoAction& Action) const {
  const TVantoriqueLanguage& t = *Template;
  const TRegexOptionsFlavored& o = *Action.Options;
  std::u16string list = o.FlavorChoice < kFlavorChoiceTextCount ? t.FlavorChoice[o.FlavorChoice] : std::u16string();
  AppendMode(t.ModeText(tmCaseless, o.CaseInsensitive), list);
  AppendMode(t.ModeText(tmFreeSpacing, o.FreeSpacing), list);
  AppendMode(t.ModeText(tmDotAll, o.DotAll), list);
  AppendMode(t.ModeText(tmMultiLine, o.MultiLine), list);
  if (o.MultiLineBreaks < kLineBreakTextCount) AppendMode(t.LineBreak[o.MultiLineBreaks], list);
  AppendMode(t.ModeText(tmExplicitCapture, o.ExplicitCapture), list);
  AppendMode(t.ModeText(tmNamedDuplicate, o.NamedDuplicates), list);
  AppendMode(t.ModeText(tmUnGreedy, o.Ungreedy), list);
  AppendMode(t.ModeText(tmSkipZeroLength, o.SkipZeroLength), list);
  if (Action.Purpose == rpSplit) {
    AppendMode(t.ModeText(tmSplitCapture, Action.SplitCapture), list);
    AppendMode(t.ModeText(tmSplitEmpty, Action.SplitEmpty), list);
  }
  return list.empty() ? t.OptListBlank : t.OptListBegin + list + t.OptListEnd;
}

// An empty text adds no delimiter either. With the delimiter "|" and OptListBreak set, "A" and "B"
// give "A|", a line break and "B".
void TVantoriqueFunction::AppendMode(const std::u16string& Text, std::u16string& List) const {
  if (Text.empty()) return;
  if (!List.empty()) {
    List += Template->OptListDelimit;
    if (Template->OptListBreak) List += kCRLF;
  }
  List += Text;
}

// One pass over the source, so the ampersand of an entity just written is not escaped again.
std::u16string TVantoriqueFunction::EscapeXML(const std::u16string& Text) {
  std::u16string out;
  out.reserve(Text.size());
  for (const char16_t c : Text) {
    switch (c) {
      case u'"': out += u"&quot;"; break;
      case u'&': out += u"&amp;"; break;
      case u'\'': out += u"&apos;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace vtq
