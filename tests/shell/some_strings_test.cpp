// The list of texts a form holds: copying in and out, sorting through the
// list's own flag, and the error for a target that takes no lines.
#include "shell/some_strings.h"

#include <gtest/gtest.h>

#include "platform/utf.h"

namespace vtq {
namespace {

// Exercises a list of strings held inside TSomeStrings, directly and by assignment. Lines turns
// literals into the vector that results are compared with. The holder's sorted flag acts on its
// inner list, SetStrings fills that list from a TStringList, and Assign on a target either carries
// the lines out or raises EConvertError.
std::vector<std::u16string> Lines(std::initializer_list<const char16_t*> L) { return {L.begin(), L.end()}; }

TEST(SomeStrings, ANewListIsUnsortedAndKeepsItsOrder) {
  TSomeStrings some;
  EXPECT_FALSE(some.Sorted());
  for (const char16_t* l : {u"b", u"a", u"c"}) some.Strings().Add(l);
  EXPECT_EQ(some.Strings().Lines(), Lines({u"b", u"a", u"c"}));
  // Turning the flag on sorts the lines already held, and a later Add keeps the order: "bb" lands
  // between "b" and "c", so Add returns 2.
  some.SetSorted(true);
  EXPECT_TRUE(some.Strings().Sorted());
  EXPECT_EQ(some.Strings().Lines(), Lines({u"a", u"b", u"c"}));
  EXPECT_EQ(some.Strings().Add(u"bb"), 2);
  EXPECT_EQ(some.Strings().Lines(), Lines({u"a", u"b", u"bb", u"c"}));
}

TEST(SomeStrings, TextSplitsAtEveryLineBreak) {
  struct Case {
    const char16_t* Text;
    std::vector<std::u16string> Lines;
  };
  // CR LF, a lone CR and a lone LF each end a line. A break at the very end opens no further line,
  // so "\n\n" gives two empty lines, not three.
  const Case cases[] = {{u"", {}},
                        {u"one", {u"one"}},
                        {u"one\r\ntwo\nthree\rfour", {u"one", u"two", u"three", u"four"}},
                        {u"one\r\n\r\n", {u"one", u""}},
                        {u"\n\n", {u"", u""}}};
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.Text);
    EXPECT_EQ(list.Lines(), c.Lines) << Utf16ToUtf8(c.Text);
  }
  TStringList list;
  list.SetText(u"a\nb");
  // Reading back puts CR LF after each line, the last one included, though the input had a single
  // LF.
  EXPECT_EQ(list.Text(), u"a\r\nb\r\n");
}

TEST(SomeStrings, AssigningCopiesTheLines) {
  TStringList source;
  source.SetText(u"z\ny");
  TSomeStrings some;
  some.SetStrings(source);
  // Added after the copy was made, so it must not show up in the holder.
  source.Add(u"x");
  EXPECT_EQ(some.Strings().Lines(), Lines({u"z", u"y"}));

  // Out to a string list, which sorts them when it is sorted.
  TStringList target;
  target.SetSorted(true);
  target.Assign(&some);
  EXPECT_EQ(target.Lines(), Lines({u"y", u"z"}));
  EXPECT_EQ(some.Strings().Lines(), Lines({u"z", u"y"}));
}

TEST(SomeStrings, AnyOtherTargetRaises) {
  class TOther : public TPersistent {
   public:
    std::u16string ClassName() const override { return u"TOther"; }
  };
  TOther other;
  TSomeStrings some, second;
  some.Strings().Add(u"a");
  for (TPersistent* target : std::initializer_list<TPersistent*>{&other, &second}) {
    try {
      target->Assign(&some);
      ADD_FAILURE() << "no error for " << Utf16ToUtf8(target->ClassName());
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"无法将 TSomeStrings 赋值给 " + target->ClassName());
    }
  }
  // Another TSomeStrings is refused like a foreign class, and the failed assignment leaves it
  // empty.
  EXPECT_EQ(second.Strings().Count(), 0);
}

}  // namespace
}  // namespace vtq
