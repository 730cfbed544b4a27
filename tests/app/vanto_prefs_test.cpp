// The settings object: every key with its load rule, the stored file, the
// working copy, and what each apply operation sets on real editor components.
#include "app/vanto_prefs.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "app_fixture.h"
#include "editor/controls/caret_config.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/text_layout_config.h"
#include "panels/test_colors.h"
#include "panels/test_result_pane_qt.h"
#include "settings/stream_ini_file.h"
#include "support/golden.h"
#include "syntax/syntax_regex_colors.h"
#include "syntax/syntax_url.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// A settings object whose file lives in a folder of the test's own.
class TFolderPrefs : public TVantoriquePrefs {
 public:
  // Folder must end with a slash, because FileName() joins it to the file name with nothing in
  // between.
  explicit TFolderPrefs(std::u16string Folder) : folder_(std::move(Folder)) {}
  std::u16string FileName() const { return folder_ + kSettingsFileName; }

 protected:
  // Points the base class at the test's folder, so loading and flushing work on a real file there
  // and FileName() gives its path.
  std::u16string IniFileFolder() const override { return folder_; }

 private:
  std::u16string folder_;
};

// Binary mode keeps the byte order mark and the CR LF pairs as stored, which the byte comparisons
// need. A file that can't be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a new temporary folder and removes it with its contents afterwards, so no
// settings file passes from one test to the next.
class VantoPrefsFile : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal: mkdtemp replaces the X characters in place,
    // and the result is the folder's path.
    char name[] = "/tmp/vtq_prefs_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override { fs::remove_all(folder_); }
  // Adds the trailing slash that TFolderPrefs expects.
  std::u16string Folder() const { return fs::path(folder_).u16string() + u"/"; }
  // A new settings object with its defaults, loaded from Text.
  std::unique_ptr<TFolderPrefs> Loaded(std::u16string_view Text) {
    auto prefs = std::make_unique<TFolderPrefs>(Folder());
    // Defaults first, then the text, then Load: keys missing from Text are judged against an
    // object that already has its defaults. The text goes straight into the ini object, so no file
    // has to exist.
    prefs->SetDefaults();
    prefs->IniFile().SetText(Text);
    prefs->Load();
    return prefs;
  }
  // The defaults with the values that depend on the machine pinned.
  std::unique_ptr<TFolderPrefs> PinnedDefaults() {
    auto prefs = std::make_unique<TFolderPrefs>(Folder());
    prefs->SetDefaults();
    // These values would otherwise differ between machines, and the golden comparison needs the
    // same bytes everywhere.
    prefs->GrepThreadsMin = 1;
    prefs->TempFolder = u"/tmp/";
    prefs->TempMemoryUsage = 512;
    prefs->ResultsMemoryUsage = 1000;
    prefs->ProxySettings.SetValues(TProxyValues{});
    // The layouts an English locale gets, with the built-in monospaced font.
    prefs->TextLayouts->Clear();
    prefs->TextLayouts->AddDefaultsFor(0x09, u"DejaVu Sans Mono", prefs->TestTextLayout,
                                       prefs->TestTextLayoutToggleRTL, true);
    // Has to follow Clear and AddDefaultsFor, since a font name set earlier would be lost with the
    // old list entry.
    prefs->TextLayouts->GetLayouts(1)->FontName = u"Tahoma";
    // The regex pair repeats the test pair once the list is rebuilt, so both kinds start from the
    // same layout and partner.
    prefs->RegexTextLayout = prefs->TestTextLayout;
    prefs->RegexTextLayoutToggleRTL = prefs->TestTextLayoutToggleRTL;
    return prefs;
  }
  fs::path folder_;
};

