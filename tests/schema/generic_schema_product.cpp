/*
 * Fills the test schema from rows held in memory and hands the resulting objects to the schema's
 * lists. A loader passes its statement to ReadRows, which walks the cursor from Getq and gives
 * each row to a function that builds one object. Objects are set up between BeginLoad and EndLoad,
 * a list of the schema takes ownership, and relations get plain pointers to their indexes,
 * triggers and constraints. The fixture functions at the end connect a schema to these rows and
 * take it down again.
 */
#include "generic_schema_product.h"

#include "db/cursor.h"

namespace quelmo::test {

namespace {

std::string KindText(TXNR_ListEventKind kind) {
  return std::to_string(static_cast<int>(kind));
}

}  // namespace

// The result of the cast is used unchecked, so the base clone must be a TItem; the CreateInstance
// overrides make objects of that family.
TXNR_Owned<IXNR_BaseInterface> TItem::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TXNR_SchemaObject::Clone();
  dynamic_cast<TItem*>(copy.get())->body = body;
  return copy;
}

// The base part is assigned from any source, but body changes only when the source is a TItem too.
void TItem::Assign(IXNR_BaseInterface* source) {
  TXNR_SchemaObject::Assign(source);
  if (auto* item = dynamic_cast<TItem*>(source)) body = item->body;
}

// Only columns are owned, matching AddColumn, which takes an owning pointer. Indexes, triggers and
// constraints belong to the schema's lists, so owning them here as well would free them twice.
TRelation::TRelation(TXNR_ObjectType type, TDestroyLog* log)
    : TItem(type, log),
      constraints_(TXNR_ObjectType::Constraint, TXNR_ListOwnership::Viewing),
      columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Owning),
      triggers_(TXNR_ObjectType::Trigger, TXNR_ListOwnership::Viewing),
      indices_(TXNR_ObjectType::Index, TXNR_ListOwnership::Viewing) {}

// The schema must be set before this call. It is remembered so that BeforeDestruction leaves the
// same schema that was joined, even if GetSchema has another answer by then.
void TRelation::ListenToSchema() {
  listened_schema_ = GetSchema();
  listened_schema_->AddListListener(this);
}

void TRelation::BeforeDestruction() {
  TItem::BeforeDestruction();
  // Null means ListenToSchema was never called. Otherwise the schema would keep a pointer to a
  // freed listener.
  if (listened_schema_ != nullptr) listened_schema_->RemoveListListener(this);
}

// An event of kind value 2 about t1 is logged as "2:t1", and without an item as "2:-". The other
// item and the text are overwritten each time, so they describe the latest list event only.
void TEventLog::ListChanged(const IXNR_ListEvent& event) {
  events.push_back(KindText(event.GetKind()) + ":" +
                   (event.GetItem() ? event.GetItem()->GetName() : "-"));
  last_other_item = event.GetOtherItem();
  last_text = event.GetText();
}

// Uses the same vector as ListChanged, so list and object events stay in the order they arrived.
// The event must carry an object, as there is no "-" form here.
void TEventLog::ObjectNotify(const IXNR_ObjectEvent& event) {
  events.push_back(std::to_string(static_cast<int>(event.GetKind())) + ":" +
                   event.GetObject()->GetName());
}

// Takes GetName rather than GetUniqueName, so index i1 of t1 appears as i1 and not as t1.i1.
std::vector<std::string> Names(TXNR_InterfaceList* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->GetItem(i)->GetName());
  return names;
}

void SetRows(TTestConnection& connection, const std::string& sql,
             const std::vector<std::string>& columns,
             const std::vector<std::vector<std::string>>& rows) {
  TTestResult result;
  for (const std::string& column : columns) result.columns.push_back({column, ftString, 64});
  for (const auto& row : rows) {
    std::vector<TSqlValue> values;
    for (const std::string& field : row) values.push_back(TSqlValue::FromText(field));
    result.rows.push_back(std::move(values));
  }
  // Assignment replaces an earlier result for the same statement, so a test can call this again to
  // change what the next read returns.
  connection.results[sql] = std::move(result);
}

// The row function runs while the cursor is still open, so whatever it needs from another
// statement should be loaded beforehand. An empty result calls neither on_row nor the row
// function.
void TGenericTestSchema::ReadRows(
    const std::string& sql,
    const std::function<void(const std::function<std::string(const char*)>&)>& row) {
  TXNR_Cursor& cursor = Getq();
  cursor.SetSQLText(sql);
  cursor.Open();
  // Reads from the row the cursor stands on, so the function is good only until Next; the strings
  // it returns are copies.
  const auto field = [&cursor](const char* name) { return cursor.FieldAsStringByName(name); };
  while (!cursor.GetEof()) {
    // Runs before the row is handled, so a test can step in between two objects of one load.
    if (on_row) on_row();
    row(field);
    cursor.Next();
  }
  cursor.Close();
}

