/*
 * Checks the rules an action keeps between its flavor, purpose, split limit, options and
 * parameters, and what it derives from them: captions, identifiers, summaries, compiled patterns
 * and text writers. Most tests build an action on a built-in flavor, then change one thing and
 * look at what the action adjusted by itself. Setting a flavor can change the purpose, and the
 * flavor and purpose together decide which split limits, options and replacements remain.
 * Parameters are gathered from the regex and replacement text only when asked for, so a test calls
 * UpdateParameters after each change of text.
 */
#include "data/vanto_action.h"

#include <gtest/gtest.h>

#include "buffer/contiguous_store.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "platform/utf.h"
#include "vanto_test_support.h"

namespace vtq {
namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The flavor goes in before the purpose, because SetFlavor can itself turn the purpose back to
// rpMatch.
std::unique_ptr<TVantoAction> ActionOn(const char16_t* BuiltIn, TRegexPurpose Purpose = rpMatch) {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(BuiltIn));
  a->SetPurpose(Purpose);
  return a;
}

// The size test must come first: the sizes are unsigned, so for an s shorter than end the
// subtraction would wrap to a huge offset.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(VantoAction, ANewAction) {
  TVantoAction a;
  EXPECT_EQ(a.Purpose, rpMatch);
  EXPECT_EQ(a.SplitLimit, 0);
  EXPECT_TRUE(a.Helpful);
  EXPECT_EQ(a.TestScope, tsFile);
  EXPECT_EQ(a.TestData, nullptr);
  EXPECT_EQ(a.Parameters, nullptr);
  EXPECT_EQ(a.SpareParameters, nullptr);
  EXPECT_EQ(a.Flavor.RegexFlavor, 0);
  EXPECT_FALSE(a.Flavor.HasReplace || a.Flavor.HasSplit);
  EXPECT_TRUE(a.Flavor.Caption.empty());
}

TEST(VantoAction, SplitLimitFollowsTheSplitFlavor) {
  // Both .NET split flavors take no negative limit but -1: "no limit" turns
  // into the largest limit.
  for (const char16_t* id : {u"csharp20", u"csharp11"}) {
    auto a = ActionOn(id, rpSplit);
    a->SetSplitLimit(SplitNoLimit);
    EXPECT_EQ(a->SplitLimit, 2147483647) << U8(id);
  }
  // tperlregex needs a limit; zero splits as often as possible.
  auto t = ActionOn(u"delphi2009", rpSplit);
  // A new action already has limit 0, so 7 is set first to prove that the zero below comes from
  // the SplitNoLimit call.
  t->SetSplitLimit(7);
  t->SetSplitLimit(SplitNoLimit);
  EXPECT_EQ(t->SplitLimit, 0);
  // With a limit of zero the description names neither a limited nor an unlimited split, so both
  // texts must be missing.
  EXPECT_EQ(U8(t->OptionsDescription()).find("拆分与限制"), std::string::npos);
  EXPECT_EQ(U8(t->OptionsDescription()).find("无限制拆分"), std::string::npos);
  // R's split takes no limit at all.
  auto r = ActionOn(u"r3013", rpSplit);
  // Even a usable positive limit is replaced for a flavor whose split takes none.
  r->SetSplitLimit(5);
  EXPECT_EQ(r->SplitLimit, SplitNoLimit);
  // Perl takes negative limits: they stay.
  auto p = ActionOn(u"perl522", rpSplit);
  p->SetSplitLimit(-3);
  EXPECT_EQ(p->SplitLimit, -3);
}

TEST(VantoAction, TheMostNegativeLimitDoesNotOverflow) {
  auto a = ActionOn(u"csharp20", rpSplit);
  // The field is written directly, past SetSplitLimit, so that Validate alone has to correct it.
  // Turning the sign of -2147483648 would give 2147483648, one more than an int32_t holds, so the
  // result stops at 2147483647. An ordinary negative such as -5 just loses its sign.
  a->SplitLimit = INT32_MIN;
  a->Validate();
  EXPECT_EQ(a->SplitLimit, 2147483647);
  a->SplitLimit = -5;
  a->Validate();
  EXPECT_EQ(a->SplitLimit, 5);
}

