// Model-based tests: long random series of edits on block stores, compared
// after every step with a plain string holding the same bytes, and with the
// block invariants checked throughout.
#include <gtest/gtest.h>

#include <random>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"

namespace vtq {
namespace {

using namespace testing_support;

class Model {
 public:
  explicit Model(uint32_t seed) : rng_(seed) {}

  int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
  // Mostly small lengths, sometimes one of several blocks.
  int32_t Length(int32_t max) {
    const int r = Pick(0, 99);
    int32_t n = r < 60 ? Pick(0, 16) : r < 85 ? Pick(0, 4000) : Pick(0, 140000);
    return std::min(n, max);
  }
  // Bytes that differ from run to run of the same length.
  TBytes RandomBytes(int32_t n) { return PatternBytes(n, static_cast<uint32_t>(Pick(0, 1 << 20))); }

 private:
  std::mt19937 rng_;
};

std::string AsString(const TBytes& b) { return std::string(b.begin(), b.end()); }

// A listener that keeps what it is handed and checks its size.
class SizeCheckingListener : public IKVLinearEditor {
 public:
  bool keepDeleted = false;
  bool keepInserted = false;
  int wrongSizes = 0;
  bool RefreshQuery() override { return true; }
  void DataChanged() override {}
  void DataLoaded() override {}
  bool DeleteKeepsData() override { return keepDeleted; }
  bool InsertKeepsData() override { return keepInserted; }
  void DataDeleted(int32_t, std::unique_ptr<TKVEditorData> r, int32_t n) override { Check(r.get(), n); }
  void DataInserted(int32_t, std::unique_ptr<TKVEditorData> i, int32_t n) override { Check(i.get(), n); }
  void DataReplaced(int32_t, std::unique_ptr<TKVEditorData> r, std::unique_ptr<TKVEditorData> i, int32_t rn,
                    int32_t in) override {
    Check(r.get(), rn);
    Check(i.get(), in);
  }
  void DataAppended(TKVEditorData* i, int32_t n) override { Check(i, n); }
  void TerminateThreads() override {}

