#pragma once
// Base of every exception the system raises. The message is kept as UTF-16,
// exactly as the user will see it; what() gives the same text in UTF-8.
#include <exception>
#include <string>

namespace vtq {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  const std::u16string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

// Declares `class Name : public Base` with the inherited constructor.
#define VTQ_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  }

// The silent abort: ends an operation without an error reaching the user.
// Only the entry point that started the operation catches it.
VTQ_DECLARE_EXCEPTION(EAbort, Exception);

}  // namespace vtq
