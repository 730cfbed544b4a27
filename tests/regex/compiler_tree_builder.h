/*
 * Turns regex text into a token tree by recursive descent, with one cursor, P, shared by the
 * methods. Build clears the tree and starts Sequence, which dispatches on the next character;
 * groups and classes recurse, and their contents become children of the opening token.
 * Quantifiers, alternation bars and range dashes are not parents but siblings placed between the
 * tokens they concern, so Literal, Quantifier and ClassChar look back at the last sibling. A
 * token's end is taken from P when it is added, so its characters must be consumed first, and
 * tokens with a body get their end corrected once the body is read.
 */
#pragma once
// Builds the parse tree of a small regex syntax by hand, in the shapes the
// regex parser gives its tokens, so that the compiler can be tested on its
// own: literals (merged into runs, the last character split off before a
// quantifier), classes with ranges, negation, subtraction "-[...]",
// intersection "&&[...]" and POSIX names, the escapes \d \w \s (and upper
// case), \b \B \A \z \Z, \xHH, \n \r \t, \1..\9, \k<name>, \g<n>, \g<name>,
// \p{name}; groups ( (?: (?= (?! (?<= (?<! (?> (?<name> (?i) (?i: ;
// conditions (?(n)...) and (?(?=...)...); calls (?n) (?-n) (?+n) (?R)
// (?&name); quantifiers * + ? {n} {n,} {n,m} with lazy and possessive
// suffixes; alternation; . ^ $.
//
// Positions are byte offsets in a UTF-16 buffer (two per character).
#include <string>
#include <vector>

#include "regex/regex_tree.h"
#include "regex_tree_test_util.h"

namespace vtq::testing {

// Holds the tree and the text by reference, so both must outlive the builder. Neither P nor
// GroupCount is rewound, so one builder serves for one Build.
class CompilerTreeBuilder {
 public:
  CompilerTreeBuilder(TRegexTree& tree, const std::u16string& text) : Tree(tree), S(text) {}

  void Build() {
    Tree.Clear();
    Sequence(nullptr);
  }

 private:
  TRegexTree& Tree;
  const std::u16string& S;
  size_t P = 0;
  int32_t GroupCount = 0;

  static int32_t Off(size_t i) { return int32_t(i * 2); }
  bool More() const { return P < S.size(); }
  // Gives 0 past the end, which lets callers look ahead without a bounds check.
  char16_t Peek(size_t k = 0) const { return P + k < S.size() ? S[P + k] : 0; }
  // Moves P only on a full match; a text that ends inside lit does not match. P must not be beyond
  // the end of S, where compare throws.
  bool Take(const std::u16string& lit) {
    if (S.compare(P, lit.size(), lit) != 0) return false;
    P += lit.size();
    return true;
  }

  TRegexTreeToken* Add(TRegexTreeToken* parent, uint8_t type, TRegexAspect aspect, size_t start) {
    return Append(Tree, parent, type, aspect, Off(start), Off(P));
  }

  // The last child of parent (or the last top-level token).
  TRegexTreeToken* LastOf(TRegexTreeToken* parent) const {
    // Null when this level has no token yet, which callers have to test for.
    TRegexTreeToken* t = parent ? parent->FirstChild.get() : Tree.Root.get();
    while (t && t->Next) t = t->Next.get();
    return t;
  }

  // Without a digit at P this returns 0 and consumes nothing.
  int32_t Number() {
    int32_t n = 0;
    while (Peek() >= u'0' && Peek() <= u'9') n = n * 10 + (S[P++] - u'0');
    return n;
  }
  std::u16string Name(char16_t close) {
    const size_t from = P;
    while (More() && Peek() != close) ++P;
    std::u16string n = S.substr(from, P - from);
    ++P;  // the closing delimiter
    return n;
  }

