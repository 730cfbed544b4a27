#pragma once
// The encoding an HTML page declares: a page that begins with an html (or
// DOCTYPE) tag and declares its charset in a meta tag before the body, at
// most 10,000 characters after that tag, is relabelled to the declared
// encoding when the label is known and the switch keeps its ASCII text
// readable (or always, when forced).
//
// A detector holds a matcher with the state of its current search, so each
// thread uses its own: DetectHtmlEncoding creates the calling thread's
// detector on its first call, FreeThreadHtmlEncodingDetector frees it.
#include <memory>

#include "pattern/pattern_group.h"
#include "pattern/pattern_matcher.h"

namespace vtq {

class TKVEditorData;

class THTMLEncodingDetector {
 public:
  THTMLEncodingDetector();
  ~THTMLEncodingDetector();
  THTMLEncodingDetector(const THTMLEncodingDetector&) = delete;
  THTMLEncodingDetector& operator=(const THTMLEncodingDetector&) = delete;

  std::unique_ptr<TPatternMatcher> Matcher;  // the compiled detection regex
  TPatternGroup* CharsetGroup = nullptr;     // its group 1, the declared label; owned by the pattern

  // True when a declared charset was found, recognised and applied to Data.
  // Data that is not a byte store cannot be relabelled: it answers true only
  // when the declared encoding is the one it already has. A false answer may
  // still have switched the data to a Unicode encoding its bytes show.
  bool Detect(TKVEditorData* Data, bool Force);
};

// Detect, run by the calling thread's detector.
bool DetectHtmlEncoding(TKVEditorData* Data, bool Force);
// Frees the calling thread's detector; a later call creates a new one.
void FreeThreadHtmlEncodingDetector();

}  // namespace vtq
