// A large load returns after its first megabyte; the rest arrives from a
// thread. Whatever reads, edits or saves before that thread is done sees the
// whole file (or waits for it), and a read that fails later is reported by
// the edits and saves, never saved over the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"

namespace vtq {
namespace {

using namespace testing_support;

// The bytes of a memory stream; reads beyond Hold wait until the gate opens
// (a guard of a minute keeps a broken load from hanging the test), and reads
// beyond FailAt deliver nothing.
class TGatedStream : public TStream {
 public:
  TGatedStream(const TBytes& Bytes, int64_t Hold, int64_t FailAt = INT64_MAX)
      : bytes_(Bytes), hold_(Hold), failAt_(FailAt) {}
  std::atomic<bool>* Gate = nullptr;  // not owned; nullptr: always open
  std::atomic<bool>* HeldARead = nullptr;
  std::atomic<bool>* GaveUp = nullptr;  // set when the guard ran out

  int64_t Read(void* Buffer, int64_t Count) override {
    if (position_ + Count > hold_ && Gate && !Gate->load()) {
      if (HeldARead) HeldARead->store(true);
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!Gate->load() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!Gate->load() && GaveUp) GaveUp->store(true);
    }
    const int64_t end = std::min<int64_t>({position_ + Count, static_cast<int64_t>(bytes_.size()), failAt_});
    const int64_t n = std::max<int64_t>(end - position_, 0);
    if (n > 0) std::memcpy(Buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Origin == soBeginning) position_ = Offset;
    else if (Origin == soCurrent) position_ += Offset;
    else position_ = static_cast<int64_t>(bytes_.size()) + Offset;
    return position_;
  }