TEST_F(VantoPrefsFile, AnEmptyFileIsAFirstRunWithEveryDefaultAndNoToggleLayouts) {
  auto prefs = Loaded(u"");
  EXPECT_TRUE(prefs->FirstRun);
  // A second object that gets its defaults but never loads. Comparing the two separates what
  // SetDefaults gives from what reading an empty file gives.
  TVantoriquePrefs defaults;
  defaults.SetDefaults();
  // A missing ToggleRTL key reads as none, not as the default partner.
  EXPECT_EQ(defaults.ConvertTextLayoutToggleRTL, 5);
  EXPECT_EQ(defaults.ForumTextLayoutToggleRTL, 5);
  // -1 means no right-to-left partner. Convert and Forum drop from their default of 5 to -1 merely
  // by loading a file without the key.
  for (int32_t toggle : {prefs->RegexTextLayoutToggleRTL, prefs->ConvertTextLayoutToggleRTL,
                         prefs->TestTextLayoutToggleRTL, prefs->ForumTextLayoutToggleRTL})
    EXPECT_EQ(toggle, -1);
  // With no count stored, the default lists stay: eight layouts, so valid indexes run from 0 to 7,
  // and five carets.
  EXPECT_EQ(prefs->TextLayouts->Count(), 8);
  EXPECT_EQ(prefs->Carets->Count(), 5);
  EXPECT_EQ(prefs->TextLayouts->Names(5), u"复杂脚本从右向左");
  EXPECT_EQ(prefs->TextLayouts->GetLayouts(1)->FontName, u"Tahoma");
  // Without a key of its own, the regex layout falls back to the default test layout, while
  // Convert and Forum fall back to 1.
  EXPECT_EQ(prefs->RegexTextLayout, defaults.TestTextLayout);
  EXPECT_EQ(prefs->ConvertTextLayout, 1);
  EXPECT_EQ(prefs->ForumTextLayout, 1);
  EXPECT_TRUE(prefs->RegexShowSpaces && prefs->RegexShowLineBreaks && prefs->RegexWrap);
  EXPECT_TRUE(prefs->TestShowLineBreaks);
  // One check for several flags: it fails as soon as any of them is on.
  EXPECT_FALSE(prefs->TestShowSpaces || prefs->TestLineNumbers || prefs->UseSpaces || prefs->GREPWrap);
  EXPECT_EQ(prefs->TestTabSize, 8);
  EXPECT_EQ(prefs->UseTabSize, 4);
  EXPECT_EQ(prefs->RegexOptions, 1);
  EXPECT_TRUE(prefs->PreserveGREP && prefs->PreserveDocking && prefs->ShowStatusBar);
  EXPECT_TRUE(prefs->HideFormats().SameAs(*TConfigHideFormats::CreateDefault()));
  EXPECT_EQ(prefs->HideFormats().Description, TConfigHideFormats::CreateDefault()->Description);
  EXPECT_EQ(prefs->SyntaxColorsPreset, 0);
  EXPECT_EQ(prefs->GREPColorsPreset, 0);
  // Any [Prefs] section, even an empty one, is not a first run.
  EXPECT_FALSE(Loaded(u"[Prefs]\r\nTestWrap=1\r\n")->FirstRun);
}

TEST_F(VantoPrefsFile, LayoutIndexesAreCheckedAgainstTheLoadedList) {
  // Two stored layouts, appended after the [Prefs] keys of each case. They count only when
  // TextLayoutCount is 2; with a count of 0 the eight default layouts are used instead.
  const std::u16string two =
      u"[TextLayout0]\r\nName=A\r\nTextLayout=0\r\n[TextLayout1]\r\nName=B\r\nTextLayout=3\r\n";
  // Each row gives the keys, then the expected list size and indexes. With eight layouts, 5 and 7
  // are valid and stay. With two, they are past the end, so Regex becomes 0 and Convert 1. A
  // partner of 2 is also past the end and becomes -1, while a partner of 0 is valid. Main indexes
  // of -1 take the same fallbacks as too large ones, and a partner of -2 becomes -1.
  struct Case {
    std::u16string Keys;
    int32_t Layouts, Regex, RegexToggle, Convert, ConvertToggle;
  } cases[] = {
      {u"TextLayoutCount=0\r\nConvertTextLayout=5\r\nRegexTextLayout=7\r\n", 8, 7, -1, 5, -1},
      {u"TextLayoutCount=2\r\nConvertTextLayout=5\r\nRegexTextLayout=7\r\n", 2, 0, -1, 1, -1},
      {u"TextLayoutCount=2\r\nConvertTextLayout=1\r\nConvertTextLayoutToggleRTL=2\r\n"
       u"RegexTextLayout=1\r\nRegexTextLayoutToggleRTL=0\r\n",
       2, 1, 0, 1, -1},
      {u"TextLayoutCount=2\r\nConvertTextLayout=-1\r\nRegexTextLayout=-1\r\nRegexTextLayoutToggleRTL=-2\r\n", 2, 0,
       -1, 1, -1},
  };
  for (const Case& c : cases) {
    // The keys must come before the layout sections, because an ini key belongs to the section
    // header above it.
    auto prefs = Loaded(u"[Prefs]\r\n" + c.Keys + two);
    // Narrowing each character is enough here since the keys are plain ASCII.
    SCOPED_TRACE(std::string(c.Keys.begin(), c.Keys.end()));
    EXPECT_EQ(prefs->TextLayouts->Count(), c.Layouts);
    EXPECT_EQ(prefs->RegexTextLayout, c.Regex);
    EXPECT_EQ(prefs->RegexTextLayoutToggleRTL, c.RegexToggle);
    EXPECT_EQ(prefs->ConvertTextLayout, c.Convert);
    EXPECT_EQ(prefs->ConvertTextLayoutToggleRTL, c.ConvertToggle);
  }
}

