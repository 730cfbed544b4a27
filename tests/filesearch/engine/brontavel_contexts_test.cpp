// The contexts of matches recorded in one file, driven directly: lines with
// extra lines before and after, long lines, numbering, records in single-byte,
// UTF-16 and UTF-8 data, split pieces, context-term matches and captures, the
// lines mode, sections as contexts, and later passes that find the contexts
// of the first again. Each case reads as the serialized contexts it expects.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "buffer/contiguous_store.h"
#include "buffer/stream_reader.h"
#include "filesearch/engine/brontavel_contexts.h"
#include "filesearch/engine/brontavel_matcher.h"
#include "filesearch/model/results_file.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "context_serializer.h"
#include "text/encoding_id.h"
#include "text/line_breaks.h"

namespace vtq {
namespace {

using TCtxOptions = TBrontavelContexts::TOptions;

TCtxOptions LineContexts(int32_t Before = 0, int32_t After = 0, bool Numbering = true) {
  TCtxOptions o;
  o.ContextType = TContextType::Line;
  o.Numbering = Numbering;
  o.ExtraBefore = Before;
  o.ExtraAfter = After;
  return o;
}

TCtxOptions Typed(TContextType Type, int32_t RecordSize = 0, TContextExtra Extra = TContextExtra::Context) {
  TCtxOptions o;
  o.ContextType = Type;
  o.RecordSize = RecordSize;
  o.Numbering = true;
  o.Extra = Extra;
  return o;
}

// One file's data, its results and the contexts over them.
class TContextBench {
 public:
  // Over the bytes as they are, of any encoding.
  // With Windowed, read through a stream's windows.
  TContextBench(const std::string& Bytes, EncodingId Encoding, const TCtxOptions& Options, bool Windowed = false)
      : TContextBench(u"", encUtf16le, Options) {
    if (Windowed) {
      auto stream = std::make_unique<TMemoryStream>();
      stream->Write(Bytes.data(), int64_t(Bytes.size()));
      auto d = std::make_unique<TKVEditorDataStreamReader>(stream.release(), true, 0, int32_t(Bytes.size()), 0);
      d->Encoding = Encoding;
      d->SetupEncoding();
      data_ = std::move(d);
    } else {
      data_ = TKVEditorDataBigBuffer::Create(TBytes(Bytes.begin(), Bytes.end()), Encoding);
    }
    Contexts.StartFile(data_.get(), &Source);
  }
  // The text as the store's reader decodes it, one unit per step.
  std::u16string Decoded() { return data_->GetText(0, data_->Size); }
  std::u16string Decoded(int32_t From, int32_t To) { return data_->GetText(From, To); }
  int32_t Size() const { return data_->Size; }
  TContextBench(const std::u16string& Text, EncodingId Encoding, const TCtxOptions& Options,
                const std::u16string& Term = u"", TSearchType TermType = TSearchType::Regex) {
    if (Encoding == encUtf16le) {
      data_ = TKVEditorDataBigBuffer::CreateFromString(Text);
    } else {
      std::string bytes;
      if (Encoding == encUtf8)
        bytes = Utf16ToUtf8(Text);
      else
        for (char16_t c : Text) bytes.push_back(char(c));
      data_ = TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), Encoding);
    }
    if (!Term.empty()) {
      TBrontavelActionPartContext part;
      part.SearchType = TermType;
      part.SearchText = Term;
      part.CaseSensitive = true;
      part.ContextType = TContextType::Search;
      term_ = std::make_unique<TBrontavelMatcher>(bmkContext, part);
      TMatcherCompileOptions o;
      o.RegexFlavor = rfPerl522;
      term_->Compile(o);
    }
    Source.SetContextScope(0, 0);
    Contexts.Setup(Options, term_.get());
    Contexts.StartFile(data_.get(), &Source);
  }
  // The byte offset of a character index.
  int32_t Byte(int32_t Char) {
    // From the last one asked for when it lies before.
    PosKVEdit p = data_->PosAt(Char >= last_char_ ? last_byte_ : 0);
    data_->SkipChars(p, Char >= last_char_ ? Char - last_char_ : Char);
    last_char_ = Char;
    last_byte_ = p.Offset;
    return p.Offset;
  }
  // Records a match over the characters Start..End and finds its contexts.
  TResultsMatch* Match(int32_t Start, int32_t End) {
    const int32_t bs = Byte(Start), be = Byte(End);
    TResultsMatch* m = Source.AddMatch(Start, End, 0, data_->GetText(bs, be), {}, 0, 0);
    Contexts.FindMatchContext(m, bs, be);
    return m;
  }
  TResultsMatch* SectionMatch(int32_t Start, int32_t End, int32_t SectionStart, int32_t SectionEnd, int32_t Number) {
    const int32_t bs = Byte(Start), be = Byte(End);
    TResultsMatch* m = Source.AddMatch(Start, End, 0, data_->GetText(bs, be), {}, 0, 0);
    Contexts.SetSectionContext(m, bs, be, Byte(SectionStart), Byte(SectionEnd), Number);
    return m;
  }
  std::string Of(const TResultsMatch* M) const { return test::DescribeMatch(*M); }
  // The characters from byte From to byte To as the store's reader steps.
  int32_t Chars(int32_t From, int32_t To) { return data_->CountChars(From, To); }
  // Every later search of the context term fails.
  void AbortTerm() { term_->Abort(); }

  TResultsFileSource Source;
  TBrontavelContexts Contexts;

 private:
  std::unique_ptr<TKVEditorDataWindowed> data_;
  std::unique_ptr<TBrontavelMatcher> term_;
  int32_t last_char_ = 0, last_byte_ = 0;
};

// Lines "l1\n" .. "l<n>\n"; line k starts at character 3 * (k - 1) while k < 10.
std::u16string Lines(int N) {
  std::u16string s;
  for (int i = 1; i <= N; ++i) s += u"l" + Utf8ToUtf16(std::to_string(i)) + u"\n";
  return s;
}

int32_t LineStart(int Line) {
  int32_t at = 0;
  for (int i = 1; i < Line; ++i) at += int32_t(std::to_string(i).size()) + 2;
  return at;
}