 private:
  const TBytes bytes_;
  const int64_t hold_, failAt_;
  int64_t position_ = 0;
};

TBytes Whole(TKVEditorDataBuffered& D) { return D.ReadBytes(D.PosAt(0), D.Size); }

TEST(BackgroundRead, TheWholeFileArrivesAsASynchronousLoadReadsIt) {
  // Sizes around the first part, the shared run's 2 MiB and whole blocks.
  for (const int32_t size : {(2 << 20) - 1, 2 << 20, (3 << 20) + 17, (5 << 20) + 65536, (9 << 20) + 12345}) {
    SCOPED_TRACE(size);
    const TBytes bytes = PatternBytes(size, static_cast<uint32_t>(size));
    auto owned = std::make_unique<TKVEditorDataBuffered>();
    owned->LoadFromStream(StreamOf(bytes).release(), false, true, true, 0);
    // A stream the caller keeps is read at once.
    auto kept = StreamOf(bytes);
    TKVEditorDataBuffered synchronous;
    synchronous.LoadFromStream(kept.get(), false, true, false, 0);
    EXPECT_EQ(kept->Position(), size);
    ASSERT_EQ(owned->Size, size);
    // Read backwards first, so the reads wait for blocks the thread has not reached.
    EXPECT_EQ(owned->ReadBytes(owned->PosAt(size - 100), size), TBytes(bytes.end() - 100, bytes.end()));
    EXPECT_EQ(Whole(*owned), bytes);
    EXPECT_EQ(Whole(synchronous), bytes);
    std::string problem;
    EXPECT_TRUE(owned->CheckBlocks(&problem)) << problem;
  }
}

// Each of these runs while the rest of the file is held back; the gate opens
// from another thread meanwhile.
struct TEarlyUse {
  const char* Name;
  std::function<void(TKVEditorDataBuffered&, TBytes&)> Use;  // on the store and on the expected bytes
};

TEST(BackgroundRead, EditsSavesAndSearchesBeforeTheEndSeeTheWholeFile) {
  const int32_t size = (6 << 20) + 4321;
  TBytes bytes = PatternBytes(size, 7);
  const std::string marker = "the end of the file";
  std::copy(marker.begin(), marker.end(), bytes.end() - 40);
  const TEarlyUse uses[] = {
      {"insert at the end",
       [](TKVEditorDataBuffered& d, TBytes& e) {
         d.InsertBytes(d.Size - 3, TBytes{'a', 'b'});
         e.insert(e.end() - 3, {'a', 'b'});
       }},
      {"delete across the first part",
       [](TKVEditorDataBuffered& d, TBytes& e) {
         d.Delete(1000, 3 << 20);
         e.erase(e.begin() + 1000, e.begin() + (3 << 20));
       }},
      {"save", [](TKVEditorDataBuffered& d, TBytes& e) {
         TMemoryStream out;
         d.WriteToStream(out);
         EXPECT_EQ(out.Data(), e);
       }},
      {"search for the last bytes",
       [](TKVEditorDataBuffered& d, TBytes& e) {
         PosKVEdit p = d.PosAt(0);
         const std::string marker = "the end of the file";
         const auto first = std::search(e.begin(), e.end(), marker.begin(), marker.end(),
                                        [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
         EXPECT_EQ(d.FindBytes(marker, p, d.Size), first - e.begin());
         EXPECT_EQ(first - e.begin(), d.Size - 40);
       }},
      {"read the tail",
       [](TKVEditorDataBuffered& d, TBytes& e) {
         EXPECT_EQ(d.ReadBytes(d.PosAt(d.Size - 100), d.Size), TBytes(e.end() - 100, e.end()));
       }},
      {"destroy", [](TKVEditorDataBuffered&, TBytes&) {}},
  };
  for (const TEarlyUse& use : uses) {
    SCOPED_TRACE(use.Name);
    std::atomic<bool> gate{false}, held{false};
    auto* stream = new TGatedStream(bytes, 1 << 20);
    stream->Gate = &gate;
    stream->HeldARead = &held;
    auto d = std::make_unique<TKVEditorDataBuffered>();
    d->LoadFromStream(stream, false, true, true, 0);
    ASSERT_EQ(d->Size, size);
    // The first part is there at once; the load did not wait for the rest.
    EXPECT_EQ(d->ReadBytes(d->PosAt(0), 4096), TBytes(bytes.begin(), bytes.begin() + 4096));
    // The gate opens a little after the thread reached it, so that the use
    // below most likely starts before the rest is there (it must give the
    // same result either way). A use that ends before the thread reaches
    // the gate (a store destroyed at once) opens it itself.
    std::thread opener([&] {
      while (!held.load() && !gate.load()) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gate.store(true);
    });
    TBytes expected = bytes;
    if (std::string(use.Name) == "destroy") {
      d.reset();
    } else {
      use.Use(*d, expected);
      EXPECT_EQ(Whole(*d), expected);
      std::string problem;
      EXPECT_TRUE(d->CheckBlocks(&problem)) << problem;
      d.reset();
    }
    gate.store(true);
    opener.join();
  }
}

// The byte-order mark of a UTF-8 file is cut while the rest is held back.
TEST(BackgroundRead, AByteOrderMarkIsCutWithoutWaitingForTheRest) {
  const int32_t size = (3 << 20) + 99;
  TBytes bytes = PatternBytes(size, 5);
  const TBytes mark = {0xEF, 0xBB, 0xBF};
  std::copy(mark.begin(), mark.end(), bytes.begin());
  std::atomic<bool> gate{false}, gaveUp{false};
  auto* stream = new TGatedStream(bytes, 1 << 20);
  stream->Gate = &gate;
  stream->GaveUp = &gaveUp;
  TKVEditorDataBuffered d;
  d.LoadFromStream(stream, false, true, true, encUtf8);
  EXPECT_FALSE(gaveUp.load());  // the load did not wait for the gate
  EXPECT_EQ(d.Encoding, encUtf8);
  EXPECT_TRUE(d.HasBOM);
  EXPECT_EQ(d.Size, size - 3);
  gate.store(true);
  EXPECT_EQ(Whole(d), TBytes(bytes.begin() + 3, bytes.end()));
  std::string problem;
  EXPECT_TRUE(d.CheckBlocks(&problem)) << problem;
}

TEST(BackgroundRead, AFailedReadIsReportedByEditsAndSaves) {
  const int32_t size = 4 << 20;
  const TBytes bytes = PatternBytes(size, 3);
  TKVEditorDataBuffered d;
  d.LoadFromStream(new TGatedStream(bytes, INT64_MAX, 3 << 20), false, true, true, 0);
  ASSERT_EQ(d.Size, size);
  EXPECT_EQ(d.ReadBytes(d.PosAt(0), 1 << 20), TBytes(bytes.begin(), bytes.begin() + (1 << 20)));
  TMemoryStream out;
  EXPECT_THROW(d.WriteToStream(out), EReadError);
  EXPECT_TRUE(out.Data().empty());
  EXPECT_THROW(d.InsertBytes(0, TBytes{'x'}), EReadError);
  EXPECT_EQ(d.Size, size);
  EXPECT_TRUE(d.ReadOnly);
  // A new load starts afresh.
  d.LoadFromStream(StreamOf(bytes).release(), false, true, true, 0);
  EXPECT_EQ(Whole(d), bytes);
  d.InsertBytes(0, TBytes{'x'});
  EXPECT_EQ(d.Size, size + 1);
}

}  // namespace
}  // namespace vtq
