/*
 * Gives the test product its longer bodies: the datatype answers, the building of keys and
 * routines, and the search. A search starts at TProductSchema::Search, which hands the schema
 * itself to the tokenized search and returns the results that were collected.
 */
#include "search_test_product.h"

#include "schema/db_search.h"
#include "schema/tokenized_db_search.h"
#include "foundation/file_io.h"
#include "foundation/ascii_text.h"

namespace quelmo::test {

bool TProductOptions::SupportsDatatype(TXNR_Datatype datatype) {
  using D = TXNR_Datatype;
  // Lists what is supported; anything else, such as Money or NText, falls to the default and is
  // refused.
  switch (datatype) {
    case D::Bit:
    case D::Boolean:
    case D::Set:
    case D::Enum:
    case D::Timestamp:
    case D::Decimal:
    case D::Numeric:
    case D::TinyInt:
    case D::SmallInt:
    case D::MediumInt:
    case D::Integer:
    case D::BigInt:
    case D::Float:
    case D::DoublePrecision:
    case D::Date:
    case D::Time:
    case D::DateTime:
    case D::Year:
    case D::Char:
    case D::VarChar:
    case D::NChar:
    case D::NVarChar:
    case D::TinyBLOB:
    case D::BLOB:
    case D::MediumBLOB:
    case D::LongBLOB:
    case D::Binary:
    case D::BinaryVarying:
    case D::TinyText:
    case D::Text:
    case D::MediumText:
    case D::LongText:
      return true;
    default:
      return false;
  }
}

bool TProductOptions::IsObjectTypeImplemented(TXNR_ObjectType type) {
  using T = TXNR_ObjectType;
  return type == T::Table || type == T::View || type == T::Index || type == T::Trigger ||
         type == T::Procedure || type == T::Function || type == T::Constraint;
}

std::string TProductOptions::GetDatatypeName(TXNR_Datatype datatype) {
  if (datatype == TXNR_Datatype::DoublePrecision) return "Double";
  if (datatype == TXNR_Datatype::BinaryVarying) return "VarBinary";
  // Empty means that the product has no name of its own for the datatype.
  return {};
}

TXNR_Datatype TProductOptions::DatatypeFromName(const std::string& name) {
  // Upper-cased first, so "int" and "Int" both match. The whole name has to match: "int(11)" gives
  // Unknown.
  const std::string upper = UpperAscii(name);
  if (upper == "INT") return TXNR_Datatype::Integer;
  if (upper == "DOUBLE" || upper == "REAL") return TXNR_Datatype::DoublePrecision;
  if (upper == "VARBINARY") return TXNR_Datatype::BinaryVarying;
  if (upper == "GEOMETRY" || upper == "POINT") return TXNR_Datatype::Complex;
  return TXNR_Datatype::Unknown;
}

TXNR_StringList TProductKey::GetColumnNames() {
  TXNR_StringList names;
  // Read from the columns at each call, so a renamed column shows its new name.
  for (int i = 0; i < columns_.Count(); ++i) names.push_back(columns_.GetItem(i)->GetName());
  return names;
}

void TProductRelation::SetPrimaryKey(const std::vector<int>& column_indexes) {
  // The old key goes first, so an empty list leaves the table without one.
  primary_key_.reset();
  if (column_indexes.empty()) return;
  primary_key_ = XNR_MakeOwned<TProductKey>("PRIMARY", TXNR_ConstraintKind::PrimaryKey);
  // The key gets plain pointers, in the order of the indexes given; the columns stay owned by the
  // relation.
  for (int index : column_indexes) primary_key_->AddColumn(Column(index));
}

TProductRoutine::TProductRoutine(std::string name, TXNR_ObjectType type, TXNR_StringList source,
                                 const std::vector<std::string>& parameters)
    : TProductObject(std::move(name), type), source_(std::move(source)) {
  for (const auto& parameter : parameters) {
    parameters_.push_back(XNR_MakeOwned<TProductParameter>(parameter));
  }
}

std::string TProductRoutine::GetSourceText() {
  return JoinLines(source_);
}

std::unique_ptr<TSearchResults> TProductSchema::Search(const std::string& text,
                                                       std::uint8_t options,
                                                       TXNR_ObjectTypes types) {
  auto results = std::make_unique<TSearchResults>();
  // Needs results to exist already, as the search is tied to it before Execute runs.
  TXNR_TokenizedDBSearch search(this, types, *results);
  search.Execute(text, options);
  return results;
}

}  // namespace quelmo::test
