// The file-system tree as XML: the attributes each mode writes (golden
// file), the versions' attribute names and a round trip through a reader of
// elements kept here (the system has none of its own).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/xml_test_support.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/date_time.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"
#include "support/golden.h"

namespace vtq {
namespace {

// The tests write a small tree as XML and compare it with a golden file, load single elements
// under different version strings, and read a full dump back into a second selection to compare
// node by node. The fixture sets up one selection whose first drive is the root that BuildTree
// fills and Write turns into text. Going the other way, Read puts this declaration in front of a
// fragment, moves to its root element and lets ReadNode recurse through the children. BuildTree
// has to run before Write for the output to hold more than the bare drive.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class FSTreeXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFileMaskRegexCompiler();
    // The provider is set before the selection exists and withdrawn only after the selection is
    // gone, so the selection never sees a missing provider.
    SetDriveProvider(&drives_);
    Sel = std::make_unique<TBrontavelFileSelection>(false);
    Sel->IncludeFileItems = true;
    Sel->MasksPerFolder = true;
    // This pointer is borrowed from the selection and dangles once TearDown resets Sel.
    Drive = Sel->GetDrives(0);
  }
  void TearDown() override {
    Sel.reset();
    SetDriveProvider(nullptr);
  }
  // Size and Date count only for files. The name is set before InsertSorted because the node is
  // given away there; later changes go through the returned pointer.
  TFSFolder* Add(TFSFolder* Parent, const char* Name, bool IsFile, int64_t Size = 0, TDateTime Date = 0) {
    std::unique_ptr<TFSFolder> n;
    if (IsFile) {
      auto f = std::make_unique<TFSFile>(Parent, Sel.get());
      f->FileSize = Size;
      f->FileDate = Date;
      n = std::move(f);
    } else {
      n = std::make_unique<TFSFolder>(Parent, Sel.get());
    }
    n->Name = U16(Name);
    n->Exists = true;
    return Parent->InsertSorted(std::move(n));
  }
  // One tree with every kind of attribute.
  void BuildTree() {
    TDateTime date = 0;
    // The 500 milliseconds give the date a fraction of a second, which the round trip may lose
    // within its tolerance.
    TryEncodeDateTime(2024, 5, 6, 7, 8, 9, 500, date);
    TFSFolder* src = Add(Drive, "src", false);
    src->Mark = TFSMark::Recurse;
    // The ampersand in the second mask has to be escaped in the XML and come back intact.
    src->SetMasks(u"\\.[ch]$", u"^x&y\\.c$", u"", u"build", true, true, false);
    Add(src, "main.c", true, 120, date);
    Add(src, "empty.c", true, 0, 300);  // an early date is not written
    TFSFolder* gone = Add(src, "gone.h", true, 5, date);
    gone->Mark = TFSMark::Marked;
    // Add sets Exists to true, so the missing state has to be set afterwards.
    gone->Exists = false;
    TFSFolder* skip = Add(src, "tests", false);
    skip->Mark = TFSMark::Unmarked;
    Add(skip, "t.c", true, 1, date);
    Add(Drive, "plain", false);  // nothing below: only mode 3 writes it
    // This comes last because totals taken earlier would miss nodes, marks or masks set later.
    Drive->UpdateTotals(false, true, false);
  }
  std::string Write(int Mode) {
    return test::WriteXml(false, [&](TKVXMLWriter& w) {
      w.BeginElement("drive");
      Drive->WriteXMLTree(w, Mode);
      w.EndElement("drive");
    });
  }
  // Reads the attributes of the current element into Node and its child
  // elements into new nodes, as the selection's reader would.
  void ReadNode(TKVXMLReader& R, TFSFolder& Node, const std::u16string& Version) {
    while (R.NextAttribute()) Node.LoadFromXML(R, Version);
    // A self-closing element is finished once its attributes are loaded.
    if (!R.HasContent) return;
    while (R.NextElement()) {
      const bool isFile = R.Name == u"file";
      std::unique_ptr<TFSFolder> child = isFile ? std::unique_ptr<TFSFolder>(std::make_unique<TFSFile>(&Node, Sel.get()))
                                                : std::make_unique<TFSFolder>(&Node, Sel.get());
      // This is only the starting value: attributes read later can turn it off, as gone.h needs in
      // the round trip.
      child->Exists = true;
      // The node joins its parent before its attributes are read, so its place cannot depend on
      // its name. From here on c is used, since child has been moved from.
      TFSFolder* c = isFile ? Node.AddFile(std::move(child)) : Node.AddFolder(std::move(child));
      ReadNode(R, *c, Version);
    }
  }
  void Read(const std::string& Xml, TFSFolder& Node, const std::u16string& Version) {
    test::XmlSource source(kDecl + Xml);
    source->ReadHeader();
    // A failed ASSERT leaves only this helper, not the calling test, which carries on with an
    // unread node.
    ASSERT_TRUE(source->NextElement());
    ReadNode(*source.Reader, Node, Version);
  }

