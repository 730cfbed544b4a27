// The Use panel's model and the template files: the two folders, looking a
// template up by its file name, the function list's choice, the code box's
// colouring and the parameters' history in the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codegen/ui/dm_use.h"
#include "flavors/flavored_parser_test_util.h"
#include "platform/mem_ini_file.h"
#include "settings/prefs_base.h"
#include "settings/ui/cscs_list.h"
#include "syntax/cscs_parser.h"
#include "syntax/syntax_colors.h"
#include "support/external_program.h"
#include "syntax/cscs_test_util.h"

namespace vtq {
namespace {

// A template whose functions are named by Descriptions with their purposes.
TVantoriqueLanguage Template(const std::u16string& Language,
                             const std::vector<std::pair<std::u16string, uint8_t>>& Functions = {{u"f", 7}}) {
  // The file name stays empty here. Tests either save the template and let ScanTemplates read it
  // back, or set FileName by hand before AddLanguage, because IndexOfFileName goes by that name.
  TVantoriqueLanguage t(Language, u"", ssAsIs);
  for (const auto& [description, purposes] : Functions) {
    auto f = std::make_unique<TVantoriqueFunction>(nullptr);
    // Purposes is a set of bits. In the list test below, 1 puts a function in the list for
    // matches, 4 in the one for splits, 5 in both and 7 in all three lists, the replace list
    // included.
    f->Purposes = purposes;
    f->Code = description + u":%REGEX%";
    t.AddFunction(description, std::move(f));
  }
  return t;
}

void Save(TVantoriqueLanguage&& T, const std::string& Path) { T.SaveToFile(Utf8ToUtf16(Path)); }

// Stands in for the real panel: it records what the model pushes to it and owns nothing. Tests
// also write Chosen directly, which acts as the user picking a row.
class TFakePanel : public IUsePanel {
 public:
  void ShowUseParam(int32_t Row, bool Visible, const std::u16string& Name, const std::vector<std::u16string>&,
                    const std::u16string& Value) override {
    // A hidden row is stored as an empty string, while a visible row without a value still reads
    // "Name=", so the two can be told apart.
    Rows[Row] = Visible ? Name + u"=" + Value : u"";
  }
  void ShowUseFunctions(const std::vector<std::u16string>& Descriptions, int32_t Index) override {
    Functions = Descriptions;
    Chosen = Index;
  }
  std::u16string UseFunctionText() const override {
    // The range check covers both -1 and an index left over from a longer list; either gives an
    // empty text rather than a read past the end.
    return Chosen >= 0 && Chosen < static_cast<int32_t>(Functions.size()) ? Functions[static_cast<size_t>(Chosen)]
                                                                          : u"";
  }
  void SetUseCode(const std::u16string& Text) override {
    // Counts only texts that differ, so generating the same code again leaves Changes alone.
    if (Text != Code) ++Changes;
    Code = Text;
  }
  // Only counts the request; Code keeps its tabs, which is why a test has to look at TabsToSpaces.
  void UseTabsToSpaces() override { ++TabsToSpaces; }
  void SetUseCodeParser(TSyntaxParser* Parser) override { CodeParser = Parser; }

  std::vector<std::u16string> Functions;
  int32_t Chosen = -1;
  std::u16string Rows[kUseParamCount];
  std::u16string Code;
  int Changes = 0;
  int TabsToSpaces = 0;
  TSyntaxParser* CodeParser = nullptr;
};

// Gives each test a model over two folders of its own. The folders are declared before the model,
// so they are destroyed after it.
class UseTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    use.UserTemplateFolder = Utf8ToUtf16(user.Path + "/");
    use.ProgramTemplateFolder = Utf8ToUtf16(program.Path + "/");
  }
  std::vector<std::u16string> Languages() const {
    std::vector<std::u16string> names;
    // Keeps the order in which the model lists the templates, so that a test can check the sorting
    // as well as the contents.
    for (const auto& [name, language] : use.GetLanguageNames()) names.push_back(name);
    return names;
  }
  test::TOracleFolder user, program;
  TDMUse use;
};

