/*
 * Makes the UTF-8 text at construction from message_, which must therefore stay declared before
 * utf8_.
 */
#include "platform/exception.h"

#include "platform/utf.h"

namespace vtq {

Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}

}  // namespace vtq