TEST_F(VantoPrefsFile, TabSizesOutsideTwoToTwentyTakeTheirDefaults) {
  // Each row stores one key and checks both sizes, so the key that is not stored must show its
  // default: 8 for Test, 4 for Use. The limits 2 and 20 are themselves accepted; 1 and 21 are
  // replaced by the default, not moved to the nearest limit.
  struct Case {
    const char16_t* Key;
    int32_t Stored, Test, Use;
  } cases[] = {
      {u"TestTabSize", 1, 8, 4},  {u"TestTabSize", 21, 8, 4}, {u"TestTabSize", 2, 2, 4},
      {u"UseTabSize", 20, 8, 20}, {u"UseTabSize", 1, 8, 4},   {u"UseTabSize", 0, 8, 4},
  };
  for (const Case& c : cases) {
    std::u16string text = u"[Prefs]\r\n";
    text += c.Key;
    text += u"=" + QString::number(c.Stored).toStdU16String() + u"\r\n";
    auto prefs = Loaded(text);
    EXPECT_EQ(prefs->TestTabSize, c.Test) << c.Stored;
    EXPECT_EQ(prefs->UseTabSize, c.Use) << c.Stored;
  }
}

TEST_F(VantoPrefsFile, PresetNumbersChooseTheirSchemesAndAnyOtherTheCustomOne) {
  // The rows include the first number past each section's built-in schemes: 6 for SyntaxColors, 2
  // for GREPColors, 3 for RegexColors and 2 for HighlightColors. Far too large and negative
  // numbers also select the custom scheme.
  struct Case {
    const char16_t* Section;
    int32_t Preset;
    const char16_t* Class;  // nullptr: the custom scheme
  } cases[] = {
      {u"SyntaxColors", 0, u"TSyntaxColors"},           {u"SyntaxColors", 1, u"TSyntaxColorsWOB"},
      {u"SyntaxColors", 2, u"TSyntaxColorsClassic"},    {u"SyntaxColors", 3, u"TSyntaxColorsEmbarcadero"},
      {u"SyntaxColors", 4, u"TSyntaxColorsBorland"},    {u"SyntaxColors", 5, u"TSyntaxColorsVisualStudio"},
      {u"SyntaxColors", 6, nullptr},                    {u"SyntaxColors", 99, nullptr},
      {u"SyntaxColors", -1, nullptr},                   {u"GREPColors", 0, u"TSyntaxColorsBrontavel"},
      {u"GREPColors", 1, u"TSyntaxColorsBrontavelWOB"}, {u"GREPColors", 2, nullptr},
      {u"RegexColors", 2, u"TSyntaxColorsRegExNone"},   {u"RegexColors", 3, nullptr},
      {u"HighlightColors", 1, u"TSyntaxColorsVantoriqueWOB"}, {u"HighlightColors", 2, nullptr},
  };
  for (const Case& c : cases) {
    auto prefs = Loaded(u"[Prefs]\r\n[" + std::u16string(c.Section) + u"]\r\nPreset=" +
                        QString::number(c.Preset).toStdU16String() + u"\r\n");
    const std::u16string section = c.Section;
    // The last branch takes any section not named above it, so a new section in the table needs
    // its own branch here and in the chain below.
    const TSyntaxColors& got = section == u"SyntaxColors"  ? prefs->GetSyntaxColors()
                               : section == u"GREPColors"  ? prefs->GetGREPColors()
                               : section == u"RegexColors" ? prefs->GetRegexColors()
                                                           : prefs->GetHighlightColors();
    // The casts bring the branches to one reference type, so custom refers to the scheme object
    // itself. The address comparisons below depend on that; a copy would never have the same
    // address.
    const TSyntaxColors& custom = section == u"SyntaxColors"  ? prefs->CustomSyntaxColors()
                                  : section == u"GREPColors"  ? static_cast<TSyntaxColors&>(prefs->CustomGREPColors())
                                  : section == u"RegexColors" ? static_cast<TSyntaxColors&>(prefs->CustomRegexColors())
                                                              : prefs->CustomHighlightColors();
    SCOPED_TRACE(std::string(section.begin(), section.end()) + " " + std::to_string(c.Preset));
    // A built-in preset must be a different object from the custom scheme and have the expected
    // class; otherwise the getter must return the custom object itself.
    if (c.Class) {
      EXPECT_NE(&got, &custom);
      EXPECT_EQ(got.ClassName(), c.Class);
    } else {
      EXPECT_EQ(&got, &custom);
    }
    // Every scheme of the settings carries the editor entries.
    EXPECT_NE(got.LineBreak, nullptr);
    EXPECT_NE(got.Brackets[0], nullptr);
  }
}

