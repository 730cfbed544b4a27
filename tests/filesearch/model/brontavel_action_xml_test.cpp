// The action parts' XML: reading attributes and term elements, the errors of
// bad input, the attributes written (golden file) and the round trip.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "action_test_support.h"
#include "data/xml_test_support.h"
#include "filesearch/model/brontavel_action.h"
#include "platform/persistent.h"
#include "platform/utf.h"
#include "support/golden.h"
#include "text/encodings.h"

namespace vtq {
namespace {

using test::XmlError;
using test::XmlSource;
using AT = TActionType;
using TT = TTargetType;
using ST = TSearchType;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Reads the current element into Part as a document's reader does:
// attributes through ReadXMLAttributes (those it does not take are left, and
// listed in Refused), children through ReadXMLChildren, except that the
// children named in Parts go to those parts. A child that nobody takes is an
// error of the test document.
void ReadElement(TKVXMLReader& Reader, TBrontavelActionPart& Part, std::vector<std::u16string>& Refused,
                 const std::vector<std::pair<std::u16string, TBrontavelActionPart*>>& Parts = {}) {
  // Attributes are handed over in document order, so a later one can overwrite what an earlier one
  // set. A refused attribute is no error here: just its name is kept, and reading goes on.
  while (Reader.NextAttribute())
    if (!Part.ReadXMLAttributes(Reader)) Refused.push_back(Reader.Name);
  // An element such as <p a="1"/> has no children and no end tag of its own, so looking for child
  // elements would run on into whatever follows it.
  if (!Reader.HasContent) return;
  while (Reader.NextElement()) {
    // A copy, because the reader moves on while a child is read, and the error message below still
    // needs the name after ReadXMLChildren has returned.
    const std::u16string child = Reader.Name;
    TBrontavelActionPart* target = nullptr;
    // The search does not stop at a hit, so if a name were listed twice the last part would win.
    // The names that ReadXml passes are all different.
    for (const auto& [name, part] : Parts)
      if (name == child) target = part;
    // The nested call passes no Parts, so routing works for one level. A <context> inside <filter>
    // is offered to the filter part itself and raises the error if that part does not take it.
    if (target) ReadElement(Reader, *target, Refused);
    else if (!Part.ReadXMLChildren(Reader)) throw EKVXMLReader(u"child not taken: " + child);
  }
}

// Reads a whole action with its four parts. The result lists the refused attributes of all these
// elements together, without telling which element they came from. The action is not cleared
// first: a field whose attribute is missing keeps the value the caller gave it.
std::vector<std::u16string> ReadXml(const std::string& Xml, TBrontavelAction& Action) {
  XmlSource source(kDecl + Xml);
  source->ReadHeader();
  std::vector<std::u16string> refused;
  if (!source->NextElement()) throw EKVXMLReader(u"no element");
  // These names have to stay the same as those in WriteAction, otherwise the round trip ends in
  // "child not taken". The pointers go to members of Action, which outlives the call.
  ReadElement(*source.Reader, Action, refused,
              {{u"filter", &Action.FilterFile},
               {u"section", &Action.Section},
               {u"extra", &Action.Extra},
               {u"context", &Action.Context}});
  return refused;
}

// Reads one part on its own. The name of the root element is not checked, so the tests write a
// plain <p>, and every child is offered to Part because no other parts are passed.
std::vector<std::u16string> ReadPartXml(const std::string& Xml, TBrontavelActionPart& Part) {
  XmlSource source(kDecl + Xml);
  source->ReadHeader();
  std::vector<std::u16string> refused;
  if (!source->NextElement()) throw EKVXMLReader(u"no element");
  ReadElement(*source.Reader, Part, refused);
  return refused;
}

// The type is assigned after Clear so that Clear cannot reset it. Tests start from here to have
// known values in the fields they do not set themselves.
std::unique_ptr<TBrontavelAction> Cleared(AT Type = AT::Simple) {
  auto a = std::make_unique<TBrontavelAction>();
  a->Clear();
  a->ActionType = Type;
  return a;
}

// One element per part, the action's own attributes on the root.
std::string WriteAction(const TBrontavelAction& A) {
  return test::WriteXml(false, [&](TKVXMLWriter& w) {
    w.BeginElement("action");
    // The action's attributes have to go out before the first child begins, since they belong in
    // the start tag of <action>.
    A.WriteXML(w);
    const std::pair<const char*, const TBrontavelActionPart*> parts[] = {
        {"filter", &A.FilterFile}, {"section", &A.Section}, {"extra", &A.Extra}, {"context", &A.Context}};
    // Each part gets its element even when it has no attributes to write, so the reader meets all
    // four children in a fixed order.
    for (const auto& [name, part] : parts) {
      w.BeginElement(name);
      part->WriteXML(w);
      w.EndElement(name);
    }
    w.EndElement("action");
  });
}

// Writes the attributes of P alone. Given a whole action, it leaves out the filter, section, extra
// and context elements, so a search of the text for an attribute cannot hit one that belongs to a
// part.
std::string WritePart(const TBrontavelActionPart& P) {
  return test::WriteXml(false, [&](TKVXMLWriter& w) {
    w.BeginElement("part");
    P.WriteXML(w);
    w.EndElement("part");
  });
}

// The message of any exception of the run-time that Action raises.
std::u16string ErrorOf(const std::function<void()>& Action) {
  // An empty result means that nothing was thrown, so callers compare with u"" to demand an error.
  // Exceptions of other types are not caught here and make the test fail by themselves.
  try {
    Action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"";
}

// --- Reading ---

TEST(ActionXml, TargetDelimiterSetsTextBytesAndCollectBetweenType) {
  ASSERT_EQ(DefaultAnsiEncoding(), encWin1252);
  // Exactly one CR LF pair gives LineBreak. A lone LF or two pairs count as All, like ordinary
  // text, and an empty value gives None. Line breaks are written as character references, while
  // the tab and the outer spaces of the sixth row stand in the value directly and have to survive
  // as they are.
  const struct {
    const char* Value;
    const char16_t* Text;
    const char* Bytes;
    TCollectBetweenType Type;
  } cases[] = {
      {"", u"", "", TCollectBetweenType::None},
      {"&#13;&#10;", u"\r\n", "\r\n", TCollectBetweenType::LineBreak},
      {",", u",", ",", TCollectBetweenType::All},
      {"&#13;&#10;&#13;&#10;", u"\r\n\r\n", "\r\n\r\n", TCollectBetweenType::All},
      {"&#10;", u"\n", "\n", TCollectBetweenType::All},
      {"  a\tb  ", u"  a\tb  ", "  a\tb  ", TCollectBetweenType::All},
      {"\xC3\xA9,", u"\u00E9,", "\xE9,", TCollectBetweenType::All},
  };
  for (const auto& c : cases) {
    auto a = Cleared(AT::Collect);
    // Whatever "collectbetweentype" said before.
    ReadXml(std::string("<action collectbetweentype=\"dual\" targetdelimiter=\"") + c.Value + "\"/>", *a);
    EXPECT_EQ(a->BetweenText, c.Text) << c.Value;
    EXPECT_EQ(a->BetweenBytes, c.Bytes) << c.Value;
    // No row expects Dual, so every row shows that the type derived from the delimiter replaced
    // the one set earlier in the same tag.
    EXPECT_EQ(a->CollectBetweenType, c.Type) << c.Value;
  }
}

// Leading, trailing and doubled spaces are part of a location and must not be trimmed or
// collapsed, and &#10; becomes a real line feed. The target type shows that identifiers may
// contain a space: "copy all" is one value.
TEST(ActionXml, LocationsKeepTheirRawValue) {
  auto a = Cleared(AT::Replace);
  ReadXml("<action targetlocation=\" C:\\a&#10;b \" backuplocation=\"x  y\" targettype=\"copy all\"/>", *a);
  EXPECT_EQ(a->TargetLocation, u" C:\\a\nb ");
  EXPECT_EQ(a->BackupLocation, u"x  y");
  EXPECT_EQ(a->TargetType, TT::CopyAll);
}

TEST(ActionXml, TermElementsByListType) {
  // The first search term has both attributes and the second has neither, so the results also show
  // the defaults: an empty label and enabled. The same elements are read twice, and only the
  // search type on the root decides where they go.
  const std::string terms =
      "<searchtext label=\"a\" enabled=\"0\">one</searchtext>"
      "<searchtext>two</searchtext>"
      "<replacetext>A</replacetext>"
      "<marvisquelformula>f</marvisquelformula>";
  // With a list type each element appends an entry. Texts, labels and enabled flags grow together,
  // one of each per search term, so index 1 means the same term in all three arrays.
  auto list = Cleared();
  ReadXml("<action searchtype=\"regex list\">" + terms + "</action>", *list);
  EXPECT_EQ(list->SearchTexts, (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(list->SearchLabels, (std::vector<std::u16string>{u"a", u""}));
  EXPECT_EQ(list->SearchEnabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(list->ReplacementTexts, (std::vector<std::u16string>{u"A"}));
  EXPECT_EQ(list->Formulas, (std::vector<std::u16string>{u"f"}));
  EXPECT_TRUE(list->SearchText.empty());
  // The arrays grew independently; missing entries read as empty.
  EXPECT_EQ(list->ReplacementTextAt(1), u"");
  EXPECT_EQ(list->FormulaAt(1), u"");

  // With a single type the elements write to plain fields, so the second <searchtext> overwrites
  // "one" with "two". The label and enabled attributes are still accepted but leave nothing in the
  // arrays.
  auto single = Cleared();
  ReadXml("<action searchtype=\"regex\">" + terms + "</action>", *single);
  EXPECT_EQ(single->SearchText, u"two");
  EXPECT_EQ(single->ReplacementText, u"A");
  EXPECT_EQ(single->Formula, u"f");
  EXPECT_TRUE(single->SearchTexts.empty() && single->SearchLabels.empty() && single->SearchEnabled.empty());
}

// Byte terms are pairs of hex digits: 0A0B becomes two bytes and 41 becomes "A". Here
// <collectbytes> is another name for a search term, so it lands in the same list after
// <searchbytes>, and with a single type it overwrites that term.
TEST(ActionXml, ByteTermsAndTheirOtherNames) {
  const std::string terms =
      "<searchbytes label=\"b\" enabled=\"false\">0A0B</searchbytes>"
      "<collectbytes>FF</collectbytes>"
      "<replacebytes>41</replacebytes>";
  auto list = Cleared();
  ReadXml("<action searchtype=\"hex list\">" + terms + "</action>", *list);
  EXPECT_EQ(list->SearchBytesList, (std::vector<std::string>{"\x0A\x0B", "\xFF"}));
  EXPECT_EQ(list->SearchBytesLabels, (std::vector<std::u16string>{u"b", u""}));
  EXPECT_EQ(list->SearchBytesEnabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(list->ReplaceBytesList, (std::vector<std::string>{"A"}));
  auto single = Cleared();
  ReadXml("<action searchtype=\"hex\">" + terms + "</action>", *single);
  EXPECT_EQ(single->SearchBytes, "\xFF");
  EXPECT_EQ(single->ReplaceBytes, "A");

  // In the text elements the collect names belong to the replacement side: <collectdelimiter>
  // fills ReplaceDelimiter and <collecttext> fills ReplacementText. This differs from
  // <collectbytes> above, which fills the search bytes.
  auto delimiters = Cleared();
  ReadXml("<action><prefixdelimiter>p</prefixdelimiter><searchdelimiter>|</searchdelimiter>"
          "<collectdelimiter>##</collectdelimiter><collecttext>c</collecttext></action>",
          *delimiters);
  EXPECT_EQ(delimiters->PrefixDelimiter, u"p");
  EXPECT_EQ(delimiters->SearchDelimiter, u"|");
  EXPECT_EQ(delimiters->ReplaceDelimiter, u"##");
  EXPECT_EQ(delimiters->ReplacementText, u"c");
}

TEST(ActionXml, PartAttributes) {
  TBrontavelActionPartStorage storage;
  // The list of refused attributes is ignored here. That each attribute was taken shows in the
  // fields checked below.
  ReadPartXml("<p usereplace=\"1\" commonreplace=\"true\" searchtype=\"literal list\" casesensitive=\"1\"/>",
              storage);
  EXPECT_TRUE(storage.UsesReplace() && storage.CommonReplace() && storage.CaseSensitive);
  EXPECT_EQ(storage.SearchType, ST::LiteralList);

  auto a = Cleared();
  // Numbers are read more loosely than locations: " 12 " gives 12 in spite of its spaces, and a
  // negative extraafter is accepted as it stands. Boolean attributes are given as 0 or 1 here,
  // while the storage part above also reads "true".
  ReadXml("<action actiontype=\"delete\" deletetype=\"second\" pathpart=\"folderrelative\" findall=\"1\" "
          "groupmatches=\"1\" groupfiles=\"1\" collectsort=\"total dec\" collectminimum=\" 12 \" "
          "targetencoding=\"utf8\" targetlinebreakstyle=\"cr\" targetorder=\"new old\" targetdest=\"archive\" "
          "backuptype=\"history\" backupdest=\"subfolder\" dotall=\"1\" wholewords=\"1\" caseadaptive=\"1\" "
          "concurrent=\"0\">"
          "<filter filtertype=\"all\" searchtype=\"literal\"/>"
          "<extra enable=\"1\"/>"
          "<context contexttype=\"record\" recordsize=\"64\" numbering=\"0\" extra=\"lines\" extrabefore=\"2\" "
          "extraafter=\"-3\"/>"
          "</action>",
          *a);
  EXPECT_EQ(a->ActionType, AT::Delete);
  EXPECT_EQ(a->DeleteType, TDeleteType::Second);
  EXPECT_EQ(a->PathPart, TPathPart::Folderrelative);
  EXPECT_TRUE(a->FindAll && a->GroupMatches && a->GroupFiles && a->DotAll && a->WholeWords && a->CaseAdaptive);
  EXPECT_FALSE(a->Concurrent);
  EXPECT_EQ(a->CollectSort, TResultsSortMatchesOption::TotalDec);
  EXPECT_EQ(a->CollectMinimum, 12);
  EXPECT_EQ(a->TargetEncoding, encUtf8);
  EXPECT_EQ(a->TargetLineBreakStyle, TLineBreakStyle::Cr);
  EXPECT_EQ(a->TargetOrder, TTargetOrder::NewOld);
  EXPECT_EQ(a->TargetDest, TTargetDest::Archive);
  EXPECT_EQ(a->BackupType, TBackupType::History);
  EXPECT_EQ(a->BackupDest, TBackupDest::Subfolder);
  EXPECT_EQ(a->FilterFile.FilterType, TFilterType::All);
  EXPECT_EQ(a->FilterFile.SearchType, ST::Literal);
  EXPECT_TRUE(a->Extra.Enable);
  EXPECT_EQ(a->Context.ContextType, TContextType::Record);
  EXPECT_EQ(a->Context.RecordSize, 64);
  EXPECT_FALSE(a->Context.Numbering);
  EXPECT_EQ(a->Context.Extra, TContextExtra::Lines);
  EXPECT_EQ(a->Context.ExtraBefore, 2);
  EXPECT_EQ(a->Context.ExtraAfter, -3);
}

TEST(ActionXml, AttributesAPartDoesNotTake) {
  const struct {
    const char* Attribute;
    // The lambdas capture nothing, so they convert to this plain function pointer. Each call
    // returns a new part that the caller has to own.
    TBrontavelActionPart* (*Make)();
  } cases[] = {
      // The section reads none of the attributes it writes.
      {"sectiontype=\"line\"", []() -> TBrontavelActionPart* { return new TBrontavelActionPartSection; }},
      {"invertresults=\"1\"", []() -> TBrontavelActionPart* { return new TBrontavelActionPartSection; }},
      {"findall=\"1\"", []() -> TBrontavelActionPart* { return new TBrontavelActionPartSection; }},
      {"enable=\"1\"", []() -> TBrontavelActionPart* { return new TBrontavelActionPartContext; }},
      {"usereplace=\"1\"", []() -> TBrontavelActionPart* { return new TBrontavelActionPartExtra; }},
      {"actiontype=\"find\"", []() -> TBrontavelActionPart* { return new TBrontavelActionPartFilterFile; }},
      {"id=\"1\"", []() -> TBrontavelActionPart* { return new TBrontavelAction; }},
  };
  for (const auto& c : cases) {
    // Takes ownership of the part that Make returned, so it is freed at the end of each round.
    std::unique_ptr<TBrontavelActionPart> part(c.Make());
    const std::string attribute = c.Attribute;
    const std::vector<std::u16string> refused = ReadPartXml("<p " + attribute + "/>", *part);
    // The expected name is the text before the equals sign, for example findall from findall="1".
    // Comparing the whole vector also shows that the attribute was reported once and that nothing
    // was thrown.
    EXPECT_EQ(refused, std::vector<std::u16string>{Utf8ToUtf16(attribute.substr(0, attribute.find('=')))});
  }
  // Search attributes, by contrast, do reach a section: the type and the case flag are both
  // stored.
  TBrontavelActionPartSection section;
  section.Clear();
  ReadPartXml("<p searchtype=\"hex\" casesensitive=\"1\"/>", section);
  EXPECT_EQ(section.SearchType, ST::Hex);
  EXPECT_TRUE(section.CaseSensitive);
}

TEST(ActionXml, BadInputRaisesAClearError) {
  // Where a message is given it has to match in full, including the quoted value and the type
  // name. Identifiers are case sensitive, so "Regex" fails where "regex" reads. An error in
  // <collectbytes> names the element SearchBytes. The rows without a message cover a bad boolean,
  // a stray attribute, a child inside text, a wrong end tag, a digit that is not hex, an odd
  // number of digits and a document that ends too early.
  const struct {
    const char* Xml;
    const char16_t* Message;  // nullptr: any message
  } cases[] = {
      {"<action searchtype=\"Regex\"/>", u"\"Regex\"不是有效的值类型为\"SearchType\""},
      {"<action targettype=\"copy\"/>", u"\"copy\"不是有效的值类型为\"TargetType\""},
      {"<action><context contexttype=\"lines\"/></action>", u"\"lines\"不是有效的值类型为\"ContextType\""},
      {"<action searchtype=\"regex list\"><searchtext id=\"1\">a</searchtext></action>",
       u"\"id\"不是有效的属性类型的元素为\"SearchText\""},
      {"<action searchtype=\"regex\"><searchtext label=\"x\" id=\"1\">a</searchtext></action>",
       u"\"id\"不是有效的属性类型的元素为\"SearchText\""},
      {"<action searchtype=\"hex list\"><searchbytes nr=\"1\">00</searchbytes></action>",
       u"\"nr\"不是有效的属性类型的元素为\"SearchBytes\""},
      {"<action searchtype=\"hex\"><collectbytes x=\"1\">00</collectbytes></action>",
       u"\"x\"不是有效的属性类型的元素为\"SearchBytes\""},
      {"<action><context recordsize=\"abc\"/></action>", u"'abc' 不是有效的整数值"},
      {"<action><context recordsize=\"\"/></action>", u"'' 不是有效的整数值"},
      {"<action><context extrabefore=\"1.5\"/></action>", u"'1.5' 不是有效的整数值"},
      {"<action collectminimum=\"2147483648\"/>", u"'2147483648' 不是有效的整数值"},
      {"<action collectminimum=\"-\"/>", u"'-' 不是有效的整数值"},
      {"<action targetencoding=\"utf8x\"/>", u"\"utf8x\"不是有效的值类型为\"DataFormat\""},
      {"<action findall=\"yes\"/>", nullptr},
      {"<action searchtype=\"regex list\"><searchtext enabled=\"2\">a</searchtext></action>", nullptr},
      {"<action><prefixdelimiter a=\"1\">x</prefixdelimiter></action>", nullptr},
      {"<action><searchtext>a<b/></searchtext></action>", nullptr},
      {"<action><searchtext>a</replacetext></action>", nullptr},
      {"<action searchtype=\"hex\"><searchbytes>0G</searchbytes></action>", nullptr},
      {"<action searchtype=\"hex\"><searchbytes>0</searchbytes></action>", nullptr},
      {"<action searchtype=\"regex\"><searchtext>a", nullptr},
  };
  for (const auto& c : cases) {
    // A new action for every row, because a failed read leaves behind whatever was read before the
    // error.
    auto a = Cleared();
    const std::u16string message = ErrorOf([&] { ReadXml(c.Xml, *a); });
    // A row that is accepted by mistake yields an empty message and so fails in both branches.
    // Rows without a fixed message only ask that there is some text.
    if (c.Message) EXPECT_EQ(message, c.Message) << c.Xml;
    else EXPECT_NE(message, u"") << c.Xml;
  }
  // Integers at the ends of their range still read.
  auto a = Cleared();
  // The lowest and highest 32-bit values are accepted, also with a plus sign. The table above has
  // 2147483648, one more than the maximum, as an error.
  ReadXml("<action collectminimum=\"-2147483648\"><context recordsize=\"+2147483647\"/></action>", *a);
  // Written as a subtraction because 2147483648 does not fit an int, so a literal with a minus
  // sign in front would not have type int.
  EXPECT_EQ(a->CollectMinimum, -2147483647 - 1);
  EXPECT_EQ(a->Context.RecordSize, 2147483647);
}

TEST(ActionXml, AFieldKeepsItsValueWhenItsIdentifierIsRefused) {
  auto a = Cleared(AT::Merge);
  // A value set beforehand, so that the check after the error can tell an untouched field from one
  // that was reset or half assigned.
  a->TargetType = TT::Single;
  // The valid attribute stands before the bad one on purpose. Attributes take effect one at a time
  // and nothing is rolled back, so after an error the action holds a mixture of old and new
  // values.
  EXPECT_NE(ErrorOf([&] { ReadXml("<action backuptype=\"none\" targettype=\"x\"/>", *a); }), u"");
  EXPECT_EQ(a->TargetType, TT::Single);
  EXPECT_EQ(a->BackupType, TBackupType::None);  // read before the error
}

// --- Writing ---

// One action of each type, with fields set so that the conditional
// attributes of that type show.
std::vector<std::pair<std::string, std::unique_ptr<TBrontavelAction>>> GoldenActions() {
  std::vector<std::pair<std::string, std::unique_ptr<TBrontavelAction>>> out;
  // The shared values are set first and Fill runs last, so a row can override them: "merge", for
  // instance, replaces the MultiName backup with None. The order of the calls below is the order
  // of the rows in the golden file.
  auto add = [&](const std::string& Name, AT Type, auto Fill) {
    auto a = Cleared(Type);
    a->BackupType = TBackupType::MultiName;
    a->BackupDest = TBackupDest::SameFolder;
    a->BackupLocation = u"bak";
    // The ampersand, angle bracket, quote and line break all need escaping inside an attribute, so
    // each row that writes the target location also pins down how the writer escapes them.
    a->TargetLocation = u"T&<\"\r\n";
    a->TargetEncoding = encUtf8;
    a->PathPart = TPathPart::Foldername;
    a->DeleteType = TDeleteType::Duplicate;
    Fill(*a);
    out.emplace_back(Name, std::move(a));
  };
  // The target type is set although a simple action is not expected to write it.
  // WhatEachTypeWrites checks that rule directly.
  add("simple", AT::Simple, [](TBrontavelAction& a) {
    a.TargetType = TT::CopyAll;
    a.CaseSensitive = true;
    a.GroupMatches = true;
  });
  add("search", AT::Search, [](TBrontavelAction& a) {
    a.TargetType = TT::CopyAll;
    a.TargetDest = TTargetDest::NumberedArchive;
    a.CollectMinimum = 3;
    a.FindAll = true;
    a.GroupMatches = a.GroupFiles = true;
  });
  add("collect", AT::Collect, [](TBrontavelAction& a) {
    a.TargetType = TT::Single;
    a.TargetLineBreakStyle = TLineBreakStyle::Lf;
    a.TargetOrder = TTargetOrder::TotalInc;
    a.CaseAdaptive = true;
    a.BackupType = TBackupType::Placeholders;
    a.BackupLocation = u"%FOLDER%";
  });
  add("find", AT::Find, [](TBrontavelAction& a) {
    a.TargetType = TT::Single;
    a.CaseAdaptive = true;  // a find does not replace: not written
  });
  add("findname", AT::Findname, [](TBrontavelAction& a) {
    a.PathPart = TPathPart::Name;
    a.TargetType = TT::None;
  });
  add("collectname", AT::Collectname, [](TBrontavelAction& a) {
    a.TargetType = TT::Placeholders;
    a.SearchType = TSearchType::LiteralList;
    a.WholeWords = true;
  });
  add("rename", AT::Rename, [](TBrontavelAction& a) {
    a.TargetType = TT::Move;
    a.TargetDest = TTargetDest::FolderTree;
    a.BackupType = TBackupType::History;
  });
  add("replace", AT::Replace, [](TBrontavelAction& a) {
    a.TargetType = TT::CopyModified;
    a.TargetDest = TTargetDest::Placeholders;
    a.BackupDest = TBackupDest::Subfolder;
    a.DotAll = true;
    a.CollectMinimum = 9;
  });
  add("delete", AT::Delete, [](TBrontavelAction& a) { a.TargetType = TT::Delete; });
  // A second row for the same action type, because the delete type and the backup destination
  // differ from those that add sets.
  add("delete all", AT::Delete, [](TBrontavelAction& a) {
    a.TargetType = TT::Same;
    a.DeleteType = TDeleteType::All;
    a.BackupDest = TBackupDest::Archive;
  });
  add("merge", AT::Merge, [](TBrontavelAction& a) {
    a.TargetType = TT::Replacement;
    a.CollectBetweenType = TCollectBetweenType::Dual;
    a.BackupType = TBackupType::None;
  });
  add("split", AT::Split, [](TBrontavelAction& a) {
    a.TargetType = TT::Replacement;
    a.TargetEncoding = encWin1252;
  });
  return out;
}

std::vector<std::pair<std::string, std::unique_ptr<TBrontavelActionPart>>> GoldenParts() {
  std::vector<std::pair<std::string, std::unique_ptr<TBrontavelActionPart>>> out;
  // P is a raw pointer from new, and the pair built in emplace_back takes ownership of it. Fill
  // receives the base class, so the cast in each lambda has to name the same class as the new
  // beside it; nothing checks this at run time.
  auto part = [&](const std::string& Name, TBrontavelActionPart* P, auto Fill) {
    P->Clear();
    Fill(*P);
    out.emplace_back(Name, P);
  };
  part("storage", new TBrontavelActionPartStorage, [](TBrontavelActionPart& p) {
    auto& s = static_cast<TBrontavelActionPartStorage&>(p);
    s.SetUseReplace(true);
    s.SetCommonReplace(true);
    s.CaseAdaptive = true;
  });
  // Makes the same calls as the row before except for SetUseReplace, so a difference between the
  // two rows comes from that setting alone.
  part("storage common only", new TBrontavelActionPartStorage, [](TBrontavelActionPart& p) {
    static_cast<TBrontavelActionPartStorage&>(p).SetCommonReplace(true);
    p.CaseAdaptive = true;
  });
  part("filter", new TBrontavelActionPartFilterFile, [](TBrontavelActionPart& p) {
    static_cast<TBrontavelActionPartFilterFile&>(p).FilterType = TFilterType::Any;
  });
  part("extra off", new TBrontavelActionPartExtra, [](TBrontavelActionPart&) {});
  part("extra", new TBrontavelActionPartExtra, [](TBrontavelActionPart& p) {
    static_cast<TBrontavelActionPartExtra&>(p).Enable = true;
    p.CaseAdaptive = true;
  });
  // SectionType stays as Clear leaves it, which WhatEachTypeWrites shows to be written as "whole
  // file".
  part("section whole file", new TBrontavelActionPartSection, [](TBrontavelActionPart& p) {
    auto& s = static_cast<TBrontavelActionPartSection&>(p);
    s.InvertResults = s.WholeSections = s.ReplaceSections = s.FindAll = true;
  });
  part("section line", new TBrontavelActionPartSection, [](TBrontavelActionPart& p) {
    auto& s = static_cast<TBrontavelActionPartSection&>(p);
    s.SectionType = TSectionType::Line;
    s.WholeSections = s.FindAll = true;
  });
  part("section collect", new TBrontavelActionPartSection, [](TBrontavelActionPart& p) {
    auto& s = static_cast<TBrontavelActionPartSection&>(p);
    s.SectionType = TSectionType::SectionCollect;
    s.ReplaceSections = true;
    s.CaseAdaptive = true;
  });
  // ExtraBefore and CaseSensitive are set so that there is something to leave out: a context of
  // type None writes little besides its type.
  part("context none", new TBrontavelActionPartContext, [](TBrontavelActionPart& p) {
    auto& c = static_cast<TBrontavelActionPartContext&>(p);
    c.ContextType = TContextType::None;
    c.ExtraBefore = 3;
    c.CaseSensitive = true;
  });
  // Nothing is set, so this row records what a context writes straight after Clear.
  part("context line", new TBrontavelActionPartContext, [](TBrontavelActionPart&) {});
  part("context record", new TBrontavelActionPartContext, [](TBrontavelActionPart& p) {
    auto& c = static_cast<TBrontavelActionPartContext&>(p);
    c.ContextType = TContextType::Record;
    c.RecordSize = 80;
    c.Numbering = false;
    c.ExtraBefore = 1;
    c.ExtraAfter = 2;
  });
  part("context collect", new TBrontavelActionPartContext, [](TBrontavelActionPart& p) {
    auto& c = static_cast<TBrontavelActionPartContext&>(p);
    c.ContextType = TContextType::Collect;
    c.Extra = TContextExtra::Lines;
    c.CaseAdaptive = true;
  });
  return out;
}

TEST(ActionXml, WrittenAttributesMatchTheGoldenFile) {
  std::string rows;
  // A row is the name, a tab, the XML and a line feed. Actions come first and parts after them,
  // each in the order of their builder, so moving or renaming a row changes the expected file too.
  for (const auto& [name, action] : GoldenActions()) rows += name + "\t" + WritePart(*action) + "\n";
  for (const auto& [name, part] : GoldenParts()) rows += name + "\t" + WritePart(*part) + "\n";
  test::ExpectGoldenFile(VTQ_SOURCE_DIR "/tests/filesearch/model/data/action_xml_golden.tsv", rows);
}

TEST(ActionXml, WhatEachTypeWrites) {
  // The space and the equals sign make this a match on the whole name. Without the equals sign
  // "extra" would be found in extrabefore, and without the space "type" would be found in
  // targettype.
  auto has = [](const std::string& Xml, const char* Attribute) {
    return Xml.find(std::string(" ") + Attribute + "=") != std::string::npos;
  };
  // The target and backup types are given real values, so that their absence from the text comes
  // from the action type and not from empty fields.
  auto simple = Cleared(AT::Simple);
  simple->TargetType = TT::Single;
  simple->BackupType = TBackupType::Placeholders;
  const std::string s = WritePart(*simple);
  for (const char* attribute : {"collectbetweentype", "targettype", "targetdest", "targetlocation", "targetencoding",
                                "targetlinebreakstyle", "targetorder", "backuptype", "backupdest", "backuplocation"})
    EXPECT_FALSE(has(s, attribute)) << attribute;

  // Nothing but the type is set here, so these attributes are written even when their fields are
  // as Clear left them. The destinations and locations are not asserted.
  auto split = Cleared(AT::Split);
  const std::string x = WritePart(*split);
  for (const char* attribute : {"collectbetweentype", "targettype", "targetencoding", "targetlinebreakstyle",
                                "targetorder", "backuptype"})
    EXPECT_TRUE(has(x, attribute)) << attribute;

  // The extra lines and the hex search type are set but must not appear: without a context only
  // its type and the numbering flag are written. Comparing the whole string also fixes the order
  // of the attributes.
  TBrontavelActionPartContext none;
  none.Clear();
  none.ContextType = TContextType::None;
  none.Numbering = false;
  none.ExtraAfter = 4;
  none.SearchType = ST::Hex;
  EXPECT_EQ(WritePart(none), "<part contexttype=\"none\" numbering=\"0\"/>");

  // Flags that are off and the search type left by Clear are omitted, so a cleared section writes
  // its type and nothing else.
  TBrontavelActionPartSection section;
  section.Clear();
  EXPECT_EQ(WritePart(section), "<part sectiontype=\"whole file\"/>");
}

// A written action read back into a cleared action writes the same
// attributes again, and the fields behind them agree.
TEST(ActionXml, RoundTripOfRandomActions) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // Adds the seed to each failure message, so that a failing action can be built again from that
    // one number.
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    TBrontavelAction a;
    test::FillRandomAction(a, random);
    const std::string written = WriteAction(a);
    auto b = Cleared();
    // Reading leaves a field alone when its attribute is absent, so these two starting values
    // remain in b wherever the written action has no path part or delete type.
    b->PathPart = TPathPart::Name;
    b->DeleteType = TDeleteType::All;
    // WriteXml may put text before the root, and ReadXml adds its own declaration, so everything
    // ahead of <action is cut off to avoid a second one.
    ReadXml(written.substr(written.find("<action")), *b);
    // The section's own fields are written but not read: copy them over
    // before writing again.
    b->Section.SectionType = a.Section.SectionType;
    b->Section.InvertResults = a.Section.InvertResults;
    b->Section.WholeSections = a.Section.WholeSections;
    b->Section.ReplaceSections = a.Section.ReplaceSections;
    b->Section.FindAll = a.Section.FindAll;
    // The text is compared before the fields. A difference here ends the whole test, not just this
    // seed, since the checks below would then only repeat the same failure.
    ASSERT_EQ(WriteAction(*b), written);
    EXPECT_EQ(b->ActionType, a.ActionType);
    EXPECT_EQ(b->SearchType, a.SearchType);
    EXPECT_EQ(b->Concurrent, a.Concurrent);
    EXPECT_EQ(b->Context.ContextType, a.Context.ContextType);
    EXPECT_EQ(b->Context.Numbering, a.Context.Numbering);
    EXPECT_EQ(b->Extra.Enable, a.Extra.Enable);
    EXPECT_EQ(b->FilterFile.FilterType, a.FilterFile.FilterType);
    // From here on a field is compared only where the action has a use for it. Elsewhere the
    // random value in a need not have been written, and b still holds the one from Clear.
    if (b->HasTargetSettings()) {
      EXPECT_EQ(b->TargetType, a.TargetType);
    }
    if (b->TargetLocationKind() != lkNone) {
      EXPECT_EQ(b->TargetLocation, a.TargetLocation);
    }
    // The location alone does not decide this: without a backup type in the text the backup
    // settings were not written, so there is nothing to compare. The leading space keeps the
    // search to the whole attribute name.
    if (b->BackupLocationKind() != lkNone && written.find(" backuptype=") != std::string::npos) {
      EXPECT_EQ(b->BackupLocation, a.BackupLocation);
    }
    if (b->WritesTargetText()) {
      EXPECT_EQ(b->TargetEncoding, a.TargetEncoding);
      EXPECT_EQ(b->TargetOrder, a.TargetOrder);
      EXPECT_EQ(b->CollectBetweenType, a.CollectBetweenType);
    }
  }
}

}  // namespace
}  // namespace vtq
