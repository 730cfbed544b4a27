/*
 * Renders a token graph as text by recursive descent, with every piece appended to one output
 * string. A list walk follows the Alternative links and puts "|" between them; for each
 * alternative it writes the head token, then hands the rest of the chain to a second walk along
 * the Next links. That walk returns to the list walk when it meets a token with alternatives of
 * its own. Both stop at a Next marked NextNotOwned. Conditions take a separate path because they
 * use the same two links for their branches.
 */
#include "pattern/pattern_dump.h"

#include "pattern/pattern_group.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// Compared with the depth on entry to List, so level 300 still prints and level 301 becomes "...".
// Callers append their closing parenthesis after List returns, so a cut dump stays balanced.
constexpr int kMaxDumpDepth = 300;

struct TDumper {
  std::string Out;

  void Put(const std::u16string& s) { Out += Utf16ToUtf8(s); }

  void Literal(char16_t c) {
    if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos) Out += '\\';
    Put(std::u16string(1, c));
  }

  // A count of exactly one returns before the suffixes, so Lazy or Possessive on such a token
  // leaves no trace. Otherwise the suffix follows the count: 0 to unbounded with Lazy gives "*?",
  // 2 to 5 with Possessive gives "{2,5}+".
  void Quantifier(const TPatternToken* t) {
    const int32_t lo = t->MinCount, hi = t->MaxCount;
    if (lo == 1 && hi == 1) return;
    if (lo == 0 && hi == kPatternUnbounded)
      Out += '*';
    else if (lo == 1 && hi == kPatternUnbounded)
      Out += '+';
    else if (lo == 0 && hi == 1)
      Out += '?';
    else if (lo == hi)
      Out += "{" + std::to_string(lo) + "}";
    else if (hi == kPatternUnbounded)
      Out += "{" + std::to_string(lo) + ",}";
    else
      Out += "{" + std::to_string(lo) + "," + std::to_string(hi) + "}";
    if (t->Lazy) Out += '?';
    if (t->Possessive) Out += '+';
  }

  // The order of the tests decides: ZeroWidth hides Atomic, and Atomic hides a capture.
  static const char* GroupOpening(const TPatternToken* t) {
    if (t->ZeroWidth) {
      if (t->Backward || t->LookbehindMax > 0) return t->Negative ? "(?<!" : "(?<=";
      return t->Negative ? "(?!" : "(?=";
    }
    if (t->Atomic) return "(?>";
    return t->CaptureGroup ? "(" : "(?:";
  }

  static std::string GroupNumber(const TPatternGroup* g) { return g ? std::to_string(g->Number) : "?"; }

  // The token itself, without its quantifier.
  void Body(const TPatternToken* t) {
    switch (t->Kind) {
      case tkChar:
        if (t->Negated) Out += "[^";
        Literal(t->Ch);
        if (t->Negated) Out += ']';
        return;
      case tkText:
        for (char16_t c : t->Text) Literal(c);
        return;
      case tkByte: Out += "\\x" + std::to_string(t->ByteChar); return;
      case tkAnyChar: Out += '.'; return;
      case tkCharClass:
      case tkByteClass:
      case tkCategory:
      case tkScript:
      case tkBlock: Out += t->Negated ? "[^...]" : "[...]"; return;
      case tkLineBreak: Out += "\\R"; return;
      case tkGrapheme: Out += "\\X"; return;
      case tkEmpty:
      case tkCaptureOpen:
      case tkNone: return;
      case tkFail: Out += "(?!)"; return;
      case tkSubjectEdge: Out += t->Backward ? "\\A" : "\\z"; return;
      case tkAnchor:
        // Line-break variants of an anchor share one notation, so graphs that differ only in the
        // variant dump alike.
        switch (t->AnchorKind) {
          case akLineStart: case akLineStartAny: case akLineStartCRLF: Out += '^'; return;
          case akLineEnd: case akLineEndAny: case akLineEndCRLF: Out += '$'; return;
          case akSubjectEndOrFinal: case akSubjectEndOrFinalAny: case akSubjectEndOrFinalCRLF: Out += "\\Z"; return;
          case akSearchStart: Out += "\\G"; return;
          case akPreviousMatchEnd: Out += "\\M"; return;
          case akNone: return;
        }
        return;
      case tkWordBoundary: {
        // Indexed by the numeric kind, so the entries must keep the order of the enum; a kind
        // above wbSetWordEnd prints nothing.
        static const char* const names[] = {"", "\\b", "\\B", "\\<", "\\>", "\\b'", "\\B'", "\\<'", "\\>'"};
        Out += names[t->WordBoundaryKind <= wbSetWordEnd ? t->WordBoundaryKind : 0];
        return;
      }
      case tkUnicodeBoundary: Out += "\\u" + std::to_string(t->UnicodeBoundaryKind); return;
      case tkBackref: Out += "\\" + GroupNumber(t->BackrefGroup); return;
      case tkPlaceholder: Out += "(?P)"; return;
      case tkCall: Out += "(?" + GroupNumber(t->CallGroup) + ")"; return;
      case tkGroupCondition:
      case tkRecursionCondition:
      case tkGroup: return;  // written by Token
    }
  }

  void Token(const TPatternToken* t, int depth) {
    if (t->Kind == tkGroup) {
      Out += GroupOpening(t);
      if (t->Child) List(t->Child, depth + 1);
      Out += ')';
    } else {
      // The quantifier is written after the closing parenthesis, so a capturing "a" with one or
      // more repeats prints "(a)+".
      const bool wrap = t->CaptureGroup != nullptr && !t->OpensCapture;
      if (wrap) Out += '(';
      Body(t);
      if (wrap) Out += ')';
    }
    Quantifier(t);
  }

  // A condition: its then-branch is the rest of its chain, its else-branch
  // its Alternative.
  void Condition(const TPatternToken* t, int depth) {
    Out += "(?(";
    Out += t->Kind == tkRecursionCondition ? "R" + GroupNumber(t->RecursionGroup) : GroupNumber(t->ConditionGroup);
    Out += ')';
    if (t->Next && !t->NextNotOwned) List(t->Next, depth + 1);
    Out += '|';
    if (t->Alternative) List(t->Alternative, depth + 1);
    Out += ')';
  }

  // The alternative list headed by t.
  void List(const TPatternToken* t, int depth) {
    if (depth > kMaxDumpDepth) {
      Out += "...";
      return;
    }
    // Must precede the loop, which would print the else-branch as a sibling alternative.
    if (t->IsCondition) {
      Condition(t, depth);
      return;
    }
    for (const TPatternToken* m = t; m; m = m->Alternative) {
      if (m != t) Out += '|';
      Token(m, depth);
      if (m->Next && !m->NextNotOwned) ChainOrList(m->Next, depth);
    }
  }

  // The rest of a chain after a token: tokens until one that heads an
  // alternative list, which is wrapped.
  void ChainOrList(const TPatternToken* t, int depth) {
    for (; t; t = t->NextNotOwned ? nullptr : t->Next) {
      if (t->IsCondition) {
        Condition(t, depth);
        return;
      }
      // For "a(b|c)", "b" heads a list here. The walk ends after it because List has already
      // printed what follows each alternative.
      if (t->Alternative) {
        Out += '(';
        List(t, depth + 1);
        Out += ')';
        return;
      }
      Token(t, depth);
    }
  }
};

}  // namespace

// A null chain gives an empty string.
std::string DumpTokens(const TPatternToken* chain) {
  TDumper d;
  if (chain) d.List(chain, 0);
  return d.Out;
}

}  // namespace vtq
