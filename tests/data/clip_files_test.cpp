/*
 * Checks how clip collections and single clips are read from and written to XML, and how the older
 * binary form is read. Most tests build a tree with TClipItem::Create or a document from string
 * helpers, pass it through LoadCollection or SaveCollection, and compare fields, exact bytes or
 * the error text. Strict reading refuses unknown markup that lenient reading skips, so many inputs
 * are loaded both ways. The byte helpers Int32, Str and ClipBody build on one another and feed the
 * binary cases. EveryKindCollection supplies the tree for the golden files and the round trips.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "clip_test_support.h"
#include "platform/string_list_types.h"
#include "platform/utf.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

using test::Date;
using test::ErrorOf;
using test::kDocHead;
using test::kDocTail;
using test::LoadCollection;
using test::SaveCollection;

// The general refusal: a wrong root, a damaged binary body and nesting that is too deep all end in
// this text, so a match doesn't tell which check fired.
const std::u16string kNotACollection = u"该文件不是一个 Snivrel 集合文件";
const std::u16string kNewer = u"Snivrel 集合是用的 Snivrel 的较新版本创建的。请升级您的 Snivrel 的副本。";

// Body goes in unescaped, so a test can pass broken or unknown markup on purpose.
std::string Collection(const std::string& Body) { return kDocHead + "<collection>" + Body + "</collection>" + kDocTail; }

// Walks one level only: clips inside a subfolder are not listed. It uses GetLabel rather than the
// Label field, so a folder without a label shows up under its default name.
std::vector<std::u16string> Labels(const TClipFolder& f) {
  std::vector<std::u16string> out;
  for (const TClipItem* c = f.First; c; c = c->Next) out.push_back(c->GetLabel());
  return out;
}

// --- Items as XML ---

TEST(ClipXml, ReadItemsBeforeTheOldChildren) {
  TClipFile file;
  // This child exists before the load. It must survive and end up last, which shows that loading
  // inserts in front of the existing children instead of replacing them.
  TClipItem::Create<TClip>(nullptr, &file)->Label = u"old";
  auto s = test::StreamOf(Collection("<clip label=\"1\"/><clip label=\"2\"><text>x</text></clip><folder/>"
                                     "<clip kind=\"text\" label=\"3\"></clip>"));
  file.LoadFromStream(*s, true, false);
  EXPECT_EQ(Labels(file), (std::vector<std::u16string>{u"1", u"2", u"新文件夹", u"3", u"old"}));
}

// Lenient reading forgives unknown elements and attributes, but not a bad value of a known
// attribute or a mismatched end tag. Those cases carry the same error in both columns. Values are
// case-sensitive: kind "Text" fails where "text" is accepted.
TEST(ClipXml, StrictAndLenientReading) {
  const struct {
    std::string Body;
    std::u16string StrictError, LenientError;
  } cases[] = {
      {"<clip kind=\"binary\"><text>x</text></clip>", u"\"text\"不是有效的子元素的元素的类型\"Clip\"", u""},
      {"<clip kind=\"text\" x=\"1\"/>", u"\"x\"不是有效的属性类型的元素为\"Clip\"", u""},
      {"<folder y=\"1\"/>", u"\"y\"不是有效的属性类型的元素为\"Folder\"", u""},
      {"<stuff><a/></stuff>", u"\"stuff\"不是有效的子元素的元素的类型\"Folder\"", u""},
      {"<recycledclip z=\"1\"/>", u"\"z\"不是有效的属性类型的元素为\"RecycledClip\"", u""},
      {"<folder sort=\"A-Z\"/>", u"\"A-Z\"不是有效的值类型为\"SortMethod\"", u"\"A-Z\"不是有效的值类型为\"SortMethod\""},
      {"<clip kind=\"Text\"/>", u"\"Text\"不是有效的值类型为\"ClipKind\"", u"\"Text\"不是有效的值类型为\"ClipKind\""},
      {"<clip><text a=\"1\">x</text></clip>", u"类型\"text\"的元素必须不具有任何属性", u""},
      {"<clip></folder>", u"开始标记\"clip\"并不符合结束标记\"folder\"", u"开始标记\"clip\"并不符合结束标记\"folder\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { LoadCollection(Collection(c.Body), true); }), c.StrictError) << c.Body;
    EXPECT_EQ(ErrorOf([&] { LoadCollection(Collection(c.Body), false); }), c.LenientError) << c.Body;
  }
  // A lenient load keeps the clip and its kind but drops the child that doesn't belong to that
  // kind: the "x" reaches neither Text nor Bytes.
  auto file = LoadCollection(Collection("<clip kind=\"binary\"><text>x</text></clip>"), false);
  auto* clip = dynamic_cast<TClip*>(file->First);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Kind, ckBinary);
  EXPECT_EQ(clip->Bytes, "");
  EXPECT_EQ(clip->Text, u"");
}

// Pins the exact order of attributes and child elements. The fields are set in another order than
// they are written, so the output can't merely follow the assignments.
TEST(ClipXml, AttributesInTheirOrder) {
  TClipFolder root(u"r");
  auto* clip = TClipItem::Create<TClip>(nullptr, &root);
  clip->Kind = ckWebText;
  clip->Indent = true;
  clip->SetDate(Date(2015, 6, 1, 9, 5, 7));
  clip->SnvType = u"t<";
  clip->Label = u"l\"";
  clip->Text = u"x";
  clip->Url = u"u";
  clip->Guid = u"{G}";
  // The first argument of Create is the sibling to insert after, and null puts the item first.
  // Each item here names the one before it, which gives the order of the expected text.
  auto* undated = TClipItem::Create<TClip>(clip, &root);
  undated->Kind = ckBinary;
  auto* folder = TClipItem::Create<TClipFolder>(undated, &root, u"f");
  folder->Sort = smZASnvType;
  auto* recycled = TClipItem::Create<TRecycledClip>(folder, &root);
  recycled->Kind = ckBeforeAfter;
  // An item without a date has no date attribute, yet an unset recycled day is written as day 0,
  // 1899-12-30. Empty contents still get their element, such as <bytes/>.
  const std::string items =
      "<clip kind=\"webtext\" label=\"l&quot;\" snvtype=\"t&lt;\" date=\"2015-06-01T09:05:07\" indent=\"1\">"
      "<text>x</text><url>u</url>%GUID%</clip>"
      "<clip kind=\"binary\"><bytes/></clip>"
      "<folder label=\"f\" sort=\"z-a_snvtype\"/>"
      "<recycledclip recycleddate=\"1899-12-30\" kind=\"beforeafter\"><before/><after/></recycledclip>";
  // One text serves both expectations: the six characters of %GUID% are cut out or replaced by the
  // element. The guid is written only when the third argument of SaveCollection is true.
  std::string without = items, with = items;
  without.replace(without.find("%GUID%"), 6, "");
  with.replace(with.find("%GUID%"), 6, "<guid>{G}</guid>");
  EXPECT_EQ(SaveCollection(root, false), kDocHead + "<collection label=\"r\">" + without + "</collection>" + kDocTail);
  EXPECT_EQ(SaveCollection(root, false, true), kDocHead + "<collection label=\"r\">" + with + "</collection>" + kDocTail);
}

TEST(ClipXml, FeedFolders) {
  TClipFolder root;
  auto* writer = TClipItem::Create<TClipFeedWriter>(nullptr, &root, u"w");
  EXPECT_EQ(writer->FtpPort, 21);
  writer->Copyright = u"  ";
  writer->FtpPassword = u"secret";
  auto* reader = TClipItem::Create<TClipFeedReader>(writer, &root, u"r");
  reader->UserTTL = 60;
  const std::string doc = SaveCollection(root, false);
  EXPECT_NE(doc.find("<rsswriter label=\"w\" description=\"\" url=\"\" ftppassword=\"secret\"/>"), std::string::npos)
      << doc;
  EXPECT_NE(doc.find("<rssreader label=\"r\" url=\"\" userttl=\"60\"/>"), std::string::npos) << doc;

  // Numbers that don't parse are no error even in strict reading: the port falls back to 21 and
  // the refresh time to 1440. Both "1" and "true" count as true, and blanks around a url stay.
  auto file = LoadCollection(Collection("<rsswriter ftpport=\"abc\" writeftp=\"true\"/><rsswriter ftpport=\"2121\"/>"
                                        "<rssreader userttl=\"x\" autorefresh=\"1\" url=\" u \"/>"),
                             true);
  auto* w1 = dynamic_cast<TClipFeedWriter*>(file->First);
  ASSERT_NE(w1, nullptr);
  EXPECT_EQ(w1->FtpPort, 21);
  EXPECT_TRUE(w1->WriteFtp);
  EXPECT_EQ(static_cast<TClipFeedWriter*>(w1->Next)->FtpPort, 2121);
  auto* r1 = dynamic_cast<TClipFeedReader*>(w1->Next->Next);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->UserTTL, 1440);
  EXPECT_TRUE(r1->AutoRefresh);
  EXPECT_EQ(r1->Url, u" u ");
  // Clones keep the feed fields.
  auto* copy = static_cast<TClipFeedWriter*>(w1->Clone(nullptr, nullptr));
  EXPECT_EQ(copy->FtpPort, 21);
  EXPECT_TRUE(copy->WriteFtp);
  copy->Delete();
}

// --- Documents ---

TEST(ClipDocuments, RootVersionAndFirstChild) {
  // Only strict reading refuses a newer version; a missing version is refused both ways. The
  // prefix may be absent, but the root's local name, the XML declaration and a first child element
  // are required. The name of that child isn't checked.
  const struct {
    std::string Doc;
    std::u16string Strict, Lenient;
  } cases[] = {
      {"<?xml version=\"1.0\"?><snv:snivrel version=\"3.0\"><collection><clip/></collection></snv:snivrel>", kNewer, u""},
      {"<?xml version=\"1.0\"?><snv:snivrel><collection/></snv:snivrel>", kNotACollection, kNotACollection},
      {"<?xml version=\"1.0\"?><snv:snivrel version=\"2.0\"/>", kNotACollection, kNotACollection},
      {"<?xml version=\"1.0\"?><snv:snivrel version=\"2.0\"></snv:snivrel>", kNotACollection, kNotACollection},
      {"<?xml version=\"1.0\"?><x:other version=\"2.0\"><collection/></x:other>", kNotACollection, kNotACollection},
      {"<?xml version=\"1.0\"?><snivrel version=\"2.0\"><something><clip/></something></snivrel>", u"", u""},
      {"<snv:snivrel version=\"2.0\"><collection/></snv:snivrel>", kNotACollection, kNotACollection},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { LoadCollection(c.Doc, true); }), c.Strict) << c.Doc;
    EXPECT_EQ(ErrorOf([&] { LoadCollection(c.Doc, false); }), c.Lenient) << c.Doc;
  }
  // Cases are picked by index here, so inserting a row above them changes what these lines test.
  // Case 5 loads, but the clip inside <something> is not taken in, hence 0.
  EXPECT_EQ(LoadCollection(cases[0].Doc, false)->ClipCount(), 1);
  EXPECT_EQ(LoadCollection(cases[5].Doc, true)->ClipCount(), 0);
  const std::string encrypted =
      "<?xml version=\"1.0\"?><snv:snivrel version=\"2.0\"><encryptedcollection>QUJD</encryptedcollection></snv:snivrel>";
  EXPECT_THROW(LoadCollection(encrypted, false), EClipFileEncrypted);
  EXPECT_EQ(ErrorOf([&] { LoadCollection(encrypted, true); }),
            u"您试图打开的 Snivrel 集合被加密。只能通过 Snivrel 本身打开加密的集合。");
}

// Four bytes, lowest first: 42000 is 0xA410 and becomes 10 A4 00 00.
std::string Int32(int32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}
// A byte count, then the bytes with no terminator: "root" becomes 04 00 00 00 followed by its four
// letters.
std::string Str(const std::string& s) { return Int32(static_cast<int32_t>(s.size())) + s; }
// Kind 3 carries two strings, the second fixed as "!", and the other kinds one. The last byte, 1,
// is what the reader takes as Indent.
std::string ClipBody(const std::string& Label, int Kind, const std::string& Text) {
  return Str(Label) + Str("") + std::string(1, static_cast<char>(Kind)) +
         (Kind == 3 ? Str(Text) + Str("!") : Str(Text)) + std::string(1, '\x01');
}

TEST(ClipDocuments, OlderBinaryFile) {
  const std::string head = std::string("SNIVREL\x01\x01", 9);
  // The root's label and its count of 4 come first, then each item behind a type byte: 0 folder, 1
  // clip, 2 recycled clip, whose day follows its body. "inner" belongs to the count of "sub", not
  // to the 4. The byte between head and body is the root's sort; a nested folder has none.
  const std::string body = Str("root") + Int32(4) + '\x01' + ClipBody("a", 2, "bin\xE9") + '\x02' +
                           ClipBody("r", 3, "before") + Int32(42000) + '\x00' + Str("sub") + Int32(1) + '\x01' +
                           ClipBody("", 0, "inner") + '\x01' + ClipBody("z", 4, "web");
  auto file = LoadCollection(head + '\x01' + body, true, true);
  EXPECT_EQ(file->Sort, smAZ);
  EXPECT_EQ(file->Label, u"root");
  EXPECT_EQ(Labels(*file), (std::vector<std::u16string>{u"a", u"r", u"sub", u"z"}));
  auto* binary = static_cast<TClip*>(file->First);
  EXPECT_EQ(binary->Kind, ckBinary);
  // The byte E9 has to arrive as U+00E9, so old text is not read as UTF-8. The content of an old
  // binary clip goes to Text and leaves Bytes empty.
  EXPECT_EQ(binary->Text, u"bin\u00E9");
  EXPECT_EQ(binary->Bytes, "");
  auto* recycled = dynamic_cast<TRecycledClip*>(binary->Next);
  ASSERT_NE(recycled, nullptr);
  EXPECT_EQ(recycled->RecycledDate, 42000);
  EXPECT_EQ(recycled->After, u"!");
  EXPECT_TRUE(recycled->Indent);
  EXPECT_EQ(LoadCollection(head + '\x00' + body, false, true)->Sort, smNone);

  // A recycled day that no date form holds reads as day 0, so the collection
  // is written as XML that reads back.
  for (int32_t day : {2958465, 2958466, -693593, -693594, 10000000}) {
    const std::string one = Str("root") + Int32(1) + '\x02' + ClipBody("r", 3, "x") + Int32(day);
    auto loaded = LoadCollection(head + '\x01' + one, true, true);
    // Both bounds are included: -693593 is 0001-01-01 and 2958465 is 9999-12-31. One day further
    // on either side, as with 2958466, gives 0.
    const int32_t kept = day >= -693593 && day <= 2958465 ? day : 0;
    EXPECT_EQ(dynamic_cast<TRecycledClip&>(*loaded->First).RecycledDate, kept) << day;
    TMemoryStream xml;
    loaded->SaveToStream(xml, false, true);
    EXPECT_EQ(dynamic_cast<TRecycledClip&>(*LoadCollection(xml.DataString(), true)->First).RecycledDate, kept) << day;
  }

  const struct {
    std::string Bytes;
    std::u16string Error;
  } faults[] = {
      {"SNIVREL\x02\x01\x01" + body, kNewer},
      {std::string("SNIVREL\x01\x02\x01", 10) + body, kNotACollection},
      {"SNIVREX\x01\x01\x01" + body, kNotACollection},
      {head + '\x01' + Str("r") + Int32(1000000), kNotACollection},                    // count past the end
      {head + '\x01' + Str("r") + Int32(1) + '\x07' + ClipBody("a", 0, "x"), kNotACollection},  // type byte 7
      {head + '\x01' + Str("r") + Int32(1) + '\x01' + ClipBody("a", 7, "x"), kNotACollection},  // kind 7
      {head + '\x01' + Int32(0x7FFFFFFF) + "abc", kNotACollection},                   // string past the end
  };
  // Lenient reading with the binary form allowed still refuses each of these, so damage to the
  // binary form is never skipped over.
  for (const auto& f : faults) EXPECT_EQ(ErrorOf([&] { LoadCollection(f.Bytes, false, true); }), f.Error);
  // The bytes are valid; only the last argument, which allows the binary form, makes the
  // difference.
  EXPECT_EQ(ErrorOf([&] { LoadCollection(head + '\x01' + body, false, false); }), kNotACollection);
}

TEST(ClipDocuments, SingleClip) {
  TClip source;
  source.Kind = ckBeforeAfter;
  source.Before = u"b\r\n";
  source.After = u"a";
  source.Guid = u"{not written}";
  const std::string doc = test::SaveClip(source);
  // The line break is written as character references because an XML parser turns a plain CR LF
  // into LF, and the text would then not read back the same.
  EXPECT_EQ(doc, kDocHead + "<clip kind=\"beforeafter\"><before>b&#13;&#10;</before><after>a</after></clip>" + kDocTail);
  TClip back;
  auto s = test::StreamOf(doc);
  back.LoadFromStream(*s, true, false);
  EXPECT_EQ(back.Kind, ckBeforeAfter);
  EXPECT_EQ(back.Before, u"b\r\n");
  EXPECT_EQ(back.Guid, u"");
  EXPECT_EQ(ErrorOf([&] {
              TClip c;
              auto t = test::StreamOf(Collection("<clip/>"));
              c.LoadFromStream(*t, false, false);
            }),
            kNotACollection);
  // Not at the stream's start: the binary body, or nothing.
  const std::string binary = "xx" + ClipBody("lbl", 1, "rect");
  TClip a, b;
  // Both streams start past the "xx". With the binary form allowed the body is read from there;
  // without it the clip stays empty, no error is raised and the position doesn't move.
  auto s1 = test::StreamOf(binary, 2), s2 = test::StreamOf(binary, 2);
  a.LoadFromStream(*s1, false, true);
  b.LoadFromStream(*s2, false, false);
  EXPECT_EQ(a.Label, u"lbl");
  EXPECT_EQ(a.Kind, ckRectangular);
  EXPECT_EQ(a.Text, u"rect");
  EXPECT_EQ(b.Label, u"");
  EXPECT_EQ(s2->Position(), 2);
}

// --- Parameters ---

TEST(ClipDocuments, Parameters) {
  TClipFile file;
  // A parameter without history is kept in memory but not written, so the element comes out empty.
  // It still holds its name: adding "B" below collides with this "b", as names ignore case.
  file.AddParameter({u"b", {}});
  EXPECT_EQ(SaveCollection(file, false), kDocHead + "<collection sort=\"none\"><parameters/></collection>" + kDocTail);
  file.AddParameter({u"A", {u"1", u"", u"<"}});
  EXPECT_EQ(SaveCollection(file, false),
            kDocHead +
                "<collection sort=\"none\"><parameters><parameter name=\"A\"><history>1</history><history/>"
                "<history>&lt;</history></parameter></parameters></collection>" +
                kDocTail);
  EXPECT_THROW(file.AddParameter({u"B", {u"x"}}), EStringListError);

  const std::string idOnly = Collection("<parameters><parameter id=\"7\"><history>h</history></parameter></parameters>");
  auto lenient = LoadCollection(idOnly, false);
  ASSERT_TRUE(lenient->Parameters);
  ASSERT_EQ(lenient->Parameters->size(), 1u);
  EXPECT_EQ((*lenient->Parameters)[0].Name, u"");
  EXPECT_EQ((*lenient->Parameters)[0].History, std::vector<std::u16string>{u"h"});
  EXPECT_EQ(ErrorOf([&] { LoadCollection(idOnly, true); }), u"\"id\"不是有效的属性类型的元素为\"parameter\"");
  // The clash of "A" and "a" stops even a lenient load, since it comes from the list itself and
  // not from the markup checks.
  EXPECT_EQ(ErrorOf([&] {
              LoadCollection(Collection("<parameters><parameter name=\"A\"><history>1</history></parameter>"
                                        "<parameter name=\"a\"><history>2</history></parameter></parameters>"),
                             false);
            }),
            u"字符串列表不允许重复项");
  EXPECT_EQ(ErrorOf([&] { LoadCollection(Collection("<parameters><parameter/></parameters>"), false); }),
            u"缺少所需属性 name 元素的类型\"parameter\"");
  EXPECT_EQ(ErrorOf([&] { LoadCollection(Collection("<parameters><parameter name=\" \"/></parameters>"), true); }),
            u"缺少所需属性 name 元素的类型\"parameter\"");
  // Unknown elements are skipped at each level, the last of two name attributes wins, and blanks
  // in a history entry stay. "empty" has no history and is dropped, which leaves one parameter.
  auto mixed = LoadCollection(
      Collection("<parameters><x/><parameter name=\"p\" name=\"q\"><history a=\"1\"> v <i/></history><y/></parameter>"
                 "<parameter name=\"empty\"></parameter></parameters>"),
      false);
  ASSERT_EQ(mixed->Parameters->size(), 1u);
  EXPECT_EQ((*mixed->Parameters)[0].Name, u"q");
  EXPECT_EQ((*mixed->Parameters)[0].History, std::vector<std::u16string>{u" v "});
}

// --- Golden documents and round trips ---

std::unique_ptr<TClipFile> EveryKindCollection() {
  auto file = std::make_unique<TClipFile>();
  file->FileName = u"C:\\Clips\\Work.snc";
  file->Label = u"Work";
  file->Sort = smAZ;
  TClipItem* prev = nullptr;
  // Appends behind the clip it made last. The items from the recycled clip on don't update prev,
  // so a later call would insert before them.
  const auto clip = [&](ClipKind k, const std::u16string& label) {
    auto* c = TClipItem::Create<TClip>(prev, file.get());
    c->Kind = k;
    c->Label = label;
    prev = c;
    return c;
  };
  auto* t = clip(ckText, u"text");
  t->Text = u"line 1\r\nline 2 <&> \u4E2D\U0001F600";
  t->SnvType = u"note";
  t->SetDate(Date(2015, 6, 1, 10, 0, 0));
  t->Guid = u"{0001}";
  clip(ckRectangular, u"")->Text = u"ab\ncd";
  auto* b = clip(ckBinary, u"bin");
  // The explicit length is needed because the first byte is zero, where a plain literal would end.
  b->Bytes = std::string("\x00\x01\xFE", 3);
  b->Indent = true;
  auto* ba = clip(ckBeforeAfter, u"ba");
  ba->Before = u"<b>";
  ba->After = u"</b>";
  auto* w = clip(ckWebText, u"web");
  w->Text = u"page";
  w->Url = u"https://example.invalid/?a=1&b=2";
  auto* recycled = TClipItem::Create<TRecycledClip>(prev, file.get());
  recycled->RecycledDate = 42156;
  recycled->Text = u"gone";
  recycled->SetDate(Date(2014, 1, 2, 3, 4, 5));
  auto* folder = TClipItem::Create<TClipFolder>(recycled, file.get(), u"sub");
  folder->Sort = smNewOld;
  TClipItem::Create<TClip>(nullptr, folder)->Text = u"inner";
  auto* reader = TClipItem::Create<TClipFeedReader>(folder, file.get(), u"feed in");
  reader->Url = u"https://example.invalid/feed";
  reader->AutoRefresh = true;
  reader->PubDate = Date(2015, 1, 1, 12, 0, 0);
  reader->UserTTL = 30;
  auto* writer = TClipItem::Create<TClipFeedWriter>(reader, file.get(), u"feed out");
  writer->Description = u"d";
  writer->WriteFile = true;
  writer->FileName = u"/tmp/feed.xml";
  writer->FtpPort = 2121;
  TClipItem::Create<TClip>(nullptr, writer)->Text = u"published";
  file->AddParameter({u"name", {u"first", u"second"}});
  file->AddParameter({u"unused", {}});
  return file;
}

// A file that can't be opened gives an empty string, so a missing golden file shows up as a
// mismatch. Binary mode keeps the line ends as they are.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ClipDocuments, GoldenDocumentsAndRoundTrips) {
  const std::string dir = std::string(VTQ_SOURCE_DIR) + "/tests/data/golden/";
  auto file = EveryKindCollection();
  TClip single;
  single.Kind = ckWebText;
  single.Label = u"one";
  single.Text = u"t";
  single.Url = u"u";
  const struct {
    const char* Name;
    std::string Doc;
  } goldens[] = {{"collection_flat.xml", SaveCollection(*file, false, true)},
                 {"collection_indented.xml", SaveCollection(*file, true, false)},
                 {"single_clip.xml", test::SaveClip(single, false)}};
  for (const auto& g : goldens) {
    // With the variable set, the golden file is replaced first and the comparison below then
    // passes by itself. The temporary stream closes at the end of the statement, before the file
    // is read.
    if (std::getenv("VTQ_UPDATE_GOLDEN")) std::ofstream(dir + g.Name, std::ios::binary) << g.Doc;
    EXPECT_EQ(g.Doc, ReadFile(dir + g.Name)) << g.Name;
    if (test::HaveXmlLint()) {
      EXPECT_EQ(test::XmlLint(g.Doc), 0) << g.Name;
    }
  }
  // Written, read and written again: the same bytes.
  for (bool indent : {false, true}) {
    const std::string first = SaveCollection(*file, indent, true);
    auto back = LoadCollection(first, true);
    EXPECT_EQ(SaveCollection(*back, indent, true), first);
    EXPECT_EQ(back->ClipCount(), file->ClipCount());
    // Oldest and Newest are compared apart from the bytes, to show that loading works them out
    // again from the dates of the items.
    EXPECT_EQ(back->Oldest, file->Oldest);
    EXPECT_EQ(back->Newest, file->Newest);
  }
}

// --- Hostile payloads ---

TEST(ClipDocuments, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  constexpr int kDepth = 100000;
  std::string open, close;
  for (int i = 0; i < kDepth; ++i) open += "<folder>", close += "</folder>";
  EXPECT_EQ(ErrorOf([&] { LoadCollection(Collection(open + close), false); }), kNotACollection);
  std::string binary = std::string("SNIVREL\x01\x01\x01", 10);
  // Each level is an empty label, a count of 1 and type byte 0 for the next folder; the innermost
  // has count 0. The counts are all true, so depth alone causes the refusal.
  for (int i = 0; i < kDepth; ++i) binary += Str("") + Int32(1) + '\x00';
  binary += Str("") + Int32(0);
  EXPECT_EQ(ErrorOf([&] { LoadCollection(binary, false, true); }), kNotACollection);
  // 1,000 levels still load, and free without recursion.
  std::string ok1, ok2;
  // Taking the limit from kMaxDepth keeps this at the deepest nesting allowed. The clip sits in
  // the innermost folder, and its date must still reach Oldest of the root.
  for (int i = 0; i < TClipFolder::kMaxDepth; ++i) ok1 += "<folder>", ok2 += "</folder>";
  auto deep = LoadCollection(Collection(ok1 + "<clip date=\"2015-01-01T00:00:00\"/>" + ok2), true);
  EXPECT_EQ(deep->ClipCount(), 1);
  EXPECT_GT(deep->Oldest, 0);
}

}  // namespace
}  // namespace vtq