  // Stops in front of a closing parenthesis without consuming it, because Close measures and takes
  // it.
  void Sequence(TRegexTreeToken* parent) {
    while (More() && Peek() != u')') {
      const size_t start = P;
      const char16_t c = S[P];
      // Alternatives are not nested: the bar is a token among its siblings, and the enclosing
      // token, or the tree at top level, is flagged.
      if (c == u'|') {
        ++P;
        if (parent)
          parent->HasAlternation = true;
        else
          Tree.TopAlternation = true;
        Add(parent, rttToken, {1, 7}, start);
      } else if (c == u'(') {
        GroupOpen(parent);
      } else if (c == u'[') {
        ++P;
        Class(parent, start, {4, 0});
      } else if (c == u'\\') {
        Escape(parent, false);
      } else if (c == u'.') {
        ++P;
        Add(parent, rttToken, {1, 0}, start);
      } else if (c == u'^') {
        ++P;
        Add(parent, rttToken, {5, 0}, start);
      } else if (c == u'$') {
        ++P;
        // A brace opens a quantifier only if a digit follows, so "a{b" stays literal text.
        Add(parent, rttToken, {5, 1}, start);
      } else if (c == u'*' || c == u'+' || c == u'?' || (c == u'{' && Peek(1) >= u'0' && Peek(1) <= u'9')) {
        Quantifier(parent);
      } else {
        ++P;
        Literal(parent, start);
      }
    }
  }

  void Literal(TRegexTreeToken* parent, size_t start) {
    TRegexTreeToken* last = LastOf(parent);
    // Extends the previous literal only if it ends exactly where this character starts. After a
    // quantifier the last sibling is the quantifier's token, so a new run begins: "ab*cd" gives
    // "a", "b", the quantifier and "cd".
    if (last && last->TokenType == rttLiteral && last->EndPos == Off(start)) {
      last->EndPos = Off(P);
      last->Text = S.substr(last->StartPos / 2, P - last->StartPos / 2);
      return;
    }
    TRegexTreeToken* t = Add(parent, rttLiteral, {0, 0}, start);
    t->Text = S.substr(start, P - start);
  }

  void Quantifier(TRegexTreeToken* parent) {
    const size_t start = P;
    TRegexTreeToken* target = LastOf(parent);
    // For "abc+" the run at 0..6 shrinks to "ab" at 0..4, "c" is added at 4..6, and the quantifier
    // follows at 6..8.
    if (target && target->TokenType == rttLiteral && target->Text.size() > 1) {
      // Only the last character of a literal run is repeated.
      const int32_t end = target->EndPos;
      target->EndPos -= 2;
      target->Text.pop_back();
      TRegexTreeToken* split = Append(Tree, parent, rttLiteral, {0, 0}, end - 2, end);
      split->Text = S.substr((end - 2) / 2, 1);
    }
    // The index records which form was written, and a max of -1 means no upper limit. "{2,}" gives
    // index 5 with 2 and -1, "{2}" gives index 4 with 2 and 2, "{2,5}" gives index 3 with 2 and 5.
    int index, min, max;
    const char16_t c = S[P++];
    if (c == u'*') {
      index = 0, min = 0, max = -1;
    } else if (c == u'+') {
      index = 1, min = 1, max = -1;
    } else if (c == u'?') {
      index = 2, min = 0, max = 1;
    } else {
      min = Number();
      if (Take(u",")) {
        if (Peek() == u'}') {
          index = 5, max = -1;
        } else {
          index = 3, max = Number();
        }
      } else {
        index = 4, max = min;
      }
      Take(u"}");
    }
    TRegexTreeToken* q = Add(parent, rttToken, {3, uint8_t(index)}, start);
    q->RepeatMin = min;
    q->RepeatMax = max;
    // The lazy or possessive mark is a token of its own after the quantifier, with its own span.
    const size_t suffix = P;
    if (Take(u"?"))
      Add(parent, rttToken, {3, 13}, suffix);
    else if (Take(u"+"))
      Add(parent, rttToken, {3, 14}, suffix);
  }

