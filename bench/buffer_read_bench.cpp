// Reading every character of a 100 MiB UTF-8 file (argument 0: mostly ASCII,
// 1: mostly two- and three-byte letters) held lazily in a block store, one
// character per call, beside a plain decoding loop over the same bytes in
// memory: through NextChar (the way the matcher reads), through a
// TCharReader (decoded a stretch of a block at a time), and back to front
// through a TCharReaderBack. Counters "store_vs_plain", "reader_vs_plain" and
// "back_reader_vs_plain" are each one's time over the plain loop's time (1 =
// as fast); "blocks_ms" is the time the store takes to fetch its blocks from
// the file alone.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "buffer/block_list.h"
#include "buffer/char_reader.h"
#include "buffer/file_store.h"

namespace vtq {
namespace {

constexpr size_t kBytes = size_t(100) << 20;

// Whole lines only. Text 0: mostly ASCII lines with some two- and three-byte
// characters and a four-byte one now and then. Text 1: lines mostly of two-
// and three-byte letters (Cyrillic and CJK words between spaces).
const std::string& FileName(int Text) {
  static const char* const lines[2] = {
      "The quick brown fox jumps \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD over the lazy dog \xF0\x9F\x98\x80 0123456789 (x+y)*z\n",
      "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 "
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0 "
      "\xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\n"};
  static std::string paths[2];
  std::string& path = paths[Text];
  if (path.empty()) {
    const std::string line = lines[Text];
    path = (std::filesystem::temp_directory_path() / ("vtq_bench_buffer_read" + std::to_string(Text) + ".txt")).string();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::string chunk;
    while (chunk.size() + line.size() <= (size_t(1) << 20)) chunk += line;
    for (size_t written = 0; written + chunk.size() <= kBytes; written += chunk.size()) f.write(chunk.data(), std::streamsize(chunk.size()));
  }
  return path;
}

// The calling thread's CPU time of f: a machine busy with other work then
// disturbs the ratios less.
template <class F>
double Seconds(F&& f) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double t0 = now();
  f();
  return now() - t0;
}

// A plain UTF-8 decoder: memchr finds the next non-ASCII-free stretch's end
// (the line feed), and multi-byte characters are decoded inline.
uint64_t PlainSum(const std::string& s) {
  uint64_t sum = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const uint8_t b = *p;
    uint32_t cp;
    if (b < 0x80) {
      cp = b;
      ++p;
    } else if (b < 0xE0) {
      cp = ((b & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if (b < 0xF0) {
      cp = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      p += 3;
    } else {
      cp = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
      sum += 0xD800 + ((cp - 0x10000) >> 10);  // the two units NextChar gives
      cp = 0xDC00 + ((cp - 0x10000) & 0x3FF);
      p += 4;
    }
    sum += cp;
  }
  // Lines counted with memchr, as a scan over raw bytes would.
  for (const char* q = s.data(); (q = static_cast<const char*>(std::memchr(q, '\n', size_t(s.data() + s.size() - q))));)
    ++q, ++sum;
  return sum;
}

void BM_BufferReadUtf8File(benchmark::State& state) {
  const std::string path = FileName(static_cast<int>(state.range(0)));
  TKVEditorFile file;
  file.Open(std::u16string(path.begin(), path.end()), true, true, false, encUtf8);
  std::string bytes;
  {
    std::ifstream f(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), {});
  }
  uint64_t storeSum = 0, readerSum = 0, backSum = 0, plainSum = 0;
  double storeSeconds = 0, readerSeconds = 0, backSeconds = 0, plainSeconds = 0, blockSeconds = 0;
  for (auto _ : state) {
    // What fetching the file's blocks alone costs (read from the file into
    // the block cache), the floor of any reader of this store.
    blockSeconds = Seconds([&] {
      uint64_t sum = 0;
      TByteSpan span;
      for (PosKVEdit p = file.PosAt(0); p.Offset < file.Size && file.SpanAt(p, span);) {
        sum += span.Bytes[0];
        p.Offset = span.First + span.Length;
        p.Block = span.Block->Next;
        p.BlockOffset = 0;
      }
      benchmark::DoNotOptimize(sum);
    });
    readerSeconds = Seconds([&] {
      readerSum = 0;
      TCharReader reader(file, file.PosAt(0));
      uint64_t sum = 0;
      reader.ForEach([&sum](char16_t c, int32_t) {
        sum += c + (c == u'\n');
        return true;
      });
      readerSum = sum;
    });
    backSeconds = Seconds([&] {
      TCharReaderBack reader(file, file.PosAt(file.Size));
      uint64_t sum = 0;
      reader.ForEach([&sum](char16_t c, int32_t) {
        sum += c + (c == u'\n');
        return true;
      });
      backSum = sum;
    });
    storeSeconds = Seconds([&] {
      storeSum = 0;
      PosKVEdit p = file.PosAt(0);
      while (p.Offset < file.Size) {
        const char16_t c = file.NextChar(p);
        storeSum += c + (c == u'\n');
      }
    });
    plainSeconds = Seconds([&] { plainSum = PlainSum(bytes); });
  }
  if (storeSum != plainSum || readerSum != plainSum || backSum != plainSum) {
    state.SkipWithError("the store and the plain loop read different characters");
    return;
  }
  state.counters["store_MBps"] = double(bytes.size()) / storeSeconds / 1e6;
  state.counters["plain_MBps"] = double(bytes.size()) / plainSeconds / 1e6;
  state.counters["store_vs_plain"] = storeSeconds / plainSeconds;
  state.counters["reader_MBps"] = double(bytes.size()) / readerSeconds / 1e6;
  state.counters["reader_vs_plain"] = readerSeconds / plainSeconds;
  state.counters["back_reader_vs_plain"] = backSeconds / plainSeconds;
  state.counters["blocks_ms"] = blockSeconds * 1000;
}
BENCHMARK(BM_BufferReadUtf8File)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vtq
