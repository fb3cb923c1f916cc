// SynchronizeObjects of the generic schema: a loaded list of N routines compared with the
// server's names, 1% of them dropped on the server and 1% new there.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "schema/generic_schema.h"
#include "schema/schema_object.h"

namespace quelmo {
namespace {

class TRoutine : public TXNR_SchemaObject {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Procedure; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TRoutine>();
  }
};

// Reads its names from two vectors instead of a server: what is listed first, and what the
// server has when the list is synchronised.
class TSyncSchema : public TXNR_Schema {
 public:
  std::vector<std::string> listed;
  std::vector<std::string> on_server;

  IXNR_SchemaOptions* GetSchemaOptions() override { return nullptr; }
  IXNR_SchemaObjectFactory* GetSchemaExtension() override { return nullptr; }
  TXNR_DatasourceKind GetSchemaType() override { return kDatasourceKindMySQL; }
  void GetObjectNames(TXNR_ObjectType, TXNR_StringList& names) override { names = on_server; }

 protected:
  void DoLoadProcedures() override {
    for (const std::string& name : listed) Add(name);
  }
  void DoLoadProcedure(const std::string& name) override { Add(name); }

 private:
  void Add(const std::string& name) {
    auto routine = XNR_MakeOwned<TRoutine>();
    routine->BeginLoad();
    routine->SetName(name);
    routine->SetSchema(this);
    routine->EndLoad();
    GetProcedures()->Add(TXNR_Owned<IXNR_BaseInterface>(routine.release()));
  }
};

void BM_SynchronizeRoutines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto schema = XNR_MakeOwned<TSyncSchema>();
  for (int i = 0; i < count; ++i) {
    const std::string name = "routine_" + std::to_string(i);
    schema->listed.push_back(name);
    // Every hundredth is gone from the server and has a new neighbour there.
    schema->on_server.push_back(i % 100 == 0 ? "new_" + std::to_string(i) : name);
  }
  for (auto _ : state) {
    state.PauseTiming();
    schema->Unload();
    schema->GetProcedures();
    state.ResumeTiming();
    schema->SynchronizeObjects(TXNR_ObjectType::Procedure);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SynchronizeRoutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelmo

BENCHMARK_MAIN();
