// Path placeholders: the parts of a path, the indexed forms, filling
// templates and completing relative paths, for Windows and POSIX paths.
#include <gtest/gtest.h>

#include <string>

#include "filesearch/model/path_extracter.h"
#include "platform/utf.h"
#include "support/tsv.h"

namespace vtq {

// Runs tables of literal paths through TPathExtracter and compares the parts it returns with
// expected strings. SetPath hands over a path, and the getters, Lookup, ReplacePlaceholders and
// MakeAbsolute then answer from it, so each test sets a path before it reads. The form of that
// path, drive or backslash style against a leading "/", decides which separator splits it, so many
// cases exist in both forms. The class here reads the extracter's split counter, with which the
// last test shows that splitting waits for the first read and is not repeated for an unchanged
// path.
class TPathExtracterProbe {
 public:
  static int64_t Splits(const TPathExtracter& P) { return P.split_count_; }
};

namespace {

std::string U8(std::u16string_view S) { return Utf16ToUtf8(S); }

// The worked example in POSIX form: no drive, "/" between the parts.
std::u16string PosixForm(const std::string& Windows) {
  // Only a leading "C:" is dropped, so "C:\data\logs" becomes "/data/logs", while values without a
  // drive just get their separators turned. Every backslash is replaced, so the table must not
  // hold a name that contains one.
  std::string s = Windows.starts_with("C:") ? Windows.substr(2) : Windows;
  for (char& c : s)
    if (c == '\\') c = '/';
  return Utf8ToUtf16(s);
}

TEST(PathExtracter, WorkedExampleInBothForms) {
  const auto rows = test::ReadTsv("tests/filesearch/model/data/path_parts_example.tsv", true);
  // ASSERT rather than EXPECT: with an empty or shortened table the loop below would check little
  // or nothing and still pass.
  ASSERT_EQ(rows.size(), 19u);
  for (bool posix : {false, true}) {
    SCOPED_TRACE(posix ? "posix" : "windows");
    TPathExtracter p;
    p.SetPath(posix ? u"/data/logs/2024/app.log.gz" : u"C:\\data\\logs\\2024\\app.log.gz");
    EXPECT_EQ(p.FolderCount(), 3);
    EXPECT_EQ(p.IsPosix(), posix);
    for (const auto& row : rows) {
      const std::u16string expected = posix ? PosixForm(row[2]) : Utf8ToUtf16(row[2]);
      // Parsed for every row before its kind is known, so rows for plain placeholder names need a
      // number in this column too; std::stoi throws on text without one.
      const int32_t index = std::stoi(row[1]);
      SCOPED_TRACE(row[0] + " " + row[1]);
      // Three names select the indexed getters; the name in any other row goes to Lookup as a
      // placeholder.
      if (row[0] == "Folders") EXPECT_EQ(p.Folders(index), expected);
      else if (row[0] == "Paths") EXPECT_EQ(p.Paths(index), expected);
      else if (row[0] == "PathsBack") EXPECT_EQ(p.PathsBack(index), expected);
      else EXPECT_EQ(p.Lookup(Utf8ToUtf16(row[0])), expected);
    }
    // FoldersBack counts from the end, with 1 as the last folder. An index past the three folders
    // gives an empty string, not an error.
    EXPECT_EQ(p.FoldersBack(1), u"2024");
    EXPECT_EQ(p.Folders(4), u"");
  }
}

TEST(PathExtracter, SplitCases) {
  // In the Windows rows "/" is an ordinary character, and in the POSIX rows "\" is. "1:" has no
  // drive letter, so it counts as a folder. A doubled separator yields an empty folder that still
  // takes an index: "C:\a\\b\f" has the three folders "a", "" and "b".
  const struct {
    const char16_t* Path;
    const char16_t* Drive;
    // Keeps the drive but no trailing separator, so a file in the root of C: has "C:" here. The
    // POSIX root is the exception and stays "/", as it has no drive to stand for it.
    const char16_t* FolderPath;
    // The folder path without drive and leading separator. For a network path the drive is
    // "\\server", so the share comes first here: "share\a".
    const char16_t* Folder;
    const char16_t* FileName;
    std::vector<std::u16string> Folders;
  } cases[] = {
      {u"app.txt", u"", u"", u"", u"app.txt", {}},
      {u"\\dir\\file", u"", u"\\dir", u"dir", u"file", {u"dir"}},
      {u"\\\\server\\share\\a\\b.txt", u"\\\\server", u"\\\\server\\share\\a", u"share\\a", u"b.txt",
       {u"share", u"a"}},
      {u"C:\\data\\logs\\", u"C:", u"C:\\data\\logs", u"data\\logs", u"", {u"data", u"logs"}},
      {u"C:", u"C:", u"C:", u"", u"", {}},
      {u"C:\\", u"C:", u"C:", u"", u"", {}},
      {u"C:file.txt", u"C:", u"C:", u"", u"file.txt", {}},
      {u"C:\\file.txt", u"C:", u"C:", u"", u"file.txt", {}},
      {u"1:\\x", u"", u"1:", u"1:", u"x", {u"1:"}},
      {u"C:\\a\\\\b\\f", u"C:", u"C:\\a\\\\b", u"a\\\\b", u"f", {u"a", u"", u"b"}},
      {u"C:\\a/b\\c", u"C:", u"C:\\a/b", u"a/b", u"c", {u"a/b"}},
      {u"\\\\server", u"\\\\server", u"\\\\server", u"", u"", {}},
      {u"", u"", u"", u"", u"", {}},
      // POSIX paths.
      {u"/app.txt", u"", u"/", u"", u"app.txt", {}},
      {u"/data/", u"", u"/data", u"data", u"", {u"data"}},
      {u"/a\\b/c", u"", u"/a\\b", u"a\\b", u"c", {u"a\\b"}},
      {u"/", u"", u"/", u"", u"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Path));
    TPathExtracter p;
    p.SetPath(c.Path);
    EXPECT_EQ(p.Drive(), c.Drive);
    EXPECT_EQ(p.FolderPath(), c.FolderPath);
    EXPECT_EQ(p.FolderRest(), c.Folder);
    EXPECT_EQ(p.FileName(), c.FileName);
    // The count is compared before the names because the loop visits only the expected folders and
    // would not notice an additional one. Folders is 1-based, hence i + 1.
    ASSERT_EQ(p.FolderCount(), static_cast<int32_t>(c.Folders.size()));
    for (size_t i = 0; i < c.Folders.size(); ++i) EXPECT_EQ(p.Folders(static_cast<int32_t>(i + 1)), c.Folders[i]);
  }
}

TEST(PathExtracter, NamePieces) {
  // A name without any dot, such as "readme", is returned whole by FileNameNoExt but is empty in
  // the NoDot and NoGz forms.
  const struct {
    const char16_t* Name;
    // NoExt cuts at the last dot and NoDot at the first, and Ext and LongExt are the text after
    // those same dots. NoGz removes just a final gz, xz or bz2 in either letter case:
    // "data.TAR.XZ" gives "data.TAR", while "data.tar.zip" stays whole.
    const char16_t *NoExt, *NoDot, *NoGz, *Ext, *LongExt;
  } cases[] = {
      {u"app.log.gz", u"app.log", u"app", u"app.log", u"gz", u"log.gz"},
      {u"readme", u"readme", u"", u"", u"", u""},
      {u"data.TAR.XZ", u"data.TAR", u"data", u"data.TAR", u"XZ", u"TAR.XZ"},
      {u"data.tar.zip", u"data.tar", u"data", u"data.tar.zip", u"zip", u"tar.zip"},
      {u"x.Bz2", u"x", u"x", u"x", u"Bz2", u"Bz2"},
      {u".bashrc", u"", u"", u".bashrc", u"bashrc", u"bashrc"},
      {u"a.", u"a", u"a", u"a.", u"", u""},
      {u"", u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Name));
    TPathExtracter p;
    // The fixed folder in front makes even the empty name a valid case: the path then ends in a
    // separator and has no file name.
    p.SetPath(u"C:\\x\\" + std::u16string(c.Name));
    EXPECT_EQ(p.FileNameNoExt(), c.NoExt);
    EXPECT_EQ(p.FileNameNoDot(), c.NoDot);
    EXPECT_EQ(p.FileNameNoGz(), c.NoGz);
    EXPECT_EQ(p.FileExt(), c.Ext);
    EXPECT_EQ(p.FileLongExt(), c.LongExt);
  }
}

TEST(PathExtracter, AtMostNinetyNineFolders) {
  for (bool posix : {false, true}) {
    const std::u16string sep = posix ? u"/" : u"\\";
    // The POSIX path starts empty because the first separator added in the loop becomes its root.
    std::u16string path = posix ? u"" : u"C:";
    for (int i = 1; i <= 105; ++i) path += sep + u"f" + Utf8ToUtf16(std::to_string(i));
    path += sep + u"name.txt";
    TPathExtracter p;
    p.SetPath(path);
    EXPECT_EQ(p.FolderCount(), 99);
    EXPECT_EQ(p.Folders(99), u"f99");
    // Folders past the 99th are not dropped. They stay at the front of the file name with their
    // separators, so f100 to f105 are found here.
    EXPECT_EQ(p.FileName(), u"f100" + sep + u"f101" + sep + u"f102" + sep + u"f103" + sep + u"f104" + sep + u"f105" +
                                sep + u"name.txt");
    // The backward forms count from the 99th folder, not from the last one in the path: 99 back
    // from f99 is f1.
    EXPECT_EQ(p.FoldersBack(99), u"f1");
    EXPECT_EQ(p.PathsBack(2), u"f98" + sep + u"f99");
  }
}

TEST(PathExtracter, IndexedForms) {
  TPathExtracter p;
  p.SetPath(u"C:\\data\\logs\\2024\\app.log.gz");
  // FOLDERn picks one folder and is empty when n is out of range, while PATHn takes the first n
  // folders and stops at all of them. "<" counts from the end, and a minus leaves folders out:
  // with three folders, PATH-1 drops the first and PATH<-1 the last. The number must fit in 32
  // bits, so PATH2147483647 is accepted and PATH2147483648 is no placeholder.
  const struct {
    const char16_t* Name;
    const char16_t* Value;  // nullptr: names no placeholder
  } cases[] = {
      {u"FOLDER2", u"logs"},
      {u"FOLDER<1", u"2024"},
      {u"FOLDER<3", u"data"},
      {u"folder+2", u"logs"},
      {u"FOLDER0", u""},
      {u"FOLDER4", u""},
      {u"FOLDER-1", u""},
      {u"FOLDER<4", u""},
      {u"PATH2", u"data\\logs"},
      {u"PATH<2", u"logs\\2024"},
      {u"PATH-1", u"logs\\2024"},
      {u"PATH-2", u"2024"},
      {u"PATH<-1", u"data\\logs"},
      {u"PATH<-2", u"data"},
      {u"PATH9", u"data\\logs\\2024"},
      {u"PATH<9", u"data\\logs\\2024"},
      {u"PATH0", u""},
      {u"PATH-3", u""},
      {u"PATH<-3", u""},
      {u"PATH-2147483648", u""},
      {u"PATH2147483647", u"data\\logs\\2024"},
      {u"PATH1x", nullptr},
      {u"PATH+", nullptr},
      {u"PATH<", nullptr},
      {u"PATH<<1", nullptr},
      {u"PATH 1", nullptr},
      {u"FOLDER99999999999", nullptr},
      {u"PATH2147483648", nullptr},
      {u"FOLDERS", nullptr},
      {u"FILENAMES", nullptr},
      {u"", nullptr},
      {u"N", nullptr},
      {u"Drive", u"C:"},
      {u"fileLongExt", u"log.gz"},
  };
  for (const auto& c : cases) {
    // An empty optional and an empty string mean different things: the first says that the name is
    // no placeholder, the second that it is one with nothing to show for this path.
    const std::optional<std::u16string> value = p.Lookup(c.Name);
    if (c.Value) {
      EXPECT_EQ(value, std::u16string(c.Value)) << U8(c.Name);
    } else {
      EXPECT_FALSE(value.has_value()) << U8(c.Name);
    }
  }
  TPathExtracter bare;
  bare.SetPath(u"C:\\app.txt");
  // With no folders at all, the indexed names must still be recognised and come out empty.
  for (const char16_t* name : {u"PATH1", u"PATH-1", u"PATH<1", u"PATH<5", u"FOLDER1"})
    EXPECT_EQ(bare.Lookup(name), u"") << U8(name);
}

struct TTemplateCase {
  const char16_t* Template;
  const char16_t* Expected;
};

void ExpectTemplates(const char16_t* Path, std::initializer_list<TTemplateCase> Cases) {
  TPathExtracter p;
  p.SetPath(Path);
  // Both flags are off, so the filled template is compared as it is, without being completed to a
  // full path.
  for (const auto& c : Cases)
    EXPECT_EQ(U8(p.ReplacePlaceholders(c.Template, false, false)), U8(c.Expected)) << U8(c.Template);
}

TEST(PathExtracter, FillingTemplates) {
  // The parts between two percent signs are resolved from the right, up to the first unknown one.
  // "%FOLDER\abc\FILENAME%" therefore fills FILENAME, stops at "abc" and keeps the rest with its
  // opening percent sign; "%abc\FILENAME\xyz%" stops at once and stays unchanged. An empty part
  // takes a neighbouring separator with it, so "%FOLDER1\FOLDER9%" gives "data" and not "data\".
  // The separator written inside the placeholder is also used in its value: "%PATH/FILENAME%"
  // gives "C:/data/logs/2024/app.log.gz".
  ExpectTemplates(u"C:\\data\\logs\\2024\\app.log.gz",
                  {
                      {u"D:\\backup\\%FOLDER\\FILENAMENOGZ%", u"D:\\backup\\data\\logs\\2024\\app.log"},
                      {u"D:\\backup\\%FOLDER<1\\FOLDER<9\\FILENAME%", u"D:\\backup\\2024\\app.log.gz"},
                      {u"%FOLDER9\\FILENAME%", u"app.log.gz"},
                      {u"%FOLDER1\\FOLDER9%", u"data"},
                      {u"%FOLDER1\\FOLDER8\\FOLDER9%", u"data"},
                      {u"%FOLDER9\\%", u""},
                      {u"%\\FOLDER9\\%", u""},
                      {u"x\\%FOLDER9\\%y", u"x\\y"},
                      {u"%FOLDER\\%", u"data\\logs\\2024\\"},
                      {u"%\\FILENAME%", u"\\app.log.gz"},
                      {u"%FILENAME%%FILEEXT%", u"app.log.gzgz"},
                      {u"%FOLDER\\abc\\FILENAME%", u"%FOLDER\\abc\\app.log.gz"},
                      {u"%abc\\FILENAME\\xyz%", u"%abc\\FILENAME\\xyz%"},
                      {u"%N%", u"%N%"},
                      {u"a%xy%b", u"a%xy%b"},
                      {u"%", u"%"},
                      {u"%FILENAME", u"%FILENAME"},
                      {u"100% then %FILENAME%", u"100% then app.log.gz"},
                      {u"%N%%FILENAMENODOT%", u"%N%app"},
                      {u"%PATH/FILENAME%", u"C:/data/logs/2024/app.log.gz"},
                      {u"%FOLDER/%", u"data/logs/2024/"},
                      {u"%path%", u"C:\\data\\logs\\2024"},
                      {u"%DRIVE\\PATH2\\FILENAMENODOT%.bak", u"C:\\data\\logs\\app.bak"},
                      {u"%PATH1x%", u"%PATH1x%"},
                      {u"%PATH+%", u"%PATH+%"},
                      {u"%FOLDER99999999999\\FILENAME%", u"%FOLDER99999999999\\app.log.gz"},
                      {u"%PATH1x\\FOLDER1%", u"%PATH1x\\data"},
                      {u"no placeholders", u"no placeholders"},
                      {u"", u""},
                  });
  // The same rules for a POSIX path, including the change of separator when the template uses "\".
  // DRIVE is a known name with an empty value here, so "%DRIVE%" vanishes instead of staying as
  // text.
  ExpectTemplates(u"/data/logs/2024/app.log.gz",
                  {
                      {u"/backup/%FOLDER/FILENAMENOGZ%", u"/backup/data/logs/2024/app.log"},
                      {u"/backup/%FOLDER<1/FOLDER<9/FILENAME%", u"/backup/2024/app.log.gz"},
                      {u"%FOLDER9/FILENAME%", u"app.log.gz"},
                      {u"%FOLDER1/FOLDER9%", u"data"},
                      {u"%FILENAME%%FILEEXT%", u"app.log.gzgz"},
                      {u"%FOLDER/abc/FILENAME%", u"%FOLDER/abc/app.log.gz"},
                      {u"100% then %FILENAME%", u"100% then app.log.gz"},
                      {u"%PATH\\FILENAME%", u"\\data\\logs\\2024\\app.log.gz"},
                      {u"%path%/x", u"/data/logs/2024/x"},
                      {u"%DRIVE%", u""},
                  });
  // A "\" inside a Linux name is no folder break.
  ExpectTemplates(u"/data/a\\b/f.txt", {
                                            {u"/t/%FOLDER/FILENAME%", u"/t/data/a\\b/f.txt"},
                                            {u"%FOLDER<1%", u"a\\b"},
                                        });
}

TEST(PathExtracter, ReplacingAndCompleting) {
  TPathExtracter p;
  p.SetPath(u"C:\\data\\logs\\app.txt");
  // Placeholders are filled first and the result is completed afterwards. The second flag asks for
  // completion, and the third extends it to plain relative names: the same template stays
  // "app.bak" two checks further down, where the third flag is off.
  EXPECT_EQ(p.ReplacePlaceholders(u"%FILENAMENODOT%.bak", true, true), u"C:\\data\\logs\\app.bak");
  // A leading ".." is completed even with the third flag off. It steps from C:\data\logs up to
  // C:\data, and "old\app.txt" is appended there.
  EXPECT_EQ(p.ReplacePlaceholders(u"..\\old\\%FILENAME%", true, false), u"C:\\data\\old\\app.txt");
  EXPECT_EQ(p.ReplacePlaceholders(u"%FILENAMENODOT%.bak", true, false), u"app.bak");
  // A path without a drive completes nothing.
  p.SetPath(u"\\dir\\app.txt");
  EXPECT_EQ(p.ReplacePlaceholders(u"..\\%FILENAMENODOT%.bak", true, true), u"..\\app.bak");
  // A POSIX path counts as having one.
  p.SetPath(u"/data/logs/app.txt");
  EXPECT_EQ(p.ReplacePlaceholders(u"../%FILENAME%", true, true), u"/data/app.txt");
  EXPECT_EQ(p.ReplacePlaceholders(u"%FILENAMENODOT%.bak", true, true), u"/data/logs/app.bak");
}

TEST(PathExtracter, MakeAbsolute) {
  // Climbing stops at the root, so four ".." from C:\data\logs still give "C:\x". "..x" is an
  // ordinary name, not a step up. A leading quote is kept in front of the completed path. Texts
  // that already have a drive, a server or a POSIX root come back unchanged, whereas a single
  // leading "\" gets the drive of the path.
  const struct {
    const char16_t* Path;
    const char16_t* Text;
    // Needed for plain relative texts like "rel\x", which otherwise come back untouched. Texts
    // that begin with ".." or a single "\" are completed either way.
    bool AllowRelative;
    const char16_t* Expected;
  } cases[] = {
      {u"C:\\data\\logs\\app.txt", u"..\\x", false, u"C:\\data\\x"},
      {u"C:\\data\\logs\\app.txt", u"../x", false, u"C:\\data\\x"},
      {u"C:\\data\\logs\\app.txt", u"..\\..\\x", false, u"C:\\x"},
      {u"C:\\data\\logs\\app.txt", u"..\\..\\..\\..\\x", false, u"C:\\x"},
      {u"C:\\data\\logs\\app.txt", u"..", false, u"C:\\data"},
      {u"C:\\data\\logs\\app.txt", u"..\\\\x", false, u"C:\\data\\x"},
      {u"C:\\data\\logs\\app.txt", u"\\x", false, u"C:\\x"},
      {u"C:\\data\\logs\\app.txt", u"\\", false, u"C:\\"},
      {u"C:\\data\\logs\\app.txt", u"rel\\x", true, u"C:\\data\\logs\\rel\\x"},
      {u"C:\\data\\logs\\app.txt", u"..x", true, u"C:\\data\\logs\\..x"},
      {u"C:\\data\\logs\\app.txt", u"rel\\x", false, u"rel\\x"},
      {u"C:\\data\\logs\\app.txt", u"E:\\y", true, u"E:\\y"},
      {u"C:\\data\\logs\\app.txt", u"\\\\srv\\share\\y", true, u"\\\\srv\\share\\y"},
      {u"C:\\data\\logs\\app.txt", u"\\\\srv\\share\\y", false, u"\\\\srv\\share\\y"},
      {u"C:\\data\\logs\\app.txt", u"\"..\\x", false, u"\"C:\\data\\x"},
      {u"C:\\data\\logs\\app.txt", u"\"..\\x\"", false, u"\"C:\\data\\x\""},
      {u"C:\\data\\logs\\app.txt", u"\"", true, u"\""},
      {u"C:\\data\\logs\\app.txt", u"", true, u""},
      {u"C:\\app.txt", u"rel", true, u"C:\\rel"},
      {u"\\\\srv\\share\\a\\f.txt", u"..\\x", false, u"\\\\srv\\share\\x"},
      {u"/data/logs/app.txt", u"../x", false, u"/data/x"},
      {u"/data/logs/app.txt", u"..\\x", false, u"/data/x"},
      {u"/data/logs/app.txt", u"..", false, u"/data"},
      {u"/data/logs/app.txt", u"../../x", false, u"/x"},
      {u"/data/logs/app.txt", u"../../..", false, u"/"},
      {u"/data/logs/app.txt", u"rel/x", true, u"/data/logs/rel/x"},
      {u"/data/logs/app.txt", u"rel/x", false, u"rel/x"},
      {u"/data/logs/app.txt", u"/y", true, u"/y"},
      {u"/data/logs/app.txt", u"//y", true, u"//y"},
      {u"/app.txt", u"rel", true, u"/rel"},
  };
  for (const auto& c : cases) {
    TPathExtracter p;
    p.SetPath(c.Path);
    EXPECT_EQ(U8(p.MakeAbsolute(c.Text, c.AllowRelative)), U8(c.Expected)) << U8(c.Path) << " " << U8(c.Text);
  }
}

TEST(PathExtracter, SettingTheSamePathAgainSplitsOnce) {
  TPathExtracter p;
  for (int i = 0; i < 1000; ++i) {
    // Setting an equal path must keep the parts already split; otherwise the fill below would
    // split again in each of the 1000 rounds.
    p.SetPath(u"C:\\data\\logs\\app.txt");
    p.ReplacePlaceholders(u"D:\\%FOLDER\\FILENAME%", true, true);
  }
  EXPECT_EQ(TPathExtracterProbe::Splits(p), 1);
  p.SetPath(u"C:\\data\\logs\\other.txt");
  EXPECT_EQ(TPathExtracterProbe::Splits(p), 1);  // not before the next read
  EXPECT_EQ(p.FileName(), u"other.txt");
  EXPECT_EQ(TPathExtracterProbe::Splits(p), 2);
  // The comparison is exact.
  p.SetPath(u"C:\\DATA\\logs\\other.txt");
  // This read has to come before the count below, since it is what triggers the split. The new
  // path differs from the previous one in letter case alone.
  EXPECT_EQ(p.FolderRest(), u"DATA\\logs");
  EXPECT_EQ(TPathExtracterProbe::Splits(p), 3);
}

}  // namespace
}  // namespace vtq
