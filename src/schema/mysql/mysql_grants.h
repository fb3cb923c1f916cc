#pragma once

// Object privileges as the server's grant tables hold them: a grantable object (table, view,
// routine) reads who holds what on it; a grantee keeps its privileges per object with pending
// changes and writes the GRANT and REVOKE statements that apply them. Neither is reference
// counted: the owning object or list frees them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema/schema_interface_support.h"
#include "schema/schema_types.h"

namespace quelmo {

class IXNR_BaseInterface;
class IXNR_Database;
class IXNR_Schema;
class TXNR_Connection;
class TMySQLGranteeImpl;

enum class TMySQLPrivilege : std::uint8_t {
  Select,
  Insert,
  Update,
  Delete,
  References,
  Execute,
  Create,
  Drop,
  Alter,
  Index,
  GrantOption,
  Usage
};
inline constexpr int kPrivilegeCount = 12;
// A set of privileges: bit n is the privilege of value n.
using TMySQLPrivileges = std::uint16_t;
constexpr TMySQLPrivileges PrivilegeBit(TMySQLPrivilege privilege) {
  return static_cast<TMySQLPrivileges>(1u << static_cast<unsigned>(privilege));
}
// "SELECT" ... "(GRANT)", "(USAGE)": the text written in statements.
std::string_view PrivilegeNames(TMySQLPrivilege privilege);

enum class TMySQLPrivilegeState : std::uint8_t {
  Granted = 1,
  GrantedWithGrantOption = 2,
  NotGranted = 3,
  Reserved = 4,  // set by no operation; held like a granted privilege
  GrantPending = 5,
  GrantWithGrantOptionPending = 6,
  RevokePending = 7,
  ReservedPending = 8,  // applied as 4
};

// 0: the pending changes only; 1: the held privileges and the pending changes; others: none.
using TGrantScriptMode = std::uint8_t;

struct TGranteePrivileges {
  std::string object_name;
  TXNR_ObjectType object_type = TXNR_ObjectType::Unknown;
  TMySQLGranteeImpl* grantee = nullptr;
  std::array<TMySQLPrivilegeState, kPrivilegeCount> current{};
  std::array<TMySQLPrivilegeState, kPrivilegeCount> saved{};
};

class IMySQLGrantable : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{8E3C0979-E4B2-4239-85AD-5392F8AF62A3}";
  virtual TXNR_ObjectType GetObjectType() = 0;
  virtual std::string GetName() = 0;
  // The statements that grant what the grantees hold, pending changes included. The grant
  // table is read on the first call; a failed read passes to the caller.
  virtual const std::vector<std::string>& GetGrantScript() = 0;
  virtual IXNR_BaseInterface* GetOwner() = 0;
  virtual bool SupportsPrivilege(TMySQLPrivilege privilege) = 0;
};

class IMySQLGrantee : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{676DE17F-3262-416D-BBCF-B47F53CBC4FF}";
  virtual void TogglePrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges,
                                bool with_grant_option) = 0;
  virtual void GrantPrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges,
                               bool with_grant_option) = 0;
  virtual void RevokePrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) = 0;
  virtual void CancelChanges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) = 0;
  virtual void ApplyChanges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) = 0;
  virtual TMySQLPrivilegeState GetPrivilegeState(IMySQLGrantable& grantable,
                                                 TMySQLPrivilege privilege) = 0;
  virtual const std::vector<std::string>& GetStatements(TGrantScriptMode mode) = 0;
  // Only the statements on that object (exact name); every object for an empty name.
  virtual const std::vector<std::string>& GetStatementsFor(TGrantScriptMode mode,
                                                           const std::string& object_name) = 0;
  virtual std::string GetName() = 0;
  virtual std::uint8_t GetGranteeKind() = 0;
  virtual bool HasPendingChanges() = 0;
  virtual IXNR_Schema* GetSchema() = 0;
  virtual TMySQLGranteeImpl* GetObject() = 0;
};

// A grantee is a user and a host; a role has no host and is written without one.
struct TMySQLGranteeName {
  std::string user;
  std::string host;
  bool is_role = false;
  // "user@host", or the role's name.
  std::string Display() const;
  // `user`@`host` with inner backquotes doubled; `role`.
  std::string Quoted() const;
};

