/*
 * Parses the formatting options inside a placeholder, keeps case-folded copies of placeholder
 * values, and builds, copies and simplifies the linked list of pieces that make up a replacement.
 * Static creators allocate the pieces, Add hands them to a replacement, and that replacement's
 * destructor frees them; groups and placeholders are only pointed to. Prepare shortens the
 * finished list in place, so pointers to pieces taken earlier may dangle after it. IsLiteral tells
 * whether the list comes down to fixed text, which LiteralText then joins into one string.
 */
#include "pattern/replacement.h"

#include <limits>

#include "pattern/messages.h"
#include "pattern/pattern_group.h"
#include "pattern/text_services.h"
#include "platform/format.h"

namespace vtq {

// ------------------------------------------------------------------- options

void TPlaceholderOptions::Init() {
  Width = 0;
  Alignment = 0;
  CaseConversion = 0;
  OptionA = -1;
  Math.clear();
}

// Width and Alignment count only as a pair, since a width without an alignment formats nothing.
// OptionA counts from 0 up, because -1 stands for absent.
bool TPlaceholderOptions::IsEmpty() const {
  return !((Alignment != 0 && Width != 0) || CaseConversion != 0 || OptionA >= 0 || !Math.empty());
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a run of decimal digits at p without an overflow check (the value
// saturates instead of wrapping).
int32_t ReadLooseNumber(const std::u16string& s, size_t& p) {
  int64_t v = 0;
  while (p < s.size() && IsDigit(s[p])) {
    v = v * 10 + (s[p] - u'0');
    // Clamping after each digit keeps v * 10 far inside 64 bits, however long the run is.
    // "99999999999" gives 2147483647.
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    ++p;
  }
  return int32_t(v);
}

}  // namespace

// Options may come in any order. A repeated one overwrites the earlier value, except that
// arithmetic steps add up in Math. When the result is false, o keeps whatever was read before the
// error.
bool ParsePlaceholderOptions(TPlaceholderOptions& o, const std::u16string& s) {
  o.Init();
  size_t p = 0;
  while (p < s.size()) {
    // Each option needs its own colon: ":10L:u" gives Width 10, Alignment 1 and CaseConversion 1,
    // while ":uL" fails here at the "L".
    if (s[p] != u':') return false;
    if (p + 1 == s.size()) break;  // a single trailing ":"
    ++p;
    const char16_t c = s[p];
    switch (c) {
      case u'U': case u'u': o.CaseConversion = 1; ++p; break;
      case u'L': case u'l': o.CaseConversion = 2; ++p; break;
      case u'I': case u'i': o.CaseConversion = 3; ++p; break;
      case u'F': case u'f': o.CaseConversion = 4; ++p; break;
      case u'A': case u'a':
        ++p;
        // With no digits after the letter this stores 0, which still differs from the -1 of an
        // absent option.
        o.OptionA = ReadLooseNumber(s, p);
        break;
      case u'+': case u'-': case u'*': case u'/': {
        // One colon can introduce a chain of steps, kept in written order: ":+1*2" appends add 1,
        // then multiply 2.
        for (;;) {
          TPlaceholderMath m;
          switch (s[p]) {
            case u'+': m.Op = 0; break;
            case u'-': m.Op = 1; break;
            case u'*': m.Op = 2; break;
            default: m.Op = 3; break;
          }
          ++p;
          if (p >= s.size() || !IsDigit(s[p])) return false;
          int64_t v = 0;
          while (p < s.size() && IsDigit(s[p])) {
            v = v * 10 + (s[p] - u'0');
            // Unlike a width, an operand that does not fit 32 bits rejects the whole text instead
            // of being clamped.
            if (v > std::numeric_limits<int32_t>::max()) return false;
            ++p;
          }
          m.Value = int32_t(v);
          o.Math.push_back(m);
          if (p < s.size() && (s[p] == u'+' || s[p] == u'-' || s[p] == u'*' || s[p] == u'/')) continue;
          break;
        }
        break;
      }
      default: {
        if (!IsDigit(c)) return false;
        o.Width = ReadLooseNumber(s, p);
        if (p >= s.size()) return false;
        switch (s[p]) {
          case u'L': case u'l': o.Alignment = 1; break;
          case u'R': case u'r': o.Alignment = 2; break;
          case u'C': case u'c': o.Alignment = 3; break;
          case u'Z': case u'z': o.Alignment = 4; break;
          // Only for this letter does case matter: "A" and "a" select different alignments.
          case u'A': o.Alignment = 5; break;
          case u'a': o.Alignment = 6; break;
          default: return false;
        }
        ++p;
        break;
      }
    }
  }
  return true;
}

bool SplitPlaceholderOptions(TPlaceholderOptions& options, const std::u16string& text, std::u16string& name) {
  size_t colon = std::u16string::npos;
  if (text.size() >= 2) {
    const size_t at = text.find(u':');
    // A colon in last place does not start options, so such a text is taken whole as the name.
    if (at != std::u16string::npos && at < text.size() - 1) colon = at;
  }
  if (colon == std::u16string::npos) {
    options.Init();
    name = text;
    return true;
  }
  // The last character is left out as the closing percent sign and put back on the name. For
  // "%name:10L%" the colon is at 5, so the options are the 4 characters ":10L" and the name
  // becomes "%name%".
  const std::u16string optionText = text.substr(colon, text.size() - 1 - colon);
  if (ParsePlaceholderOptions(options, optionText)) {
    name = text.substr(0, colon) + u"%";
    return true;
  }
  name.clear();
  return false;
}

// -------------------------------------------------------------- placeholders

TPatternPlaceholder::TPatternPlaceholder(std::u16string text) : Text(std::move(text)) {}

TPatternPlaceholder::~TPatternPlaceholder() = default;

void TPatternPlaceholder::RefreshFolded() const {
  // Text and Bytes are public and can change without notice, so the cache compares them with the
  // values it was folded from. A change to either one refolds both.
  if (HaveFolded && FoldedFromText == Text && FoldedFromBytes == Bytes) return;
  FoldedFromText = Text;
  FoldedFromBytes = Bytes;
  FoldedTextCopy = patsvc::UnicodeLower(Text);
  FoldedBytesCopy = patsvc::BytesUpper(Bytes);
  HaveFolded = true;
}

void TPatternPlaceholder::FoldCase() {
  std::lock_guard<std::mutex> guard(Lock);
  RefreshFolded();
  Folded = true;
}

// Returns a copy, so the caller's string stays valid when a later refresh replaces the cached one
// after the lock is released.
std::u16string TPatternPlaceholder::FoldedText() const {
  std::lock_guard<std::mutex> guard(Lock);
  RefreshFolded();
  return FoldedTextCopy;
}

std::string TPatternPlaceholder::FoldedBytes() const {
  std::lock_guard<std::mutex> guard(Lock);
  RefreshFolded();
  return FoldedBytesCopy;
}

TPatternPlaceholderInvalid::TPatternPlaceholderInvalid(const std::u16string& name)
    : TPatternPlaceholder(Format(msg::kPlaceholderInvalid, {name})) {}

// -------------------------------------------------------------------- pieces

TReplaceToken* TReplaceToken::CreateGroupRef(TPatternGroup* group) {
  auto* t = new TReplaceToken;
  t->Kind = rkGroup;
  t->Group = group;
  // Creating a reference also changes the group itself, marking it as used. A null group is
  // accepted and leaves the piece without one.
  if (group) group->Referenced = true;
  return t;
}

TReplaceToken* TReplaceToken::CreateGroup(TPatternGroup* group, uint8_t caseConversion, bool adaptCase,
                                          uint8_t caseMode) {
  TReplaceToken* t = CreateGroupRef(group);
  // The names cross over here: caseConversion goes to CaseMode, and caseMode goes to CaseFlags.
  t->CaseMode = caseConversion;
  t->AdaptCase = adaptCase;
  t->CaseFlags = caseMode;
  return t;
}

TReplaceToken* TReplaceToken::CreateSpecial(uint8_t special, uint8_t caseConversion, bool adaptCase,
                                            uint8_t caseMode) {
  auto* t = new TReplaceToken;
  t->Kind = rkSpecial;
  t->Special = special;
  t->CaseMode = caseConversion;
  t->AdaptCase = adaptCase;
  t->CaseFlags = caseMode;
  return t;
}

TReplaceToken* TReplaceToken::CreateText(const std::u16string& text) {
  auto* t = new TReplaceToken;
  t->Kind = rkText;
  t->Text = text;
  return t;
}

TReplaceToken* TReplaceToken::CreateBytes(const std::string& bytes) {
  auto* t = new TReplaceToken;
  t->Kind = rkBytes;
  t->Bytes = bytes;
  return t;
}

TReplaceToken* TReplaceToken::CreatePlaceholder(TPatternPlaceholder* placeholder) {
  auto* t = new TReplaceToken;
  t->Kind = rkPlaceholder;
  t->Placeholder = placeholder;
  return t;
}

TReplaceToken* TReplaceToken::Clone(TPatternGroup* sourceGroups, TPatternGroup* targetGroups,
                                    TPatternGroup* sourceShared, TPatternGroup* targetShared) const {
  auto* t = new TReplaceToken;
  t->Kind = Kind;
  t->Text = Text;
  t->Placeholder = Placeholder;
  t->AdaptCase = AdaptCase;
  t->CaseMode = CaseMode;
  t->CaseFlags = CaseFlags;
  t->Special = Special;
  t->Bytes = Bytes;
  // The group is looked up in the pattern's own chain first and in the shared chain only if that
  // gave nothing. If neither pair of chains yields a counterpart, the copy's Group stays null.
  if (Group) {
    if (sourceGroups && targetGroups) t->Group = sourceGroups->Corresponding(Group, targetGroups);
    if (!t->Group && sourceShared && targetShared) t->Group = sourceShared->Corresponding(Group, targetShared);
  }
  return t;
}

// --------------------------------------------------------------- replacement

TPatternReplacement::~TPatternReplacement() {
  TReplaceToken* t = First;
  while (t) {
    TReplaceToken* next = t->Next;
    delete t;
    t = next;
  }
}

// Takes ownership of the piece and overwrites its Next, so it must not already belong to a list.
// Null is ignored.
void TPatternReplacement::Add(TReplaceToken* piece) {
  if (!piece) return;
  piece->Next = nullptr;
  if (!First)
    First = piece;
  else
    Last->Next = piece;
  Last = piece;
}

TPatternReplacement* TPatternReplacement::Clone(TPatternGroup* sourceGroups, TPatternGroup* targetGroups,
                                                TPatternGroup* sourceShared, TPatternGroup* targetShared) const {
  auto* r = new TPatternReplacement;
  r->AllowUnsetGroups = AllowUnsetGroups;
  r->NoZeroLength = NoZeroLength;
  for (const TReplaceToken* t = First; t; t = t->Next)
    r->Add(t->Clone(sourceGroups, targetGroups, sourceShared, targetShared));
  return r;
}

// Texts "a" and "b", a group and text "c" become "ab", the group and "c", so Count drops from 4 to
// 3. Text with AdaptCase set is never merged, which keeps its case handling confined to its own
// characters.
void TPatternReplacement::Prepare() {
  auto plainText = [](const TReplaceToken* t) { return t->Kind == rkText && !t->AdaptCase; };
  auto bytePiece = [](const TReplaceToken* t) { return t->Kind == rkBytes; };
  for (TReplaceToken* p = First; p && p != Last; p = p->Next) {
    if (plainText(p)) {
      while (p->Next && plainText(p->Next)) {
        TReplaceToken* n = p->Next;
        p->Text += n->Text;
        p->Next = n->Next;
        // Last must move before the piece is freed, as both the outer loop's end test and a later
        // Add use it.
        if (Last == n) Last = p;
        delete n;
      }
    } else if (bytePiece(p) && !p->Bytes.empty()) {
      while (p->Next && bytePiece(p->Next)) {
        TReplaceToken* n = p->Next;
        p->Bytes += n->Bytes;
        p->Next = n->Next;
        if (Last == n) Last = p;
        delete n;
      }
    }
  }
}

// An empty list counts as literal. A byte above 126 does not, and the cast to unsigned matters
// because a plain char may be negative there.
bool TPatternReplacement::IsLiteral() const {
  if (NoZeroLength) return false;
  for (const TReplaceToken* t = First; t; t = t->Next) {
    if (t->Group || t->Placeholder || t->Special) return false;
    for (char b : t->Bytes)
      if (uint8_t(b) > 126) return false;
  }
  return true;
}

std::u16string TPatternReplacement::LiteralText() const {
  std::u16string s;
  for (const TReplaceToken* t = First; t; t = t->Next) {
    // The choice rests on the content of Bytes, not on Kind. Group, special and placeholder pieces
    // add only their normally empty Text, so the result stands for the whole replacement only when
    // IsLiteral is true.
    if (!t->Bytes.empty())
      s += patsvc::AnsiBytesToText(t->Bytes);
    else
      s += t->Text;
  }
  return s;
}

int TPatternReplacement::Count() const {
  int n = 0;
  for (const TReplaceToken* t = First; t; t = t->Next) ++n;
  return n;
}

}  // namespace vtq
