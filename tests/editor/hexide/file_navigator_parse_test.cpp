/*
 * Runs one C-like scheme over short sources and checks a parse's outline, folding ranges and
 * colour runs. An opening brace leads from the top layout into the block layout, which enters
 * itself again for nested braces and returns at each closing one. The tests supply only a text and
 * a parse kind.
 */
#include <gtest/gtest.h>

#include "editor/hexide/messages.h"
#include "navigator_fixture.h"
#include "platform/persistent.h"

namespace vtq::test {
namespace {

// A small C-like scheme: functions with bodies, nested blocks, comments
// (coloured, folding when the parse kind asks for it) and keywords.
class CLikeScheme : public NavigatorTest {
 protected:
  TSyntaxDataStatic colors;
  TFileNavigatorLayout* top = nullptr;
  TFileNavigatorLayout* block = nullptr;

  void SetUp() override {
    top = b.Layout(u"top");
    block = b.Layout(u"block");
    TFileNavigatorElement* fn = b.Element(top, u"(?<fname>\\w+)\\s*\\(\\)\\s*(?<open>\\{)");
    // A search sees only the current layout's elements, so both layouts need the comment; (?s:...)
    // lets it cross line ends.
    TFileNavigatorElement* comment[2] = {b.Element(top, u"(?<cmt>/\\*(?s:.*?)\\*/)"),
                                         b.Element(block, u"(?<cmt>/\\*(?s:.*?)\\*/)")};
    TFileNavigatorElement* inner = b.Element(block, u"(?<ob>\\{)");
    TFileNavigatorElement* close = b.Element(block, u"(?<cb>\\})");
    // Gets a colour but no template, so keywords add no nodes.
    TFileNavigatorElement* keyword = b.Element(block, u"\\b(?:if|return)\\b");
    b.Compile();

    fn->ColorIndex = 1;
    fn->NodeTemplate = b.Template(u"${fname}", u"fname", u"open");
    fn->NodeTemplate->StopKind = 3;  // closed at the end of the block's "}"
    fn->NodeTemplate->FoldRange = true;
    fn->NodeTemplate->AfterMode = 4;  // the function becomes the parent
    fn->NodeTemplate->RememberTemplate = fn->NodeTemplate.get();
    fn->SwitchKind = 2;
    fn->SwitchGroup = b.G(u"open");
    fn->NextLayout = block;
    fn->PopLevels = 1;

    for (TFileNavigatorElement* c : comment) {
      c->ColorIndex = 2;
      c->FoldOnly = true;
      c->FoldStartGroup = c->FoldStopGroup = b.G(u"cmt");
      c->FoldPlace = 1;
    }

    inner->ColorIndex = 3;
    inner->NodeTemplate = b.Template(u"block", u"ob", u"ob");
    inner->NodeTemplate->StopKind = 3;
    inner->NodeTemplate->FoldRange = true;
    inner->NodeTemplate->AfterMode = 4;
    inner->NodeTemplate->RememberTemplate = inner->NodeTemplate.get();
    inner->SwitchKind = 2;
    inner->SwitchGroup = b.G(u"ob");
    inner->NextLayout = block;
    inner->PopLevels = 1;

    // Adds no node: its return ends the range of the block or function being closed, just behind
    // the brace.
    close->ColorIndex = 3;
    close->SwitchKind = 5;
    close->SwitchGroup = b.G(u"cb");

    keyword->ColorIndex = 4;
    nav.ColorData = &colors;
  }
};

const char kCLike[] =
    "/* one\n"     // comment 0..9
    "*/\n"
    "f() {\n"      // 10
    "  if { x }\n"  // 16
    "  { { y } }\n"  // 27
    "}\n"          // 39
    "g() {}\n";    // 41

TEST_F(CLikeScheme, FunctionsBlocksAndComments) {
  colors.AddSyntax(7, 0);  // the first coloured match drops what was there
  ASSERT_TRUE(Parse(kCLike, 2));
  // The blocks at 21 and 29 are siblings because each closing brace gives the parent level back;
  // the one at 31 is nested.
  EXPECT_EQ(Outline(result.get()), "f(10,40)[block(21,26) block(29,38)[block(31,36)]] g(41,47)");
  EXPECT_EQ(Folding(), "(0,9)(10,40)(21,26)(29,38)(31,36)(41,47)");
  // A run is colour@offset and lasts until the next one: 1@10 0@15 paints "f() {" in colour 1.
  EXPECT_EQ(RunsOf(colors), "2@0 0@9 1@10 0@15 4@18 0@20 3@21 0@22 3@25 0@26 3@29 0@30 3@31 0@32 3@35 0@36 3@37 0@38 "
                            "3@39 0@40 1@41 3@46 0@47");

  // Kind 0 makes no bare folding ranges: the comment does not fold.
  ASSERT_TRUE(Parse(kCLike, 0));
  EXPECT_EQ(Folding(), "(10,40)(21,26)(29,38)(31,36)(41,47)");
}

// Without "()" no element of top matches. Old runs are dropped only at the first coloured match,
// which never comes here.
TEST_F(CLikeScheme, NothingMatchesKeepsTheColourRuns) {
  ASSERT_TRUE(Parse(kCLike));
  const std::string runs = RunsOf(colors);
  ASSERT_TRUE(Parse("no functions here"));
  EXPECT_EQ(Outline(result.get()), "");
  EXPECT_EQ(Folding(), "");
  EXPECT_EQ(RunsOf(colors), runs);
}

// Both ranges are still open at the end of the text, 9, and both stop there.
TEST_F(CLikeScheme, AnUnclosedBodyStopsAtTheEndOfTheText) {
  ASSERT_TRUE(Parse("f() { { x"));
  EXPECT_EQ(Outline(result.get()), "f(0,9)[block(6,9)]");
}

}  // namespace
}  // namespace vtq::test
