// The values typed for a template's parameters: the history in memory and
// its sections in the settings file.
#include <gtest/gtest.h>

#include "codegen/vantorique_template.h"
#include "platform/mem_ini_file.h"
#include "platform/utf.h"

namespace vtq {
namespace {

std::vector<std::u16string> Commit(std::vector<std::u16string> History, const std::u16string& Value) {
  TVantoriqueParam p;
  p.History = std::move(History);
  p.Value = Value;
  p.CommitValue();
  return p.History;
}

TEST(ParamHistory, CommittingAValue) {
  using L = std::vector<std::u16string>;
  struct TCase {
    L Before;
    std::u16string Value;
    L After;
  };
  const TCase cases[] = {
      {{}, u"first", {u"first"}},
      {{u"a", u"b"}, u"", {u"a", u"b"}},                // an empty value is not recorded
      {{u"a", u"b"}, u"A", {u"a", u"b"}},               // already on top
      {{u"a", u"Foo", u"c"}, u"FOO", {u"Foo", u"a", u"c"}},  // moves up as stored
      {{u"a"}, u"new", {u"new", u"a"}},
      {{u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"},
       u"11",
       {u"11", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}},
      {{u"é"}, u"É", {u"é"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Commit(c.Before, c.Value), c.After) << Utf16ToUtf8(c.Value);
}

TEST(ParamHistory, GetValueTakesTheNewestEntryOrTheDefault) {
  TVantoriqueParam p;
  p.DefaultValue = u"d";
  EXPECT_EQ(p.GetValue(), u"d");
  p.History = {u"x", u"y"};
  EXPECT_EQ(p.GetValue(), u"x");
  EXPECT_EQ(p.Value, u"x");
}

TEST(ParamHistory, SectionsInTheSettingsFile) {
  TVantoriqueLanguage t(u"Perl", u"/somewhere/perl.vqsct", ssPerl);
  t.AddParam(u"Subject text");
  t.AddParam(u"名字 2");
  ASSERT_EQ(t.Params[0].first, u"Subject text");
  t.Params[0].second->History = {u"one", u"two"};
  t.Params[1].second->History = {u"v"};
  EXPECT_EQ(t.ParamSection(u"Subject text"), u"perl\\Subjecttext");
  TMemIniFile ini(u"");
  ini.WriteString(u"perl\\2", u"stale", u"x");
  t.SaveParamHistory(ini);
  EXPECT_EQ(ini.ReadString(u"perl\\Subjecttext", u"Count", u""), u"2");
  EXPECT_EQ(ini.ReadString(u"perl\\Subjecttext", u"0", u""), u"one");
  EXPECT_EQ(ini.ReadString(u"perl\\Subjecttext", u"1", u""), u"two");
  EXPECT_EQ(ini.ReadSection(u"perl\\2"), (std::vector<std::u16string>{u"Count", u"0"}));  // "stale" erased

  // A name that differs only in a space against a hyphen shares the section.
  TVantoriqueLanguage other(u"Perl", u"/elsewhere/perl.vqsct", ssPerl);
  other.AddParam(u"Subject-text");
  other.LoadParamHistory(ini);
  EXPECT_EQ(other.Params[0].second->History, (std::vector<std::u16string>{u"one", u"two"}));

  // Loading stops at the first empty entry and never reads beyond the count.
  ini.WriteString(u"perl\\Subjecttext", u"Count", u"4");
  ini.WriteString(u"perl\\Subjecttext", u"1", u"");
  ini.WriteString(u"perl\\Subjecttext", u"2", u"three");
  other.LoadParamHistory(ini);
  EXPECT_EQ(other.Params[0].second->History, (std::vector<std::u16string>{u"one"}));
  ini.WriteString(u"perl\\Subjecttext", u"Count", u"0");
  other.LoadParamHistory(ini);
  EXPECT_TRUE(other.Params[0].second->History.empty());

  // Without a file name nothing is read or written.
  TVantoriqueLanguage unsaved;
  unsaved.AddParam(u"Subject text");
  unsaved.Params[0].second->History = {u"kept"};
  unsaved.LoadParamHistory(ini);
  EXPECT_EQ(unsaved.Params[0].second->History, (std::vector<std::u16string>{u"kept"}));
  TMemIniFile empty(u"");
  unsaved.SaveParamHistory(empty);
  EXPECT_TRUE(empty.ReadSections().empty());
}

}  // namespace
}  // namespace vtq