TXNR_Owned<TTable> TGenericTestSchema::MakeTable(const std::string& name) {
  auto table = XNR_MakeOwned<TTable>(log_);
  table->BeginLoad();
  table->SetName(name);
  table->SetSchema(this);
  table->EndLoad();
  return table;
}

// The relation must not be null, because its name is read here. The index points to the relation,
// but the relation does not know the index until AddIndex is called, as ReadIndex does.
TXNR_Owned<TIndex> TGenericTestSchema::MakeIndex(const std::string& name, IXNR_Relation* relation) {
  auto index = XNR_MakeOwned<TIndex>(log_);
  index->BeginLoad();
  index->SetName(name);
  index->SetSchema(this);
  index->SetRelation(relation);
  index->SetRelationName(relation->GetName());
  index->EndLoad();
  return index;
}

// Procedures and functions are both plain TItem objects told apart by type alone. The caller owns
// the result, which is in no list yet.
TXNR_Owned<TItem> TGenericTestSchema::MakeRoutine(TXNR_ObjectType type, const std::string& name,
                                                  const std::string& body) {
  auto routine = XNR_MakeOwned<TItem>(type, log_);
  routine->BeginLoad();
  routine->SetName(name);
  routine->SetSchema(this);
  routine->body = body;
  routine->EndLoad();
  return routine;
}

// The kind picks both class and list: VIEW gives a TView in the views, SYSTEM a TTable in
// GetTables2, and any other text a TTable in the tables.
void TGenericTestSchema::ReadRelation(const std::string& name, const std::string& kind) {
  TXNR_Owned<TRelation> relation;
  TXNR_InterfaceList* list = nullptr;
  if (kind == "VIEW") {
    relation = XNR_MakeOwned<TView>(log_);
    list = GetViews();
  } else {
    relation = XNR_MakeOwned<TTable>(log_);
    list = kind == "SYSTEM" ? GetTables2() : GetTables();
  }
  relation->BeginLoad();
  relation->SetName(name);
  relation->SetSchema(this);
  relation->EndLoad();
  // Taken before release, which empties the owning pointer; the relations list below still needs
  // the address.
  TRelation* added = relation.get();
  list->Add(TXNR_Owned<IXNR_BaseInterface>(relation.release()));
  // System tables stay out of the relations, so an index row naming sys1 would find no relation
  // and be skipped.
  if (kind != "SYSTEM") GetRelations()->AddUnique(added);
}

void TGenericTestSchema::DoLoadRelations() {
  ++loads["relations"];
  ReadRows(kRelationsSQL,
           [this](const auto& field) { ReadRelation(field("name"), field("kind")); });
}

// Reads all relation rows and adds the matching one. A view or system table of that name does not
// count, and without a match nothing is added. Calls are not counted in loads.
void TGenericTestSchema::DoLoadTable(const std::string& name) {
  ReadRows(kRelationsSQL, [&](const auto& field) {
    if (field("name") == name && field("kind") == "TABLE") ReadRelation(name, "TABLE");
  });
}

void TGenericTestSchema::DoLoadView(const std::string& name) {
  ReadRows(kRelationsSQL, [&](const auto& field) {
    if (field("name") == name && field("kind") == "VIEW") ReadRelation(name, "VIEW");
  });
}

void TGenericTestSchema::ReadIndex(const std::string& relation_name, const std::string& name) {
  auto* relation = Supports<IXNR_Relation>(GetRelations()->FindByName(relation_name, false));
  // An index of an unknown relation is dropped, since MakeIndex reads the relation's name.
  if (relation == nullptr) return;
  TXNR_Owned<TIndex> index = MakeIndex(name, relation);
  TIndex* added = index.get();
  GetIndices()->Add(TXNR_Owned<IXNR_BaseInterface>(index.release()));
  relation->AddIndex(added);
}

void TGenericTestSchema::DoLoadIndices() {
  ++loads["indices"];
  // Any loading this starts is over before the index rows are opened; ReadIndex looks up a
  // relation for each of them.
  GetRelations();
  ReadRows(kIndicesSQL, [this](const auto& field) { ReadIndex(field("relation"), field("name")); });
}

