#include "regex/html_encoding_detector.h"

#include "buffer/binary_store.h"
#include "regex/regex_search.h"
#include "text/charset_names.h"

namespace vtq {

namespace {

// Anchored at the start of the text; the lazy scan stops at the first body
// tag or charset declaration, at most 10,000 characters past the html tag,
// and the possessive quantifiers never retry shorter matches, so a text that
// is no page costs little however long it is.
constexpr char16_t kDetectionRegex[] =
    uR"(\A\s*+<(?:!DOCTYPE\s++)?+HTML.{0,10000}?<\s*+\b(?:body|meta\s++(?:http-equiv\s*+=\s*+["']?Content-Type["']?\s+content\s*+=\s*+["']?[^"'<>]*?)?charset\s*+=\s*+(?:["']\s*+)?+([-_ a-z0-9]++)))";

thread_local std::unique_ptr<THTMLEncodingDetector> ThreadHtmlEncodingDetector;

}  // namespace

THTMLEncodingDetector::THTMLEncodingDetector()
    : Matcher(CreateRegexMatcher(kDetectionRegex, /*DotAll=*/true, /*CaseInsensitive=*/true, /*FreeSpacing=*/false)),
      CharsetGroup(Matcher->GroupByNumber(1)) {}

THTMLEncodingDetector::~THTMLEncodingDetector() = default;

bool THTMLEncodingDetector::Detect(TKVEditorData* Data, bool Force) {
  auto* bytes = dynamic_cast<TKVEditorDataBinary*>(Data);
  if (bytes != nullptr) bytes->DetectEncoding(/*DetectBinary=*/false, /*DetectUnicode=*/true, /*DetectEscapes=*/false);
  if (!Matcher->FindInData(Data)) return false;
  // Empty when the body tag came first.
  const std::u16string label = CharsetGroup != nullptr ? CharsetGroup->GetText() : std::u16string();
  EncodingId found = 0;
  if (!CharsetNameToEncoding(label, found)) return false;
  if (found == Data->Encoding) return true;
  if (!Force && !EncodingsCompatible(Data->Encoding, found)) return false;
  if (bytes == nullptr) return false;
  bytes->SetEncoding(found);
  return true;
}

bool DetectHtmlEncoding(TKVEditorData* Data, bool Force) {
  if (!ThreadHtmlEncodingDetector) ThreadHtmlEncodingDetector = std::make_unique<THTMLEncodingDetector>();
  return ThreadHtmlEncodingDetector->Detect(Data, Force);
}

void FreeThreadHtmlEncodingDetector() { ThreadHtmlEncodingDetector.reset(); }

}  // namespace vtq