TEST_F(UseTemplates, TheUsersTemplatesHideTheProgramsOfTheSameName) {
  Save(Template(u"Program X"), program.Path + "/x.vqsct");
  Save(Template(u"User X"), user.Path + "/x.vqsct");
  Save(Template(u"Program Y"), program.Path + "/y.vqsct");
  // The language names of t1 and t2 differ only in case, but the files have different names, so
  // neither hides the other. The second also shows that the extension may be in capitals, while
  // the dot file and the .txt file after it are passed over.
  Save(Template(u"Twice"), program.Path + "/t1.vqsct");
  Save(Template(u"twice"), program.Path + "/t2.VQSCT");
  Save(Template(u"Hidden"), program.Path + "/.h.vqsct");
  Save(Template(u"Other"), program.Path + "/o.txt");
  // A user copy that does not load leaves the program's in place.
  std::ofstream(user.Path + "/y.vqsct") << "no template";
  // Neither a file that does not parse nor a folder with the right extension may stop the scan or
  // show up in the list.
  std::ofstream(program.Path + "/junk.vqsct") << "none either";
  std::filesystem::create_directory(program.Path + "/folder.vqsct");
  use.ScanTemplates();
  // The order ignores case: compared by character code, "twice" would come after "User X", since
  // small letters follow capitals.
  EXPECT_EQ(Languages(), (std::vector<std::u16string>{u"Program Y", u"Twice", u"twice", u"User X"}));
  EXPECT_EQ(use.GetLanguageCount(), 4);
  // The lookup ignores case too, so "X" finds x.vqsct.
  const int32_t x = use.IndexOfFileName(u"X");
  ASSERT_GE(x, 0);
  EXPECT_TRUE(use.IsUserTemplate(x));
  // The user's y.vqsct did not load, so the entry found for that name has to be the program's.
  EXPECT_FALSE(use.IsUserTemplate(use.IndexOfFileName(u"y")));
  EXPECT_EQ(use.GetLanguage(use.IndexOfFileName(u"t2")).Language, u"twice");
}

TEST_F(UseTemplates, LookingUpAFileName) {
  // Adds templates straight to the model under made-up paths; nothing is read from disk, so
  // duplicates that a scan would resolve can stand side by side.
  auto add = [this](const std::u16string& Language, const std::u16string& File) {
    TVantoriqueLanguage t(Language, File, ssAsIs);
    use.AddLanguage(std::move(t));
  };
  add(u"A", u"/p/perl.vqsct");
  add(u"B", u"/u/x.vqsct");
  add(u"C", u"/u/x.VQSCT.vqsct");
  add(u"D", u"/q/PERL.vqsct");
  auto found = [this](const std::u16string& Name) {
    const int32_t i = use.IndexOfFileName(Name);
    return i < 0 ? std::u16string(u"-") : use.GetLanguage(i).Language;
  };
  EXPECT_EQ(found(u"Perl"), u"D");  // the later of the two
  // The extension may be given or left out, and either way the same template is found.
  EXPECT_EQ(found(u"perl.vqsct"), u"D");
  // This name fits B's whole file name as well as C's name without its last extension; C is the
  // one expected.
  EXPECT_EQ(found(u"x.VQSCT"), u"C");
  // C does not match here, because taking off one extension leaves "x.VQSCT" and not "x".
  EXPECT_EQ(found(u"X"), u"B");
  EXPECT_EQ(found(u"x.vqsct.vqsct"), u"C");
  // The folder is not part of the name, so a piece of the path finds nothing, and neither does an
  // empty name.
  EXPECT_EQ(found(u"p/perl"), u"-");
  EXPECT_EQ(found(u""), u"-");
}

