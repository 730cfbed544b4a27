/*
 * Checks how actions and libraries are written as XML, how they are read from current and older
 * XML and from the binary forms, and how an action is taken from the clipboard. Tests build an
 * action with ActionOn, save it and parse the bytes again, or pass handmade documents to the
 * readers and compare the error text. Libraries are loaded into an existing TVantoLibrary, so
 * consecutive loads in a test also show what happens to the earlier content. Binary input comes
 * from the Binary builder, clipboard input from a fake, and the last tests read fixture files from
 * the source tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "buffer/contiguous_store.h"
#include "data/clipboard_ext.h"
#include "data/vanto_action.h"
#include "data/vanto_library.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "text/case_conversion.h"
#include "action_fuzz_driver.h"
#include "vanto_test_support.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

using test::ActionDocument;
using test::ActionFromXml;
using test::ErrorOf;
using test::SaveAction;
using test::StreamOf;

// Narrow strings compare directly with plain literals and are readable in the message of a failed
// check.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// Has no line break at the end: a single action is written without any, and the library test adds
// its own.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char kRoot[] =
    "<vtq:vantorique xmlns:vtq=\"https://www.kavrel.example/xmlns/vantorique45.xsd\" version=\"4.5\">";
// Compared in full with the message of the reader, so a change of wording there must be made here
// too.
const char kNotALibrary[] = "您选择的文件不是一个 Vantorique 库文件";
const char kNewerVersion[] =
    "\r\n你选定的 Vantorique 库是用较新版本的 vantorique 时创建的。\r\n\r\n"
    "请升级您的 Vantorique 在 https://www.kavrel.example/vantorique/ 的副本\r\n";

// The preset goes in before the purpose because it decides which purposes are possible; the reader
// test with the mysql preset shows a replace action turned into a match.
std::unique_ptr<TVantoAction> ActionOn(const char16_t* BuiltIn, TRegexPurpose Purpose = rpMatch) {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(BuiltIn));
  a->SetPurpose(Purpose);
  return a;
}

std::string SaveLibrary(const TVantoLibrary& Library) {
  TMemoryStream s;
  Library.SaveToStream(s);
  return s.DataString();
}

void AddTo(TVantoLibrary& Library, std::unique_ptr<TVantoAction> Action) {
  // Read before the move. Inside the call below, the order in which arguments are evaluated is not
  // fixed, and Action could already be empty when its caption is asked for.
  const std::u16string caption = Action->GetCaption();
  Library.Add(caption, std::move(Action));
}

// The stream is a temporary that ends with this statement, so loading has to be complete when
// LoadFromStream returns.
void LoadLibrary(TVantoLibrary& Library, const std::string& Bytes) { Library.LoadFromStream(*StreamOf(Bytes)); }

TEST(ActionDocument, GoldenBytes) {
  // Replace is written as a purpose attribute, while the match actions in the library test below
  // have none.
  auto a = ActionOn(u"perl522", rpReplace);
  TRegexOptionsFlavored o;
  o.CaseInsensitive = true;
  a->SetOptions(o);
  // The < has to appear as &lt; in the saved text, or it would open a tag.
  a->Regex = u"a<b";
  a->Replace = u"$1";
  // Perl always allows duplicate names: Validate leaves that option on.
  EXPECT_EQ(SaveAction(*a), std::string(kHeader) + kRoot +
                                "<action purpose=\"replace\" caseless=\"1\" namedduplicate=\"1\">"
                                "<flavor><builtin>perl522</builtin></flavor><regex>a&lt;b</regex>"
                                "<replace>$1</replace></action></vtq:vantorique>");
}

TEST(LibraryDocument, GoldenIndentedBytes) {
  TVantoLibrary lib;
  auto a = ActionOn(u"perl522");
  a->Regex = u"x";
  // Serves twice in the output: unchanged as the description element, and without its blank as the
  // id "Findx". The second action has no description and gets no id.
  a->Description = u"Find x";
  AddTo(lib, std::move(a));
  auto b = std::make_unique<TVantoAction>();
  // With no Id the preset cannot be written as a builtin reference, so its caption and regex
  // flavor are written instead.
  TVantoFlavor mine;
  mine.Caption = u"Mine";
  mine.RegexFlavor = RegexFlavorFromID(u"xpath");
  b->SetFlavor(mine);
  b->Regex = u"y";
  b->TestScope = tsLine;
  AddTo(lib, std::move(b));
  // Unlike a single action, a library is indented, with one tab for each level. The comparison
  // also fixes the order of attributes and elements.
  EXPECT_EQ(SaveLibrary(lib), std::string(kHeader) + "\n" + kRoot +
                                  "\n\t<libraryfile>\n"
                                  "\t\t<action id=\"Findx\" namedduplicate=\"1\">\n"
                                  "\t\t\t<flavor>\n\t\t\t\t<builtin>perl522</builtin>\n\t\t\t</flavor>\n"
                                  "\t\t\t<regex>x</regex>\n\t\t\t<description>Find x</description>\n"
                                  "\t\t</action>\n"
                                  "\t\t<action testscope=\"line\">\n"
                                  "\t\t\t<flavor>\n\t\t\t\t<caption>Mine</caption>\n\t\t\t\t<regex>xpath</regex>\n"
                                  "\t\t\t</flavor>\n"
                                  "\t\t\t<regex>y</regex>\n"
                                  "\t\t</action>\n"
                                  "\t</libraryfile>\n"
                                  "</vtq:vantorique>\n");
  // The outside check runs just where xmllint is installed; elsewhere the comparison above stands
  // alone.
  if (test::HaveXmlLint()) {
    EXPECT_EQ(test::XmlLint(SaveLibrary(lib)), 0);
  }
}

TEST(ActionDocument, RoundTripKeepsEverything) {
  auto a = ActionOn(u"csharp20", rpSplit);
  TRegexOptionsFlavored o;
  o.CaseInsensitive = o.FreeSpacing = o.DotAll = o.MultiLine = o.ExplicitCapture = true;
  o.FlavorChoice = rofcEcma;
  a->SetOptions(o);
  // The checks after reading compare with the fields of this action, not with the -1 given here,
  // because a preset may not accept a value: .NET puts its default in place of a limit of -1.
  a->SetSplitLimit(-1);
  a->SetSplitCapture(true);
  a->Helpful = false;
  // Quotes, & and < need escaping. The carriage return is the delicate part: an XML parser turns a
  // literal CR LF into LF, so it has to be written in a form that survives.
  a->Regex = u"\"a\"\r\n\tb & <c>";
  a->Description = u"Split it\nsecond line\u00e9";
  a->TestScope = tsPage;
  a->TestData = TKVEditorDataBigBuffer::Create(TBytes{'u', 't', 'f', 0xC3, 0xA9}, encUtf8);
  a->Parameters = std::make_unique<TVantoActionParams>(false);
  // Added before %A% so that the checks can tell the order of the file from an order by name.
  a->Parameters->Add(u"%B%", std::make_unique<TVantoActionParam>(u"second \"one\"", u""));
  a->Parameters->Add(u"%A%", std::make_unique<TVantoActionParam>(u"", u"<def>"));
  const std::string xml = SaveAction(*a);
  EXPECT_NE(xml.find("<flavor><builtin>csharp20</builtin></flavor>"), std::string::npos);
  // Valid UTF-8 test data stays readable as CDATA; the bytes C3 A9 are one character, é.
  EXPECT_NE(xml.find("<teststring><![CDATA[utf\xC3\xA9]]></teststring>"), std::string::npos) << xml;
  const auto b = ActionFromXml(xml);
  EXPECT_EQ(b->Purpose, rpSplit);
  EXPECT_EQ(U8(b->Flavor.Id), "csharp20");
  // The caption is not in the file. It comes from the built-in preset that the id csharp20 leads
  // to.
  EXPECT_EQ(U8(b->Flavor.Caption), "C# (.NET 2.0–4.6)");
  EXPECT_TRUE(b->Options->Equals(*a->Options));
  EXPECT_EQ(b->Options->FlavorChoice, a->Options->FlavorChoice);
  EXPECT_EQ(b->SplitLimit, a->SplitLimit);
  EXPECT_EQ(b->SplitCapture, a->SplitCapture);
  EXPECT_EQ(b->SplitEmpty, a->SplitEmpty);
  EXPECT_FALSE(b->Helpful);
  EXPECT_EQ(b->Regex, a->Regex);
  EXPECT_EQ(b->Description, a->Description);
  EXPECT_EQ(b->TestScope, tsPage);
  ASSERT_NE(b->TestData, nullptr);
  EXPECT_EQ(b->TestData->Encoding, encUtf8);
  EXPECT_EQ(U8(b->TestData->GetAllText()), "utf\xC3\xA9");
  ASSERT_NE(b->Parameters, nullptr);
  ASSERT_EQ(b->Parameters->Count(), 2);
  EXPECT_EQ(U8(b->Parameters->Name(0)), "%B%");  // the file's order
  EXPECT_EQ(U8(b->Parameters->Param(0).Description), "second \"one\"");
  EXPECT_EQ(U8(b->Parameters->Param(1).DefaultValue), "<def>");
  // Saving the action that was read must give the same bytes, which also covers fields without a
  // check of their own.
  EXPECT_EQ(SaveAction(*b), xml);

  // A user-defined preset travels whole; a no-limit split writes no limit.
  auto c = std::make_unique<TVantoAction>();
  TVantoFlavor mine = TVantoFlavor::FindBuiltIn(u"perl522");
  mine.SetCaption(u"My Perl");
  c->SetFlavor(mine);
  c->SetPurpose(rpSplit);
  c->SetSplitLimit(SplitNoLimit);
  const std::string cx = SaveAction(*c);
  EXPECT_EQ(cx.find("limit="), std::string::npos);
  EXPECT_NE(cx.find("<flavor><caption>My Perl</caption><regex>perl522</regex><replace>perl522</replace>"
                    "<split>perl</split><string>perlop</string><template>Perl</template></flavor><regex/>"),
            std::string::npos)
      << cx;
  const auto d = ActionFromXml(cx);
  // A preset of the user's cannot be looked up on another machine, so its parts have to come back
  // from the file unchanged.
  EXPECT_FALSE(d->Flavor.Differs(c->Flavor));
  EXPECT_TRUE(d->Flavor.Id.empty());
  EXPECT_EQ(d->SplitLimit, SplitNoLimit);
  EXPECT_TRUE(d->Regex.empty());
}

TEST(ActionDocument, TestDataAsCDataOrBase64) {
  auto a = ActionOn(u"perl522");
  // UTF-16 data does not go into the UTF-8 document as text; it is written as testdata with a
  // format attribute, and the encoding must come back with it.
  a->TestData = TKVEditorDataBigBuffer::CreateFromString(u"ab");  // UTF-16
  std::string xml = SaveAction(*a);
  EXPECT_NE(xml.find("<testdata format="), std::string::npos) << xml;
  EXPECT_EQ(xml.find("teststring"), std::string::npos);
  auto b = ActionFromXml(xml);
  EXPECT_EQ(b->TestData->Encoding, a->TestData->Encoding);
  EXPECT_EQ(U8(b->TestData->GetAllText()), "ab");

  // The characters ]]> would close a CDATA section early, so even UTF-8 data takes the testdata
  // form when it contains them.
  a->TestData = TKVEditorDataBigBuffer::Create(TBytes{'x', ']', ']', '>', 'y'}, encUtf8);
  xml = SaveAction(*a);
  EXPECT_NE(xml.find("<testdata format="), std::string::npos);
  EXPECT_EQ(U8(ActionFromXml(xml)->TestData->GetAllText()), "x]]>y");

  // An empty test subject is not written.
  a->TestData = TKVEditorDataBigBuffer::Create(TBytes{}, encUtf8);
  xml = SaveAction(*a);
  // The search for "test" covers teststring, testdata and testscope at once.
  EXPECT_EQ(xml.find("test"), std::string::npos);
}

TEST(ActionDocument, RegexOnlyLeavesOutTheTestParts) {
  TVantoLibrary lib;
  auto a = ActionOn(u"perl522", rpReplace);
  // Has the form of a parameter name, which gives UpdateParameters something to pick up and the
  // later search for "parameter" something to miss.
  a->Regex = u"%X%";
  a->Replace = u"r";
  // Does not contain the word "description", so the id made from it can stay in the file without
  // disturbing the word search below.
  a->Description = u"described";
  a->TestScope = tsLine;
  a->TestData = TKVEditorDataBigBuffer::Create(TBytes{'t'}, encUtf8);
  a->UpdateParameters();
  // The clone goes in with UTF-8 data and the original follows with UTF-16 data, so that both ways
  // of writing test data have to be left out.
  lib.Add(a->GetCaption(), TVantoAction::Clone(*a));
  a->TestData = TKVEditorDataBigBuffer::CreateFromString(u"wide");
  AddTo(lib, std::move(a));
  char name[] = "/tmp/vtq_library_XXXXXX";
  // mkstemp creates the file as well as the name, so the export replaces an existing file. The
  // descriptor is not needed after that.
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  lib.ExportToFile(Utf8ToUtf16(name));
  // Were the flag still on, later saves of this library would lose their descriptions and test
  // data too.
  EXPECT_FALSE(lib.RegexOnly);
  EXPECT_FALSE(FileExists(Utf8ToUtf16(name) + u".new"));
  TVantoLibrary back;
  back.LoadFromFile(Utf8ToUtf16(name));
  EXPECT_EQ(back.Count(), 2);
  TFileStream in(Utf8ToUtf16(name), fmOpenRead);
  const std::string xml = ReadStreamToEnd(in);
  // The bytes are already in memory, and POSIX allows a file to be removed while a stream still
  // has it open.
  std::remove(name);
  for (const char* word : {"description", "teststring", "testdata", "parameter", "testscope"})
    EXPECT_EQ(xml.find(word), std::string::npos) << word;
  EXPECT_NE(xml.find("<replace>r</replace>"), std::string::npos);
  EXPECT_NE(xml.find("id=\"described\""), std::string::npos);
  // A failed export clears the flag too.
  EXPECT_NE(ErrorOf([&] { lib.ExportToFile(u"/nonexistent-dir/x.vql"); }), "");
  EXPECT_FALSE(lib.RegexOnly);
}

// Saving a library keeps what lies around it: a file of the user's that is
// named like a temporary file, and a link to the library, which stays a link.
TEST(ActionDocument, SavingALibraryKeepsNeighboursAndLinks) {
  // A writable array, because mkdtemp replaces the six X characters in place.
  char folder[] = "/tmp/vtq_library_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const std::u16string real = Utf8ToUtf16(dir + "/real.vql");
  const std::u16string link = Utf8ToUtf16(dir + "/link.vql");
  TVantoLibrary lib;
  AddTo(lib, ActionOn(u"perl522"));
  lib.SaveToFile(real);
  // A relative target is resolved from the folder of the link, so the current directory plays no
  // part.
  ASSERT_EQ(symlink("real.vql", Utf16ToUtf8(link).c_str()), 0);
  // This is the name a save through the link might pick for its temporary file, so its content
  // must be the same afterwards.
  WriteFileReplacing(link + u".new", "the user's own file");
  AddTo(lib, ActionOn(u"java8"));
  lib.SaveToFile(link);
  struct stat st{};
  // lstat describes the link itself. stat would follow it to the real file, and S_ISLNK would then
  // be false in either case.
  ASSERT_EQ(lstat(Utf16ToUtf8(link).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  TVantoLibrary back;
  back.LoadFromFile(real);
  // Read through the real name: two actions show that saving through the link reached its target.
  EXPECT_EQ(back.Count(), 2);
  TFileStream kept(link + u".new", fmOpenRead);
  EXPECT_EQ(ReadStreamToEnd(kept), "the user's own file");
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(ActionReader, Versions) {
  const std::string action = "<action><flavor><builtin>perl522</builtin></flavor><regex>a</regex></action>";
  for (const char* v : {"4.5", "4.4", "4.3", "4.2", "4.1", "4.0"})
    EXPECT_EQ(U8(ActionFromXml(ActionDocument(action, v))->Regex), "a") << v;
  EXPECT_EQ(ErrorOf([&] { ActionFromXml(ActionDocument(action, "4.6")); }), kNewerVersion);
  // An empty version counts as a newer one, whereas a root element with no version attribute, as
  // in the next check, is not a library at all.
  EXPECT_EQ(ErrorOf([&] { ActionFromXml(ActionDocument(action, "")); }), kNewerVersion);
  EXPECT_EQ(ErrorOf([&] {
              ActionFromXml(std::string(kHeader) + "<vtq:vantorique xmlns:vtq=\"x\">" + action + "</vtq:vantorique>");
            }),
            kNotALibrary);
  EXPECT_EQ(ErrorOf([&] { ActionFromXml(std::string(kHeader) + "<library version=\"4.5\">" + action + "</library>"); }),
            kNotALibrary);
  EXPECT_EQ(ErrorOf([&] { ActionFromXml(ActionDocument("<libraryfile/>")); }), kNotALibrary);
  // The XML declaration is left out here. The check asks for an error and leaves its text open.
  EXPECT_NE(ErrorOf([&] { ActionFromXml("<vtq:vantorique version=\"4.5\">" + action + "</vtq:vantorique>"); }), "");
}

TEST(ActionReader, OlderFormats) {
  // 3.0: hexadecimal test data.
  const auto a = ActionFromXml(ActionDocument(
      "<action flavor=\"perl510\"><regex>r</regex><testdata format=\"utf8\">616263</testdata></action>", "3.0"));
  ASSERT_NE(a->TestData, nullptr);
  // Hexadecimal pairs: 61, 62 and 63 are the bytes of a, b and c.
  EXPECT_EQ(U8(a->TestData->GetAllText()), "abc");
  // 3.1: the flavor attributes; unknown attributes are skipped. No built-in
  // preset is as old as these files: a preset is made for the flavors.
  const auto b = ActionFromXml(ActionDocument(
      "<action purpose=\"replace\" flavor=\"perl510\" flavorreplace=\"perl510\" colour=\"red\">"
      "<regex>r</regex><replace>s</replace></action>",
      "3.1"));
  EXPECT_EQ(U8(RegexFlavorID(b->Flavor.RegexFlavor)), "perl510");
  ASSERT_TRUE(b->Flavor.HasReplace);
  EXPECT_EQ(U8(RegexReplaceFlavorID(b->Flavor.ReplaceFlavor)), "perl510");
  EXPECT_TRUE(b->Flavor.Id.empty());
  EXPECT_EQ(b->Flavor.Caption, RegexFlavorName(b->Flavor.RegexFlavor));
  EXPECT_EQ(b->Purpose, rpReplace);
  EXPECT_EQ(U8(b->Replace), "s");
  // Without a flavor attribute: the first regex flavor of those days.
  const auto c = ActionFromXml(ActionDocument("<action/>", "3.2"));
  EXPECT_EQ(U8(RegexFlavorID(c->Flavor.RegexFlavor)), "kavrel");
}

TEST(ActionReader, StructuralErrors) {
  const auto error = [](const std::string& action) { return ErrorOf([&] { ActionFromXml(ActionDocument(action)); }); };
  EXPECT_EQ(error("<action><regex>a</regex></action>"), "缺少必需的子元素\"flavor\"的元素的类型\"VantoAction\"");
  // The current format requires a flavor, while the same empty action in a 3.2 document above is
  // accepted and gets a default one.
  EXPECT_EQ(error("<action/>"), "缺少必需的子元素\"flavor\"的元素的类型\"VantoAction\"");
  // An unknown attribute is an error in the current format, though the 3.1 reader skips it.
  EXPECT_EQ(error("<action colour=\"red\"><flavor><builtin>perl522</builtin></flavor></action>"),
            "\"colour\"不是有效的属性类型的元素为\"VantoAction\"");
  EXPECT_EQ(error("<action><flavor><builtin>perl522</builtin></flavor><colour/></action>"),
            "\"colour\"不是有效的子元素的元素的类型\"VantoAction\"");
  EXPECT_EQ(error("<action><flavor><builtin>perl522</builtin></flavor>"
                  "<parameter name=\"x\">%X%</parameter></action>"),
            "\"name\"不是有效的属性类型的元素为\"VantoActionParameter\"");
  EXPECT_EQ(error("<action purpose=\"find\"><flavor><builtin>perl522</builtin></flavor></action>"),
            "find is not a valid regex purpose");
  EXPECT_EQ(error("<action limit=\"x5\"><flavor><builtin>perl522</builtin></flavor></action>"), "'x5' 不是有效的整数值");
  // Only the start of the message is fixed: find must give 0, which means that it begins with the
  // quoted value.
  EXPECT_EQ(error("<action caseless=\"yes\"><flavor><builtin>perl522</builtin></flavor></action>").find("\"yes\""), 0u);
  EXPECT_EQ(error("<action><flavor><builtin>perl522</builtin></flavor><regex>a</regex></actio>"),
            "开始标记\"action\"并不符合结束标记\"actio\"");
  // A document cut before the action's end tag ends with the reader's error.
  const std::string whole = SaveAction(*ActionOn(u"perl522"));
  // Tries prefixes of 0, 3, 6 and so on bytes. The bound lies within the nine characters of the
  // end tag, so the longest prefix still lacks at least its last two.
  for (size_t n = 0; n < whole.find("</action>") + 8; n += 3)
    EXPECT_NE(ErrorOf([&] { ActionFromXml(whole.substr(0, n)); }), "") << n;
}

TEST(ActionReader, PurposesThePresetCannotServeBecomeMatch) {
  const auto a = ActionFromXml(ActionDocument(
      "<action purpose=\"replace\" limit=\"3\"><flavor><builtin>mysql</builtin></flavor><regex>a</regex>"
      "<replace>b</replace></action>"));
  // The mysql preset has no replace, so the purpose falls back to match, but the replacement text
  // is kept.
  EXPECT_EQ(a->Purpose, rpMatch);
  EXPECT_EQ(U8(a->Replace), "b");
  const auto s = ActionFromXml(ActionDocument(
      "<action kind=\"split\" limit=\"-2147483648\"><flavor><builtin>csharp20</builtin></flavor></action>"));
  EXPECT_EQ(s->Purpose, rpSplit);
  // The smallest 32-bit number comes back as the largest one. The attribute kind is read like
  // purpose here.
  EXPECT_EQ(s->SplitLimit, 2147483647);
  // The id fills an empty description; a later description replaces it.
  const auto d = ActionFromXml(ActionDocument(
      "<action id=\"Named\"><flavor><builtin>perl522</builtin></flavor><regex>a</regex><regex>b</regex></action>"));
  EXPECT_EQ(U8(d->Description), "Named");
  // When an element is repeated, the later one wins.
  EXPECT_EQ(U8(d->Regex), "b");
}

// --- Libraries ----------------------------------------------------------------

TEST(Library, XmlRoundTripSortedByCaption) {
  TVantoLibrary lib;
  for (const char16_t* d : {u"beta", u"Alpha", u"alpha", u"Gamma"}) {
    auto a = ActionOn(u"perl522");
    a->Description = d;
    AddTo(lib, std::move(a));
  }
  ASSERT_EQ(lib.Count(), 4);
  // "Alpha" and "alpha" compare as equal, so either may come first; the check leaves out the first
  // letter.
  EXPECT_EQ(U8(lib.Caption(0)).substr(1), "lpha");
  EXPECT_EQ(U8(lib.Caption(2)), "beta");
  TVantoLibrary back;
  // Set beforehand, so that the check below shows loading to clear it.
  back.Modified = true;
  LoadLibrary(back, SaveLibrary(lib));
  EXPECT_FALSE(back.Modified);
  ASSERT_EQ(back.Count(), 4);
  // The two equal captions may change places on loading, hence the comparison without case.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(UnicodeUpperCase(back.Caption(i)), UnicodeUpperCase(lib.Caption(i)));
  // For the same reason the sizes are compared, not the bytes: two swapped actions give other
  // bytes but the same length.
  EXPECT_EQ(SaveLibrary(back).size(), SaveLibrary(lib).size());
}

TEST(Library, XmlErrors) {
  TVantoLibrary lib;
  const std::string action = "<action><flavor><builtin>perl522</builtin></flavor><regex>a</regex></action>";
  const auto doc = [](const std::string& body, const std::string& version = "4.5") {
    return std::string(kHeader) + "<vtq:vantorique version=\"" + version + "\">" + body + "</vtq:vantorique>";
  };
  EXPECT_EQ(ErrorOf([&] { LoadLibrary(lib, doc("<libraryfile name=\"x\"></libraryfile>")); }),
            "类型\"libraryfile\"的元素必须不具有任何属性");
  EXPECT_EQ(ErrorOf([&] { LoadLibrary(lib, doc(action)); }), kNotALibrary);
  EXPECT_EQ(ErrorOf([&] { LoadLibrary(lib, doc("<libraryfile/>", "5.0")); }), kNewerVersion);
  EXPECT_EQ(ErrorOf([&] { LoadLibrary(lib, "<?xml"); }), kNotALibrary);
  LoadLibrary(lib, doc("<libraryfile/>"));
  EXPECT_EQ(lib.Count(), 0);
  // Any element name inside "libraryfile" is an action; an error keeps the
  // actions read before it.
  EXPECT_NE(ErrorOf([&] { LoadLibrary(lib, doc("<libraryfile>" + action + "<entry/>" + action + "</libraryfile>")); }),
            "");
  // The entry element lacks its flavor and stops the reading, so the action before it is kept and
  // the one after it is not reached.
  EXPECT_EQ(lib.Count(), 1);
  LoadLibrary(lib, doc("<libraryfile>" + action + "<entry><flavor><builtin>xml</builtin></flavor></entry></libraryfile>"));
  EXPECT_EQ(lib.Count(), 2);
}

// The binary forms, written by hand: little-endian numbers, strings as a
// 16-bit length and 8-bit characters (V = 1) or UTF-16 units (V = 2).
struct Binary {
  std::string Bytes;
  uint8_t V = 2;
  Binary& Byte(uint8_t b) {
    Bytes.push_back(static_cast<char>(b));
    return *this;
  }
  // The low byte goes first: 40 becomes 28 00 in hexadecimal.
  Binary& Word(uint16_t w) { return Byte(w & 0xFF).Byte(w >> 8); }
  Binary& Int(int32_t i) {
    // Shifting the unsigned value gives the two's complement bytes for negative numbers as well:
    // -3 becomes FD FF FF FF.
    const uint32_t u = static_cast<uint32_t>(i);
    return Byte(u & 0xFF).Byte(u >> 8 & 0xFF).Byte(u >> 16 & 0xFF).Byte(u >> 24);
  }
  Binary& Str(const std::u16string& s) {
    // Counts UTF-16 units, not bytes. With V = 2 the text therefore takes twice this number of
    // bytes. A text of more than 65535 units would not fit the field.
    Word(static_cast<uint16_t>(s.size()));
    for (char16_t c : s) {
      if (V == 2) Word(c);
      else Byte(static_cast<uint8_t>(c));
    }
    return *this;
  }
  // purpose, regex, replace, dot-all, caseless, multi-line, limit, description, parameters
  Binary& Record(uint8_t Purpose, const std::u16string& Regex, int32_t Limit, const std::u16string& Description,
                 std::initializer_list<std::u16string> Params = {}) {
    // Replacement and options are the same in each record. The 7 for multi-line checks that any
    // value other than zero is read as true.
    Byte(Purpose).Str(Regex).Str(u"rep").Byte(1).Byte(0).Byte(7).Int(Limit).Str(Description);
    // Params holds groups of three: name, description, default value. Three strings therefore give
    // a count of 1.
    Word(static_cast<uint16_t>(Params.size() / 3));
    for (const auto& p : Params) Str(p);
    return *this;
  }
};

// Makes the start of a file: 18 characters of signature, the version byte, which also selects the
// string format, and the number of records. N is written as given, so a test can announce more
// records than it adds.
Binary Library(uint8_t V, int32_t N) {
  Binary b;
  b.V = V;
  b.Bytes = "Vantorique Library";
  b.Byte(V).Int(N);
  return b;
}

TEST(BinaryLibrary, ReadsBothStringFormats) {
  for (uint8_t v : {1, 2}) {
    SCOPED_TRACE(v);
    Binary b = Library(v, 2);
    // Written with "Second" in front, while the checks find "First" at index 0, because the
    // library orders by caption. Purpose 1 is replace and 2 is split.
    b.Record(1, u"a\u00e9", SplitNoLimit, u"Second\r\nmore", {u"%P%", u"desc", u"def"}).Record(2, u"x", -3, u"First");
    TVantoLibrary lib;
    LoadLibrary(lib, b.Bytes);
    ASSERT_EQ(lib.Count(), 2);
    EXPECT_EQ(U8(lib.Caption(0)), "First");
    const TVantoAction& split = lib.Action(0);
    EXPECT_EQ(split.Purpose, rpSplit);
    EXPECT_EQ(split.SplitLimit, -3);
    EXPECT_EQ(split.BinaryStringFormat, v);
    const TVantoAction& a = lib.Action(1);
    EXPECT_EQ(a.Purpose, rpReplace);
    EXPECT_EQ(U8(a.Regex), "a\u00e9");
    EXPECT_EQ(U8(a.Replace), "rep");
    EXPECT_TRUE(a.Options->DotAll);
    EXPECT_FALSE(a.Options->CaseInsensitive);
    EXPECT_TRUE(a.Options->MultiLine);
    EXPECT_EQ(a.SplitLimit, SplitNoLimit);
    // A binary record has no field for a preset, so the flavor stays at 0 and the caption empty.
    EXPECT_EQ(a.Flavor.RegexFlavor, 0);
    EXPECT_TRUE(a.Flavor.Caption.empty());
    ASSERT_NE(a.Parameters, nullptr);
    ASSERT_EQ(a.Parameters->Count(), 1);
    EXPECT_EQ(U8(a.Parameters->Name(0) + a.Parameters->Param(0).Description + a.Parameters->Param(0).DefaultValue),
              "%P%descdef");
  }
}

TEST(BinaryLibrary, SavedAsXmlReadsBack) {
  // The actions of a binary library have no preset until the program binds
  // one; saved as they are, the library still reads back.
  Binary b = Library(2, 1);
  b.Record(0, u"old", 0, u"kept");
  TVantoLibrary lib;
  LoadLibrary(lib, b.Bytes);
  const std::string xml = SaveLibrary(lib);
  // The empty caption is replaced by this default on saving; with it the flavor element can be
  // read again.
  EXPECT_NE(xml.find("<caption>新的应用程序</caption>"), std::string::npos) << xml;
  TVantoLibrary back;
  LoadLibrary(back, xml);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(U8(back.Action(0).Regex), "old");
  EXPECT_EQ(U8(back.Caption(0)), "kept");
}

TEST(BinaryLibrary, RefusesWhatIsNotAWholeLibrary) {
  TVantoLibrary lib;
  // Loads into the same library for the whole test, so the count checked further down is the
  // result of the load just before it.
  const auto error = [&lib](const std::string& bytes) { return ErrorOf([&] { LoadLibrary(lib, bytes); }); };
  EXPECT_EQ(error(Library(3, 0).Bytes), kNewerVersion);
  EXPECT_EQ(error(Library(0, 0).Bytes), kNewerVersion);
  EXPECT_EQ(error("Vantorique Librarz\x02\0\0\0\0"), kNotALibrary);
  EXPECT_EQ(error("Vantorique Librar"), kNotALibrary);  // 17 bytes
  EXPECT_EQ(error(""), kNotALibrary);
  // Two thousand million records are announced and none follow; this has to end in the usual
  // error.
  EXPECT_EQ(error(Library(2, 2000000000).Bytes), kNotALibrary);
  Binary one = Library(2, 1);
  one.Record(0, u"abc", 0, u"d");
  // Begins with the bare signature and adds one byte at a time, leaving out the complete file, so
  // the data ends inside each field in turn.
  for (size_t n = 18; n < one.Bytes.size(); ++n) EXPECT_EQ(error(one.Bytes.substr(0, n)), kNotALibrary) << n;
  // A string length past the end.
  Binary longString = Library(2, 1);
  // A purpose byte, a length of 60000 and then a single character.
  longString.Byte(0).Word(60000).Word('a');
  EXPECT_EQ(error(longString.Bytes), kNotALibrary);
  // The records read before an error stay.
  Binary two = Library(1, 2);
  two.Record(0, u"first", 0, u"");
  // Announces 40 characters, but Str adds just 13 bytes with V = 1: its own two length bytes and
  // 11 characters.
  two.Byte(0).Word(40).Str(u"only a part");
  EXPECT_EQ(error(two.Bytes), kNotALibrary);
  EXPECT_EQ(lib.Count(), 1);
  // No actions.
  for (int32_t n : {0, -5}) {
    // Puts an action in first, so that a count of 0 shows the load to have emptied the library,
    // for a negative number of records too.
    lib.Add(u"x", std::make_unique<TVantoAction>());
    LoadLibrary(lib, Library(2, n).Bytes);
    EXPECT_EQ(lib.Count(), 0);
  }
}

// --- The clipboard ----------------------------------------------------------------

class FakeClipboard : public IClipboardExt {
 public:
  bool Has = true;
  std::string Data;
  std::string Asked;
  bool HasFormat(std::string_view Format) const override { return Has && Format == kVantoriqueActionFormat; }
  std::unique_ptr<TStream> GetAsStream(std::string_view Format) override {
    // Noted before the check of Has, so a request shows up even when there is nothing to hand out.
    Asked = Format;
    if (!Has) return nullptr;
    return StreamOf(Data);
  }
  void PutStreamAndText(std::string_view, std::unique_ptr<TMemoryStream>, const std::u16string&) override {}
};

TEST(ActionClipboard, ReadsTheProgramsFormat) {
  EXPECT_STREQ(kVantoriqueActionFormat, "application/x-vantorique-action");
  FakeClipboard clip;
  auto a = ActionOn(u"perl522");
  a->Regex = u"copied";
  // The system may hand out more than was put.
  clip.Data = SaveAction(*a) + std::string(16, '\0');
  auto got = ActionFromClipboard(clip);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(U8(got->Regex), "copied");
  EXPECT_EQ(clip.Asked, "application/x-vantorique-action");

  for (uint8_t v : {1, 2}) {
    Binary b;
    b.V = v;
    // On the clipboard the version byte comes first and one record follows, without the signature
    // and the count of a library.
    b.Byte(v).Record(0, u"old", 0, u"");
    clip.Data = b.Bytes;
    got = ActionFromClipboard(clip);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(U8(got->Regex), "old");
  }

  // Nothing, or data that is not an action: no action and no error.
  for (const std::string& data : {std::string(), std::string("\x03xyz"), std::string("{json}"),
                                  std::string("<?xml version=\"1.0\"?><broken"), std::string("\x02\xFF\xFF")}) {
    // The cases include an unknown version byte, 3, and a version 2 record that breaks off: a
    // purpose byte and then half of a string length.
    clip.Data = data;
    EXPECT_EQ(ActionFromClipboard(clip), nullptr);
  }
  clip.Has = false;
  EXPECT_EQ(ActionFromClipboard(clip), nullptr);

  // Through the installed clipboard; none installed, nothing on it.
  clip.Has = true;
  clip.Data = SaveAction(*a);
  EXPECT_EQ(ActionFromClipboard(), nullptr);
  // SetClipboardExt returns the clipboard installed before: none at first, then the fake when it
  // is taken out again.
  EXPECT_EQ(SetClipboardExt(&clip), nullptr);
  got = ActionFromClipboard();
  // Taken out before the assertion that may leave the test early; the program would otherwise keep
  // a pointer to a local object.
  EXPECT_EQ(SetClipboardExt(nullptr), &clip);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(U8(got->Regex), "copied");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// --- Hand-written files ---------------------------------------------------------

std::string Fixture(const char* Name) {
  // Built from the source folder given at compile time, so the tests can be started from any
  // directory.
  TFileStream in(Utf8ToUtf16(std::string(VTQ_SOURCE_DIR) + "/tests/data/actions/" + Name), fmOpenRead);
  return ReadStreamToEnd(in);
}

TEST(ActionFiles, EveryOptionOfTheCurrentFormat) {
  const auto a = ActionFromXml(Fixture("every_option.xml"));
  EXPECT_EQ(a->Purpose, rpSplit);
  EXPECT_FALSE(a->Helpful);
  EXPECT_EQ(a->Options->FlavorChoice, rofcEcma);
  EXPECT_TRUE(a->Options->CaseInsensitive);
  EXPECT_TRUE(a->Options->MultiLine);
  EXPECT_EQ(a->SplitLimit, 0);  // .NET takes no limit of -1: its default instead
  EXPECT_TRUE(a->SplitCapture);
  EXPECT_EQ(a->TestScope, tsLine);
  EXPECT_EQ(U8(a->Regex), "(?<y>\\d{4})-%SEP%");
  EXPECT_EQ(U8(a->Description), "Split dates\r\nat the year");  // the element replaces the id's text
  EXPECT_EQ(U8(a->TestData->GetAllText()), "2024-01-02 2025-03-04");
  ASSERT_EQ(a->Parameters->Count(), 2);
  EXPECT_EQ(U8(a->Parameters->Param(0).Description), "The separator");
  // The parameter does not occur in the regex and is kept all the same.
  EXPECT_EQ(U8(a->Parameters->Name(1)), "%UNUSED%");
  // Runs the fuzz driver on a valid file as well. The temporary string lives until the call
  // returns, so the pointer into it stays valid.
  test::DriveActionReaders(reinterpret_cast<const uint8_t*>(Fixture("every_option.xml").data()),
                           Fixture("every_option.xml").size());
}

TEST(ActionFiles, Libraries) {
  TVantoLibrary lib;
  LoadLibrary(lib, Fixture("library_current.vql"));
  ASSERT_EQ(lib.Count(), 2);
  EXPECT_EQ(U8(lib.Caption(0)), "an empty regex");
  EXPECT_TRUE(lib.Action(0).Regex.empty());
  const TVantoAction& mail = lib.Action(1);
  EXPECT_EQ(mail.Purpose, rpReplace);
  EXPECT_EQ(U8(mail.Flavor.Caption), "My Perl");
  EXPECT_EQ(U8(mail.TestData->GetAllText()), "a@b");

  // Loaded into the library that still holds the previous file; a count of 2 rather than 4 shows
  // that loading replaces the content.
  LoadLibrary(lib, Fixture("library_31.vql"));
  ASSERT_EQ(lib.Count(), 2);
  EXPECT_EQ(U8(lib.Caption(0)), "Older, with a replacement flavor");
  EXPECT_EQ(lib.Action(0).Purpose, rpReplace);
  EXPECT_EQ(U8(RegexReplaceFlavorID(lib.Action(0).Flavor.ReplaceFlavor)), "perl510");
  EXPECT_EQ(U8(RegexFlavorID(lib.Action(1).Flavor.RegexFlavor)), "java");

  LoadLibrary(lib, Fixture("library_30_hex.vql"));
  ASSERT_EQ(lib.Count(), 1);
  EXPECT_EQ(U8(lib.Action(0).TestData->GetAllText()), "ABC\nD");

  LoadLibrary(lib, Fixture("library_binary.vql"));
  ASSERT_EQ(lib.Count(), 2);
  EXPECT_EQ(U8(lib.Caption(0)), "Numbers in brackets");
  EXPECT_EQ(U8(lib.Action(0).Replace), "<$1>");
  EXPECT_TRUE(lib.Action(0).Options->CaseInsensitive);
  EXPECT_EQ(lib.Action(1).Purpose, rpSplit);
  EXPECT_EQ(lib.Action(1).SplitLimit, 3);
  EXPECT_EQ(U8(lib.Action(1).Parameters->Param(0).DefaultValue), ",");

  for (const char* name : {"library_current.vql", "library_31.vql", "library_30_hex.vql", "library_binary.vql"}) {
    const std::string bytes = Fixture(name);
    test::DriveActionReaders(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

TEST(ActionFiles, ParameterNamesFromFilesAreEscapedWhenWritten) {
  const auto a = ActionFromXml(ActionDocument(
      "<action><flavor><builtin>perl522</builtin></flavor><parameter>a&lt;b &amp; c</parameter></action>"));
  // The reader has turned the name into a<b & c, so writing it has to escape both characters
  // again. Left as they are, the <b would start a tag and the document could not be read back.
  const std::string xml = SaveAction(*a);
  EXPECT_NE(xml.find("<parameter>a&lt;b &amp; c</parameter>"), std::string::npos) << xml;
  EXPECT_EQ(U8(ActionFromXml(xml)->Parameters->Name(0)), "a<b & c");
}

}  // namespace
}  // namespace vtq
