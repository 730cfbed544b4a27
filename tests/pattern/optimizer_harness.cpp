/*
 * Builds token graphs from small pattern descriptions, runs the matcher over a subject and keeps
 * what it reports in a form that can be compared and printed. Build walks the Node tree and gives
 * the finished graph to a new TPattern; Run takes that pattern over and collects a find-next loop
 * into a Record. Each call of Build makes a fresh graph, which callers need because the optimizer
 * rewrites a graph in place and Run uses its pattern up.
 */
#include "optimizer_harness.h"

#include <algorithm>

#include "pattern_builder.h"
#include "platform/utf.h"

namespace vtq::otest {

std::string ToUtf8(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) {
    if (c == u'\n')
      r += "\\n";
    else if (c < 128)
      r += char(c);
    else
      r += "\\u" + std::to_string(unsigned(c));
  }
  return r;
}

std::string Node::Show() const {
  switch (K) {
    case Char: return ToUtf8(std::u16string(1, C));
    case Any: return ".";
    case Class: return "[ab]";
    case Backref: return "\\1";
    // No parentheses are needed here, since alternations and repetitions bring their own.
    case Seq: return Kids[0].Show() + Kids[1].Show();
    case Alt: return "(?:" + Kids[0].Show() + "|" + Kids[1].Show() + ")";
    case Group: {
      static const char* open[] = {"(?:", "(", "(?>", "(?=", "(?!", "(?<=", "(?<!"};
      return open[G] + Kids[0].Show() + ")";
    }
    case Repeat: {
      std::string q;
      // Other counts print both bounds, so an exact two shows as {2,2}.
      if (Min == 0 && Max == kPatternUnbounded) q = "*";
      else if (Min == 1 && Max == kPatternUnbounded) q = "+";
      else if (Min == 0 && Max == 1) q = "?";
      else q = "{" + std::to_string(Min) + "," + std::to_string(Max) + "}";
      if (M == Lazy) q += "?";
      if (M == Possessive) q += "+";
      return "(?:" + Kids[0].Show() + ")" + q;
    }
  }
  return "?";
}

namespace {

struct Builder {
  TPattern& P;
  BehindStyle Style;
  TPatternGroup* Group1 = nullptr;
  int NextNumber = 1;

  TPatternGroup* NewGroup() {
    // The first capture built takes over the group Build has already registered; later ones get 2,
    // 3 and so on.
    if (NextNumber == 1 && Group1) {
      ++NextNumber;
      return Group1;
    }
    auto* g = new TPatternGroup(u"", NextNumber++);
    P.AddGroup(g);
    return g;
  }

  static TPatternToken* Wrap(TPatternToken* chain) {
    return TPatternToken::CreateGroup(chain, false, false);
  }

  // A single token standing for the chain (wrapped in a group unless it is one).
  TPatternToken* Unit(const Node& n, bool backward) {
    TPatternToken* c = Chain(n, backward);
    // A repeat count sits on one token, so a sequence or an alternation must first become a group.
    if (c->Next || c->Alternative) c = Wrap(c);
    return c;
  }

