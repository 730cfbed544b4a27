/*
 * Turns a parsed JSON object into a probe case, runs that case through the regex engine and turns
 * the outcome back into JSON. RunProbeCase compiles the regex, lists the matches, then does the
 * optional split and replacement, in that order. The compilers, the matcher and the last compiled
 * pattern are kept per thread between cases, so a run must set the state it relies on before it
 * uses them. Malformed members raise an exception, while compile errors, replacement errors and
 * searches that stop early are recorded in the result.
 */
#include "tools/probe/probe_case.h"

#include <memory>

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_compiler_flavored.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/replace_compiler_flavored.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_replace.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// More matches than this in one subject are not listed.
constexpr size_t kMaxMatches = 10000;

// An absent member and one that is null both answer nullptr, so a case may write null for "not
// given". A value of another kind raises instead of being converted. The pointer leads into o and
// lasts only as long as o does.
const TJsonValue* Member(const TJsonObject& o, const char* name, TJsonKind kind) {
  const TJsonValue* v = o.Find(name);
  if (!v || v->Kind == jkNull) return nullptr;
  if (v->Kind != kind) throw Exception(U16(std::string("probe: \"") + name + "\" has the wrong type"));
  return v;
}

// Required means present, not filled: "regex": "" passes, while a missing or null "regex" raises.
std::u16string StringMember(const TJsonObject& o, const char* name, bool required) {
  const TJsonValue* v = Member(o, name, jkString);
  if (!v && required) throw Exception(U16(std::string("probe: \"") + name + "\" is missing"));
  return v ? v->String : std::u16string();
}

// The numbers are compared rather than the groups counted, so gaps and the order of the list do
// not matter: groups numbered 1, 4 and 2 give 4, and a pattern without groups gives 0.
int32_t HighestGroup(const TPattern& p) {
  int32_t n = 0;
  for (const TPatternGroup* g = p.Groups; g; g = g->Next) n = std::max(n, g->Number);
  return n;
}

// The index in the answer is the group number, so a group that is not found or has no value still
// takes a place, as (-1,-1). With groups = 2 the answer has three spans, group 0 included.
std::vector<TProbeSpan> Spans(TPatternMatcher& m, int32_t groups) {
  std::vector<TProbeSpan> spans;
  for (int32_t n = 0; n <= groups; ++n) {
    TPatternGroup* g = m.GroupByNumber(n);
    if (!g || !g->HasValue()) {
      spans.emplace_back(-1, -1);
      continue;
    }
    // Offsets are halved to turn them into UTF-16 code units: offsets 4 and 10 give the span
    // (2,5). A group whose start lies after its stop is swapped, so the smaller number comes
    // first.
    int32_t a = g->GetStart().Offset / 2, b = g->GetStop().Offset / 2;
    if (a > b) std::swap(a, b);
    spans.emplace_back(a, b);
  }
  return spans;
}

// Splits the subject with a pattern of its own: the split's matcher is a
// splitter, apart from the cached matcher of the search.
void SplitSubject(const TProbeCase& probe, TRegexCompilerFlavored& compiler, const TRegexOptionsFlavored& options,
                  TProbeResult& r) {
  // Without a split flavor in the case, index 0 of the flavor's list is taken below, so an empty
  // list has to be caught first. A case that names its split flavor skips this check.
  if (probe.SplitFlavor.empty() && ValidSplitFlavors(compiler.Flavor) == 0) {
    r.SplitStatus = u"the flavor has no split";
    return;
  }
  TPatternMatcherSplitter splitter(compiler.CompileWithOptions(probe.Regex, options));
  if (!splitter.Pattern) return;
  const TRegexSplitFlavor split = probe.SplitFlavor.empty() ? ListIndexToSplitFlavor(compiler.Flavor, 0)
                                                            : RegexSplitFlavorFromID(probe.SplitFlavor);
  splitter.SplitFlags = SplitFlavorFlags(split);
  splitter.SearchStepBase = probe.StepBase > 0 ? probe.StepBase : kSearchStepBase;
  TKVEditorDataUnicodeString data(probe.Subject);
  TSplitItems items = SplitToStrings(splitter, &data, 0, data.Size, probe.SplitLimit, true, true);
  // A split that did not complete gives its status message and no items, so a partial list is not
  // mistaken for the whole one. The message is read before the splitter is cleared.
  if (items.Complete)
    r.SplitItems = std::move(items.Items);
  else
    r.SplitStatus = splitter.StatusMessage();
  // Locals are destroyed in reverse order, so data goes before splitter does; the splitter lets go
  // of the subject while it still exists.
  if (splitter.Subject) splitter.Clear();
}

}  // namespace

