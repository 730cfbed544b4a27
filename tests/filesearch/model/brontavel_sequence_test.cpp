// Sequences: new and cloned steps, and which file sources they use.
#include "filesearch/model/brontavel_sequence.h"

#include <gtest/gtest.h>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_selection.h"

namespace vtq {
namespace {

// Checks that a cloned step or sequence stands on its own and that a sequence reports which kinds
// of file source its steps draw on. The helper builds a step from a source and an optional
// selection, so the table rows differ in those inputs alone. Both tests then walk their rows and
// hold the clone against the object it came from.
std::unique_ptr<TBrontavelSequenceStep> Step(uint8_t Source, bool WithSelection) {
  auto step = std::make_unique<TBrontavelSequenceStep>();
  step->FileSource = Source;
  if (WithSelection) {
    step->FileSelection = std::make_unique<TBrontavelFileSelection>(false);
    step->FileSelection->IncludeFileMasks = u"*.txt";
  }
  step->Action = std::make_unique<TBrontavelAction>();
  step->Action->TargetLocation = u"/out";
  return step;
}

TEST(Sequence, StepsCloneWithTheirOwnSelectionsOnly) {
  TBrontavelSequenceStep fresh;
  EXPECT_TRUE(fresh.Enabled);
  EXPECT_TRUE(fresh.Clone()->Enabled);
  fresh.Enabled = false;
  EXPECT_FALSE(fresh.Clone()->Enabled);

  const struct {
    uint8_t source;
    bool keepsSelection;
  } cases[] = {{sfsFileSelector, false}, {sfsOwn, true}, {sfsStepTargets, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.source));
    auto step = Step(c.source, true);
    auto clone = step->Clone();
    EXPECT_EQ(clone->FileSource, c.source);
    // Every step here holds a selection, yet only the sfsOwn clone has one; the other two rows
    // expect null. The assertion is fatal because the lines below dereference the pointer.
    ASSERT_EQ(clone->FileSelection != nullptr, c.keepsSelection);
    if (c.keepsSelection) {
      EXPECT_NE(clone->FileSelection.get(), step->FileSelection.get());
      EXPECT_EQ(clone->FileSelection->IncludeFileMasks, u"*.txt");
    }
    ASSERT_NE(clone->Action, nullptr);
    EXPECT_NE(clone->Action.get(), step->Action.get());
    EXPECT_EQ(clone->Action->TargetLocation, u"/out");
  }
}

TEST(Sequence, FileSourcesInUse) {
  const struct {
    std::vector<uint8_t> sources;
    bool selector;
    bool other;
  } cases[] = {
      {{}, false, false},
      {{sfsOwn, sfsOwn}, false, true},
      {{sfsFileSelector}, true, false},
      {{sfsFileSelector, sfsStepMatched}, true, true},
  };
  for (const auto& c : cases) {
    TBrontavelSequence sequence;
    for (uint8_t s : c.sources) sequence.Steps.push_back(Step(s, s == sfsOwn));
    // The two answers are independent: an empty sequence gives false for both, and one
    // sfsFileSelector step next to an sfsStepMatched step gives true for both.
    EXPECT_EQ(sequence.UsesFileSelector(), c.selector);
    EXPECT_EQ(sequence.UsesOtherFileSources(), c.other);
    auto clone = sequence.Clone();
    ASSERT_EQ(clone->GetStepCount(), sequence.GetStepCount());
    for (int32_t i = 0; i < clone->GetStepCount(); ++i) EXPECT_EQ(clone->GetStep(i)->FileSource, c.sources[size_t(i)]);
  }
}

}  // namespace
}  // namespace vtq
