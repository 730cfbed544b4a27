#include "pattern/literal_list.h"

#include <algorithm>

#include "pattern/pattern_token.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// A whole-word search counts the marks as word characters too.

// ---------------------------------------------------------------------------
// The trie, laid out depth-first: a level is built at the end of the node
// array, then the subtree of each of its nodes in order.

template <typename Node, typename Str>
void BuildTrie(const std::vector<Str>& strings, std::vector<Node>& nodes, int32_t& rootLast) {
  using Unit = typename Str::value_type;
  // One level: its nodes, and the strings passing through them sorted by
  // their character at the level's depth (index order kept among equal
  // characters), so each node's strings are one consecutive run.
  struct Frame {
    int32_t first;                 // first node of the level
    int32_t count;                 // nodes in the level
    int32_t next;                  // next node of the level to give children
    size_t depth;                  // depth of the level's characters (1-based)
    std::vector<int32_t> members;  // sorted as above
    size_t run;                    // start of the next node's run in members
  };
  auto unitAt = [&](int32_t m, size_t depth) { return strings[static_cast<size_t>(m)][depth - 1]; };

  // Builds one level for `members` (ascending indices) at `depth` at the end
  // of `nodes`. Among equal strings the lowest index, first in its run, ends
  // the node.
  auto buildLevel = [&](std::vector<int32_t> members, size_t depth) {
    std::stable_sort(members.begin(), members.end(),
                     [&](int32_t x, int32_t y) { return unitAt(x, depth) < unitAt(y, depth); });
    const int32_t first = static_cast<int32_t>(nodes.size());
    for (int32_t m : members) {
      const Unit ch = unitAt(m, depth);
      if (nodes.size() == static_cast<size_t>(first) || nodes.back().Ch != ch) {
        Node n;
        n.Ch = ch;
        nodes.push_back(n);
      }
      if (strings[static_cast<size_t>(m)].size() == depth && nodes.back().StringIndex < 0) nodes.back().StringIndex = m;
    }
    return Frame{first, static_cast<int32_t>(nodes.size()) - first, 0, depth, std::move(members), 0};
  };

  std::vector<int32_t> all;
  for (size_t i = 0; i < strings.size(); ++i)
    if (!strings[i].empty()) all.push_back(static_cast<int32_t>(i));
  std::vector<Frame> stack;
  stack.push_back(buildLevel(std::move(all), 1));
  rootLast = stack.back().count - 1;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.count) {
      stack.pop_back();
      continue;
    }
    const int32_t k = f.first + f.next++;
    const Unit ch = nodes[static_cast<size_t>(k)].Ch;
    std::vector<int32_t> sub;
    for (; f.run < f.members.size() && unitAt(f.members[f.run], f.depth) == ch; ++f.run) {
      const int32_t m = f.members[f.run];
      if (strings[static_cast<size_t>(m)].size() > f.depth) sub.push_back(m);
    }
    if (sub.empty()) {
      nodes[static_cast<size_t>(k)].FirstChild = -1;
      continue;
    }
    const size_t depth = f.depth + 1;  // f may move once the stack grows
    Frame child = buildLevel(std::move(sub), depth);
    nodes[static_cast<size_t>(k)].FirstChild = child.first;
    nodes[static_cast<size_t>(k)].LastChild = child.first + child.count - 1;
    stack.push_back(std::move(child));
  }
}

// The child of `node` (or of the top level for node -1) holding ch; -1 none.
template <typename Node, typename Unit>
int32_t FindChild(const std::vector<Node>& nodes, int32_t first, int32_t last, Unit ch) {
  for (int32_t k = first; k <= last; ++k) {
    const Unit c = nodes[static_cast<size_t>(k)].Ch;
    if (c == ch) return k;
    if (c > ch) break;
  }
  return -1;
}

// The child of node k holding ch (k = -1: the top level), by binary search
// over the sorted sibling range; -1 none.
template <typename Node, typename Unit>
int32_t ChildOf(const std::vector<Node>& nodes, int32_t rootLast, int32_t k, Unit ch) {
  int32_t first = 0, last = rootLast;
  if (k >= 0) {
    first = nodes[static_cast<size_t>(k)].FirstChild;
    last = nodes[static_cast<size_t>(k)].LastChild;
    if (first < 0) return -1;
  }
  auto begin = nodes.begin() + first, end = nodes.begin() + last + 1;
  auto it = std::lower_bound(begin, end, ch, [](const Node& n, Unit c) { return n.Ch < c; });
  return it != end && it->Ch == ch ? static_cast<int32_t>(it - nodes.begin()) : -1;
}

