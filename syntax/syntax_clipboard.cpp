/*
 * Cross-casts the editor clipboard to the coloured-copy interface; null stays null.
 */
#include "syntax/syntax_clipboard.h"

namespace vtq {

IKVSyntaxClipboard* SyntaxClipboard() { return dynamic_cast<IKVSyntaxClipboard*>(EditorClipboard()); }

}  // namespace vtq
