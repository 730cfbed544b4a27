// Compiling a replacement text into the pieces of a TPatternReplacement.
#include "regex/regex_replace_compiler.h"

#include "buffer/unicode_string_data.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_replace_parser.h"
#include "regex/shared_group_numbers.h"

namespace vtq {

namespace {

// CompileToken tests these three sets in order before its switch. They share no index with each
// other or with the switch cases: 105 to 107, for example, lie in the gap between the last two
// ranges of kCharacters. An index added here must keep out of the others, or the earlier test
// takes it.
constexpr TAspectSet9 kWholeMatch = TAspectSet9::Range(20, 24) + TAspectSet9{38};
constexpr TAspectSet9 kGroupRefs =
    TAspectSet9::Range(25, 28) + TAspectSet9::Range(33, 37) + TAspectSet9::Range(39, 43) + TAspectSet9{45, 47};
constexpr TAspectSet9 kCharacters = TAspectSet9::Range(69, 74) + TAspectSet9::Range(78, 83) +
                                    TAspectSet9::Range(88, 103) + TAspectSet9::Range(108, 119);

// A piece that literal text may be appended to.
bool IsPlainText(const TReplaceToken* p) { return p && p->Kind == rkText && !p->Group && !p->Placeholder; }

}  // namespace

void TRegexReplaceParserDeleter::operator()(TRegexReplaceParser* Parser) const { delete Parser; }

TRegexReplaceCompiler::TRegexReplaceCompiler(bool APlaceholders) { CreateParts(APlaceholders); }

// The parser goes first because its callback holds a pointer to this object.
TRegexReplaceCompiler::~TRegexReplaceCompiler() { Parser.reset(); }

void TRegexReplaceCompiler::CreateParts(bool APlaceholders) {
  Parser.reset(new TRegexReplaceParser(APlaceholders));
  // The lambda captures this, so the compiler must stay at the same address for as long as the
  // parser lives.
  Parser->OnCheckBackRef = [this](int32_t Number, const std::u16string& Name, bool ReplacementText) {
    return CheckBackRef(Number, Name, ReplacementText);
  };
  Tree = std::make_unique<TRegexTree>(false);
  Tree->Options = std::make_unique<TRegexOptions>();
  // Every option is off until CompileWithOptions copies options in.
  Tree->Options->MultiLine = false;
}

// LastPiece points at a piece already handed to Replacement, so the two are cleared together;
// otherwise the next literal could be appended to a piece of the previous result.
void TRegexReplaceCompiler::Reset() {
  TRegexCompilerBase::Reset();
  Replacement.reset();
  LastPiece = nullptr;
}

// Besides making the result, this writes SkipZeroLength into the caller's pattern, so compiling a
// replacement changes the pattern it is compiled for.
void TRegexReplaceCompiler::CreateReplacement() {
  Replacement = std::make_unique<TPatternReplacement>();
  Replacement->AllowUnsetGroups = true;
  if (Pattern) Pattern->SkipZeroLength = Tree->Options->SkipZeroLength;
}

// The placeholder handlers are copied on each parse, so a handler assigned after construction
// still reaches the parser.
void TRegexReplaceCompiler::ParseText(int32_t From, int32_t To) {
  Parser->OnGetPlaceholder = OnGetPlaceholder;
  Parser->OnGetPlaceholderBackref = OnGetPlaceholderBackref;
  Parser->Parse(Source, From, To, Tree.get());
}

// A parse error leaves ErrorToken set and Replacement null, since the replacement is created only
// after that check. Callers therefore receive null for a text that does not parse.
void TRegexReplaceCompiler::ParseAndCompile(int32_t From, int32_t To) {
  Reset();
  ParseText(From, To);
  ErrorToken = Tree->FirstError();
  if (ErrorToken) return;
  CreateReplacement();
  try {
    for (TRegexTreeToken* t = Tree->Root.get(); t; t = t->Next.get()) {
      if (t->TokenType == rttToken)
        CompileToken(t);
      else if (t->TokenType == rttPlaceholder)
        CompilePlaceholder(t);
      else
        CompileLiteral(t);
    }
  } catch (...) {
    // A half-built replacement must not survive in the member; the exception itself still goes to
    // the caller.
    Replacement.reset();
    LastPiece = nullptr;
    throw;
  }
}

std::unique_ptr<TPatternReplacement> CompileReplacement(TRegexReplaceCompiler& Compiler, TPattern* Pattern,
                                                        const std::u16string& Text) {
  TKVEditorDataUnicodeString buffer(Text);
  return Compiler.CompileBuffer(Pattern, &buffer, 0, buffer.Size);
}

std::unique_ptr<TPatternReplacement> TRegexReplaceCompiler::CompileBuffer(TPattern* APattern, TKVEditorData* Buffer,
                                                                          int32_t From, int32_t To) {
  // Every option is off for a compile without options.
  TRegexOptions plain;
  plain.MultiLine = false;
  // Assigning the plain options also wipes whatever an earlier CompileWithOptions left in the
  // tree.
  Tree->Options->Assign(plain);
  return CompileRange(APattern, Buffer, From, To);
}

// The shared end of both compile paths; the options must already be in Tree. Pattern and Source
// are set before parsing because the parser's back-reference check calls FindGroup, which reads
// Pattern.
std::unique_ptr<TPatternReplacement> TRegexReplaceCompiler::CompileRange(TPattern* APattern, TKVEditorData* Buffer,
                                                                         int32_t From, int32_t To) {
  Pattern = APattern;
  Source = Buffer;
  // Clears the borrowed pointers on return and on an exception alike. Source may point at a buffer
  // local to the caller, which is gone soon afterwards.
  struct Release {
    TRegexReplaceCompiler& C;
    ~Release() {
      C.Source = nullptr;
      C.Pattern = nullptr;
    }
  } release{*this};
  ParseAndCompile(From, To);
  // Ownership of the pieces leaves with the result, so the pointer to the last one is dropped
  // first.
  LastPiece = nullptr;
  return std::move(Replacement);
}

std::unique_ptr<TPatternReplacement> TRegexReplaceCompiler::CompileWithOptions(TPattern* APattern,
                                                                               const std::u16string& Text,
                                                                               const TRegexOptions& Options) {
  Tree->Options->Assign(Options);
  TKVEditorDataUnicodeString buffer(Text);
  return CompileRange(APattern, &buffer, 0, buffer.Size);
}

// A non-empty name takes precedence over the number. When NameGroups is set it alone decides, with
// no fallback to the pattern, and so names can resolve even without a pattern. A number is looked
// up among the pattern's own groups first, then among the shared ones.
TPatternGroup* TRegexReplaceCompiler::FindGroup(int32_t Number, const std::u16string& Name) const {
  if (!Name.empty()) {
    if (NameGroups) return NameGroups->FindByName(Name);
    return Pattern ? Pattern->FindGroupByName(Name) : nullptr;
  }
  if (!Pattern) return nullptr;
  if (TPatternGroup* g = Pattern->Groups->FindByNumber(Number)) return g;
  return SharedGroupByNumber(*Pattern, Number);
}

bool TRegexReplaceCompiler::CheckBackRef(int32_t Number, const std::u16string& Name, bool) const {
  return FindGroup(Number, Name) != nullptr;
}

void TRegexReplaceCompiler::AddPiece(TReplaceToken* Piece) {
  Replacement->Add(Piece);
  LastPiece = Piece;
}

// Neighbouring literals grow one piece: "a", an escaped backslash and "b" end up as a single text
// piece of three characters. A group or placeholder in between makes the next literal start a new
// piece.
void TRegexReplaceCompiler::AddLiteral(const std::u16string& Text) {
  if (IsPlainText(LastPiece))
    LastPiece->Text += Text;
  else
    AddPiece(TReplaceToken::CreateText(Text));
}

// Bytes merge only with bytes. With encoding 0, "a", an escaped backslash and "b" give three
// pieces, because the backslash is added as text.
void TRegexReplaceCompiler::AddBytes(const std::string& Bytes) {
  if (LastPiece && LastPiece->Kind == rkBytes)
    LastPiece->Bytes += Bytes;
  else
    AddPiece(TReplaceToken::CreateBytes(Bytes));
}

void TRegexReplaceCompiler::CompileLiteral(TRegexTreeToken* Token) {
  // For encoding 0 the bytes are read again from Source by token position instead of using the
  // token's text, so Source must still be set while compiling.
  if (Source->Encoding == 0)
    AddBytes(Source->GetAnsiText(Token->StartPos, Token->EndPos, 0));
  else
    AddLiteral(Token->Text);
}

// A reference to a missing group adds no piece. With MissingGroupFailsAtMatch on, it also flags
// the whole replacement, leaving the outcome to match time.
void TRegexReplaceCompiler::CompileGroupRef(TRegexTreeToken* Token) {
  TPatternGroup* g = FindGroup(Token->GroupNumber, Token->GroupName);
  if (!g) {
    if (MissingGroupFailsAtMatch && Replacement) Replacement->MissingGroup = true;
    return;
  }
  AddPiece(TReplaceToken::CreateGroup(g, Token->CaseConversion, false, Tree->CaseInsensitiveAt(Token)));
}

void TRegexReplaceCompiler::AddSpecial(uint8_t Special, TRegexTreeToken* Token) {
  AddPiece(TReplaceToken::CreateSpecial(Special, Token->CaseConversion, false, Tree->CaseInsensitiveAt(Token)));
}

void TRegexReplaceCompiler::CompileToken(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect;
  if (!Pattern) return;  // no regex: no group, and no match to refer to
  if (AspectIn(a, kWholeMatch)) {
    // The head of the pattern's group list stands for the whole match.
    AddPiece(TReplaceToken::CreateGroup(Pattern->Groups, Token->CaseConversion, false,
                                        Tree->CaseInsensitiveAt(Token)));
    return;
  }
  if (AspectIn(a, kGroupRefs)) {
    CompileGroupRef(Token);
    return;
  }
  if (AspectIn(a, kCharacters)) {
    AddLiteral(std::u16string(1, Token->Char));
    return;
  }
  if (a.Kind != rakReplacement) return;
  switch (a.Index) {
    case 16:
      AddLiteral(u"\\");
      break;
    case 17:
    case 18:
      AddLiteral(u"$");
      break;
    case 19:
      AddLiteral(u"&");
      break;
    case 48:
    case 50:
      AddSpecial(rsLastGroup, Token);
      // Which group is the last one depends on the match, so every group in the list is marked as
      // referenced.
      for (TPatternGroup* g = Pattern->Groups; g; g = g->Next) g->Referenced = true;
      break;
    case 55:
    case 56:
      AddSpecial(rsBeforeMatch, Token);
      break;
    case 57:
    case 58:
      AddSpecial(rsAfterMatch, Token);
      break;
    case 59:
    case 60:
      AddSpecial(rsSubject, Token);
      break;
    case 65:
    case 105:
      AddLiteral(u"\n");
      break;
    case 66:
    case 106:
      AddLiteral(u"\r");
      break;
    case 67:
    case 107:
      AddLiteral(u"\t");
      break;
    default:
      break;
  }
}

void TRegexReplaceCompiler::CompilePlaceholder(TRegexTreeToken* Token) {
  TPatternGroup* g = nullptr;
  // A negative number means the placeholder has no group, and its name is then not looked up
  // either.
  if (Token->GroupNumber >= 0) {
    g = FindGroup(Token->GroupNumber, Token->GroupName);
    if (g) g->Referenced = true;
  }
  if (Token->Placeholder) {
    // Assigned even when g is null, so the object does not keep a group from an earlier compile.
    Token->Placeholder->Group = g;
    AddPiece(TReplaceToken::CreatePlaceholder(Token->Placeholder));
    return;
  }
  // Without an object a placeholder stands for its group; one whose group
  // does not exist adds nothing, as a reference to a missing group does.
  if (g) AddPiece(TReplaceToken::CreateGroup(g, Token->CaseConversion, false, Tree->CaseInsensitiveAt(Token)));
}

}  // namespace vtq
