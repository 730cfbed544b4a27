// Laying out wrapped lines in the background: whatever a count of a large
// text meets on the way (edits, bulk edits, stops, lookups, a change of the
// wrap mode, a second view), the lines it ends with equal a synchronous layout
// of the same text with the same settings, and nothing deadlocks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <random>

#include "editor/text/paragraph_thread.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

// Paragraphs of words, tabs, ideographs and marks, now and then a paragraph
// of many kilobytes or an empty one, about Units UTF-16 units long.
// Complex: Hebrew and Arabic words and digits as well.
std::u16string WrapText(size_t Units, uint32_t Seed, bool Complex = false) {
  std::mt19937 random(Seed);
  std::u16string s;
  s.reserve(Units + 40000);
  const std::u16string pieces[] = {u"word",     u"iiii", u" ",      u"\t",           u"  ",  u"x\u0301",
                                   u"\u4e00\u4e01", u"-",   u"\u00e9t\u00e9", u"abcdefghijklmnopqrstuvwxyz", u"\u0416",
                                   u" \u05E9\u05DC\u05D5\u05DD", u"\u0645\u0631\u062D\u0628\u0627 ", u" 123 "};
  const size_t kinds = std::size(pieces) - (Complex ? 0 : 3);
  const char16_t* breaks[] = {u"\r\n", u"\n", u"\r"};
  while (s.size() < Units) {
    const int words = random() % 300 == 0 ? 6000 : static_cast<int>(random() % 40);
    for (int i = 0; i < words; ++i) s += pieces[random() % kinds];
    s += breaks[random() % 3];
  }
  return s;
}

struct TSnapshot {
  std::array<Entries, 2> Lines;
  std::array<std::vector<int32_t>, 2> Indents;
  bool operator==(const TSnapshot&) const = default;
};

class WrapThreadTest : public TextEditorTest {
 protected:
  bool fixedWidths_ = true;

  // Loads Text into an editor that wraps already, so that the load starts
  // the threaded layout.
  void LoadWrapped(const std::u16string& Text, EncodingId Encoding, int32_t Wrap, int32_t Indent, int AltWidth,
                   TKVEditorTextLayout Layout = tlLTR) {
    if (fixedWidths_) Make<TKVEditorText, TFixedWidthView>(u"x");
    else Make(u"x");
    if (AltWidth > 0) AttachAlternate(AltWidth);
    if (Layout != tlLTR)
      ed_->SetTextLayout(Layout, false,
                         std::make_unique<std::vector<std::u16string>>(
                             std::vector<std::u16string>{u"DejaVu Sans", u"Noto Sans CJK SC"}));
    ed_->SetWordWrap(Wrap, Indent);
    auto data = TKVEditorDataBuffered::CreateFromString(Text, Encoding);
    ed_->SetData(data.get());
    data_ = std::move(data);
  }

  TSnapshot Take() {
    TSnapshot s;
    for (TAlternateView av : {avMain, avAlternate}) {
      if (av == avAlternate && !ed_->Views[avAlternate]) continue;
      s.Lines[av] = Lines(*ed_, av);
      if (ed_->WordWrapIndent < 0) {
        const auto& indents = ed_->ViewLineIndents(av);
        s.Indents[av] = indents.Slice(0, static_cast<size_t>(ed_->ViewLineCount[av]));
      }
    }
    return s;
  }

  // The count ends with the paragraph index of a fresh build and the lines of
  // a synchronous layout.
  void ExpectSynchronousLayout() {
    ed_->CompleteParagraphs();
    ASSERT_EQ(ed_->ParagraphThread, nullptr);
    ASSERT_FALSE(ed_->ParagraphsIncomplete);
    ASSERT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));
    ASSERT_NE(ed_->WordWrap, 0);
    const TSnapshot background = Take();
    ed_->BuildLineIndex(false, true, true);
    const TSnapshot synchronous = Take();
    ASSERT_EQ(background.Lines[avMain].size(), synchronous.Lines[avMain].size());
    for (TAlternateView av : {avMain, avAlternate}) {
      const Entries &a = background.Lines[av], &b = synchronous.Lines[av];
      for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ASSERT_EQ(a[i], b[i]) << "view " << av << " line " << i << " of " << a.size() << " / " << b.size();
      }
      ASSERT_EQ(a.size(), b.size()) << "view " << av;
      ASSERT_EQ(background.Indents[av], synchronous.Indents[av]) << "view " << av;
    }
  }
};

TEST_F(WrapThreadTest, TheBackgroundLayoutEqualsASynchronousOne) {
  struct Case {
    int32_t wrap, indent;
    int altWidth;  // 0: one view
    EncodingId encoding;
    bool fixed;  // the fixed-width test view, else the machine's font (widths measured on request)
  } cases[] = {
      {-1, 0, 0, kUtf8, true},   {-1, -1, 0, kUtf16, true}, {-1, 2, 250, kUtf8, true},
      {40, -1, 0, kUtf8, true},  {25, 0, 250, kUtf16, true}, {-1, -1, 250, kUtf8, false},
      {-1, 0, 0, kUtf16, false}, {60, 3, 0, kUtf8, false},
  };
  int threaded = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    fixedWidths_ = c.fixed;
    LoadWrapped(WrapText(400000, static_cast<uint32_t>(&c - cases)), c.encoding, c.wrap, c.indent, c.altWidth);
    threaded += ed_->ParagraphThread != nullptr;
    if (c.altWidth > 0 && c.wrap == -1) {
      EXPECT_EQ(ed_->ViewLineSource[avAlternate], vlsOwn);
    }
    ExpectSynchronousLayout();
    // A change of the mode on the loaded text lays the lines out in the background too.
    ed_->SetWordWrap(c.wrap == -1 ? 33 : -1, c.indent);
    ExpectSynchronousLayout();
  }
  EXPECT_GT(threaded, 0);
}