TEST(BrontavelContexts, LineContextsWithExtraLines) {
  struct TMatchAt {
    int Line, From, To;  // characters within the line, To on line + Span
    int Span;
  };
  struct TCase {
    const char* Name;
    TCtxOptions Options;
    std::vector<TMatchAt> Matches;
    std::vector<std::string> Expected;
    std::vector<std::string> Contexts;
  } cases[] = {
      {"a match over lines 3 to 5 records line 4 too",
       LineContexts(),
       {{3, 1, 1, 2}},
       {"F3:'l3\\n' L5:'l5\\n' N- A-"},
       {"3:'l3\\n'", "4:'l4\\n'", "5:'l5\\n'"}},
      {"two lines before and one after; the second match's own line is the first's after-context",
       LineContexts(2, 1),
       {{10, 1, 2, 0}, {11, 1, 2, 0}},
       {"F10:'l10\\n' N8:'l8\\n' A11:'l11\\n'", "F11:'l11\\n' N9:'l9\\n' A12:'l12\\n'"},
       {"8:'l8\\n'", "9:'l9\\n'", "10:'l10\\n'", "11:'l11\\n'", "12:'l12\\n'"}},
      {"numbering off counts contexts in recording order",
       LineContexts(0, 0, false),
       {{2, 0, 1, 0}, {5, 0, 1, 0}, {9, 0, 1, 0}},
       {"F1:'l2\\n' N- A-", "F2:'l5\\n' N- A-", "F3:'l9\\n' N- A-"},
       {"1:'l2\\n'", "2:'l5\\n'", "3:'l9\\n'"}},
      {"an empty match at the very start of the data gets no context",
       LineContexts(1, 1),
       {{1, 0, 0, 0}},
       {"F- N- A-"},
       {}},
      {"extra lines stop at the start and the end of the data",
       LineContexts(3, 3),
       {{2, 0, 1, 0}, {13, 0, 1, 0}},
       {"F2:'l2\\n' N1:'l1\\n' A5:'l5\\n'", "F13:'l13\\n' N10:'l10\\n' A14:'l14\\n'"},
       {"1:'l1\\n'", "2:'l2\\n'", "3:'l3\\n'", "4:'l4\\n'", "5:'l5\\n'", "10:'l10\\n'", "11:'l11\\n'",
        "12:'l12\\n'", "13:'l13\\n'", "14:'l14\\n'"}},
      {"more extra lines than the file has: all of them",
       LineContexts(1000000000, 1000000000),
       {{3, 0, 1, 0}},
       {"F3:'l3\\n' N1:'l1\\n' A14:'l14\\n'"},
       {"1:'l1\\n'", "2:'l2\\n'", "3:'l3\\n'", "4:'l4\\n'", "5:'l5\\n'", "6:'l6\\n'", "7:'l7\\n'",
        "8:'l8\\n'", "9:'l9\\n'", "10:'l10\\n'", "11:'l11\\n'", "12:'l12\\n'", "13:'l13\\n'", "14:'l14\\n'"}},
      {"two matches on one line share it and its extra lines",
       LineContexts(1, 1),
       {{6, 0, 1, 0}, {6, 1, 2, 0}},
       {"F6:'l6\\n' N5:'l5\\n' A7:'l7\\n'", "F6:'l6\\n' N5:'l5\\n' A7:'l7\\n'"},
       {"5:'l5\\n'", "6:'l6\\n'", "7:'l7\\n'"}},
  };
  for (const TCase& c : cases) {
    TContextBench b(Lines(14), encWin1252, c.Options);
    std::vector<TResultsMatch*> matches;
    for (const TMatchAt& m : c.Matches)
      matches.push_back(b.Match(LineStart(m.Line) + m.From, LineStart(m.Line + m.Span) + m.To));
    b.Contexts.FinishContexts();
    std::vector<std::string> got;
    for (TResultsMatch* m : matches) got.push_back(b.Of(m));
    EXPECT_EQ(got, c.Expected) << c.Name;
    EXPECT_EQ(test::DescribeContexts(b.Source), c.Contexts) << c.Name;
  }
}

TEST(BrontavelContexts, LongLinesCountAsSeveralLinesAtTheLimit) {
  std::u16string text(25000, u'x');
  text += u"\nshort\n";
  TContextBench b(text, encWin1252, LineContexts());
  TResultsMatch* inThird = b.Match(24000, 24001);
  TResultsMatch* next = b.Match(25001, 25006);
  ASSERT_NE(inThird->FirstContext, nullptr);
  EXPECT_EQ(inThird->FirstContext->LineNumber, 3u);
  EXPECT_EQ(inThird->FirstContext->StartPos, 20000);
  EXPECT_EQ(inThird->FirstContext->EndPos, 25001);
  EXPECT_EQ(inThird->ContextStart, 4001);  // 1-based in its context
  EXPECT_EQ(b.Of(next), "F4:'short\\n' N- A-");
}

// Lines end at every line break the text knows, whether the bytes are read
// in runs (UTF-8, Windows-1252) or character by character (UTF-16); in
// Windows-1252 the byte 0x85 is an ellipsis, no break.
TEST(BrontavelContexts, LinesEndAtEveryBreakInEveryEncoding) {
  const std::u16string all = u"ab\ncd\r\nef\rgh\vij\fkl\u0085mn\u2028op\u2029q\u00e9 r\n\nst";
  std::u16string latin = all.substr(0, all.find(u'\u2028'));
  auto contextsOf = [](const std::u16string& Text, EncodingId Encoding, const std::u16string& Reference) {
    // A match on the first character of every line of the reference text.
    TContextBench b(Text, Encoding, LineContexts(1, 1));
    std::vector<std::string> out;
    bool lineStart = true;
    for (int32_t i = 0; i < int32_t(Reference.size()); ++i) {
      const char16_t c = Reference[size_t(i)];
      if (lineStart && !IsLineBreakChar(c)) out.push_back(b.Of(b.Match(i, i + 1)));
      lineStart = IsLineBreakChar(c) && !(c == u'\r' && i + 1 < int32_t(Reference.size()) && Reference[size_t(i) + 1] == u'\n');
    }
    return out;
  };
  const std::vector<std::string> reference = contextsOf(all, encUtf16le, all);
  ASSERT_EQ(reference.size(), 10u);
  EXPECT_EQ(contextsOf(all, encUtf8, all), reference);
  std::u16string ellipsis = latin;
  ellipsis[ellipsis.find(u'\u0085')] = u'\u2026';
  EXPECT_EQ(contextsOf(latin, encWin1252, ellipsis), contextsOf(ellipsis, encUtf16le, ellipsis));
  EXPECT_EQ(contextsOf(latin, encWin1252, ellipsis).size(), 6u);
}