TEST_F(UseTemplates, TheFunctionListKeepsTheUsersChoice) {
  TFakePanel panel;
  use.SetPanel(&panel);
  TVantoriqueLanguage t = Template(u"T", {{u"all", 7}, {u"m1", 1}, {u"same", 1}, {u"s1", 4}, {u"same", 5}, {u"s2", 4}});
  // The flavor names its template by file title, so the "t" set below finds this entry only
  // through this path.
  t.FileName = u"/u/t.vqsct";
  use.AddLanguage(std::move(t));
  auto action = std::make_unique<TVantoAction>();
  action->Flavor.Template = u"t";
  // The model holds on to the action it is given: PurposeChanged takes no argument and still sees
  // a Purpose changed later. The action therefore has to live as long as such calls are made.
  use.SetFlavor(*action);
  // Not the general one: the first written for matches.
  EXPECT_EQ(panel.Functions, (std::vector<std::u16string>{u"all", u"m1", u"same", u"same"}));
  // Row 0 is "all" with purposes 7, which serves everything; row 1 is "m1" with purposes 1, the
  // first one written for a particular use.
  EXPECT_EQ(panel.Chosen, 1);
  EXPECT_EQ(use.FunctionIndex(), 1);
  // The same description stays chosen (the later of two).
  panel.Chosen = 2;
  // Bit 4 now selects the rows: "all", "s1", the "same" with purposes 5, and "s2". The "same" with
  // purposes 1 drops out, so the choice is carried over by its text and not by its function.
  action->Purpose = rpSplit;
  use.PurposeChanged();
  EXPECT_EQ(panel.Functions, (std::vector<std::u16string>{u"all", u"s1", u"same", u"s2"}));
  EXPECT_EQ(panel.Chosen, 2);
  // The index counts rows of the filtered list: "same" is row 2 here but function 4 of the
  // template.
  EXPECT_EQ(use.FunctionIndex(), 2) << "the chosen function is the one the code comes from";
  // Otherwise the first for particular purposes.
  panel.Chosen = 3;
  // Only "all" serves replacing. The chosen "s2" is gone and no particular function is left, so
  // the choice falls back to row 0.
  action->Purpose = rpReplace;
  use.PurposeChanged();
  EXPECT_EQ(panel.Functions, (std::vector<std::u16string>{u"all"}));
  EXPECT_EQ(panel.Chosen, 0);
  EXPECT_EQ(use.FunctionIndex(), 0);
  // No change of purpose, no refill.
  panel.Functions.clear();
  // The list was emptied by hand, so any refill would show as new entries.
  use.PurposeChanged();
  EXPECT_TRUE(panel.Functions.empty());

  // Without a template the getters give neutral answers: index -1, the as-is string style and an
  // empty title.
  use.ClearLanguage();
  EXPECT_EQ(use.FunctionIndex(), -1);
  EXPECT_EQ(use.GetStringStyle(), ssAsIs);
  EXPECT_EQ(use.GetFileTitle(), u"");
  use.SetFlavorLanguage(action->Flavor);
  EXPECT_EQ(use.GetFileTitle(), u"t");
}

TEST_F(UseTemplates, CodeForTheActionWithTabsAsSpacesWhenAsked) {
  TFakePanel panel;
  use.SetPanel(&panel);
  TVantoriqueLanguage t = Template(u"T", {{u"tab", 1}});
  t.FileName = u"/u/t.vqsct";
  // Replaces the helper's code with a line that starts with a tab, so there is something for
  // UseSpaces to act on.
  t.Function(0).Code = u"\tx = %REGEX%;";
  use.AddLanguage(std::move(t));
  auto action = std::make_unique<TVantoAction>();
  action->Flavor.Template = u"t";
  action->Regex = u"a+";
  use.SetFlavor(*action);
  EXPECT_EQ(panel.Code, u"");  // no parse tree yet
  const testing::FlavoredParse parse = testing::ParseFlavored(action->Flavor.RegexFlavor, action->Regex);
  // The model borrows the tree; parse owns it and has to outlive its use here.
  use.RegexTree = parse.Tree.get();
  use.Generate();
  EXPECT_EQ(panel.Code, u"\tx = a+;");
  EXPECT_EQ(panel.TabsToSpaces, 0);
  use.UseSpaces = true;
  // UseSpaces is read when the code is generated, so setting it has no effect until the next
  // Generate.
  use.Generate();
  EXPECT_EQ(panel.TabsToSpaces, 1);
  // The tree dies with parse at the end of this test, while the model belongs to the fixture and
  // lives on.
  use.RegexTree = nullptr;
}