// Failure links level by level (breadth first), so a node's suffix is
// always done before the node.
template <typename Node>
TLiteralTrieLinks BuildLinks(const std::vector<Node>& nodes, int32_t rootLast) {
  TLiteralTrieLinks l;
  l.Fail.assign(nodes.size(), -1);
  l.Depth.assign(nodes.size(), 1);
  l.Out.assign(nodes.size(), -1);
  std::vector<int32_t> queue;
  queue.reserve(nodes.size());
  for (int32_t k = 0; k <= rootLast; ++k) queue.push_back(k);
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t u = queue[head];
    const Node& n = nodes[static_cast<size_t>(u)];
    const int32_t fail = l.Fail[static_cast<size_t>(u)];
    l.Out[static_cast<size_t>(u)] = n.StringIndex >= 0 ? u : fail >= 0 ? l.Out[static_cast<size_t>(fail)] : -1;
    if (n.FirstChild < 0) continue;
    for (int32_t v = n.FirstChild; v <= n.LastChild; ++v) {
      const auto ch = nodes[static_cast<size_t>(v)].Ch;
      int32_t f = fail, to = -1;
      for (;;) {
        to = ChildOf(nodes, rootLast, f, ch);
        if (to >= 0 || f < 0) break;
        f = l.Fail[static_cast<size_t>(f)];
      }
      l.Fail[static_cast<size_t>(v)] = to;
      l.Depth[static_cast<size_t>(v)] = l.Depth[static_cast<size_t>(u)] + 1;
      queue.push_back(v);
    }
  }
  return l;
}

// The search of a list that needs neither whole words nor an exact range:
// the automaton reads each character once. After each character only the
// longest string ending there can be the best so far (it begins first); the
// search ends once no partial match began at or before the best match's
// start. StatePos keeps the positions of the last MaxLength + 1 characters.
template <typename Self, typename Reader>
int32_t SearchLinked(Self& s, Reader& reader) {
  const auto& nodes = *s.Nodes;
  const TLiteralTrieLinks& l = *s.Links;
  auto& ring = s.StatePos;
  const int64_t r = static_cast<int64_t>(ring.size());
  s.MatchStart = s.StartPos;
  s.MatchEnd = s.StartPos;
  s.MatchIndex = -1;
  int64_t read = 0, bestStart = -1, bestLen = 0;
  int32_t state = -1;
  PosKVEdit p = s.StartPos;
  for (;;) {
    const PosKVEdit q = p;
    typename Reader::Unit c{};
    if (!reader.Read(p, c)) break;
    ring[static_cast<size_t>(read % r)] = q;
    ++read;
    int32_t to = ChildOf(nodes, s.RootLast, state, c);
    while (to < 0 && state >= 0) {
      state = l.Fail[static_cast<size_t>(state)];
      to = ChildOf(nodes, s.RootLast, state, c);
    }
    state = to;
    if (state >= 0) {
      const int32_t out = l.Out[static_cast<size_t>(state)];
      if (out >= 0) {
        const int64_t len = l.Depth[static_cast<size_t>(out)], start = read - len;
        if (s.MatchIndex < 0 || start < bestStart || (start == bestStart && len > bestLen)) {
          s.MatchIndex = nodes[static_cast<size_t>(out)].StringIndex;
          s.MatchStart = ring[static_cast<size_t>(start % r)];
          s.MatchEnd = p;
          bestStart = start;
          bestLen = len;
        }
      }
    }
    if (s.MatchIndex >= 0 && (state < 0 || read - l.Depth[static_cast<size_t>(state)] > bestStart)) break;
    if (s.Backward ? p.Offset <= s.EndOffset : p.Offset >= s.EndOffset) break;
  }
  s.PrevWordChar = false;
  return s.MatchIndex;
}

// ---------------------------------------------------------------------------
// The search, shared by both variants. Reader supplies Read (one unit in
// search direction; false when none can be read), IsWord and WordEndAfter.