  TRegexTreeToken* Open(TRegexTreeToken* parent, size_t start, uint8_t index) {
    TRegexTreeToken* g = Add(parent, rttToken, {6, index}, start);
    // Counted in bytes like the positions: "(?:" is three characters, so 6.
    g->OpenLength = int32_t(P - start) * 2;
    return g;
  }
  // Reads the body as children of g, then moves g's end past the parenthesis. CloseLength is 2, or
  // 0 when the text ended before a closing parenthesis.
  void Close(TRegexTreeToken* g) {
    Sequence(g);
    const size_t before = P;
    Take(u")");
    g->EndPos = Off(P);
    g->CloseLength = Off(P) - Off(before);
  }
  TRegexTreeToken* Capture(TRegexTreeToken* parent, size_t start, uint8_t index, const std::u16string& name) {
    TRegexTreeToken* g = Open(parent, start, index);
    // The number is taken before the body is read, so groups count by their opening parentheses:
    // in "(a(b))" the outer group is 1 and the inner 2.
    g->GroupNumber = ++GroupCount;
    g->GroupName = name;
    Tree.GroupCount = GroupCount;
    if (!name.empty()) Tree.GroupNames.insert(name);
    return g;
  }
  // Adds one child of g per letter or minus sign, and leaves the colon or parenthesis for
  // GroupOpen, which tells a span from a modifier by it.
  void Modes(TRegexTreeToken* g) {
    for (; More() && Peek() != u')' && Peek() != u':'; ++P) {
      const char16_t l = S[P];
      const uint8_t index = l == u'-' ? 163 : l == u'i' ? 165 : l == u's' ? 167 : l == u'm' ? 169 : l == u'x' ? 175 : 162;
      Append(Tree, g, rttToken, {6, index}, Off(P), Off(P + 1));
    }
  }

  void GroupOpen(TRegexTreeToken* parent) {
    const size_t start = P++;
    if (!Take(u"?")) {
      Close(Capture(parent, start, 0, u""));
      return;
    }
    if (Take(u":")) return Close(Open(parent, start, 31));
    if (Take(u"=")) return Close(Open(parent, start, 74));
    if (Take(u"!")) return Close(Open(parent, start, 75));
    // Both lookbehind forms must be tried before the plain "<" below, or "(?<=a)" would be read as
    // the start of a group name.
    if (Take(u"<=")) return Close(Open(parent, start, 77));
    if (Take(u"<!")) return Close(Open(parent, start, 82));
    if (Take(u">")) return Close(Open(parent, start, 72));
    if (Take(u"<")) {
      const std::u16string name = Name(u'>');
      return Close(Capture(parent, start, 32, name));
    }
    if (Take(u"(")) {
      if (Peek() == u'?') {
        TRegexTreeToken* g = Add(parent, rttToken, {6, 149}, start);
        // For "(?(?=a)b|c)" only "(?" counts as the opener. P steps back from 3 to 2, so Sequence
        // meets "(?=a)" as an ordinary group and makes it the first child.
        g->OpenLength = 4;
        P -= 1;  // the lookaround condition starts at its own parenthesis
        g->EndPos = Off(P);
        Close(g);
        return;
      }
      TRegexTreeToken* g;
      if (Take(u"<")) {
        const std::u16string name = Name(u'>');
        Take(u")");
        g = Open(parent, start, 147);
        g->GroupName = name;
      } else {
        const int32_t n = Number();
        // The parenthesis after the number is consumed before Open, so the opener of "(?(1)" is 10
        // bytes long. The number refers to a group and leaves GroupCount alone.
        Take(u")");
        g = Open(parent, start, 139);
        g->GroupNumber = n;
      }
      return Close(g);
    }
    // A call has no body: Name consumes the closing parenthesis, so Close must not run.
    if (Take(u"&")) {
      const std::u16string name = Name(u')');
      TRegexTreeToken* t = Add(parent, rttToken, {6, 120}, start);
      t->GroupName = name;
      return;
    }
    if (Take(u"R)")) {
      Add(parent, rttToken, {6, 98}, start);
      return;
    }
    if (Peek() == u'-' || Peek() == u'+' || (Peek() >= u'0' && Peek() <= u'9')) {
      const char16_t sign = Peek();
      if (sign == u'-' || sign == u'+') ++P;
      const int32_t n = Number();
      Take(u")");
      // The aspect index keeps a relative call apart from an absolute one: "(?+2)" and "(?2)" both
      // store 2, while "(?-2)" stores -2.
      TRegexTreeToken* t = Add(parent, rttToken, {6, uint8_t(sign == u'-' ? 110 : sign == u'+' ? 115 : 104)}, start);
      t->GroupNumber = sign == u'-' ? -n : n;
      return;
    }
    // mode modifier or mode span
    TRegexTreeToken* m = Add(parent, rttToken, {6, 160}, start);
    // The letters become children of m before it is known whether a body follows. With a colon the
    // token is changed to the span form and the body's tokens follow the letters as further
    // children.
    Modes(m);
    if (Take(u":")) {
      m->Aspect = {6, 161};
      m->OpenLength = Off(P) - Off(start);
      Close(m);
      return;
    }
    Take(u")");
    m->EndPos = Off(P);
    Tree.Current = m;
  }