TEST_F(VantoPrefsFile, HideFlagsAreStoredInvertedAndMasksWithLineBreaksReadBackWhole) {
  // The key says whether hidden files are included, the field whether they are left out, so a
  // stored 1 gives HideHidden false. SystemFiles is absent, keeps its default of true and is saved
  // as 0.
  auto prefs = Loaded(u"[Prefs]\r\nHiddenFiles=1\r\n");
  EXPECT_FALSE(prefs->HideFormats().HideHidden);
  EXPECT_TRUE(prefs->HideFormats().HideSystem);
  prefs->Save();
  // The empty fallback makes a key that was not written fail the check.
  EXPECT_EQ(prefs->IniFile().ReadString(u"Prefs", u"HiddenFiles", u""), u"1");
  EXPECT_EQ(prefs->IniFile().ReadString(u"Prefs", u"SystemFiles", u""), u"0");
  // Adds what a line-based format could easily lose: a line break, a caret, quotes, a backslash
  // followed by n, a dollar sign and a trailing space.
  prefs->HideFormats().FolderMasks += u"\r\n^\"quoted\" \\n$ ";
  prefs->Save();
  prefs->FlushIniFile();
  // The file is already flushed, so the ini object is let go before a second settings object opens
  // the same file.
  prefs->FreeIniFile(false);
  TFolderPrefs again(Folder());
  again.SetDefaults();
  again.Load();
  EXPECT_FALSE(again.FirstRun);
  EXPECT_EQ(again.HideFormats().FileMasks, TConfigHideFormats::CreateDefault()->FileMasks);
  // Makes sure the default masks really contain a line break; without one, the equality above
  // would show nothing about line breaks.
  EXPECT_NE(again.HideFormats().FileMasks.find(u"\r\n"), std::u16string::npos);
  EXPECT_EQ(again.HideFormats().FolderMasks, prefs->HideFormats().FolderMasks);
  EXPECT_FALSE(again.HideFormats().HideHidden);
}

TEST_F(VantoPrefsFile, TheDefaultsGiveTheGoldenFileAndSaveLoadSaveChangesNoByte) {
  auto prefs = PinnedDefaults();
  prefs->Save();
  prefs->FlushIniFile();
  const std::string first = ReadBytes(fs::path(prefs->FileName()));
  ASSERT_GE(first.size(), 2u);
  // FF FE is the byte order mark of little-endian UTF-16, the encoding of the stored file.
  EXPECT_EQ(first.substr(0, 2), "\xFF\xFE");
  test::ExpectGoldenFile(VTQ_SOURCE_DIR "/tests/app/data/prefs_defaults_golden.ini", first);
  prefs->FreeIniFile(false);

  TFolderPrefs again(Folder());
  // Not pinned on purpose to this point: the machine's own values are set here, and the file's
  // pinned ones must replace them in Load. A value that was written but not read back would show
  // up as a changed byte.
  again.SetDefaults();
  again.Load();
  again.Save();
  again.FlushIniFile();
  EXPECT_EQ(ReadBytes(fs::path(again.FileName())), first);
}

TEST_F(VantoPrefsFile, ChangedSettingsComeBackAtTheNextStart) {
  {
    // The inner block destroys the first object before the second one starts, so only the file can
    // carry the values across.
    auto prefs = PinnedDefaults();
    prefs->ResultsTabSize = 3;
    prefs->UseSpaces = true;
    prefs->GREPWheelZoom = true;
    prefs->ForumTextLayout = 4;
    prefs->ForumTextLayoutToggleRTL = 5;
    prefs->RegexOptions = 2;
    prefs->PreserveGREP = false;
    // 6 is past the built-in syntax schemes, so the custom scheme is in use and its changed colour
    // must be visible through GetSyntaxColors() after loading.
    prefs->SyntaxColorsPreset = 6;
    prefs->CustomSyntaxColors().GetColors(3)->FGColor = 0x00ABCDEF;
    // Here a built-in scheme is active while a custom entry is changed, which shows that custom
    // entries are stored even when not in use.
    prefs->GREPColorsPreset = 1;
    prefs->CustomGREPColors().GetColors(2)->Style = 1;
    prefs->Save();
    // No FlushIniFile call precedes this, unlike in the tests above; passing true has to leave the
    // saved values on disk.
    prefs->FreeIniFile(true);
  }
  TFolderPrefs next(Folder());
  next.SetDefaults();
  next.Load();
  EXPECT_EQ(next.ResultsTabSize, 3);
  EXPECT_TRUE(next.UseSpaces);
  EXPECT_TRUE(next.GREPWheelZoom);
  EXPECT_EQ(next.ForumTextLayout, 4);
  EXPECT_EQ(next.ForumTextLayoutToggleRTL, 5);
  EXPECT_EQ(next.RegexOptions, 2);
  EXPECT_FALSE(next.PreserveGREP);
  EXPECT_EQ(&next.GetSyntaxColors(), &next.CustomSyntaxColors());
  EXPECT_EQ(next.GetSyntaxColors().GetColors(3)->FGColor, TColor(0x00ABCDEF));
  // The custom entries are kept whatever the preset.
  EXPECT_EQ(next.GREPColorsPreset, 1);
  EXPECT_EQ(next.CustomGREPColors().GetColors(2)->Style, 1);
}

