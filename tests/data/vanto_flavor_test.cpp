/*
 * Checks the flavor presets from the fixed built-in table through the list that holds them to the
 * forms in which they are stored and shown. Each table row becomes a TVantoFlavor, and LoadBuiltIn
 * fills a TVantoFlavors list with them, sorted by caption. In that list a built-in is known by its
 * id and an added preset by its caption, compared without regard to case. The INI, XML and variant
 * forms keep this split: a built-in can travel as a bare id, other presets as their separate
 * parts. Tests that change entries load a list of their own and leave the shared VantoFlavors list
 * alone.
 */
#include "data/vanto_flavor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "data/string_styles.h"
#include "platform/utf.h"
#include "text/case_conversion.h"
#include "text/logical_compare.h"
#include "vanto_test_support.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

using test::ErrorOf;
using test::IniOf;

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The id must match exactly, case included. An unknown id gives null, so callers assert the result
// before they use it; the pointer leads into the table itself and is never freed.
const TBuiltInFlavor* Row(const std::string& Id) {
  for (const TBuiltInFlavor& r : BuiltInFlavors)
    if (U8(r.Id) == Id) return &r;
  return nullptr;
}

// Text is split at white space, so the lists below that run over several string literals need a
// blank at the end of each piece, or two ids would join into one.
std::vector<std::string> Words(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// --- The built-in table -----------------------------------------------------

TEST(BuiltInFlavors, CountsOfTheTable) {
  std::set<std::u16string> ids, captions;
  int noReplace = 0, noSplit = 0, noTemplate = 0, favourites = 0;
  std::map<int, int> versions;
  for (const TBuiltInFlavor& r : BuiltInFlavors) {
    // Ids and captions go into sets, so a duplicate shows as a set smaller than the table.
    ids.insert(r.Id);
    // Captions are folded to upper case first because the list finds them without regard to case:
    // two that differ only in case must count as a clash.
    captions.insert(UnicodeUpperCase(r.Caption));
    // Each comparison adds 1 when true and 0 when false, which makes these sums plain counts of
    // rows.
    noReplace += r.ReplaceFlavor == kNoFlavor;
    noSplit += r.SplitFlavor == kNoFlavor;
    noTemplate += std::u16string(r.Template).empty();
    favourites += r.Favorite;
    ++versions[r.Version];
  }
  EXPECT_EQ(kBuiltInFlavorCount, 194);
  EXPECT_EQ(ids.size(), 194u);
  EXPECT_EQ(captions.size(), 194u);
  EXPECT_EQ(noReplace, 37);
  EXPECT_EQ(noSplit, 71);
  EXPECT_EQ(noTemplate, 6);
  EXPECT_EQ(favourites, 33);
  // The counts add up to the whole table: 126 + 21 + 17 + 7 + 4 + 19 = 194. A new row changes this
  // map as well as the totals above.
  EXPECT_EQ(versions, (std::map<int, int>{{400, 126}, {410, 21}, {420, 17}, {430, 7}, {440, 4}, {450, 19}}));
  EXPECT_EQ(U8(BuiltInFlavors[0].Id), "bnq4");
  EXPECT_EQ(U8(BuiltInFlavors[6].Caption), "C# (.NET 2.0–4.6)");
  EXPECT_EQ(U8(BuiltInFlavors[193].Id), "stdrewidecx10");
}

TEST(BuiltInFlavors, FavouritesAndVersionsAsListed) {
  // These are 33 ids, the same number as the favourites counted above, so together the two tests
  // show that no other row is a favourite.
  const std::string favourites =
      "bnq4 pgn6 snv2 csharp20 vbnet20 powershellops java8 groovy8 scala8 perl522 pcre836 pcre1020 r3013 delphixe7 "
      "cppbxe7 phppreg5611 edge vbscript vb6 html5edge xregexp3edge python35 ruby22 tcl86 postgresql wxWidgets mysql "
      "gnuere oracle11g xml xpath stdreansivc2015 stdrewidevc2015";
  for (const std::string& id : Words(favourites)) {
    ASSERT_NE(Row(id), nullptr) << id;
    EXPECT_TRUE(Row(id)->Favorite) << id;
  }
  // Version 400 isn't listed. The lists are as long as the counts above for 410 to 450, so each
  // row not named here has version 400.
  const std::map<int, std::string> versions = {
      {410, "aspnet11 aspnet20 vs2012 java8 groovy8 scala8 pcre834 pcre834_16 pcre834_32 r3003 delphixe6 "
            "delphixe6core cppbxe6 cppbxe6core phppreg5500 phppreg5510 html5msie html5firefox html5chrome html5opera "
            "python34"},
      {420, "perl520 delphixe7 delphixe7core cppbxe7 cppbxe7core phppreg5600 stdreansivc2008 stdreansivc2010 "
            "stdreansivc2012 stdreansivc2013 stdreansicbxe3 stdreansicbxe7 stdrewidevc2008 stdrewidevc2010 "
            "stdrewidevc2012 stdrewidecbxe3 stdrewidecbxe7"},
      {430, "pcre836 pcre836_16 pcre836_32 pcre1010 r3013 ruby22 tcl85"},
      {440, "perl522 phppreg5441 phppreg5525 phppreg5609"},
      {450, "powershellops pcre1020 phppreg5527 phppreg5611 edge html5edge xregexp2edge xregexp3msie xregexp3quirks "
            "xregexp3edge xregexp3firefox xregexp3chrome xregexp3opera python35 stdreansivc2015 stdreansicx10 "
            "stdrewidevc2013 stdrewidevc2015 stdrewidecx10"},
  };
  for (const auto& [version, list] : versions)
    for (const std::string& id : Words(list)) {
      ASSERT_NE(Row(id), nullptr) << id;
      EXPECT_EQ(Row(id)->Version, version) << id;
    }
}

TEST(BuiltInFlavors, RowsPrintedInFull) {
  // id | caption | version | favourite | regex | replacement | split | style | template ("-" absent)
  const char* rows[] = {
      "bnq4|Brontavel 3 & 4|400|1|kavrel|kavrel|-|asis|-",
      "pgn6|Pagrune 6 & 7|400|1|kavrel3|kavrel|-|asis|-",
      "snv2|Snivrel 2 & 3|400|1|kavrel3|kavrel|-|asis|-",
      "bnq2|Brontavel 2|400|0|kavrelpcre|kavrelpcre|-|asis|-",
      "pgn5|Pagrune 5|400|0|kavrelpcre|kavrelpcre|-|asis|-",
      "csharp20|C# (.NET 2.0–4.6)|400|1|dotnet|dotnet|dotnet|c#|Csharp",
      "vs2012|Visual Studio 2012–2015 IDE|410|0|vs2012|dotnet|-|asis|-",
      "powershellops|PowerShell operators|450|1|vs2012|dotnet|-|powershell|PowerShell operators",
      "perl522|Perl 5.22|440|1|perl522|perl522|perl|perlop|Perl",
      "pcre1010|PCRE2 10.10|430|0|PCRE1010|pcre1010|-|c|PCRE2",
      "delphi2009|Delphi 2009–2010 (TPerlRegEx)|400|0|delphixe2core|delphi|tperlregex|pascal|Delphi TPerlRegEx",
      "phppreg5609|PHP preg 5.6.9–5.6.10|440|0|phppreg5609|phppreg|phppreg|phppreg|PHPpreg",
      "msie|JavaScript (MSIE standard)|400|0|javascript|msie|msie|javascript|JavaScript",
      "edge|JavaScript (Edge)|450|1|chrome|javascript|msie|javascript|JavaScript",
      "html5chrome|HTML5 Pattern (Chrome)|410|0|html5chrome|-|-|xml|HTML5 Pattern",
      "ruby22|Ruby 2.2|430|1|ruby22|ruby19|ruby|ruby|Ruby",
      "wxWidgets|wxWidgets|400|1|tcl|tcl|-|c|wxWidgets",
      "mysql|MySQL|400|1|phpereg|-|-|c|MySQL",
      "oracle11g|Oracle 11gR1, 11gR2 & 12c|400|1|oracle|oracle|-|sql|Oracle11g",
      "xml|XML Schema|400|1|xml|-|-|xml|XML",
      "stdreansivc2015|std::regex (Visual C++ 2015)|450|1|stdreecmaansivc2015|stdreansivc2015|-|c11|stdregex VC2013",
      "stdrewidecx10|std::wregex (C++Builder 10)|450|0|stdreecmawidecx10|stdrewidevc2015|-|c11L|stdwregex VC2013",
  };
  for (const char* line : rows) {
    std::vector<std::string> c;
    std::stringstream in(line);
    // The cells are cut at each bar. An absent value has to be written as "-" because the
    // comparison below rebuilds the whole line.
    for (std::string cell; std::getline(in, cell, '|');) c.push_back(cell);
    const TBuiltInFlavor* r = Row(c[0]);
    ASSERT_NE(r, nullptr) << line;
    const TVantoFlavor f = BuiltInFlavor(*r);
    // The line is put together again from the converted preset, not from the raw row, so the
    // conversion is tested too. HasReplace and HasSplit decide whether a flavor id or "-" appears;
    // without them the flavor number means nothing.
    const std::string got = U8(f.Id) + "|" + U8(f.Caption) + "|" + std::to_string(f.Version) + "|" +
                            (f.Favorite ? "1" : "0") + "|" + U8(RegexFlavorID(f.RegexFlavor)) + "|" +
                            (f.HasReplace ? U8(RegexReplaceFlavorID(f.ReplaceFlavor)) : "-") + "|" +
                            (f.HasSplit ? U8(RegexSplitFlavorID(f.SplitFlavor)) : "-") + "|" +
                            U8(StringStyleIds[f.StringStyle]) + "|" + (f.Template.empty() ? "-" : U8(f.Template));
    EXPECT_EQ(got, line);
  }
}

// --- The list -----------------------------------------------------------------

TEST(VantoFlavors, LoadBuiltInSortsByLogicalCaption) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  ASSERT_EQ(list.Count(), 194);
  // The result must be strictly below zero: this proves the order and also that no two neighbours
  // compare as equal.
  for (int32_t i = 1; i < list.Count(); ++i) EXPECT_LT(CompareLogical(list[i - 1].Caption, list[i].Caption), 0);
  const auto at = [&list](const char* caption) { return list.IndexOfCaption(Utf8ToUtf16(caption)); };
  // Digits are compared as numbers, so 8 comes before 10. A plain character comparison would put
  // "5.10" first, since 1 sorts before 8.
  EXPECT_LT(at("Perl 5.8"), at("Perl 5.10"));
  EXPECT_LT(at("PHP preg 5.2.4"), at("PHP preg 5.2.14–5.2.17"));
  EXPECT_LT(at("VBscript"), at("Visual Basic 6"));
  EXPECT_EQ(U8(list.GetDefault().Caption), "C# (.NET 2.0–4.6)");
  EXPECT_EQ(U8(VantoFlavors().GetDefault().Id), "csharp20");
  // An unknown id raises an error that names it; FindBuiltIn doesn't return an empty preset.
  EXPECT_EQ(ErrorOf([&] { TVantoFlavor::FindBuiltIn(u"csharp99", list); }),
            "csharp99 is not a valid built-in Vantorique flavor");
}