// The complex-script layouts wrap by shaped runs, in the thread as on the
// main thread.
TEST_F(WrapThreadTest, ShapedParagraphsWrapInTheBackgroundAsOnTheMainThread) {
  struct Case {
    TKVEditorTextLayout layout;
    int32_t wrap, indent;
    int altWidth;
    EncodingId encoding;
  } cases[] = {
      {tlUniscribeLTR, -1, -1, 0, kUtf8},
      {tlUniscribeRTL, -1, 0, 250, kUtf16},
      {tlUniscribeLTR, 30, 2, 0, kUtf16},
  };
  fixedWidths_ = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    LoadWrapped(WrapText(80000, 70 + static_cast<uint32_t>(&c - cases), true), c.encoding, c.wrap, c.indent,
                c.altWidth, c.layout);
    ASSERT_TRUE(ed_->ShapedLayout(avMain));
    EXPECT_NE(ed_->ParagraphThread, nullptr);
    ExpectSynchronousLayout();
  }
}

// On a large loaded text, a change of the tab size or stops and a width
// change of the alternate view alone lay the lines out in the background.
TEST_F(WrapThreadTest, TabAndAlternateWidthChangesLayOutInTheBackground) {
  LoadWrapped(WrapText(300000, 31), kUtf8, -1, -1, 250);
  ExpectSynchronousLayout();
  ed_->SetTabSize(4);
  EXPECT_NE(ed_->ParagraphThread, nullptr);
  ExpectSynchronousLayout();
  ed_->SetTabStops({3, 11});
  EXPECT_NE(ed_->ParagraphThread, nullptr);
  ExpectSynchronousLayout();
  const int32_t width = ed_->TextAreaWidth[avAlternate];
  alt_->resize(310, 300);
  EXPECT_NE(ed_->ParagraphThread, nullptr);
  EXPECT_GT(ed_->TextAreaWidth[avAlternate], width);
  ExpectSynchronousLayout();
  // The caret keeps its offset and gets the line of the new layout.
  TTextCaretPos& caret = *ed_->Carets[avMain];
  ed_->PlaceCaret(caret, data_->Size / 2, avMain, false, false);
  const int32_t offset = caret.Offset;
  ed_->SetTabSize(8);
  ed_->CompleteParagraphs();
  EXPECT_EQ(caret.Offset, offset);
  EXPECT_EQ(ed_->LineOfPosition(caret, avMain), ed_->FindLine(offset, avMain));
}

// A descendant that cannot tell the prefix of the paragraphs from FailFrom on:
// the layout throws there, on the paragraph thread.
class TFailingLayoutEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  std::atomic<int32_t> FailFrom{INT32_MAX};
  int32_t GetParaIndent(int32_t Paragraph, int32_t) override {
    if (Paragraph >= FailFrom.load()) throw Exception(u"no prefix");
    return 0;
  }
};

