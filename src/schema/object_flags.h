#pragma once

namespace quelmo {

// The two flags of schema and database objects: stored as given, the first true and the
// second false at creation, copied by Clone. No state change.
template <class TInterface>
class TXNR_ObjectFlags : public virtual TInterface {
 public:
  bool GetFlagA() const override { return flag_a_; }
  void SetFlagA(bool value) override { flag_a_ = value; }
  bool GetFlagB() const override { return flag_b_; }
  void SetFlagB(bool value) override { flag_b_ = value; }

 private:
  bool flag_a_ = true;
  bool flag_b_ = false;
};

}  // namespace quelmo
