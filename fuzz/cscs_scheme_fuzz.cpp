// Custom colouring scheme files over any bytes: a load either succeeds or
// fails with the one message that names the file; a loaded scheme colours
// the input's own text (a failing pass raises only the colourer's errors),
// with runs in order and every colour id known to the scheme, and answers
// bracket questions about every position (the enclosing searches and the
// closing texts at some) with positions inside the text.
// Input: the file's bytes (a byte-order mark selects UTF-8 or UTF-16).
#include <cstddef>
#include <cstdint>
#include <string>

#include "buffer/unicode_string_data.h"
#include "fuzz_input.h"
#include "match_checks.h"
#include "syntax/cscs_parser.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TCSCSParser P;
  try {
    P.LoadSchemeLines(TCSCSFile::LinesFromBytes(Bytes), u"f.kvcscs");
  } catch (const ECSCSError& E) {
    Check(E.Message() == u"f.kvcscs is not a valid KVCSCS file", "a load failure with another message");
    return 0;
  }
  for (auto& S : P.SubSyntaxes) S->Matcher->SearchStepBase = kFuzzSearchSteps;
  std::u16string Subject;
  for (const std::u16string& Line : TCSCSFile::LinesFromBytes(Bytes)) {
    if (Subject.size() > 2000) break;
    Subject += Line + u"\r\n";
  }
  TKVEditorDataUnicodeString Text(Subject);
  auto D = P.CreateSyntaxData();
  for (bool Brackets : {false, true}) {
    P.Prepare(D.get(), &Text);
    D->Reset(-1);
    D->BeginParse(0, Text.Size, nullptr, 0);
    int32_t From = 0, To = Text.Size;
    try {
      P.ParseRange(From, To, 0, Text.Size, Brackets, false);
    } catch (const ECSCSError&) {
      return 0;
    }
    int32_t CF = 0, CT = 0;
    D->EndParse(From, To, CF, CT);
    for (int32_t i = 0; i < D->RunCount(); ++i) {
      Check(D->GetSyntax(i).ColorIndex >= 0 && D->GetSyntax(i).ColorIndex < P.GetColorCount(), "an unknown colour id");
      Check(i == 0 || D->GetSyntax(i - 1).Start <= D->GetSyntax(i).Start, "runs out of order");
    }
  }
  const auto Find = [&](int32_t Pos, bool Match, bool Enclosing, bool Ahead) {
    int32_t P1 = Pos, P2 = Pos, P3 = -1, P4 = -1;
    uint8_t Status = 0;
    P.FindBrackets(Match, Enclosing, Ahead, P1, P2, P3, P4, Status);
    Check(P1 < 0 || (P1 <= P2 && P2 <= Text.Size), "a bracket outside the text");
    Check(P1 < 0 || P3 < 0 || (P3 <= P4 && P4 <= Text.Size), "a partner outside the text");
    Check(Status <= 2, "an unknown bracket status");
    bool Opening = false;
    P.GetMatchingBracketText(Pos, Opening);
  };
  for (int32_t Pos = 0; Pos <= Text.Size; Pos += 2) Find(Pos, true, false, false);
  // The enclosing searches walk the whole text: a few positions only.
  for (int32_t Pos = 0; Pos <= Text.Size; Pos += 2 * 97) {
    Find(Pos, false, true, false);
    Find(Pos, false, false, true);
  }
  return 0;
}
