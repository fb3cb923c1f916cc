#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/schema_search_results.h"
#include "schema/schema_types.h"

namespace quelmo {

class IXNR_BaseInterface;
class IXNR_Constraint;
class IXNR_Domain;
class IXNR_Exception;
class IXNR_Index;
class IXNR_MaterializedView;
class IXNR_Module;
class IXNR_Relation;
class IXNR_Schema;
class IXNR_StoredFunction;
class IXNR_StoredProcedure;
class IXNR_Table;
class IXNR_Trigger;
class IXNR_Type;
class IXNR_View;

// Option bits of a schema text search.
inline constexpr std::uint8_t kSearchCaseSensitive = 1;  // else texts compare in upper case
inline constexpr std::uint8_t kSearchWholeWords = 2;     // token matching instead of substrings
inline constexpr std::uint8_t kSearchSkipNames = 4;
inline constexpr std::uint8_t kSearchSkipComments = 8;  // the objects' comments
inline constexpr std::uint8_t kSearchColumnReservedText = 16;
inline constexpr std::uint8_t kSearchSkipSQLComments = 32;  // no hits inside SQL comments

// Walks the objects of a schema and collects where a text occurs: names, comments, source
// texts, parameters and columns. A search object serves one Execute; the results list belongs
// to the caller and keeps what was found even when a getter raises midway.
//
// Without a tokenizer (this class) source texts are searched line by line for the substring;
// whole-word and comment-skipping searches need TXNR_TokenizedDBSearch.
class TXNR_DBSearch {
 public:
  TXNR_DBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types, TSearchResults& results);
  virtual ~TXNR_DBSearch();
  TXNR_DBSearch(const TXNR_DBSearch&) = delete;
  TXNR_DBSearch& operator=(const TXNR_DBSearch&) = delete;

  // Searches every object of the chosen types that the schema's product implements, type by
  // type in ascending order, each list in its order.
  void Execute(std::string_view text, std::uint8_t options);

  IXNR_Schema* GetSchema() const { return schema_; }
  std::uint8_t Options() const { return options_; }
  const std::string& SearchText() const { return search_text_; }

 protected:
  // The object's (or the sub-object's) name and comment.
  virtual void SearchObject(IXNR_BaseInterface* object, IXNR_BaseInterface* sub_object,
                            TXNR_SearchHitKind kind);
  // Whole-word and comment-aware search of a text; nothing here.
  virtual void SearchTokens(IXNR_BaseInterface* object, const std::string& text,
                            TXNR_SearchHitKind kind, IXNR_BaseInterface* sub_object,
                            std::uint8_t flag);
  virtual void SearchRelation(IXNR_Relation* relation);
  virtual void SearchDomain(IXNR_Domain* domain);
  virtual void SearchException(IXNR_Exception* exception);
  virtual void SearchTable(IXNR_Table* table);
  virtual void SearchView(IXNR_View* view);
  virtual void SearchMaterializedView(IXNR_MaterializedView* view);
  virtual void SearchIndex(IXNR_Index* index);
  virtual void SearchTrigger(IXNR_Trigger* trigger);
  virtual void SearchProcedure(IXNR_StoredProcedure* procedure);
  virtual void SearchFunction(IXNR_StoredFunction* function);
  virtual void SearchModule(IXNR_Module* module);
  virtual void SearchType(IXNR_Type* type);
  virtual void SearchCheckConstraint(IXNR_Constraint* constraint);
  virtual void SearchUniqueConstraint(IXNR_Constraint* constraint);
  virtual void SearchForeignKey(IXNR_Constraint* constraint);
  virtual void SearchConstraint(IXNR_Constraint* constraint);
  virtual void SearchObjectOfType(IXNR_BaseInterface* object);
  // The number of a text's first line.
  virtual int GetLineOffset(IXNR_BaseInterface* object, std::uint8_t flag,
                            IXNR_BaseInterface* sub_object);

  // With whole words: the normalised text equals the search text; else it contains it.
  bool Matches(std::string_view text) const;
  // Upper case unless the search is case-sensitive.
  std::string NormalizeCase(std::string_view text) const;
  // A source text: SearchTokens for whole words or comment skipping, else line by line.
  void SearchText(IXNR_BaseInterface* object, const std::string& text, TXNR_SearchHitKind kind,
                  IXNR_BaseInterface* sub_object, std::uint8_t flag);
  void AddResult(IXNR_BaseInterface* object, TXNR_SearchHitKind kind,
                 IXNR_BaseInterface* sub_object, std::uint8_t flag, std::int32_t number,
                 const std::string& text);

 private:
  // A hit of kind MemberName for every name that matches (unless names are skipped).
  void SearchMemberNames(IXNR_BaseInterface* object, const TXNR_StringList& names);

  IXNR_Schema* schema_;
  TXNR_ObjectTypes object_types_;
  TSearchResults& results_;
  std::uint8_t options_ = 0;
  std::string search_text_;
};

}  // namespace quelmo
