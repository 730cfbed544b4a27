// A target file while it is written: its encoding, the offsets of the parts
// of its sources, and the rewrite of a combined target in another order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesearch/engine/results_target_core.h"
#include "filesearch/model/results_test_support.h"
#include "text/encodings.h"

namespace vtq {
namespace {

class ResultsTargetCoreTest : public testing_support::ResultsTreeTest {};

// The encoding asked for is kept as it is, while the parts may be written in another: UTF-16BE and
// UTF-7 both collect their text as UTF-16LE. A request of 0 marks the target binary and falls back
// to the default ANSI encoding.
TEST_F(ResultsTargetCoreTest, TargetEncodingDecidesHowPartsAreWritten) {
  struct TCase {
    EncodingId Requested;
    EncodingId Text;
    bool Binary;
  } cases[] = {
      {0, DefaultAnsiEncoding(), true},
      {encUtf8, encUtf8, false},
      {encUtf16be, encUtf16le, false},
      {encUtf7, encUtf16le, false},
      {encWin1252, encWin1252, false},
  };
  for (const TCase& c : cases) {
    TResultsFileTargetCore t(u"/t");
    t.SetTargetEncoding(c.Requested);
    EXPECT_EQ(t.RequestedEncoding, c.Requested);
    EXPECT_EQ(t.TextEncoding, c.Text) << int(c.Requested);
    EXPECT_EQ(t.BinaryData, c.Binary) << int(c.Requested);
  }
}

TEST_F(ResultsTargetCoreTest, CreationPlacesTheFile) {
  TResultsFileSource s;
  s.BinaryData = true;
  TResultsFileTargetCore own(&s);
  EXPECT_EQ(own.Source, &s);
  EXPECT_TRUE(own.BinaryData);
  // With true the file stands for one source, held in Source. With false it is a combined target:
  // Source stays null and the file given becomes the first entry of the Sources list.
  TResultsFileTargetCore copy(u"/copy", &s, true);
  EXPECT_EQ(copy.Source, &s);
  TResultsFileTargetCore merged(u"/merged", &s, false);
  EXPECT_EQ(merged.Source, nullptr);
  ASSERT_TRUE(merged.Sources);
  EXPECT_EQ(merged.GetFirstSource(), &s);
}

TEST_F(ResultsTargetCoreTest, PartOffsetsGrowInSteps) {
  TResultsFileTargetCore t(u"/big");
  // The target holds plain pointers, so each source is allocated on its own and keeps its address
  // when the vector grows.
  std::vector<std::unique_ptr<TResultsFileSource>> sources;
  TCollectBetweenTexts between;
  for (int i = 0; i < 300; ++i) {
    sources.push_back(std::make_unique<TResultsFileSource>());
    t.AddSourceFile(sources.back().get());
    t.AppendPart("xy", i == 0, false, between);
    // n parts need n + 1 offsets, a start and the end of each part. 255 parts just fill 256
    // entries; the 256th part (i = 255) needs entry 256, so the array grows by another 256.
    EXPECT_EQ(t.PartOffsets.size(), i < 255 ? 256u : 512u) << i;
  }
  // Entry 300 is the end of the last part: 300 parts of 2 bytes, with no between texts set.
  EXPECT_EQ(t.PartOffsets[300], 600);
  EXPECT_EQ(t.Size, 600);
}

TEST_F(ResultsTargetCoreTest, WriteCombinedCopiesThePartsInOrder) {
  std::vector<std::unique_ptr<TResultsFileSource>> sources;
  TResultsFileTargetCore t(u"/merged");
  TCollectBetweenTexts between;
  between.Header = "H|";
  between.AlternativeSeparator = ",";
  between.BeforePart = "<";
  between.AfterPart = ">";
  const char* names[] = {"b.txt", "c.txt", "a.txt"};
  for (int i = 0; i < 3; ++i) {
    sources.push_back(std::make_unique<TResultsFileSource>());
    // The order is checked through the node's name, so each source needs one.
    sources.back()->FileNode = Add(std::string("d/") + names[i]);
    t.AddSourceFile(sources.back().get());
    t.AppendPart(std::string("part-") + names[i][0], i == 0, false, between);
  }
  // The text after the first part is taken back when the second arrives:
  // the parts lie end to end.
  EXPECT_EQ(t.GetCurrentStream().DataString(), "<part-bpart-cpart-a");
  // The parts were added as b, c, a and come out as c, b, a: descending by name, not merely
  // reversed. The result goes to a second stream, as the first still holds the parts to copy.
  t.WriteCombined(3, between);
  EXPECT_EQ(t.CurrentStream, 2);
  EXPECT_EQ(t.Stream(2).DataString(), "H|<part-c>,<part-b>,<part-a>");
  std::string order;
  // The list of sources is reordered too, so that it agrees with the parts as written.
  for (TResultsFileSource* s : *t.Sources) order += char(s->FileNode->Name[0]);
  EXPECT_EQ(order, "cba");
  // Texts written, copies of parts already counted, are counted once.
  EXPECT_EQ(t.Size, int64_t(std::string("<part-bpart-cpart-a").size() + std::string("H|<>,<>,<>").size()));
}

TEST_F(ResultsTargetCoreTest, WriteCombinedNeedsTwoSources) {
  TResultsFileSource s;
  TResultsFileTargetCore t(u"/one", &s, false);
  TCollectBetweenTexts between;
  t.AppendPart("only", true, false, between);
  // With a single source there is nothing to reorder, so no second stream is begun.
  t.WriteCombined(2, between);
  EXPECT_EQ(t.CurrentStream, 1);
  t.FreeStreams();
  EXPECT_FALSE(t.Streams[0]);
}

}  // namespace
}  // namespace vtq
