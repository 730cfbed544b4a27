#pragma once
// A tiny pattern description for the optimizer tests, built into token
// graphs through the token constructors, and a runner that records what the
// matcher reports over a subject: every match of a find-next loop with the
// span of every group, and the final status. Running one description with
// and without the optimizer and comparing the records is the differential
// test.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_optimizer.h"

namespace vtq::otest {

// A node of a pattern description.
struct Node {
  enum Kind : uint8_t { Char, Any, Class, Backref, Seq, Alt, Group, Repeat };
  // Group kinds.
  enum GroupKind : uint8_t { Plain, Capture, AtomicGroup, Ahead, NotAhead, Behind, NotBehind };
  // Repetition modes.
  enum Mode : uint8_t { Greedy, Lazy, Possessive };

  Kind K = Char;
  char16_t C = 0;
  GroupKind G = Plain;
  int32_t Min = 1, Max = 1;
  Mode M = Greedy;
  std::vector<Node> Kids;

  static Node Ch(char16_t c) { Node n; n.K = Char; n.C = c; return n; }
  static Node Dot() { Node n; n.K = Any; return n; }
  static Node AB() { Node n; n.K = Class; return n; }
  static Node Ref() { Node n; n.K = Backref; return n; }
  static Node Cat(Node a, Node b) { Node n; n.K = Seq; n.Kids = {std::move(a), std::move(b)}; return n; }
  static Node Or(Node a, Node b) { Node n; n.K = Alt; n.Kids = {std::move(a), std::move(b)}; return n; }
  static Node Grp(GroupKind g, Node a) { Node n; n.K = Group; n.G = g; n.Kids = {std::move(a)}; return n; }
  static Node Rep(Node a, int32_t min, int32_t max, Mode m = Greedy) {
    Node n; n.K = Repeat; n.Min = min; n.Max = max; n.M = m; n.Kids = {std::move(a)}; return n;
  }

  // The description in the usual regex notation (for failure messages).
  std::string Show() const;
};

// How lookbehinds are built: stepping (a forward sub-chain tried from
// positions to the left) or reading backwards (tokens in reverse order, each
// reading to the left).
enum class BehindStyle : uint8_t { Stepping, Backward };

// Builds a pattern; group 1 always exists so that a backreference has a
// target even when no group captures.
std::unique_ptr<TPattern> Build(const Node& n, BehindStyle style = BehindStyle::Stepping);

// What one find-next loop over a subject reported.
struct Record {
  struct Match {
    int Start = 0, End = 0;
    std::vector<std::pair<int, int>> Groups;  // character offsets; -1 when not taking part
    bool operator==(const Match&) const = default;
  };
  std::vector<Match> Matches;
  int Status = 0;
  bool operator==(const Record&) const = default;
  std::string Show() const;
};

// Runs the pattern over the subject (FindInData, then FindNext while it
// finds, at most `limit` matches). The matcher takes the pattern.
Record Run(std::unique_ptr<TPattern> pattern, const std::u16string& subject, int limit = 64);

// Every subject over the given characters up to the given length.
std::vector<std::u16string> AllSubjects(const std::u16string& alphabet, int maxLength);

std::string ToUtf8(const std::u16string& s);

}  // namespace vtq::otest