class TMySQLGranteeImpl : public IMySQLGrantee {
 public:
  TMySQLGranteeImpl(IXNR_Database* database, TMySQLGranteeName name, std::uint8_t kind,
                    bool load_on_first_use);

  void TogglePrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges,
                        bool with_grant_option) override;
  void GrantPrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges,
                       bool with_grant_option) override;
  void RevokePrivileges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) override;
  void CancelChanges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) override;
  void ApplyChanges(IMySQLGrantable& grantable, TMySQLPrivileges privileges) override;
  TMySQLPrivilegeState GetPrivilegeState(IMySQLGrantable& grantable,
                                         TMySQLPrivilege privilege) override;
  const std::vector<std::string>& GetStatements(TGrantScriptMode mode) override {
    return GetStatementsFor(mode, {});
  }
  const std::vector<std::string>& GetStatementsFor(TGrantScriptMode mode,
                                                   const std::string& object_name) override;
  std::string GetName() override { return name_.Display(); }
  std::uint8_t GetGranteeKind() override { return kind_; }
  bool HasPendingChanges() override { return pending_changes_; }
  IXNR_Schema* GetSchema() override;
  TMySQLGranteeImpl* GetObject() override { return this; }

  const TMySQLGranteeName& GranteeName() const { return name_; }
  // Made on first use; loaded from the server then when the grantee was made so.
  virtual std::vector<TGranteePrivileges>& GetPrivilegeList();
  // This grantee's privileges on the tables and routines of the default schema. A routine
  // grant table the user may not read is skipped; any other failure passes to the caller.
  void LoadPrivileges();
  // Only when none is set yet.
  void SetDatabase(IXNR_Database* database);
  TGranteePrivileges& FindOrAddPrivileges(const std::string& object_name, TXNR_ObjectType type);
  // The grant table's privilege list ("Select,Insert,Grant"); unknown words are skipped.
  void AddPrivileges(const std::string& object_name, const std::string& text, TXNR_ObjectType type);
  void AddGrantsFromText(IMySQLGrantable& grantable, const std::string& text);

 private:
  using TRule = TMySQLPrivilegeState (*)(TMySQLPrivilegeState current, TMySQLPrivilegeState saved,
                                         bool with_grant_option);
  void Transition(IMySQLGrantable& grantable, TMySQLPrivileges privileges, TRule rule,
                  bool with_grant_option);
  std::string BuildStatements(const TGranteePrivileges& record, TGrantScriptMode mode,
                              const std::string& object_name);

  IXNR_Database* database_ = nullptr;
  TMySQLGranteeName name_;
  std::uint8_t kind_;
  bool load_on_first_use_;
  bool pending_changes_ = false;
  std::vector<std::string> statements_;
  std::unique_ptr<std::vector<TGranteePrivileges>> privileges_;
};

class TMySQLGrantableImpl : public IMySQLGrantable {
 public:
  TMySQLGrantableImpl(IXNR_Schema* schema, std::string object_name, IXNR_BaseInterface* owner);

  TXNR_ObjectType GetObjectType() override;
  std::string GetName() override { return object_name_; }
  const std::vector<std::string>& GetGrantScript() override;
  IXNR_BaseInterface* GetOwner() override { return owner_; }
  bool SupportsPrivilege(TMySQLPrivilege privilege) override;
  // The grantees read so far.
  const std::vector<std::unique_ptr<TMySQLGranteeImpl>>& Grantees() const { return grantees_; }
  IXNR_Schema* GetSchema() const { return schema_; }

 private:
  void ReadGrantees();

  std::string object_name_;
  IXNR_BaseInterface* owner_;
  IXNR_Schema* schema_;
  bool grantees_read_ = false;
  std::vector<std::unique_ptr<TMySQLGranteeImpl>> grantees_;
  std::vector<std::string> script_;
};

// Upper-cased pieces of the comma list (pieces not trimmed); none for an empty text.
std::vector<std::string> SplitPrivilegeList(std::string_view text);
// The privilege of a grant-table word (any case); EXNR "Unknown privilege type: " otherwise.
TMySQLPrivilege ParsePrivilegeName(const std::string& word);
// "TABLE" for tables, views and relations, "PROCEDURE", "FUNCTION"; "" otherwise.
std::string_view ObjectKindWord(TXNR_ObjectType type);

}  // namespace quelmo