// Lines, their numbers and the columns of matches are the same whether the
// bytes are read in runs (ASCII, two- and three-byte UTF-8, high bytes of a
// code page) or step by step: random texts of breaks, long lines cut at a
// small limit, four-byte and ill-formed UTF-8 and high bytes that decode
// to breaks (0x85 in ISO-8859-1, 0x8A in US-ASCII), against the text the
// store decodes held as UTF-16.
TEST(BrontavelContexts, RunsReadLinesAndColumnsAsTheCharacterSteps) {
  const std::vector<std::string> utf8Pieces = {
      "a", "bc", " ", "\n", "\r\n", "\r", "\v", "\f", "\xC3\xA9", "\xE2\x82\xAC", "\xC2\x85", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\x80", "\x85", "\xED\xA0\x80", "\xE0\x80\x80", "\xFF"};
  // Lines of some hundred bytes, whose breaks are looked for a block of
  // bytes at a time.
  const std::vector<std::string> longLinePieces = {"a",  "bc", " ", "\xC3\xA9", "abcdefghijklmnopqrstuvwxyz0123456789",
                                                   "\n", "\r\n", "\xE2\x80\xA6", "\xF0\x9F\x98\x80"};
  const std::vector<std::string> bytePieces = {"a", " ", "\n", "\r", "\r\n", "\x85", "\x8A", "\xE9", "\x0B", "\xA0"};
  struct TCase {
    const char* Name;
    EncodingId Encoding;
    const std::vector<std::string>* Pieces;
    int32_t Limit;
  } cases[] = {
      {"UTF-8", encUtf8, &utf8Pieces, 10000},
      {"UTF-8, lines cut at 4 characters", encUtf8, &utf8Pieces, 4},
      {"UTF-8, long lines", encUtf8, &longLinePieces, 10000},
      {"UTF-8, long lines cut at 70 characters", encUtf8, &longLinePieces, 70},
      {"Windows-1252", encWin1252, &bytePieces, 10000},
      {"ISO-8859-1 (0x85 breaks)", enc8859_1, &bytePieces, 10000},
      {"US-ASCII (0x8A breaks), cut at 3", encAscii, &bytePieces, 3},
  };
  std::mt19937 rng(95);
  for (const TCase& c : cases)
    for (int round = 0; round < 20; ++round) {
      std::string bytes;
      const int pieces = 1 + int(rng() % 60);
      for (int k = 0; k < pieces; ++k) bytes += (*c.Pieces)[rng() % c.Pieces->size()];
      TCtxOptions options = LineContexts(1, 1);
      options.ContextLimit = c.Limit;
      TContextBench runs(bytes, c.Encoding, options);
      const std::u16string text = runs.Decoded();
      TContextBench steps(text, encUtf16le, options);
      std::vector<std::string> got, expected;
      const int32_t stride = 1 + int32_t(rng() % 4);
      for (int32_t i = 0; i + 1 <= int32_t(text.size()); i += stride) {
        for (auto [bench, out] : {std::pair{&runs, &got}, std::pair{&steps, &expected}}) {
          const TResultsMatch* m = bench->Match(i, i + 1);
          out->push_back(bench->Of(m) + " @" + std::to_string(m->ContextStart) + " " +
                         (m->FirstContext ? std::to_string(m->FirstContext->StartPos) + "-" +
                                                std::to_string(m->FirstContext->EndPos)
                                          : "-"));
        }
      }
      runs.Contexts.FinishContexts();
      steps.Contexts.FinishContexts();
      EXPECT_EQ(got, expected) << c.Name << ", round " << round;
      EXPECT_EQ(test::DescribeContexts(runs.Source), test::DescribeContexts(steps.Source)) << c.Name << ", round " << round;
    }
}

// The character place of every byte offset, asked right after a match's line
// was recorded (a place inside that line is read off its bytes when they
// were decoded in place), is what a count from the data's start gives: lines
// of ASCII, of two-, three- and four-byte characters, ill-formed bytes that
// keep a line from being decoded in place, offsets inside a character, in
// UTF-8 and a single-byte code page.
TEST(BrontavelContexts, PlacesInsideARecordedLineReadAsACountFromTheStart) {
  const std::vector<std::string> utf8Pieces = {"a",           "bcdefghij",        " ",    "\n",   "\r\n",
                                               "\xC3\xA9",    "\xE2\x82\xAC",     "\xF0\x9F\x98\x80",
                                               "\xE6\x97\xA5\xE6\x9C\xAC", "\xC3", "\x80", "\xFF"};
  const std::vector<std::string> bytePieces = {"a", "bcdefghij", " ", "\n", "\r\n", "\xE9", "\x85", "\x80"};
  struct TCase {
    const char* Name;
    EncodingId Encoding;
    const std::vector<std::string>* Pieces;
  } cases[] = {
      {"UTF-8", encUtf8, &utf8Pieces},
      {"Windows-1252", encWin1252, &bytePieces},
  };
  std::mt19937 rng(1995);
  for (const TCase& c : cases)
    for (int round = 0; round < 30; ++round) {
      std::string bytes;
      const int pieces = 1 + int(rng() % 80);
      for (int k = 0; k < pieces; ++k) bytes += (*c.Pieces)[rng() % c.Pieces->size()];
      TContextBench runs(bytes, c.Encoding, LineContexts());
      const int32_t chars = int32_t(runs.Decoded().size());
      for (int32_t i = 0; i + 1 <= chars; i += 1 + int32_t(rng() % 5)) {
        runs.Match(i, i + 1);
        // Every offset of the data, each against a count of its own.
        const int32_t from = int32_t(rng() % uint32_t(chars + 1));
        for (int32_t k = from; k <= std::min(chars, from + 12); ++k) {
          const int32_t o = runs.Byte(k);
          TContextBench fresh(bytes, c.Encoding, LineContexts());
          EXPECT_EQ(runs.Contexts.CharPosition(o), fresh.Contexts.CharPosition(o))
              << c.Name << ", round " << round << ", match at " << i << ", offset " << o;
        }
      }
    }
}

// Matches far apart, with no lines kept before them: the lines between are
// passed by their line feeds and the characters counted by their bytes, in
// bulk. Random texts of mostly plain lines with now and then every other
// break, CR LF, a lone CR, characters that begin as NEL, LS and PS do, the
// byte 85 inside and outside a character, ill-formed and four-byte UTF-8,
// lines longer than the limit; in memory and across the windows of a stream
// (with a CR LF split by the window's end); read as the steps read the text
// the store decodes, held as UTF-16.
TEST(BrontavelContexts, LinesPassedInBulkReadAsTheCharacterSteps) {
  const std::vector<std::string> plainUtf8 = {"abcdefghij klmnop ", "qrs ", "tuvwxyz ", "\n", "\xC3\xA9", "\xC3\x85"};
  const std::vector<std::string> rareUtf8 = {
      "\r\n", "\r", "\v", "\f", "\xE2\x80\xA6", "\xE2\x82\xAC", "\xC2\xA0", "\xC2\x85", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\x85", "\xF0\x9F\x98\x80", "\x85", "\xE1\x85 ", "\xF0\x85\x80\x80",
      "\xC3", "\xE2\x80", "\xFF", "\xC2", "\xE2", std::string(150, 'L')};
  const std::vector<std::string> plainBytes = {"abcdefghij klmnop ", "qrs ", "\n", "\xE9", "\x85"};
  const std::vector<std::string> rareBytes = {"\r\n", "\r", "\v", "\f", "\xA0", std::string(150, 'L')};
  struct TCase {
    const char* Name;
    EncodingId Encoding;
    const std::vector<std::string>*Plain, *Rare;
    int32_t Limit, After;
    bool Windowed;
  } cases[] = {
      {"UTF-8", encUtf8, &plainUtf8, &rareUtf8, 10000, 0, false},
      {"UTF-8, two lines after a match", encUtf8, &plainUtf8, &rareUtf8, 10000, 2, false},
      {"UTF-8, lines cut at 100 characters", encUtf8, &plainUtf8, &rareUtf8, 100, 0, false},
      {"UTF-8, lines cut at 64 characters", encUtf8, &plainUtf8, &rareUtf8, 64, 1, false},
      {"Windows-1252 (0x85 an ellipsis)", encWin1252, &plainBytes, &rareBytes, 10000, 0, false},
      {"ISO-8859-1 (0x85 breaks)", enc8859_1, &plainBytes, &rareBytes, 100, 0, false},
      {"UTF-8 over a stream's windows", encUtf8, &plainUtf8, &rareUtf8, 10000, 0, true},
      {"Windows-1252 over a stream's windows", encWin1252, &plainBytes, &rareBytes, 10000, 1, true},
  };
  constexpr size_t kWindow = size_t(TKVEditorDataStreamReader::WindowSize);
  std::mt19937 rng(9595);
  for (const TCase& c : cases)
    for (int round = 0; round < (c.Windowed ? 1 : 12); ++round) {
      const size_t size = c.Windowed ? kWindow + 200000 : 2000 + rng() % 30000;
      std::string bytes;
      while (bytes.size() < size) {
        const std::vector<std::string>& from = rng() % 12 == 0 ? *c.Rare : *c.Plain;
        bytes += from[rng() % from.size()];
      }
      if (c.Windowed) bytes.replace(kWindow - 2, 4, "a\r\nb");
      TCtxOptions options = LineContexts(0, c.After);
      options.ContextLimit = c.Limit;
      TContextBench runs(bytes, c.Encoding, options, c.Windowed);
      const std::u16string text = runs.Decoded();
      TContextBench steps(text, encUtf16le, options);
      std::vector<std::string> got, expected;
      const int32_t n = int32_t(text.size());
      const int32_t stride = c.Windowed ? 40000 : 100 + int32_t(rng() % 2000);
      for (int32_t i = int32_t(rng() % 300); i + 1 <= n; i += 1 + int32_t(rng() % uint32_t(stride))) {
        for (auto [bench, out] : {std::pair{&runs, &got}, std::pair{&steps, &expected}}) {
          const TResultsMatch* m = bench->Match(i, i + 1);
          out->push_back(bench->Of(m) + " @" + std::to_string(m->ContextStart) + " " +
                         (m->FirstContext ? std::to_string(m->FirstContext->StartPos) + "-" +
                                                std::to_string(m->FirstContext->EndPos)
                                          : "-"));
        }
      }
      runs.Contexts.FinishContexts();
      steps.Contexts.FinishContexts();
      ASSERT_FALSE(got.empty()) << c.Name;
      EXPECT_EQ(got, expected) << c.Name << ", round " << round;
      EXPECT_EQ(test::DescribeContexts(runs.Source), test::DescribeContexts(steps.Source)) << c.Name << ", round " << round;
    }
}

// The texts of matches and contexts, decoded from the bytes in place, are
// what the store's reader decodes: random UTF-8 of ASCII runs of every
// length around the sixteen-byte blocks, characters of two to four bytes and
// every kind of ill-formed sequence, and single-byte text; ranges that begin
// or end inside a character; in memory and over a stream's windows.
TEST(BrontavelContexts, TextsBetweenReadAsTheStoreDecodes) {
  const std::vector<std::string> utf8Pieces = {
      "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xC2\x80", "\xDF\xBF",
      "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\x80", "\xBF", "\xFF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80",
      "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
      "\n", "\r\n"};
  const std::vector<std::string> bytePieces = {"\xE9", "\x85", "\x80", "\xFF", "\n"};
  struct TCase {
    const char* Name;
    EncodingId Encoding;
    const std::vector<std::string>* Pieces;
    bool Windowed;
  } cases[] = {
      {"UTF-8", encUtf8, &utf8Pieces, false},
      {"UTF-8 over a stream's windows", encUtf8, &utf8Pieces, true},
      {"Windows-1252", encWin1252, &bytePieces, false},
  };
  std::mt19937 rng(1616);
  for (const TCase& c : cases)
    for (int round = 0; round < 8; ++round) {
      std::string bytes;
      const size_t size = c.Windowed ? size_t(TKVEditorDataStreamReader::WindowSize) + 5000 : 3000;
      // Now and then a well-formed stretch only, so that long ranges decode
      // in place too.
      const bool wellFormed = round % 2 == 1;
      while (bytes.size() < size) {
        if (rng() % 3 != 0) {
          bytes += std::string(rng() % 40, char('a' + rng() % 26));
          continue;
        }
        const std::string& piece = (*c.Pieces)[rng() % (wellFormed && c.Encoding == encUtf8 ? 7 : c.Pieces->size())];
        bytes += piece;
      }
      TContextBench bench(bytes, c.Encoding, LineContexts());
      const int32_t n = bench.Size();
      for (int k = 0; k < 400; ++k) {
        const int32_t from = int32_t(rng() % uint32_t(n));
        const int32_t to = std::min(n, from + int32_t(rng() % (k % 10 == 0 ? 2000 : 120)));
        ASSERT_EQ(bench.Contexts.TextBetween(from, to), bench.Decoded(from, to))
            << c.Name << ", round " << round << ", " << from << " to " << to;
        // Its size, without the text made.
        ASSERT_EQ(bench.Contexts.UnitsBetween(from, to), int64_t(bench.Decoded(from, to).size()))
            << c.Name << ", round " << round << ", " << from << " to " << to;
      }
    }
}

// Texts are widened eight and sixteen bytes at a time, the block that ends a
// text overlapping the one before: every length around those blocks, with
// nothing but ASCII or with one other character at each place (two or three
// bytes of UTF-8, a malformed byte; a high byte of a single-byte page, and
// one that breaks a line), read from each of the first bytes on.
TEST(BrontavelContexts, TextsOfEveryLengthReadWithOneOtherCharacterAtEachPlace) {
  struct TCase {
    EncodingId Encoding;
    std::vector<std::string> Others;
  } cases[] = {
      {encUtf8, {"\xC3\xA9", "\xE2\x82\xAC", "\xFF"}},
      {encWin1252, {"\xE9", "\x80", "\x85"}},
      {enc8859_1, {"\xE9", "\x85"}},
      {encKoi8r, {"\xC1"}},
      {encMacDingbats, {"\xE9"}},
  };
  for (const TCase& c : cases)
    for (const std::string& other : c.Others)
      for (size_t length = 0; length <= 41; ++length)
        for (size_t at = 0; at <= length; ++at) {
          std::string bytes;
          for (size_t k = 0; k < length; ++k) bytes += char('a' + k % 26);
          // (at == length: ASCII alone.)
          if (at < length) bytes.replace(at, 1, other);
          TContextBench bench(bytes, c.Encoding, LineContexts());
          const int32_t n = bench.Size();
          for (int32_t from = 0; from <= std::min(n, 2); ++from)
            ASSERT_EQ(bench.Contexts.TextBetween(from, n), bench.Decoded(from, n))
                << "encoding " << int(c.Encoding) << ", length " << length << ", at " << at << ", from " << from;
        }
}

// Long stretches of ASCII and two-byte characters are counted a block of
// bytes at a time, short ones eight bytes at a time; whatever else comes
// hands the count back to the validator. One piece of each kind is placed
// at every offset around the 32-byte blocks of such text, and again before
// a block of ASCII alone (é, a lone lead before ASCII or another lead, a
// lone continuation, overlong C0/C1 forms, three- and four-byte characters,
// a cut one, a lead that ends the data), and ranges
// from several starts are counted against the reader's steps, with the
// units of their texts.
TEST(BrontavelContexts, StretchesOfTwoByteTextCountAsTheCharacterSteps) {
  const struct {
    const char* Name;
    const char* Piece;
  } pieces[] = {
      {"two-byte", "\xC3\xA9"},       {"C2 80", "\xC2\x80"},          {"DF BF", "\xDF\xBF"},
      {"lead, ASCII", "\xC3" "a"},     {"lead, lead", "\xC3\xC3\xA9"}, {"continuation", "\xA9"},
      {"C0 80", "\xC0\x80"},          {"C1 BF", "\xC1\xBF"},          {"three-byte", "\xE2\x82\xAC"},
      {"four-byte", "\xF0\x9F\x98\x80"}, {"E0 A4 85", "\xE0\xA4\x85"},   {"E0 A4, ASCII", "\xE0\xA4" "a"},
      {"lead at the end", "\xC3"},
  };
  // Size bytes of ASCII with now and then a two-byte letter.
  auto text = [](size_t Size, size_t Seed) {
    std::string t;
    for (size_t k = Seed; t.size() < Size; ++k)
      t += k % 7 == 3 && t.size() + 2 <= Size ? std::string("\xC3\xB6") : std::string(1, char('a' + k % 26));
    return t;
  };
  for (const auto& p : pieces)
    for (size_t at = 0; at < 144; ++at) {
      const bool last = std::string(p.Name) == "lead at the end";
      // The piece at byte `at` % 72 from a 32-byte block 320 bytes in; from
      // 72 on, a block of ASCII alone follows it.
      const std::string head = text(320 + at % 72, at);
      const std::string after = last ? "" : (at >= 72 ? std::string(40, 'x') : "") + text(400, at + 1);
      const std::string bytes = head + p.Piece + after;
      TContextBench bench(bytes, encUtf8, LineContexts());
      const int32_t n = bench.Size(), piece = int32_t(head.size());
      for (int32_t from : {0, 1, 31, 33, piece - 257, piece - 40, piece - 1})
        for (int32_t to : {piece, piece + 1, piece + 2, piece + 3, piece + 5, piece + 33, n - 1, n}) {
          if (from < 0 || to > n || to < from) continue;
          ASSERT_EQ(bench.Contexts.CharsBetween(from, to), bench.Chars(from, to))
              << p.Name << " at " << at << ", " << from << " to " << to;
          ASSERT_EQ(bench.Contexts.UnitsBetween(from, to), int64_t(bench.Decoded(from, to).size()))
              << p.Name << " at " << at << ", " << from << " to " << to;
        }
    }
}

// One worker's contexts over files of two code pages, one after the other,
// in either order: 0x85 ends a line in ISO-8859-1 and not in Windows-1252.
TEST(BrontavelContexts, EachFileReadsTheLineBreaksOfItsOwnCodePage) {
  const std::string bytes = "ab\x85" "cd\nef";
  for (const auto& order : {std::vector<EncodingId>{encWin1252, enc8859_1, encWin1252},
                            std::vector<EncodingId>{enc8859_1, encWin1252, enc8859_1}}) {
    TBrontavelContexts contexts;
    contexts.Setup(LineContexts(), nullptr);
    for (EncodingId e : order) {
      auto data = TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), e);
      TResultsFileSource source;
      source.SetContextScope(0, 0);
      contexts.StartFile(data.get(), &source);
      TResultsMatch* m = source.AddMatch(4, 5, 0, u"d", {}, 0, 0);
      contexts.FindMatchContext(m, 4, 5);
      contexts.FinishContexts();
      EXPECT_EQ(m->LineNumber, e == encWin1252 ? 1u : 2u) << "encoding " << int(e) << " after " << int(order[0]);
    }
  }
}

