/*
 * Checks syntax colour entries and the schemes built from them. Single entries are tested first
 * for ini storage, merging and copying, then whole schemes for names, index errors, copying and an
 * ini round trip. The presets are compared both with literal values and with a data file, and last
 * a scheme is applied to an editor view. Entry builds the wanted values and ExpectEntry compares
 * them field by field, while MakePreset turns a class name into a new scheme for the preset tests.
 * The tests share no objects, so their order does not matter.
 */
#include "syntax/syntax_colors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/editor_view_qt.h"
#include "platform/mem_ini_file.h"
#include "platform/utf.h"
#include "support/qt_application.h"
#include "support/tsv.h"

namespace vtq {
namespace {

// Sets all five fields, so a wanted value never depends on what a new TSyntaxColor starts with.
// Arguments left out mean no style, cursor 0 and no spell checking.
TSyntaxColor Entry(TColor FG, TColor BG, TFontStyles Style = 0, int16_t Cursor = 0, bool Spell = false) {
  TSyntaxColor C;
  C.FGColor = FG;
  C.BGColor = BG;
  C.Style = Style;
  C.Cursor = Cursor;
  C.SpellCheck = Spell;
  return C;
}

// Uses EXPECT rather than ASSERT so that one run reports all differing fields. The failure lines
// point here and not at the caller, which is why the loops below add SCOPED_TRACE.
void ExpectEntry(const TSyntaxColor& C, const TSyntaxColor& Want) {
  EXPECT_EQ(C.FGColor, Want.FGColor);
  EXPECT_EQ(C.BGColor, Want.BGColor);
  EXPECT_EQ(C.Style, Want.Style);
  EXPECT_EQ(C.Cursor, Want.Cursor);
  EXPECT_EQ(C.SpellCheck, Want.SpellCheck);
}

TEST(SyntaxColor, IniStorage) {
  TMemIniFile Ini(u"");
  // Strike-out only: no "Style" key; cursor and spell checking are not stored.
  Entry(0x123456, clWindow, fsStrikeOut, crHandPoint, true).SaveToIni(Ini, u"S", u"3");
  EXPECT_EQ(Ini.ReadSection(u"S"), (std::vector<std::u16string>{u"FG3", u"BG3"}));
  // A system colour is stored as a signed decimal: clWindow is 0xFF000005, which read as a 32-bit
  // signed number is -16777211.
  EXPECT_EQ(Ini.ReadString(u"S", u"BG3", u""), u"-16777211");
  TSyntaxColor Back;
  // 7 differs from the crHandPoint in the saved entry, so finding 7 after the load shows that
  // loading leaves the cursor alone.
  Back.Cursor = 7;
  Back.SpellCheck = true;
  Back.LoadFromIni(Ini, u"S", u"3");
  ExpectEntry(Back, Entry(0x123456, clWindow, 0, 7, true));

  // Both colours default and no style delete all three keys.
  Entry(1, 2, fsBold | fsUnderline).SaveToIni(Ini, u"S", u"3");
  EXPECT_EQ(Ini.ReadString(u"S", u"Style3", u""), u"B-U");
  TSyntaxColor().SaveToIni(Ini, u"S", u"3");
  EXPECT_TRUE(Ini.ReadSection(u"S").empty());
  // Back still holds 0x123456 on clWindow from the first load. Missing keys must therefore reset
  // the colours to clDefault, not leave the old values in place.
  Back.LoadFromIni(Ini, u"S", u"3");
  ExpectEntry(Back, Entry(clDefault, clDefault, 0, 7, true));

  const struct {
    const char16_t* Value;
    TFontStyles Style;
  } Styles[] = {{u"B-U", fsBold | fsUnderline}, {u"BIU ", 0}, {u"-I-", fsItalic}, {u"BI", 0}, {u"UIB", fsItalic},
                {u"biu", 0}};
  for (const auto& S : Styles) {
    Ini.WriteString(u"T", u"Style0", S.Value);
    TSyntaxColor C;
    // Starts with a style that no row expects, so a load that ignored a malformed value instead of
    // clearing the style would fail.
    C.Style = fsStrikeOut;
    C.LoadFromIni(Ini, u"T", u"0");
    EXPECT_EQ(C.Style, S.Style) << Utf16ToUtf8(S.Value);
  }
  Ini.WriteString(u"T", u"FG0", u"no number");
  TSyntaxColor C;
  C.LoadFromIni(Ini, u"T", u"0");
  EXPECT_EQ(C.FGColor, clDefault);
}

TEST(SyntaxColor, MergeRules) {
  struct Case {
    const char* Name;
    TSyntaxColor Base, Other, Want;
  };
  // Merge takes a colour from Other unless it is clDefault, joins the styles, takes a nonzero
  // cursor and keeps spell checking if both have it. If foreground and background end up equal,
  // the foreground changes so that text stays visible: 0 on 0 becomes 0xFFFFFF on 0, and two
  // defaults become 0 on clDefault.
  const Case Merges[] = {
      {"black on black", Entry(clDefault, clDefault), Entry(0, 0), Entry(0xFFFFFF, 0)},
      {"two defaults", Entry(clDefault, clDefault), Entry(clDefault, clDefault), Entry(0, clDefault)},
      {"colours, styles, cursor", Entry(0x10, 0x20, fsBold, 0, true), Entry(clDefault, 0x30, fsItalic, crHandPoint, true),
       Entry(0x10, 0x30, fsBold | fsItalic, crHandPoint, true)},
      {"spell checking needs both", Entry(1, 2, 0, 5, true), Entry(clDefault, clDefault, 0, 0, false),
       Entry(1, 2, 0, 5, false)},
  };
  for (const Case& C : Merges) {
    SCOPED_TRACE(C.Name);
    TSyntaxColor M = C.Base;
    M.Merge(C.Other);
    ExpectEntry(M, C.Want);
  }
  struct ChangeCase {
    const char* Name;
    TSyntaxColor Base, Layer, Plain, Want;
  };
  // MergeChanges applies from Layer what differs from Plain. In the second row foreground 7
  // differs from 5 and is taken, while background 6 equals 6, so the base keeps 2. In the fourth,
  // foreground 0 is taken and meets the base background 0, so it becomes 0xFFFFFF as in Merge.
  const ChangeCase Changes[] = {
      {"same as the layer's plain text: nothing", Entry(1, 2, fsBold, 0, true), Entry(5, 6, fsItalic, 3, false),
       Entry(5, 6, fsItalic, 3, false), Entry(1, 2, fsBold, 0, true)},
      {"what differs applies", Entry(1, 2, fsBold, 0, true), Entry(7, 6, fsUnderline, crHandPoint, false),
       Entry(5, 6, 0, 0, true), Entry(7, 2, fsBold | fsUnderline, crHandPoint, false)},
      {"default layer colours never apply", Entry(1, 2), Entry(clDefault, clDefault), Entry(5, 6), Entry(1, 2)},
      {"equal colours separated", Entry(1, 0), Entry(0, 6), Entry(5, 6), Entry(0xFFFFFF, 0)},
      {"spell stays when the plain entry has none", Entry(1, 2, 0, 0, true), Entry(1, 2, 0, 0, false),
       Entry(1, 2, 0, 0, false), Entry(1, 2, 0, 0, true)},
  };
  for (const ChangeCase& C : Changes) {
    SCOPED_TRACE(C.Name);
    TSyntaxColor M = C.Base;
    M.MergeChanges(C.Layer, C.Plain);
    ExpectEntry(M, C.Want);
  }
}

TEST(SyntaxColor, CopiesAndEquality) {
  const TSyntaxColor A = Entry(1, 2, fsBold, crHandPoint, true);
  auto B = A.Clone();
  EXPECT_TRUE(B->Equals(A));
  // Changes the spell flag alone, which proves that Equals looks at it and that the clone does not
  // share its fields with A.
  B->SpellCheck = false;
  EXPECT_FALSE(B->Equals(A));
  TSyntaxColor C;
  // AssignColors takes the two colours and the style; cursor and spell flag keep C's initial
  // values. Assign below copies these as well.
  C.AssignColors(A);
  ExpectEntry(C, Entry(1, 2, fsBold));
  C.Assign(&A);
  EXPECT_TRUE(C.Equals(A));
  EXPECT_THROW(C.Assign(nullptr), Exception);
}

std::vector<std::u16string> Names(const TSyntaxColors& S, bool Prefix) {
  std::vector<std::u16string> N;
  S.GetNames(N, Prefix);
  return N;
}

TEST(SyntaxColors, NamesAndEditorEntries) {
  TSyntaxColors S;
  EXPECT_EQ(S.GetCount(), 44);
  EXPECT_EQ(Names(S, false).size(), 44u);
  // The two true flags add three editor entries at 44 to 46 and three brackets at 47 to 49, which
  // makes 44 + 6 = 50.
  S.AddEditorColorsAndBrackets(false, false, true, true);
  EXPECT_EQ(S.GetCount(), 50);
  const auto N = Names(S, false);
  ASSERT_EQ(N.size(), 50u);
  EXPECT_EQ(N[0], u"纯文本");
  EXPECT_EQ(N[31], u"错误消息");
  EXPECT_EQ(N[43], u"喷泉亮点 10");
  EXPECT_EQ(std::vector<std::u16string>(N.begin() + 44, N.end()),
            (std::vector<std::u16string>{u"分页符", u"换行符", u"空白", u"匹配方括号", u"不正确地嵌套的括号",
                                         u"括号不匹配"}));
  const auto P = Names(S, true);
  EXPECT_EQ(P[1], u"编辑器︰ 选定的文本");
  EXPECT_EQ(P[2], u"语法︰ 本地链接");
  EXPECT_EQ(P[49], u"编辑器︰ 括号不匹配");
  // The named pointers refer to the very objects in the indexed list, so a change through either
  // is seen by both. A pointer whose entry was not added stays null, as ActiveLine does here.
  EXPECT_EQ(S.PageBreak, S.GetColors(44));
  EXPECT_EQ(S.Whitespace, S.GetColors(46));
  EXPECT_EQ(S.Brackets[2], S.GetColors(49));
  EXPECT_EQ(S.ActiveLine, nullptr);
  // Editor and bracket defaults land on the added entries.
  ExpectEntry(*S.PageBreak, Entry(clHighlight, clDefault));
  ExpectEntry(*S.LineBreak, Entry(0x808080, clDefault));
  ExpectEntry(*S.Brackets[1], Entry(0x000000, 0xC0C0FF));

  // A custom name is listed after the built-in ones and gets the editor prefix.
  S.CustomNames = std::make_unique<std::vector<std::u16string>>(std::vector<std::u16string>{u"x"});
  EXPECT_EQ(Names(S, true).back(), u"编辑器︰ x");

  TSyntaxColorsBrontavel R;
  const auto RN = Names(R, true);
  ASSERT_EQ(RN.size(), 21u);
  EXPECT_EQ(RN[0], u"编辑器︰ 纯文本");
  EXPECT_EQ(RN[2], u"匹配文本突出显示");  // no prefix for the results categories
  EXPECT_EQ(RN[20], u"匹配的文本喷泉 10");
}

TEST(SyntaxColors, IndexErrorsAndAssignColors) {
  TSyntaxColors S;
  // Written as try and catch because the message text is checked too. Index 44 is one past the
  // last entry, and FAIL is reached if nothing is thrown.
  try {
    S.GetColors(44);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"TSyntaxColors.GetColors: Index out of range");
  }
  EXPECT_THROW(S.GetColors(-1), ESyntaxColorsError);

