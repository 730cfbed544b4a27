// The data-format, conversion, hide and archive configurations.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "filesearch/model/data_formats.h"
#include "filesearch/model/hide_formats.h"
#include "regex/file_mask_compiler.h"
#include "text/encodings.h"

namespace vtq {
namespace {

// Builds configurations in memory and checks their defaults, their comparisons and copies, and the
// answers of the mask objects made from them. A configuration is filled first, often through the
// reference that adding a format returns, and then handed to a mask object, which is asked about
// single paths and names. The helper supplies a format with given masks and encoding, and its
// ownership passes to the configuration on Add. Tests of the hide masks run in a fixture that
// prepares the regex compiler first.
std::unique_ptr<TConfigDataFormat> Format(const std::u16string& Masks, EncodingId Encoding = encUtf8) {
  auto f = std::make_unique<TConfigDataFormat>();
  f->Masks = Masks;
  f->Record.Encoding = Encoding;
  return f;
}

TEST(DataFormats, DefaultConfiguration) {
  TConfigDataFormats config;
  EXPECT_TRUE(config.BuiltIn);
  EXPECT_EQ(config.Count(), 0);
  EXPECT_EQ(config.Description, u"执行所有文本自动编码检测方法上的所有文件。");
  // The record is compared as eight bytes, so a changed default or a reordered field fails here
  // even where no test names that field.
  const std::array<uint8_t, 8> expected = {DefaultAnsiEncoding(), 1, 1, 1, 1, 0, 1, 1};
  EXPECT_EQ(config.DefaultFormat.Bytes(), expected);
  EXPECT_EQ(DefaultAnsiEncoding(), encWin1252);
}

TEST(DataFormats, EqualityIgnoresNamesDescriptionAndMaskCase) {
  struct TCase {
    const char* Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // that captured could not be stored here.
    void (*ChangeB)(TConfigDataFormats&);
    bool Equal;
  };
  const TCase cases[] = {
      {"same", [](TConfigDataFormats&) {}, true},
      {"description", [](TConfigDataFormats& b) { b.Description = u"x"; }, true},
      {"built in", [](TConfigDataFormats& b) { b.BuiltIn = !b.BuiltIn; }, true},
      {"a name", [](TConfigDataFormats& b) { b.Add(u"other", Format(u"*.log")); }, true},
      {"mask case", [](TConfigDataFormats& b) { b.Add(u"x", Format(u"*.LOG")); }, true},
      {"mask text", [](TConfigDataFormats& b) { b.Add(u"x", Format(u"*.logs")); }, false},
      {"record", [](TConfigDataFormats& b) { b.Add(u"x", Format(u"*.log", encUtf16le)); }, false},
      {"default record", [](TConfigDataFormats& b) {
         b.Add(u"x", Format(u"*.log"));
         b.DefaultFormat.WriteBOM = false;
       }, false},
      {"count", [](TConfigDataFormats& b) {
         b.Add(u"x", Format(u"*.log"));
         b.Add(u"y", Format(u"*.txt"));
       }, false},
  };
  for (const TCase& c : cases) {
    TConfigDataFormats a, b;
    // In the first three cases both sides have no formats. In the others a holds one *.log format
    // while b starts empty, so the lambda has to add the counterpart itself.
    if (std::string(c.Name) != "same" && std::string(c.Name) != "description" &&
        std::string(c.Name) != "built in")
      a.Add(u"name", Format(u"*.log"));
    c.ChangeB(b);
    EXPECT_EQ(a.Equals(b), c.Equal) << c.Name;
    // Asking in both directions catches a comparison that walks one list only: in the "count" case
    // a has one format and b has two, and the first ones are equal.
    EXPECT_EQ(b.Equals(a), c.Equal) << c.Name;
  }
}

// When both mask texts are empty the records are not compared, so encoding 99 and the changed
// detection flag in b make no difference. As soon as one side has masks, the two are unequal.
TEST(DataFormats, AFormatWithoutMasksEqualsAnyOtherWithoutMasks) {
  TConfigDataFormat a, b, c;
  b.Record.Encoding = 99;
  b.Record.DetectByContent = false;
  c.Masks = u"*";
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(c));
  EXPECT_FALSE(c.Equals(a));
}

TEST(DataFormats, CloneCopiesFormatsButIsNotBuiltIn) {
  TConfigDataFormats source;
  source.Description = u"mine";
  source.DefaultFormat.Encoding = encUtf8;
  source.Add(u"logs", Format(u"*.log", encUtf16le));
  auto clone = TConfigDataFormats::Clone(source);
  EXPECT_FALSE(clone->BuiltIn);
  EXPECT_EQ(clone->Description, u"mine");
  ASSERT_EQ(clone->Count(), 1);
  EXPECT_EQ(clone->Names(0), u"logs");
  // Different addresses show that the clone holds format objects of its own, so a later change to
  // one side does not reach the other.
  EXPECT_NE(&clone->Formats(0), &source.Formats(0));
  EXPECT_EQ(clone->Formats(0).Record.Encoding, encUtf16le);
  EXPECT_TRUE(clone->Equals(source));
  // Assign replaces the formats.
  TConfigDataFormats other;
  other.Add(u"a", Format(u"a"));
  other.Add(u"b", Format(u"b"));
  other.Assign(source);
  EXPECT_EQ(other.Count(), 1);
  // Unlike the clone, the assigned configuration still has BuiltIn set; both objects started with
  // it true.
  EXPECT_TRUE(other.BuiltIn);
}

TEST(DataFormats, MasksPickTheFormatOfAFile) {
  TConfigDataFormats config;
  // This format comes first on purpose: if an empty mask text matched anything, it would take
  // every file asked about below.
  config.Add(u"none", Format(u""));
  TConfigDataFormat& xml = config.Add(u"xml", Format(u"*.xml", encUtf8));
  // The mask *.xml occurs in both formats, and the check on a.xml expects the record of the one
  // added earlier. The xml reference is still used after this second Add, so formats must keep
  // their address while the list grows.
  TConfigDataFormat& logs = config.Add(u"logs", Format(u"*.log;*.xml", encUtf16le));
  xml.Record.WriteBOM = false;
  // Each thread uses masks of its own; both answer alike.
  for (bool otherThread : {false, true}) {
    SCOPED_TRACE(otherThread);
    auto check = [&] {
      // The masks are built inside the lambda, so they are created, used and destroyed on the same
      // thread.
      TDataFormatMasks masks(config);
      EXPECT_EQ(masks.FormatOf(u"/d/a.xml", u"a.xml"), xml.Record);
      EXPECT_EQ(masks.FormatOf(u"/d/a.log", u"a.log"), logs.Record);
      EXPECT_EQ(masks.FormatOf(u"/d/a.txt", u"a.txt").Encoding, DefaultAnsiEncoding());
      // The address is compared, not the contents: an unmatched file gets a reference to the
      // configuration's own default record, so the configuration must outlive the masks and the
      // references they hand out.
      EXPECT_EQ(&masks.FormatOf(u"/d/a.txt", u"a.txt"), &config.DefaultFormat);
    };
    if (otherThread) std::thread(check).join();
    else check();
  }
}

TEST(DataFormats, AMaskTextThatDoesNotParseLeavesEveryFileTheDefault) {
  TConfigDataFormats config;
  config.Add(u"xml", Format(u"*.xml"));
  // The character class is never closed. One such text is enough to disable the valid *.xml format
  // too, so a.xml falls back to the default record.
  config.Add(u"bad", Format(u"[a-"));
  TDataFormatMasks masks(config);
  EXPECT_EQ(&masks.FormatOf(u"/d/a.xml", u"a.xml"), &config.DefaultFormat);
}

TEST(DataFormats, FormatFlagKeepsTheFilesOwnStateOnlyWithKeepFileBOM) {
  const struct {
    bool Keep, Write, Own, HasBuffer, Expected;
  } cases[] = {
      {true, false, true, true, true},   {true, false, false, true, false}, {true, true, false, true, false},
      {true, false, true, false, false}, {true, true, false, false, true},  {false, false, true, true, false},
      {false, true, false, true, true},
  };
  // The file's own state counts only when KeepFileBOM is set and there is a buffer; otherwise
  // WriteBOM decides. With Keep true, Write false, Own true and no buffer the result is therefore
  // false, though the file's own state is true.
  for (const auto& c : cases) {
    TConfigDataFormats config;
    TConfigDataFormat& xml = config.Add(u"xml", Format(u"*.xml"));
    xml.Record.KeepFileBOM = c.Keep;
    xml.Record.WriteBOM = c.Write;
    // The default record gets the opposite settings so that using the wrong record shows. In the
    // second row the xml format keeps the own state and gives false, while the default does not
    // keep it and gives its WriteBOM, true.
    config.DefaultFormat.KeepFileBOM = !c.Keep;
    config.DefaultFormat.WriteBOM = !c.Write;
    TDataFormatMasks masks(config);
    EXPECT_EQ(masks.FormatFlag(u"/d/a.xml", c.Own, c.HasBuffer), c.Expected)
        << c.Keep << c.Write << c.Own << c.HasBuffer;
    // Without a matching format the default decides the same way.
    EXPECT_EQ(masks.FormatFlag(u"/d/a.txt", c.Own, c.HasBuffer),
              c.HasBuffer && !c.Keep ? c.Own : !c.Write);
  }
}

TEST(ConvertFormats, BuiltInFormatsByNumber) {
  TConfigConvertFormats config;
  EXPECT_TRUE(config.BuiltIn);
  EXPECT_EQ(config.Description, u"不会检查是否任何文件需要转换。将所有文件视为纯文本或作为原始二进制文件。");
  EXPECT_EQ(config.CustomCount(), 0);
  for (int n = 1; n <= 22; ++n) {
    const TConfigConvertFormat& f = config.Formats(n);
    SCOPED_TRACE(n);
    EXPECT_EQ(f.Number, n);
    // Numbers start at 1 and indexes at 0, so the two must not be exchanged when a format is
    // looked up.
    EXPECT_EQ(f.Index, n - 1);
    const bool doczip = n == 3 || n == 4 || n == 7 || n == 9 || n == 18 || n == 21;
    EXPECT_EQ(f.ArchiveFormat, doczip ? 28 : n == 22 ? 29 : 0);
    EXPECT_EQ(f.Setting4, 6);  // the third of the four bytes
    EXPECT_EQ(f.Setting1 + f.Setting2 + f.Setting3 + f.Setting5, 0);
    EXPECT_TRUE(f.Text1.empty() && f.Text2.empty());
  }
  // The name table is indexed from 0: built-in number 22 has its name at 21, and entry 22 serves
  // the custom formats, which share number 23.
  EXPECT_EQ(kConvertFormatNames[0], "pdf");
  EXPECT_EQ(kConvertFormatNames[21], "chm");
  EXPECT_EQ(kConvertFormatNames[22], "custom");
}

TEST(ConvertFormats, AssignKeepsEachSlotAndRenumbersCustomFormats) {
  TConfigConvertFormats source;
  source.Description = u"d";
  source.Option = true;
  source.Formats(3).Text1 = u"prog";
  source.Formats(3).Setting4 = 2;
  // AddCustom returns the new format by reference, so the field is set on the stored object.
  source.AddCustom(u"one").Text2 = u"x";
  source.AddCustom(u"two").Setting5 = 9;
  TConfigConvertFormats target;
  // The target starts with three custom formats and the source has two, so an Assign that only
  // overwrote by position would leave one behind and fail the count.
  target.AddCustom(u"old");
  target.AddCustom(u"old2");
  target.AddCustom(u"old3");
  target.Assign(source);
  EXPECT_EQ(target.Description, u"d");
  EXPECT_TRUE(target.Option);
  EXPECT_EQ(target.Formats(3).Text1, u"prog");
  EXPECT_EQ(target.Formats(3).Setting4, 2);
  // The settings come from the source, while the slot still answers with the number, index and
  // archive format that belong to its position.
  EXPECT_EQ(target.Formats(3).Number, 3);
  EXPECT_EQ(target.Formats(3).Index, 2);
  EXPECT_EQ(target.Formats(3).ArchiveFormat, 28);
  ASSERT_EQ(target.CustomCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // Custom formats share one number and are told apart by their index, which continues after the
    // 22 built-in ones: 22 for the first, 23 for the second.
    EXPECT_EQ(target.CustomFormats(i).Number, 23);
    EXPECT_EQ(target.CustomFormats(i).Index, 22 + i);
    EXPECT_EQ(target.CustomFormats(i).ArchiveFormat, 0);
  }
  EXPECT_EQ(target.CustomNames(1), u"two");
  EXPECT_EQ(target.CustomFormats(0).Text2, u"x");
  EXPECT_EQ(target.CustomFormats(1).Setting5, 9);
  auto clone = TConfigConvertFormats::Clone(source);
  EXPECT_FALSE(clone->BuiltIn);
  EXPECT_EQ(clone->CustomCount(), 2);
}

// The compiler has to be installed before a test turns mask texts into a THideMasks, so it is done
// ahead of each test.
class HideFormats : public ::testing::Test {
 protected:
  void SetUp() override { InstallFileMaskRegexCompiler(); }
};

TEST_F(HideFormats, CreateAndCreateDefault) {
  TConfigHideFormats config;
  // Semicolons and line breaks both separate masks, and the built-in texts mix them, so code that
  // splits these lists has to accept either.
  EXPECT_EQ(config.FileMasks,
            u"\\.bak\\d*$;\\.~[^.]*$;^Backup [0-9]+ of\r\n^Working copy of;^~\\$.*\\.(?:xls|doc|ppt)[xm]?");
  EXPECT_EQ(config.FolderMasks, u"\\.bak\\d*$;\\.~[^.]*$;^Backup [0-9]+ of;^__history$\r\n^__recovery$\r\n^\\.svn$");
  EXPECT_TRUE(config.RegexMasks);
  EXPECT_FALSE(config.HideHidden || config.HideSystem);
  EXPECT_EQ(config.Description, u"隐藏所有文件和文件夹，看起来像备份副本或者工作副本。  隐藏所有文件夹使用的版本控制系统。");
  auto def = TConfigHideFormats::CreateDefault();
  EXPECT_TRUE(def->HideHidden && def->HideSystem);
  // The default variant has the same file masks as a newly constructed object; it turns both
  // attribute flags on and appends a sentence about them to the description.
  EXPECT_EQ(def->Description, config.Description + u"  此外隐藏所有文件和文件夹具有隐藏或系统属性集。");
  EXPECT_EQ(def->FileMasks, config.FileMasks);
}

TEST_F(HideFormats, DefaultMasksHideBackupsWorkingCopiesAndToolFolders) {
  TConfigHideFormats config;
  THideMasks masks(config);
  // Near misses pin the anchors down. "report.bak12" fits \.bak\d*$, but "report.bak.txt" goes on
  // after the match, and "report.~a.b" fails because [^.]* cannot cross the second dot.
  const struct {
    const char16_t* Name;
    bool Folder;
    bool Hidden;
  } cases[] = {
      {u"report.bak12", false, true},     {u"report.bak", false, true},
      {u"report.~tmp", false, true},      {u"report.~", false, true},
      {u"Backup 12 of x", false, true},   {u"Working copy of x", false, true},
      {u"~$a.xlsx", false, true},         {u"~$budget.docm", false, true},
      {u"~$a.ppt", false, true},          {u"report.bak.txt", false, false},
      {u"report.~a.b", false, false},     {u"Backup of x", false, false},
      {u"a Working copy of x", false, false}, {u"~$a.txt", false, false},
      {u"__history", false, false},       {u".svn", false, false},
      {u"__history", true, true},         {u"__recovery", true, true},
      {u".svn", true, true},              {u"old.bak3", true, true},
      {u"__history2", true, false},       {u"x.svn", true, false},
      {u"Working copy of x", true, false}, {u".git", true, false},
  };
  for (const auto& c : cases) {
    const std::u16string name = c.Name;
    const std::u16string path = u"/data/" + name;
    // Files and folders are judged by separate mask lists, so one name can give two answers:
    // "__history" is hidden as a folder but not as a file, and "Working copy of x" the other way
    // round.
    const bool hidden = c.Folder ? masks.HidesFolder(path, name) : masks.HidesFile(path, name);
    // The name is narrowed character by character for the message, which works because the names
    // in the table are plain ASCII.
    EXPECT_EQ(hidden, c.Hidden) << (c.Folder ? "folder " : "file ") << std::string(name.begin(), name.end());
  }
}

TEST_F(HideFormats, HiddenNamesOnlyWithHideHidden) {
  auto config = TConfigHideFormats::CreateDefault();
  THideMasks hiding(*config);
  // No default folder mask fits ".cache", so the leading dot together with HideHidden is what
  // hides it.
  EXPECT_TRUE(hiding.HidesFolder(u"/a/.cache", u".cache"));
  EXPECT_TRUE(hiding.HidesFile(u"/a/.profile", u".profile"));
  EXPECT_FALSE(hiding.HidesFile(u"/a/profile", u"profile"));
  config->HideHidden = false;
  THideMasks listing(*config);
  // Listed, and still subject to the folder masks.
  EXPECT_FALSE(listing.HidesFolder(u"/a/.cache", u".cache"));
  EXPECT_TRUE(listing.HidesFolder(u"/a/.svn", u".svn"));
  // No system attribute on Linux.
  config->HideHidden = false;
  config->HideSystem = true;
  // With the file masks emptied and HideHidden off, HideSystem is the one setting left that could
  // hide the file.
  config->FileMasks.clear();
  THideMasks system(*config);
  EXPECT_FALSE(system.HidesFile(u"/a/b", u"b"));
}

TEST_F(HideFormats, WildcardMasks) {
  TConfigHideFormats config;
  // The same fields now hold wildcards: * stands for any run of characters, a name without
  // wildcards must match whole, and case is ignored, so "Core" hides "core".
  config.RegexMasks = false;
  config.FileMasks = u"*.tmp;*.o\r\nCore";
  config.FolderMasks = u"build*";
  THideMasks masks(config);
  EXPECT_TRUE(masks.HidesFile(u"/x/a.tmp", u"a.tmp"));
  EXPECT_TRUE(masks.HidesFile(u"/x/core", u"core"));
  EXPECT_FALSE(masks.HidesFile(u"/x/a.txt", u"a.txt"));
  EXPECT_TRUE(masks.HidesFolder(u"/x/build2", u"build2"));
  EXPECT_FALSE(masks.HidesFolder(u"/x/src", u"src"));
}

TEST_F(HideFormats, SameAsAndCopies) {
  TConfigHideFormats a;
  auto b = TConfigHideFormats::Clone(a);
  EXPECT_TRUE(a.SameAs(*b));
  b->Description = u"other";
  // The text differs from the default in letter case alone. Neither that nor the description
  // counts for SameAs.
  b->FileMasks = u"\\.BAK\\d*$;\\.~[^.]*$;^BACKUP [0-9]+ OF\r\n^working COPY of;^~\\$.*\\.(?:XLS|doc|ppt)[xm]?";
  EXPECT_TRUE(a.SameAs(*b));
  const struct {
    const char* Name;
    void (*Change)(TConfigHideFormats&);
  } changes[] = {
      {"hidden", [](TConfigHideFormats& c) { c.HideHidden = true; }},
      {"system", [](TConfigHideFormats& c) { c.HideSystem = true; }},
      {"regex", [](TConfigHideFormats& c) { c.RegexMasks = false; }},
      {"files", [](TConfigHideFormats& c) { c.FileMasks += u";x"; }},
      {"folders", [](TConfigHideFormats& c) { c.FolderMasks.clear(); }},
  };
  for (const auto& c : changes) {
    // Each change is made to a new clone, so a single differing field has to be enough to make the
    // result false.
    auto changed = TConfigHideFormats::Clone(a);
    c.Change(*changed);
    EXPECT_FALSE(a.SameAs(*changed)) << c.Name;
  }
}

TEST(ArchiveFormats, DefaultAndCopies) {
  auto config = TConfigArchiveFormats::CreateDefault();
  EXPECT_TRUE(config->RawArchives);
  EXPECT_EQ(config->Description, u"不检查任何文件是否存档格式。将所有档案视为原始二进制文件。");
  // Formats are addressed from 1 to 27, and each one carries its own position as its Format value.
  for (int i = 1; i <= 27; ++i) {
    EXPECT_EQ(config->Formats(i).Format, i);
    EXPECT_TRUE(config->Formats(i).Masks.empty());
    EXPECT_FALSE(config->Formats(i).Enabled);
  }
  // The plain constructor leaves RawArchives off and the description empty; CreateDefault is what
  // fills them in.
  TConfigArchiveFormats plain;
  EXPECT_FALSE(plain.RawArchives);
  EXPECT_TRUE(plain.Description.empty());
  config->Formats(5).Masks = u"*.zip";
  // Number 27 is the last slot, so a copy loop that stops one short would lose this flag.
  config->Formats(27).Enabled = true;
  auto clone = TConfigArchiveFormats::Clone(*config);
  EXPECT_EQ(clone->Formats(5).Masks, u"*.zip");
  EXPECT_TRUE(clone->Formats(27).Enabled);
  EXPECT_EQ(clone->Formats(27).Format, 27);
  EXPECT_EQ(clone->Description, config->Description);
  EXPECT_TRUE(clone->RawArchives);
}

}  // namespace
}  // namespace vtq