TEST_F(VantoPrefsFile, AssignCopiesEverythingButTheProxyAndFirstRun) {
  // Loading an empty text makes this a first run, so the later check that target.FirstRun is false
  // shows the flag was not copied.
  auto source = Loaded(u"");
  source->TestWrap = true;
  source->UseTabSize = 6;
  source->ResultsTabSize = 5;
  // 9 matches no built-in scheme, so the custom highlight colours apply, and the colour changed
  // next can be read through the target's GetHighlightColors().
  source->HighlightColorsPreset = 9;
  source->CustomHighlightColors().GetColors(2)->BGColor = 0x00010203;
  source->HideFormats().RegexMasks = false;
  source->HideFormats().FileMasks = u"*.tmp";
  // Removes the last of the eight default layouts, so the copied list must have seven.
  source->TextLayouts->Delete(7);
  source->Carets->SetName(0, u"Mine");
  TProxyValues theirs;
  theirs.UseProxy = true;
  theirs.ProxyServer = u"proxy.invalid";
  source->ProxySettings.SetValues(theirs);

  TVantoriquePrefs target;
  target.SetDefaults();
  TProxyValues mine;
  mine.ProxyServer = u"mine.invalid";
  target.ProxySettings.SetValues(mine);
  target.Assign(*source);
  EXPECT_TRUE(target.TestWrap);
  EXPECT_EQ(target.UseTabSize, 6);
  EXPECT_EQ(target.ResultsTabSize, 5);
  EXPECT_EQ(target.GetHighlightColors().GetColors(2)->BGColor, TColor(0x00010203));
  EXPECT_FALSE(target.HideFormats().RegexMasks);
  EXPECT_EQ(target.HideFormats().FileMasks, u"*.tmp");
  EXPECT_EQ(target.TextLayouts->Count(), 7);
  // The entries must be separate objects: with shared ones, editing a layout in the working copy
  // would change the source too.
  EXPECT_NE(target.TextLayouts->GetLayouts(0), source->TextLayouts->GetLayouts(0));
  EXPECT_EQ(target.Carets->Names(0), u"Mine");
  EXPECT_FALSE(target.FirstRun);
  EXPECT_EQ(target.ProxySettings.Values().ProxyServer, u"mine.invalid");
  EXPECT_FALSE(target.ProxySettings.Values().UseProxy);
}

TEST_F(VantoPrefsFile, SettingsFromAnAttachmentKeepTheProxy) {
  TVantoriquePrefs prefs;
  prefs.SetDefaults();
  TProxyValues mine;
  mine.ProxyServer = u"mine.invalid";
  prefs.ProxySettings.SetValues(mine);
  TMemoryStream stream;
  TStreamIniFile ini(stream);
  // TestWrap shows that the text was read at all, while the [Proxy] values differ from the
  // object's own in both fields checked below.
  ini.SetText(u"[Prefs]\r\nTestWrap=1\r\n[Proxy]\r\nUseProxy=1\r\nAutoDetect=0\r\nProxyServer=evil.invalid\r\n");
  prefs.LoadFromIniFile(ini);
  EXPECT_TRUE(prefs.TestWrap);
  EXPECT_EQ(prefs.ProxySettings.Values().ProxyServer, u"mine.invalid");
  EXPECT_FALSE(prefs.ProxySettings.Values().UseProxy);
}

