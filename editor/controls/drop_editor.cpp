/*
 * Recognises a web address in dragged text and turns dropped file names into editor data, with no
 * window involved. The two entry points are independent of each other and leave their arguments
 * unchanged. Between calls only the compiled matcher in DragUrl survives, shared by all threads
 * under its lock.
 */
#include "editor/controls/drop_editor.h"

#include <mutex>

#include "buffer/block_store.h"
#include "buffer/file_store.h"
#include "buffer/unicode_string_data.h"
#include "pattern/pattern_matcher.h"
#include "regex/regex_search.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Prefix must already be lower case, since only the characters of S are folded, and only A to Z.
bool StartsWithNoCase(const std::u16string& S, size_t At, const std::u16string& Prefix) {
  if (S.size() < At + Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    char16_t c = S[At + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != Prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::u16string> DragUrl(const std::u16string& Text) {
  // The matcher is compiled once per process and used under a lock.
  static std::mutex lock;
  static std::unique_ptr<TPatternMatcher> matcher = CreateRegexMatcher(
      u"\\A(['\"]?)((?:https?:|ftp:|file://|(www\\.)).*)\\1\\z", false, true, false);
  {
    std::lock_guard<std::mutex> guard(lock);
    TKVEditorDataUnicodeString subject(Text);
    const bool found = matcher->FindInData(&subject);
    // Reset while the lock is held and subject still exists, because the static matcher outlives
    // both.
    matcher->Clear();
    if (!found) return std::nullopt;
  }
  // The second group without the quotes; "www." only right after them.
  const size_t quote = !Text.empty() && (Text[0] == u'\'' || Text[0] == u'"') && Text.size() >= 2 &&
                               Text.back() == Text[0]
                           ? 1
                           : 0;
  if (StartsWithNoCase(Text, quote, u"www."))
    return u"http://" + Text.substr(quote, Text.size() - 2 * quote);
  return Text;
}

std::unique_ptr<TKVEditorData> FilesToData(const std::vector<std::u16string>& Files, bool AsLinks,
                                           EncodingId Encoding) {
  if (Files.empty()) return nullptr;
  if (AsLinks) {
    std::u16string text = u" ";
    for (std::u16string name : Files) {
      for (char16_t& c : name)
        if (c == u'\\') c = u'/';
      const bool quoted = name.find(u' ') != std::u16string::npos;
      if (!name.empty() && name[0] == u'/') name.erase(0, 1);
      std::u16string link = u"file:///" + name;
      if (quoted) link = u"\"" + link + u"\"";
      text += link + u" ";
    }
    return TKVEditorDataBuffered::CreateFromString(text, Encoding);
  }
  std::unique_ptr<TKVEditorData> out;
  for (const std::u16string& name : Files) {
    auto file = std::make_unique<TKVEditorFile>();
    file->Open(name, false, false, false, DefaultAnsiEncoding());
    // A single file is returned as the file object itself, so Encoding plays no part here.
    if (Files.size() == 1) return file;
    if (!out) out = TKVEditorDataBuffered::CreateFromString(u"", Encoding);
    out->InsertDataCopy(out->Size, *file);
  }
  return out;
}

}  // namespace vtq