// Measuring the contexts of matches walks them as recording does: as many
// contexts, of as many UTF-16 units in all, as the same matches record. The
// matches are the occurrences of a needle (one with a line feed in it spans
// two lines) in random text of short and long lines (a limit of 64
// characters cuts many), every line break, malformed UTF-8; with contexts
// and without. Extra contexts, a stream's windows and bytes are not measured.
TEST(BrontavelContexts, MeasuredContextsAreThoseRecorded) {
  const std::vector<std::string> utf8Pieces = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\x80",
                                               "\xED\xA0\x80", "\xC2\x85", "\xE2\x80\xA8", "\n", "\r\n", "\r",
                                               "\x0B", "ab", "b\na"};
  const std::vector<std::string> bytePieces = {"\xE9", "\x85", "\x80", "\n", "\r\n", "ab", "b\na"};
  TCtxOptions limited = LineContexts();
  limited.ContextLimit = 64;
  TCtxOptions none;
  struct TCase {
    const char* Name;
    EncodingId Encoding;
    const std::vector<std::string>* Pieces;
    TCtxOptions Options;
  } cases[] = {
      {"UTF-8 lines", encUtf8, &utf8Pieces, LineContexts()},
      {"UTF-8 lines cut at 64 characters", encUtf8, &utf8Pieces, limited},
      {"UTF-8 without contexts", encUtf8, &utf8Pieces, none},
      {"Windows-1252 lines", encWin1252, &bytePieces, LineContexts(0, 0, false)},
      {"Windows-1252 lines cut at 64 characters", encWin1252, &bytePieces, limited},
  };
  std::mt19937 rng(1617);
  for (const TCase& c : cases)
    for (const std::string needle : {"ab", "b\na"})
      for (int round = 0; round < 6; ++round) {
        std::string bytes;
        while (bytes.size() < 6000) {
          // Now and then a long run without a break.
          if (rng() % 3 != 0)
            bytes += std::string(rng() % (rng() % 8 == 0 ? 300 : 30), char('c' + rng() % 20));
          else
            bytes += (*c.Pieces)[rng() % c.Pieces->size()];
        }
        TContextBench recorded(bytes, c.Encoding, c.Options), measured(bytes, c.Encoding, c.Options);
        ASSERT_TRUE(measured.Contexts.CanMeasure()) << c.Name;
        measured.Contexts.StartMeasuring();
        for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + needle.size())) {
          const int32_t start = int32_t(at), end = int32_t(at + needle.size());
          recorded.Contexts.FindMatchContext(
              recorded.Source.AddMatch(start, end, 0, recorded.Contexts.TextBetween(start, end), {}, 0, 0), start, end);
          measured.Contexts.MeasureMatch(start, end);
        }
        recorded.Contexts.FinishContexts();
        int64_t units = 0;
        for (const auto& ctx : recorded.Source.Contexts) units += int64_t(ctx->Text.size());
        const std::string name = std::string(c.Name) + ", needle " + (needle == "ab" ? "ab" : "b\\na") + ", round " +
                                 std::to_string(round);
        EXPECT_EQ(measured.Contexts.MeasuredContexts(), int64_t(recorded.Source.Contexts.size())) << name;
        EXPECT_EQ(measured.Contexts.MeasuredUnits(), units) << name;
        EXPECT_TRUE(measured.Source.Contexts.empty()) << name;
        // Measuring ends with the reading back at the start: the same
        // matches then record the same contexts.
        measured.Contexts.StopMeasuring();
        for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + needle.size())) {
          const int32_t start = int32_t(at), end = int32_t(at + needle.size());
          measured.Contexts.FindMatchContext(measured.Source.AddMatch(start, end, 0, u"", {}, 0, 0), start, end);
        }
        EXPECT_EQ(test::DescribeContexts(measured.Source), test::DescribeContexts(recorded.Source)) << name;
      }
  const std::string text = "ab\nab\n";
  EXPECT_FALSE(TContextBench(text, encUtf8, LineContexts(1, 0)).Contexts.CanMeasure());
  EXPECT_FALSE(TContextBench(text, encUtf8, LineContexts(0, 1)).Contexts.CanMeasure());
  EXPECT_FALSE(TContextBench(text, encUtf8, LineContexts(), true).Contexts.CanMeasure());
  EXPECT_FALSE(TContextBench(text, encUtf8, Typed(TContextType::Record, 4)).Contexts.CanMeasure());
  EXPECT_FALSE(TContextBench(text, encUtf16le, LineContexts()).Contexts.CanMeasure());
}

