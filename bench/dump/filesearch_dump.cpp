// Runs the file-search engine once over a folder and writes every field of
// its results that a search records: per file its counts, the memory its
// results count, its contexts and its matches (positions, texts, line
// numbers, the contexts each match links to by index), and the run's memory. Two builds give the same output exactly when they record the
// same results, so the output of one commit diffed against another's is a
// differential test over any folder and pattern, big files included.
//
//   vtq_filesearch_dump DIR TERM [options]
//     -regex            the term is a regex (else a literal)
//     -i                without case
//     -words            whole words
//     -ctx TYPE         none, line (default), record, split, search, collect
//     -ctxterm TEXT     the context part's term (split, search, collect)
//     -before N -after N  extra contexts
//     -lines            extra lines instead of extra contexts
//     -nonumbers        contexts numbered in recording order
//     -budget N         the results memory, in half-megabyte units
//     -collect          "collect" instead of "search"
//     -workers N        workers (1 by default)
//     -count            only the totals (a quick look at a big folder)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_core.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "platform/user_collation.h"
#include "regex/file_mask_compiler.h"
#include "settings/prefs_base.h"

using namespace vtq;

namespace {

std::string Quoted(const std::string& Text) {
  std::string out = "'";
  for (char c : Text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out + "'";
}

std::string TextOf(const std::u16string& Text, const std::string& Bytes) {
  return Bytes.empty() ? Quoted(Utf16ToUtf8(Text)) : "b" + Quoted(Bytes);
}

int Usage() {
  std::fprintf(stderr, "usage: vtq_filesearch_dump DIR TERM [-regex] [-i] [-words] [-ctx TYPE] [-ctxterm TEXT]\n"
                       "       [-before N] [-after N] [-lines] [-nonumbers] [-budget N] [-collect] [-workers N] [-count]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string dir = argv[1];
  TBrontavelBasePrefs prefs;
  SetUserCollation("C.UTF-8");
  InstallFileMaskRegexCompiler();
  TBrontavelCore core;
  core.CompileOptions.RegexFlavor = rfPerl522;
  TBrontavelAction& a = core.Action;
  a.Clear();
  a.ActionType = TActionType::Search;
  a.SearchType = TSearchType::Literal;
  a.SearchText = Utf8ToUtf16(argv[2]);
  a.CaseSensitive = true;
  a.BackupType = TBackupType::None;
  int workers = 1;
  bool countOnly = false;
  for (int i = 3; i < argc; ++i) {
    const std::string o = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", o.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (o == "-regex") {
      a.SearchType = TSearchType::Regex;
    } else if (o == "-i") {
      a.CaseSensitive = false;
    } else if (o == "-words") {
      a.WholeWords = true;
    } else if (o == "-ctx") {
      const std::u16string t = Utf8ToUtf16(value());
      a.Context.ContextType = StringToContextType(t);
      if (ToIdentifier(a.Context.ContextType) != t) {
        std::fprintf(stderr, "unknown context type\n");
        return 2;
      }
    } else if (o == "-ctxterm") {
      a.Context.SearchText = Utf8ToUtf16(value());
      a.Context.SearchType = TSearchType::Regex;
    } else if (o == "-before") {
      a.Context.ExtraBefore = std::atoi(value());
    } else if (o == "-after") {
      a.Context.ExtraAfter = std::atoi(value());
    } else if (o == "-lines") {
      a.Context.Extra = TContextExtra::Lines;
    } else if (o == "-nonumbers") {
      a.Context.Numbering = false;
    } else if (o == "-budget") {
      prefs.ResultsMemoryUsage = std::atoi(value());
    } else if (o == "-collect") {
      a.ActionType = TActionType::Collect;
    } else if (o == "-workers") {
      workers = std::max(1, std::atoi(value()));
    } else if (o == "-count") {
      countOnly = true;
    } else {
      return Usage();
    }
  }
  SetFileSearchPrefs(&prefs);
  TMountTableDrives drives{std::vector<TMountEntry>{{u"/dev/dump", Utf8ToUtf16(dir), "ext4"}}};
  SetDriveProvider(&drives);
  {
    TBrontavelFileSelection sel(true);
    sel.IncludeFileItems = true;
    TFSFolder* drive = sel.FindNode(Utf8ToUtf16(dir), true, false, false, false, true);
    if (!drive) {
      std::fprintf(stderr, "no such folder: %s\n", dir.c_str());
      return 1;
    }
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    core.SetFileSelection(&sel);
    try {
      core.Prepare();
    } catch (const Exception& E) {
      std::fprintf(stderr, "%s\n", Utf16ToUtf8(E.Message()).c_str());
      return 1;
    }
    core.Threads = {workers, workers > 1, false};
    core.Execute(0);
    core.WaitUntilFinished();
    TBrontavelResults& r = *core.Results;
    r.Flush();
    std::printf("total %lld stored %lld files %d errors %d memory %lld\n", (long long)r.TotalMatchCount,
                (long long)r.StoredMatchCount, int(r.Files.GetCount()), int(r.GetErrorCount()),
                (long long)r.MemoryUsed());
    for (int32_t e = 0; e < r.GetErrorCount(); ++e)
      std::printf("error %d %s\n", int(r.GetErrorTypes(e)), Quoted(Utf16ToUtf8(r.GetErrorDetails(e))).c_str());
    // Files in path order: workers hand them over in any order.
    std::map<std::string, TResultsFileSource*> files;
    for (TResultsFileSource* f : r.Files) files[Utf16ToUtf8(f->Path)] = f;
    for (const auto& [path, f] : files) {
      std::printf("file %s matched %d skipped %d count %lld matches %zu contexts %zu error %d %s usage %lld\n",
                  path.c_str(), int(f->Matched), int(f->Skipped), (long long)f->MatchCount, f->Matches.size(),
                  f->Contexts.size(), int(f->ErrorType), Quoted(Utf16ToUtf8(f->ErrorDetail)).c_str(),
                  (long long)f->GetMemoryUsage());
      if (countOnly) continue;
      std::map<const TResultsContext*, size_t> index;
      for (size_t k = 0; k < f->Contexts.size(); ++k) {
        const TResultsContext& c = *f->Contexts[k];
        index[&c] = k;
        std::printf("c%zu %u %d-%d s%d p%d %s\n", k, c.LineNumber, c.StartPos, c.EndPos, c.Section, c.Pass,
                    TextOf(c.Text, c.Bytes).c_str());
      }
      auto ref = [&](const TResultsContext* c) {
        if (!c) return std::string("-");
        auto it = index.find(c);
        return it == index.end() ? std::string("?") : "c" + std::to_string(it->second);
      };
      for (const auto& m : f->Matches)
        std::printf("m %d-%d t%d line %u ctx %d-%d s%d p%d F%s L%s N%s A%s %s\n", m->StartPos, m->EndPos,
                    m->TermIndex, m->LineNumber, m->ContextStart, m->ContextEnd, m->Section, m->Pass,
                    ref(m->FirstContext).c_str(), ref(m->LastContext).c_str(), ref(m->NextContext).c_str(),
                    ref(m->AfterContext).c_str(), TextOf(m->Text, m->Bytes).c_str());
    }
    core.Results.reset();
  }
  SetDriveProvider(nullptr);
  SetFileSearchPrefs(nullptr);
  return 0;
}
