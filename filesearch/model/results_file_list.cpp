/*
 * Compares result files by their tree nodes and guards such comparisons with the drive roots' read
 * locks: a scope gathers locks in Add, takes them in Lock and gives them back on destruction.
 */
#include "filesearch/model/results_file_list.h"

namespace vtq {

int32_t CompareResultNodes(const TResultsFile* A, const TResultsFile* B) {
  const TFSFolder* a = A->FileNode;
  const TFSFolder* b = B->FileNode;
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  return TFSFolder::CompareNodes(a, b);
}

TResultRootsReadScope::~TResultRootsReadScope() {
  if (locked_)
    for (TtdReadWriteSync* lock : locks_) lock->EndRead();
}

void TResultRootsReadScope::Add(const TResultsFile* File) {
  if (!File->FileNode || !File->FileNode->Root) return;
  if (TtdReadWriteSync* lock = File->FileNode->Root->Lock.get()) locks_.push_back(lock);
}

void TResultRootsReadScope::Lock() {
  // One common address order keeps scopes from taking the locks in opposite orders; erasing
  // repeats makes StartRead and EndRead run once per lock.
  std::sort(locks_.begin(), locks_.end());
  locks_.erase(std::unique(locks_.begin(), locks_.end()), locks_.end());
  for (TtdReadWriteSync* lock : locks_) lock->StartRead();
  locked_ = true;
}

}  // namespace vtq