TEST(VantoFlavors, UniqueCaption) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  EXPECT_EQ(U8(list.UniqueCaption(u"")), "新的应用程序");
  EXPECT_EQ(U8(list.UniqueCaption(u"my app")), "my app");
  // The clash is found although the case differs. The caption keeps the case it was asked for and
  // gets the first free number, counting from 2.
  EXPECT_EQ(U8(list.UniqueCaption(u"perl 5.22")), "perl 5.22 (2)");
  TVantoFlavor made;
  made.Caption = u"新的应用程序";
  list.Add(made);
  // UniqueCaption only proposes a name. The number moves on to (3) after the entry with (2) has
  // really been added.
  EXPECT_EQ(U8(list.UniqueCaption(u"")), "新的应用程序 (2)");
  made.Caption = u"新的应用程序 (2)";
  list.Add(made);
  EXPECT_EQ(U8(list.UniqueCaption(u"")), "新的应用程序 (3)");
}

TEST(VantoFlavors, ResolveInList) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  const TVantoFlavor csharp = TVantoFlavor::FindBuiltIn(u"csharp20", list);

  // A built-in's caption with other flavors: a new entry "caption (2)".
  TVantoFlavor other = csharp;
  other.Id.clear();
  other.RegexFlavor = RegexFlavorFromID(u"perl522");
  // ResolveInList works both ways: it can add the preset to the list, and it rewrites the preset
  // to agree with the entry it ends up as. Here the caption is taken but the regex flavor differs,
  // so the list grows from 194 to 195.
  other.ResolveInList(list);
  EXPECT_EQ(U8(other.Caption), "C# (.NET 2.0–4.6) (2)");
  EXPECT_TRUE(other.Id.empty());
  EXPECT_EQ(list.Count(), 195);
  EXPECT_TRUE(list.ContainsCaption(u"C# (.NET 2.0–4.6) (2)"));

  // No caption but the flavors, style and template of csharp20 (template in
  // another case): the built-in itself.
  TVantoFlavor anonymous = csharp;
  // With the id cleared, the match has to come from the contents alone.
  anonymous.Id.clear();
  anonymous.Caption.clear();
  anonymous.Template = u"CSHARP";
  anonymous.ResolveInList(list);
  EXPECT_EQ(U8(anonymous.Id), "csharp20");
  EXPECT_EQ(U8(anonymous.Caption), "C# (.NET 2.0–4.6)");
  EXPECT_EQ(list.Count(), 195);

  // The caption of a built-in in another case, same everything: a copy of it.
  TVantoFlavor same = csharp;
  same.Id.clear();
  same.Caption = u"c# (.net 2.0–4.6)";
  same.Favorite = false;
  same.ResolveInList(list);
  EXPECT_EQ(U8(same.Id), "csharp20");
  // Favorite was false before the call; the whole entry is copied over the preset, flags included.
  EXPECT_TRUE(same.Favorite);

  // By flavors alone: the first entry in list order with those flavors
  // ("ASP.NET 2.0–4.6" sorts before "C#"), with its style and template.
  TVantoFlavor byFlavors = csharp;
  byFlavors.Id.clear();
  byFlavors.Caption.clear();
  byFlavors.StringStyle = ssAsIs;
  byFlavors.Template.clear();
  // The copy is taken before the next call, which overwrites byFlavors with the entry it finds.
  TVantoFlavor strict = byFlavors;
  byFlavors.ResolveInListByFlavors(list);
  EXPECT_EQ(U8(byFlavors.Id), "aspnet20");
  EXPECT_EQ(U8(byFlavors.Template), "ASPnet");
  EXPECT_EQ(byFlavors.StringStyle, ssXML);
  strict.ResolveInList(list);  // the full match finds nothing: a new entry
  EXPECT_TRUE(strict.Id.empty());
  EXPECT_EQ(U8(strict.Caption), "新的应用程序");
  // Removing the entry just added brings the list back to 195 and frees the default caption.
  // Otherwise the next preset would be named with (2).
  list.Delete(list.IndexOfCaption(u"新的应用程序"));

  // Nothing matches and no caption: "新的应用程序" added.
  TVantoFlavor fresh;
  fresh.RegexFlavor = RegexFlavorFromID(u"xpath");
  fresh.Template = u"Mine";
  fresh.Compare = true;
  fresh.ResolveInList(list);
  EXPECT_EQ(U8(fresh.Caption), "新的应用程序");
  // An added preset doesn't keep the Compare flag it came with.
  EXPECT_FALSE(fresh.Compare);
  EXPECT_EQ(list.Count(), 196);
}