// Members with names not asked for here are ignored. If a name occurs twice, the first one counts,
// because the lookups go through Find.
TProbeCase ProbeCaseFromJson(const TJsonObject& o) {
  TProbeCase c;
  c.Flavor = StringMember(o, "flavor", true);
  c.ReplaceFlavor = StringMember(o, "replace_flavor", false);
  c.Regex = StringMember(o, "regex", true);
  c.Subject = StringMember(o, "subject", false);
  // Replace stays unset when the member is absent or null, which means no replacement at all; an
  // empty string is set and deletes the matched text.
  if (const TJsonValue* r = Member(o, "replace", jkString)) c.Replace = r->String;
  if (const TJsonValue* a = Member(o, "all", jkBool)) c.All = a->Bool;
  if (const TJsonValue* n = Member(o, "step_base", jkNumber)) c.StepBase = int64_t(n->Number);
  if (const TJsonValue* v = Member(o, "split", jkBool)) c.Split = v->Bool;
  c.SplitFlavor = StringMember(o, "split_flavor", false);
  if (const TJsonValue* n = Member(o, "split_limit", jkNumber)) {
    // The range test comes first because converting a double outside the range of int32_t is
    // undefined; written as a negated "inside", it also rejects NaN. The second test rejects
    // fractions: 2.5 converts to 2, which differs from 2.5.
    if (!(n->Number >= -2147483648.0 && n->Number <= 2147483647.0) || n->Number != double(int32_t(n->Number)))
      throw Exception(u"probe: \"split_limit\" is not a 32-bit whole number");
    c.SplitLimit = int32_t(n->Number);
    // A limit alone asks for a split. It is read after "split", so it wins over "split": false.
    c.Split = true;
  }
  // Find is used instead of Member, so even a null "options" raises. Ignored like other unknown
  // names, it would let the case run with the flavor's defaults unnoticed.
  if (o.Find("options")) throw Exception(u"probe: \"options\" must be given as flat members");
  // Options are flat members: "i", "m", "s", "x".
  const std::pair<const char*, std::optional<bool> TProbeCase::*> flags[] = {
      {"i", &TProbeCase::CaseInsensitive}, {"m", &TProbeCase::MultiLine},
      {"s", &TProbeCase::DotAll}, {"x", &TProbeCase::FreeSpacing}};
  // A flag given as false is stored as a set false, which overrides a flavor default of true; an
  // absent flag stays unset and keeps the default.
  for (const auto& [name, field] : flags)
    if (const TJsonValue* v = Member(o, name, jkBool)) c.*field = v->Bool;
  return c;
}