// The thread's layout throws after it handed lines over: the count goes on,
// word wrap ends and every view shows one line per paragraph, never a half
// wrapped index; edits afterwards keep it so.
TEST_F(WrapThreadTest, ALayoutThatThrowsInTheThreadEndsWordWrap) {
  for (int altWidth : {0, 250}) {
    SCOPED_TRACE(altWidth);
    auto* ed = Make<TFailingLayoutEditor, TFixedWidthView>(u"x");
    if (altWidth > 0) AttachAlternate(altWidth);
    ed->SetWordWrap(-1, 0);
    ed->FailFrom = 1000;
    auto data = TKVEditorDataBuffered::CreateFromString(WrapText(400000, 9 + altWidth), kUtf8);
    ed->SetData(data.get());
    data_ = std::move(data);
    auto* t = ed->ParagraphThread;
    ASSERT_NE(t, nullptr);
    ASSERT_NE(ed->WordWrap, 0);
    // The thread itself meets the failure (the main thread reads nothing meanwhile).
    for (int i = 0; i < 10000 && !t->LayoutFailed.load() && !t->Finished.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(t->LayoutFailed.load());
    ed->CompleteParagraphs();
    EXPECT_EQ(ed->ParagraphThread, nullptr);
    EXPECT_EQ(ed->WordWrap, 0);
    ASSERT_GT(ed->LineBreakCount, 1000);
    EXPECT_EQ(Paragraphs(*ed), FreshParagraphs(data_.get()));
    for (TAlternateView av : {avMain, avAlternate}) {
      if (av == avAlternate && altWidth == 0) continue;
      EXPECT_EQ(Lines(*ed, av), Paragraphs(*ed)) << "view " << av;
    }
    data_->InsertString(0, u"ab\ncd ");
    EXPECT_EQ(Lines(*ed, avMain), Paragraphs(*ed));
    EXPECT_EQ(Paragraphs(*ed), FreshParagraphs(data_.get()));
  }
}

TEST_F(WrapThreadTest, ReadersWaitForTheLinesTheyAskFor) {
  LoadWrapped(WrapText(1 << 20, 3), kUtf8, -1, -1, 0);
  // The line of an offset near the end, and the indent of a late line.
  const int32_t offset = data_->Size - 10;
  const int32_t line = ed_->FindLine(offset, avMain);
  int32_t pixels = 0;
  const int32_t indent = ed_->GetWrapIndentEx(line, avMain, pixels);
  ed_->CompleteParagraphs();
  const TSnapshot background = Take();
  ed_->BuildLineIndex(false, true, true);
  EXPECT_EQ(Take(), background);
  EXPECT_EQ(ed_->FindLine(offset, avMain), line);
  int32_t pixelsAfter = 0;
  EXPECT_EQ(ed_->GetWrapIndentEx(line, avMain, pixelsAfter), indent);
  EXPECT_EQ(pixelsAfter, pixels);
}

// Edits, bulk edits in data-sync brackets, stops, lookups and changes of the
// layout at random moments of counts; each must end with the lines of a
// synchronous layout and never deadlock.
TEST_F(WrapThreadTest, EditsAndStopsWhileLayingOutLeaveTheLinesOfASynchronousLayout) {
  const char* env = std::getenv("VTQ_STRESS_MB");
  const size_t kilobytes = env ? std::strtoul(env, nullptr, 10) << 10 : 600;
  std::mt19937 random(42);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    fixedWidths_ = round != 3;
    const int32_t wrap = round == 1 ? 30 : -1;
    LoadWrapped(WrapText(kilobytes << 10, 200 + round), round % 2 ? kUtf16 : kUtf8, wrap, round == 2 ? 0 : -1,
                round >= 2 ? 250 : 0);
    const int32_t unit = Unit();
    for (int step = 0; step < 50; ++step) {
      auto* t = ed_->ParagraphThread;
      const int32_t size = data_->Size;
      const unsigned op = random() % 10;
      int32_t at = t && random() % 3 ? t->CountedTo.load() + static_cast<int32_t>(random() % 64) - 32
                                     : static_cast<int32_t>(random() % std::max(size, 1));
      at = std::clamp(at, 0, size) / unit * unit;
      switch (op) {
        case 0:
        case 1:
          CountingStep(*ed_, *data_, 0, at, 0, random() % 2 ? u"\n" : u" word\tiiii ");
          break;
        case 2:
          CountingStep(*ed_, *data_, 0, at, 0, u"ab\r\ncd \u4e00\u4e01");
          break;
        case 3:
          CountingStep(*ed_, *data_, 1, at, static_cast<int32_t>(random() % 40), {});
          break;
        case 7:
          if (random() % 4 == 0) {
            // Another mode and back, each laid out in the background again.
            ed_->SetWordWrap(wrap == -1 ? 50 : -1, ed_->WordWrapIndent);
            ed_->SetWordWrap(wrap, ed_->WordWrapIndent);
          } else {
            ed_->SetTabSize(ed_->TabSize == 8 ? 4 : 8);
          }
          break;
        case 8: {
          int32_t pixels;
          ed_->GetWrapIndentEx(static_cast<int32_t>(random() % 5000), avMain, pixels);
          break;
        }
        default:
          CountingStep(*ed_, *data_, op - 2, at, 0, {});  // bulk indent, stop, events, lookup
          break;
      }
    }
    ExpectSynchronousLayout();
  }
}