  // Inside a class only the first switch applies, so there "\b" or "\1" falls through to an
  // escaped character that stands for itself.
  void Escape(TRegexTreeToken* parent, bool inClass) {
    const size_t start = P++;
    const char16_t c = P < S.size() ? S[P++] : 0;
    const uint8_t classType = inClass ? rttClassItem : rttToken;
    auto token = [&](TRegexAspect a) {
      TRegexTreeToken* t = Add(parent, classType, a, start);
      t->Char = c;
      return t;
    };
    switch (c) {
      // Both cases share one aspect; Char, set by the lambda, is what distinguishes "\d" from
      // "\D".
      case u'd': case u'D': token({4, 8}); return;
      case u'w': case u'W': token({4, 12}); return;
      case u's': case u'S': token({4, 22}); return;
      case u'n': token({2, 23})->Char = u'\n'; return;
      case u'r': token({2, 24})->Char = u'\r'; return;
      case u't': token({2, 25})->Char = u'\t'; return;
      case u'x': {
        // Exactly two hex digits must follow: "\x41" gives 0x41. P moves past them before the
        // token is added, so that its span covers them.
        const char16_t v = char16_t(std::stoi(std::string(S.begin() + P, S.begin() + P + 2), nullptr, 16));
        P += 2;
        token({2, 48})->Char = v;
        return;
      }
      case u'p': {
        Take(u"{");
        const std::u16string name = Name(u'}');
        TRegexTreeToken* t = token({7, 3});
        t->Text = name;
        t->ReasonAspect = {4, 55};
        return;
      }
      default:
        break;
    }
    if (!inClass) {
      switch (c) {
        case u'b': token({5, 20}); return;
        case u'B': token({5, 23}); return;
        case u'A': token({5, 4}); return;
        case u'z': token({5, 12}); return;
        case u'Z': token({5, 10}); return;
        case u'k': {
          Take(u"<");
          // The right side of an assignment is evaluated first (since C++17), so Name has already
          // moved P and the token's span covers all of "\k<name>".
          token({6, 39})->GroupName = Name(u'>');
          return;
        }
        case u'g': {
          Take(u"<");
          const std::u16string ref = Name(u'>');
          // A leading digit makes it a call by number; anything else is taken as a name.
          if (ref[0] >= u'0' && ref[0] <= u'9')
            token({6, 107})->GroupNumber = std::stoi(std::string(ref.begin(), ref.end()));
          else
            token({6, 122})->GroupName = ref;
          return;
        }
        default:
          // Only one digit is read, so "\12" is a reference to group 1 followed by the literal
          // "2".
          if (c >= u'1' && c <= u'9') {
            token({6, 3})->GroupNumber = c - u'0';
            return;
          }
      }
    }
    token({2, 4});  // an escaped character that stands for itself
  }

