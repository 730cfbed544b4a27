/*
 * Builds by hand the run that the results-text tests share, and turns a finished document into
 * rows of text that can be compared. Each source is filled while the test still owns it, contexts
 * before the matches that point at them; Hand then moves it into R and the fixture keeps a plain
 * pointer, good as long as R lives. Dump walks the runs of a document in order, asks ObjectKind
 * what stands behind each, and puts the fold points and folding ranges after them.
 */
#include "results_fixture.h"

namespace vtq::test {

void ResultsFixture::BuildStandardRun() {
  // b.txt arrives first: one match from "beta" on line 3 to "delta" on line 5.
  auto b = Source("data/sub/deep/b.txt");
  TResultsContext* b3 = Context(*b, 3, u"alpha beta");
  Context(*b, 4, u"gamma");
  TResultsContext* b5 = Context(*b, 5, u"delta epsilon");
  TResultsMatch* mb = b->AddMatch(6, 22, 0, u"beta\r\ngamma\r\ndelta", {}, 0, 0);
  // Columns count from 1. "beta" starts at column 7 of "alpha beta"; the end is one past the last
  // character, so "delta" in columns 1 to 5 gives 6.
  mb->SetFirstContext(b3, 7);
  mb->SetLastContext(b5, 6);
  mb->SetReplacementText(u"B");
  mb->ShowReplacement = true;
  // Match() sets these two fields, but this match went through AddMatch directly, so they are set
  // here.
  b->MatchCount = 1;
  b->Matched = true;
  B = Hand(std::move(b));

  // a.txt: "foo" three times on lines 12 and 15, replaced by "qux" into a
  // target with a backup.
  auto a = Source("data/a.txt");
  TResultsContext* a12 = Context(*a, 12, u"foo bar foo");
  TResultsContext* a15 = Context(*a, 15, u"baz foo");
  auto target = std::make_unique<TResultsFileTarget>();
  target->Path = u"/out/a.txt";
  target->BackupName = u"/backup/a.txt";
  target->Source = a.get();
  // The columns are those of "foo" in the two lines. Match() adds 100 for each match already
  // there, so the start positions are 1, 109 and 205: rising and distinct without a real file
  // behind them.
  for (auto [c, offset] : {std::pair{a12, 1}, std::pair{a12, 9}, std::pair{a15, 5}}) {
    TResultsMatch* m = Match(*a, c, offset, u"foo", u"qux");
    m->AddToTarget(target.get(), m->StartPos, m->StartPos + 3, true);
  }
  A = Hand(std::move(a));
  // The pointer is taken before the move below leaves target empty.
  TargetA = target.get();
  R->AddResultsFile(std::move(target), 0);
  R->Flush();

  // c.bin, searched as bytes: a 20-byte match inside a 24-byte context.
  auto bin = Source("data/c.bin");
  bin->BinaryData = true;
  std::string bytes;
  for (int i = 0; i < 24; ++i) bytes.push_back(static_cast<char>(0x30 + i));
  TResultsContext* cb = ByteContext(*bin, 1, bytes);
  // The match leaves out the first two of the 24 bytes, so it starts at column 3 of its context
  // and ends two bytes before the context does.
  TResultsMatch* m = bin->AddMatch(2, 22, 0, {}, bytes.substr(2, 20), 0, 0);
  m->SetContext(cb, 3);
  m->SetReplacementBytes("XY");
  m->ShowReplacement = true;
  bin->MatchCount = 1;
  bin->Matched = true;
  Bin = Hand(std::move(bin));

  Empty = Hand(Source("data/empty.txt"));
  auto filtered = Source("data/filtered.txt");
  filtered->MarkSkipped();
  Filtered = Hand(std::move(filtered));
  auto failed = Source("data/locked.txt");
  failed->ErrorType = bqeFileOpen;
  Failed = Hand(std::move(failed));
}

// The first cast that succeeds names the kind, so the order matters wherever one class derives
// from another. Null gives "-", and an object of no listed class gives "object".
std::string ObjectKind(const TObject* Object) {
  if (!Object) return "-";
  if (dynamic_cast<const TResultsFileTarget*>(Object)) return "target";
  if (dynamic_cast<const TResultsFileSource*>(Object)) return "file";
  if (dynamic_cast<const TResultsContext*>(Object)) return "context";
  if (dynamic_cast<const TResultsMatch*>(Object)) return "match";
  if (dynamic_cast<const TResultsUniqueGlobalMatch*>(Object)) return "global";
  if (dynamic_cast<const TResultsUniqueFileMatch*>(Object)) return "unique";
  return "object";
}

std::string Dump(TBrontavelData& D) {
  std::string out;
  // Line breaks and tabs separate the rows and columns of the dump, so those in the text are
  // escaped. Going byte by byte is fine in UTF-8, where no part of a longer sequence equals an
  // ASCII character.
  const auto escape = [](const std::u16string& Text) {
    std::string s;
    for (char c : Utf16ToUtf8(Text)) {
      if (c == '\r') s += "\\r";
      else if (c == '\n') s += "\\n";
      else if (c == '\t') s += "\\t";
      else s += c;
    }
    return s;
  };
  for (int32_t i = 0; i < D.RunCount; ++i) {
    const TSyntax& run = D.SyntaxData->GetSyntax(i);
    const int32_t end = i + 1 < D.RunCount ? D.SyntaxData->GetSyntax(i + 1).Start : D.Size;
    out += std::to_string(run.ColorIndex) + "\t" + ObjectKind(D.RunObject(i)) + "\t" +
           escape(D.GetText(run.Start, end)) + "\n";
  }
  // Offsets are halved from bytes to characters here and in the ranges below.
  for (int32_t i = 0; i < D.FoldPointCount; ++i)
    out += "fold\t" + std::to_string(D.FoldPoints[size_t(i)].Offset / 2) + "\t" +
           std::to_string(D.FoldPoints[size_t(i)].Level) + "\n";
  for (const TTextFoldingChar& r : D.FoldRanges)
    out += "range\t" + std::to_string(r.StartOffset / 2) + "\t" + std::to_string(r.StopOffset / 2) + "\t" +
           std::to_string(int(r.Folded)) + "\n";
  return out;
}

}  // namespace vtq::test