// The thread handed its last lines over and ended, and the main thread has
// not taken them yet when an edit comes: the edit takes them inside the
// buffer's change, where the text already has its new length, and the lines
// must still end where the text ends.
TEST_F(WrapThreadTest, AnEditBeforeTheLastHandOverIsTakenEndsTheLinesAtTheTextsEnd) {
  enum TEdit { eInsertBreak, eInsertWords, eDelete, eReplace, eIndentBracket };
  struct Case {
    EncodingId encoding;
    int32_t wrap, indent;
    int altWidth;
    TEdit edit;
    int at;  // 0: the start, 1: the middle, 2: near the end, 3: the end
  } cases[] = {
      {kUtf16, 30, -1, 0, eInsertBreak, 1},  {kUtf16, 30, -1, 0, eInsertBreak, 3},
      {kUtf8, -1, 0, 0, eInsertWords, 0},    {kUtf8, -1, -1, 250, eInsertWords, 3},
      {kUtf16, -1, 2, 250, eDelete, 2},      {kUtf8, 40, -1, 0, eDelete, 0},
      {kUtf8, -1, -1, 0, eReplace, 1},       {kUtf16, -1, 0, 250, eReplace, 2},
      {kUtf8, -1, -1, 250, eIndentBracket, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    LoadWrapped(WrapText(200000, 300 + static_cast<uint32_t>(&c - cases)), c.encoding, c.wrap, c.indent, c.altWidth);
    auto* t = ed_->ParagraphThread;
    ASSERT_NE(t, nullptr);
    // Nothing on the main thread takes the hand-overs meanwhile.
    for (int i = 0; i < 20000 && !t->Finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(t->Finished.load());
    ASSERT_EQ(ed_->ParagraphThread, t);
    const int32_t size = data_->Size, unit = Unit();
    const int32_t at = c.at == 0 ? 0 : c.at == 1 ? size / 2 / unit * unit : c.at == 2 ? size - 5 * unit : size;
    switch (c.edit) {
      case eInsertBreak: data_->InsertString(at, u"\n"); break;
      case eInsertWords: data_->InsertString(at, u" word\tiiii \u4e00"); break;
      case eDelete: data_->Delete(at, at + 3 * unit); break;
      case eReplace: data_->ReplaceString(at, at + 2 * unit, u"x\r\ny z"); break;
      case eIndentBracket: CountingStep(*ed_, *data_, 2, at, 0, {}); break;
    }
    ExpectSynchronousLayout();
  }
}

// Paragraphs of words, ideographs, marks and surrogate pairs ended by every
// kind of line break, now and then one of LongUnits units, with broken text:
// in UTF-8 a stray continuation byte, a cut sequence and 0xFF, in UTF-16 lone
// surrogates. Bytes of the encoding (UTF-16 little-endian).
std::string MixedText(size_t Units, uint32_t Seed, EncodingId Encoding, size_t LongUnits = 6000) {
  std::mt19937 random(Seed);
  struct TPiece {
    const char* Utf8;
    std::u16string Utf16;
  };
  const TPiece words[] = {{"word", u"word"},   {" ", u" "},   {"\t", u"\t"},   {"x\xCC\x81", u"x\u0301"},
                          {"\xE4\xB8\x80", u"\u4e00"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}, {"iiii ", u"iiii "},
                          {"\xC3\xA9t\xC3\xA9 ", u"\u00e9t\u00e9 "}, {"\x80", u"\xDC00"}, {"\xE4\xB8", u"\xD800"},
                          {"\xFF", u"\xDFFF"}};
  const TPiece breaks[] = {{"\r\n", u"\r\n"}, {"\n", u"\n"}, {"\r", u"\r"}, {"\f", u"\f"}, {"\v", u"\v"},
                           {"\xC2\x85", u"\u0085"}, {"\xE2\x80\xA8", u"\u2028"}, {"\xE2\x80\xA9", u"\u2029"}};
  std::string bytes;
  std::u16string units;
  while ((Encoding == kUtf8 ? bytes.size() : units.size()) < Units) {
    const size_t target = (Encoding == kUtf8 ? bytes.size() : units.size()) +
                          (random() % 200 == 0 ? LongUnits : random() % 120);
    while ((Encoding == kUtf8 ? bytes.size() : units.size()) < target) {
      // Broken pieces are rare.
      const size_t k = random() % 40 == 0 ? 8 + random() % 3 : random() % 8;
      bytes += words[k].Utf8;
      units += words[k].Utf16;
    }
    const TPiece& b = breaks[random() % std::size(breaks)];
    bytes += b.Utf8;
    units += b.Utf16;
  }
  if (Encoding == kUtf8) return bytes;
  std::string le;
  for (char16_t c : units) le += static_cast<char>(c & 0xFF), le += static_cast<char>(c >> 8);
  return le;
}

// An editor whose background layout takes at least a fixed time per
// paragraph, so that a test's edits meet it while it runs however fast the
// machine is (the main thread's own layouts are not slowed).
class TPacedLayoutEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  const std::thread::id MainThread = std::this_thread::get_id();
  int32_t GetParaIndent(int32_t, int32_t) override {
    if (std::this_thread::get_id() != MainThread) std::this_thread::sleep_for(std::chrono::microseconds(50));
    return 0;
  }
};

class ProvisionalLinesTest : public WrapThreadTest {
 protected:
  // Loads Bytes without wrap and completes the count.
  void LoadUnwrapped(const std::string& Bytes, EncodingId Encoding, bool Paced = false) {
    if (Paced) Make<TPacedLayoutEditor, TFixedWidthView>(u"x");
    else Make<TKVEditorText, TFixedWidthView>(u"x");
    auto data = TKVEditorDataBuffered::CreateFromBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), 0,
                                                       static_cast<int32_t>(Bytes.size()), Encoding);
    ed_->SetData(data.get());
    data_ = std::move(data);
    ed_->CompleteParagraphs();
    ASSERT_EQ(ed_->ParagraphThread, nullptr);
  }

  TTextCaretPos& Caret() { return *ed_->Carets[avMain]; }

  bool CaretOnScreen() {
    const int32_t line = ed_->LineOfPosition(Caret(), avMain);
    return line >= ed_->TopLine[avMain] && line < ed_->TopLine[avMain] + ed_->LinesPerPage[avMain];
  }

  // The starts of the caret's line and the lines around it.
  std::vector<int32_t> Around(int32_t Before, int32_t After) {
    const int32_t line = ed_->LineOfPosition(Caret(), avMain);
    std::vector<int32_t> starts;
    for (int32_t l = std::max(line - Before, 0); l <= std::min(line + After, ed_->ViewLineCount[avMain] - 1); ++l)
      starts.push_back(ed_->ViewLines(avMain)[static_cast<size_t>(l)].offset);
    return starts;
  }
};

