#pragma once
// The undo steps of the Create panel: a token inserted into or edited in the
// regex or replacement box, named after the token's description.
#include <string>

#include "app/messages.h"
#include "editor/core/editor_undo.h"
#include "editor/core/undo_base.h"
#include "platform/format.h"

namespace vtq {

class TUndoInsertRegexToken : public TKVEditorUndoEdit {
 public:
  using TKVEditorUndoEdit::TKVEditorUndoEdit;
  std::u16string ClassName() const override { return u"TUndoInsertRegexToken"; }
  std::u16string GetCaption() override { return Format(kUndoInsertRegexTokenCaption, {Description}); }
  std::u16string GetDescription() override { return Format(kUndoInsertRegexTokenHint, {Description}); }
  std::u16string Description;
};

class TUndoEditRegexToken : public TUndoInsertRegexToken {
 public:
  using TUndoInsertRegexToken::TUndoInsertRegexToken;
  std::u16string ClassName() const override { return u"TUndoEditRegexToken"; }
  std::u16string GetCaption() override { return Format(kUndoEditRegexTokenCaption, {Description}); }
  std::u16string GetDescription() override { return Format(kUndoEditRegexTokenHint, {Description}); }
};

class TUndoInsertReplaceToken : public TUndoInsertRegexToken {
 public:
  using TUndoInsertRegexToken::TUndoInsertRegexToken;
  std::u16string ClassName() const override { return u"TUndoInsertReplaceToken"; }
  std::u16string GetDescription() override { return Format(kUndoInsertReplaceTokenHint, {Description}); }
};

class TUndoEditReplaceToken : public TUndoEditRegexToken {
 public:
  using TUndoEditRegexToken::TUndoEditRegexToken;
  std::u16string ClassName() const override { return u"TUndoEditReplaceToken"; }
  std::u16string GetDescription() override { return Format(kUndoEditReplaceTokenHint, {Description}); }
};

// A whole regex or replacement pasted over the old one: the deletion and the
// insertion as one step.
class TUndoPasteRegex : public TUndoItemGroup {
 public:
  std::u16string ClassName() const override { return u"TUndoPasteRegex"; }
  std::u16string GetCaption() override { return kUndoPasteRegexCaption; }
  std::u16string GetDescription() override { return kUndoPasteRegexHint; }
};

class TUndoPasteReplace : public TUndoItemGroup {
 public:
  std::u16string ClassName() const override { return u"TUndoPasteReplace"; }
  std::u16string GetCaption() override { return kUndoPasteReplaceCaption; }
  std::u16string GetDescription() override { return kUndoPasteReplaceHint; }
};

}  // namespace vtq
