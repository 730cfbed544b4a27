#pragma once
// The value vocabularies of the file-search model: every setting with a
// fixed set of values is an enumeration stored in one byte and written to
// XML as a short lower-case identifier. ToIdentifier / ToIdentifierUtf8 give
// a value's identifier (UTF-16 for reading, UTF-8 for the XML writer);
// StringTo<Type> reads one back exactly (case and blanks count) and raises
// EKVXMLReader with the typed-value message naming the type when no
// identifier is equal. TSectionType is written but never read.
//
// The tables come from filesearch/model/data/ through
// tools/gen_filesearch_tables.py.
#include <cstdint>
#include <string>
#include <string_view>

#include "data/xml_reader.h"
#include "platform/exception.h"

namespace vtq {

// The value of the identifier equal to Text, compared from the highest value
// down; raises EKVXMLReader ("..."不是有效的值类型为"TypeName") otherwise.
uint8_t ReadVocabularyIdentifier(const std::u16string_view* Names, int Count, std::u16string_view Text,
                                 const char16_t* TypeName);
template <int N>
uint8_t ReadVocabularyIdentifier(const std::u16string_view (&Names)[N], std::u16string_view Text,
                                 const char16_t* TypeName) {
  return ReadVocabularyIdentifier(Names, N, Text, TypeName);
}

#include "filesearch/model/vocabularies.inc"

// A failure of the file-search core, classified for the run's records.
class EBrontavelCoreException : public Exception {
 public:
  EBrontavelCoreException(std::u16string Message, TBrontavelErrorType ErrorType)
      : Exception(std::move(Message)), ErrorType(ErrorType) {}
  TBrontavelErrorType ErrorType;
};

// A failure that concerns the whole run rather than one file.
class EBrontavelOverallException : public EBrontavelCoreException {
 public:
  using EBrontavelCoreException::EBrontavelCoreException;
};

}  // namespace vtq
