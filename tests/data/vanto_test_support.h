#pragma once
// Helpers of the preset and action tests: messages of raised errors, INI
// files in memory, and action documents read from byte strings.
#include <functional>
#include <memory>
#include <string>

#include "data/vanto_action.h"
#include "data/vanto_flavor.h"
#include "platform/exception.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "platform/utf.h"

namespace vtq::test {

// The message of any vtq::Exception that Action raises, as UTF-8; "" when none.
inline std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& e) {
    return Utf16ToUtf8(e.Message());
  }
  return "";
}

// An INI object (no file) holding the lines.
inline std::unique_ptr<TMemIniFile> IniOf(const std::string& Text) {
  auto ini = std::make_unique<TMemIniFile>(u"");
  ini->SetText(Utf8ToUtf16(Text));
  return ini;
}

inline std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto s = std::make_unique<TMemoryStream>();
  s->Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  s->SetPosition(0);
  return s;
}

inline std::unique_ptr<TVantoAction> ActionFromXml(const std::string& Document) {
  return TVantoAction::CreateFromXMLStream(*StreamOf(Document));
}

inline std::string SaveAction(const TVantoAction& Action, bool RegexOnly = false) {
  TMemoryStream s;
  Action.SaveToStream(s, RegexOnly);
  return s.DataString();
}

// A single-action document of the version around the action element's text.
inline std::string ActionDocument(const std::string& Action, const std::string& Version = "4.5") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vtq:vantorique xmlns:vtq=\"x\" version=\"" + Version + "\">" +
         Action + "</vtq:vantorique>";
}

}  // namespace vtq::test