TEST_F(VantoPrefsFile, EditedLayoutsReplaceEveryPairThatPointsPastTheList) {
  TVantoriquePrefs prefs;
  prefs.SetDefaults();
  // Pairs chosen against a list that shrinks from eight to four entries. Regex has its main index
  // past the end, Convert only its partner, Test has both inside, and Forum has no partner, which
  // must not count as pointing past the list.
  prefs.RegexTextLayout = 7;
  prefs.RegexTextLayoutToggleRTL = 1;
  prefs.ConvertTextLayout = 1;
  prefs.ConvertTextLayoutToggleRTL = 5;
  prefs.TestTextLayout = 2;
  prefs.TestTextLayoutToggleRTL = 3;
  prefs.ForumTextLayout = 0;
  prefs.ForumTextLayoutToggleRTL = -1;
  // -2 is neither a layout index nor the "no partner" value, so it would remain visible if the
  // editor were not called.
  int32_t seen_layout = -2, seen_toggle = -2;
  // Stands in for the layout dialog: it records the pair it was given, cuts the list to four,
  // picks 2 and 3 through the references and returns true to accept.
  TVantoriquePrefs::TextLayoutEditor = [&](TTextLayoutConfigList& Layouts, TCaretConfigList&, int32_t& Layout,
                                           int32_t& Toggle) {
    seen_layout = Layout;
    seen_toggle = Toggle;
    while (Layouts.Count() > 4) Layouts.Delete(Layouts.Count() - 1);
    Layout = 2;
    Toggle = 3;
    return true;
  };
  int32_t layout = prefs.TestTextLayout, toggle = prefs.TestTextLayoutToggleRTL;
  prefs.EditTextLayouts(layout, toggle);
  // The hook is static and the lambda holds references to this test's locals, so leaving it set
  // would let a later call use dead variables.
  TVantoriquePrefs::TextLayoutEditor = nullptr;
  EXPECT_EQ(seen_layout, 2);
  EXPECT_EQ(seen_toggle, 3);
  EXPECT_EQ(prefs.TextLayouts->Count(), 4);
  // Regex pointed past the list, Convert's partner too; Test and Forum stay.
  EXPECT_EQ(std::pair(prefs.RegexTextLayout, prefs.RegexTextLayoutToggleRTL), std::pair(2, 3));
  // Convert's own index 1 is still valid, yet the whole pair is replaced: one bad half is enough.
  EXPECT_EQ(std::pair(prefs.ConvertTextLayout, prefs.ConvertTextLayoutToggleRTL), std::pair(2, 3));
  EXPECT_EQ(std::pair(prefs.TestTextLayout, prefs.TestTextLayoutToggleRTL), std::pair(2, 3));
  EXPECT_EQ(std::pair(prefs.ForumTextLayout, prefs.ForumTextLayoutToggleRTL), std::pair(0, -1));
}

// --- Applying to real components ---

class VantoPrefsApply : public ::testing::Test, public TQtAppReady {
 protected:
  // No file is involved in these tests; they start from the defaults and set just the fields they
  // are about.
  void SetUp() override { prefs.SetDefaults(); }
  TVantoriquePrefs prefs;
};

TEST_F(VantoPrefsApply, RegexEditorsTakeLineBreaksWrapAndAlwaysZoom) {
  // Wrapped text has word wrap -1 and needs no horizontal bar, while unwrapped text has 0 and both
  // bars. Turning line breaks off still shows them within a selection (lbsSelect).
  struct Case {
    bool LineBreaks, Wrap;
    TKVEditorLineBreakShow Show;
    int32_t WordWrap;
    TScrollStyle Bars;
  } cases[] = {
      {true, true, lbsAlways, -1, ssVertical},
      {false, false, lbsSelect, 0, ssBoth},
  };
  for (const Case& c : cases) {
    TKVStringEditorControl box;
    // Starts at the opposite value, so that wheelZoom can only come from the apply call.
    box.Wheel = wheelScroll;
    prefs.RegexShowLineBreaks = c.LineBreaks;
    prefs.RegexWrap = c.Wrap;
    prefs.RegexShowSpaces = c.Wrap;
    prefs.ApplyToRegexEditor(box);
    EXPECT_EQ(box.ShowLineBreaks(), c.Show);
    // Checked on the inner editor as well, since the control has to pass the setting on.
    EXPECT_EQ(box.TextEditor()->ShowLineBreaks, c.Show);
    EXPECT_EQ(box.WordWrap(), c.WordWrap);
    EXPECT_EQ(box.ScrollBars(), c.Bars);
    EXPECT_EQ(box.ShowSpaces(), c.Wrap);
    EXPECT_EQ(box.Wheel, wheelZoom);
  }
}

TEST_F(VantoPrefsApply, TestEditorsNumberParagraphsWithoutTheBoundsMargin) {
  // One flag drives three settings. Line numbers and the bounds margin exclude each other, and the
  // wheel follows TestWheelZoom here, unlike in regex editors, which zoom whatever the setting.
  for (bool numbers : {true, false}) {
    TKVStringEditorControl box;
    prefs.TestLineNumbers = numbers;
    prefs.TestTabSize = numbers ? 3 : 12;
    prefs.TestWheelZoom = numbers;
    prefs.ApplyToTestEditor(box);
    EXPECT_EQ(box.NumberLines(), numbers ? numParas : numNone);
    EXPECT_EQ(box.TextBoundsMargin(), !numbers);
    EXPECT_EQ(box.TabSize(), numbers ? 3 : 12);
    EXPECT_EQ(box.Wheel, numbers ? wheelZoom : wheelScroll);
    EXPECT_EQ(box.WordWrap(), 0);
    EXPECT_EQ(box.ScrollBars(), ssBoth);
  }
}