// Encoded surrogates (ED A0 80 to ED BF BF) are one U+FFFD each in the texts
// decoded in place and in the characters counted in bulk, beside the forms
// around the surrogates, after runs long enough to be read in bulk.
TEST(BrontavelContexts, EncodedSurrogatesReadAsReplacementCharacters) {
  const struct {
    std::string Bytes;
    std::u16string Units;
  } cases[] = {
      {"ab\xED\xA0\x80" "cd", u"ab\uFFFDcd"},
      {"\xED\x9F\xBF\xED\xBF\xBF\xEE\x80\x80", u"\uD7FF\uFFFD\uE000"},
      {"\xED\xA0\xBD\xED\xB8\x80\xC3\xA9", u"\uFFFD\uFFFD\u00E9"},
      {"\xED\xAF\xBF\xED\xB0\x80\xF0\x9F\x98\x80", u"\uFFFD\uFFFD\U0001F600"},
  };
  for (const auto& c : cases) {
    for (size_t pad : {size_t(0), size_t(300)}) {
      const std::string ascii(pad, 'a');
      for (const bool windowed : {false, true}) {
        TContextBench bench(ascii + c.Bytes + ascii, encUtf8, LineContexts(), windowed);
        const std::u16string want = std::u16string(pad, u'a') + c.Units + std::u16string(pad, u'a');
        EXPECT_EQ(bench.Contexts.TextBetween(0, bench.Size()), want) << pad << (windowed ? " windowed" : "");
        EXPECT_EQ(bench.Contexts.CharsBetween(0, bench.Size()), int32_t(want.size())) << pad;
      }
    }
  }
}