// Kept whole: one pass over the text reading each character once; the trie states
// and the best match so far live in the loop.
template <typename Self, typename Reader>
int32_t SearchCore(Self& s, Reader& reader) {
  const auto& nodes = *s.Nodes;
  auto& pos = s.StatePos;
  auto& node = s.StateNode;
  std::fill(node.begin(), node.end(), -1);
  int32_t top = 0;
  int32_t best = 0;
  s.MatchStart = s.StartPos;
  s.MatchEnd = s.StartPos;
  s.MatchIndex = -1;
  PosKVEdit p = s.StartPos;
  const int32_t startOffset = s.StartPos.Offset;
  auto before = [&](int32_t offset) { return s.Backward ? s.EndOffset < offset : offset < s.EndOffset; };
  auto clear = [&](int32_t i) {
    if (i >= 0 && static_cast<size_t>(i) < node.size()) node[static_cast<size_t>(i)] = -1;
  };
  auto accepts = [&](bool w) {
    return (!s.Exact || p.Offset == s.EndOffset) && (!s.WholeWords || (w && reader.WordEndAfter(p)));
  };

  for (;;) {
    const PosKVEdit q = p;
    typename Reader::Unit c{};
    if (!reader.Read(p, c)) {
      // Nothing more to read: every partial match ends here.
      top = 0;
      break;
    }
    const bool w = s.WholeWords && reader.IsWord(c);

    // Extend the partial matches, longest first.
    for (int32_t i = top; i >= 1; --i) {
      if (i < best) {
        clear(i + 1);
        break;
      }
      const int32_t at = node[static_cast<size_t>(i)];
      if (at < 0) {
        clear(i + 1);
        if (i == top) --top;
        continue;
      }
      const auto& parent = nodes[static_cast<size_t>(at)];
      const int32_t k = parent.FirstChild < 0 ? -1 : FindChild(nodes, parent.FirstChild, parent.LastChild, c);
      if (k < 0) {
        if (i + 1 < s.MaxLength) clear(i + 1);
        if (i == top) --top;
        continue;
      }
      if (i + 1 < s.MaxLength && nodes[static_cast<size_t>(k)].FirstChild >= 0) {
        pos[static_cast<size_t>(i + 1)] = pos[static_cast<size_t>(i)];
        node[static_cast<size_t>(i + 1)] = k;
        if (top < i + 1) top = i + 1;
      } else if (i + 1 < s.MaxLength) {
        clear(i + 1);
      }
      if (nodes[static_cast<size_t>(k)].StringIndex >= 0 && accepts(w)) {
        s.MatchIndex = nodes[static_cast<size_t>(k)].StringIndex;
        s.MatchStart = pos[static_cast<size_t>(i)];
        s.MatchEnd = p;
        best = i + 1;
        clear(i);
        break;
      }
    }

    if (best == 0) {
      bool started = false;
      if ((!s.Exact || q.Offset == startOffset) && (!s.WholeWords || (!s.PrevWordChar && w))) {
        const int32_t j = FindChild(nodes, s.RootFirst, s.RootLast, c);
        if (j >= 0) {
          started = true;
          if (nodes[static_cast<size_t>(j)].FirstChild >= 0) {
            pos[1] = q;
            node[1] = j;
            if (top < 1) top = 1;
          } else {
            clear(1);
          }
          if (nodes[static_cast<size_t>(j)].StringIndex >= 0 && accepts(w)) {
            s.MatchIndex = nodes[static_cast<size_t>(j)].StringIndex;
            s.MatchStart = q;
            s.MatchEnd = p;
            best = 1;
          }
        }
      }
      if (!started) clear(1);
    } else {
      if (top < best) {
        s.PrevWordChar = w;
        break;
      }
      clear(1);
    }

    s.PrevWordChar = w;
    if (!before(p.Offset)) break;
    if (s.Exact && top <= 0) break;
  }
  return s.MatchIndex;
}

// Characters of a text buffer through its stepping.
struct TextReader {
  using Unit = char16_t;
  TPatternStrings& s;
  const TUnicodeCaseTable& lower;
  bool Read(PosKVEdit& p, char16_t& c) {
    const int32_t was = p.Offset;
    c = s.Backward ? s.Buffer->PrevChar(p) : s.Buffer->NextChar(p);
    if (p.Offset == was) return false;
    if (s.Caseless) c = lower[c];
    return true;
  }
  bool IsWord(char16_t c) const { return IsLiteralListWordChar(c); }
  bool WordEndAfter(const PosKVEdit& p) {
    if (s.Backward ? p.Offset <= s.EndOffset : p.Offset >= s.EndOffset) return true;
    PosKVEdit copy = p;
    const char16_t c = s.Backward ? s.Buffer->PrevChar(copy) : s.Buffer->NextChar(copy);
    return !IsLiteralListWordChar(c);
  }
};