  // From a shorter scheme the copy fails at its first step (the last index).
  TSyntaxColors Target;
  Target.AddEditorColors(true, false, false, false);
  // A copy by value, since the entry itself is compared after the failed call. Target has an
  // editor entry more than the 44 of Source, so the first index asked for does not exist there and
  // entry 0 must stay untouched.
  const TSyntaxColor Before = *Target.GetColors(0);
  TSyntaxColorsWOB Source;
  EXPECT_THROW(Target.AssignColors(Source), ESyntaxColorsError);
  ExpectEntry(*Target.GetColors(0), Before);

  TSyntaxColors Other;
  Other.GetColors(5)->Cursor = crHandPoint;
  Other.AssignColors(Source);
  ExpectEntry(*Other.GetColors(0), Entry(0xFFFFFF, 0x000000));
  EXPECT_EQ(Other.GetColors(5)->Cursor, crHandPoint);  // cursor and spell flag stay
  // Goes back to the preset of the object's own class, not to the colours copied from Source, and
  // clears the cursor set above as well.
  Other.ResetToDefaults();
  ExpectEntry(*Other.GetColors(0), Entry(clDefault, clDefault));
  ExpectEntry(*Other.GetColors(5), Entry(clDefault, clDefault, fsBold));
}

TEST(SyntaxColors, IniRoundTrip) {
  TMemIniFile Ini(u"");
  TSyntaxColorsWOB W;
  W.AddEditorColorsAndBrackets(false, false, true, true);
  W.SaveToIni(Ini, u"Colors");
  EXPECT_EQ(Ini.ReadString(u"Colors", u"Style27", u""), u"B--");
  TSyntaxColors S;
  // Both schemes need the same added entries, because the index is the key suffix: Style27 belongs
  // to entry 27. S starts from another preset, so a colour that was not restored shows up as a
  // difference.
  S.AddEditorColorsAndBrackets(false, false, true, true);
  S.LoadFromIni(Ini, u"Colors");
  for (int32_t i = 0; i < S.GetCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(S.GetColors(i)->FGColor, W.GetColors(i)->FGColor);
    EXPECT_EQ(S.GetColors(i)->BGColor, W.GetColors(i)->BGColor);
  }
}

// The preset cells as the generated tables hold them, read back through the
// schemes and compared with the data files.
std::unique_ptr<TSyntaxColors> MakePreset(const std::string& Name) {
  // Holds factories rather than finished schemes, so a lookup constructs just the scheme asked for
  // and the caller owns a fresh one it may change.
  const std::vector<std::pair<std::string, std::function<std::unique_ptr<TSyntaxColors>()>>> Makers = {
      {"TSyntaxColors", [] { return std::make_unique<TSyntaxColors>(); }},
      {"TSyntaxColorsWOB", [] { return std::make_unique<TSyntaxColorsWOB>(); }},
      {"TSyntaxColorsClassic", [] { return std::make_unique<TSyntaxColorsClassic>(); }},
      {"TSyntaxColorsEmbarcadero", [] { return std::make_unique<TSyntaxColorsEmbarcadero>(); }},
      {"TSyntaxColorsBorland", [] { return std::make_unique<TSyntaxColorsBorland>(); }},
      {"TSyntaxColorsVisualStudio", [] { return std::make_unique<TSyntaxColorsVisualStudio>(); }},
      {"TSyntaxColorsBrontavel", [] { return std::make_unique<TSyntaxColorsBrontavel>(); }},
      {"TSyntaxColorsBrontavelWOB", [] { return std::make_unique<TSyntaxColorsBrontavelWOB>(); }},
  };
  for (const auto& [N, Make] : Makers) {
    if (N == Name) return Make();
  }
  // An unknown name gives null. PresetsFollowTheData checks for it, since its names come from a
  // file; the other callers pass literals from the list above.
  return nullptr;
}

TEST(SyntaxColors, PresetSpotChecks) {
  struct Case {
    const char* Preset;
    int32_t Index;
    TSyntaxColor Want;
  };
  // These values are written out by hand, so they still catch an error that the data file and the
  // tables have in common. Colours read 0xBBGGRR: 0x0000FF is red.
  const Case Cases[] = {
      {"TSyntaxColors", 27, Entry(0xFFFFFF, 0xFF8000, fsBold)},
      {"TSyntaxColors", 1, Entry(clHighlightText, clHighlight)},
      {"TSyntaxColors", 43, Entry(clWindow, clWindowText)},
      {"TSyntaxColors", 32, Entry(clDefault, 0xD8E8FF)},
      {"TSyntaxColors", 6, Entry(clDefault, clDefault, fsBold | fsItalic)},
      {"TSyntaxColorsVisualStudio", 29, Entry(0x000080, clDefault, fsUnderline)},
      {"TSyntaxColorsBorland", 0, Entry(0x00FFFF, 0x800000)},
      {"TSyntaxColorsEmbarcadero", 11, Entry(0x0000FF, clDefault, fsItalic)},
      {"TSyntaxColorsWOB", 13, Entry(0xFFFFE0, clDefault, fsBold)},
      {"TSyntaxColorsBrontavel", 3, Entry(0xFFFFFF, 0x0000F0, fsStrikeOut, crHandPoint, true)},
      {"TSyntaxColorsBrontavel", 0, Entry(clDefault, clDefault, 0, 0, true)},
      {"TSyntaxColorsBrontavel", 5, Entry(0xFF0000, clDefault, fsBold | fsUnderline, crHandPoint, false)},
      {"TSyntaxColorsBrontavelWOB", 10, Entry(0x0080FF, clDefault, fsBold)},
      {"TSyntaxColorsBrontavelWOB", 20, Entry(0x000000, 0xFFFFFF, fsUnderline, crHandPoint, true)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Preset) + " " + std::to_string(C.Index));
    auto S = MakePreset(C.Preset);
    ExpectEntry(*S->GetColors(C.Index), C.Want);
  }
  EXPECT_EQ(MakePreset("TSyntaxColorsBrontavelWOB")->GetCount(), 21);
  EXPECT_EQ(MakePreset("TSyntaxColorsClassic")->GetCount(), 44);
}

