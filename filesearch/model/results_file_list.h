#pragma once
// TResultsFileList<T>: result files (sources or targets) in arrival order,
// with three sorted views of the same objects: tree order of their nodes
// ("alpha"), ascending number of results ("counted") and newest file first
// ("dated"). Files only arrive, so each view holds the first `done` items and
// an update places only the newcomers: they are sorted among themselves
// (arrival order among equals) and merged into the view, each going before
// every equal item already placed. An update of k newcomers into a view of n
// costs O(k log k + k log n) comparisons and one pass of pointer copies.
//
// While the alpha view compares, the read locks of the newcomers' drive roots
// are held (in address order), since a scan may change the tree meanwhile.
//
// Order codes are the TTargetOrder values: 0 none, 1 none group, 2 alpha
// inc, 3 alpha dec, 4 total inc, 5 total dec, 6 new old, 7 old new.
//
// Inside the run's results a list changes only under the results' write lock.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "filesearch/model/fs_tree.h"
#include "filesearch/model/read_write_sync.h"
#include "filesearch/model/results_file.h"

namespace vtq {

// The tree order of two result files' nodes; a file without a node last.
int32_t CompareResultNodes(const TResultsFile* A, const TResultsFile* B);
// Takes the read locks of the drive roots of the files' nodes, each once.
class TResultRootsReadScope {
 public:
  TResultRootsReadScope() = default;
  TResultRootsReadScope(const TResultRootsReadScope&) = delete;
  TResultRootsReadScope& operator=(const TResultRootsReadScope&) = delete;
  ~TResultRootsReadScope();
  void Add(const TResultsFile* File);
  // Takes every lock added.
  void Lock();

 private:
  std::vector<TtdReadWriteSync*> locks_;
  bool locked_ = false;
};

// Merges the newcomers Items[Done..] (in arrival order) into View, which holds
// Items[..Done] in the order of Less. A newcomer goes before every equal item
// already placed; newcomers equal among themselves keep their arrival order.
template <class P, class L>
void MergeNewcomers(std::vector<P>& View, const std::vector<P>& Items, size_t Done, L Less) {
  std::vector<P> fresh(Items.begin() + std::ptrdiff_t(Done), Items.end());
  if (fresh.empty()) return;
  std::stable_sort(fresh.begin(), fresh.end(), Less);
  std::vector<P> merged;
  merged.reserve(View.size() + fresh.size());
  auto from = View.begin();
  for (const P& f : fresh) {
    // The first placed item not before the newcomer.
    auto at = std::lower_bound(from, View.end(), f, Less);
    merged.insert(merged.end(), from, at);
    merged.push_back(f);
    from = at;
  }
  merged.insert(merged.end(), from, View.end());
  View.swap(merged);
}

template <class T>
class TResultsFileList {
 public:
  explicit TResultsFileList(bool OwnsItems) : owns_(OwnsItems) {}
  ~TResultsFileList() {
    if (owns_)
      for (T* item : Items) delete item;
  }
  TResultsFileList(const TResultsFileList&) = delete;
  TResultsFileList& operator=(const TResultsFileList&) = delete;

  int32_t Add(T* File) {
    Items.push_back(File);
    return int32_t(Items.size()) - 1;
  }
  int32_t GetCount() const { return int32_t(Items.size()); }
  int32_t IndexOf(const T* File) const {
    auto it = std::find(Items.begin(), Items.end(), File);
    return it == Items.end() ? -1 : int32_t(it - Items.begin());
  }
  typename std::vector<T*>::const_iterator begin() const { return Items.begin(); }
  typename std::vector<T*>::const_iterator end() const { return Items.end(); }
  bool OwnsItems() const { return owns_; }

  T* GetFiles(int32_t Index) const { return At(Items, Index); }
  T* GetAlpha(int32_t Index) const { return At(AlphaView, Index); }
  T* GetCounted(int32_t Index) const { return At(CountedView, Index); }
  T* GetDated(int32_t Index) const { return At(DatedView, Index); }

  void UpdateAlpha() {
    if (AlphaDone == int32_t(Items.size())) return;
    TResultRootsReadScope locks;
    for (size_t i = size_t(AlphaDone); i < Items.size(); ++i) locks.Add(Items[i]);
    locks.Lock();
    MergeNewcomers(AlphaView, Items, size_t(AlphaDone),
                   [](const T* a, const T* b) { return CompareResultNodes(a, b) < 0; });
    AlphaDone = int32_t(AlphaView.size());
  }
  void UpdateCounted() {
    MergeNewcomers(CountedView, Items, size_t(CountedDone),
                   [](const T* a, const T* b) { return a->GetResultCount() < b->GetResultCount(); });
    CountedDone = int32_t(CountedView.size());
  }
  void UpdateDated() {
    MergeNewcomers(DatedView, Items, size_t(DatedDone),
                   [](const T* a, const T* b) { return a->GetFileDate() > b->GetFileDate(); });
    DatedDone = int32_t(DatedView.size());
  }

  void PrepareOrder(int32_t Order) {
    switch (Order) {
      case 2: case 3: UpdateAlpha(); break;
      case 4: case 5: UpdateCounted(); break;
      case 6: case 7: UpdateDated(); break;
      default: break;
    }
  }
  void Sort(int32_t Order) { PrepareOrder(Order); }

  T* GetOrdered(int32_t Index, int32_t Order) const {
    const int32_t n = int32_t(Items.size());
    switch (Order) {
      case 2: return At(AlphaView, Index);
      case 3: return At(AlphaView, n - 1 - Index);
      case 4: return At(CountedView, Index);
      case 5: return At(CountedView, n - 1 - Index);
      case 6: return At(DatedView, Index);
      case 7: return At(DatedView, n - 1 - Index);
      default: return At(Items, Index);
    }
  }
  T* GetOrderedForView(int32_t Index, int32_t Order) const {
    if (Order == 1) return At(Items, int32_t(Items.size()) - 1 - Index);
    return GetOrdered(Index, Order);
  }

  // Rewrites the arrival order into the order's; the views stay valid.
  void ApplyOrder(int32_t Order) {
    if (Order < 2 || Order > 7) return;
    PrepareOrder(Order);
    std::vector<T*> ordered;
    ordered.reserve(Items.size());
    for (int32_t i = 0; i < int32_t(Items.size()); ++i) ordered.push_back(GetOrdered(i, Order));
    Items.swap(ordered);
  }

  std::vector<T*> Items;
  std::vector<T*> AlphaView, CountedView, DatedView;
  int32_t AlphaDone = 0, CountedDone = 0, DatedDone = 0;

 private:
  static T* At(const std::vector<T*>& List, int32_t Index) {
    if (Index < 0 || size_t(Index) >= List.size()) ResultsIndexError(Index);
    return List[size_t(Index)];
  }
  bool owns_;
};

}  // namespace vtq
