/*
 * Declares the abstract interfaces through which the rest of the program reads and edits routines,
 * parameters and triggers. A routine hands out a new parameter as an owning handle and takes it
 * back through AddParameter, while lookups return plain pointers that carry no ownership. The
 * bases are inherited virtually, so an implementation that reaches one base along several paths
 * holds it once; going down from such a base needs dynamic_cast, because static_cast is not
 * allowed there. Each interface has its own IID, which hides the one of its base, so the IID has
 * to be named through the interface that is meant.
 */
#pragma once

// Stored routines with their parameters, triggers, events, user-defined functions, and the
// module interfaces that no product of this system implements.

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/schema_datatypes.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_types.h"

namespace quelmo {

// The declarations suffice because the interfaces below only pass these types through pointers or
// TXNR_Owned. Routine and parameter refer to each other, so one of them must be known before it is
// defined.
class IXNR_Relation;
class IXNR_Routine;
class IXNR_RoutineParameter;

// MoveParameter directions.
inline constexpr int kMoveParameterUp = 0;
// Directions are passed as plain int, so the compiler does not reject a number other than these
// two.
inline constexpr int kMoveParameterDown = 1;

// Holds what procedures and functions share. The body, the header and access by index are not
// here, so code that has only an IXNR_Routine must first get the procedure or function interface
// to reach them.
class IXNR_Routine : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{DC321965-9D11-42EA-B825-BEBCCC66EDF3}";

  virtual TXNR_SQLDataAccess GetSQLDataAccess() = 0;
  virtual void SetSQLDataAccess(TXNR_SQLDataAccess access) = 0;
  // Unlike the data access above, security has a value for nothing stated (Unspecified, 0), so a
  // reader has three cases to handle, not two.
  virtual TXNR_SQLSecurity GetSQLSecurity() = 0;
  virtual void SetSQLSecurity(TXNR_SQLSecurity security) = 0;
  virtual bool GetDeterministic() = 0;
  virtual void SetDeterministic(bool value) = 0;
  // A new parameter of this routine, not listed yet: AddParameter takes it in.
  virtual TXNR_Owned<IXNR_RoutineParameter> CreateParameter(TXNR_ParameterMode mode) = 0;
  // The owning handle is passed by value, so the routine becomes the owner. A caller that goes on
  // using the parameter should take its plain pointer before the call.
  virtual void AddParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) = 0;
  // The routine keeps the removed parameter alive until it is freed itself.
  virtual void RemoveParameter(IXNR_RoutineParameter* parameter) = 0;
  // The mode belongs to the search key, so the caller must know it as well as the name.
  virtual IXNR_RoutineParameter* FindParameter(const std::string& name,
                                               TXNR_ParameterMode mode) = 0;
};

// Offers the parameters as one whole list and as two overlapping selections, input and output,
// each with its own count and index. An index from one of them must not be used in another.
class IXNR_StoredProcedure : public virtual IXNR_Routine {
 public:
  static constexpr std::string_view IID = "{5756AE33-DC91-4688-A659-7A414E976000}";

  // The body, line by line.
  virtual TXNR_StringList GetSource() = 0;
  virtual void SetSource(const TXNR_StringList& source) = 0;
  virtual std::string GetHeader(bool with_name) = 0;
  // The input and output counts need not add up to this one, since an INOUT parameter is in both.
  // With IN a, INOUT b and OUT c this count is 3, while the input and output counts are 2 each.
  virtual int GetParameterCount() = 0;
  virtual int GetInputParameterCount() = 0;   // IN and INOUT
  virtual int GetOutputParameterCount() = 0;  // OUT and INOUT
  virtual IXNR_RoutineParameter* GetParameter(int index) = 0;
  virtual IXNR_RoutineParameter* GetInputParameter(int index) = 0;
  virtual IXNR_RoutineParameter* GetOutputParameter(int index) = 0;
  // Neither flag can be set through this interface, unlike the first flag of IXNR_StoredFunction.
  virtual bool GetReservedProcFlag1() = 0;
  virtual bool GetReservedProcFlag2() = 0;
  // The body as one text.
  virtual std::string GetSourceText() = 0;
  // direction: kMoveParameterUp or kMoveParameterDown.
  virtual void MoveParameter(IXNR_RoutineParameter* parameter, int direction) = 0;
};