TEST(SyntaxColors, EditorBracketAndMarginPresets) {
  // Margin entries are added by hand here: no operation of the schemes adds them.
  auto WithAll = [](std::unique_ptr<TSyntaxColors> S) {
    S->AddEditorColorsAndBrackets(true, true, true, true);
    // Colors owns the entry and Margin merely points to it. The entry is a separate heap object,
    // so the pointer stays valid when the next emplace_back makes the vector grow.
    S->Margin = S->Colors.emplace_back(std::make_unique<TSyntaxColor>()).get();
    S->ColumnGuide = S->Colors.emplace_back(std::make_unique<TSyntaxColor>()).get();
    // Must come after both pointers are set, as it fills the entries they refer to.
    S->SetMarginDefaults();
    return S;
  };
  auto Base = WithAll(MakePreset("TSyntaxColors"));
  ExpectEntry(*Base->ActiveLine, Entry(clDefault, 0xD0D0D0));
  ExpectEntry(*Base->SearchRange, Entry(clDefault, 0xF8E5D3));
  ExpectEntry(*Base->Brackets[0], Entry(0x000000, 0xFFFF00));
  ExpectEntry(*Base->Margin, Entry(clBtnText, clBtnFace));
  auto Emb = WithAll(MakePreset("TSyntaxColorsEmbarcadero"));
  ExpectEntry(*Emb->ActiveLine, Entry(clDefault, 0xE6FFFA));
  ExpectEntry(*Emb->PageBreak, Entry(clHighlight, clDefault));  // the base value first
  ExpectEntry(*Emb->Brackets[0], Entry(clDefault, 0xFFFF00));
  ExpectEntry(*Emb->Brackets[2], Entry(0x000000, 0x8080FF));
  ExpectEntry(*Emb->ColumnGuide, Entry(0xC0C0C0, 0xFFFFFF));
  auto Wob = WithAll(MakePreset("TSyntaxColorsWOB"));
  ExpectEntry(*Wob->PageBreak, Entry(0xFFFFFF, clDefault));
  ExpectEntry(*Wob->Brackets[1], Entry(0xFEFEFE, 0x4088D0));
  auto Classic = WithAll(MakePreset("TSyntaxColorsClassic"));
  ExpectEntry(*Classic->LineBreak, Entry(clWindow, clWindowText));
  ExpectEntry(*Classic->Whitespace, Entry(clDefault, clDefault));
  ExpectEntry(*Classic->Margin, Entry(0x000000, 0xC0C0C0));
  // Borland has its own active line, while its line break is still the 0x808080 that the base
  // scheme gives.
  auto Borland = WithAll(MakePreset("TSyntaxColorsBorland"));
  ExpectEntry(*Borland->ActiveLine, Entry(clDefault, 0xFF8080));
  ExpectEntry(*Borland->LineBreak, Entry(0x808080, clDefault));
  auto RW = WithAll(MakePreset("TSyntaxColorsBrontavelWOB"));
  ExpectEntry(*RW->ActiveLine, Entry(0xFFFFFF, 0x008060));
  ExpectEntry(*RW->SearchRange, Entry(clDefault, clDefault));  // only the active line is set
  ExpectEntry(*RW->Brackets[2], Entry(0xFEFEFE, 0x4040FF));
}