TEST(BrontavelContexts, RecordsCountCharactersInEveryEncoding) {
  // 300 characters; in the UTF-8 case the first ten are two bytes each.
  std::u16string text;
  for (int i = 0; i < 300; ++i) text += char16_t(i < 10 ? 0xE9 : u'a' + i % 26);
  const std::u16string record3 = text.substr(160, 80);
  for (EncodingId e : {encWin1252, encUtf16le, encUtf8}) {
    TContextBench b(text, e, Typed(TContextType::Record, 80));
    TResultsMatch* m = b.Match(170, 172);
    ASSERT_NE(m->FirstContext, nullptr) << e;
    EXPECT_EQ(m->FirstContext->LineNumber, 3u) << e;
    EXPECT_EQ(m->FirstContext->StartPos, 160) << e;
    EXPECT_EQ(m->FirstContext->EndPos, 240) << e;
    EXPECT_EQ(m->FirstContext->Text, record3) << e;
    EXPECT_EQ(m->ContextStart, 11) << e;
  }
}

TEST(BrontavelContexts, PiecesOfTheContextTerm) {
  struct TCase {
    const char* Name;
    TContextType Type;
    std::u16string Text, Term;
    std::vector<std::pair<int, int>> Matches;
    std::vector<std::string> Expected;
  } cases[] = {
      {"split pieces keep their commas", TContextType::Split, u"a,b,c", u",",
       {{0, 1}, {2, 3}, {4, 5}},
       {"F1:'a,' N- A-", "F2:'b,' N- A-", "F3:'c' N- A-"}},
      {"search: from the previous context to the next term match, then to the end", TContextType::Search,
       u"aaXbbXcc", u"X",
       {{0, 1}, {3, 5}, {6, 8}},
       {"F1:'aaX' N- A-", "F2:'bbX' N- A-", "F3:'cc' N- A-"}},
      {"search: a match inside a term match has that match as context", TContextType::Search, u"..<ab>..<cd>..",
       u"<[a-z]+>",
       {{3, 4}, {9, 10}},
       {"F1:'<ab>' N- A-", "F2:'<cd>' N- A-"}},
      {"collect: the last capture of group 1; a match before it reaches back", TContextType::Collect,
       u"k=1;k=22;k=333;", u"k=(\\d+)",
       {{6, 8}, {12, 13}, {14, 15}},
       {"F2:'22' N- A-", "F3:'333' N- A-", "F4:';' N- A-"}},
      {"a term matching empty texts moves on", TContextType::Search, u"abc", u"x*",
       {{1, 2}, {2, 3}},
       {"F2:'b' N- A-", "F3:'c' N- A-"}},
      {"a collect term with empty captures moves on", TContextType::Collect, u"abc", u"(x*)",
       {{1, 2}},
       {"F1:'abc' N- A-"}},
  };
  for (const TCase& c : cases) {
    TContextBench b(c.Text, encWin1252, Typed(c.Type), c.Term);
    std::vector<std::string> got;
    for (auto [s, e] : c.Matches) got.push_back(b.Of(b.Match(s, e)));
    EXPECT_EQ(got, c.Expected) << c.Name;
  }
}

