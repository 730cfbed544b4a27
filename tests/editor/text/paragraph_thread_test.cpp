// The background count of a large text's paragraphs: when it runs, what
// readers wait for, the count-completed message, and edits, bulk edits and
// stops at random moments of a count, which must leave the index a fresh
// build gives and never deadlock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "editor/text/paragraph_thread.h"
#include "tests/buffer/generated_text.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

// Paragraphs of 0 to 120 characters (now and then one of many kilobytes)
// ended by CR LF, LF or CR, about Units UTF-16 units long.
std::u16string MixedText(size_t Units, uint32_t Seed) {
  std::mt19937 random(Seed);
  std::u16string s;
  s.reserve(Units + 70000);
  const char16_t* breaks[] = {u"\r\n", u"\n", u"\r", u"\r\n", u"\n"};
  while (s.size() < Units) {
    const int length = random() % 200 == 0 ? 30000 : static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) s += static_cast<char16_t>(i % 7 == 6 ? u' ' : u'a' + random() % 26);
    s += breaks[random() % 5];
  }
  return s;
}

class ParagraphThreadTest : public TextEditorTest {
 protected:
  int linesCounted_ = 0;
  TKVEditorText* Load(const std::u16string& Text, EncodingId Encoding = kUtf8) {
    TKVEditorText* e = Make(Text, Encoding, false);
    view_->OnLinesCounted = [this] { ++linesCounted_; };
    return e;
  }
  // Runs the posted events until the thread is gone (or a second has passed).
  void Drain() {
    for (int i = 0; i < 1000 && ed_->ParagraphThread; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents();
      if (ed_->ParagraphThread) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::sendPostedEvents();
  }
  void ExpectFreshIndex() {
    ed_->CompleteParagraphs();
    EXPECT_EQ(ed_->ParagraphThread, nullptr);
    EXPECT_FALSE(ed_->ParagraphsIncomplete);
    const Entries fresh = FreshParagraphs(data_.get()), ours = Paragraphs(*ed_);
    for (size_t i = 0; i < std::min(fresh.size(), ours.size()); ++i)
      ASSERT_EQ(ours[i], fresh[i]) << "entry " << i << " of " << ours.size() << " / " << fresh.size();
    ASSERT_EQ(ours.size(), fresh.size());
    EXPECT_EQ(ed_->ViewLineCount[avMain], ed_->LineBreakCount);
  }
};

TEST_F(ParagraphThreadTest, OnlyATextAbove64KiBIsCountedByTheThreadAndTheMessageComesOnce) {
  struct Case {
    size_t units;
    EncodingId encoding;
    int messages;
  } cases[] = {{65536, kUtf8, 0}, {65538, kUtf8, 1}, {32768, kUtf16, 0}, {32769, kUtf16, 1}};
  for (const auto& c : cases) {
    std::u16string text(c.units, u'x');
    for (size_t i = 50; i < text.size(); i += 51) text[i] = u'\n';
    Load(text, c.encoding);
    linesCounted_ = 0;
    Drain();
    EXPECT_EQ(linesCounted_, c.messages) << c.units;
    ExpectFreshIndex();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(linesCounted_, c.messages) << c.units;
  }
}

TEST_F(ParagraphThreadTest, ReadersWaitForWhatTheyAskAndGetWhatAFullBuildGives) {
  const std::u16string text = MixedText(size_t{3} << 20, 7);
  Load(text);
  const Entries fresh = FreshParagraphs(data_.get());
  // The line of an offset near the end: the reader waits for it.
  const int32_t offset = data_->Size - 100;
  TKVEditorText check(nullptr);
  check.Data = data_.get();
  check.BuildParagraphs(false);
  const int32_t expected = check.FindLine(offset, avMain);
  check.Data = nullptr;
  EXPECT_EQ(ed_->FindLine(offset, avMain), expected);
  EXPECT_EQ(ed_->FindParagraph(offset), expected);
  ExpectFreshIndex();
  EXPECT_EQ(Paragraphs(*ed_), fresh);
  // The style right after loading rests on at least 100 entries.
  Load(text);
  ed_->GetLineBreakStyle();
  EXPECT_GE(ed_->LineBreakCount, 100);
  ExpectFreshIndex();
}

TEST_F(ParagraphThreadTest, OneLongLineEndsCRLFAndUniform) {
  Load(std::u16string(200000, u'y'));
  ExpectFreshIndex();
  EXPECT_EQ(ed_->LineBreakStyle, lbCRLF);
  EXPECT_TRUE(ed_->UniformLineBreaks);
}

TEST_F(ParagraphThreadTest, AStoppedThreadPostsNothingAndAPauseAfterTheEndFreesIt) {
  const std::u16string text = MixedText(size_t{2} << 20, 3);
  Load(text);
  linesCounted_ = 0;
  bool ended = false;
  {
    // Held still, the thread cannot reach the end between the look and the stop.
    TKVEditorText::TParagraphPause pause(*ed_, TKVEditorText::TParagraphPause::pkOffset, 0);
    ended = ed_->ParagraphThread == nullptr || ed_->ParagraphThread->HandedComplete();
    ed_->TerminateThreads();
  }
  EXPECT_EQ(ed_->ParagraphThread, nullptr);
  QCoreApplication::sendPostedEvents();
  // Only a count that reached the end before the stop has posted its message.
  EXPECT_EQ(linesCounted_, ended ? 1 : 0);
  // A count that has ended: the next pause frees the thread.
  Load(text);
  // On a busy machine the count may end inside the load, whose own pause
  // has freed the thread already.
  if (auto* t = ed_->ParagraphThread) {
    while (!t->Finished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(t->PauseAtOffset(0));
  }
  EXPECT_EQ(ed_->ParagraphThread, nullptr);
  EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));
}