// A colour of a data cell: six hex digits BBGGRR, a system colour or "-".
TColor CellColor(const std::string& W) {
  // Names are looked up before the hex conversion because stoul would not reject them: from
  // "clWindow" it reads the hex digit c, stops at the l and returns 12. A further system colour in
  // the data therefore needs a row here.
  const std::vector<std::pair<std::string, TColor>> System = {
      {"clWindow", clWindow},       {"clWindowText", clWindowText}, {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText}};
  for (const auto& [N, C] : System) {
    if (W == N) return C;
  }
  return W == "-" ? clDefault : static_cast<TColor>(std::stoul(W, nullptr, 16));
}

// Every cell of the data file through the schemes: the generated tables
// follow the data.
TEST(SyntaxColors, PresetsFollowTheData) {
  // A row holds the scheme's class name, the entry index and the cell text.
  const auto Rows = test::ReadTsv("syntax/data/scheme_presets.tsv");
  for (const auto& R : Rows) {
    SCOPED_TRACE(R[0] + " " + R[1] + " " + R[2]);
    auto S = MakePreset(R[0]);
    ASSERT_NE(S, nullptr);
    std::vector<std::string> Words;
    // Splits at single spaces. After the last word find returns npos, which min cuts to the size,
    // so P becomes size + 1 and the loop ends. An empty cell yields one empty word, which sets
    // nothing below.
    for (size_t P = 0; P <= R[2].size();) {
      const size_t Q = std::min(R[2].find(' ', P), R[2].size());
      Words.push_back(R[2].substr(P, Q - P));
      P = Q + 1;
    }
    TSyntaxColor Want;
    size_t K = 0;
    // The colour pair is optional and takes the first three words. A cell "0000FF on - I" gives
    // foreground 0x0000FF, background clDefault and italic; without "on" both colours stay default
    // and parsing starts at the first word.
    if (Words.size() >= 3 && Words[1] == "on") {
      Want.FGColor = CellColor(Words[0]);
      Want.BGColor = CellColor(Words[2]);
      K = 3;
    }
    for (; K < Words.size(); ++K) {
      if (Words[K] == "hand") {
        Want.Cursor = crHandPoint;
      } else if (Words[K] == "spell") {
        Want.SpellCheck = true;
      } else if (Words[K] != "-") {
        for (char L : Words[K]) Want.Style |= L == 'B' ? fsBold : L == 'I' ? fsItalic : L == 'U' ? fsUnderline : fsStrikeOut;
      }
    }
    ExpectEntry(*S->GetColors(std::stoi(R[1])), Want);
  }
  // Six schemes of 44 entries and two of 21 make 306 rows. Without this count an empty or
  // shortened file would pass, as the loop would simply check less.
  EXPECT_EQ(Rows.size(), 44u * 6 + 21u * 2);
}