TEST(VantoFlavors, FindByFlavorMakesAPresetForOldFiles) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  const TRegexFlavor java = RegexFlavorFromID(u"java4");
  // Every built-in is of version 400 or later: a made preset.
  const TVantoFlavor made = list.FindByFlavor(java, 399);
  EXPECT_EQ(made.Caption, RegexFlavorName(java));
  EXPECT_TRUE(made.Id.empty());
  EXPECT_EQ(made.Version, 0);
  // ValidReplaceFlavors is a bit set with bit r for replacement flavor r. The made preset takes
  // the lowest valid one that is old enough, so if it chose 5, numbers 0 to 4 must all fail one of
  // the two conditions. If it has no replacement, the loop runs over every flavor and none may
  // qualify.
  for (int r = 0; r < (made.HasReplace ? made.ReplaceFlavor : kRegexReplaceFlavorCount); ++r) {
    EXPECT_FALSE(((ValidReplaceFlavors(java) >> r) & 1u) && RegexReplaceFlavorVersions[r] <= 399) << r;
  }
  if (made.HasReplace) {
    EXPECT_LE(RegexReplaceFlavorVersions[made.ReplaceFlavor], 399u);
  }
  // With version 450 the first entry of that flavor in list order.
  EXPECT_EQ(U8(list.FindByFlavor(java, 450).Id), "groovy4");
  // When the caller names the replacement flavor too, the made preset takes it as given and
  // doesn't pick the lowest one.
  const TVantoFlavor pair = list.FindByFlavors(java, RegexReplaceFlavorFromID(u"java7"), 399);
  EXPECT_TRUE(pair.HasReplace);
  EXPECT_EQ(U8(RegexReplaceFlavorID(pair.ReplaceFlavor)), "java7");
}