// Kept whole: the probe's steps (options, compile, match, replace, split) in the
// order its output reports them.
TProbeResult RunProbeCase(const TProbeCase& probe) {
  TProbeResult r;
  const TRegexFlavor flavor = RegexFlavorFromID(probe.Flavor);
  TRegexOptionsFlavored options;
  // The defaults go in first; the flags the case sets then overwrite them. The other order would
  // lose the case's flags.
  options.SetFlavorDefaults(flavor);
  if (probe.MultiLine) options.MultiLine = *probe.MultiLine;
  if (probe.CaseInsensitive) options.CaseInsensitive = *probe.CaseInsensitive;
  if (probe.DotAll) options.DotAll = *probe.DotAll;
  if (probe.FreeSpacing) options.FreeSpacing = *probe.FreeSpacing;

  // Building a compiler's grammar costs far more than one compile: each
  // thread keeps one compiler of each kind.
  static thread_local std::unique_ptr<TRegexCompilerFlavored> cached;
  if (!cached) cached = std::make_unique<TRegexCompilerFlavored>(false);
  TRegexCompilerFlavored& compiler = *cached;
  // The kept compiler still has the flavor of the thread's previous case. SplitSubject also reads
  // it from here.
  compiler.Flavor = flavor;
  // Suites run one regex over several subjects in a row: the last compiled
  // pattern of each thread is kept for the next case with the same regex.
  struct TLastPattern {
    std::u16string Key;
    std::unique_ptr<TPattern> Pattern;
  };
  static thread_local TLastPattern last;
  // The key joins flavor, four flags and regex, with '-' for an unset flag, since unset and false
  // may compile differently. Flavor "pcre1020" with only "i" true and regex "a" gives
  // "pcre10201---a".
  std::u16string key = probe.Flavor;
  for (const std::optional<bool>& flag : {probe.CaseInsensitive, probe.MultiLine, probe.DotAll, probe.FreeSpacing})
    key += flag ? (*flag ? u'1' : u'0') : u'-';
  key += probe.Regex;
  std::unique_ptr<TPattern> pattern;
  if (last.Pattern && last.Key == key) pattern = std::move(last.Pattern);
  else pattern = compiler.CompileWithOptions(probe.Regex, options);
  // After a hit the pointer has already been moved from; after a miss this frees the older
  // pattern. If the compile failed, the cache stays empty, and the old Key does no harm because
  // Pattern is tested before it.
  last.Pattern.reset();
  if (!pattern) {
    r.Error = compiler.ErrorMessage();
    // Without an error token the aspect and position keep their -1. A reason equal to a
    // default-made aspect counts as none and is left at -1 too.
    if (compiler.ErrorToken) {
      r.ErrorAspectKind = compiler.ErrorToken->Aspect.Kind;
      r.ErrorAspectIndex = compiler.ErrorToken->Aspect.Index;
      if (!(compiler.ErrorToken->ReasonAspect == TRegexAspect{})) {
        r.ReasonAspectKind = compiler.ErrorToken->ReasonAspect.Kind;
        r.ReasonAspectIndex = compiler.ErrorToken->ReasonAspect.Index;
      }
      r.ErrorPosition = compiler.ErrorStart();
    }
    return r;
  }
  r.Compiled = true;
  const int32_t groups = HighestGroup(*pattern);
  // A matcher's backtrack stack is costly to build up: each thread keeps one
  // matcher and hands it each case's pattern.
  static thread_local std::unique_ptr<TPatternMatcher> cachedMatcher;
  if (!cachedMatcher) cachedMatcher = std::make_unique<TPatternMatcher>();
  TPatternMatcher& m = *cachedMatcher;
  m.Pattern = std::move(pattern);
  // The kept matcher may still carry the status or abort of the previous case; both are reset
  // before the search starts.
  m.Status = pmsNone;
  m.ClearAbort();
  m.SearchStepBase = probe.StepBase > 0 ? probe.StepBase : kSearchStepBase;
  TKVEditorDataUnicodeString buffer(probe.Subject);
  // The pattern's groups must not keep the subject once the case is done.
  struct TDetach {
    TPatternMatcher& M;
    std::u16string& Key;
    // Runs on every way out from here, early returns and exceptions included. Being declared after
    // buffer, it is destroyed first, so the matcher drops the subject while buffer is alive. The
    // pattern then returns from the matcher to the cache under its key.
    ~TDetach() {
      if (M.Subject) M.Clear();
      last.Key = std::move(Key);
      last.Pattern = std::move(M.Pattern);
    }
  } detach{m, key};
  for (bool found = m.FindInData(&buffer); found && r.Matches.size() < kMaxMatches; found = m.FindNext()) {
    r.Matches.push_back(Spans(m, groups));
    if (!probe.All) break;
  }
  // Taken before the replacement, which runs on the same matcher and reports through the same
  // Status.
  if (m.Status != pmsNone) r.Status = m.StatusMessage();

  if (probe.Split) SplitSubject(probe, compiler, options, r);
  if (probe.Replace) {
    static thread_local std::unique_ptr<TRegexReplaceCompilerFlavored> cachedReplace;
    if (!cachedReplace) cachedReplace = std::make_unique<TRegexReplaceCompilerFlavored>(false);
    TRegexReplaceCompilerFlavored& rc = *cachedReplace;
    rc.ReplaceFlavor = probe.ReplaceFlavor.empty() ? ListIndexToReplaceFlavor(flavor, 0)
                                                   : RegexReplaceFlavorFromID(probe.ReplaceFlavor);
    std::unique_ptr<TPatternReplacement> rep = rc.CompileWithOptions(m.Pattern.get(), *probe.Replace, options);
    // Compiled stays true here, so the message is written as "replace_error" beside the matches
    // already found.
    if (!rep) {
      r.Error = rc.ErrorMessage();
      return r;
    }
    TKVEditorDataUnicodeString source(probe.Subject), target;
    ReplaceAllInto(m, rep.get(), &source, &target);
    // A match that refused the replacement (an unset group where the engine
    // reports one) or a search cut short is a failed replacement.
    if (m.Status != pmsNone) {
      r.Error = m.StatusMessage();
      return r;
    }
    r.Replaced = target.Text;
  }
  return r;
}