TEST(VantoAction, SetFlavor) {
  auto a = ActionOn(u"perl522", rpReplace);
  ASSERT_EQ(a->Purpose, rpReplace);
  // A purpose that the new flavor can't serve falls back to rpMatch; the same happens to a split
  // below.
  a->SetFlavor(TVantoFlavor::FindBuiltIn(u"mysql"));  // no replacement flavor
  EXPECT_EQ(a->Purpose, rpMatch);
  auto s = ActionOn(u"perl522", rpSplit);
  s->SetFlavor(TVantoFlavor::FindBuiltIn(u"tcl86"));  // no split flavor
  EXPECT_EQ(s->Purpose, rpMatch);

  // Equal under Differs: only the two flags travel.
  auto c = ActionOn(u"csharp20");
  // The copy differs from the action's flavor in id, version, the case of its caption and both
  // flags. None of these counts for Differs, so the action keeps its own id, version and caption
  // and takes over just Favorite and Compare.
  TVantoFlavor same = c->Flavor;
  same.Id.clear();
  same.Version = 0;
  same.Caption = u"c# (.NET 2.0–4.6)";
  same.Favorite = false;
  same.Compare = true;
  c->SetFlavor(same);
  EXPECT_EQ(U8(c->Flavor.Id), "csharp20");
  EXPECT_EQ(c->Flavor.Version, 400);
  EXPECT_EQ(U8(c->Flavor.Caption), "C# (.NET 2.0–4.6)");
  EXPECT_FALSE(c->Flavor.Favorite);
  EXPECT_TRUE(c->Flavor.Compare);
}

TEST(VantoAction, OptionsAreRestrictedToTheFlavor) {
  auto a = ActionOn(u"msie");
  TRegexOptionsFlavored o;
  o.FreeSpacing = true;  // JavaScript has no free-spacing mode
  o.CaseInsensitive = true;
  // SetOptions takes the whole set but drops what the flavor lacks, while the options it does
  // support go through unchanged.
  a->SetOptions(o);
  EXPECT_FALSE(a->Options->FreeSpacing);
  EXPECT_TRUE(a->Options->CaseInsensitive);
}

TEST(VantoAction, Captions) {
  TVantoAction a;
  // Without a description the regex serves as the caption; once there is one, its first line is
  // used, cut to 128 characters.
  a.Regex = u"a+b";
  EXPECT_EQ(U8(a.GetCaption()), "a+b");
  a.Description = u"first line\r\nsecond";
  EXPECT_EQ(U8(a.GetCaption()), "first line");
  a.Description = std::u16string(200, u'x');
  EXPECT_EQ(a.GetCaption(), std::u16string(128, u'x'));
  // U+2028, the Unicode line separator, ends the first line just as CR LF does.
  a.Description = u"one\u2028two";
  EXPECT_EQ(U8(a.GetCaption()), "one");
}

TEST(VantoAction, Identifiers) {
  TVantoAction a;
  // An identifier is built from the first line only, keeping ASCII letters, digits and
  // underscores, and it can't start with a digit. So "2nd try: find ü" loses the 2, the blanks,
  // the colon and the ü. A description that starts with a line break has an empty first line and
  // gives an empty identifier.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"2nd try: find ü", "ndtryfind"},
      {u"\r\nHello", ""},
      {u"", ""},
      {u"_a1 b2\nc", "_a1b2"},
      {u"x\u0085y", "x"},
  };
  for (const auto& [description, id] : cases) {
    a.Description = description;
    EXPECT_EQ(U8(a.GetIdentifier()), id) << U8(description);
  }
  a.Description = std::u16string(100, u'a');
  // 100 letters go in and 63 come out: longer identifiers are cut.
  EXPECT_EQ(a.GetIdentifier().size(), 63u);
}