// Has no input and output selections as a procedure has; the result is reached through
// GetReturnParameter instead.
class IXNR_StoredFunction : public virtual IXNR_Routine {
 public:
  static constexpr std::string_view IID = "{E50EF0F3-70FF-4777-985C-92B74B964F2F}";

  virtual TXNR_StringList GetSource() = 0;
  virtual void SetSource(const TXNR_StringList& source) = 0;
  virtual std::string GetHeader(bool with_name) = 0;
  virtual int GetParameterCount() = 0;
  virtual IXNR_RoutineParameter* GetParameter(int index) = 0;
  // TXNR_ParameterMode has a value of its own, Result, for this parameter.
  virtual IXNR_RoutineParameter* GetReturnParameter() = 0;
  virtual bool GetReservedFuncFlag1() = 0;
  virtual void SetReservedFuncFlag1(bool value) = 0;
  virtual bool GetReservedFuncFlag2() = 0;
  // Takes the name where the procedure takes the pointer, so code that serves both kinds of
  // routine needs a separate call for each.
  virtual void MoveParameter(const std::string& parameter_name, int direction) = 0;
};

// The common part of routine and module parameters. It knows nothing of an owner;
// IXNR_RoutineParameter adds that link.
class IXNR_Parameter : public virtual IXNR_BaseInterface {
 public:
  static constexpr std::string_view IID = "{CC94C61B-EC60-41E5-99D5-A47F67E659AB}";

  virtual TXNR_Datatype GetDatatype() = 0;
  virtual void SetDatatype(TXNR_Datatype datatype) = 0;
  virtual std::string GetDatatypeName() = 0;
  virtual void SetDatatypeName(const std::string& name) = 0;
  virtual std::string GetDatatypeDisplayName() = 0;
  // Not the setter that pairs with GetDatatypeName: that is SetDatatypeName, which takes a string
  // too, so the compiler cannot tell a mix-up.
  virtual void SetDatatypeByName(const std::string& name) = 0;
  virtual std::string GetDatatypeText() = 0;
  // FindParameter asks for the mode along with the name, so a lookup after this call has to pass
  // the new mode.
  virtual void SetMode(TXNR_ParameterMode mode) = 0;
  virtual TXNR_ParameterMode GetMode() = 0;
  virtual std::string GetObjectTypeName() = 0;
  virtual void SetObjectTypeName(const std::string& name) = 0;
  virtual std::string GetReservedParamText1() = 0;
  virtual void SetReservedParamText1(const std::string& text) = 0;
  virtual std::string GetReservedParamText2() = 0;
  virtual void SetReservedParamText2(const std::string& text) = 0;
  // Length and scale are text, so code that calculates with them must convert them and deal with
  // text that is not a number.
  virtual std::string GetLength() = 0;
  virtual void SetLength(const std::string& length) = 0;
  virtual std::string GetScale() = 0;
  virtual void SetScale(const std::string& scale) = 0;
  virtual std::string GetReservedParamText3() = 0;
  virtual void SetReservedParamText3(const std::string& text) = 0;
  // The default value as text, shown by the parameter dialog.
  virtual std::string GetDefaultText() = 0;
  virtual void SetDefaultText(const std::string& text) = 0;
};

class IXNR_RoutineParameter : public virtual IXNR_Parameter {
 public:
  static constexpr std::string_view IID = "{C51FE45F-1509-42B1-B454-59838E1EB41C}";

  // A plain pointer back to the routine: ownership runs from routine to parameter only, which
  // avoids a cycle.
  virtual IXNR_Routine* GetRoutine() = 0;
  virtual void SetRoutine(IXNR_Routine* routine) = 0;
};

