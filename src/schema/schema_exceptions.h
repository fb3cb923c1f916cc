#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "db/db_errors.h"

namespace quelmo {

// Errors of the object model. EXNR is the root of the database layer's own errors. Broken
// internal rules raise EAssertionFailed through Assert (foundation/assertion.h).
class EXNR : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A schema-object attribute was given a value the object cannot take.
class EAttributeException : public EXNR {
 public:
  using EXNR::EXNR;
};

// The product cannot change this attribute on an object that is neither loading nor new.
class EAttributeCannotBeModified : public EAttributeException {
 public:
  EAttributeCannotBeModified(std::string_view attribute, std::string_view object_name);
};

// An object was asked for an interface it does not offer.
class EIntfCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises EXNR "List index out of bounds (n)" unless 0 <= index < count.
void XNR_CheckListIndex(int index, std::size_t count);

}  // namespace quelmo