// --- Section [Flavors] ----------------------------------------------------------

TEST(VantoFlavorsIni, CountZeroChangesNothing) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  // One flag is moved away from its table value first, so that a load which wrongly put the
  // built-ins back would show up too.
  list[0].Favorite = !list[0].Favorite;
  const std::vector<TVantoFlavor> before = list.Items;
  // Count decides how many entries are read. With zero, the keys for entry 0 are ignored and the
  // flags of the list stay as they were.
  list.LoadFromIni(*IniOf("[Flavors]\nCount=0\nBuiltIn0=csharp20\nFavorite0=1\nCompare0=1\n"), true);
  ASSERT_EQ(list.Count(), 194);
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list[i].Caption, before[static_cast<size_t>(i)].Caption);
    EXPECT_EQ(list[i].Favorite, before[static_cast<size_t>(i)].Favorite);
    EXPECT_EQ(list[i].Compare, before[static_cast<size_t>(i)].Compare);
  }
}

TEST(VantoFlavorsIni, LoadSkipsOnlyDamagedEntries) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  list.LoadFromIni(*IniOf("[Flavors]\nCount=6\n"
                          "BuiltIn0=perl522\nCompare0=1\n"
                          "BuiltIn1=nosuchid\nFavorite1=1\n"
                          "Caption2=perl 5.22\nRegex2=java8\n"          // a built-in's caption in another case
                          "Regex3=java8\n"                              // no caption
                          "Caption4=My Java\nRegex4=java8\nReplace4=bogus\nSplit4=java8\nString4=java\n"
                          "Favorite4=1\n"
                          "Caption5=Bad regex\nRegex5=nosuchflavor\n"),
                     false);
  // Of the six entries only "My Java" is new, which gives 194 + 1. The first one changes flags on
  // a built-in, and the other four are passed over without an error.
  EXPECT_EQ(list.Count(), 195);
  TVantoFlavor f;
  ASSERT_TRUE(list.FindByCaption(u"Perl 5.22", f));
  EXPECT_TRUE(f.Compare);
  // Perl 5.22 is a favourite in the table, but its entry has no Favorite0 key. A missing flag
  // reads as off, so the file wins over the table.
  EXPECT_FALSE(f.Favorite);
  EXPECT_EQ(U8(f.Id), "perl522");
  ASSERT_TRUE(list.FindByCaption(u"my java", f));
  EXPECT_FALSE(f.HasReplace);  // the bad identifier is dropped silently
  EXPECT_TRUE(f.HasSplit);
  EXPECT_EQ(f.StringStyle, ssJava);
  EXPECT_TRUE(f.Favorite);
  EXPECT_FALSE(list.ContainsCaption(u"Bad regex"));

  auto ini = IniOf("[Flavors]\nRegex3=java8\n");
  TVantoFlavor g;
  // ReadIni itself raises an error on a bad entry. It is LoadFromIni that skips such entries and
  // carries on with the next.
  EXPECT_EQ(ErrorOf([&] { g.ReadIni(*ini, u"3"); }), "Caption3 missing in INI file");
  auto style = IniOf("[Flavors]\nCaption0=x\nRegex0=java8\nString0=cobol\n");
  EXPECT_EQ(ErrorOf([&] { g.ReadIni(*style, u"0"); }), "cobol is not a valid string style");
}