TEST(VantoAction, SummaryAndOptionsDescription) {
  auto a = ActionOn(u"perl522", rpReplace);
  a->Regex = u"a b";
  a->Replace = u"$1";
  const std::string options = U8(a->OptionsDescription());
  // The summary joins flavor caption, purpose and options with "; ", then puts the regex on a new
  // line. A form feed parts the regex from the replacement.
  EXPECT_EQ(U8(a->GetSummary()), "Perl 5.22; 替换; " + options + ":\r\na b\f$1");
  // The case item reads the same in both states; spaces inside items are
  // non-breaking, the separators are not.
  EXPECT_EQ(options.rfind("区分大小写; ", 0), 0u) << options;
  a->Options->CaseInsensitive = true;
  EXPECT_EQ(U8(a->OptionsDescription()).rfind("区分大小写; ", 0), 0u);
  EXPECT_NE(options.find("^\u00A0$\u00A0"), std::string::npos) << options;
  EXPECT_EQ(options.find("^ $"), std::string::npos);

  auto s = ActionOn(u"perl522", rpSplit);
  s->SetSplitLimit(5);
  EXPECT_TRUE(EndsWith(U8(s->OptionsDescription()), "; 拆分与限制︰ 5")) << U8(s->OptionsDescription());
  s->SetSplitLimit(SplitNoLimit);
  EXPECT_TRUE(EndsWith(U8(s->OptionsDescription()), "; 无限制拆分"));

  auto m = ActionOn(u"mysql");
  m->Regex = u"x";
  // A match action's summary has no form feed and no replacement. The condition drops the
  // separator together with the options when the flavor has none to describe.
  EXPECT_EQ(U8(m->GetSummary()), "MySQL; 比赛" + (m->OptionsDescription().empty() ? std::string() : "; " + U8(m->OptionsDescription())) + ":\r\nx");
}

TEST(VantoAction, CollectParameters) {
  TVantoAction a;
  // The two spellings of name fold into one upper-case entry, the backslash keeps %x% from
  // counting, and the doubled percent sign before y still yields %Y%. That leaves two parameters.
  a.CollectParameters(u"%name% and %Name% and \\%x% and %%y%");
  ASSERT_NE(a.Parameters, nullptr);
  ASSERT_EQ(a.Parameters->Count(), 2);
  EXPECT_EQ(U8(a.Parameters->Name(0)), "%NAME%");
  EXPECT_EQ(U8(a.Parameters->Name(1)), "%Y%");
  TVantoAction b;
  b.CollectParameters(u"%a_b%");
  // An underscore can't be part of a parameter name, so nothing is found. The list may then be
  // missing or empty, and callers must cope with both.
  EXPECT_TRUE(b.Parameters == nullptr || b.Parameters->Empty());
  TVantoAction c;
  c.CollectParameters(u"%Zed% %abc% %1%");  // sorted by name
  ASSERT_EQ(c.Parameters->Count(), 3);
  EXPECT_EQ(U8(c.Parameters->Name(0)), "%1%");
  EXPECT_EQ(U8(c.Parameters->Name(1)), "%ABC%");
  EXPECT_EQ(U8(c.Parameters->Name(2)), "%ZED%");
  // A sorted list refuses a name it holds in any case; a plain list keeps both.
  EXPECT_EQ(test::ErrorOf([&] { c.Parameters->Add(u"%abc%", std::make_unique<TVantoActionParam>()); }),
            "String list does not allow duplicates");
  TVantoActionParams plain(false);
  plain.Add(u"%A%", std::make_unique<TVantoActionParam>());
  plain.Add(u"%a%", std::make_unique<TVantoActionParam>());
  EXPECT_EQ(plain.Count(), 2);
}

TEST(VantoAction, UpdateParametersKeepsARemovedParameterAside) {
  auto a = ActionOn(u"perl522", rpReplace);
  a->Regex = u"%CITY%, %zip%";
  a->UpdateParameters();
  ASSERT_EQ(a->Parameters->Count(), 2);
  // This refers to an entry inside the list, so it is filled in before the next UpdateParameters,
  // and the entry is looked up afresh afterwards.
  TVantoActionParam& city = a->Parameters->Param(a->Parameters->IndexOf(u"%CITY%"));
  city.Description = u"The city";
  city.DefaultValue = u"Paris";
  a->Regex = u"%zip%";
  a->UpdateParameters();
  EXPECT_EQ(a->Parameters->Count(), 1);
  a->Replace = u"in %city%";  // a replace action's replacement counts too
  // The lower-case %city% in the replacement matches the removed %CITY%, so its description and
  // default value return instead of a blank entry.
  a->UpdateParameters();
  ASSERT_EQ(a->Parameters->Count(), 2);
  const TVantoActionParam& back = a->Parameters->Param(a->Parameters->IndexOf(u"%CITY%"));
  EXPECT_EQ(U8(back.Description), "The city");
  EXPECT_EQ(U8(back.DefaultValue), "Paris");
}

