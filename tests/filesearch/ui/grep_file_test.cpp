// GREP files: the XML form written and read back, the versions read, the
// older binary form, damaged files; the folder list.
#include <gtest/gtest.h>

#include <string>

#include "data/vanto_action.h"
#include "data/xml_reader.h"
#include "filesearch/ui/grep_file.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "tests/support/golden.h"

namespace vtq {
namespace {

// Puts settings and actions through WriteGREPFile and ReadGREPFile in memory streams, and checks
// SplitFolderList on its own. XML input is either written by the code under test or wrapped by
// Document, while TBinaryGREPFile assembles the binary form byte by byte. Input that must fail
// goes through ReadError, which turns the raised Exception into UTF-8 text to compare with the
// expected message. The tests share only constants and helper functions, so they can run in any
// order.
const std::string kNotAGREPFile = "您选择的文件不是一个 Vantorique GREP 文件";
const std::string kNewer =
    "您选择 Vantorique GREP 文件是使用较新版本的 vantorique 时创建的。请升级您的 Vantorique 在 "
    "https://www.kavrel.example/vantorique/ 的副本";

std::unique_ptr<TVantoAction> ReplaceAction() {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522"));
  a->SetPurpose(rpReplace);
  TRegexOptionsFlavored o;
  o.CaseInsensitive = true;
  a->SetOptions(o);
  a->Regex = u"col(o)r";
  a->Replace = u"colo$1ur";
  return a;
}

TGREPSettings SampleSettings() {
  TGREPSettings s;
  // The second folder holds a semicolon, which also separates the entries, so it stands in quotes.
  // The list is one string here and must come back from a file unchanged, quotes included.
  s.Folders = u"/data/a;\"/data/b;c\"";
  s.Masks = u"*.txt;*.h";
  s.TargetType = TTargetType::CopyModified;
  // The angle brackets are markup characters in XML, so this location comes back intact only if
  // the writer escapes it and the reader undoes that.
  s.TargetLocation = u"/out/<here>";
  s.BackupType = TBackupType::MultiBak;
  s.BackupLocation = u"/backups";
  s.Recurse = true;
  s.Binary = true;
  s.Lines = true;
  s.InvertResults = true;
  return s;
}

std::string Write(const TGREPSettings& S, const TVantoAction& A) {
  TMemoryStream stream;
  WriteGREPFile(stream, S, A);
  return stream.DataString();
}

std::unique_ptr<TVantoAction> Read(const std::string& Bytes, TGREPSettings& S, int64_t Position = 0) {
  TMemoryStream stream;
  stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Set explicitly because the stream has just been filled. Position is counted in bytes from the
  // start, and a value above 0 makes the reader begin in the middle of the data.
  stream.SetPosition(Position);
  return ReadGREPFile(stream, S);
}

// The message of what reading Bytes raises; empty when it reads.
std::string ReadError(const std::string& Bytes) {
  TGREPSettings s;
  // A marker value: the handler below checks that a failed read has left the caller's settings as
  // they were, so a reader must not store fields before it knows the whole input is good.
  s.Folders = u"unchanged";
  try {
    Read(Bytes, s);
  } catch (const Exception& E) {
    EXPECT_EQ(s.Folders, u"unchanged");
    return Utf16ToUtf8(E.Message());
  }
  return {};
}

// An empty Version leaves the attribute out altogether, which is a different input from an
// attribute with an empty value. GrepFile goes in unescaped, so a case can pass any markup as the
// root's content.
std::string Document(const std::string& Version, const std::string& GrepFile) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vtq:vantorique xmlns:vtq=\"x\"" +
         (Version.empty() ? std::string() : " version=\"" + Version + "\"") + ">" + GrepFile + "</vtq:vantorique>";
}

const char kAction[] = "<action><flavor><builtin>perl522</builtin></flavor><regex>a</regex></action>";
// The action element of version 3 files.
const char kOlderAction[] = "<action><regex>a</regex></action>";

TEST(GREPFile, GoldenDocument) {
  const auto action = ReplaceAction();
  test::ExpectGoldenFile(VTQ_SOURCE_DIR "/tests/filesearch/ui/data/grep_file_golden.vqg",
                         Write(SampleSettings(), *action));
}

TEST(GREPFile, WhatIsWrittenWhen) {
  const auto action = ReplaceAction();
  struct TCase {
    // Change edits a fresh copy of SampleSettings, then each string in Has must occur in the
    // written document and none in HasNot may. With the target type None, for example, the copy
    // still holds the location "/out/<here>", yet no targetlocation may be written.
    const char* Name;
    std::function<void(TGREPSettings&)> Change;
    std::vector<std::string> Has, HasNot;
  } const cases[] = {
      {"target none writes neither target attribute",
       [](TGREPSettings& S) { S.TargetType = TTargetType::None; }, {"backuptype=\"multi bak\""},
       {"targettype", "targetlocation"}},
      {"an empty target location is left out", [](TGREPSettings& S) { S.TargetLocation.clear(); },
       {"targettype=\"copy modified\""}, {"targetlocation"}},
      {"backup history never writes its location", [](TGREPSettings& S) { S.BackupType = TBackupType::History; },
       {"backuptype=\"history\""}, {"backuplocation"}},
      {"backup none writes neither backup attribute", [](TGREPSettings& S) { S.BackupType = TBackupType::None; }, {},
       {"backuptype", "backuplocation"}},
      {"flags only when set, folders and masks only when not empty",
       [](TGREPSettings& S) { S = TGREPSettings(); }, {"<grepfile>"},
       {"recurse", "binary", "lines", "invertresults", "invertmasks", "<folders>", "<masks>"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGREPSettings s = SampleSettings();
    c.Change(s);
    const std::string doc = Write(s, *action);
    for (const std::string& part : c.Has) EXPECT_NE(doc.find(part), std::string::npos) << part;
    // The search covers the whole document, the action element too. A bare word such as "lines"
    // therefore works here only as long as the action from ReplaceAction does not produce it.
    for (const std::string& part : c.HasNot) EXPECT_EQ(doc.find(part), std::string::npos) << part;
    TGREPSettings back;
    const auto read = Read(doc, back);
    ASSERT_TRUE(read);
    // The whole structs are not compared, since a location that was left out of the document
    // cannot come back. With target None, s keeps its TargetLocation while the one in back was
    // never in the file.
    EXPECT_EQ(back.Folders, s.Folders);
    EXPECT_EQ(back.TargetType, s.TargetType);
    EXPECT_EQ(back.BackupType, s.BackupType);
  }
}

TEST(GREPFile, RoundTrip) {
  const auto action = ReplaceAction();
  for (TBackupType backup : {TBackupType::History, TBackupType::MultiName, TBackupType::None}) {
    TGREPSettings s = SampleSettings();
    s.BackupType = backup;
    // Neither writes a backup location.
    if (backup == TBackupType::History || backup == TBackupType::None) s.BackupLocation.clear();
    // SampleSettings does not set this flag, so it is switched on here to take part in the round
    // trip.
    s.InvertMasks = true;
    TGREPSettings back;
    // From a position inside a stream, as a forum attachment arrives.
    const auto read = Read("junk" + Write(s, *action), back, 4);
    // The read began at position 4, just past the four bytes of "junk", so the reader must work
    // from the current position and not go back to the start of the stream.
    ASSERT_TRUE(read);
    EXPECT_EQ(back, s);
    EXPECT_EQ(read->Regex, action->Regex);
    EXPECT_EQ(read->Replace, action->Replace);
    EXPECT_EQ(read->Purpose, rpReplace);
    EXPECT_TRUE(read->Options->CaseInsensitive);
  }
}

TEST(GREPFile, VersionsAndRoots) {
  struct TCase {
    std::string Version;
    std::string Error;  // empty: reads
    bool Binary;
  } const cases[] = {
      {"4.4", "", false}, {"4.3", "", false}, {"4.2", "", false}, {"4.1", "", false}, {"4.0", "", false},
      {"3.2", "", true},  {"3.1", "", true},  {"3.0", "", true},  {"4.5", kNewer, false}, {"2.0", kNewer, false},
      {" 4.4", kNewer, false}, {"", kNotAGREPFile, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    // Indexing an empty std::string at 0 is defined and gives a zero character, so the case
    // without a version takes kAction, as does " 4.4" with its leading space.
    const char* action = c.Version[0] == '3' ? kOlderAction : kAction;
    const std::string doc = Document(c.Version, std::string("<grepfile>") + action + "</grepfile>");
    EXPECT_EQ(ReadError(doc), c.Error);
    // Refused versions end here. Reading them again below, outside ReadError, would let the
    // exception escape the loop.
    if (!c.Error.empty()) continue;
    TGREPSettings s;
    Read(doc, s);
    // The document has no binary attribute, so this is the default its version implies: true for
    // the 3.x files, false for the 4.x ones.
    EXPECT_EQ(s.Binary, c.Binary);
    // An explicit value wins over the version's default.
    Read(Document(c.Version, std::string("<grepfile binary=\"0\">") + action + "</grepfile>"), s);
    // The same settings object is read into twice. For a 3.x file Binary was true a moment ago, so
    // false can only come from the explicit attribute.
    EXPECT_FALSE(s.Binary);
  }
}

TEST(GREPFile, DamagedDocuments) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Error;
  } const cases[] = {
      {"another root", "<?xml version=\"1.0\"?><vtq:other version=\"4.4\"><grepfile/></vtq:other>", kNotAGREPFile},
      {"another first child", Document("4.4", kAction), kNotAGREPFile},
      {"an empty root", "<?xml version=\"1.0\"?><vtq:vantorique version=\"4.4\"/>", kNotAGREPFile},
      {"no action", Document("4.4", "<grepfile><folders>/a</folders></grepfile>"),
       "缺少必需的子元素\"action\"的元素的类型\"grepfile\""},
      {"an unknown attribute", Document("4.4", std::string("<grepfile colour=\"red\">") + kAction + "</grepfile>"),
       "\"colour\"不是有效的属性类型的元素为\"grepfile\""},
      {"an unknown child", Document("4.4", std::string("<grepfile>") + kAction + "<extra/></grepfile>"),
       "\"extra\"不是有效的子元素的元素的类型\"grepfile\""},
      {"a wrong boolean", Document("4.4", std::string("<grepfile recurse=\"yes\">") + kAction + "</grepfile>"),
       "\"yes\"不是一个有效的布尔值"},
      {"an unknown target type",
       Document("4.4", std::string("<grepfile targettype=\"elsewhere\">") + kAction + "</grepfile>"),
       "\"elsewhere\"不是有效的值类型为\"TargetType\""},
      {"an unknown backup type",
       Document("4.4", std::string("<grepfile backuptype=\"tape\">") + kAction + "</grepfile>"),
       "\"tape\"不是有效的值类型为\"BackupType\""},
      {"a short stream", "Vanto", kNotAGREPFile},
      {"no signature", "Vantorique GRAP\x02", kNotAGREPFile},
      {"empty", "", kNotAGREPFile},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string error = ReadError(c.Bytes);
    // Only the beginning of the message is compared, so a message may go on after the expected
    // text. An empty Error would match anything, so each case needs a text; input that reads
    // without error gives "" and fails the comparison.
    EXPECT_EQ(error.substr(0, c.Error.size()), c.Error);
  }
}

TEST(GREPFile, FoldersAndMasksMayRepeat) {
  TGREPSettings s;
  Read(Document("4.4", std::string("<grepfile>") + kAction +
                           "<folders>/a</folders><masks>*.c</masks><folders>/b</folders></grepfile>"),
       s);
  // The second folders element replaces the first: "/a" is gone rather than joined to "/b". The
  // masks element between the two is not disturbed.
  EXPECT_EQ(s.Folders, u"/b");
  EXPECT_EQ(s.Masks, u"*.c");
}

// The older binary form, built field by field.
class TBinaryGREPFile {
 public:
  TBinaryGREPFile& Bytes(std::string_view B) {
    out_ += B;
    return *this;
  }
  TBinaryGREPFile& Byte(uint8_t B) {
    out_ += char(B);
    return *this;
  }
  TBinaryGREPFile& Int32(int32_t V) {
    // Low byte first: 1 becomes 01 00 00 00 and -1 becomes four FF bytes. The cast to unsigned
    // comes before the shift, so a negative value shifts as a plain bit pattern.
    for (int i = 0; i < 4; ++i) Byte(uint8_t(uint32_t(V) >> (8 * i)));
    return *this;
  }
  TBinaryGREPFile& String(std::u16string_view S) {
    // The length counts UTF-16 units, not bytes, and takes two bytes, low one first; each unit
    // follows in the same order. u"x" gives 01 00 78 00. Two bytes can state no length above
    // 65535.
    Byte(uint8_t(S.size())).Byte(uint8_t(S.size() >> 8));
    for (char16_t c : S) Byte(uint8_t(c)).Byte(uint8_t(c >> 8));
    return *this;
  }
  // The regex action record of string format 2.
  TBinaryGREPFile& Action(uint8_t Purpose, std::u16string_view Regex, std::u16string_view Replace) {
    return Byte(Purpose).String(Regex).String(Replace).Byte(1).Byte(0).Byte(0).Int32(-1).String(u"").Byte(0).Byte(0);
  }
  std::string Done() const { return out_; }

 private:
  std::string out_;
};

std::string BinaryFile(uint8_t Version, uint8_t Target, uint8_t Backup) {
  // The order of these calls is the file layout, as the form has no field names: signature,
  // version, action, folders, masks, target type and location, backup type and location, then four
  // single bytes. Moving one call shifts everything the reader sees after it.
  return TBinaryGREPFile()
      .Bytes("Vantorique GREP")
      .Byte(Version)
      .Action(1, u"a\u00e9b", u"x")
      .String(u"/data;/more")
      .String(u"*.txt")
      .Byte(Target)
      .String(u"/target")
      .Byte(Backup)
      .String(u"/backup")
      .Byte(1)
      .Byte(0)
      .Byte(2)
      .Byte(1)
      .Done();
}

TEST(GREPFile, BinaryForm) {
  TGREPSettings s;
  // Target byte 1 stands for CopyModified and backup byte 3 for MultiBak, as the expected settings
  // below show.
  const auto action = Read(BinaryFile(2, 1, 3), s);
  ASSERT_TRUE(action);
  EXPECT_EQ(action->Regex, u"a\u00e9b");
  EXPECT_EQ(action->Replace, u"x");
  EXPECT_EQ(action->Purpose, rpReplace);
  EXPECT_TRUE(action->Options->DotAll);
  TGREPSettings want;
  want.Folders = u"/data;/more";
  want.Masks = u"*.txt";
  want.TargetType = TTargetType::CopyModified;
  want.TargetLocation = u"/target";
  want.BackupType = TBackupType::MultiBak;
  want.BackupLocation = u"/backup";
  want.Recurse = true;
  want.Lines = true;
  want.InvertResults = true;
  want.Binary = true;
  EXPECT_EQ(s, want);

  // Only version 2 of the binary form is read. Its neighbours on both sides, 1 as well as 3, are
  // refused with the same message.
  EXPECT_EQ(ReadError(BinaryFile(1, 1, 3)), kNewer);
  EXPECT_EQ(ReadError(BinaryFile(3, 1, 3)), kNewer);
  // Types outside the vocabularies, and a truncated file.
  EXPECT_EQ(ReadError(BinaryFile(2, 11, 3)), kNotAGREPFile);
  EXPECT_EQ(ReadError(BinaryFile(2, 1, 8)), kNotAGREPFile);
  // The whole file has 114 bytes. A cut at 16 ends right after the version byte, one at 20 falls
  // inside the first character of the regex, and the last one drops only the final byte.
  const std::string whole = BinaryFile(2, 1, 3);
  for (size_t cut : {size_t(16), size_t(20), whole.size() - 1})
    EXPECT_EQ(ReadError(whole.substr(0, cut)), kNotAGREPFile) << cut;
}

TEST(GREPFile, FolderList) {
  // Semicolons and commas separate the items, blanks around an item are dropped, and runs of
  // separators make no empty items: "/a;; ,/b" gives two. Inside quotes a semicolon or space
  // belongs to the name, and a quote that is not closed runs to the end of the text.
  struct TCase {
    std::u16string Text;
    std::vector<std::u16string> Items;
  } const cases[] = {
      {u"/a;/b", {u"/a", u"/b"}},
      {u"/a, /b", {u"/a", u"/b"}},
      {u"\"/my;folder\"", {u"/my;folder"}},
      {u"/a;; ,/b", {u"/a", u"/b"}},
      {u"  \"/x y\" ;\t/z\t", {u"/x y", u"/z"}},
      {u"", {}},
      {u"\"/open;quote", {u"/open;quote"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SplitFolderList(c.Text), c.Items) << Utf16ToUtf8(c.Text);
}

}  // namespace
}  // namespace vtq
