// The tree shape of class intersections, the class operations that gather
// what follows an intersection operand, and nested classes, closed and left
// open, in the flavors that have them (Java 4 to 8 and Ruby 1.9 to 2.2).
#include <string>
#include <vector>

#include "flavored_parser_test_util.h"
#include "fuzz/regex_tree_checks.h"

namespace vtq::testing {
namespace {

// Kind.index@start-end of each token (character positions), "!" for an
// invalid token and "?" for an incomplete one, children in parentheses.
std::string Shape(const TRegexTreeToken* t) {
  std::string s;
  for (; t; t = t->Next.get()) {
    if (!s.empty()) s += " ";
    s += std::to_string(t->Aspect.Kind) + "." + std::to_string(t->Aspect.Index) + "@" +
         std::to_string(t->StartPos / 2) + "-" + std::to_string(t->EndPos / 2);
    if (t->TokenType == rttInvalid) s += "!";
    if (t->TokenType == rttIncomplete) s += "?";
    if (t->FirstChild) s += "(" + Shape(t->FirstChild.get()) + ")";
  }
  return s;
}

const std::vector<int> kJava = {rfJava4, rfJava5, rfJava6, rfJava7, rfJava8};
const std::vector<int> kRuby = {rfRuby19, rfRuby20, rfRuby22};

struct ClassShapeCase {
  const char16_t* Regex;
  const char* Java;
  const char* JavaHelpful;  // nullptr: as in strict mode
  const char* Ruby;
  const char* RubyHelpful;  // nullptr: as in strict mode
};

// Java gathers the items after an intersection operand in a {4,149} sibling
// of the operand (invalid in helpful mode), Ruby in a {4,148} container
// inside the operand; both put a union of nested classes after the operand
// ({4,150}) inside it, and the operand ends where the union ends.
const ClassShapeCase kClassShapes[] = {
    {u"[a&&[b]]", "4.0@0-8(0.0@1-2 4.141@2-7(0.0@5-6))", nullptr, "4.0@0-8(0.0@1-2 4.141@2-7(0.0@5-6))", nullptr},
    {u"[a&&[b][c]]", "4.0@0-11(0.0@1-2 4.141@2-10(0.0@5-6 4.150@7-10(0.0@8-9)))", nullptr,
     "4.0@0-11(0.0@1-2 4.141@2-10(0.0@5-6 4.150@7-10(0.0@8-9)))", nullptr},
    {u"[a&&[b][c][d]]", "4.0@0-14(0.0@1-2 4.141@2-13(0.0@5-6 4.150@7-10(0.0@8-9) 4.150@10-13(0.0@11-12)))", nullptr,
     "4.0@0-14(0.0@1-2 4.141@2-13(0.0@5-6 4.150@7-10(0.0@8-9) 4.150@10-13(0.0@11-12)))", nullptr},
    {u"[a&&[b]c]", "4.0@0-9(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-8(0.0@7-8))",
     "4.0@0-9(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-8!(0.0@7-8))",
     "4.0@0-9(0.0@1-2 4.141@2-8(0.0@5-6 4.148@7-8(0.0@7-8)))", nullptr},
    {u"[a&&[b][c]d]", "4.0@0-12(0.0@1-2 4.141@2-10(0.0@5-6 4.150@7-10(0.0@8-9)) 4.149@10-11(0.0@10-11))",
     "4.0@0-12(0.0@1-2 4.141@2-10(0.0@5-6 4.150@7-10(0.0@8-9)) 4.149@10-11!(0.0@10-11))",
     "4.0@0-12(0.0@1-2 4.141@2-11(0.0@5-6 4.150@7-10(0.0@8-9) 4.148@10-11(0.0@10-11)))", nullptr},
    {u"[a&&[b]&&[c]]", "4.0@0-13(0.0@1-2 4.141@2-7(0.0@5-6) 4.141@7-12(0.0@10-11))", nullptr,
     "4.0@0-13(0.0@1-2 4.141@2-7(0.0@5-6) 4.141@7-12(0.0@10-11))", nullptr},
    {u"[a&&[b]c&&[d]]", "4.0@0-14(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-8(0.0@7-8) 4.141@8-13(0.0@11-12))",
     "4.0@0-14(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-8!(0.0@7-8) 4.141@8-13(0.0@11-12))",
     "4.0@0-14(0.0@1-2 4.141@2-8(0.0@5-6 4.148@7-8(0.0@7-8)) 4.141@8-13(0.0@11-12))", nullptr},
    {u"[a&&[b]c[d]]", "4.0@0-12(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-11(0.0@7-8 4.132@8-11(0.0@9-10)))",
     "4.0@0-12(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-11!(0.0@7-8 4.132@8-11(0.0@9-10)))",
     "4.0@0-12(0.0@1-2 4.141@2-11(0.0@5-6 4.148@7-11(0.0@7-8 4.132@8-11(0.0@9-10))))", nullptr},
    {u"[[a]&&[b]]", "4.0@0-10(4.132@1-4(0.0@2-3) 4.141@4-9(0.0@7-8))", nullptr,
     "4.0@0-10(4.132@1-4(0.0@2-3) 4.141@4-9(0.0@7-8))", nullptr},
    {u"[a&&[b[c]]]", "4.0@0-11(0.0@1-2 4.141@2-10(0.0@5-6 4.132@6-9(0.0@7-8)))", nullptr,
     "4.0@0-11(0.0@1-2 4.141@2-10(0.0@5-6 4.132@6-9(0.0@7-8)))", nullptr},
    {u"[&&[b]]", "4.0@0-7(4.144@1-3 4.132@3-6(0.0@4-5))", "4.0@0-7(4.144@1-3! 4.132@3-6(0.0@4-5))",
     "4.0@0-7(4.141@1-6(0.0@4-5))", "4.0@0-7(4.141@1-6?(0.0@4-5))"},
    {u"[a&&&&[b]]", "4.0@0-10(0.0@1-2 4.141@2-9(0.0@7-8))", nullptr,
     "4.0@0-10(0.0@1-2 4.140@2-4 4.141@4-9(0.0@7-8))", "4.0@0-10(0.0@1-2 4.140@2-4? 4.141@4-9(0.0@7-8))"},
    // A "]" that closes the items after an intersection inside a union
    // closes the union, and the union closes into the operand.
    {u"[a&&[b][c&&[d]e]]",
     "4.0@0-17(0.0@1-2 4.141@2-16(0.0@5-6 4.150@7-16(0.0@8-9 4.141@9-14(0.0@12-13) 4.149@14-15(0.0@14-15))))",
     "4.0@0-17(0.0@1-2 4.141@2-16(0.0@5-6 4.150@7-16(0.0@8-9 4.141@9-14(0.0@12-13) 4.149@14-15!(0.0@14-15))))",
     "4.0@0-17(0.0@1-2 4.141@2-16(0.0@5-6 4.150@7-16(0.0@8-9 4.141@9-15(0.0@12-13 4.148@14-15(0.0@14-15)))))",
     nullptr},
    {u"[a&&[b][c&&[d]e]",
     "4.0@0-16?(0.0@1-2 4.141@2-16(0.0@5-6 4.150@7-16(0.0@8-9 4.141@9-14(0.0@12-13) 4.149@14-15(0.0@14-15))))",
     "4.0@0-16?(0.0@1-2 4.141@2-16(0.0@5-6 4.150@7-16(0.0@8-9 4.141@9-14(0.0@12-13) 4.149@14-15!(0.0@14-15))))",
     "4.0@0-16?(0.0@1-2 4.141@2-16(0.0@5-6 4.150@7-16(0.0@8-9 4.141@9-15(0.0@12-13 4.148@14-15(0.0@14-15)))))",
     nullptr},
    // Left open: a union after the operand keeps the operand open, and both
    // end with the text (the operand had closed after [b]).
    {u"[a&&[b][", "4.0@0-8?(0.0@1-2 4.141@2-8?(0.0@5-6 4.150@7-8?))", nullptr,
     "4.0@0-8?(0.0@1-2 4.141@2-8?(0.0@5-6 4.150@7-8?))", nullptr},
    {u"[-&&[b][", "4.0@0-8?(0.0@1-2 4.141@2-8?(0.0@5-6 4.150@7-8?))", nullptr,
     "4.0@0-8?(0.0@1-2 4.141@2-8?(0.0@5-6 4.150@7-8?))", nullptr},
    {u"[a&&[b][c", "4.0@0-9?(0.0@1-2 4.141@2-9?(0.0@5-6 4.150@7-9?(0.0@8-9)))", nullptr,
     "4.0@0-9?(0.0@1-2 4.141@2-9?(0.0@5-6 4.150@7-9?(0.0@8-9)))", nullptr},
    {u"[a&&[b][c][", "4.0@0-11?(0.0@1-2 4.141@2-11?(0.0@5-6 4.150@7-10(0.0@8-9) 4.150@10-11?))", nullptr,
     "4.0@0-11?(0.0@1-2 4.141@2-11?(0.0@5-6 4.150@7-10(0.0@8-9) 4.150@10-11?))", nullptr},
    {u"[a&&[b][[", "4.0@0-9?(0.0@1-2 4.141@2-9?(0.0@5-6 4.150@7-9?(4.132@8-9?)))", nullptr,
     "4.0@0-9?(0.0@1-2 4.141@2-9?(0.0@5-6 4.150@7-9?(4.132@8-9?)))", nullptr},
    {u"[a&&[b][c&&[d][",
     "4.0@0-15?(0.0@1-2 4.141@2-15?(0.0@5-6 4.150@7-15?(0.0@8-9 4.141@9-15?(0.0@12-13 4.150@14-15?))))", nullptr,
     "4.0@0-15?(0.0@1-2 4.141@2-15?(0.0@5-6 4.150@7-15?(0.0@8-9 4.141@9-15?(0.0@12-13 4.150@14-15?))))", nullptr},
    // Left open inside the items after an operand: the container reaches
    // the end of the text with the class it holds, that class is
    // incomplete, and a pending range hyphen becomes a literal.
    {u"[a&&[b]c", "4.0@0-8?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-8(0.0@7-8))",
     "4.0@0-8?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-8!(0.0@7-8))",
     "4.0@0-8?(0.0@1-2 4.141@2-8(0.0@5-6 4.148@7-8(0.0@7-8)))", nullptr},
    {u"[a&&[b]c[", "4.0@0-9?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-9(0.0@7-8 4.132@8-9?))",
     "4.0@0-9?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-9!(0.0@7-8 4.132@8-9?))",
     "4.0@0-9?(0.0@1-2 4.141@2-9(0.0@5-6 4.148@7-9(0.0@7-8 4.132@8-9?)))", nullptr},
    {u"[a&&[b]c[d", "4.0@0-10?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-10(0.0@7-8 4.132@8-10?(0.0@9-10)))",
     "4.0@0-10?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-10!(0.0@7-8 4.132@8-10?(0.0@9-10)))",
     "4.0@0-10?(0.0@1-2 4.141@2-10(0.0@5-6 4.148@7-10(0.0@7-8 4.132@8-10?(0.0@9-10))))", nullptr},
    {u"[a&&[b]c[d]", "4.0@0-11?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-11(0.0@7-8 4.132@8-11(0.0@9-10)))",
     "4.0@0-11?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-11!(0.0@7-8 4.132@8-11(0.0@9-10)))",
     "4.0@0-11?(0.0@1-2 4.141@2-11(0.0@5-6 4.148@7-11(0.0@7-8 4.132@8-11(0.0@9-10))))", nullptr},
    {u"[a&&[b]c-", "4.0@0-9?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-9(0.0@7-8 0.0@8-9))",
     "4.0@0-9?(0.0@1-2 4.141@2-7(0.0@5-6) 4.149@7-9!(0.0@7-8 0.0@8-9))",
     "4.0@0-9?(0.0@1-2 4.141@2-9(0.0@5-6 4.148@7-9(0.0@7-8 0.0@8-9)))", nullptr},
};

class FlavoredClassShapes : public FlavoredParserFixture {};

TEST_F(FlavoredClassShapes, IntersectionsAndNestedClasses) {
  for (const ClassShapeCase& c : kClassShapes)
    for (bool helpful : {kStrict, kHelpful}) {
      for (int f : kJava) {
        auto r = Parse(f, c.Regex, helpful);
        EXPECT_EQ(Shape(r.Tree->Root.get()), helpful && c.JavaHelpful ? c.JavaHelpful : c.Java)
            << Utf16ToUtf8(c.Regex) << " flavor " << f << " helpful " << helpful;
      }
      for (int f : kRuby) {
        auto r = Parse(f, c.Regex, helpful);
        EXPECT_EQ(Shape(r.Tree->Root.get()), helpful && c.RubyHelpful ? c.RubyHelpful : c.Ruby)
            << Utf16ToUtf8(c.Regex) << " flavor " << f << " helpful " << helpful;
      }
    }
}

// Whatever a flavor makes of these classes, its tree covers the text and
// every child lies within its parent.
TEST_F(FlavoredClassShapes, EveryFlavorKeepsTheTreeWhole) {
  for (const ClassShapeCase& c : kClassShapes)
    for (int f = 0; f < kRegexFlavorCount; ++f)
      for (bool helpful : {kStrict, kHelpful}) {
        auto r = Parse(f, c.Regex, helpful);
        EXPECT_EQ(fuzz::TreeExtentFault(*r.Tree, 0, r.Source->Size), "")
            << Utf16ToUtf8(c.Regex) << " flavor " << f << " helpful " << helpful << " " << r.Serialized();
      }
}

}  // namespace
}  // namespace vtq::testing