TEST(BrontavelContexts, LinesModeShowsTheLinesOfTheArea) {
  // 40-byte lines: line k holds bytes 40 (k - 1) .. 40 k.
  std::u16string text;
  for (int i = 0; i < 8; ++i) text += std::u16string(39, char16_t(u'a' + i)) + u"\n";
  auto line = [&](int k) { return std::to_string(k) + ":'" + std::string(39, char('a' + k - 1)) + "\\n'"; };
  {
    TContextBench b(text, encWin1252, Typed(TContextType::Record, 100, TContextExtra::Lines));
    TResultsMatch* m = b.Match(150, 152);
    EXPECT_EQ(b.Of(m), "F" + line(4) + " N" + line(3) + " A" + line(5));
  }
  {
    // "section" without sections: the lines the match touches, with one
    // extra line on either side.
    TCtxOptions o = Typed(TContextType::Section, 0, TContextExtra::Lines);
    o.ExtraBefore = o.ExtraAfter = 1;
    TContextBench b(text, encWin1252, o);
    TResultsMatch* m = b.Match(85, 125);
    b.Contexts.FinishContexts();
    EXPECT_EQ(b.Of(m), "F" + line(3) + " L" + line(4) + " N" + line(2) + " A" + line(5));
  }
  {
    // Search areas: the term match around the match, walked from the last
    // area; an empty-matching term does not hold the walk.
    TContextBench b(text, encWin1252, Typed(TContextType::Search, 0, TContextExtra::Lines), u"b+\\n?c*|z*");
    TResultsMatch* m = b.Match(45, 46);
    EXPECT_EQ(b.Of(m), "F" + line(2) + " N- A" + line(3));
  }
  struct TCase {
    const char* Name;
    TContextType Type;
    std::u16string Text, Term;
    std::pair<int, int> Match;
    std::string Expected;
  } cases[] = {
      {"split: the piece from the comma before to the comma after", TContextType::Split, u"a\nb,c\nd,e\nf", u",",
       {6, 7}, "F3:'d,e\\n' N2:'b,c\\n' A-"},
      {"collect: the capture around the match", TContextType::Collect, u"x\n<a\nb>\ny", u"<([^>]*)>", {5, 6},
       "F3:'b>\\n' N2:'<a\\n' A-"},
      {"collect: empty captures do not hold the walk", TContextType::Collect, u"ab\ncd\nef", u"(x*)", {4, 5},
       "F2:'cd\\n' N- A-"},
      {"search: an empty-matching term alone gives the match's own lines", TContextType::Search, u"ab\ncd\nef",
       u"x*", {4, 5}, "F2:'cd\\n' N- A-"},
      {"variable-width records are walked in characters", TContextType::Record,
       u"\u00E9\u00E9\u00E9\n\u00E9\u00E9\u00E9\nabc\n", u"", {9, 10}, "F3:'abc\\n' N2:'\xC3\xA9\xC3\xA9\xC3\xA9\\n' A-"},
  };
  for (const TCase& c : cases) {
    TCtxOptions o = Typed(c.Type, 6, TContextExtra::Lines);
    TContextBench b(c.Text, encUtf8, o, c.Term);
    EXPECT_EQ(b.Of(b.Match(c.Match.first, c.Match.second)), c.Expected) << c.Name;
  }
}