  void ClassChar(TRegexTreeToken* cls, size_t start) {
    TRegexTreeToken* last = LastOf(cls);
    // A character joins the previous run unless it may start a range (a dash follows) or the run
    // is the end of one. In "[a-cd]" the "d" gets its own token, as otherwise the range would end
    // in "cd".
    const bool rangeEnd = last && last->Prev && IsAspect4(last->Prev->Aspect, 120);
    if (last && last->TokenType == rttClassLiteral && last->EndPos == Off(start) && Peek() != u'-' && !rangeEnd) {
      last->EndPos = Off(P);
      last->Text += S[start];
      last->Char = S[start];
      return;
    }
    TRegexTreeToken* t = Add(cls, rttClassLiteral, {0, 0}, start);
    t->Text = S.substr(start, 1);
    t->Char = S[start];
  }

  void Class(TRegexTreeToken* parent, size_t start, TRegexAspect aspect) {
    TRegexTreeToken* cls = Add(parent, rttClassItem, aspect, start);
    cls->OpenLength = Off(P) - Off(start);
    if (Peek() == u'^') {
      const size_t s = P++;
      Add(cls, rttClassItem, {4, 2}, s);
    }
    // A closing bracket in first place, also right after "^", is a member: "[]a]" holds "]" and
    // "a".
    bool first = true;
    while (More() && (Peek() != u']' || first)) {
      const size_t s = P;
      first = false;
      if (Take(u"[:")) {
        const std::u16string name = Name(u':');
        Take(u"]");
        Add(cls, rttClassItem, {4, 37}, s)->Text = name;
      } else if (Take(u"-[")) {
        Class(cls, s, {4, 135});
      } else if (Take(u"&&[")) {
        Class(cls, s, {4, 141});
      } else if (Peek() == u'\\') {
        // The dash makes a range only between a literal and something other than the closing
        // bracket; in "[-a]", "[a-]" and "[\d-a]" it is a plain character.
        Escape(cls, true);
      } else if (Peek() == u'-' && LastOf(cls) && Peek(1) != u']' && LastOf(cls)->TokenType != rttClassItem) {
        // a range: the start becomes its own one-character token
        TRegexTreeToken* last = LastOf(cls);
        if (last->TokenType == rttClassLiteral && last->Text.size() > 1) {
          const int32_t end = last->EndPos;
          last->EndPos -= 2;
          last->Text.pop_back();
          last->Char = last->Text.back();
          TRegexTreeToken* split = Append(Tree, cls, rttClassLiteral, {0, 0}, end - 2, end);
          split->Text = S.substr((end - 2) / 2, 1);
          split->Char = split->Text[0];
        }
        ++P;
        // "[a-c]" gives three siblings: "a" at 2..4, the operator at 4..6 and "c" at 6..8.
        Add(cls, rttClassItem, {4, 120}, s);
        const size_t e = P++;
        TRegexTreeToken* t = Add(cls, rttClassLiteral, {0, 0}, e);
        t->Text = S.substr(e, 1);
        t->Char = S[e];
      } else {
        ++P;
        ClassChar(cls, s);
      }
    }
    Take(u"]");
    cls->EndPos = Off(P);
    cls->CloseLength = 2;
    Tree.Current = cls;
  }
};

// Fills the tree with the parse of text.
inline void BuildTestTree(TRegexTree& tree, const std::u16string& text) {
  // The builder is a temporary that lives until Build returns, so its references stay valid. What
  // the tree held before is cleared.
  CompilerTreeBuilder(tree, text).Build();
}

}  // namespace vtq::testing