  // The chain for n; with backward, tokens come in reverse order and read to
  // the left.
  TPatternToken* Chain(const Node& n, bool backward) {
    switch (n.K) {
      case Node::Char: {
        auto* t = TPatternToken::CreateChar(n.C, 0);
        t->Backward = backward;
        return t;
      }
      case Node::Any: {
        auto* t = TPatternToken::CreateAnyChar();
        t->Backward = backward;
        return t;
      }
      case Node::Class: {
        auto* t = TPatternToken::CreateCharClass(TPatternChar::CreateChars(u"ab"), false);
        t->Backward = backward;
        return t;
      }
      case Node::Backref: {
        auto* t = TPatternToken::CreateBackref(Group1, 0);
        t->Backward = backward;
        return t;
      }
      case Node::Seq: {
        const Node& first = backward ? n.Kids[1] : n.Kids[0];
        const Node& second = backward ? n.Kids[0] : n.Kids[1];
        TPatternToken* a = Chain(first, backward);
        // Next continues one branch only, so an alternation has to become a single token before b
        // is linked behind it.
        if (a->Alternative) a = Wrap(a);
        TPatternToken* b = Chain(second, backward);
        if (b->Alternative) b = Wrap(b);
        test::AppendNext(a, b);
        return a;
      }
      case Node::Alt: {
        TPatternToken* a = Chain(n.Kids[0], backward);
        // The first operand needs its Alternative link free. The second may itself be a list,
        // which then simply continues this one.
        if (a->Alternative) a = Wrap(a);
        TPatternToken* b = Chain(n.Kids[1], backward);
        a->Alternative = b;
        return a;
      }
      case Node::Group: {
        const bool behind = n.G == Node::Behind || n.G == Node::NotBehind;
        // A lookbehind sets the reading direction of its body afresh from the style; other groups
        // pass on the direction around them.
        const bool innerBackward = behind ? Style == BehindStyle::Backward : backward;
        // The number is taken before the body is built, so in ((a)) the outer group is 1 and the
        // inner one 2.
        TPatternGroup* g = n.G == Node::Capture ? NewGroup() : nullptr;
        TPatternToken* sub = Chain(n.Kids[0], innerBackward);
        // Relies on the order of GroupKind, where the four lookarounds come last.
        const bool zeroWidth = n.G >= Node::Ahead;
        const bool negative = n.G == Node::NotAhead || n.G == Node::NotBehind;
        TPatternToken* t = TPatternToken::CreateGroup(sub, zeroWidth, negative);
        t->Backward = behind || backward;
        if (behind && Style == BehindStyle::Stepping) {
          int32_t min = 0, max = 0;
          sub->GetLengthRange(min, max, true);
          t->LookbehindMin = min;
          // A body that can only be empty has a maximum of 0, which is raised to 1.
          t->LookbehindMax = std::max(max, 1);
        }
        if (n.G == Node::AtomicGroup) t->Atomic = true;
        if (g) {
          t->CaptureGroup = g;
          g->Token = t;
        }
        return t;
      }
      case Node::Repeat: {
        TPatternToken* t = Unit(n.Kids[0], backward);
        // SetRepeat would overwrite a count or mode already there, so a{2} repeated three times
        // becomes (?:a{2}){3}.
        if (t->MinCount != 1 || t->MaxCount != 1 || t->Lazy || t->Possessive) t = Wrap(t);
        t->SetRepeat(n.Min, n.Max, n.M == Node::Lazy, n.M == Node::Possessive);
        return t;
      }
    }
    return TPatternToken::CreateEmpty();
  }
};

}  // namespace

std::unique_ptr<TPattern> Build(const Node& n, BehindStyle style) {
  auto p = std::make_unique<TPattern>();
  Builder b{*p, style};
  // Group 1 must exist before Chain runs, because a backreference token takes its pointer.
  b.Group1 = new TPatternGroup(u"", 1);
  p->AddGroup(b.Group1);
  p->Start = b.Chain(n, false);
  return p;
}

std::string Record::Show() const {
  std::string s;
  for (const Match& m : Matches) {
    s += "[" + std::to_string(m.Start) + "," + std::to_string(m.End) + ")";
    for (const auto& g : m.Groups) s += " g(" + std::to_string(g.first) + "," + std::to_string(g.second) + ")";
    s += "; ";
  }
  s += "status " + std::to_string(Status);
  return s;
}

Record Run(std::unique_ptr<TPattern> pattern, const std::u16string& subject, int limit) {
  // One matcher serves every run, so its stack is allocated once.
  static TPatternMatcher m;
  m.Pattern = std::move(pattern);
  TKVEditorDataUnicodeString data(subject);
  Record r;
  bool found = m.FindInData(&data);
  // The limit ends the loop even if FindNext keeps finding, as it may when the advance after an
  // empty match is switched off.
  while (found && int(r.Matches.size()) < limit) {
    Record::Match match;
    // Offsets count bytes, two for each UTF-16 unit.
    match.Start = m.MatchStart.Offset / 2;
    match.End = m.MatchEnd.Offset / 2;
    for (TPatternGroup* g = m.Pattern->Groups ? m.Pattern->Groups->Next : nullptr; g; g = g->Next) {
      if (!g->Participated()) {
        match.Groups.push_back({-1, -1});
        continue;
      }
      int a = g->GetStart().Offset / 2, b = g->GetStop().Offset / 2;
      // Tokens that read to the left can leave the start behind the stop, so the pair is put in
      // order.
      match.Groups.push_back({std::min(a, b), std::max(a, b)});
    }
    r.Matches.push_back(std::move(match));
    found = m.FindNext();
  }
  r.Status = int(m.Status.load());
  // The matcher is static and outlives this call, so it is cleared and its pattern freed before
  // data goes away.
  m.Clear();
  m.Pattern.reset();
  return r;
}

std::vector<std::u16string> AllSubjects(const std::u16string& alphabet, int maxLength) {
  std::vector<std::u16string> all{u""};
  size_t from = 0;
  for (int len = 1; len <= maxLength; ++len) {
    // The strings from from to to are those of the previous length; fixing to first keeps the loop
    // off the ones it appends. Three characters up to length 2 give 1 + 3 + 9 = 13 subjects.
    const size_t to = all.size();
    for (size_t i = from; i < to; ++i)
      for (char16_t c : alphabet) all.push_back(all[i] + c);
    from = to;
  }
  return all;
}

}  // namespace vtq::otest
