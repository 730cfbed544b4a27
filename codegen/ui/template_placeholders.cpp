/*
 * Finds the placeholders of template code with one compiled regex and colours them, either alone
 * in two colours or as an extra element read ahead of a scheme's own.
 */
#include "codegen/ui/template_placeholders.h"

#include "pattern/pattern_matcher.h"
#include "regex/regex_search.h"

namespace vtq {

// Longer names stand before their beginnings: with REGEX tried first, the atomic group would lock
// it in and %REGEXTREESTRING% would fail at the closing percent sign.
const char16_t kTemplatePlaceholderRegex[] =
    u"%(?>(?>REGEX|REPLACE)TREE(?>COMMENT(?:XML)?+|STRING)|REGEX|REPLACEMENT|PARAM[1234]|(?>BEGIN|END)?+MODELIST|"
    u"FLAVORCHOICE|CASELESS|FREESPACING|DOTALL|MULTILINE|EXPLICITCAPTURE|NAMEDDUPLICATE|UNGREEDY|SKIPZEROLENGTH|"
    u"LINEBREAK|SPLIT(?>LIMIT|CAPTURE|EMPTY)|GROUPCOUNT(?:PLUS1)?+|(?:END)?+(?>IF|UNLESS)(?>MODELIST|FLAVORCHOICE|"
    u"CASELESS|FREESPACING|DOTALL|MULTILINE|EXPLICITCAPTURE|NAMEDDUPLICATE|UNGREEDY|SKIPZEROLENGTH|LINEBREAK|"
    u"SPLIT(?:NO)?+LIMIT|SPLITCAPTURE|SPLITEMPTY))%";

TTemplatePlaceholderParser::TTemplatePlaceholderParser()
    : NormalColor(std::make_unique<TSyntaxColor>()),
      PlaceholderColor(std::make_unique<TSyntaxColor>()),
      Matcher(CreateRegexMatcher(kTemplatePlaceholderRegex, false, false, false)) {}

TTemplatePlaceholderParser::~TTemplatePlaceholderParser() = default;

TSyntaxColor* TTemplatePlaceholderParser::GetSyntaxColors(int32_t Index) {
  return Index == 1 ? PlaceholderColor.get() : NormalColor.get();
}

void TTemplatePlaceholderParser::ApplyColors(const TSyntaxColors& Scheme) {
  NormalColor->AssignColors(*Scheme.GetColors(0));
  PlaceholderColor->AssignColors(*Scheme.GetColors(kPlaceholderColorEntry));
}

// For a%REGEX%b from 0 the runs are (0, 0), (1, 1) and (0, 8).
void TTemplatePlaceholderParser::ParseRange(int32_t& From, int32_t& To, int32_t, int32_t, bool, bool) {
  SyntaxData->AdjustParseRange(From, To);
  if (From >= To) return;
  TSyntaxData& data = *SyntaxData;
  // The matcher must not keep the text after the pass.
  struct TClearOnExit {
    // Declared before the search, so that the return without a match clears the matcher too.
    TPatternMatcher& M;
    ~TClearOnExit() { M.Clear(); }
  } clear{*Matcher};
  if (!Matcher->FindInRange(Text->PosAt(From), Text->PosAt(To), From, To, Text, false, false)) return;
  if (Matcher->MatchStart.Offset > From) data.AddSyntax(0, From);
  while (true) {
    data.AddSyntax(1, Matcher->MatchStart.Offset);
    int32_t end = Matcher->MatchEnd.Offset;
    // In %REGEX%%REPLACEMENT% the second match starts at 7, where the first ends, so the run grows
    // to 20. When a gap ends the loop, the match already found opens the next run.
    bool more;
    while ((more = Matcher->FindNext()) && Matcher->MatchStart.Offset <= end) end = Matcher->MatchEnd.Offset;
    data.AddSyntax(0, end);
    if (!more) return;
  }
}

void TTemplateRAROParser::ReadElements(TCSCSFile& F, TCSCSSubSyntax& Sub) {
  // Must come before the inherited call, which appends the scheme's elements after this one.
  Sub.AddElement(u"Placeholders", kTemplatePlaceholderRegex, true, false, false, kPlaceholderColorEntry - 1, 0, false,
                 false, actNone, u"", u"", false, u"", u"", u"", u"", false, PairingGroups, NestingGroups, u"",
                 TPatternTokenEvent::Bind<&TTemplateRAROParser::ElementMatched>(this));
  TCSCSParser::ReadElements(F, Sub);
}

}  // namespace vtq
