#pragma once
// TBatchFileReader: a worker's next few small files opened, read whole and
// closed with one call into the system for all of them, where reading them
// one by one takes three calls each (open, read, close). On this kind of
// machine a call into the system costs over a microsecond before it does
// anything, as much as reading a few kilobytes: for a tree of small files
// those calls are a large part of the run.
//
// The files go through an io_uring ring of the reader's own: each file is
// opened into a slot of the ring's file table (no descriptor of the process
// is taken), read from that slot and the slot closed, the three steps linked
// so that each runs after the one before whatever it answered. A file is
// opened relative to its folder's descriptor, which must stay open until
// Run has returned.
//
// Where the system offers no ring (an old kernel, a sandbox that forbids
// it) Usable() answers false, and so it does after SetBatchFileReads(false):
// the caller reads each file itself.
#include <cstdint>
#include <string>

#include "platform/io_ring.h"

namespace vtq {

// Whether readers may use rings (true unless switched off): for tests that
// compare both ways, and a way out where rings misbehave.
void SetBatchFileReads(bool Allowed);
bool BatchFileReadsAllowed();
// The files the readers of the process have read so far (whatever their
// callers made of them), for tests that make sure files went this way.
int64_t BatchFilesRead();

class TBatchFileReader {
 public:
  static constexpr int32_t kMaxFiles = 16;

  TBatchFileReader() = default;
  TBatchFileReader(const TBatchFileReader&) = delete;
  TBatchFileReader& operator=(const TBatchFileReader&) = delete;
  ~TBatchFileReader();

  // Whether files can be read through the ring; the ring is made on the
  // first call (once: a failure is not tried again).
  bool Usable();
  // Queues the file Name (UTF-8) of the folder open at Folder, to be read
  // into Buffer, Want bytes at most; false when kMaxFiles are queued.
  bool Add(int Folder, std::string Name, uint8_t* Buffer, uint32_t Want);
  // Reads the files queued since the last Run and waits for all of them.
  void Run();
  // The files queued since Clear.
  int32_t Count() const { return count_; }
  // The bytes the I-th file read, or -1 when it could not be opened or read
  // (the reason is left to the caller, who opens the file itself).
  int64_t Got(int32_t I) const { return files_[I].Got; }
  // Forgets the files queued (before the next batch).
  void Clear() { count_ = run_ = 0; }

 private:
  struct TFile {
    int Folder = -1;
    std::string Name;
    uint8_t* Buffer = nullptr;
    uint32_t Want = 0;
    int64_t Got = -1;
    int32_t Open = 0, Read = 0;  // the answers of the steps
  };
  TFile files_[kMaxFiles];
  int32_t count_ = 0;  // queued
  int32_t run_ = 0;    // of which read
  int state_ = 0;      // 0 not tried, 1 usable, -1 not usable
  TIoRing ring_;
};

}  // namespace vtq
