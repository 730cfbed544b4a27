#pragma once
// Per-thread regex compilers, and two helpers built on them: a regex
// compiled straight into a ready matcher, and a search-and-replace over text
// buffers. Creating a compiler builds a whole grammar, so each thread keeps
// one regex compiler and one replacement compiler and reuses them; a
// compiler serves only the thread that owns it.
#include <memory>
#include <string>

#include "pattern/pattern_matcher.h"
#include "regex/regex_compiler.h"
#include "regex/regex_replace_compiler.h"

namespace vtq {

class TKVEditorData;

// The calling thread's regex compiler (without placeholders), created on
// first use. It lives until FreeThreadRegexCompilers or the thread's end.
TRegexCompiler* ThreadRegexCompiler();
// The same for the thread's replacement compiler.
TRegexReplaceCompiler* ThreadRegexReplaceCompiler();
// Frees the calling thread's two compilers; later calls create new ones.
void FreeThreadRegexCompilers();

// A matcher for the regex (multi-line on, the other options off but the
// three given), owning its pattern. A regex error raises vtq::Exception with
// the compiler's error text.
std::unique_ptr<TPatternMatcher> CreateRegexMatcher(const std::u16string& Regex, bool DotAll, bool CaseInsensitive,
                                                    bool FreeSpacing);

// Replaces every match of the regex in Source: in place when Target is
// Source, otherwise Target receives Source with every match replaced. An
// empty replacement deletes the matches. Nothing is written before both
// the regex and the replacement compiled; their errors raise vtq::Exception.
void RegexSearchReplaceFile(TKVEditorData* Source, TKVEditorData* Target, const std::u16string& Regex,
                            const std::u16string& Replacement, bool DotAll, bool CaseInsensitive, bool FreeSpacing);

}  // namespace vtq
