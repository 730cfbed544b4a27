/*
 * Checks the byte-string list from single edits to text parsing, sorting, ownership and
 * notifications, then runs the compound operations of its abstract base on a minimal subclass. A
 * typical test drives a list through its public calls and compares a snapshot of the entries with
 * an expected vector, while a counter hooked to the two events shows how many notifications went
 * out. Several tests store addresses cast from a list as object pointers; these serve only for
 * comparison, so such lists must not own their objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "text/byte_string_list.h"
#include "text/case_conversion.h"

namespace vtq {
namespace {

std::vector<std::string> Entries(const TAnsiStrings& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

// Counts the notifications of a list.
struct Counter {
  // The handlers capture this, so the counter must stay at its address while the list can still
  // change. Edits made before it is constructed are not counted.
  explicit Counter(TAnsiStringList& list) {
    list.OnChanging = [this](TAnsiStringList&) { ++changing; };
    list.OnChange = [this](TAnsiStringList&) { ++change; };
  }
  int changing = 0;
  int change = 0;
};

// An object that reports its destruction.
class Tracked : public TObject {
 public:
  // The counter is borrowed and must outlive the object. Locals are destroyed in reverse order, so
  // a test declares the counter before any list that owns such objects.
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// An exception of another type is not caught here and fails the calling test. A missing exception
// is recorded without stopping the test, so the remaining cases still run.
void ExpectListError(const std::function<void()>& f, const std::u16string& message) {
  try {
    f();
    ADD_FAILURE() << "no error raised";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(ByteStringList, SortedAddAndDuplicatePolicies) {
  struct Case {
    TDuplicates policy;
    int32_t result;  // -1: raises
    std::vector<std::string> after;
    int notifications;
  } cases[] = {
      {dupIgnore, 1, {"a", "b", "c"}, 0},
      {dupAccept, 1, {"a", "b", "b", "c"}, 1},
      {dupError, -1, {"a", "b", "c"}, 0},
  };
  for (const auto& c : cases) {
    TAnsiStringList list;
    list.SetSorted(true);
    list.Duplicates = c.policy;
    // Add returns the sorted place: "b" starts at 0, "a" then takes 0 and pushes "b" to 1, and "c"
    // lands at 2.
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("c"), 2);
    // The marker only tells the "b" already present from one added later, since their text is
    // identical. It is never dereferenced.
    auto* marker = reinterpret_cast<TObject*>(&list);
    list.PutObject(1, marker);  // the existing "b"
    Counter counter(list);
    if (c.result < 0) {
      ExpectListError([&] { list.Add("b"); }, u"字符串列表不允许重复项");
    } else {
      // Ignoring returns the index of the entry already there, accepting returns that of the new
      // one. Both are 1 because the new entry goes in before its equal.
      EXPECT_EQ(list.Add("b"), c.result);
    }
    EXPECT_EQ(Entries(list), c.after) << int(c.policy);
    EXPECT_EQ(counter.changing, c.notifications);
    EXPECT_EQ(counter.change, c.notifications);
    if (c.policy == dupAccept) {
      // The new entry went before the existing one.
      EXPECT_EQ(list.Objects(1), nullptr);
      EXPECT_EQ(list.Objects(2), marker);
      int32_t index = -1;
      EXPECT_TRUE(list.Find("B", index));
      EXPECT_EQ(index, 1);  // the first of the equal entries
    }
  }
}

TEST(ByteStringList, ComparisonsAndCaseSensitivity) {
  TAnsiStringList list;
  list.SetSorted(true);
  // "abc" sorting before "a_" shows that letters are folded to upper case: 'B' is 0x42 and '_' is
  // 0x5F, whereas a lower-case 'b', 0x62, would sort after the underscore.
  for (const char* s : {"abc", "\xE9t\xE9", "\xC9T\xC9", "", "Zed", "a_"}) list.Add(s);
  // Case-insensitive by default; bytes above 0x7F are not folded; the empty
  // string sorts after every other.
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"abc", "a_", "Zed", "\xC9T\xC9", "\xE9t\xE9", ""}));
  EXPECT_EQ(list.IndexOf("ABC"), 0);
  EXPECT_EQ(list.IndexOf("\xE9T\xE9"), 4);
  // The string mixes the high bytes of two entries. Only the "t" is folded, so it equals neither
  // of them.
  EXPECT_EQ(list.IndexOf("\xC9t\xE9"), -1);
  EXPECT_EQ(list.IndexOf("zED"), 2);

  // Turning case sensitivity on re-sorts a sorted list, so Find keeps working.
  TAnsiStringList cs;
  cs.SetSorted(true);
  for (const char* s : {"abc", "ABD", "ABC", "b"}) cs.Add(s);
  EXPECT_EQ(Entries(cs), (std::vector<std::string>{"abc", "ABD", "b"}));  // "ABC" ignored as a duplicate
  Counter counter(cs);
  cs.SetCaseSensitive(true);
  // Exact byte order puts capitals first, 'A' being 0x41 and 'a' 0x61. The "ABC" dropped earlier
  // does not come back, because the re-sort works on the stored entries only.
  EXPECT_EQ(Entries(cs), (std::vector<std::string>{"ABD", "abc", "b"}));
  EXPECT_EQ(counter.changing, 1);
  EXPECT_EQ(counter.change, 1);
  for (const char* s : {"ABD", "abc", "b"}) EXPECT_GE(cs.IndexOf(s), 0) << s;
  EXPECT_EQ(cs.IndexOf("ABC"), -1);
  // "ABC" no longer equals "abc" under the exact comparison, so the string that was dropped before
  // is now accepted. This is the second changing event that the check below expects.
  cs.Add("ABC");
  EXPECT_EQ(Entries(cs), (std::vector<std::string>{"ABC", "ABD", "abc", "b"}));
  cs.SetCaseSensitive(true);  // same value: nothing happens
  EXPECT_EQ(counter.changing, 2);

  // Unsorted lists search linearly under the same comparison.
  TAnsiStringList plain;
  plain.Add("x");
  plain.Add("ABC");
  EXPECT_EQ(plain.IndexOf("abc"), 1);
  // On an unsorted list the switch affects later searches but does not reorder the entries.
  plain.SetCaseSensitive(true);
  EXPECT_EQ(plain.IndexOf("abc"), -1);
  EXPECT_EQ(Entries(plain), (std::vector<std::string>{"x", "ABC"}));
}

TEST(ByteStringList, FailedChecksChangeNothing) {
  TAnsiStringList list;
  for (const char* s : {"a", "b", "c"}) list.Add(s);
  Counter counter(list);
  const std::vector<std::string> before = Entries(list);
  // Inserting at Count appends, so with three entries the first index Insert refuses is 4, while
  // the operations on existing entries already refuse 3. Where two indexes are given, the message
  // names the bad one.
  struct Case {
    std::function<void()> op;
    std::u16string message;
  } cases[] = {
      {[&] { list.Get(3); }, u"列表索引越界 (3)"},
      {[&] { list.Get(-1); }, u"列表索引越界 (-1)"},
      {[&] { list.GetObject(3); }, u"列表索引越界 (3)"},
      {[&] { list.Put(3, "x"); }, u"列表索引越界 (3)"},
      {[&] { list.PutObject(7, nullptr); }, u"列表索引越界 (7)"},
      {[&] { list.Delete(3); }, u"列表索引越界 (3)"},
      {[&] { list.Exchange(0, 3); }, u"列表索引越界 (3)"},
      {[&] { list.Exchange(-2, 0); }, u"列表索引越界 (-2)"},
      {[&] { list.Insert(4, "x"); }, u"列表索引越界 (4)"},
      {[&] { list.InsertObject(-1, "x", nullptr); }, u"列表索引越界 (-1)"},
      {[&] { list.InsertItem(5, "x", nullptr); }, u"列表索引越界 (5)"},
      {[&] { list.Move(0, 3); }, u"列表索引越界 (3)"},
      {[&] { list.Move(3, 0); }, u"列表索引越界 (3)"},
  };
  for (const auto& c : cases) ExpectListError(c.op, c.message);
  EXPECT_EQ(Entries(list), before);

  EXPECT_EQ(counter.changing, 0);
  EXPECT_EQ(counter.change, 0);
  list.SetSorted(true);
  // Turning sorting on sends a notification of its own, so the counters start again before the
  // refused calls.
  counter.changing = counter.change = 0;
  const std::u16string sorted_error = u"不允许对已排序列表操作";
  // The indexes in these calls are all valid, so the refusal comes from the sorted state alone. A
  // place or text chosen by the caller could break the order that Find depends on.
  ExpectListError([&] { list.Insert(0, "x"); }, sorted_error);
  ExpectListError([&] { list.InsertObject(3, "x", nullptr); }, sorted_error);
  ExpectListError([&] { list.Put(0, "z"); }, sorted_error);
  ExpectListError([&] { list.Exchange(0, 2); }, sorted_error);
  ExpectListError([&] { list.Move(0, 2); }, sorted_error);
  EXPECT_EQ(Entries(list), before);
  EXPECT_EQ(counter.changing, 0);
  EXPECT_EQ(counter.change, 0);
  list.Move(1, 1);  // no move at all: allowed
  EXPECT_EQ(Entries(list), before);
}

TEST(ByteStringList, CapacityGrowth) {
  TAnsiStringList list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 200; ++i) {
    list.Add(std::to_string(i));
    // A capacity is recorded only when it differs from the last one, which leaves one number per
    // growth step.
    if (capacities.empty() || capacities.back() != list.GetCapacity()) capacities.push_back(list.GetCapacity());
  }
  // Capacities 4 and 8 grow by 4, those from 12 to 60 by 16, and those from 76 on by a quarter
  // rounded down: 76 + 19 = 95, then 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228}));
  list.Delete(0);
  EXPECT_EQ(list.GetCapacity(), 228);  // deleting does not shrink
  list.SetCapacity(10);                // below Count: read as Count
  EXPECT_EQ(list.GetCapacity(), 199);
  EXPECT_EQ(list.Count(), 199);
  // Deleting "0" moved the others down by one, so the last index, 198, holds "199". The request
  // for less room than Count has dropped no entry.
  EXPECT_EQ(list.Strings(198), "199");
  list.SetCapacity(300);
  EXPECT_EQ(list.GetCapacity(), 300);
  list.Clear();
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ByteStringList, SetTextSplitsLines) {
  // With the default CR LF break, a CR, an LF or the pair each end a line, so "a\n\rb" has an
  // empty line between its two breaks. With another break only that exact string splits, and stray
  // CR or LF bytes stay in the lines. Either way a NUL ends the text, and a break at the very end
  // adds no empty last line.
  struct Case {
    // A longer break is matched from the left without overlap: in "x|y|||z" the single bar is
    // kept, the first two of the three bars split, and the third begins "|z".
    std::string line_break;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"\r\n", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\r\n", "a\r\n", {"a"}},
      {"\r\n", "a\n\rb", {"a", "", "b"}},
      {"\r\n", std::string("a\0b", 3), {"a"}},
      {"\r\n", "", {}},
      {"\r\n", "\r\n\r\n", {"", ""}},
      {"\r\n", "a\r\r\nb", {"a", "", "b"}},
      {"\r\n", "\xE9\xFF\r\n\x01", {"\xE9\xFF", "\x01"}},
      {"||", "x||y||", {"x", "y"}},
      {"||", "x||y", {"x", "y"}},
      {"||", "||", {""}},
      {"||", "x|y|||z", {"x|y", "|z"}},
      {"||", std::string("x||y\0||z", 8), {"x", "y"}},
      {"\n", "a\r\nb\n", {"a\r", "b"}},
      {"\r", "a\r\nb", {"a", "\nb"}},
  };
  for (const auto& c : cases) {
    TAnsiStringList list;
    // This entry must be gone afterwards, which shows that setting the text replaces the contents
    // instead of appending.
    list.Add("old");
    list.SetLineBreak(c.line_break);
    list.SetTextStr(c.text);
    EXPECT_EQ(Entries(list), c.lines) << c.text;
  }

  // SetText reads up to the NUL; lines go through Add, so a sorted list
  // sorts them and drops duplicates.
  TAnsiStringList sorted;
  sorted.SetSorted(true);
  sorted.SetText("c\r\na\r\nc\r\nb");
  EXPECT_EQ(Entries(sorted), (std::vector<std::string>{"a", "b", "c"}));
  // A null pointer reads as empty text and clears the list.
  sorted.SetText(nullptr);
  EXPECT_EQ(sorted.Count(), 0);
}

TEST(ByteStringList, EmptyLineBreakIsRefused) {
  TAnsiStringList list;
  list.Add("keep");
  // The setter accepts an empty break, and the refusal comes only when text has to be split. It
  // must come before the list is cleared or a changing event is sent, so that "keep" survives and
  // no update stays open.
  list.SetLineBreak("");
  Counter counter(list);
  ExpectListError([&] { list.SetTextStr("a,b"); }, u"换行符不能为空");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(counter.changing, 0);
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(list.GetTextStr(), "keep");  // writing needs no separator
}

TEST(ByteStringList, DoubleByteCodePageSkipsTrailBytes) {
  // The environment belongs to the whole process. The old value is copied at once, because a later
  // setenv may invalidate the pointer from getenv, and it is restored at the end so that other
  // tests keep their code page.
  const char* saved = std::getenv("VANTORIQUE_ANSI_CODEPAGE");
  const std::string keep = saved ? saved : "";
  // 0x81 0x7C is one Shift-JIS character whose second byte is "|".
  const std::string text = "a\x81|b|c";
  const std::string name = "x\x81|=1";
  {
    setenv("VANTORIQUE_ANSI_CODEPAGE", "932", 1);
    TAnsiStringList list;
    list.SetLineBreak("|");
    list.SetTextStr(text);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"a\x81|b", "c"}));
    TAnsiStringList names;
    names.SetNameValueSeparator('|');
    names.Add(name);
    // The only bar in this entry is the second half of a character, so the entry has no separator
    // and therefore no name. Neither the full string nor the part before the bar can be found.
    EXPECT_EQ(names.IndexOfName("x\x81|=1"), -1);
    EXPECT_EQ(names.IndexOfName("x"), -1);
  }
  {
    setenv("VANTORIQUE_ANSI_CODEPAGE", "1252", 1);
    TAnsiStringList list;
    list.SetLineBreak("|");
    list.SetTextStr(text);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"a\x81", "b", "c"}));
    TAnsiStringList names;
    names.SetNameValueSeparator('|');
    names.Add(name);
    // Under the single-byte code page 0x81 is a character of its own, so the bar after it does
    // separate and the name is "x\x81".
    EXPECT_EQ(names.IndexOfName("x\x81"), 0);
  }
  if (saved)
    setenv("VANTORIQUE_ANSI_CODEPAGE", keep.c_str(), 1);
  else
    unsetenv("VANTORIQUE_ANSI_CODEPAGE");
}

TEST(ByteStringList, TextOfTheList) {
  TAnsiStringList list;
  EXPECT_EQ(list.GetTextStr(), "");
  EXPECT_EQ(list.GetText()[0], '\0');
  list.Add("a");
  list.Add("b");
  EXPECT_EQ(list.GetTextStr(), "a\r\nb\r\n");
  EXPECT_STREQ(list.GetText().get(), "a\r\nb\r\n");
  list.SetLineBreak("\n");
  EXPECT_EQ(list.GetTextStr(), "a\nb\n");
  list.Add("");
  // An empty entry adds just its break. Without it, loading this text again would give two entries
  // instead of three.
  EXPECT_EQ(list.GetTextStr(), "a\nb\n\n");
  EXPECT_EQ(list.LineBreak(), "\n");
  EXPECT_EQ(TAnsiStringList().LineBreak(), "\r\n");
  EXPECT_EQ(TAnsiStringList().NameValueSeparator(), '=');
}

TEST(ByteStringList, Notifications) {
  TAnsiStringList list;
  Counter counter(list);
  // Clearing a list that is already empty is not a change and must not notify.
  list.Clear();
  EXPECT_EQ(counter.changing + counter.change, 0);

  // Within an update, ten additions raise a single changing event and the change event is held
  // back. Updates nest, so the inner EndUpdate sends nothing and the outermost one sends the
  // single change event.
  list.BeginUpdate();
  for (int i = 0; i < 10; ++i) list.Add("x");
  EXPECT_EQ(counter.changing, 1);
  EXPECT_EQ(counter.change, 0);
  list.BeginUpdate();  // nested
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(counter.change, 0);
  list.EndUpdate();
  EXPECT_EQ(counter.changing, 1);
  EXPECT_EQ(counter.change, 1);

  // Every single change: one each.
  struct Case {
    std::function<void()> op;
  } ops[] = {
      {[&] { list.Add("y"); }},         {[&] { list.Put(0, "z"); }},     {[&] { list.PutObject(0, nullptr); }},
      {[&] { list.Delete(0); }},        {[&] { list.Exchange(0, 1); }},  {[&] { list.Insert(0, "w"); }},
      {[&] { list.Clear(); }},
  };
  // The order of the operations matters. Nine entries are left from above, so indexes 0 and 1 are
  // valid throughout, and Clear comes last because the other edits need entries to work on.
  for (const auto& op : ops) {
    counter.changing = counter.change = 0;
    op.op();
    EXPECT_EQ(counter.changing, 1);
    EXPECT_EQ(counter.change, 1);
  }

  // Compound operations send one pair.
  counter.changing = counter.change = 0;
  list.SetTextStr("a\r\nb\r\nc");
  EXPECT_EQ(counter.changing, 1);
  EXPECT_EQ(counter.change, 1);
  counter.changing = counter.change = 0;
  // The target of Move is the final index: "a" goes from 0 to 2 while "b" and "c" each shift down
  // by one.
  list.Move(0, 2);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(counter.changing, 1);
  EXPECT_EQ(counter.change, 1);

  // Notifications see the list changed.
  TAnsiStringList watched;
  std::vector<int32_t> counts;
  watched.OnChange = [&](TAnsiStringList& l) { counts.push_back(l.Count()); };
  watched.Add("1");
  watched.Add("2");
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2}));
  // A failing compound operation still ends its update.
  watched.SetLineBreak("");
  EXPECT_THROW(watched.SetTextStr("x"), EStringListError);
  EXPECT_EQ(watched.UpdateCount(), 0);
}

TEST(ByteStringList, OwnedObjects) {
  int destroyed = 0;
  {
    TAnsiStringList list;
    list.OwnsObjects = true;
    for (const char* s : {"a", "b", "c", "d", "e"}) list.AddObject(s, new Tracked(&destroyed));
    list.Delete(0);
    EXPECT_EQ(destroyed, 1);

    // The pointer is fetched before it is overwritten. PutObject leaves the old object to the
    // caller even when the list owns its objects, so without this copy it would leak.
    TObject* replaced = list.Objects(0);
    list.PutObject(0, new Tracked(&destroyed));
    EXPECT_EQ(destroyed, 1);  // PutObject does not destroy the old object
    delete replaced;
    EXPECT_EQ(destroyed, 2);

    TObject* moved = list.Objects(0);
    // Moving an entry must carry its object along. A plain delete and insert on an owning list
    // would destroy the object on the way and leave a dangling pointer.
    list.Move(0, 2);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.Objects(2), moved);
    EXPECT_EQ(list.Strings(2), "b");

    list.Exchange(0, 1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.Count(), 4);
  }
  EXPECT_EQ(destroyed, 6);  // the four left destroyed once each

  destroyed = 0;
  TAnsiStringList list;
  list.OwnsObjects = true;
  list.AddObject("a", new Tracked(&destroyed));
  list.AddObject("b", new Tracked(&destroyed));
  list.Clear();
  EXPECT_EQ(destroyed, 2);

  // Without ownership nothing is destroyed.
  Tracked kept(&destroyed);
  {
    // The object lives on the stack, so deleting it would be an error. Ownership is off by
    // default, and the second entry is left in place so that the list's destructor is tested as
    // well as Delete.
    TAnsiStringList borrowed;
    borrowed.AddObject("k", &kept);
    borrowed.Delete(0);
    borrowed.AddObject("k", &kept);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(ByteStringList, ExchangeMoveAndObjects) {
  TAnsiStringList list;
  TObject* a = reinterpret_cast<TObject*>(&list);
  TObject* c = a + 1;
  list.AddObject("a", a);
  list.Add("b");
  list.AddObject("c", c);
  list.Exchange(0, 2);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(list.Objects(0), c);
  EXPECT_EQ(list.Objects(2), a);
  EXPECT_EQ(list.IndexOfObject(a), 2);
  // Null is searched for like any other pointer and finds the first entry without an object, here
  // "b".
  EXPECT_EQ(list.IndexOfObject(nullptr), 1);
  EXPECT_EQ(list.IndexOfObject(a + 5), -1);
  list.Exchange(1, 1);
  // The list was "c", "b", "a" after the exchange. Taking the last entry to the front shifts the
  // other two up, with their objects.
  list.Move(2, 0);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(list.Objects(0), a);
  list.Put(1, "x");
  EXPECT_EQ(list.Objects(1), c);  // the object stays
  list.Insert(3, "end");
  list.Insert(0, "start");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"start", "a", "x", "b", "end"}));
}

TEST(ByteStringList, IndexOfName) {
  TAnsiStringList list;
  for (const char* s : {"other=1", "key", "=empty", "KEY=1", "key=value", "key==x"}) list.Add(s);
  EXPECT_EQ(list.IndexOfName("key"), 3);  // case-insensitive; "key" alone has no name
  // "=empty" starts with the separator, so its name is the empty string. "key" at index 1 has no
  // separator at all and does not count as a match.
  EXPECT_EQ(list.IndexOfName(""), 2);
  EXPECT_EQ(list.IndexOfName("missing"), -1);
  list.SetCaseSensitive(true);
  // "KEY=1" no longer matches, so the search goes on to index 4 and stops there, before "key==x".
  EXPECT_EQ(list.IndexOfName("key"), 4);
  // Names are found at search time, so a new separator applies to entries already stored. None of
  // them contains a colon.
  list.SetNameValueSeparator(':');
  EXPECT_EQ(list.IndexOfName("key"), -1);
}

TEST(ByteStringList, SortingSettings) {
  TAnsiStringList list;
  for (const char* s : {"pear", "Apple", "fig", "apple"}) list.Add(s);
  Counter counter(list);
  list.SetSorted(true);
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(counter.changing, 1);
  std::vector<std::string> got = Entries(list);
  // "Apple" and "apple" are equal under the default comparison, and the sort makes no promise
  // about the order of equal entries, so both results are accepted.
  EXPECT_TRUE(got == (std::vector<std::string>{"Apple", "apple", "fig", "pear"}) ||
              got == (std::vector<std::string>{"apple", "Apple", "fig", "pear"}));
  // Sort and CustomSort on a sorted list do nothing.
  list.CustomSort([](TAnsiStringList& l, int32_t a, int32_t b) { return -l.CompareStrings(l.Get(a), l.Get(b)); });
  list.Sort();
  EXPECT_EQ(Entries(list), got);
  EXPECT_EQ(counter.changing, 1);
  // Leaving sorted mode keeps the current order and makes CustomSort effective again.
  list.SetSorted(false);
  EXPECT_EQ(Entries(list), got);
  // A custom order on an unsorted list.
  list.CustomSort([](TAnsiStringList& l, int32_t a, int32_t b) {
    return static_cast<int32_t>(l.Get(a).size()) - static_cast<int32_t>(l.Get(b).size());
  });
  // Only the first two places are checked, because the two five-letter entries tie on length and
  // may come in either order.
  EXPECT_EQ(list.Strings(0), "fig");
  EXPECT_EQ(list.Strings(1), "pear");
  // Fewer than two entries: nothing to sort, no notification.
  TAnsiStringList one;
  one.Add("x");
  Counter c1(one);
  one.Sort();
  one.SetSorted(true);
  EXPECT_EQ(c1.changing, 0);
}

TEST(ByteStringList, SortAgreesWithTheComparisonOnManyInputs) {
  // The fixed seed yields the same inputs on every run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  auto random_string = [&](int max_len) {
    std::string s(rng() % (max_len + 1), '\0');
    // The literal has nine characters, and index 9 picks its terminating NUL, so zero bytes also
    // occur inside the strings. The underscore lies between the upper-case and lower-case letters,
    // where a wrong folding direction would show.
    for (char& ch : s) ch = "aAbB_zZ\xE9\x01"[rng() % 10];
    return s;
  };
  std::vector<std::vector<std::string>> inputs;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> v;
    const int n = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) v.push_back(random_string(4));
    inputs.push_back(v);
  }
  // Ordered, reversed and all-equal inputs are the classic bad cases for a quicksort with a poor
  // pivot choice.
  std::vector<std::string> ascending, same(500, "same");
  // Starting at 100000 gives every number six digits, so text order equals numeric order.
  for (int i = 0; i < 3000; ++i) ascending.push_back(std::to_string(100000 + i));
  std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
  inputs.push_back(ascending);
  inputs.push_back(descending);
  inputs.push_back(same);

  for (bool case_sensitive : {false, true}) {
    for (const auto& input : inputs) {
      TAnsiStringList list;
      list.SetCaseSensitive(case_sensitive);
      // Short strings over so small an alphabet repeat often. Duplicates are accepted so that the
      // sorted list can be compared with the input entry for entry.
      list.Duplicates = dupAccept;
      for (const auto& s : input) list.Add(s);
      list.SetSorted(true);
      std::vector<std::string> got = Entries(list);
      ASSERT_EQ(got.size(), input.size());
      auto cmp = case_sensitive ? ByteStringCompare : ByteStringCompareText;
      for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(cmp(got[i - 1], got[i]), 0) << i;
      std::vector<std::string> a = got, b = input;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      ASSERT_EQ(a, b);  // nothing lost or duplicated
      for (const auto& s : input) {
        int32_t index = -1;
        ASSERT_TRUE(list.Find(s, index));
        // Equality under cmp is enough here: with case folded, a search for "ab" may rightly land
        // on "AB".
        ASSERT_EQ(cmp(list.Strings(index), s), 0);
        ASSERT_TRUE(index == 0 || cmp(list.Strings(index - 1), s) != 0);  // the first of equals
      }
    }
  }
}

TEST(ByteStringList, AssignAndAddStrings) {
  TAnsiStringList source;
  TObject* o = reinterpret_cast<TObject*>(&source);
  source.SetLineBreak("|");
  source.SetNameValueSeparator(':');
  source.AddObject("b", o);
  source.Add("a");
  source.Duplicates = dupError;

  TAnsiStringList dest;
  dest.Add("old");
  dest.SetSorted(true);
  Counter counter(dest);
  // Assign replaces the entries and takes over the objects, the line break and the separator. The
  // sorted flag and the duplicate policy remain those of dest, so "b", "a" arrives as "a", "b" and
  // the object follows "b" to index 1.
  dest.Assign(&source);
  EXPECT_EQ(Entries(dest), (std::vector<std::string>{"a", "b"}));  // dest stays sorted
  EXPECT_EQ(dest.Objects(1), o);
  EXPECT_EQ(dest.LineBreak(), "|");
  EXPECT_EQ(dest.NameValueSeparator(), ':');
  EXPECT_TRUE(dest.Sorted());
  EXPECT_EQ(dest.Duplicates, dupIgnore);
  EXPECT_EQ(counter.changing, 1);
  EXPECT_EQ(counter.change, 1);

  // Clearing the target first would also empty the source here.
  dest.Assign(&dest);  // assigning to itself keeps everything
  EXPECT_EQ(Entries(dest), (std::vector<std::string>{"a", "b"}));

  try {
    dest.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"无法将 nil 赋值给 TAnsiStringList");
  }
  EXPECT_EQ(dest.Count(), 2);

  TAnsiStringList self;
  self.Add("x");
  self.Add("y");
  // The number of entries to copy has to be fixed before the first one is added. A loop that read
  // Count again while the list grew would never end.
  self.AddStrings(self);
  EXPECT_EQ(Entries(self), (std::vector<std::string>{"x", "y", "x", "y"}));
}

TEST(ByteStringList, FindReportsTheInsertionPoint) {
  TAnsiStringList list;
  list.SetSorted(true);
  for (const char* s : {"b", "d", "f"}) list.Add(s);
  // On a miss the index is where the string would have to go: "c" gives 1, between "b" and "d".
  // The empty string gives 3 because it sorts after all others.
  struct Case {
    const char* s;
    bool found;
    int32_t index;
  } cases[] = {{"a", false, 0}, {"b", true, 0}, {"c", false, 1}, {"F", true, 2}, {"g", false, 3}, {"", false, 3}};
  for (const auto& c : cases) {
    int32_t index = -1;
    EXPECT_EQ(list.Find(c.s, index), c.found) << c.s;
    EXPECT_EQ(index, c.index) << c.s;
  }
  // InsertItem keeps no order itself: the caller gives the place.
  list.InsertItem(1, "c", nullptr);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"b", "c", "d", "f"}));
  TAnsiStringList empty;
  // Starting from -1 shows that Find sets the index even when the list is empty.
  int32_t index = -1;
  EXPECT_FALSE(empty.Find("x", index));
  EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// The smallest list over the abstract base: every compound operation comes
// from TAnsiStrings itself.
class PlainStrings : public TAnsiStrings {
 public:
  // A negative index turns into a huge unsigned value in the cast, so at() throws for it just as
  // for one past the end.
  std::string Get(int32_t index) const override { return items.at(static_cast<size_t>(index)).first; }
  int32_t GetCount() const override { return static_cast<int32_t>(items.size()); }
  TObject* GetObject(int32_t index) const override { return items.at(static_cast<size_t>(index)).second; }
  void PutObject(int32_t index, TObject* object) override { items.at(static_cast<size_t>(index)).second = object; }
  void Clear() override { items.clear(); }
  void Delete(int32_t index) override {
    // The explicit check is needed because erase with an iterator outside the vector is undefined
    // behaviour and would not throw.
    if (index < 0 || index >= GetCount()) throw EStringListError(u"index");
    items.erase(items.begin() + index);
  }
  void Insert(int32_t index, std::string_view s) override {
    // An index equal to the count is allowed and appends. The new entry starts without an object.
    if (index < 0 || index > GetCount()) throw EStringListError(u"index");
    items.insert(items.begin() + index, {std::string(s), nullptr});
  }
  // Recording the calls in order lets a test see where an update began and ended, and whether
  // several edits shared one.
  void SetUpdateState(bool updating) override { states.push_back(updating); }

  std::vector<std::pair<std::string, TObject*>> items;
  std::vector<bool> states;
};

TEST(ByteStringListBase, CompoundOperationsOfTheBase) {
  PlainStrings list;
  auto* o = reinterpret_cast<TObject*>(&list);
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.AddObject("a", o), 1);
  // The subclass does not override the capacity, and the base reports the number of entries for
  // it.
  EXPECT_EQ(list.GetCapacity(), 2);
  EXPECT_EQ(list.IndexOf("B"), 0);  // the base compares without ASCII case
  EXPECT_EQ(list.IndexOfObject(o), 1);

  // Exchange, Put and Move are not overridden either. The base has to build them from the
  // primitives above and still keep each object with its string.
  list.Exchange(0, 1);
  EXPECT_EQ(list.items, (std::vector<std::pair<std::string, TObject*>>{{"a", o}, {"b", nullptr}}));
  list.Put(1, "c");
  EXPECT_EQ(list.Get(1), "c");
  list.Move(0, 1);
  EXPECT_EQ(list.items, (std::vector<std::pair<std::string, TObject*>>{{"c", nullptr}, {"a", o}}));
  // The target must be checked before anything is removed. After a delete one entry would be left,
  // Insert at 2 would throw, and the moved entry would be lost.
  EXPECT_THROW(list.Move(0, 2), EStringListError);
  EXPECT_EQ(list.Count(), 2);  // nothing was deleted before the refusal

  // Earlier operations may have recorded updates of their own, so the log starts empty for the
  // text.
  list.states.clear();
  list.SetTextStr("x\ny");
  EXPECT_EQ(list.states, (std::vector<bool>{true, false}));  // one update around the whole text
  EXPECT_EQ(list.GetTextStr(), "x\r\ny\r\n");

  PlainStrings other;
  other.Assign(&list);
  EXPECT_EQ(other.items, list.items);
}

}  // namespace
}  // namespace vtq