TEST(VantoFlavorsIni, AHugeCountStopsAtTheKeysOfTheSection) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  // Count comes from the file and can be any number. The section holds keys for entries 0 and 1
  // only, so the load must end there and not try two thousand million indexes.
  list.LoadFromIni(*IniOf("[Flavors]\nCount=2147483647\nBuiltIn0=csharp20\nCompare0=1\n"
                          "Caption1=Mine\nRegex1=xpath\n"),
                   false);
  EXPECT_EQ(list.Count(), 195);
  EXPECT_TRUE(list.ContainsCaption(u"Mine"));
  EXPECT_TRUE(TVantoFlavor::FindBuiltIn(u"csharp20", list).Compare);
}

class TempFile {
 public:
  TempFile() {
    // The name has to be a writable array, because mkstemp replaces the X characters in place. It
    // also creates and opens the file; only the name is needed, so the handle is closed at once.
    char name[] = "/tmp/vtq_flavors_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    Name = Utf8ToUtf16(name);
  }
  // The file is removed when the test ends, even if an assertion returns early. The object is
  // declared first in the test so that it outlives the INI objects that use its name.
  ~TempFile() { std::remove(U8(Name).c_str()); }
  std::u16string Name;
};

TEST(VantoFlavorsIni, SaveWritesOnlyTheKeysOfEachKindAndRoundTrips) {
  TempFile file;
  TVantoFlavors list;
  list.LoadBuiltIn();
  TVantoFlavor mine;
  mine.Caption = u"My Java";
  mine.RegexFlavor = RegexFlavorFromID(u"java8");
  mine.HasReplace = true;
  mine.ReplaceFlavor = RegexReplaceFlavorFromID(u"java7");
  mine.StringStyle = ssJava;
  mine.Favorite = true;
  list.Add(mine);
  // Keys are numbered by position in the list, so the list is sorted before any index is taken. An
  // index read earlier could point to another preset.
  list.Sort();
  const int32_t perl = list.IndexOfCaption(u"Perl 5.22");
  // The two flags are set opposite to the table, so the checks below can tell a saved flag from a
  // default one.
  list[perl].Favorite = false;
  list[perl].Compare = true;
  {
    TMemIniFile ini(file.Name);
    // A key left over from an earlier save has to vanish: saving replaces the section and doesn't
    // merge into it.
    ini.WriteString(kFlavorsSection, u"Stale", u"x");
    list.SaveToIni(ini);
  }
  TMemIniFile ini(file.Name);  // read back from the disk
  EXPECT_EQ(ini.ReadInteger(kFlavorsSection, u"Count", 0), 195);
  EXPECT_FALSE(ini.ValueExists(kFlavorsSection, u"Stale"));
  const std::u16string p = Utf8ToUtf16(std::to_string(perl));
  EXPECT_EQ(U8(ini.ReadString(kFlavorsSection, u"BuiltIn" + p, u"")), "perl522");
  EXPECT_EQ(U8(ini.ReadString(kFlavorsSection, u"Compare" + p, u"")), "1");
  // A flag that is off is written as no key at all, and a built-in stores its id in place of a
  // caption.
  EXPECT_FALSE(ini.ValueExists(kFlavorsSection, u"Favorite" + p));
  EXPECT_FALSE(ini.ValueExists(kFlavorsSection, u"Caption" + p));
  const std::u16string m = Utf8ToUtf16(std::to_string(list.IndexOfCaption(u"My Java")));
  std::vector<std::string> keys;
  // Only keys that end in exactly this number are kept. The character before it must not be a
  // digit, or a search for entry 12 would also take the keys of entry 112. The length test keeps
  // that character's index within the key.
  for (const auto& k : ini.ReadSection(kFlavorsSection))
    if (k.size() > m.size() && k.substr(k.size() - m.size()) == m && !std::isdigit(k[k.size() - m.size() - 1]))
      keys.push_back(U8(k) + "=" + U8(ini.ReadString(kFlavorsSection, k, u"")));
  // There is no Split, Template or Compare key because the preset has none of them set.
  EXPECT_EQ(keys, (std::vector<std::string>{"Caption" + U8(m) + "=My Java", "Regex" + U8(m) + "=java8",
                                            "Replace" + U8(m) + "=java7", "String" + U8(m) + "=java",
                                            "Favorite" + U8(m) + "=1"}));

  TVantoFlavors back;
  // The built-ins must be in the list before the load, since the file holds just their ids and
  // flags.
  back.LoadBuiltIn();
  back.LoadFromIni(ini, true);
  ASSERT_EQ(back.Count(), list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) {
    // Differs ignores the id and both flags, so these are compared separately below.
    EXPECT_FALSE(back[i].Differs(list[i])) << U8(list[i].Caption);
    EXPECT_EQ(back[i].Id, list[i].Id);
    EXPECT_EQ(back[i].Favorite, list[i].Favorite);
    EXPECT_EQ(back[i].Compare, list[i].Compare);
  }
}

