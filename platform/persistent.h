#pragma once
// The root of the class-library objects that lists may own, and the base of
// objects that can copy their content from another object (Assign).
#include <string>

#include "platform/exception.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EConvertError, Exception);

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name shown in error messages.
  virtual std::u16string ClassName() const { return u"TObject"; }
};

class TPersistent : public TObject {
 public:
  std::u16string ClassName() const override { return u"TPersistent"; }

  // Copies the content of `source` into this object. The base asks the source
  // to assign itself to this object (AssignTo); a class that knows no way
  // raises EConvertError naming both classes ("nil" for no source).
  virtual void Assign(const TPersistent* source);

 protected:
  virtual void AssignTo(TPersistent* dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace vtq
