#pragma once

// A MySQL view: its SELECT text, its CHECK OPTION and SQL SECURITY, and the CREATE, ALTER and
// DROP VIEW statements that make it again. A text loaded from the server is in the server's
// printed form (backslash escapes); its string literals are written again for the session.

#include <string>

#include "foundation/assertion.h"
#include "schema/mysql/mysql_relation.h"

namespace quelmo {

class TMySQLView : public TMySQLRelation,
                   public virtual IXNR_View,
                   public virtual IXNR_DropSupport {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::View; }
  TXNR_StringList GetSQL() override { return sql_; }
  // A text other than the present one (trimmed) is taken as typed and marks the view
  // modified.
  void SetSQL(const TXNR_StringList& sql) override;
  // A view has no indexes: asking for them is a programming error.
  TXNR_InterfaceList* GetIndices() override { throw NoIndexes(); }
  void AddIndex(IXNR_Index*) override { throw NoIndexes(); }
  void RemoveIndex(IXNR_Index*) override { throw NoIndexes(); }
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;
  // A new view ends its loading once the server has it: the columns it was given go, and the
  // next GetColumns reads the server's (not for a database used offline).
  void EndLoad() override;
  const TXNR_ValidationMessages& Validate() override;
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  std::string GetDropStatement() override;
  bool CanBeDropped() override { return true; }

  // The definition as the server prints it, with its CHECK_OPTION ("NONE", "CASCADED",
  // "LOCAL") and SECURITY_TYPE ("DEFINER", "INVOKER").
  void LoadDefinition(const std::string& text, const std::string& check_option,
                      const std::string& security);
  std::string GetCheckOption() const { return check_option_; }
  void SetCheckOption(const std::string& option);
  std::string GetSecurityType() const { return security_; }
  void SetSecurityType(const std::string& security);
  // "CREATE" or "ALTER" with the view's attributes, name, columns and text.
  std::string GetDefinitionStatement(const std::string& verb);

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLView>();
  }

 private:
  static EAssertionFailed NoIndexes() {
    return EAssertionFailed("Abstract error: views have no indexes.");
  }
  std::string ColumnListText();
  // The text as this connection's session reads it.
  std::string TextForSession();

  TXNR_StringList sql_;
  // The text is the server's printed form, not one typed by the user.
  bool printed_ = false;
  std::string check_option_;
  std::string security_;
};

}  // namespace quelmo