void TGenericTestSchema::DoLoadIndex(const std::string& name) {
  // Takes the form GetObjectNames produces. For "t1~i1" the tilde is at 2, giving relation "t1"
  // and index "i1" from position 3. Without a tilde, npos + 1 wraps to 0 and both parts are the
  // whole name.
  const std::size_t tilde = name.find('~');
  ReadRows(kIndicesSQL, [&](const auto& field) {
    if (field("relation") == name.substr(0, tilde) && field("name") == name.substr(tilde + 1)) {
      ReadIndex(field("relation"), field("name"));
    }
  });
}

// Unlike an index, a trigger whose relation is not found is still added: its relation is null, but
// it keeps the relation name from the row.
void TGenericTestSchema::ReadTrigger(const std::string& relation_name, const std::string& name) {
  auto* relation = Supports<IXNR_Relation>(GetRelations()->FindByName(relation_name, false));
  auto trigger = XNR_MakeOwned<TTrigger>(log_);
  trigger->BeginLoad();
  trigger->SetName(name);
  trigger->SetSchema(this);
  trigger->SetRelation(relation);
  trigger->SetRelationName(relation_name);
  trigger->EndLoad();
  TTrigger* added = trigger.get();
  GetTriggers()->Add(TXNR_Owned<IXNR_BaseInterface>(trigger.release()));
  if (relation != nullptr) relation->AddTrigger(added);
}

void TGenericTestSchema::DoLoadTriggers() {
  ++loads["triggers"];
  GetRelations();
  ReadRows(kTriggersSQL,
           [this](const auto& field) { ReadTrigger(field("relation"), field("name")); });
}

void TGenericTestSchema::DoLoadTrigger(const std::string& name) {
  ReadRows(kTriggersSQL, [&](const auto& field) {
    if (field("name") == name) ReadTrigger(field("relation"), name);
  });
}

void TGenericTestSchema::DoLoadProcedures() {
  ++loads["procedures"];
  ReadRows(kProceduresSQL, [this](const auto& field) {
    GetProcedures()->Add(MakeRoutine(TXNR_ObjectType::Procedure, field("name"), field("body")));
  });
}

void TGenericTestSchema::DoLoadProcedure(const std::string& name) {
  ReadRows(kProceduresSQL, [&](const auto& field) {
    if (field("name") != name) return;
    GetProcedures()->Add(MakeRoutine(TXNR_ObjectType::Procedure, name, field("body")));
  });
}

// The body is collected first and applied after the cursor is closed. Without a row for the name
// the answer is false and the listed object stays as it was. A procedure that is on the server but
// not listed goes straight to the base class.
bool TGenericTestSchema::DoRefreshProcedure(const std::string& name) {
  std::string body;
  bool on_server = false;
  ReadRows(kProceduresSQL, [&](const auto& field) {
    if (field("name") != name) return;
    on_server = true;
    body = field("body");
  });
  if (!on_server) return false;
  if (auto* listed = dynamic_cast<TItem*>(GetProcedures()->FindByName(name, false))) {
    // Bracketed as a load, like the loaders do, because the new body comes from the server.
    listed->BeginLoad();
    listed->body = body;
    listed->EndLoad();
  }
  return TXNR_Schema::DoRefreshProcedure(name);
}

void TGenericTestSchema::DoLoadFunctions() {
  ++loads["functions"];
  ReadRows(kFunctionsSQL, [this](const auto& field) {
    GetFunctions()->Add(MakeRoutine(TXNR_ObjectType::Function, field("name"), field("body")));
  });
  CloseMetadataQuery();  // commits nothing on the server: the transaction is passive
}

void TGenericTestSchema::DoLoadConstraints() {
  ++loads["constraints"];
  GetRelations();
  ReadRows(kConstraintsSQL, [this](const auto& field) {
    auto* relation = Supports<IXNR_Relation>(GetTables()->FindByName(field("relation"), false));
    TXNR_Owned<IXNR_BaseInterface> owned;
    TXNR_InterfaceList* list = nullptr;
    // Any kind other than FOREIGN KEY becomes a check constraint.
    if (field("kind") == "FOREIGN KEY") {
      auto key = XNR_MakeOwned<TForeignKey>(log_);
      key->referenced_relation = field("ref_relation");
      key->referenced_schema = field("ref_schema");
      owned.reset(key.release());
      list = GetForeignKeys();
    } else {
      owned.reset(XNR_MakeOwned<TCheck>(log_).release());
      list = GetCheckConstraints();
    }
    // This plain pointer stays valid after owned is moved into the list, because the list then
    // keeps the object alive for GetConstraints and the table.
    auto* constraint = Supports<IXNR_Constraint>(owned.get());
    constraint->BeginLoad();
    constraint->SetName(field("name"));
    constraint->SetSchema(this);
    // May be null when the table is not listed; the constraint then has only the relation name and
    // joins no table.
    constraint->SetRelation(relation);
    constraint->SetRelationName(field("relation"));
    constraint->EndLoad();
    list->Add(std::move(owned));
    GetConstraints()->Add(constraint);
    if (auto* table = Supports<IXNR_Table>(relation)) table->AddConstraint(constraint);
  });
}

