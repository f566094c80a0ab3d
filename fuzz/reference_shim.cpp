// The other side of a differential run (FUZZ_REFERENCE=REVISION bash fuzz/run.sh): an earlier
// revision of the library, compiled with its namespace and exports renamed, behind two plain
// functions that the target calls with every text it gives the library under test.
#include <cstdint>
#include <cstring>
#include <string>

#include "exports.h"

void reference_reset() { vorma::reset_state(); }

// The kind (0 for a failure) and the payload's bits: the integer, the double or the code; for
// a failure, its offset too.
int reference_evaluate(const char* text, std::uint64_t& bits, std::size_t& offset) {
  const vorma::EvalResult r = vorma::evaluate_text(text);
  offset = r.error_offset;
  bits = 0;
  if (r.value.kind == vorma::Kind::real) {
    std::memcpy(&bits, &r.value.real, sizeof r.value.real);
  } else {
    const auto i = static_cast<std::uint32_t>(r.value.integer);
    std::memcpy(&bits, &i, sizeof i);
  }
  return static_cast<int>(r.value.kind);
}

// The variable store as "name=kind:bits" lines, slot by slot.
std::string reference_store() {
  const vorma::VariableStore store = vorma::variables_snapshot();
  std::string out;
  for (const auto& slot : store.slots) {
    if (slot.name == nullptr) break;
    std::uint64_t bits = 0;
    if (slot.value.kind == vorma::Kind::real) {
      std::memcpy(&bits, &slot.value.real, sizeof slot.value.real);
    } else {
      const auto i = static_cast<std::uint32_t>(slot.value.integer);
      std::memcpy(&bits, &i, sizeof i);
    }
    out += std::string(slot.name) + "=" + std::to_string(static_cast<int>(slot.value.kind)) + ":" +
           std::to_string(bits) + "\n";
  }
  return out;
}