// --- The "flavor" element -------------------------------------------------------

std::string WriteFlavor(const TVantoFlavor& f) {
  return test::WriteXml(false, [&f](TKVXMLWriter& w) { f.WriteXML(w); });
}

TVantoFlavor ReadFlavor(const std::string& Xml) {
  test::XmlSource src(Xml);
  // The reader has to stand on the flavor element before ReadXML is called. Errors from ReadXML
  // pass through to the caller, which lets ErrorOf catch them.
  EXPECT_TRUE(src->NextElement());
  TVantoFlavor f;
  f.ReadXML(*src.Reader);
  return f;
}

TEST(VantoFlavorXml, WritesAndReadsBothKinds) {
  const TVantoFlavor csharp = TVantoFlavor::FindBuiltIn(u"csharp20");
  EXPECT_EQ(WriteFlavor(csharp), "<flavor><builtin>csharp20</builtin></flavor>");
  // Blanks around the id are trimmed before the lookup.
  EXPECT_EQ(ReadFlavor("<flavor><builtin> csharp20 </builtin></flavor>").Id, u"csharp20");

  TVantoFlavor mine;
  mine.Caption = u"A<B";
  mine.RegexFlavor = RegexFlavorFromID(u"java8");
  mine.HasReplace = mine.HasSplit = true;
  mine.ReplaceFlavor = RegexReplaceFlavorFromID(u"java7");
  mine.SplitFlavor = RegexSplitFlavorFromID(u"java8");
  mine.StringStyle = ssGroovy;
  mine.Template = u"T&T";
  mine.Favorite = mine.Compare = true;
  const std::string xml = WriteFlavor(mine);
  EXPECT_EQ(xml,
            "<flavor><caption>A&lt;B</caption><regex>java8</regex><replace>java7</replace><split>java8</split>"
            "<string>groovy</string><template>T&amp;T</template></flavor>");
  const TVantoFlavor back = ReadFlavor(xml);
  EXPECT_FALSE(back.Differs(mine));
  // Favorite and Compare belong to the user's list and aren't part of the element, so they come
  // back as false although both were set.
  EXPECT_FALSE(back.Favorite || back.Compare);

  TVantoFlavor plain;
  plain.Caption = u"P";
  // The regex element is written even for a preset with nothing but a caption, because reading
  // demands it. The other parts are left out when they are empty or at their default.
  EXPECT_EQ(WriteFlavor(plain), "<flavor><caption>P</caption><regex>kavrel5</regex></flavor>");
  // Later children in any order.
  const TVantoFlavor any = ReadFlavor(
      "<flavor><caption>x</caption><regex>perl522</regex><template>t</template><split>perl</split></flavor>");
  EXPECT_TRUE(any.HasSplit);
  EXPECT_FALSE(any.HasReplace);
  EXPECT_EQ(U8(any.Template), "t");
}

