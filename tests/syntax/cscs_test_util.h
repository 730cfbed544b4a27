/*
 * Turns structs that describe a custom scheme into the lines of its stored form, and runs the
 * parser's bracket mode over a text. TSchemeFile gathers the comments, elements, brackets and
 * subs, and Lines() flattens them in one fixed order. BracketPass prepares the parser with the
 * syntax data and the text, and FindAt then asks it about a position. FindAt is given only the
 * parser and a position, so a pass has to come first.
 */
#pragma once
// Scheme files for the custom-scheme tests, written line by line in the
// stored format of a chosen version.
#include <ostream>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "platform/utf.h"
#include "syntax/cscs_parser.h"

namespace vtq::test {

struct TSchemeElement {
  std::string Name = "e";
  std::string Regex = "";
  int Color = 1;
  int Switch = 0;
  int Action = 0;
  std::string Param1 = "", Param2 = "";
  bool CaseInsensitive = false, DotAll = false, FreeSpacing = false, ToEndOfLine = false;
  std::string OpenGroup = "", CloseGroup = "", Pairing = "", Nesting = "";
  bool Within = false;
  std::string CloseText = "";
};

struct TSchemeBracket {
  std::string Open = "", Close = "";
  bool Nested = true;
  int Kind = 0;
};

struct TSchemeSub {
  std::string Name = "sub";
  int Type = 1;  // 0 nested, 1 toggle
  int Color = 0;
  int LineColor = 0;
  std::vector<TSchemeElement> Elements = {};
};

struct TSchemeFile {
  int Version = 5;
  int MainColor = 0;
  std::vector<std::string> Comments = {};
  std::vector<TSchemeElement> Elements = {};
  std::vector<TSchemeBracket> Brackets = {};
  std::vector<TSchemeSub> Subs = {};

  // The lines carry no field names, so a value is known only by its place, and one line too many
  // or too few shifts all that follow. An untouched TSchemeFile gives 18 lines in version 5 and 15
  // in version 1.
  std::vector<std::u16string> Lines() const {
    std::vector<std::string> L;
    const auto B = [](bool b) { return std::string(b ? "True" : "False"); };
    const auto N = [](int n) { return std::to_string(n); };
    L = {"KVCSCS", N(Version), "Test scheme", "*.t", "Author", "a@example.org", "https://example.org"};
    if (Version >= 2) L.push_back("https://example.org/type");
    L.push_back(B(true));
    L.push_back("text one");
    if (Version >= 4) L.push_back("text two");
    L.push_back(N(int(Comments.size())));
    L.insert(L.end(), Comments.begin(), Comments.end());
    if (Version >= 4) L.push_back("0");
    L.push_back(N(MainColor));
    L.push_back(B(true));
    const auto Elements_ = [&](const std::vector<TSchemeElement>& Es) {
      L.push_back(N(int(Es.size())));
      for (const TSchemeElement& E : Es) {
        // An element takes 9 lines in version 1, 11 from version 2 and 20 from version 5. A field
        // that the chosen version does not store is dropped without notice.
        L.insert(L.end(), {E.Name, "", E.Regex, B(E.CaseInsensitive), B(E.DotAll), N(E.Color), N(E.Action)});
        if (Version >= 2) L.insert(L.end(), {E.Param1, E.Param2});
        L.insert(L.end(), {N(E.Switch), B(false)});
        if (Version >= 5) {
          L.insert(L.end(), {B(E.FreeSpacing), B(E.ToEndOfLine), B(false), E.OpenGroup, E.CloseGroup, E.Pairing,
                             E.Nesting, B(E.Within), E.CloseText});
        }
      }
    };
    Elements_(Elements);
    L.push_back(N(int(Brackets.size())));
    for (const TSchemeBracket& Br : Brackets) {
      L.insert(L.end(), {Br.Open, Br.Close, B(Br.Nested)});
      if (Version >= 4) L.push_back(N(Br.Kind));
    }
    L.push_back(N(int(Subs.size())));
    for (const TSchemeSub& S : Subs) {
      L.insert(L.end(), {S.Name, N(S.Type), N(S.Color), B(false)});
      if (Version >= 5) L.insert(L.end(), {N(S.LineColor), "", ""});
      Elements_(S.Elements);
    }
    std::vector<std::u16string> Result;
    for (const std::string& S : L) Result.push_back(Utf8ToUtf16(S));
    return Result;
  }
};

// A pass in bracket mode over the whole text (after any recorded edit), or
// up to End as if the text ended there.
inline void BracketPass(TCSCSParser& P, TSyntaxData& D, TKVEditorData& T, int32_t End = -1) {
  // Any negative End selects the whole text, while 0 is kept and gives an empty range.
  if (End < 0) End = T.Size;
  P.Prepare(&D, &T);
  D.BeginParse(0, End, nullptr, 0);
  int32_t From = 0, To = End;
  P.ParseRange(From, To, 0, End, true, false);
  int32_t CF = 0, CT = 0;
  D.EndParse(From, To, CF, CT);
}

// What FindBrackets answers: the bracket, its partner and the status.
struct TBracketAnswer {
  int32_t Start = -1, Stop = -1, PartnerStart = -1, PartnerStop = -1;
  // An int, because a uint8_t would be streamed as a character in failure messages.
  int Status = -1;
  bool operator==(const TBracketAnswer&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TBracketAnswer& A) {
  return Out << "{" << A.Start << ", " << A.Stop << ", " << A.PartnerStart << ", " << A.PartnerStop << ", "
             << A.Status << "}";
}

enum TBracketMode : uint8_t { bmAtPosition, bmEnclosing, bmAhead };

inline TBracketAnswer FindAt(TCSCSParser& P, int32_t Position, TBracketMode Mode = bmAtPosition) {
  TBracketAnswer R;
  // P1 and P2 both go in as the position and come back as the bounds of the bracket found.
  int32_t P1 = Position, P2 = Position, P3 = -1, P4 = -1;
  uint8_t Status = 0;
  P.FindBrackets(Mode == bmAtPosition, Mode == bmEnclosing, Mode == bmAhead, P1, P2, P3, P4, Status);
  R.Start = P1;
  // A negative start means that no bracket was found. The other fields then stay at -1, so
  // leftovers of the call cannot upset a comparison.
  if (P1 >= 0) {
    R.Stop = P2;
    R.PartnerStart = P3;
    R.PartnerStop = P4;
    R.Status = Status;
  }
  return R;
}
inline TBracketAnswer FindAt(TCSCSParser& P, int32_t Position, bool Enclosing) {
  return FindAt(P, Position, Enclosing ? bmEnclosing : bmAtPosition);
}

}  // namespace vtq::test
