#pragma once
// Compiling regex text for the compiler tests, drawing the token graph of a
// compiled pattern as text, and running a pattern over a subject.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "pattern/pattern_matcher.h"
#include "platform/utf.h"
#include "regex/regex_compiler.h"
#include "compiler_tree_builder.h"

namespace vtq::testing {

// A compiler whose parse step builds the tree with the test tree builder;
// the optimizer can be switched off to see the graph as compiled.
class TestRegexCompiler : public TRegexCompiler {
 public:
  TestRegexCompiler() : TRegexCompiler(false) {}
  bool Optimize = true;

  bool HandBuilt = false;  // the test tree builder instead of the parser
  std::function<void(TRegexTree&)> Build;  // or a tree the test builds itself

  TRegexTreeToken* ParseRange(int32_t StartPos, int32_t EndPos) override {
    if (!HandBuilt && !Build) return TRegexCompiler::ParseRange(StartPos, EndPos);
    if (!Combining) Reset();
    Text = Source->GetText(StartPos, EndPos);
    if (Build)
      Build(*Tree);
    else
      BuildTestTree(*Tree, Text);
    ErrorToken = Tree->FirstError();
    return ErrorToken;
  }
  void OptimizePattern() override {
    if (Optimize) TRegexCompiler::OptimizePattern();
  }

 private:
  std::u16string Text;
};

// Compiles through the regex parser.
inline std::unique_ptr<TPattern> CompileText(const std::u16string& regex, bool optimize = true,
                                             const TRegexOptions& options = TRegexOptions()) {
  TestRegexCompiler c;
  c.Optimize = optimize;
  return c.CompileWithOptions(regex, options);
}

// Compiles a tree built by hand (the test tree builder), for trees that the
// parser never gives, such as references to groups that do not exist.
inline std::unique_ptr<TPattern> CompileHandBuilt(const std::u16string& regex, bool optimize = true,
                                                  const TRegexOptions& options = TRegexOptions()) {
  TestRegexCompiler c;
  c.Optimize = optimize;
  c.HandBuilt = true;
  return c.CompileWithOptions(regex, options);
}

inline std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The graph as text: tokens of a chain separated by spaces, alternatives by
// " | ", sub-chains in parentheses after the token's name.
inline std::string DrawChain(const TPatternToken* t);

inline std::string DrawToken(const TPatternToken* t) {
  std::string s;
  switch (t->Kind) {
    case tkChar: s = (t->Negated ? "^" : "") + std::string("c:") + U8(std::u16string(1, t->Ch)); break;
    case tkText: s = "t:" + U8(t->Text); break;
    case tkByte: s = std::string(t->Negated ? "^" : "") + "b:" + std::to_string(t->ByteChar); break;
    case tkCharClass: s = t->Negated ? "^class" : "class"; break;
    case tkByteClass: s = t->Negated ? "^bytes" : "bytes"; break;
    case tkCategory: s = "cat:" + std::to_string(t->Categories); break;
    case tkAnyChar: s = "any"; break;
    case tkEmpty: s = "empty"; break;
    case tkFail: s = "fail"; break;
    case tkAnchor: s = "anchor:" + std::to_string(t->AnchorKind); break;
    case tkSubjectEdge: s = t->Backward ? "start" : "end"; break;
    case tkWordBoundary: s = "wb:" + std::to_string(t->WordBoundaryKind); break;
    case tkBackref: s = "ref:" + (t->BackrefGroup ? std::to_string(t->BackrefGroup->Number) : "?"); break;
    case tkCall: s = "call:" + (t->CallGroup ? std::to_string(t->CallGroup->Number) : "?"); break;
    case tkGroupCondition: s = "if:" + (t->ConditionGroup ? std::to_string(t->ConditionGroup->Number) : "?"); break;
    case tkRecursionCondition: s = "ifR"; break;
    case tkCaptureOpen: s = "keep"; break;
    case tkLineBreak: s = "nl:" + std::to_string(t->LineBreakKind); break;
    case tkGroup:
      s = t->ZeroWidth ? (t->Negative ? "!" : "=") : "";
      if (t->Atomic) s += ">";
      s += "(" + DrawChain(t->Child) + ")";
      break;
    default: s = "?"; break;
  }
  if (t->Backward && t->Kind != tkSubjectEdge && t->Kind != tkAnchor) s = "<" + s;
  if (t->CaptureGroup && t->Kind != tkCaptureOpen) s += "#" + std::to_string(t->CaptureGroup->Number);
  if (t->IsCondition && t->Kind == tkGroup) s = "?" + s;
  if (t->MinCount != 1 || t->MaxCount != 1) {
    s += "{" + std::to_string(t->MinCount) + "," +
         (t->MaxCount == kPatternUnbounded ? std::string("inf") : std::to_string(t->MaxCount)) + "}";
  }
  if (t->Lazy) s += "?";
  if (t->Possessive) s += "+";
  return s;
}

inline std::string DrawChain(const TPatternToken* t) {
  std::string s;
  const TPatternToken* head = t;
  while (head) {
    if (!s.empty()) s += " | ";
    std::string alt;
    for (const TPatternToken* x = head; x; x = x->OwnedNext()) {
      if (!alt.empty()) alt += " ";
      alt += DrawToken(x);
      // A condition's else branch is its Alternative: drawn with "else".
      if (x != head && x->Alternative) alt += " else " + DrawChain(x->Alternative);
    }
    s += alt;
    head = head->Alternative;
  }
  return s;
}

// The outcome of one search: found, and each group's span in characters
// (-1,-1 for a group that did not take part).
struct SearchResult {
  bool Found = false;
  std::vector<std::pair<int32_t, int32_t>> Spans;
  bool operator==(const SearchResult&) const = default;
};

inline std::string Describe(const SearchResult& r) {
  if (!r.Found) return "no match";
  std::string s;
  for (auto [a, b] : r.Spans) s += "(" + std::to_string(a) + "," + std::to_string(b) + ")";
  return s;
}

// Runs the matcher once over the subject; groups 0..groups are read.
inline SearchResult Search(TPatternMatcher& m, const std::u16string& subject, int groups) {
  SearchResult r;
  TKVEditorDataUnicodeString buffer(subject);
  r.Found = m.FindInData(&buffer);
  if (!r.Found) return r;
  for (int n = 0; n <= groups; ++n) {
    TPatternGroup* g = m.GroupByNumber(n);
    if (!g || !g->HasValue()) {
      r.Spans.push_back({-1, -1});
      continue;
    }
    int32_t a = g->GetStart().Offset / 2, b = g->GetStop().Offset / 2;
    if (a > b) std::swap(a, b);
    r.Spans.push_back({a, b});
  }
  return r;
}

inline SearchResult Search(std::unique_ptr<TPattern> pattern, const std::u16string& subject, int groups) {
  TPatternMatcher m(std::move(pattern));
  return Search(m, subject, groups);
}

}  // namespace vtq::testing