TEST(VantoAction, AssignMakesIndependentCopies) {
  auto a = ActionOn(u"perl522", rpReplace);
  a->Regex = u"%X%";
  a->Replace = u"r";
  a->Description = u"d";
  a->TestScope = tsLine;
  a->Helpful = false;
  // The list has to be built from the regex before Param(0) exists and can be given a description.
  a->UpdateParameters();
  a->Parameters->Param(0).Description = u"x";
  a->TestData = TKVEditorDataBigBuffer::CreateFromString(u"subject");
  const auto b = TVantoAction::Clone(*a);
  EXPECT_EQ(b->Purpose, rpReplace);
  EXPECT_EQ(U8(b->Regex + b->Replace + b->Description), "%X%rd");
  EXPECT_EQ(b->TestScope, tsLine);
  EXPECT_FALSE(b->Helpful);
  EXPECT_EQ(U8(b->Flavor.Id), "perl522");
  ASSERT_NE(b->TestData, nullptr);
  EXPECT_EQ(U8(b->TestData->GetAllText()), "subject");
  EXPECT_NE(b->TestData.get(), a->TestData.get());
  ASSERT_EQ(b->Parameters->Count(), 1);
  // A change in the copy must not show in the source, which proves that the parameter entries
  // themselves were copied and not just the pointer to them.
  b->Parameters->Param(0).Description = u"changed";
  EXPECT_EQ(U8(a->Parameters->Param(0).Description), "x");
  EXPECT_EQ(b->SpareParameters, nullptr);

  // From a source without test data or parameters: none left in the target.
  TVantoAction plain;
  b->Assign(plain);
  EXPECT_EQ(b->TestData, nullptr);
  EXPECT_TRUE(b->Parameters == nullptr || b->Parameters->Empty());
  // Empty test data is not copied either.
  a->TestData = TKVEditorDataBigBuffer::CreateFromString(u"");
  b->Assign(*a);
  EXPECT_EQ(b->TestData, nullptr);
}

TEST(VantoAction, Compile) {
  auto a = ActionOn(u"perl522", rpReplace);
  std::unique_ptr<TPattern> pattern;
  std::unique_ptr<TPatternReplacement> replacement;
  // An empty regex compiles to nothing, and the replacement is left out along with it.
  a->Compile(pattern, replacement);
  EXPECT_EQ(pattern, nullptr);
  EXPECT_EQ(replacement, nullptr);

  a->Regex = u"(a)b";
  a->Compile(pattern, replacement);
  ASSERT_NE(pattern, nullptr);
  ASSERT_NE(replacement, nullptr);
  // An empty replacement text still gives an object, with no items in it, so a replace action can
  // tell it from having no replacement.
  EXPECT_EQ(replacement->Count(), 0);

  // Both pointers are cleared so that a non-null value afterwards can only come from the next
  // call.
  pattern.reset();
  replacement.reset();
  a->Replace = u"$1x";
  a->Compile(pattern, replacement);
  ASSERT_NE(pattern, nullptr);
  ASSERT_NE(replacement, nullptr);
  EXPECT_GT(replacement->Count(), 0);

  pattern.reset();
  replacement.reset();
  // The unclosed group leaves no pattern; the reason and its position are then asked for through
  // GetCompileError.
  a->Regex = u"(a";
  a->Compile(pattern, replacement);
  EXPECT_EQ(pattern, nullptr);
  const TCompileError e = a->GetCompileError(false);
  EXPECT_FALSE(e.Message.empty());
  EXPECT_GE(e.Start, 0);

  // A match action gets no replacement.
  auto m = ActionOn(u"perl522");
  m->Regex = u"a";
  m->Replace = u"b";
  pattern.reset();
  m->Compile(pattern, replacement);
  EXPECT_NE(pattern, nullptr);
  EXPECT_EQ(replacement, nullptr);
}

TEST(VantoAction, SharedWritersAreSetUpForTheAction) {
  auto a = ActionOn(u"perl522", rpReplace);
  TRegexGenerator& g = a->RegexGenerator(nullptr, nullptr);
  EXPECT_EQ(g.Flavor, a->Flavor.RegexFlavor);
  ASSERT_NE(g.Output, nullptr);
  EXPECT_EQ(g.Output->Size, 0);
  // A second call returns the same object, so a caller doesn't own the generator and shares it
  // with whoever asks next.
  EXPECT_EQ(&a->RegexGenerator(nullptr, nullptr), &g);
  TRegexReplaceGenerator& r = a->ReplaceGenerator();
  EXPECT_EQ(r.ReplaceFlavor, a->Flavor.ReplaceFlavor);
  EXPECT_FALSE(r.StringSyntax);
}

}  // namespace
}  // namespace vtq