TEST(VantoFlavorXml, StructuralErrors) {
  const auto error = [](const std::string& xml) { return ErrorOf([&] { ReadFlavor(xml); }); };
  // A single blank after the element name is enough to be refused, even though no attribute
  // follows it.
  EXPECT_EQ(error("<flavor ><builtin>csharp20</builtin></flavor>"), "类型\"VantoFlavor\"的元素必须不具有任何属性");
  EXPECT_EQ(error("<flavor><regex>java8</regex></flavor>"), "缺少必需的子元素\"caption\"的元素的类型\"VantoFlavor\"");
  EXPECT_EQ(error("<flavor/>"), "缺少必需的子元素\"caption\"的元素的类型\"VantoFlavor\"");
  // A caption of blanks only counts as missing, just like an absent one.
  EXPECT_EQ(error("<flavor><caption> </caption><regex>java8</regex></flavor>"),
            "缺少必需的子元素\"caption\"的元素的类型\"VantoFlavor\"");
  EXPECT_EQ(error("<flavor><caption>c</caption><replace>java7</replace></flavor>"),
            "缺少必需的子元素\"regex\"的元素的类型\"VantoFlavor\"");
  // The builtin child stands alone: with an id given, any further child is an error, even one that
  // the other kind requires.
  EXPECT_EQ(error("<flavor><builtin>csharp20</builtin><caption>c</caption></flavor>"),
            "\"caption\"不是有效的子元素的元素的类型\"VantoFlavor\"");
  EXPECT_EQ(error("<flavor><caption>c</caption><regex>java8</regex><colour>red</colour></flavor>"),
            "\"colour\"不是有效的子元素的元素的类型\"VantoFlavor\"");
  EXPECT_EQ(error("<flavor><builtin>nope</builtin></flavor>"), "nope is not a valid built-in Vantorique flavor");
  // Unlike the INI form, a bad replacement identifier is an error here.
  EXPECT_NE(error("<flavor><caption>c</caption><regex>java8</regex><replace>bogus</replace></flavor>"), "");
  EXPECT_NE(error("<flavor><caption>c</caption><regex>java8</regex><string>cobol</string></flavor>"), "");
}

// --- Automation form -------------------------------------------------------------

TEST(VantoFlavorVariant, ToVariantByCallerVersion) {
  const TVantoFlavor f = TVantoFlavor::FindBuiltIn(u"stdreansivc2015");
  // A caller whose version is at least that of the preset knows the built-in, so the id is enough.
  // An older caller gets the preset spelled out in six cells: caption, regex, replacement, split,
  // string style and template.
  EXPECT_EQ(f.ToVariant(450), TVariant(std::u16string(u"stdreansivc2015")));
  const TVariant v = f.ToVariant(440);
  const auto* a = std::get_if<TVariantArray>(&v.Value);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->size(), 6u);
  EXPECT_EQ((*a)[0], TVariant(std::u16string(u"std::regex (Visual C++ 2015)")));
  EXPECT_EQ((*a)[1], TVariant(std::u16string(u"stdreecmaansivc2015")));
  EXPECT_EQ((*a)[2], TVariant(std::u16string(u"stdreansivc2015")));
  // An empty variant marks a part the preset doesn't have; the cell stays, so the positions after
  // it don't shift.
  EXPECT_EQ((*a)[3], TVariant());
  EXPECT_EQ((*a)[4], TVariant());  // "c11" is of version 450
  EXPECT_EQ((*a)[5], TVariant(std::u16string(u"stdregex VC2013")));
}