  // The empty mount table keeps the machine's own mounts out of the tests.
  TMountTableDrives drives_{std::vector<TMountEntry>{}};
  std::unique_ptr<TBrontavelFileSelection> Sel;
  TFSDrive* Drive = nullptr;
};

TEST_F(FSTreeXmlTest, ModesWriteTheGoldenAttributes) {
  BuildTree();
  std::string rows;
  for (int mode = 0; mode <= 3; ++mode) rows += "mode " + std::to_string(mode) + "\t" + Write(mode) + "\n";
  // The switch comes after the loop because the four mode rows need per-folder masks. The src
  // folder still holds its masks; only the setting differs.
  Sel->MasksPerFolder = false;  // selection-wide masks are not written per folder
  rows += "selection-wide masks\t" + Write(1) + "\n";
  test::ExpectGoldenFile(VTQ_SOURCE_DIR "/tests/filesearch/model/data/fs_tree_xml_golden.tsv", rows);
}

TEST_F(FSTreeXmlTest, OldAndNewMarkAttributesBelongToTheirVersions) {
  struct TCase {
    const char* Xml;
    const char16_t* Version;
    // A text must match the message exactly, while an empty text accepts any message.
    const char16_t* Error;  // nullptr: read
    // Compared only when the read succeeds, so its value has no effect in rows that expect an
    // error.
    TFSMark Mark;
  };
  // Version 5 takes mark, and version 4 takes marked, unmarked and recursemasks. With marked="1"
  // alone the result is Marked; adding recursemasks="1" makes it Recurse.
  const TCase cases[] = {
      {"<folder name=\"a\" mark=\"recurse\"/>", u"5", nullptr, TFSMark::Recurse},
      {"<folder name=\"a\" mark=\"recurse\"/>", u"4", u"\"mark\"不是有效的属性类型的元素为\"FSFolder\"", TFSMark::Clear},
      {"<folder name=\"a\" marked=\"1\"/>", u"5", u"\"marked\"不是有效的属性类型的元素为\"FSFolder\"", TFSMark::Clear},
      {"<folder name=\"a\" marked=\"1\"/>", u"4", nullptr, TFSMark::Marked},
      {"<folder name=\"a\" recursemasks=\"1\" marked=\"1\"/>", u"4", nullptr, TFSMark::Recurse},
      {"<folder name=\"a\" unmarked=\"true\"/>", u"4", nullptr, TFSMark::Unmarked},
      {"<folder name=\"a\" marked=\"0\"/>", u"4", nullptr, TFSMark::Clear},
      {"<folder name=\"a\" mark=\"sideways\"/>", u"5", u"", TFSMark::Clear},
      {"<folder name=\"a\" includedfiles=\"x1\"/>", u"5", u"", TFSMark::Clear},
      {"<folder name=\"a\" filesize=\"1\"/>", u"5", u"\"filesize\"不是有效的属性类型的元素为\"FSFolder\"", TFSMark::Clear},
      {"<file name=\"a\" filedate=\"2024-13\"/>", u"5", u"", TFSMark::Clear},
      {"<file name=\"a\" kind=\"1\" format=\"x\"/>", u"3", nullptr, TFSMark::Clear},
      {"<file name=\"a\" kind=\"1\"/>", u"5", u"\"kind\"不是有效的属性类型的元素为\"FSFile\"", TFSMark::Clear},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Xml);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The node type matters because the messages name FSFile or FSFolder.
    const bool isFile = std::string(c.Xml).rfind("<file", 0) == 0;
    // Drive is given as the parent but the node is never inserted, so no row changes the tree.
    std::unique_ptr<TFSFolder> node = isFile ? std::unique_ptr<TFSFolder>(std::make_unique<TFSFile>(Drive, Sel.get()))
                                             : std::make_unique<TFSFolder>(Drive, Sel.get());
    try {
      Read(c.Xml, *node, c.Version);
      EXPECT_EQ(c.Error, nullptr);
      EXPECT_EQ(node->Mark, c.Mark);
    } catch (const EKVXMLReader& e) {
      // This must be fatal, because the next line dereferences the pointer.
      ASSERT_NE(c.Error, nullptr) << Utf16ToUtf8(e.Message());
      if (*c.Error) {
        EXPECT_EQ(e.Message(), c.Error);
      }
      EXPECT_EQ(node->Name, u"a");  // what was read before stays
    }
  }
}

