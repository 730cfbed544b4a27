#include "pattern/start_program.h"

#include <algorithm>

namespace vtq {

namespace {

bool ConsumingKind(TPatternTokenKind k) {
  switch (k) {
    case tkAnyChar: case tkChar: case tkByte: case tkByteClass: case tkCharClass:
    case tkLineBreak: case tkText: case tkCategory: case tkScript: case tkBlock: case tkGrapheme:
      return true;
    default:
      return false;
  }
}

bool ZeroWidthKind(TPatternTokenKind k) {
  return k == tkAnchor || k == tkWordBoundary || k == tkUnicodeBoundary || k == tkSubjectEdge;
}

}  // namespace

std::unique_ptr<TStartProgram> TStartProgram::Build(const TPattern& pattern) {
  auto p = std::make_unique<TStartProgram>();
  if (pattern.Start == nullptr) return nullptr;
  const int32_t match = p->Emit(soMatch, nullptr, -1);
  p->Entry = p->Chain(pattern.Start, match, 0);
  if (p->Failed || p->Entry < 0) return nullptr;
  return p;
}

std::unique_ptr<TStartProgram> TStartProgram::BuildThroughLookahead(const std::vector<TPatternToken*>& prefix,
                                                                   TPatternToken* look) {
  auto p = std::make_unique<TStartProgram>();
  const int32_t match = p->Emit(soMatch, nullptr, -1);
  int32_t pc = match;
  if (look->Kind == tkGroup) {
    if (look->Child != nullptr) pc = p->Chain(look->Child, match, 0);
  } else if (ConsumingKind(look->Kind)) {
    pc = p->Emit(soConsume, look, match);
  }
  for (auto it = prefix.rbegin(); it != prefix.rend() && !p->Failed; ++it) pc = p->Token(*it, pc, 0);
  if (p->Failed || pc < 0) return nullptr;
  p->Entry = pc;
  return p;
}

std::unique_ptr<TStartProgram> TStartProgram::BuildToMarker(const std::vector<TPatternToken*>& prefix,
                                                            TPatternToken* marker) {
  auto p = std::make_unique<TStartProgram>();
  const int32_t match = p->Emit(soMatch, nullptr, -1);
  int32_t pc = p->Emit(soAssert, marker, match);
  for (auto it = prefix.rbegin(); it != prefix.rend() && !p->Failed; ++it) pc = p->Token(*it, pc, 0);
  if (p->Failed || pc < 0) return nullptr;
  p->Entry = pc;
  return p;
}

int32_t TStartProgram::Emit(TStartOp op, TPatternToken* token, int32_t out, int32_t out2) {
  if (int32_t(Code.size()) >= kMaxInstructions) {
    Failed = true;
    return 0;
  }
  Code.push_back(TStartInstr{op, token, out, out2});
  return int32_t(Code.size()) - 1;
}

int32_t TStartProgram::Chain(TPatternToken* first, int32_t cont, int depth) {
  if (depth > kMaxDepth) Failed = true;
  // Each alternative from first on is a straight run of tokens up to the
  // next token that starts alternatives of its own (whose list then ends
  // the run) or to the chain's end.
  std::vector<int32_t> branches;
  std::vector<TPatternToken*> run;
  for (TPatternToken* a = first; a != nullptr && !Failed; a = a->Alternative) {
    run.clear();
    int32_t tail = cont;
    for (TPatternToken* t = a; t != nullptr; t = t->Next) {
      if (t != a && t->Alternative != nullptr) {
        // (Same continuation: what it emits stays known to this chain.)
        tail = Chain(t, cont, depth + 1);
        break;
      }
      run.push_back(t);
      if (t->NextNotOwned && t->Next != nullptr) {
        // A link to the rest of a chain that an earlier alternative (or an
        // enclosing chain) owns: the program from there on, emitted already.
        const auto at = Emitted.find(t->Next);
        if (at == Emitted.end()) {
          Failed = true;
        } else {
          tail = at->second;
        }
        break;
      }
    }
    int32_t pc = tail;
    for (auto it = run.rbegin(); it != run.rend() && !Failed; ++it) {
      pc = Token(*it, pc, depth);
      NoteEmitted(*it, pc);
    }
    branches.push_back(pc);
  }
  if (Failed) return -1;
  // A link to an alternative goes on with it and the alternatives after it.
  std::vector<TPatternToken*> alternatives;
  for (TPatternToken* a = first; a != nullptr; a = a->Alternative) alternatives.push_back(a);
  int32_t pc = branches.back();
  for (size_t i = branches.size() - 1; i-- > 0 && !Failed;) {
    pc = Emit(soSplit, nullptr, branches[i], pc);
    NoteEmitted(alternatives[i], pc);
  }
  return Failed ? -1 : pc;
}

void TStartProgram::NoteEmitted(const TPatternToken* t, int32_t pc) {
  auto [at, added] = Emitted.try_emplace(t, pc);
  EmittedUndo.emplace_back(t, added ? -1 : at->second);
  at->second = pc;
}

void TStartProgram::ForgetEmittedSince(size_t undo) {
  while (EmittedUndo.size() > undo) {
    const auto [t, before] = EmittedUndo.back();
    EmittedUndo.pop_back();
    if (before < 0)
      Emitted.erase(t);
    else
      Emitted[t] = before;
  }
}

int32_t TStartProgram::Once(TPatternToken* t, int32_t cont, int depth) {
  if (t->Kind == tkGroup) {
    if (t->Child == nullptr) return cont;
    // The body goes on at its own continuation (a repetition's loop, say):
    // its tokens' programs mean nothing outside this copy of it.
    const size_t undo = EmittedUndo.size();
    const int32_t pc = Chain(t->Child, cont, depth + 1);
    ForgetEmittedSince(undo);
    return pc;
  }
  return Emit(ConsumingKind(t->Kind) ? soConsume : soAssert, t, cont);
}

int32_t TStartProgram::Token(TPatternToken* t, int32_t cont, int depth) {
  if (t->MaxCount == 0 || t->OpensCapture) return cont;
  if (t->OnMatch || t->OnFail || t->BalanceGroup != nullptr || t->IsCondition) {
    Failed = true;
    return -1;
  }
  if (t->IsFail) return Emit(soFail, t, -1);
  if (t->IsEmpty || t->Kind == tkEmpty || t->Kind == tkCaptureOpen) return cont;
  if (t->Kind == tkGroup) {
    // A lookaround holds as far as the program knows.
    if (t->ZeroWidth || t->Negative || t->LookbehindMax > 0) return cont;
  } else if (ConsumingKind(t->Kind) && (t->ZeroWidth || t->Negative)) {
    // A lookahead folded into the token it tests: it holds as far as the
    // program knows.
    return cont;
  } else if (ZeroWidthKind(t->Kind)) {
    // A zero-width test repeated holds as often as once; an optional one
    // may always be left out.
    return t->MinCount == 0 ? cont : Emit(soAssert, t, cont);
  } else if (!ConsumingKind(t->Kind) || t->Backward) {
    Failed = true;
    return -1;
  }
  const int32_t min = std::max(t->MinCount, 0), max = t->MaxCount;
  if (min > kMaxInstructions || (max != kPatternUnbounded && max - min > kMaxInstructions)) {
    Failed = true;
    return -1;
  }
  int32_t pc = cont;
  if (max == kPatternUnbounded) {
    const int32_t loop = Emit(soSplit, nullptr, -1, cont);
    const int32_t body = Once(t, loop, depth);
    if (Failed) return -1;
    Code[size_t(loop)].Out = body;
    pc = loop;
  } else {
    for (int32_t i = min; i < max && !Failed; ++i) pc = Emit(soSplit, nullptr, Once(t, pc, depth), cont);
  }
  for (int32_t i = 0; i < min && !Failed; ++i) pc = Once(t, pc, depth);
  return Failed ? -1 : pc;
}

void TVisitedStarts::Reset(int32_t base, int32_t unit, int32_t positions) {
  const int64_t instructions = int64_t(Program->Code.size());
  Base = base;
  Unit = std::max(unit, 1);
  Width = int32_t(std::max<int64_t>(1, std::min<int64_t>(positions, kMaxBits / std::max<int64_t>(instructions, 1))));
  const size_t words = size_t((int64_t(Width) * instructions + 63) / 64);
  if (Bits.size() < words) {
    Bits.assign(words, 0);
  } else {
    const size_t used = size_t((int64_t(Touched) * instructions + 63) / 64);
    std::fill(Bits.begin(), Bits.begin() + std::min(used, Bits.size()), 0);
  }
  Touched = 0;
}

}  // namespace vtq
