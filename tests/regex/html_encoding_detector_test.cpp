/*
 * Runs HTML charset detection over small in-memory pages and checks two results: the returned
 * answer and the encoding the buffer holds afterwards. A table of cases feeds one loop through
 * DetectHtmlEncoding, a second test calls a detector object directly, and a third runs detections
 * on four threads at once. Threads that go through DetectHtmlEncoding finish with
 * FreeThreadHtmlEncodingDetector, called on that same thread.
 */
#include "regex/html_encoding_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "buffer/contiguous_store.h"

namespace vtq {
namespace {

// UTF-16LE bytes of an ASCII text.
std::string Utf16LeBytes(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    // Appended as a char: the string literal "\0" would count as empty and add nothing.
    out += '\0';
  }
  return out;
}

struct DetectCase {
  const char* name;
  std::string bytes;
  EncodingId start;
  bool force;
  // Separate from the encoding afterwards: the unforced UTF-16 page declaring windows-1252 expects
  // false, yet its encoding moves from 10 to 6.
  bool answer;
  EncodingId after;
};

// The gap counts the ">" of "<html>" plus the spaces, so 10000 gives 9999 spaces. It must be at
// least 1, since 0 would ask for a string of enormous size.
std::string Page(int gap, const std::string& meta) { return "<html>" + std::string(gap - 1, ' ') + meta; }

std::vector<DetectCase> Cases() {
  const std::string shortUtf8 = "<html><head><meta charset=\"UTF-8\"></head><body>x</body></html>";
  return {
      {"short form", shortUtf8, 10, false, true, 1},
      {"short form, spaced", "  <HTML lang=en>\n<head>\n< meta\tcharset = ' utf-8 '>", 10, false, true, 1},
      {"doctype", "<!DOCTYPE html><html><meta charset=windows-1251>", 10, false, true, 9},
      {"long form",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"></head>", 10,
       false, true, 100},
      {"content before http-equiv is not seen, the next tag is",
       "<html><meta content=\"text/html; charset=Shift_JIS\" http-equiv=\"Content-Type\">"
       "<meta charset=\"EUC-KR\">",
       10, false, true, 101},
      {"content before http-equiv only", "<html><meta content=\"text/html; charset=Shift_JIS\" http-equiv=x>", 10,
       false, false, 10},
      {"label ends at the colon", "<html><meta charset=\"ISO_8859-1:1987\">", 10, false, true, 18},
      {"body first", "<html><head></head><body><meta charset=\"UTF-8\"></body>", 10, false, false, 10},
      {"xml prolog first", "<?xml version=\"1.0\"?><html><meta charset=\"UTF-8\">", 10, false, false, 10},
      {"comment first", "<!-- x --><html><meta charset=\"UTF-8\">", 10, false, false, 10},
      {"plain text", "charset=UTF-8", 10, false, false, 10},
      {"unknown label", "<html><meta charset=\"x-unknown\">", 10, false, false, 10},
      {"label the system cannot read as HTML", "<html><meta charset=\"UTF-7\">", 10, false, false, 10},
      {"10,000 characters before the meta tag", Page(10000, "<meta charset=koi8-r>"), 10, false, true, 48},
      {"10,001 characters before the meta tag", Page(10001, "<meta charset=koi8-r>"), 10, false, false, 10},
      {"UTF-16 label on 8-bit text only when forced", "<html><meta charset=utf-16>", 10, false, false, 10},
      {"forced", "<html><meta charset=utf-16>", 10, true, true, 6},
      {"UTF-16 text declaring windows-1252", Utf16LeBytes("<html><meta charset=\"windows-1252\"></html>"), 10,
       false, false, 6},
      {"UTF-16 text declaring windows-1252, forced", Utf16LeBytes("<html><meta charset=\"windows-1252\"></html>"),
       10, true, true, 10},
  };
}

TEST(HtmlEncodingDetector, DetectsTheDeclaredCharset) {
  for (const DetectCase& c : Cases()) {
    // Each row needs a fresh buffer because detection can change its Encoding.
    auto data = TKVEditorDataBigBuffer::CreateFromAnsiStringAs(c.bytes, c.start);
    EXPECT_EQ(DetectHtmlEncoding(data.get(), c.force), c.answer) << c.name;
    EXPECT_EQ(data->Encoding, c.after) << c.name;
  }
  FreeThreadHtmlEncodingDetector();
}

TEST(HtmlEncodingDetector, DetectorOwnsTheRegexAndItsGroup) {
  THTMLEncodingDetector detector;
  // Fatal on failure, as the next line dereferences Matcher.
  ASSERT_NE(detector.Matcher, nullptr);
  EXPECT_EQ(detector.CharsetGroup, detector.Matcher->GroupByNumber(1));
  auto data = TKVEditorDataBigBuffer::CreateFromAnsiStringAs("<html><meta charset=big5>", 10);
  EXPECT_TRUE(detector.Detect(data.get(), false));
  EXPECT_EQ(data->Encoding, 103);
}

TEST(HtmlEncodingDetector, EveryThreadHasItsOwnDetector) {
  std::vector<std::thread> threads;
  // One counter per thread, so no lock is needed; the vector must not be resized while they run.
  std::vector<int> failures(4, 0);
  const char* labels[] = {"windows-1250", "windows-1251", "windows-1253", "windows-1254"};
  const EncodingId ids[] = {8, 9, 11, 12};
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        // Padding grows from 0 to 950 spaces, well inside the 10,000 characters the table accepts.
        auto data = TKVEditorDataBigBuffer::CreateFromAnsiStringAs(
            std::string("<html>") + std::string(size_t(i * 50), ' ') + "<meta charset=" + labels[t] + ">", 10);
        if (!DetectHtmlEncoding(data.get(), false) || data->Encoding != ids[t]) ++failures[t];
      }
      FreeThreadHtmlEncodingDetector();
    });
  }
  // Joining first makes the counters complete before they are compared.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace vtq