TEST_F(ParagraphThreadTest, AnEditorThatIsNotTheCurrentOneOwesItsCount) {
  const std::u16string text = MixedText(200000, 5);
  data_ = TKVEditorDataBuffered::CreateFromString(text, kUtf8);
  view_ = std::make_unique<TKVEditorView>();
  TKVEditorText other(view_.get());  // the view shows no editor of its own
  other.SetData(data_.get());
  EXPECT_TRUE(other.CountPending);
  EXPECT_EQ(other.ParagraphThread, nullptr);
  view_->Editor = &other;
  other.ResumeThreads();
  EXPECT_FALSE(other.CountPending);
  other.CompleteParagraphs();
  EXPECT_EQ(Paragraphs(other), FreshParagraphs(data_.get()));
  view_->Editor = nullptr;
  other.SetData(nullptr);
}

// Waiting for the whole count, the waiting thread scans the rest itself from
// wherever the thread got to: the index, its styles and the message must be
// those of a fresh build and of a count the thread ends. Generated UTF-8
// with every line-break kind, four-byte characters (surrogate pairs once
// read) and ill-formed bytes, and a UTF-16 text of CR LF, LF and CR.
TEST_F(ParagraphThreadTest, TheWaitingThreadFinishesTheCountAsAFreshBuildWouldGiveIt) {
  using testing_support::GeneratedUtf8;
  const TBytes utf8 = GeneratedUtf8(17, size_t{3} << 20);
  const std::u16string mixed = MixedText(size_t{1} << 20, 5);
  TBytes utf16(mixed.size() * 2);
  std::memcpy(utf16.data(), mixed.data(), utf16.size());
  struct TCase {
    const char* Name;
    const TBytes* Bytes;
    EncodingId Encoding;
    int32_t CountedFirst;  // entries the thread hands over before the wait (0: none)
  } cases[] = {
      {"UTF-8 at once", &utf8, kUtf8, 0},
      {"UTF-8 after the thread's first batches", &utf8, kUtf8, 3000},
      {"UTF-16 after the thread's first batches", &utf16, kUtf16, 1000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    data_ = TKVEditorDataBuffered::CreateFromBytes(*c.Bytes, 0, static_cast<int32_t>(c.Bytes->size()), c.Encoding);
    view_ = std::make_unique<TKVEditorView>();
    view_->resize(400, 300);
    view_->show();
    auto e = std::make_unique<TKVEditorText>(view_.get());
    ed_ = e.get();
    view_->SetEditor(std::move(e));
    view_->OnLinesCounted = [this] { ++linesCounted_; };
    ed_->SetData(data_.get());
    // The count starts again here, so that a thread runs whatever the load
    // finished meanwhile.
    ed_->CompleteParagraphs();
    Drain();
    linesCounted_ = 0;
    ed_->LineBreakCount = 0;
    ed_->StartParagraphThread();
    ASSERT_NE(ed_->ParagraphThread, nullptr);
    while (ed_->ParagraphThread && !ed_->ParagraphThread->HandedComplete() &&
           ed_->ParagraphThread->CountedEntries.load() < c.CountedFirst)
      std::this_thread::yield();
    ed_->CompleteParagraphs();
    EXPECT_EQ(ed_->ParagraphThread, nullptr);
    EXPECT_FALSE(ed_->ParagraphsIncomplete);
    EXPECT_EQ(Paragraphs(*ed_), FreshParagraphs(data_.get()));
    TKVEditorText fresh(nullptr);
    fresh.Data = data_.get();
    fresh.BuildParagraphs(false);
    EXPECT_EQ(ed_->LineBreakStyle, fresh.LineBreakStyle);
    EXPECT_EQ(ed_->UniformLineBreaks, fresh.UniformLineBreaks);
    fresh.Data = nullptr;
    EXPECT_EQ(ed_->ViewLineCount[avMain], ed_->LineBreakCount);
    Drain();
    EXPECT_EQ(linesCounted_, 1);
  }
}

// A count that goes on from a short index (its first entry, or its first
// five) keeps that index while the thread fills the memory the index had,
// through an edit before the thread handed anything over, and ends with the
// index of a fresh build.
TEST_F(ParagraphThreadTest, AnEditBeforeTheFirstHandOverLeavesTheIndexOfAFreshBuild) {
  for (int32_t kept : {1, 5}) {
    SCOPED_TRACE(kept);
    Load(MixedText(size_t{1} << 20, 7));
    ed_->CompleteParagraphs();
    ASSERT_GT(ed_->LineBreakCount, 100);
    ed_->LineBreakCount = kept;
    {
      // The thread cannot scan while the editor's lock is held here.
      std::unique_lock<std::recursive_mutex> hold(ed_->SyncLock);
      ed_->StartParagraphThread();
      ASSERT_NE(ed_->ParagraphThread, nullptr);
      data_->InsertString(0, u"x");
      ASSERT_EQ(ed_->LineBreakCount, kept);
    }
    ExpectFreshIndex();
  }
}

// A count that goes on from a short index keeps a copy of its entries ahead
// of the list it hands over, and the first merge takes the list's memory
// whole only while the index still holds just those entries. An edit before
// the counted end that leaves their number as it was (but moves them, changes
// a break's kind, or takes one break out and puts another in) makes that copy
// stale: the index must still end as a fresh build gives it once the thread
// has handed everything over.
TEST_F(ParagraphThreadTest, EntriesEditedAfterTheCopyAheadOfTheListAreNotTakenOverStale) {
  // Entries {0}, {3, LF}, {6, CR}, {10, CR LF}, {13, LF}, then a text the
  // thread counts.
  const std::u16string text = u"ab\ncd\ref\r\ngh\nij" + MixedText(size_t{1} << 20, 9);
  struct TCase {
    const char* Name;
    int32_t From, To;  // replaced by Piece (From == To: inserted)
    std::u16string Piece;
  } cases[] = {
      {"no edit", 0, 0, u""},
      {"entries moved", 0, 0, u"x"},
      {"a break of another kind in place", 2, 3, u"\r"},
      {"a break taken out and one put in before it", 1, 3, u"\nb"},
  };
  constexpr int32_t kKept = 5;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(text);
    ed_->CompleteParagraphs();
    ASSERT_EQ(ed_->LineBreaks[kKept - 1], (TKVEditorLineBreak{13, lbLF}));
    ed_->LineBreakCount = kKept;
    {
      // The thread cannot scan while the editor's lock is held here.
      std::unique_lock<std::recursive_mutex> hold(ed_->SyncLock);
      ed_->StartParagraphThread();
      ASSERT_NE(ed_->ParagraphThread, nullptr);
      if (c.From < c.To) data_->ReplaceString(c.From, c.To, c.Piece);
      else if (!c.Piece.empty()) data_->InsertString(c.From, c.Piece);
      ASSERT_EQ(ed_->LineBreakCount, kKept);
    }
    // The whole rest goes through the thread's hand-over, not the count
    // the waiting thread would make itself.
    for (int i = 0; i < 10000 && ed_->ParagraphThread && !ed_->ParagraphThread->HandedComplete(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ed_->ParagraphThread && ed_->ParagraphThread->HandedComplete());
    ed_->MergeCountedParagraphs();
    ExpectFreshIndex();
  }
}

TEST_F(ParagraphThreadTest, ACloneOfATextBeingCountedGetsTheWholeIndex) {
  Load(MixedText(size_t{2} << 20, 11));
  ed_->ExtraLineSpacing = 3;
  auto clone = ed_->CloneForView(nullptr);
  auto* c = static_cast<TKVEditorText*>(clone.get());
  EXPECT_EQ(Paragraphs(*c), FreshParagraphs(data_.get()));
  c->Data = nullptr;
}

// Edits, bulk edits in data-sync brackets and stops of the thread at random
// moments of counts; each count must end with the index a fresh build gives.
TEST_F(ParagraphThreadTest, EditsAndStopsWhileCountingLeaveTheIndexOfAFreshBuild) {
  const char* env = std::getenv("VTQ_STRESS_MB");
  const size_t megabytes = env ? std::strtoul(env, nullptr, 10) : 2;
  std::mt19937 random(41);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Load(MixedText(megabytes << 20, 100 + round), round % 2 ? kUtf16 : kUtf8);
    const int32_t unit = Unit();
    for (int step = 0; step < 60; ++step) {
      auto* t = ed_->ParagraphThread;
      const int32_t size = data_->Size;
      // Mostly near where the count stands, where the edits and the scan meet.
      int32_t at = t && random() % 3 ? t->CountedTo.load() + static_cast<int32_t>(random() % 64) - 32
                                     : static_cast<int32_t>(random() % std::max(size, 1));
      at = std::clamp(at, 0, size) / unit * unit;
      switch (const unsigned kind = random() % 8) {
        case 0:
        case 1:
          CountingStep(*ed_, *data_, 0, at, 0, random() % 2 ? u"\n" : u"\r");
          break;
        case 2:
          CountingStep(*ed_, *data_, 0, at, 0, u"ab\r\ncd");
          break;
        case 3:
          CountingStep(*ed_, *data_, 1, at, static_cast<int32_t>(random() % 40), {});
          break;
        default:
          CountingStep(*ed_, *data_, kind - 2, at, 0, {});  // bulk indent, stop, events, lookup
          break;
      }
    }
    ExpectFreshIndex();
  }
}

}  // namespace
}  // namespace vtq::test