// The test below creates an editor view and so runs on the Qt application fixture; the other tests
// here need no view.
class SyntaxColorsView : public test::QtApplicationTest {};

TEST_F(SyntaxColorsView, ApplyToView) {
  TKVEditorBaseView View;
  TSyntaxColors S;
  S.AddEditorColorsAndBrackets(true, true, true, true);
  // Replaces the preset background 0xD0D0D0, so that the view gets clDefault for both active line
  // colours, meaning no highlight.
  S.ActiveLine->FGColor = clDefault;
  S.ActiveLine->BGColor = clDefault;
  S.ApplyToView(View);
  // Entry 0 of this scheme is clDefault on clDefault, yet the view receives the system window
  // colours in its place. The search range's default foreground, in contrast, is passed on as
  // clDefault.
  EXPECT_EQ(View.FontColor, clWindowText);
  EXPECT_EQ(View.ViewColor, clWindow);
  EXPECT_EQ(View.SelectionTextColor, clHighlightText);
  EXPECT_EQ(View.ActiveLineColor, clDefault);
  EXPECT_EQ(View.ActiveLineTextColor, clDefault);
  EXPECT_EQ(View.MarkBackColor, 0xF8E5D3u);
  EXPECT_EQ(View.MarkTextColor, clDefault);
  EXPECT_EQ(View.PageBreakColor, clHighlight);
  EXPECT_EQ(View.TextMarkColors[0], 0x808080u);
  EXPECT_EQ(View.TextMarkColors2[1], 0x808080u);
  EXPECT_EQ(View.BracketBackColors[2], 0x8080FFu);
  EXPECT_EQ(View.BracketTextColors[0], 0x000000u);

  // An active line equal to the plain colours is no highlight either.
  TSyntaxColorsWOB W;
  W.AddEditorColors(false, true, false, false);
  W.ActiveLine->FGColor = 0xFFFFFF;
  W.ActiveLine->BGColor = 0x000000;
  W.ApplyToView(View);
  EXPECT_EQ(View.FontColor, 0xFFFFFFu);
  EXPECT_EQ(View.ActiveLineColor, clDefault);
  EXPECT_EQ(View.ActiveLineTextColor, clDefault);
  // One differing colour is enough for a highlight, and then both are passed on: the text colour
  // is now 0xFFFFFF although it equals the plain one.
  W.ActiveLine->BGColor = 0x606060;
  W.ApplyToView(View);
  EXPECT_EQ(View.ActiveLineColor, 0x606060u);
  EXPECT_EQ(View.ActiveLineTextColor, 0xFFFFFFu);
}

}  // namespace
}  // namespace vtq