// Raw bytes of a byte store, read in chunks so that a long search does not
// ask the buffer for every byte.
struct ByteReader {
  using Unit = uint8_t;
  TPatternStringsHex& s;
  TBytes chunk;
  int32_t chunkStart = 0;
  static constexpr int32_t kChunk = 4096;

  bool ByteAt(int32_t offset, uint8_t& b) {
    if (offset < 0 || offset >= s.Buffer->Size) return false;
    if (offset < chunkStart || offset >= chunkStart + static_cast<int32_t>(chunk.size())) {
      int32_t from = s.Backward ? std::max(0, offset - kChunk + 1) : offset;
      int32_t to = std::min(s.Buffer->Size, from + kChunk);
      chunk = s.Buffer->ReadBytes(s.Buffer->PosAt(from), to);
      chunkStart = from;
      if (offset >= chunkStart + static_cast<int32_t>(chunk.size())) return false;
    }
    b = chunk[static_cast<size_t>(offset - chunkStart)];
    return true;
  }
  static uint8_t Fold(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }
  bool Read(PosKVEdit& p, uint8_t& b) {
    const int32_t at = s.Backward ? p.Offset - 1 : p.Offset;
    if (!ByteAt(at, b)) return false;
    p.Offset += s.Backward ? -1 : 1;
    if (s.Caseless) b = Fold(b);
    return true;
  }
  static bool IsWordByte(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
  }
  bool IsWord(uint8_t b) const { return IsWordByte(b); }
  bool WordEndAfter(const PosKVEdit& p) {
    if (s.Backward ? p.Offset <= s.EndOffset : p.Offset >= s.EndOffset) return true;
    uint8_t b = 0;
    if (!ByteAt(s.Backward ? p.Offset - 1 : p.Offset, b)) return false;
    return !IsWordByte(b);
  }
};

// The range check shared by both FindFirst: the range must lie in the buffer
// and point in search direction; an empty range finds nothing.
bool UsableRange(const TKVEditorData* buffer, const PosKVEdit& start, int32_t endOffset, bool backward) {
  if (buffer == nullptr) return false;
  if (start.Offset < 0 || start.Offset > buffer->Size || endOffset < 0 || endOffset > buffer->Size) return false;
  return backward ? endOffset < start.Offset : start.Offset < endOffset;
}

template <typename Self, typename Str>
void Build(Self& s, std::vector<Str> strings) {
  s.Count = static_cast<int32_t>(strings.size());
  s.MaxLength = 0;
  for (auto& str : strings) {
    if (s.Backward) std::reverse(str.begin(), str.end());
    s.MaxLength = std::max(s.MaxLength, static_cast<int32_t>(std::min<size_t>(str.size(), INT32_MAX - 1)));
  }
  auto nodes = std::make_shared<std::vector<typename Self::TNode>>();
  BuildTrie(strings, *nodes, s.RootLast);
  nodes->shrink_to_fit();
  s.Links = std::make_shared<const TLiteralTrieLinks>(BuildLinks(*nodes, s.RootLast));
  s.RootFirst = 0;
  s.NodeCount = static_cast<int32_t>(nodes->size());
  s.Nodes = std::move(nodes);
  s.InitState();
}