TEST(BrontavelContexts, LinesModeKeepsItsNumbersOverLongFiles) {
  // 20,000 lines of 4 characters: the lines behind the walk are dropped on
  // the way, the numbers stay.
  std::u16string text;
  for (int i = 0; i < 20000; ++i) text += u"abc\n";
  TCtxOptions o = Typed(TContextType::Record, 6, TContextExtra::Lines);
  o.ExtraBefore = 2;
  o.ExtraAfter = 1;
  TContextBench b(text, encWin1252, o);
  std::vector<TResultsMatch*> matches;
  for (int line : {5, 9000, 15001, 19999}) matches.push_back(b.Match(4 * (line - 1) + 1, 4 * (line - 1) + 2));
  b.Contexts.FinishContexts();
  std::vector<std::string> got;
  for (TResultsMatch* m : matches)
    got.push_back(std::to_string(m->FirstContext->LineNumber) + " " + std::to_string(m->NextContext->LineNumber) +
                  " " + std::to_string(m->AfterContext->LineNumber));
  // Records of 6 characters: the area of a match at 4k + 1 spans its own
  // line and the one before or after it; two extra lines go before the
  // area, one after it.
  EXPECT_EQ(got, (std::vector<std::string>{"5 2 6", "9000 8997 9001", "15001 14999 15003", "19999 19997 20000"}));
}

TEST(BrontavelContexts, LaterPassesFindTheContextsOfTheFirst) {
  TContextBench b(Lines(6), encWin1252, LineContexts(1, 1, false));
  TResultsMatch* first = b.Match(LineStart(3), LineStart(3) + 1);
  b.Contexts.FinishContexts();
  b.Contexts.ResetContexts(false, 0);
  TResultsMatch* second = b.Match(LineStart(3) + 1, LineStart(3) + 2);
  b.Contexts.FinishContexts();
  EXPECT_EQ(first->FirstContext, second->FirstContext);
  EXPECT_EQ(first->NextContext, second->NextContext);
  EXPECT_EQ(first->AfterContext, second->AfterContext);
  EXPECT_EQ(b.Source.GetContextCount(), 3);
  EXPECT_EQ(b.Of(second), "F2:'l3\\n' N1:'l2\\n' A3:'l4\\n'");
}

// With several passes over the same text the pieces of the first pass are
// kept: a later pass finds its contexts without searching the term again.
TEST(BrontavelContexts, LaterPassesTakeThePiecesKeptByTheFirst) {
  for (bool kept : {true, false}) {
    TCtxOptions o = Typed(TContextType::Search);
    o.ScopesByPass = kept;
    o.ExtraAfter = 1;
    TContextBench b(u"aaXbbXccXdd", encWin1252, o, u"X");
    TResultsMatch* first = b.Match(3, 4);
    b.Contexts.FinishContexts();
    EXPECT_EQ(b.Of(first), "F2:'bbX' N- A3:'X'");
    b.Contexts.ResetContexts(false, 0);
    b.AbortTerm();
    TResultsMatch* second = b.Match(4, 5);
    b.Contexts.FinishContexts();
    if (kept) {
      EXPECT_EQ(second->FirstContext, first->FirstContext);
      EXPECT_EQ(b.Of(second), "F2:'bbX' N- A3:'X'");
    } else {
      // Without kept pieces the aborted term finds nothing: the context
      // runs to the end of the data.
      EXPECT_EQ(b.Of(second), "F1:'aaXbbXccXdd' N- A-");
    }
  }
}

TEST(BrontavelContexts, RenamingTakesTheWholeDataAsOneContext) {
  TContextBench b(u"a\u00E9b\u00E9c", encUtf8, Typed(TContextType::Line));
  TResultsMatch* m1 = b.Source.AddMatch(1, 2, 0, u"\u00E9", {}, 0, 0);
  b.Contexts.RecordWholeFileContext(m1, b.Byte(1));
  TResultsMatch* m2 = b.Source.AddMatch(3, 4, 0, u"\u00E9", {}, 0, 0);
  b.Contexts.RecordWholeFileContext(m2, b.Byte(3));
  ASSERT_EQ(b.Source.GetContextCount(), 1);
  EXPECT_EQ(m1->FirstContext, m2->FirstContext);
  EXPECT_EQ(m2->FirstContext->Text, u"a\u00E9b\u00E9c");
  EXPECT_EQ(m2->FirstContext->EndPos, 5);
  EXPECT_EQ(m1->ContextStart, 2);
  EXPECT_EQ(m2->ContextStart, 4);
}

TEST(BrontavelContexts, SectionsAsContexts) {
  // "line" sections of "a\nb\nc\nd\n" with "line" contexts, one extra each
  // side: the section is the context; a section without matches is closed
  // so that it can serve as extra context.
  TContextBench b(u"a\nb\nc\nd\n", encWin1252, [] {
    TCtxOptions o = LineContexts(1, 1);
    o.SectionType = TSectionType::Line;
    return o;
  }());
  b.Contexts.EndSectionContext(0, 1, 1);
  TResultsMatch* m = b.SectionMatch(2, 3, 2, 3, 2);
  b.Contexts.EndSectionContext(4, 5, 3);
  b.Contexts.EndSectionContext(6, 7, 4);
  EXPECT_EQ(b.Of(m), "F2:'b' N1:'a' A3:'c'");
  EXPECT_EQ(test::DescribeContexts(b.Source), (std::vector<std::string>{"1:'a'", "2:'b'", "3:'c'"}));
}

}  // namespace
}  // namespace vtq
