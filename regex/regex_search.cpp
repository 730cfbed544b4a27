// Per-thread compilers and the regex search helpers.
#include "regex/regex_search.h"

#include "pattern/pattern_replace.h"
#include "platform/exception.h"

namespace vtq {

namespace {

// Owned by the thread: a thread that ends without FreeThreadRegexCompilers
// frees them at its exit.
thread_local std::unique_ptr<TRegexCompiler> ThreadCompiler;
thread_local std::unique_ptr<TRegexReplaceCompiler> ThreadReplaceCompiler;

}  // namespace

TRegexCompiler* ThreadRegexCompiler() {
  // If construction throws, the pointer stays null and the next call tries again.
  if (!ThreadCompiler) ThreadCompiler = std::make_unique<TRegexCompiler>(false);
  return ThreadCompiler.get();
}

TRegexReplaceCompiler* ThreadRegexReplaceCompiler() {
  if (!ThreadReplaceCompiler) ThreadReplaceCompiler = std::make_unique<TRegexReplaceCompiler>(false);
  return ThreadReplaceCompiler.get();
}

// Pointers obtained earlier from the two accessors dangle after this call, so they should not be
// kept across it.
void FreeThreadRegexCompilers() {
  ThreadCompiler.reset();
  ThreadReplaceCompiler.reset();
}

std::unique_ptr<TPatternMatcher> CreateRegexMatcher(const std::u16string& Regex, bool DotAll, bool CaseInsensitive,
                                                    bool FreeSpacing) {
  TRegexCompiler* c = ThreadRegexCompiler();
  // The compiler is reused by everything on this thread, so a setting left by an earlier user has
  // to be put back before compiling.
  c->SharedGroupNames = false;
  std::unique_ptr<TPattern> p = c->CompileRegex(Regex, DotAll, CaseInsensitive, FreeSpacing);
  // The error text belongs to the shared compiler and is read before anything else compiles with
  // it.
  if (!p) throw Exception(c->ErrorMessage());
  return std::make_unique<TPatternMatcher>(std::move(p));
}

void RegexSearchReplaceFile(TKVEditorData* Source, TKVEditorData* Target, const std::u16string& Regex,
                            const std::u16string& Replacement, bool DotAll, bool CaseInsensitive, bool FreeSpacing) {
  // The matcher comes first because the replacement resolves its group references against this
  // pattern. Being declared first, it is also destroyed after the replacement.
  std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(Regex, DotAll, CaseInsensitive, FreeSpacing);
  std::unique_ptr<TPatternReplacement> r;
  if (!Replacement.empty()) {
    TRegexReplaceCompiler* rc = ThreadRegexReplaceCompiler();
    r = CompileReplacement(*rc, m->Pattern.get(), Replacement);
    if (!r) throw Exception(rc->ErrorMessage());
  } else {
    // A replacement without pieces: every match is replaced by nothing.
    r = std::make_unique<TPatternReplacement>();
  }
  // Only the same buffer object counts as in place; two buffers with equal text take the other
  // path.
  if (Source == Target)
    ReplaceAll(*m, r.get(), Source);
  else
    ReplaceAllInto(*m, r.get(), Source, Target);
}

}  // namespace vtq