void TGenericTestSchema::DoLoadPrimaryKeys() {
  ++loads["primary keys"];
  GetRelations();  // before the cursor is busy with the keys
  ReadRows(kPrimaryKeysSQL, [this](const auto& field) {
    TXNR_InterfaceList* keys = GetPrimaryKeys();
    // A key name already listed is skipped, so repeated rows for one key give one object.
    if (keys->FindByName(field("name"), false) != nullptr) return;
    auto key = XNR_MakeOwned<TPrimaryKey>(log_);
    key->BeginLoad();
    key->SetName(field("name"));
    key->SetSchema(this);
    key->SetRelation(Supports<IXNR_Relation>(GetTables()->FindByName(field("relation"), false)));
    key->SetRelationName(field("relation"));
    key->EndLoad();
    // Of the loaders here, only this one makes the schema an object listener, and it does so after
    // EndLoad, when the key is complete.
    key->AddObjectListener(this);
    keys->Add(TXNR_Owned<IXNR_BaseInterface>(key.release()));
  });
}

void TGenericTestSchema::GetObjectNames(TXNR_ObjectType type, TXNR_StringList& names) {
  ++name_reads[type];
  switch (type) {
    case TXNR_ObjectType::Table:
    case TXNR_ObjectType::View:
      ReadRows(kRelationsSQL, [&](const auto& field) {
        const bool table = field("kind") == "TABLE";
        // For views, v1 passes because false == false, but so would sys1, which is why SYSTEM is
        // excluded separately. For tables only TABLE rows pass.
        if (table == (type == TXNR_ObjectType::Table) && field("kind") != "SYSTEM") {
          names.push_back(field("name"));
        }
      });
      break;
    case TXNR_ObjectType::Index:
      ReadRows(kIndicesSQL, [&](const auto& field) {
        // DoLoadIndex splits this form again, so both must use the same separator.
        names.push_back(field("relation") + "~" + field("name"));
      });
      break;
    case TXNR_ObjectType::Trigger:
      ReadRows(kTriggersSQL, [&](const auto& field) { names.push_back(field("name")); });
      break;
    case TXNR_ObjectType::Procedure:
      ReadRows(kProceduresSQL, [&](const auto& field) { names.push_back(field("name")); });
      break;
    // Other types add no names, though the call has been counted above.
    default:
      break;
  }
}

void SetSchemaProductRows(TTestConnection& connection) {
  SetRows(connection, kRelationsSQL, {"name", "kind"},
          {{"t1", "TABLE"}, {"t2", "TABLE"}, {"v1", "VIEW"}, {"sys1", "SYSTEM"}});
  SetRows(connection, kIndicesSQL, {"relation", "name"}, {{"t1", "i1"}, {"t2", "i2"}});
  SetRows(connection, kTriggersSQL, {"relation", "name"}, {{"t1", "tr1"}});
  SetRows(connection, kProceduresSQL, {"name", "body"}, {{"p1", "body1"}, {"p2", "body2"}});
  SetRows(connection, kFunctionsSQL, {"name", "body"}, {{"f1", "fbody"}});
  SetRows(connection, kConstraintsSQL, {"relation", "name", "kind", "ref_relation", "ref_schema"},
          {{"t1", "c1", "CHECK", "", ""},
           {"t2", "fk1", "FOREIGN KEY", "t1", ""},
           {"t2", "fk2", "FOREIGN KEY", "t1", "other"}});
  SetRows(connection, kPrimaryKeysSQL, {"relation", "name"}, {{"t1", "pk_t1"}});
}

void GenericSchemaTest::SetUp() {
  TestProductFixture::SetUp();
  connection = NewConnection();
  database = std::make_shared<TGenericDatabase>();
  schema = XNR_MakeOwned<TGenericTestSchema>(&destroyed);
  schema->SetDatabase(database);
  schema->SetConnection(connection.get());
  // A plain pointer, so the database does not keep the schema alive.
  database->default_schema = schema.get();
  SetSchemaProductRows(*connection);
}

void GenericSchemaTest::TearDown() {
  // The schema goes first because it was given a plain pointer to the connection. Its objects log
  // their names in destroyed, which is still there.
  schema.reset();
  connection.reset();
  TestProductFixture::TearDown();
}

}  // namespace quelmo::test