TEST_F(UseTemplates, TheParametersHistoryRoundTripsThroughTheSettingsFile) {
  TVantoriqueLanguage t = Template(u"T", {{u"f", 1}});
  const int32_t p = t.AddParam(u"Subject name");
  // A function's slot holds the index of a parameter in the template's own list, so several slots
  // can refer to one parameter.
  t.Function(0).Param[0] = p;
  t.Params[static_cast<size_t>(p)].second->DefaultValue = u"subject";
  Save(std::move(t), user.Path + "/t.vqsct");
  use.ScanTemplates();
  TFakePanel panel;
  use.SetPanel(&panel);
  auto action = std::make_unique<TVantoAction>();
  action->Flavor.Template = u"t";
  use.SetFlavor(*action);
  // The history is still empty, so the row shows the default value from the template.
  EXPECT_EQ(panel.Rows[0], u"Subject name=subject");
  use.SetParam1Value(u"typed");
  EXPECT_TRUE(use.GetLanguage(0).Params[0].second->History.empty());  // not before the settings are written

  const std::u16string file = Utf8ToUtf16(user.Path + "/settings.ini");
  {
    TMemIniFile ini(file);
    use.SaveSettings(ini);

    // Puts the settings on disk, where the second reader below finds them; the block ends the
    // first reader's life before that.
    ini.UpdateFile();
  }
  // A fresh model that scans the same file starts without history, so the value checked at the end
  // can only come from the settings.
  TDMUse again;
  again.UserTemplateFolder = use.UserTemplateFolder;
  again.ScanTemplates();
  TMemIniFile ini(file);
  // The section is made of the template's file title and the parameter's name without its spaces:
  // "Subject name" becomes "Subjectname". The typed value is entry 0.
  EXPECT_EQ(ini.ReadString(u"t\\Subjectname", u"0", u""), u"typed");
  again.LoadSettings(ini);
  EXPECT_EQ(again.GetLanguage(0).Params[0].second->History, (std::vector<std::u16string>{u"typed"}));
}

TEST_F(UseTemplates, TheCodeBoxIsColouredWithTheTemplatesScheme) {
  auto scheme = [](const std::string& Path, bool Good) {
    std::ofstream out(Path, std::ios::binary);
    if (!Good) {
      out << "not a scheme\n";
      return;
    }
    test::TSchemeFile file;
    // A single element is enough for the parser to report more than one colour, which the loop
    // below checks.
    file.Elements = {{.Name = "number", .Regex = "[0-9]+", .Color = 1}};
    for (const std::u16string& line : file.Lines()) out << Utf16ToUtf8(line) << "\r\n";
  };
  scheme(program.Path + "/p.kvcscs", true);
  scheme(user.Path + "/p.kvcscs", false);  // the program's folder comes first
  scheme(user.Path + "/u.kvcscs", true);
  scheme(user.Path + "/bad.kvcscs", false);
  struct TCase {
    const char* Title;
    const char16_t* Scheme;
    bool Coloured;
  };
  const TCase cases[] = {{"p", u"p.kvcscs", true},     {"u", u"u.kvcscs", true}, {"bad", u"bad.kvcscs", false},
                         {"none", u"none.kvcscs", false}, {"empty", u"", false}};
  for (const TCase& c : cases) {
    TVantoriqueLanguage t = Template(Utf8ToUtf16(c.Title));
    t.SchemeFile = c.Scheme;
    Save(std::move(t), user.Path + "/" + c.Title + ".vqsct");
  }
  use.ScanTemplates();
  TFakePanel panel;
  use.SetPanel(&panel);
  TVantoFlavor flavor;
  // The coloured cases come first, so the later ones also check that the previous template's
  // parser is taken away from the code box.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    flavor.Template = Utf8ToUtf16(c.Title);
    use.SetFlavorLanguage(flavor);
    EXPECT_EQ(panel.CodeParser != nullptr, c.Coloured);
    EXPECT_EQ(use.GetCodeParser(), panel.CodeParser);  // loaded once
    if (c.Coloured) {
      EXPECT_GT(panel.CodeParser->GetColorCount(), 1);
    }
  }
  flavor.Template = u"p";
  // The loop ended on a template without a scheme; a coloured one is needed again for
  // ClearLanguage to have something to remove.
  use.SetFlavorLanguage(flavor);
  EXPECT_NE(panel.CodeParser, nullptr);
  use.ClearLanguage();
  EXPECT_EQ(panel.CodeParser, nullptr);
  EXPECT_EQ(use.GetCodeParser(), nullptr);
  // The panel is a local and is destroyed before the fixture's model, so the model must let go of
  // it here.
  use.SetPanel(nullptr);
}

