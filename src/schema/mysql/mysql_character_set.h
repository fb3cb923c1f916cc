#pragma once

// The server's character sets and collations, as the schema lists them.

#include <string>

#include "schema/base_object.h"
#include "schema/mysql/mysql_interfaces.h"

namespace quelmo {

// Named after the character set; the setters store the text and nothing else.
class TMySQLCharacterSet : public TXNR_BaseObject, public virtual IMySQLCharacterSet {
 public:
  std::string GetDefaultCollation() override { return default_collation_; }
  void SetDefaultCollation(const std::string& collation) override {
    default_collation_ = collation;
  }
  std::string GetDescription() override { return description_; }
  void SetDescription(const std::string& description) override { description_ = description; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLCharacterSet>();
  }

 private:
  std::string default_collation_;
  std::string description_;
};

// Named after the collation; its tag is the server's collation id (0 when the server has none).
class TMySQLCollation : public TXNR_BaseObject, public virtual IMySQLCollation {
 public:
  std::string GetCharacterSetName() override { return character_set_; }
  void SetCharacterSetName(const std::string& name) override { character_set_ = name; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLCollation>();
  }

 private:
  std::string character_set_;
};

// The character set of a collation name: the name up to its first "_" ("utf8mb4_uca1400_ai_ci"
// gives "utf8mb4"; "binary" gives "binary").
std::string CharacterSetOfCollation(const std::string& collation);
// Whether the collation is the character set's: its name, or the name and "_" (any case).
// A plain prefix is not enough: utf8mb4_bin does not belong to utf8.
bool CollationBelongsTo(const std::string& collation, const std::string& character_set);

}  // namespace quelmo
