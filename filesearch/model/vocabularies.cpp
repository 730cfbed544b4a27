/*
 * Turns an XML identifier back into its value, which is its index in the names table; if two names
 * are equal, the higher index wins.
 */
#include "filesearch/model/vocabularies.h"

#include "data/messages.h"
#include "platform/format.h"

namespace vtq {

uint8_t ReadVocabularyIdentifier(const std::u16string_view* Names, int Count, std::u16string_view Text,
                                 const char16_t* TypeName) {
  for (int i = Count - 1; i >= 0; --i)
    if (Names[i] == Text) return static_cast<uint8_t>(i);
  throw EKVXMLReader(Format(msg::kXmlInvalidTypedValue, {std::u16string(Text), TypeName}));
}

}  // namespace vtq