// A change of the wrap mode or the width with the caret near the end of a
// large text: the caret's lines are there at once, on screen, and they are
// the lines the background layout ends with, the caret keeping its row.
TEST_F(ProvisionalLinesTest, TheCaretsNeighbourhoodIsLaidOutFirstAndStays) {
  struct Case {
    EncodingId encoding;
    int32_t wrap, indent;
    bool resize;  // a narrower view instead of a change of the mode
  } cases[] = {
      {kUtf8, -1, 0, false}, {kUtf16, -1, -1, false}, {kUtf8, 30, 2, false}, {kUtf16, 25, -1, false},
      {kUtf8, -1, -1, true}, {kUtf16, -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    LoadUnwrapped(MixedText(600000, 11 + static_cast<uint32_t>(&c - cases), c.encoding), c.encoding);
    if (c.resize) {
      ed_->SetWordWrap(c.wrap, c.indent);
      ed_->CompleteParagraphs();
    }
    ed_->PlaceCaret(Caret(), data_->Size - 40, avMain, false, false);
    ed_->ScrollCaretIntoView(avMain);
    ASSERT_TRUE(CaretOnScreen());
    if (c.resize) view_->resize(250, 300);
    else ed_->SetWordWrap(c.wrap, c.indent);
    ASSERT_NE(ed_->ParagraphThread, nullptr);
    EXPECT_TRUE(ed_->RelayoutRunning());
    EXPECT_FALSE(ed_->ParagraphsIncomplete);
    EXPECT_TRUE(CaretOnScreen());
    const int32_t row = ed_->LineOfPosition(Caret(), avMain) - ed_->TopLine[avMain];
    const std::vector<int32_t> around = Around(3, 3);
    ExpectSynchronousLayout();
    EXPECT_EQ(Around(3, 3), around);
    EXPECT_EQ(ed_->LineOfPosition(Caret(), avMain), ed_->FindLine(Caret().Offset, avMain));
    EXPECT_EQ(ed_->LineOfPosition(Caret(), avMain) - ed_->TopLine[avMain], row);
  }
}

// The relayout handed its last lines over, and the main thread has not taken
// them yet when an edit or a bulk edit comes, which cannot take them (they
// belong to the text before it): the layout goes on from where its lines were
// taken last and ends as a synchronous one. Another wrap mode meanwhile lets
// the waiting thread go and lays out anew.
TEST_F(ProvisionalLinesTest, AnEditBeforeTheLastRelayoutHandOverIsTakenKeepsItsLines) {
  enum TEdit { eInsertBreak, eInsertWords, eDelete, eIndentBracket, eOtherMode };
  struct Case {
    EncodingId encoding;
    int32_t wrap, indent;
    TEdit edit;
    int at;  // 0: the start, 1: the middle, 2: near the end, 3: the end
  } cases[] = {
      {kUtf16, -1, -1, eInsertBreak, 1}, {kUtf8, 30, 0, eInsertBreak, 3}, {kUtf8, -1, 0, eInsertWords, 0},
      {kUtf16, 25, -1, eDelete, 2},      {kUtf8, -1, -1, eIndentBracket, 1}, {kUtf8, -1, 0, eOtherMode, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    LoadUnwrapped(MixedText(300000, 40 + static_cast<uint32_t>(&c - cases), c.encoding), c.encoding);
    ed_->SetWordWrap(c.wrap, c.indent);
    auto* t = ed_->ParagraphThread;
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(ed_->RelayoutRunning());
    // The main thread answers the thread's questions for widths and takes
    // none of its hand-overs meanwhile.
    for (int i = 0; i < 20000 && !t->HandedComplete(); ++i) {
      t->AnswerMeasures();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(t->HandedComplete());
    ASSERT_EQ(ed_->ParagraphThread, t);
    const int32_t size = data_->Size, unit = Unit();
    const int32_t at = c.at == 0 ? 0 : c.at == 1 ? size / 2 / unit * unit : c.at == 2 ? size - 5 * unit : size;
    switch (c.edit) {
      case eInsertBreak: CountingStep(*ed_, *data_, 0, at, 0, u"\n"); break;
      case eInsertWords: CountingStep(*ed_, *data_, 0, at, 0, u" word\tiiii \u4e00"); break;
      case eDelete: CountingStep(*ed_, *data_, 1, at, 3, {}); break;
      case eIndentBracket: CountingStep(*ed_, *data_, 2, at, 0, {}); break;
      case eOtherMode: ed_->SetWordWrap(33, c.indent); break;  // the waiting thread is let go
    }
    ExpectSynchronousLayout();
  }
}

// Left to the event loop alone, a relayout that handed its last lines over
// gets them taken: its views are told to refresh, the refresh merges the lines
// and lets the thread go, and nothing else need ask for them.
TEST_F(ProvisionalLinesTest, TheEventLoopAloneTakesTheRelayoutsLastLines) {
  for (const EncodingId encoding : {kUtf8, kUtf16}) {
    SCOPED_TRACE(encoding);
    LoadUnwrapped(MixedText(300000, 90 + static_cast<uint32_t>(encoding), encoding), encoding);
    ed_->SetWordWrap(-1, 0);
    ASSERT_TRUE(ed_->RelayoutRunning());
    for (int i = 0; i < 20000 && ed_->ParagraphThread; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents();
      if (ed_->ParagraphThread) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ed_->ParagraphThread, nullptr);
    ExpectSynchronousLayout();
  }
}

// Edits before, at and after the part laid out so far, line breaks that join
// or split paragraphs, a bulk edit and a stop while the background layout
// runs: it ends with the lines of a synchronous layout.
TEST_F(ProvisionalLinesTest, EditsWhileTheRestIsProvisionalEndAsASynchronousLayout) {
  std::mt19937 random(7);
  for (EncodingId encoding : {kUtf8, kUtf16}) {
    SCOPED_TRACE(encoding);
    // Paced: on a fast machine the layout would otherwise end before most edits.
    LoadUnwrapped(MixedText(900000, encoding == kUtf8 ? 17 : 18, encoding, 200000), encoding, true);
    ed_->PlaceCaret(Caret(), data_->Size / 2, avMain, false, false);
    int relayouts = 0, boundaryEdits = 0;
    for (int step = 0; step < 40; ++step) {
      if (!ed_->RelayoutRunning()) {
        // Another relayout, with another indent.
        ed_->SetWordWrap(-1, ed_->WordWrapIndent == 0 ? -1 : 0);
        ++relayouts;
      }
      // The thread lays out a little more, and a lookup merges what it handed over.
      const int32_t before = ed_->RelayoutTo;
      for (int i = 0; i < 100 && ed_->RelayoutRunning() && ed_->RelayoutTo == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ed_->FindLine(0, avMain);
      }
      const int32_t size = data_->Size, unit = Unit();
      const bool running = ed_->RelayoutRunning();
      int32_t at;
      switch (random() % 4) {
        case 0: at = Caret().Offset; break;  // in the caret's stretch
        case 1: at = ed_->RelayoutTo - static_cast<int32_t>(random() % 200); break;  // just laid out
        case 2: at = ed_->RelayoutTo + static_cast<int32_t>(random() % 8); break;  // where the thread goes on
        default: at = static_cast<int32_t>(random() % std::max(size, 1)); break;
      }
      at = std::clamp(at, 0, size) / unit * unit;
      boundaryEdits += running && at > 0 && std::abs(at - ed_->RelayoutTo) < 256;
      const unsigned kind = random() % 8;
      if (kind < 3) CountingStep(*ed_, *data_, 0, at, 0, kind == 0 ? u"\n" : kind == 1 ? u"\r" : u" word\tiiii ");
      else if (kind < 5) CountingStep(*ed_, *data_, 1, at, static_cast<int32_t>(random() % 40), {});
      else CountingStep(*ed_, *data_, kind - 3, at, 0, {});  // bulk indent, stop and start, events
    }
    EXPECT_GT(relayouts, 0);
    EXPECT_GT(boundaryEdits, 5);
    ExpectSynchronousLayout();
    EXPECT_EQ(ed_->LineOfPosition(Caret(), avMain), ed_->FindLine(Caret().Offset, avMain));
  }
}

// A paragraph of many hundred kilobytes: the caret's window of it is laid out
// at once, the thread hands the paragraph over in pieces, and typing at its
// end and start, and line breaks typed into it, while it does leave the lines
// of a synchronous layout.
TEST_F(ProvisionalLinesTest, ALongParagraphIsLaidOutAroundTheCaretAndInPieces) {
  for (EncodingId encoding : {kUtf8, kUtf16}) {
    SCOPED_TRACE(encoding);
    LoadUnwrapped(MixedText(900000, 5, encoding, 800000), encoding);
    // The caret near the end of the longest paragraph.
    int32_t longest = 0;
    for (int32_t p = 0; p + 1 < ed_->LineBreakCount - 1; ++p)
      if (ed_->LineBreaks[p + 1].offset - ed_->LineBreaks[p].offset >
          ed_->LineBreaks[longest + 1].offset - ed_->LineBreaks[longest].offset)
        longest = p;
    const int32_t end = ed_->LineBreaks[longest + 1].offset - 8 * Unit();
    ASSERT_GT(end - ed_->LineBreaks[longest].offset, 4 * TKVEditorText::kStretchBytes);
    ed_->PlaceCaret(Caret(), end, avMain, false, false);
    ed_->ScrollCaretIntoView(avMain);
    ed_->SetWordWrap(-1, 0);
    ASSERT_TRUE(ed_->RelayoutRunning());
    EXPECT_TRUE(CaretOnScreen());
    // Lines before and after the caret, on the main thread.
    const int32_t line = ed_->LineOfPosition(Caret(), avMain);
    EXPECT_GT(line - ed_->FindLine(ed_->LineBreaks[longest].offset, avMain), 10);
    CountingStep(*ed_, *data_, 0, Caret().Offset, 0, u"typed ");
    // Line breaks typed where nothing is laid out yet, and at the caret.
    const int32_t middle = (ed_->LineBreaks[longest].offset + end) / 2 / Unit() * Unit();
    CountingStep(*ed_, *data_, 0, middle, 0, u"\n");
    CountingStep(*ed_, *data_, 0, middle + 400 * Unit(), 0, u"x\r\n  y");
    CountingStep(*ed_, *data_, 0, Caret().Offset, 0, u"\n");
    CountingStep(*ed_, *data_, 0, ed_->LineBreaks[longest].offset, 0, u"at the start ");
    CountingStep(*ed_, *data_, 1, ed_->LineBreaks[longest].offset + 100 * Unit(), 3, {});
    ExpectSynchronousLayout();
  }
}

// A caret set in the middle of a long paragraph the background layout has
// not reached: while the thread hands the paragraph over in pieces, the
// caret's line stays one of its neighbourhood's short lines (not a
// provisional line that starts far before it, placed again with a walk from
// there after every hand-over), and the layout ends as a synchronous one.
TEST_F(ProvisionalLinesTest, ACaretFarIntoALongParagraphKeepsAShortLine) {
  for (EncodingId encoding : {kUtf8, kUtf16}) {
    SCOPED_TRACE(encoding);
    LoadUnwrapped(MixedText(900000, 23, encoding, 850000), encoding);
    ed_->SetWordWrap(-1, 0);
    int32_t longest = 0;
    for (int32_t p = 0; p + 1 < ed_->LineBreakCount - 1; ++p)
      if (ed_->LineBreaks[p + 1].offset - ed_->LineBreaks[p].offset >
          ed_->LineBreaks[longest + 1].offset - ed_->LineBreaks[longest].offset)
        longest = p;
    const int32_t start = ed_->LineBreaks[longest].offset, end = ed_->LineBreaks[longest + 1].offset;
    ed_->SetCaretOffset((start + (end - start) * 3 / 4) / Unit() * Unit());
    auto lineStart = [&] { return ed_->ViewLines(avMain)[static_cast<size_t>(Caret().Line)].offset; };
    for (int i = 0; i < 400 && ed_->RelayoutRunning(); ++i) {
      ed_->FindLine(0, avMain);  // merges what the thread handed over
      ASSERT_EQ(Caret().Line, ed_->FindLine(Caret().Offset, avMain)) << i;
      ASSERT_LE(Caret().Offset - lineStart(), 2 * TKVEditorText::kStretchBytes) << i;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ExpectSynchronousLayout();
    EXPECT_EQ(ed_->LineOfPosition(Caret(), avMain), ed_->FindLine(Caret().Offset, avMain));
  }
}

// An editor whose background layout a test lets go one step at a time: the
// test holds the editor's SyncLock, which the thread takes for each step of
// its scan and layout (waiting for it, it still answers pauses), and each
// layout the thread begins counts itself here.
class TSteppedLayoutEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  const std::thread::id MainThread = std::this_thread::get_id();
  std::atomic<int> ThreadLayouts{0};
  int32_t GetParaIndent(int32_t, int32_t) override {
    if (std::this_thread::get_id() != MainThread) ++ThreadLayouts;
    return 0;
  }
};

class SteppedLayoutTest : public ProvisionalLinesTest {
 protected:
  std::unique_lock<std::recursive_mutex> hold_;

  // Loads Bytes without wrap into a stepped editor, and holds the thread.
  void LoadStepped(const std::string& Bytes, EncodingId Encoding) {
    Make<TSteppedLayoutEditor, TFixedWidthView>(u"x");
    auto data = TKVEditorDataBuffered::CreateFromBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), 0,
                                                       static_cast<int32_t>(Bytes.size()), Encoding);
    ed_->SetData(data.get());
    data_ = std::move(data);
    ed_->CompleteParagraphs();
    ASSERT_EQ(ed_->ParagraphThread, nullptr);
    hold_ = std::unique_lock<std::recursive_mutex>(ed_->SyncLock);
  }

  // Lets the thread do one layout (and the scans before it) and hand it
  // over, and holds it before its next step; what it handed over is not
  // merged. False when the thread has ended. For text of printable ASCII,
  // tabs and line breaks only: the thread knows those widths (others it asks
  // the main thread for, and lays the batch out again).
  bool Step() {
    if (!ed_->RelayoutRunning() || ed_->ParagraphThread->Finished.load()) return false;
    TThreadKVEditorTextParagraphs& t = *ed_->ParagraphThread;
    auto& stepped = static_cast<TSteppedLayoutEditor&>(*ed_);
    const int before = stepped.ThreadLayouts.load();
    // The hand-over lock first: the thread, done with the layout, waits for
    // it, and hands over only once SyncLock is held here again.
    t.RunLock.lock();
    hold_.unlock();
    while (stepped.ThreadLayouts.load() == before && !t.Finished.load()) std::this_thread::yield();
    hold_.lock();
    t.RunLock.unlock();
    for (bool handed = false; !handed && !t.Finished.load(); std::this_thread::yield()) {
      std::lock_guard<TCriticalSection> guard(t.RunLock);
      handed = t.HandedFrom >= 0;
    }
    return true;
  }
};

// Edits where the thread stopped handing a long paragraph over, with a line
// laid out around the caret starting there: the last line handed over ends
// where the edited text lets it (a line break typed there ends the paragraph
// before the line that started there; a shorter word moves up to it), and
// the layout ends as a synchronous one.
TEST_F(SteppedLayoutTest, EditsWhereTheHandedLinesEndLayOutTheLastOneAgain) {
  struct Case {
    const char16_t* piece;  // inserted, or nothing
    int32_t after;          // characters after the end of the handed lines
    int32_t removed;        // characters deleted there
  } cases[] = {
      {u"\n", 0, 0}, {u"\r\n", 1, 0}, {u" ", 1, 0}, {nullptr, 0, 30}, {u"\u2029", 0, 0}, {u"\n", 2, 0},
  };
  for (EncodingId encoding : {kUtf8, kUtf16}) {
    SCOPED_TRACE(encoding);
    // Short paragraphs around one of 1.5 MB of words of 1 to 14 letters.
    std::mt19937 random(41);
    std::u16string text = u"head\nof the text\n";
    const size_t longUnits = (size_t{3} << 19) / static_cast<size_t>(encoding == kUtf8 ? 1 : 2);
    while (text.size() < longUnits) {
      text.append(1 + random() % 14, static_cast<char16_t>(u'a' + random() % 26));
      text += u' ';
    }
    text += u"\ntail\nend";
    std::string bytes;
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      if (encoding == kUtf16) bytes += static_cast<char>(c >> 8);
    }
    LoadStepped(bytes, encoding);
    const int32_t unit = Unit();
    ed_->SetWordWrap(-1, 0);
    ASSERT_TRUE(ed_->RelayoutRunning());
    int32_t previous = ed_->LineBreaks[2].offset;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
      // One layout of the thread at a time, until it has handed over lines
      // of the long paragraph past the last edit.
      while (ed_->RelayoutTo <= previous) {
        ASSERT_TRUE(Step());
        ed_->FindLine(0, avMain);  // merges what it handed over
      }
      TKVEditorText::TParagraphPause pause(*ed_, TKVEditorText::TParagraphPause::pkOffset, 0);
      const int32_t handedTo = ed_->RelayoutTo;
      ASSERT_LT(handedTo, data_->Size - (1 << 16));
      ed_->SetCaretOffset(handedTo + c.after * unit);
      ASSERT_EQ(ed_->ViewLines(avMain)[static_cast<size_t>(ed_->FindLine(handedTo, avMain))].offset, handedTo);
      if (c.piece) CountingStep(*ed_, *data_, 0, handedTo + c.after * unit, 0, c.piece);
      else CountingStep(*ed_, *data_, 1, handedTo + c.after * unit, c.removed, {});
      previous = handedTo + 2 * unit;
    }
    hold_.unlock();
    ExpectSynchronousLayout();
    EXPECT_EQ(ed_->LineOfPosition(Caret(), avMain), ed_->FindLine(Caret().Offset, avMain));
  }
}