// Names its table both as text and as a relation pointer, and keeps its body as a single string
// where routines use a list of lines.
class IXNR_Trigger : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{D4AF928B-A566-4133-B390-AF50A178E970}";

  virtual std::uint8_t GetReservedTriggerFlag() = 0;
  virtual void SetReservedTriggerFlag(std::uint8_t value) = 0;
  virtual std::string GetRelationName() = 0;
  virtual void SetRelationName(const std::string& name) = 0;
  virtual IXNR_Relation* GetRelation() = 0;
  virtual void SetRelation(IXNR_Relation* relation) = 0;
  virtual std::string GetSource() = 0;
  virtual void SetSource(const std::string& source) = 0;
  virtual std::string GetWhenCondition() = 0;
  virtual void SetWhenCondition(const std::string& condition) = 0;
  virtual std::string GetOldRef() = 0;
  virtual void SetOldRef(const std::string& name) = 0;
  virtual std::string GetNewRef() = 0;
  virtual void SetNewRef(const std::string& name) = 0;
  virtual TXNR_StringList GetUpdateOfColumns() = 0;
  virtual void SetUpdateOfColumns(const TXNR_StringList& columns) = 0;
  // A bit set, to be tested with & against kTriggerBefore, kTriggerAfter and kTriggerInsteadOf.
  virtual TXNR_TriggerTiming GetTiming() = 0;
  virtual void SetTiming(TXNR_TriggerTiming timing) = 0;
  // Events can be combined: insert with update is 1 | 2 = 3. Comparing with == kTriggerUpdate
  // would miss that trigger, while & kTriggerUpdate finds it.
  virtual TXNR_TriggerEvent GetEvent() = 0;
  virtual void SetEvent(TXNR_TriggerEvent event) = 0;
  virtual bool GetFireType() = 0;
  virtual void SetFireType(bool value) = 0;
};

// A scheduled job (object type 53: the MySQL events); the product interface adds its fields.
class IXNR_Job : public virtual IXNR_DatabaseObject {
 public:
  // The base is IXNR_DatabaseObject, where triggers and routines have IXNR_SchemaObject, so code
  // written for schema objects cannot be assumed to accept a job.
  static constexpr std::string_view IID = "{5F90E300-0064-4C8C-8F5C-182F2152A6D5}";
};

// A user-defined function (object type 15); the product interface adds its fields.
class IXNR_ExternalFunction : public virtual IXNR_SchemaObject {
 public:
  // Not derived from IXNR_Routine, so the parameter methods of routines are not available through
  // this interface.
  static constexpr std::string_view IID = "{DA615F30-86F0-48D1-9F94-E850349F353D}";
};

// Declared for the generic search; no product of this system implements them.
class IXNR_Domain : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{CB74A3C1-30F1-4639-981D-FA3E88181D0C}";
};

class IXNR_Exception : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{5A27A611-A8D1-440C-B143-4050F8EF887B}";
};

class IXNR_Module : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{612E0673-096B-4878-B86D-ACAC929B30DD}";
};

class IXNR_Type : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{48EEFC3C-E00B-4CB2-88EC-B4759B74E387}";
};

// Stands apart from IXNR_Routine, so a cast to that interface does not follow from having this
// one. It lets module procedures and functions be handled alike.
class IXNR_ModuleRoutine : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{E538009D-3D62-447D-94F1-82869BF2478D}";
};

class IXNR_ModuleProcedure : public virtual IXNR_ModuleRoutine {
 public:
  static constexpr std::string_view IID = "{2F854EDA-641E-407C-9DDC-41EAE4795421}";
};

class IXNR_ModuleFunction : public virtual IXNR_ModuleRoutine {
 public:
  static constexpr std::string_view IID = "{1B2B0D56-C9D2-4C69-ADD8-9E68CC4EE61B}";
};

// Shares the datatype and mode methods of IXNR_Parameter but has no link to a routine.
class IXNR_ModuleRoutineParameter : public virtual IXNR_Parameter {
 public:
  static constexpr std::string_view IID = "{531CBC14-E00C-40C1-AE07-91D5A7378A10}";
};

}  // namespace quelmo