 private:
  void Check(TKVEditorData* d, int32_t n) {
    if (d && d->Size != n) ++wrongSizes;
  }
};

void CheckWindow(TKVEditorDataBuffered& d, const std::string& model, Model& m, const std::string& where) {
  ASSERT_EQ(d.Size, static_cast<int32_t>(model.size())) << where;
  std::string problem;
  ASSERT_TRUE(d.CheckBlocks(&problem)) << where << ": " << problem;
  if (model.empty()) return;
  const int32_t a = m.Pick(0, d.Size);
  const int32_t b = std::min(d.Size, a + m.Pick(0, 300));
  ASSERT_EQ(AsString(d.GetBytes(a, b)), model.substr(size_t(a), size_t(b - a))) << where;
  // Stepping back from the end of the window reads the same bytes.
  PosKVEdit p = d.PosAt(b);
  ASSERT_TRUE(d.IsValidPos(p)) << where;
  for (int32_t i = b; i > a && i > b - 8; --i) ASSERT_EQ(d.PrevByte(p), static_cast<uint8_t>(model[size_t(i - 1)])) << where;
}

TEST(BlockStoreModel, RandomEditsAgreeWithAPlainString) {
  // Seeds 1-3 start from lazily read blocks, 4 and 5 from blocks read in at
  // once, 5 from a text long enough for them to share one run of memory.
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    Model m(seed);
    const TBytes initial = PatternBytes(seed == 5 ? (5 << 20) + 12345 : m.Pick(0, 300000), seed);
    auto d = seed < 4 ? LazyStore(initial) : LoadedStore(initial);
    std::string model = AsString(initial);
    SizeCheckingListener listener;
    // A second store that takes pieces of the first: its blocks come from a
    // stream it does not share, or from lazy copies that borrow one.
    TKVEditorDataBuffered other;
    other.Encoding = 0;
    other.SetupEncoding();
    std::string otherModel;
    for (int step = 0; step < 500; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const int32_t size = d->Size;
      // Big data is cut back down now and then, so that each step stays cheap.
      const int op = size > 400000 && m.Pick(0, 1) ? 30 : m.Pick(0, 99);
      const int32_t at = m.Pick(0, size);
      if (op < 26) {  // insert bytes
        const TBytes ins = m.RandomBytes(m.Length(200000));
        PosKVEdit p = d->PosAt(at);
        d->InsertBytesAt(p, ins, 0, static_cast<int32_t>(ins.size()));
        model.insert(size_t(at), AsString(ins));
        ASSERT_EQ(p.Offset, at + static_cast<int32_t>(ins.size())) << where;
        ASSERT_TRUE(d->IsValidPos(p)) << where;
      } else if (op < 48) {  // delete
        const int32_t stop = size > 400000 ? std::min(size, at + 200000) : at + m.Length(size - at);
        PosKVEdit p = d->PosAt(at);
        d->DeleteAt(p, stop);
        model.erase(size_t(at), size_t(stop - at));
        ASSERT_EQ(p.Offset, d->Size == 0 ? 0 : at) << where;
        ASSERT_TRUE(d->IsValidPos(p)) << where;
      } else if (op < 62) {  // replace
        const int32_t stop = at + m.Length(size - at);
        const TBytes ins = m.RandomBytes(m.Length(100000));
        d->ReplaceBytes(at, stop, ins);
        model.replace(size_t(at), size_t(stop - at), AsString(ins));
      } else if (op < 74) {  // a copy of a range of itself, shared or not
        const int32_t from = m.Pick(0, size);
        const int32_t to = from + m.Length(size - from);
        std::unique_ptr<TKVEditorData> copy = d->CopyRange(from, to);
        const std::string piece = model.substr(size_t(from), size_t(to - from));
        const int32_t where2 = m.Pick(0, size);
        if (m.Pick(0, 1)) {
          d->InsertDataOwned(where2, std::move(copy));
        } else {
          d->InsertData(where2, *copy);
          ASSERT_EQ(AsString(AllBytes(*static_cast<TKVEditorDataBuffered*>(copy.get()))), piece) << where;
        }
        model.insert(size_t(where2), piece);
      } else if (op < 80) {  // replace by a copy from elsewhere
        const int32_t from = m.Pick(0, size);
        const int32_t to = from + m.Length(size - from);
        auto copy = d->CopyRange(from, to);
        const std::string piece = model.substr(size_t(from), size_t(to - from));
        const int32_t stop = at + m.Length(size - at);
        d->ReplaceDataOwned(at, stop, std::move(copy));
        model.replace(size_t(at), size_t(stop - at), piece);
      } else if (op < 88) {  // pieces into the second store
        const int32_t from = m.Pick(0, size);
        const int32_t to = from + m.Length(size - from);
        const int32_t into = m.Pick(0, other.Size);
        const std::string piece = model.substr(size_t(from), size_t(to - from));
        if (m.Pick(0, 1)) {
          other.InsertDataOwned(into, d->CopyRange(from, to));
        } else {
          PosKVEdit p = other.PosAt(into);
          other.InsertDataRangeAt(p, *d, d->PosAt(from), to);
        }
        otherModel.insert(size_t(into), piece);
        if (other.Size > 600000) {
          other.Delete(0, 300000);
          otherModel.erase(0, 300000);
        }
        std::string problem;
        ASSERT_TRUE(other.CheckBlocks(&problem)) << where << ": " << problem;
        ASSERT_EQ(other.Size, static_cast<int32_t>(otherModel.size())) << where;
      } else if (op < 91) {  // rebind to the written stream
        d->SaveToStream(new TMemoryStream(), false, true, m.Pick(0, 1) == 1, true);
      } else if (op < 93) {
        d->ReleaseStream(true);
      } else if (op < 94) {
        // What eviction does to them: every cached block of both stores
        // drops its bytes and is read again from its stream when needed.
        for (auto* x : {d.get(), &other}) {
          for (TKVDataBuffer* b = x->First; b; b = b->Next) b->UnloadBlock();
        }
      } else if (op < 96) {  // a listener that keeps what it is given
        d->Listener = d->Listener ? nullptr : &listener;
        listener.keepDeleted = m.Pick(0, 1);
        listener.keepInserted = m.Pick(0, 1);
      } else {  // search for bytes that are there
        if (size > 4) {
          const int32_t from = m.Pick(0, size - 4);
          const std::string needle = model.substr(size_t(from), 4);
          PosKVEdit p = d->PosAt(0);
          const int32_t found = d->FindBytes(needle, p, size);
          ASSERT_EQ(found, static_cast<int32_t>(model.find(needle))) << where;
        }
      }
      CheckWindow(*d, model, m, where);
      if (step % 50 == 0) {
        ASSERT_EQ(AsString(AllBytes(*d)), model) << where;
      }
    }
    d->Listener = nullptr;
    EXPECT_EQ(listener.wrongSizes, 0);
    ASSERT_EQ(AsString(AllBytes(*d)), model);
    ASSERT_EQ(AsString(AllBytes(other)), otherModel);
    d.reset();  // the second store's borrowed blocks are read in first
    ASSERT_EQ(AsString(AllBytes(other)), otherModel);
  }
}

TEST(BlockStoreModel, DirectUtf16InsertsAgreeWithAPlainString) {
  for (uint32_t seed : {7u, 8u}) {
    Model m(seed);
    TKVEditorDataBuffered d;
    std::u16string model;
    for (int step = 0; step < 1500; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const int32_t chars = d.Size / 2;
      const int32_t at = m.Pick(0, chars);
      if (m.Pick(0, 2) > 0 && chars < 200000) {
        std::u16string s(size_t(m.Length(40000)), u'\0');
        const char16_t base = static_cast<char16_t>(m.Pick(0x20, 0xF000));
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(base + (i * 37) % 0x0FFF);
        PosKVEdit p = d.PosAt(at * 2);
        d.InsertStringAt(p, s);
        model.insert(size_t(at), s);
        ASSERT_EQ(p.Offset, (at + static_cast<int32_t>(s.size())) * 2) << where;
      } else {
        const int32_t stop = at + m.Length(chars - at);
        d.Delete(at * 2, stop * 2);
        model.erase(size_t(at), size_t(stop - at));
      }
      std::string problem;
      ASSERT_TRUE(d.CheckBlocks(&problem)) << where << ": " << problem;
      // Every block holds whole code units.
      for (TKVDataBuffer* b = d.First; b; b = b->Next) ASSERT_EQ(b->Length % 2, 0) << where;
      if (step % 100 == 0) {
        ASSERT_EQ(d.GetAllText(), model) << where;
      }
    }
    ASSERT_EQ(d.GetAllText(), model);
  }
}

}  // namespace
}  // namespace vtq