TEST_F(VantoPrefsApply, TestResultsAreNumberedOnlyWhileTheResultIsNumbered) {
  prefs.TestLineNumbers = true;
  prefs.TestShowSpaces = true;
  prefs.TestTabSize = 5;
  TRegexTestResultEditor view;
  // Both the editor and the view's own flag start without numbers, so that the setting alone is
  // tried first.
  view.IDE()->SetNumberLines(numNone);
  view.LineNumbered = false;
  prefs.ApplyToTestResults(view);
  EXPECT_EQ(view.IDE()->NumberLines, numNone);
  EXPECT_TRUE(view.IDE()->ShowSpaces);
  EXPECT_EQ(view.IDE()->TabSize, 5);
  // The margin is off even though no numbers are displayed at this point.
  EXPECT_FALSE(view.TextBoundsMargin());
  // Switches the view's flag on. From here numbering needs both: with the setting off the editor
  // stays at numNone, and with both on it gets numParas.
  view.SetNumberLines(true);
  EXPECT_TRUE(view.LineNumbered);
  prefs.TestLineNumbers = false;
  prefs.ApplyToTestResults(view);
  EXPECT_EQ(view.IDE()->NumberLines, numNone);
  prefs.TestLineNumbers = true;
  prefs.ApplyToTestResults(view);
  EXPECT_EQ(view.IDE()->NumberLines, numParas);
  view.SetNumberLines(false);
  EXPECT_FALSE(view.LineNumbered);
}

TEST_F(VantoPrefsApply, UseEditorsIndentAutomaticallyAndTabWithCharactersUnlessSpaces) {
  for (bool spaces : {true, false}) {
    TKVStringEditorControl box;
    prefs.UseSpaces = spaces;
    prefs.UseLineNumbers = spaces;
    prefs.UseTabSize = 20;
    prefs.ApplyToUseEditor(box);
    EXPECT_TRUE(box.Options().Contains(editAutoIndent));
    // Tab characters are the inverse of UseSpaces, while automatic indenting is on in both rounds.
    EXPECT_EQ(box.Options().Contains(editUseTabChars), !spaces);
    EXPECT_EQ(box.NumberLines(), spaces ? numParas : numNone);
    EXPECT_EQ(box.TabSize(), 20);
  }
}

TEST_F(VantoPrefsApply, EachKindTakesItsOwnLayout) {
  // Layout 5 is right to left: whichever kind points at it shows its text so.
  struct Case {
    const char* Kind;
    // A pointer to member, so each row names the index field that its apply call is expected to
    // read. Use and GREP have no layout of their own and share the test layout.
    int32_t TVantoriquePrefs::*Layout;
    std::function<void(TVantoriquePrefs&, TKVStringEditorControl&)> Apply;
  } cases[] = {
      {"regex", &TVantoriquePrefs::RegexTextLayout, [](auto& P, auto& B) { P.ApplyToRegexEditor(B); }},
      {"regex viewer", &TVantoriquePrefs::RegexTextLayout, [](auto& P, auto& B) { P.ApplyToRegexViewer(B); }},
      {"convert", &TVantoriquePrefs::ConvertTextLayout, [](auto& P, auto& B) { P.ApplyToConvertEditor(B); }},
      {"test", &TVantoriquePrefs::TestTextLayout, [](auto& P, auto& B) { P.ApplyToTestEditor(B); }},
      {"use", &TVantoriquePrefs::TestTextLayout, [](auto& P, auto& B) { P.ApplyToUseEditor(B); }},
      {"grep", &TVantoriquePrefs::TestTextLayout, [](auto& P, auto& B) { P.ApplyToGREPEditor(B); }},
      {"forum", &TVantoriquePrefs::ForumTextLayout, [](auto& P, auto& B) { P.ApplyToForumEditor(B); }},
  };
  for (const Case& c : cases) {
    TVantoriquePrefs p;
    p.SetDefaults();
    // All four indexes go to 0 before one is set to 5, so a right-to-left result can only come
    // from the field under test. A new settings object for each row keeps the rows apart.
    p.RegexTextLayout = p.ConvertTextLayout = p.TestTextLayout = p.ForumTextLayout = 0;
    p.*c.Layout = 5;
    TKVStringEditorControl box;
    c.Apply(p, box);
    EXPECT_EQ(box.TextEditor()->TextLayout, tlUniscribeRTL) << c.Kind;
  }
}