TEST(VantoFlavorVariant, FromVariant) {
  EXPECT_EQ(U8(TVantoFlavor::FromVariant(TVariant(std::u16string(u"csharp20"))).Caption), "C# (.NET 2.0–4.6)");
  // Identifiers are trimmed and matched without regard to case. An unknown string style falls back
  // to ssAsIs without an error, and the missing sixth cell means no template.
  TVariantArray a = {TVariant(std::u16string(u"Mine")), TVariant(std::u16string(u" PERL522 ")),
                     TVariant(std::u16string(u"Perl522")), TVariant(), TVariant(std::u16string(u"bogus"))};
  const TVantoFlavor f = TVantoFlavor::FromVariant(TVariant(a));
  EXPECT_EQ(U8(f.Caption), "Mine");
  EXPECT_EQ(U8(RegexFlavorID(f.RegexFlavor)), "perl522");
  EXPECT_TRUE(f.HasReplace);
  EXPECT_FALSE(f.HasSplit);
  EXPECT_EQ(f.StringStyle, ssAsIs);
  EXPECT_TRUE(f.Template.empty());
  EXPECT_TRUE(f.Id.empty());
  // An array form round-trips.
  const TVantoFlavor back = TVantoFlavor::FromVariant(TVantoFlavor::FindBuiltIn(u"perl522").ToVariant(400));
  EXPECT_FALSE(back.Differs(TVantoFlavor::FindBuiltIn(u"perl522")));
  // The one identifier with capitals reads back from the array form too.
  const TVantoFlavor pcre2 = TVantoFlavor::FindBuiltIn(u"pcre1010");
  const TVantoFlavor pcre2Back = TVantoFlavor::FromVariant(pcre2.ToVariant(400));
  EXPECT_EQ(pcre2Back.RegexFlavor, pcre2.RegexFlavor);
  EXPECT_FALSE(pcre2Back.Differs(pcre2));
  TVantoFlavor wide = TVantoFlavor::FindBuiltIn(u"stdrewidecx10");  // style "c11L"
  wide.SetCaption(u"Wide");
  // The caller version is 450 because an older one can find the style cell empty, as shown above
  // for "c11".
  EXPECT_FALSE(TVantoFlavor::FromVariant(wide.ToVariant(450)).Differs(wide));
  EXPECT_NE(ErrorOf([] { TVantoFlavor::FromVariant(TVariant(int32_t{5})); }), "");
  // Unlike the style, the regex identifier is required: an unknown one and an array that ends
  // before it are both errors, as is a value that is neither text nor array.
  EXPECT_NE(ErrorOf([] {
              TVantoFlavor::FromVariant(TVariant(TVariantArray{TVariant(std::u16string(u"x")),
                                                               TVariant(std::u16string(u"nosuch"))}));
            }),
            "");
  EXPECT_NE(ErrorOf([] { TVantoFlavor::FromVariant(TVariant(TVariantArray{TVariant(std::u16string(u"x"))})); }), "");
}

// --- Menus ----------------------------------------------------------------------

TEST(VantoFlavorMenus, CompareMenu) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  const TVantoFlavor current = list.GetDefault();
  std::vector<std::u16string> items;
  // The return value is the index of the item to mark as current. Nothing is flagged for
  // comparison yet, so even with the third argument true it is 1, the item for no comparison.
  EXPECT_EQ(list.BuildCompareMenu(current, current, true, items, u"F12"), 1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(U8(items[0]), "»»» 更多应用程序和语言…   F12   ");
  EXPECT_EQ(U8(items[1]), "（没有比较）");
  // The current preset isn't flagged, and neither is any other, so there is nothing to compare
  // with.
  EXPECT_FALSE(list.HasComparisons(current, false));

  list[list.IndexOfCaption(u"Perl 5.22")].Compare = true;
  list[list.IndexOfCaption(u"Java 8")].Compare = true;
  list[list.IndexOfCaption(u"C# (.NET 2.0–4.6)")].Compare = true;  // the current one is left out
  EXPECT_TRUE(list.HasComparisons(current, true));
  const TVantoFlavor java = TVantoFlavor::FindBuiltIn(u"java8", list);
  // The group item appears now and moves the rest down by one: no comparison is at 2, and the
  // flagged presets start at 3 in list order. Java 8 comes first, so it is at 3.
  EXPECT_EQ(list.BuildCompareMenu(current, java, false, items, u"F12"), 3);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(U8(items[1]), "» 对比了 3 个应用");
  EXPECT_EQ(U8(items[2]), "（没有比较）");
  EXPECT_EQ(U8(items[3]), "Java 8");
  EXPECT_EQ(U8(items[4]), "Perl 5.22");
  // With the third argument true the group item at 1 is marked, whichever preset is passed as the
  // one compared with. With false, passing the current preset itself marks no comparison, at 2.
  EXPECT_EQ(list.BuildCompareMenu(current, java, true, items, u"F12"), 1);
  EXPECT_EQ(list.BuildCompareMenu(current, current, false, items, u"F12"), 2);
}

TEST(VantoFlavorMenus, PresetMenuHoldsFavouritesAndTheCurrentPreset) {
  TVantoFlavors list;
  list.LoadBuiltIn();
  std::vector<std::u16string> items;
  const TVantoFlavor perl = TVantoFlavor::FindBuiltIn(u"perl520", list);  // no favourite
  const int32_t index = list.BuildMenu(perl, items, u"");
  // One item opens the full list, 33 are the favourites, and one more is the current preset, which
  // is added because it isn't a favourite. If it were, it would not be listed twice.
  EXPECT_EQ(items.size(), 1u + 33u + 1u);
  ASSERT_GE(index, 1);
  EXPECT_EQ(U8(items[static_cast<size_t>(index)]), "Perl 5.20");
  // An empty shortcut still leaves the three blanks on either side of its place, hence six in a
  // row.
  EXPECT_EQ(U8(items[0]), "»»» 更多应用程序和语言…      ");
}

}  // namespace
}  // namespace vtq