TEST_F(FSTreeXmlTest, RoundTripKeepsMarksMasksAndStates) {
  BuildTree();
  const std::string xml = Write(3);
  TBrontavelFileSelection other(false);
  other.IncludeFileItems = true;
  other.MasksPerFolder = true;
  // The copy is declared after the selection it refers to and is therefore destroyed first.
  auto copy = TFSDrive::CreateRoot(&other, u"/");
  copy->Exists = true;
  Read(xml, *copy, u"5");
  // The reader's tree compared with the original, node by node.
  std::function<void(TFSFolder&, TFSFolder&)> same = [&](TFSFolder& a, TFSFolder& b) {
    SCOPED_TRACE(Utf16ToUtf8(a.GetFullPath(false)));
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Mark, b.Mark);
    EXPECT_EQ(a.Exists, b.Exists);
    EXPECT_EQ(a.Included, b.Included);
    EXPECT_EQ(a.IncludeMasks, b.IncludeMasks);
    EXPECT_EQ(a.ExcludeMasks, b.ExcludeMasks);
    EXPECT_EQ(a.ExcludeMasksFolders, b.ExcludeMasksFolders);
    EXPECT_EQ(a.RegexMasks, b.RegexMasks);
    if (a.IsContainer()) {
      // UpdateTotals is not called on the copy, so its totals have to come from the XML.
      EXPECT_EQ(a.IncludedFiles, b.IncludedFiles);
      EXPECT_EQ(a.IncludedSize, b.IncludedSize);
    } else {
      auto& fa = static_cast<TFSFile&>(a);
      auto& fb = static_cast<TFSFile&>(b);
      EXPECT_EQ(fa.FileSize, fb.FileSize);
      // The date 300 of empty.c is not written and cannot come back. For the others, 1.0 / 86400
      // of a day allows one second of difference.
      if (fa.FileDate > 365) {
        EXPECT_NEAR(fa.FileDate, fb.FileDate, 1.0 / 86400);
      }
    }
    // Equal counts are required before the loops below index both trees with the same i.
    ASSERT_EQ(a.GetFolderCount(), b.GetFolderCount());
    ASSERT_EQ(a.GetFileCount(), b.GetFileCount());
    for (int i = 0; i < a.GetFolderCount(); ++i) same(*a.GetFolders(i), *b.GetFolders(i));
    for (int i = 0; i < a.GetFileCount(); ++i) same(*a.GetFiles(i), *b.GetFiles(i));
  };
  same(*Drive, *copy);
  // Writing the copy again also covers written attributes that the node comparison skips, and
  // demands identical date text where that comparison allows a second.
  EXPECT_EQ(Write(3), test::WriteXml(false, [&](TKVXMLWriter& w) {
              w.BeginElement("drive");
              copy->WriteXMLTree(w, 3);
              w.EndElement("drive");
            }));
}

}  // namespace
}  // namespace vtq