// With the program's scheme list the scheme is the list's (looked up by
// file name: as named, in the program's folder, then in the user's) and
// its parser takes the preferences' source-code colours.
TEST_F(UseTemplates, TheCodeBoxTakesTheSchemeListsParserWithTheSourceColours) {
  auto scheme = [](const std::string& Path, bool Good) {
    std::ofstream out(Path, std::ios::binary);
    test::TSchemeFile file;
    // The file is otherwise well formed; the version alone makes the list's parser unavailable.
    if (!Good) file.Version = 99;
    file.Elements = {{.Name = "number", .Regex = "[0-9]+", .Color = 1}};
    for (const std::u16string& line : file.Lines()) out << Utf16ToUtf8(line) << "\r\n";
  };
  scheme(program.Path + "/p.kvcscs", true);
  scheme(user.Path + "/u.kvcscs", true);
  scheme(user.Path + "/bad.kvcscs", false);
  // The list is built after the scheme files are written, so that it finds them.
  TCSCSList list(use.UserTemplateFolder, use.ProgramTemplateFolder);
  use.Schemes = &list;
  TSyntaxColorsWOB colours;
  use.SourceColors = &colours;
  struct TCase {
    const char* Title;
    const char16_t* Scheme;
    bool Coloured;
  };
  const TCase cases[] = {{"p", u"p.kvcscs", true},        {"u", u"u.kvcscs", true}, {"bad", u"bad.kvcscs", false},
                         {"none", u"none.kvcscs", false}, {"empty", u"", false}};
  for (const TCase& c : cases) {
    TVantoriqueLanguage t = Template(Utf8ToUtf16(c.Title));
    t.SchemeFile = c.Scheme;
    Save(std::move(t), user.Path + "/" + c.Title + ".vqsct");
  }
  use.ScanTemplates();
  TFakePanel panel;
  use.SetPanel(&panel);
  TVantoFlavor flavor;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    flavor.Template = Utf8ToUtf16(c.Title);
    use.SetFlavorLanguage(flavor);
    EXPECT_EQ(panel.CodeParser != nullptr, c.Coloured);
    if (!c.Coloured) continue;
    const int32_t index = list.IndexOfFile(c.Scheme);
    ASSERT_GE(index, 0);
    EXPECT_EQ(panel.CodeParser, list.GetParser(index));  // shared with the list
    // The same scheme with the same colours applied by hand.
    TCSCSParser plain, expected;
    // Two private parsers load the same file: one stays as loaded, the other gets the colours, so
    // the shared parser can be compared without being changed.
    plain.LoadScheme(list.GetPath(index));
    expected.LoadScheme(list.GetPath(index));
    expected.ApplyColors(colours);
    auto* got = static_cast<TCSCSParser*>(panel.CodeParser);
    for (int32_t i = 0; i < expected.GetColorCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got->GetSyntaxColors(i)->FGColor, expected.GetSyntaxColors(i)->FGColor);
      EXPECT_EQ(got->GetSyntaxColors(i)->BGColor, expected.GetSyntaxColors(i)->BGColor);
    }
    // Guards the comparison above: if applying the colours changed nothing, it would pass without
    // proving anything.
    EXPECT_NE(plain.GetSyntaxColors(0)->BGColor, got->GetSyntaxColors(0)->BGColor);
  }
  // ApplySourceColoring hands the code box the parser again.
  flavor.Template = u"u";
  use.SetFlavorLanguage(flavor);
  // Cleared by hand, so that the parser seen afterwards must have been handed over by
  // ApplySourceColoring.
  panel.CodeParser = nullptr;
  use.ApplySourceColoring();
  EXPECT_EQ(panel.CodeParser, list.GetParser(list.IndexOfFile(u"u.kvcscs")));
  use.SetPanel(nullptr);
  // The list and the colours are locals too, and the model holds plain pointers to them.
  use.Schemes = nullptr;
  use.SourceColors = nullptr;
}

TEST(UseTemplateFolders, UserAndProgramFolders) {
  TDMUse use;
  // Portable mode is a setting of the whole process, so the test ends with it switched off.
  SetPortableMode(true);
  use.ChooseFolders();
  // In portable mode the program's folder takes the user's place and the second folder stays
  // empty; otherwise the two are separate.
  EXPECT_EQ(use.UserTemplateFolder, ProgramFolder());
  EXPECT_EQ(use.ProgramTemplateFolder, u"");
  SetPortableMode(false);
  use.ChooseFolders();
  EXPECT_EQ(use.UserTemplateFolder, SettingsFolder());
  EXPECT_EQ(use.ProgramTemplateFolder, ProgramFolder());
}

}  // namespace
}  // namespace vtq