// A caret placed again while lines the thread handed over wait to be merged:
// the lookup that merges them adds lines before the caret, and the caret
// gets the line of its offset among them (not the last line of the count
// from before the merge), and the indent of that line.
TEST_F(SteppedLayoutTest, ACaretPlacedBeforeAHandOverIsMergedGetsItsLine) {
  struct Case {
    EncodingId encoding;
    int32_t wrap, indent;
  } cases[] = {{kUtf16, 25, -1}, {kUtf8, 30, 2}, {kUtf8, -1, -1}, {kUtf16, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Paragraphs of up to 160 characters: words, blanks and tabs.
    std::mt19937 random(11 + static_cast<uint32_t>(&c - cases));
    const char* pieces[] = {"word", " ", "\t", "iiii ", "mmmmmmmmmmmm", "  "};
    const char* breaks[] = {"\r\n", "\n", "\r"};
    std::string bytes;
    while (bytes.size() < 600000) {
      for (size_t n = random() % 160, end = bytes.size() + n; bytes.size() < end;)
        bytes += pieces[random() % std::size(pieces)];
      bytes += breaks[random() % std::size(breaks)];
    }
    if (c.encoding == kUtf16) {
      std::string le;
      for (char b : bytes) le += b, le += '\0';
      bytes.swap(le);
    }
    LoadStepped(bytes, c.encoding);
    ed_->PlaceCaret(Caret(), data_->Size - 40, avMain, false, false);
    ed_->ScrollCaretIntoView(avMain);
    ed_->SetWordWrap(c.wrap, c.indent);
    ASSERT_TRUE(ed_->RelayoutRunning());
    for (int step = 0; step < 3; ++step) {
      ASSERT_TRUE(Step());
      // An indent looked up by line index is that line's, whatever the lookup merges.
      const int32_t k = Caret().Line - 1 - step, at = ed_->ViewLines(avMain)[static_cast<size_t>(k)].offset;
      int32_t pixels = 0, pixelsAfter = 0;
      const int32_t indent = ed_->GetWrapIndentEx(k, avMain, pixels);
      ASSERT_EQ(indent, ed_->GetWrapIndentEx(ed_->FindLine(at, avMain), avMain, pixelsAfter)) << step;
      ASSERT_EQ(pixels, pixelsAfter) << step;
      ASSERT_TRUE(Step());
      // Within the caret's neighbourhood laid out already: placing it only looks its line up.
      ed_->PlaceCaret(Caret(), Caret().Offset - (step % 2 == 0 ? 1 : -1) * Unit(), avMain, false, false);
      const int32_t column = Caret().Column, found = ed_->FindLine(Caret().Offset, avMain);
      ASSERT_EQ(Caret().Line, found) << step;
      TTextCaretPos copy = Caret();
      ed_->PlaceCaret(copy, avMain);
      ASSERT_EQ(column, copy.Column) << step;
    }
    hold_.unlock();
    ExpectSynchronousLayout();
    EXPECT_EQ(ed_->LineOfPosition(Caret(), avMain), ed_->FindLine(Caret().Offset, avMain));
  }
}

// An edit in a paragraph before the one the relayout has reached: the thread
// goes on from that paragraph moved by the edit, once, and its lines are
// taken from there on.
TEST_F(ProvisionalLinesTest, AnEditBeforeTheRelayoutsParagraphMovesItsRestartOnce) {
  struct Case {
    EncodingId encoding;
    const char16_t* inserted;  // nullptr: delete
    int32_t back;              // paragraphs before the one the relayout has reached
  } cases[] = {
      {kUtf8, u" word ", 2}, {kUtf16, u"\n", 3}, {kUtf8, nullptr, 2}, {kUtf16, u"ab\r\ncd ", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    LoadUnwrapped(MixedText(600000, 60 + static_cast<uint32_t>(&c - cases), c.encoding), c.encoding, true);
    ed_->SetWordWrap(-1, 0);
    ASSERT_TRUE(ed_->RelayoutRunning());
    // Widths asked for are measured, and lookups merge what the thread handed over.
    for (int i = 0; i < 20000 && ed_->RelayoutRunning() && ed_->RelayoutTo < data_->Size / 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ed_->ParagraphThread->AnswerMeasures();
      ed_->FindLine(0, avMain);
    }
    ASSERT_TRUE(ed_->RelayoutRunning());
    const int32_t p = ed_->FindParagraph(ed_->RelayoutTo) - c.back;
    ASSERT_GT(p, 0);
    const int32_t at = ed_->LineBreaks[p].offset + Unit();
    if (c.inserted) CountingStep(*ed_, *data_, 0, at, 0, c.inserted);
    else CountingStep(*ed_, *data_, 1, at, 3, {});
    ExpectSynchronousLayout();
  }
}

// A relayout stopped while the editor is not current goes on when it is
// again, edits meanwhile included.
TEST_F(ProvisionalLinesTest, ASuspendedRelayoutGoesOnWithTheThreads) {
  LoadUnwrapped(MixedText(400000, 3, kUtf8), kUtf8);
  ed_->PlaceCaret(Caret(), data_->Size - 10, avMain, false, false);
  ed_->SetWordWrap(-1, -1);
  ed_->SuspendThreads();
  EXPECT_EQ(ed_->ParagraphThread, nullptr);
  data_->InsertString(data_->Size / 3, u"one\ntwo ");
  data_->InsertString(data_->Size - 5, u" three");
  ed_->ResumeThreads();
  ExpectSynchronousLayout();
}

}  // namespace
}  // namespace vtq::test