TEST_F(VantoPrefsApply, GREPSamplesTakeTheGREPKeysAndTheResultsTabSize) {
  prefs.GREPShowSpaces = true;
  prefs.GREPShowLineBreaks = true;
  prefs.GREPWrap = true;
  prefs.GREPWheelZoom = true;
  // The two tab sizes differ so that the check shows which one is used. A size of 1, which loading
  // would refuse for TestTabSize, is applied unchanged.
  prefs.ResultsTabSize = 1;
  prefs.TestTabSize = 9;
  TKVStringEditorControl box;
  prefs.ApplyToGREPEditor(box);
  EXPECT_TRUE(box.ShowSpaces());
  EXPECT_EQ(box.ShowLineBreaks(), lbsAlways);
  EXPECT_EQ(box.WordWrap(), -1);
  EXPECT_EQ(box.ScrollBars(), ssVertical);
  EXPECT_EQ(box.Wheel, wheelZoom);
  EXPECT_EQ(box.TabSize(), 1);
  // The results view: its editor object takes them directly.
  TKVStringEditorControl view;
  prefs.GREPWrap = false;
  prefs.ResultsTabSize = 6;
  // Scroll bars are set on the control, while spaces, line breaks and tab size go to the editor
  // object passed beside it.
  prefs.ApplyToGREPResults(view, *view.TextEditor());
  EXPECT_TRUE(view.TextEditor()->ShowSpaces);
  EXPECT_EQ(view.TextEditor()->ShowLineBreaks, lbsAlways);
  EXPECT_EQ(view.TextEditor()->TabSize, 6);
  EXPECT_EQ(view.ScrollBars(), ssBoth);
}

TEST_F(VantoPrefsApply, TheForumEditorsParserTakesTheSourceCodeColours) {
  prefs.SyntaxColorsPreset = 1;
  TKVStringEditorControl box;
  TSyntaxParserURL urls;
  // The parser has to be attached before the apply call, which fills in the colours of the parser
  // it finds on the control.
  box.SetSyntaxParser(&urls);
  prefs.ApplyToForumEditor(box);
  // Entry 3 of the source code scheme supplies the URL colour and entry 0 the plain text colours.
  EXPECT_EQ(urls.ColorURL->FGColor, prefs.GetSyntaxColors().GetColors(3)->FGColor);
  EXPECT_EQ(urls.ColorPlain->BGColor, prefs.GetSyntaxColors().GetColors(0)->BGColor);
  // urls is declared after box and so is destroyed first; detaching it keeps the control from
  // holding a pointer to a dead parser.
  box.SetSyntaxParser(nullptr);
}

TEST(VantoPrefsFontHeight, PixelHeightsRoundHalvesToEven) {
  // The height is Size * Dpi / 72. 10 at 96 gives 13.33, so 13, and 11 at 96 gives 14.67, so 15.
  // The rows at 60 and 36 dpi land on halves: 2.5 becomes 2, 7.5 becomes 8, 12.5 becomes 12, 17.5
  // becomes 18 and 0.5 becomes 0.
  struct Case {
    int32_t Size, Dpi, Pixels;
  } cases[] = {
      {9, 96, 12}, {10, 96, 13}, {11, 96, 15}, {3, 60, 2}, {9, 60, 8}, {15, 60, 12}, {21, 60, 18}, {1, 36, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FontPixelHeight(c.Size, c.Dpi), c.Pixels) << c.Size << " at " << c.Dpi;
}

TEST_F(VantoPrefsApply, TheDebugViewTakesAComplexLayoutInPixelsAndOthersInPoints) {
  TKVStringEditorControl view;
  // A reference into the settings' own list, so the size set below is what ApplyToDebugView reads.
  TTextLayoutConfig& layout = *prefs.TextLayouts->GetLayouts(5);
  // The pixel branch depends on fallback fonts; if the default layout 5 lost them, the test would
  // have no basis, so it stops here.
  ASSERT_TRUE(layout.HasFallbackFonts());
  prefs.TestTextLayout = 5;
  layout.FontSize = 15;
  const TSyntaxColors* colors = nullptr;
  prefs.ApplyToDebugView(view, &colors);
  // A QFont sized in points reports a pixelSize of -1, so this check covers the unit as well as
  // the number.
  EXPECT_EQ(view.ViewFont().pixelSize(), FontPixelHeight(15, view.logicalDpiY()));
  // The optional second argument receives a pointer to the scheme inside the settings, not a copy,
  // so it is valid only as long as prefs is.
  EXPECT_EQ(colors, &prefs.GetHighlightColors());
  // A layout without fallback fonts keeps its size in points.
  prefs.TestTextLayout = 0;
  prefs.TextLayouts->GetLayouts(0)->FontSize = 11;
  prefs.ApplyToDebugView(view);
  // Likewise, pointSize would be -1 had the size been set in pixels, so the earlier pixel size
  // must not linger on the view.
  EXPECT_EQ(view.ViewFont().pointSize(), 11);
}

}  // namespace
}  // namespace vtq
