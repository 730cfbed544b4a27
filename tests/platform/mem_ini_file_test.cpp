/*
 * Checks an ini store that holds its text in memory: a file or SetText fills it, the Write calls
 * change it, and UpdateFile puts it on disk. The fixture gives its tests a fresh directory, and
 * the byte helpers read and write files without the class under test, so a fault shared by its
 * reader and writer cannot hide. Tests that need no disk pass an empty file name and often load
 * the text into a second object to prove the round trip. The later tests look at the directory and
 * permissions after a save, and at the lookup of numbered keys.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "platform/utf.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Stream buffer iterators skip no white space, so the bytes arrive unchanged. A file that cannot
// be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kSaved = std::string(VTQ_SOURCE_DIR) + "/tests/platform/data/saved.ini";

class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, hence a writable array and not a string
    // literal.
    char tmpl[] = "/tmp/vtq_ini_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::u16string Path(const std::string& name) const { return Utf8ToUtf16(dir_ + "/" + name); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets the tests compare whole lists, where a
    // leftover file shows up as an extra name.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

TEST_F(IniFiles, SavedFileReadsBackAndIsWrittenByteForByte) {
  TMemIniFile ini(Utf8ToUtf16(kSaved));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    std::u16string value;
  } cases[] = {
      {u"Prefs", u"NetworkGlob", u"1"},
      {u"prefs", u"grepthreadsmin", u"-4"},
      {u"PREFS", u"TempFolder", u"/tmp/x y/"},
      {u"Prefs", u"Caption", U16("正则表达式 ✓")},
      {u"Prefs", u"HideMask", u"*.bak\r\n*.~*"},
      {u"Prefs", u"Quoted", u"\"hi\" said \\ she"},
      {u"Prefs", u"Padded", u"  two blanks"},
      {u"Form", u"Left", u"-12"},
      {u"Form", u"Empty", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, u"?"), c.value) << Utf16ToUtf8(c.key);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"Prefs", u"Form"}));

  // With false the loaded text stays while the target name changes, so the save below writes the
  // content of the golden file.
  ini.Rename(Path("out.ini"), false);
  ini.UpdateFile();
  const std::string golden = ReadBytes(kSaved);
  // Fatal, because the part below cuts these two bytes off to get the text without its mark.
  ASSERT_EQ(golden.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ReadBytes(dir_ + "/out.ini"), golden);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.ini"});  // no temporary file left behind

  // The same content without the byte-order mark reads the same.
  WriteBytes(dir_ + "/nobom.ini", golden.substr(2));
  TMemIniFile plain(Path("nobom.ini"));
  EXPECT_EQ(plain.GetText(), ini.GetText());
}

TEST_F(IniFiles, NamesCompareWithoutCaseAndKeepFileOrder) {
  TMemIniFile ini(Path("missing.ini"));
  EXPECT_TRUE(ini.ReadSections().empty());
  // Mixed line ends, a lone CR among them. The line before any section, the comment, "noequals"
  // and "=x" give no values; "  a = 2  " is trimmed to "a=2"; "b=3" loses to the earlier "B=1";
  // and [MAIN] continues [Main], adding C.
  ini.SetText(u"junk=before any section\r\n[Main]\nB=1\r; comment\n  a = 2  \nnoequals\n=x\nb=3\n[MAIN]\nC=4\n[Other]\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::u16string>{u"Main", u"Other"}));
  EXPECT_EQ(ini.ReadSectionValues(u"main"), (std::vector<std::u16string>{u"B=1", u"a=2", u"C=4"}));
  // Replaces the value of the existing "a" in place: the key keeps its position and its first
  // spelling, as "a=5" below shows.
  ini.WriteString(u"mAiN", u"A", u"5");
  ini.WriteString(u"New", u"K", u"v");
  EXPECT_EQ(ini.ReadSection(u"Main"), (std::vector<std::u16string>{u"B", u"a", u"C"}));
  EXPECT_EQ(ini.ReadInteger(u"main", u"A", 0), 5);
  EXPECT_TRUE(ini.SectionExists(u"OTHER"));
  EXPECT_TRUE(ini.ValueExists(u"new", u"k"));
  EXPECT_FALSE(ini.ValueExists(u"Other", u"k"));

  ini.DeleteKey(u"Main", u"b");
  ini.DeleteKey(u"Main", u"nothing");
  ini.EraseSection(u"other");
  ini.WriteString(u"Main", u"D", u"6");
  // A blank line stands between sections but not after the last one. D went to the end of its own
  // section, not to the end of the file.
  EXPECT_EQ(ini.GetText(), u"[Main]\r\na=5\r\nC=4\r\nD=6\r\n\r\n[New]\r\nK=v\r\n");
  EXPECT_EQ(ini.ReadInteger(u"MAIN", u"c", 0), 4);
  EXPECT_EQ(ini.ReadString(u"New", u"K", u""), u"v");
}

TEST_F(IniFiles, NumbersAndBooleansFallBackToTheDefault) {
  TMemIniFile ini(u"");
  struct Case {
    const char16_t* stored;  // nullptr: key missing
    int32_t integer;         // read with default 77
    bool boolean;            // read with default true
  } cases[] = {
      {u"1", 1, true},          {u"0", 0, false},       {u"-5", -5, true},      {u"+3", 3, true},
      {u" 7 ", 7, true},        {u"2147483647", 2147483647, true},           {u"-2147483648", INT32_MIN, true},
      {u"2147483648", 77, true}, {u"abc", 77, true},    {u"", 77, true},        {u"0x10", 77, true},
      {u"1.5", 77, true},       {u"+-1", 77, true},     {u"１", 77, true},      {nullptr, 77, true},
  };
  for (const Case& c : cases) {
    // Without this the null case would find the value of the previous round instead of a missing
    // key.
    ini.Clear();
    if (c.stored) ini.WriteString(u"S", u"K", c.stored);
    const std::string label = c.stored ? Utf16ToUtf8(c.stored) : "(missing)";
    EXPECT_EQ(ini.ReadInteger(u"S", u"K", 77), c.integer) << label;
    EXPECT_EQ(ini.ReadBool(u"S", u"K", true), c.boolean) << label;
  }
  ini.WriteBool(u"S", u"T", true);
  ini.WriteBool(u"S", u"F", false);
  ini.WriteInteger(u"S", u"I", -42);
  ini.WriteInt64(u"S", u"L", -9000000000LL);
  ini.WriteFloat(u"S", u"D", 0.1);
  EXPECT_EQ(ini.ReadString(u"S", u"T", u""), u"1");
  EXPECT_EQ(ini.ReadString(u"S", u"F", u""), u"0");
  EXPECT_EQ(ini.ReadString(u"S", u"I", u""), u"-42");
  EXPECT_EQ(ini.ReadInt64(u"S", u"L", 0), -9000000000LL);
  // The stored -9000000000 does not fit 32 bits, so the default comes back and not a truncated
  // number.
  EXPECT_EQ(ini.ReadInteger(u"S", u"L", 5), 5);
  EXPECT_EQ(ini.ReadString(u"S", u"D", u""), u"0.1");
  EXPECT_EQ(ini.ReadFloat(u"S", u"D", 9), 0.1);
  EXPECT_EQ(ini.ReadFloat(u"S", u"I", 9), -42.0);
  EXPECT_EQ(ini.ReadFloat(u"S", u"T", 9), 1.0);
  ini.WriteString(u"S", u"N", u"nan");
  // "nan" counts as no number. Had it been parsed, the comparison would fail, since NaN equals
  // nothing.
  EXPECT_EQ(ini.ReadFloat(u"S", u"N", 9), 9.0);
}

TEST_F(IniFiles, QuotedValuesRoundTripAndOnlyWellFormedOnesAreDecoded) {
  // Values the writer must quote or must leave alone; each reads back whole.
  const std::u16string values[] = {
      u"plain",  u"a\r\nb",     u"\"starts with a quote", u"ends with a quote\"", u"back\\slash",
      u"\r\n",   u" padded ",   u"\"",                    u"\\\"",                u"",
      u"tab\t",  u"x=y;z[1]",   u"\"\"",                  u"\\r is not a break",
  };
  for (const std::u16string& v : values) {
    TMemIniFile ini(u"");
    // Goes through the text form, so both quoting and decoding take part. Two quotes as a value
    // must be quoted again, for example, or they would read back as an empty string.
    ini.WriteString(u"S", u"K", v);
    TMemIniFile back(u"");
    back.SetText(ini.GetText());
    EXPECT_EQ(back.ReadString(u"S", u"K", u"?"), v) << Utf16ToUtf8(ini.GetText());
  }
  EXPECT_EQ(TMemIniFile::EncodeValue(u"a\r\nb"), u"\"a\\r\\nb\"");
  // Decoding needs a quote at the start, so one at the end alone is unambiguous and stays bare.
  EXPECT_EQ(TMemIniFile::EncodeValue(u"ends\""), u"ends\"");
  // Text that is not one well-formed quoted form stays as written.
  const std::u16string asWritten[] = {
      u"\"open", u"\"a\"b\"", u"\"bad \\x escape\"", u"\"ends in backslash\\\"", u"\"", u"x\"y\"",
  };
  // In turn: no closing quote, a bare quote inside, an unknown escape, a closing quote that is
  // itself escaped, a single quote that cannot be both ends, and no opening quote.
  for (const std::u16string& t : asWritten) EXPECT_EQ(TMemIniFile::DecodeValue(t), t) << Utf16ToUtf8(t);
  EXPECT_EQ(TMemIniFile::DecodeValue(u"\"\""), u"");
}

// A key line that would look like a section header ("[x=]") keeps its key:
// the value is written quoted, and the file reads back the same.
TEST_F(IniFiles, AKeyLineNeverReadsBackAsASection) {
  struct Case {
    const char16_t* Key;
    const char16_t* Value;
    const char16_t* Line;
  } cases[] = {
      {u"[x", u"]", u"[x=\"]\""},
      {u"[x", u"a]", u"[x=\"a]\""},
      {u"[x", u"a", u"[x=a"},
      {u"x", u"]", u"x=]"},
  };
  for (const Case& c : cases) {
    TMemIniFile ini(u"");
    ini.SetText(u"[S]\r\n");
    ini.WriteString(u"S", c.Key, c.Value);
    // The section exists already, so the new key is the last line. Quoting makes "[x=]" end in a
    // quote and no longer in a bracket; "[x=a" and "x=]" lack one of the two brackets and need
    // none.
    EXPECT_EQ(ini.GetStrings().back(), c.Line);
    TMemIniFile back(u"");
    back.SetText(ini.GetText());
    EXPECT_EQ(back.ReadSections(), std::vector<std::u16string>{u"S"}) << Utf16ToUtf8(c.Line);
    EXPECT_EQ(back.ReadString(u"S", c.Key, u"?"), c.Value) << Utf16ToUtf8(c.Line);
  }
}

TEST_F(IniFiles, BinaryValuesAreUpperCaseHex) {
  TMemIniFile ini(u"");
  TMemoryStream in;
  const uint8_t bytes[] = {0x00, 0x7F, 0xAB, 0xFF};
  in.WriteBuffer(bytes, sizeof bytes);
  // Writing starts at the stream's current position: the 00 byte is skipped and three bytes become
  // "7FABFF".
  in.SetPosition(1);
  ini.WriteBinaryStream(u"B", u"K", in);
  EXPECT_EQ(ini.ReadString(u"B", u"K", u""), u"7FABFF");
  ini.WriteString(u"B", u"L", u"0aFfz1");
  TMemoryStream out;
  // Decoding stops at the first pair that is not hex: "0a" and "Ff" give two bytes, and "z1" ends
  // it.
  EXPECT_EQ(ini.ReadBinaryStream(u"B", u"L", out), 2);
  EXPECT_EQ(out.DataString(), std::string("\x0A\xFF", 2));
  EXPECT_EQ(ini.ReadBinaryStream(u"B", u"missing", out), 0);
}

TEST_F(IniFiles, WritingFailuresLeaveTheOldFileWhole) {
  // A missing folder: the platform's create error, nothing made.
  TMemIniFile lost(Path("no/such/folder.ini"));
  lost.WriteString(u"S", u"K", u"v");
  EXPECT_THROW(lost.UpdateFile(), EFCreateError);
  TMemIniFile nameless(u"");  // no file to write: nothing is made in the current folder
  nameless.WriteString(u"S", u"K", u"v");
  EXPECT_THROW(nameless.UpdateFile(), EFCreateError);

  // A full disk, simulated with a file-size limit in a child process.
  const std::u16string name = Path("settings.ini");
  {
    TMemIniFile first(name);
    first.WriteString(u"S", u"K", u"old");
    first.UpdateFile();
  }
  const std::string before = ReadBytes(dir_ + "/settings.ini");
  // The limit is set in a child because it would otherwise stay in force for the rest of the test
  // run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exceeding the limit raises SIGXFSZ, which kills the process by default. When it is ignored
    // the write fails with an error, which the class can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TMemIniFile ini(name);
    // A thousand characters cannot fit into the 64 bytes allowed, so the save must fail.
    ini.WriteString(u"S", u"K", std::u16string(1000, u'n'));
    // The exit code carries the outcome: 3 for the expected error, 2 for another one, 0 for none.
    // _exit leaves at once, so the child neither runs TearDown, which would delete the parent's
    // directory, nor goes on with further tests.
    try {
      ini.UpdateFile();
    } catch (const EWriteError&) {
      ::_exit(3);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ReadBytes(dir_ + "/settings.ini"), before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"settings.ini"});
}

TEST_F(IniFiles, ALinkedSettingsFileStaysALink) {
  WriteBytes(dir_ + "/real.ini", "");
  fs::create_symlink(dir_ + "/real.ini", dir_ + "/link.ini");
  ::chmod((dir_ + "/real.ini").c_str(), 0640);
  TMemIniFile ini(Path("link.ini"));
  ini.WriteString(u"S", u"K", u"v");
  ini.UpdateFile();
  // Putting a new file in place of the link's own name would leave a regular file here and
  // real.ini empty.
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.ini"));
  TMemIniFile back(Path("real.ini"));
  EXPECT_EQ(back.ReadString(u"S", u"K", u""), u"v");
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "/real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFiles, ANewFileIsTheOwnersOnlyAndAnExistingOneKeepsItsPermissions) {
  // Settings files carry logins: a new one must not be readable by others.
  TMemIniFile fresh(Path("new.ini"));
  fresh.WriteString(u"Proxy", u"Password", u"secret");
  fresh.UpdateFile();
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "/new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The mode is set explicitly since the umask decides what a new file gets. 0644 differs from the
  // 0600 of a new settings file, so a replaced mode would show.
  WriteBytes(dir_ + "/shared.ini", "");
  ::chmod((dir_ + "/shared.ini").c_str(), 0644);
  TMemIniFile shared(Path("shared.ini"));
  shared.WriteString(u"S", u"K", u"v");
  shared.UpdateFile();
  ASSERT_EQ(::stat((dir_ + "/shared.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Low byte first, then a zero high byte: "A" becomes 41 00. This holds for ASCII input only.
std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// A file that cannot be read is kept aside at the first write, the newest
// three of them; a readable one (with or without its byte-order mark) and an
// empty one are simply rewritten.
TEST_F(IniFiles, AnUnreadableFileIsKeptBeforeTheFirstWrite) {
  // The damaged cases below cover different checks: the UTF-8 text has an even 16 bytes, so its
  // length alone does not give it away, while the cut one has an odd count. Pieces with a zero
  // byte pass their length, or they would end at it.
  const std::string good = Utf16Le("[Form]\r\nLeft=1\r\n");
  struct {
    const char* what;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"with its mark", "\xFF\xFE" + good, false},
      {"without its mark", good, false},
      {"empty", "", false},
      {"blank", Utf16Le("\r\n  \r\n"), false},
      {"saved as UTF-8", "[Form]\r\nLeft=1\r\n", true},
      {"garbage", "\x93\x01\xF7\x55\x10\x99\x42\x17", true},
      {"cut in a character", "\xFF\xFE" + good.substr(0, good.size() - 1), true},
      {"a lone surrogate", "\xFF\xFE" + good + std::string("\x00\xD8", 2), true},
      {"a NUL", "\xFF\xFE" + good + std::string(2, '\0'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty folder each round keeps earlier copies out of the exact listing below.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteBytes(dir_ + "/s.ini", c.bytes);
    TMemIniFile ini(Path("s.ini"));
    EXPECT_EQ(ini.Damaged(), c.damaged);
    ini.WriteString(u"Form", u"Top", u"2");
    ini.UpdateFile();
    // A successful save clears the mark, as the file now holds readable text.
    EXPECT_FALSE(ini.Damaged());
    if (c.damaged) {
      EXPECT_EQ(ReadBytes(dir_ + "/s.ini.damaged"), c.bytes);
      EXPECT_EQ(Entries(), (std::vector<std::string>{"s.ini", "s.ini.damaged"}));
    } else {
      EXPECT_EQ(Entries(), std::vector<std::string>{"s.ini"});
    }
    EXPECT_EQ(TMemIniFile(Path("s.ini")).ReadString(u"Form", u"Top", u""), u"2");
  }
  // The newest three are kept.
  fs::remove_all(dir_);
  fs::create_directory(dir_);
  // Each round moves the older copies up one number: after four, ".damaged" holds 4, ".damaged.1"
  // holds 3, ".damaged.2" holds 2, and 1 is gone. UpdateFile does this even with nothing changed.
  for (char n : std::string("1234")) {
    WriteBytes(dir_ + "/s.ini", std::string("garbage ") + n);
    TMemIniFile ini(Path("s.ini"));
    ini.UpdateFile();
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"s.ini", "s.ini.damaged", "s.ini.damaged.1", "s.ini.damaged.2"}));
  EXPECT_EQ(ReadBytes(dir_ + "/s.ini.damaged"), "garbage 4");
  EXPECT_EQ(ReadBytes(dir_ + "/s.ini.damaged.2"), "garbage 2");
}

TEST(MemIniFile, IndexedKeysAreTheNumberedKeysThere) {
  TMemIniFile ini(u"");
  ini.SetText(
      u"[S]\r\nCount=2000000000\r\nItem3=c\r\nitem0=a\r\nItem07=x\r\nItem=x\r\nItem1x=x\r\n"
      u"Item1999999999=far\r\nItem99999999999=x\r\nItem-1=x\r\nOther5=x\r\n[T]\r\nItem1=x\r\n");
  struct {
    // The range includes from and excludes to: 0 to 3 leaves out Item3. Results come in numeric
    // order, though Item3 stands before item0 in the text. A leading zero, trailing letters, a
    // minus sign or a number beyond int32 disqualifies a key.
    int64_t from, to;
    std::vector<int32_t> expected;
  } cases[] = {
      {0, 2000000000, {0, 3, 1999999999}},
      {1, 2000000000, {3, 1999999999}},
      {0, 3, {0}},
      {4, 1999999999, {}},
      {0, 0, {}},
      {5, -5, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IndexedKeys(ini, u"S", u"Item", c.from, c.to), c.expected) << c.from << ".." << c.to;
  EXPECT_TRUE(IndexedKeys(ini, u"Missing", u"Item", 0, 10).empty());
}

}  // namespace
}  // namespace vtq