TJsonObject ProbeResultToJson(const TProbeResult& r) {
  TJsonObject o;
  // A regex that failed to compile gives a line of its own shape: error, aspect and position, with
  // no "matches" member.
  if (!r.Compiled && !r.Replaced) {
    o.Add("error", TJsonValue::Of(r.Error));
    // The casts to double are needed: an int converts equally well to bool and to double, so the
    // call to Of would be ambiguous.
    o.Add("aspect", TJsonValue::Of(std::vector<TJsonValue>{TJsonValue::Of(double(r.ErrorAspectKind)),
                                                        TJsonValue::Of(double(r.ErrorAspectIndex))}));
    o.Add("position", TJsonValue::Of(double(r.ErrorPosition)));
    if (r.ReasonAspectKind >= 0)
      o.Add("reason", TJsonValue::Of(std::vector<TJsonValue>{TJsonValue::Of(double(r.ReasonAspectKind)),
                                                            TJsonValue::Of(double(r.ReasonAspectIndex))}));
    return o;
  }
  // Nested three deep: matches, groups, then start and stop. One match of "abc" at 0 whose group 1
  // took no part gives [[[0,3],[-1,-1]]]. A regex that compiled but found nothing still gives an
  // empty "matches".
  std::vector<TJsonValue> matches;
  for (const auto& spans : r.Matches) {
    std::vector<TJsonValue> groups;
    for (auto [a, b] : spans)
      groups.push_back(TJsonValue::Of(std::vector<TJsonValue>{TJsonValue::Of(double(a)), TJsonValue::Of(double(b))}));
    matches.push_back(TJsonValue::Of(std::move(groups)));
  }
  o.Add("matches", TJsonValue::Of(std::move(matches)));
  if (r.Replaced) o.Add("replaced", TJsonValue::Of(*r.Replaced));
  if (r.SplitItems) {
    std::vector<TJsonValue> items;
    for (const std::u16string& item : *r.SplitItems) items.push_back(TJsonValue::Of(item));
    o.Add("split", TJsonValue::Of(std::move(items)));
  }
  if (!r.SplitStatus.empty()) o.Add("split_status", TJsonValue::Of(r.SplitStatus));
  // In a compiled result Error can come only from the replacement, hence the different name.
  if (!r.Error.empty()) o.Add("replace_error", TJsonValue::Of(r.Error));
  if (!r.Status.empty()) o.Add("status", TJsonValue::Of(r.Status));
  return o;
}

}  // namespace vtq