template <typename Str>
std::vector<Str> TakeList(const std::vector<Str>& strings, int32_t high) {
  const size_t count = high < 0 ? 0 : std::min(strings.size(), static_cast<size_t>(high) + 1);
  return std::vector<Str>(strings.begin(), strings.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

template <typename Unit, typename TBuffer>
void TPatternStringsBase<Unit, TBuffer>::InitState() {
  const size_t n = static_cast<size_t>(std::max(MaxLength + 1, 3));
  StatePos.assign(n, PosKVEdit{});
  StateNode.assign(n, -1);
}

template <typename Unit, typename TBuffer>
void TPatternStringsBase<Unit, TBuffer>::CopyOptionsFrom(const TPatternStringsBase& source) {
  Caseless = source.Caseless;
  Backward = source.Backward;
  WholeWords = source.WholeWords;
  Exact = source.Exact;
  Count = source.Count;
  MaxLength = source.MaxLength;
  RootFirst = source.RootFirst;
  RootLast = source.RootLast;
  NodeCount = source.NodeCount;
  Nodes = source.Nodes;
  Links = source.Links;
  InitState();
}

template <typename Unit, typename TBuffer>
bool TPatternStringsBase<Unit, TBuffer>::BeginSearch(const PosKVEdit& startPos, int32_t endOffset, TBuffer* buffer) {
  Buffer = buffer;
  StartPos = startPos;
  EndOffset = endOffset;
  PrevWordChar = false;
  MatchIndex = -1;
  MatchStart = MatchEnd = StartPos;
  if (NodeCount == 0 || !UsableRange(Buffer, StartPos, EndOffset, Backward)) {
    Buffer = nullptr;
    return false;
  }
  return true;
}

template class TPatternStringsBase<char16_t, TKVEditorData>;
template class TPatternStringsBase<uint8_t, TKVEditorDataBinary>;

bool IsLiteralListWordChar(char16_t c) {
  return UnicodeCategoryIn(c, UnicodeWordAndMarkCategories);
}

// ---------------------------------------------------------------------------

TPatternStrings::TPatternStrings(const std::vector<std::u16string>& Strings, int32_t High, bool Caseless_,
                                 bool Backward_, bool WholeWords_, bool Exact_)
    : TPatternStringsBase(Caseless_, Backward_, WholeWords_, Exact_) {
  std::vector<std::u16string> list = TakeList(Strings, High);
  if (Caseless) {
    const auto& lower = UnicodeLowerTable();
    for (auto& s : list)
      for (auto& c : s) c = lower[c];
  }
  Build(*this, std::move(list));
}

std::unique_ptr<TPatternStrings> TPatternStrings::CreateCopy(const TPatternStrings& Source) {
  std::unique_ptr<TPatternStrings> copy(new TPatternStrings());
  copy->CopyOptionsFrom(Source);
  return copy;
}

int32_t TPatternStrings::Search() {
  TextReader reader{*this, UnicodeLowerTable()};
  const int32_t result = Exact || WholeWords ? SearchCore(*this, reader) : SearchLinked(*this, reader);
  if (result < 0) Buffer = nullptr;
  return result;
}

int32_t TPatternStrings::FindFirst(const PosKVEdit& StartPos_, int32_t EndOffset_, TKVEditorData* Buffer_) {
  if (!BeginSearch(StartPos_, EndOffset_, Buffer_)) return -1;
  return Search();
}

int32_t TPatternStrings::FindNext() {
  if (Buffer == nullptr || Exact || MatchIndex < 0) {
    Buffer = nullptr;
    return -1;
  }
  const bool more = Backward ? EndOffset < MatchEnd.Offset : MatchEnd.Offset < EndOffset;
  if (!more) {
    Buffer = nullptr;
    return -1;
  }
  StartPos = MatchEnd;
  return Search();
}

// ---------------------------------------------------------------------------

TPatternStringsHex::TPatternStringsHex(const std::vector<std::string>& ByteStrings, int32_t High, bool Caseless_,
                                       bool Backward_, bool WholeWords_, bool Exact_)
    : TPatternStringsBase(Caseless_, Backward_, WholeWords_, Exact_) {
  std::vector<std::basic_string<uint8_t>> list;
  for (const std::string& s : TakeList(ByteStrings, High)) {
    std::basic_string<uint8_t> b(s.begin(), s.end());
    if (Caseless)
      for (auto& c : b) c = ByteReader::Fold(c);
    list.push_back(std::move(b));
  }
  Build(*this, std::move(list));
}

std::unique_ptr<TPatternStringsHex> TPatternStringsHex::CreateCopy(const TPatternStringsHex& Source) {
  std::unique_ptr<TPatternStringsHex> copy(new TPatternStringsHex());
  copy->CopyOptionsFrom(Source);
  return copy;
}

int32_t TPatternStringsHex::FindFirst(const PosKVEdit& StartPos_, int32_t EndOffset_, TKVEditorDataBinary* Buffer_) {
  if (!BeginSearch(StartPos_, EndOffset_, Buffer_)) return -1;
  ByteReader reader{*this, {}, 0};
  const int32_t result = Exact || WholeWords ? SearchCore(*this, reader) : SearchLinked(*this, reader);
  if (result < 0) {
    Buffer = nullptr;
  } else {
    Buffer->LocatePos(MatchStart);
    Buffer->LocatePos(MatchEnd);
  }
  return result;
}

}  // namespace vtq
