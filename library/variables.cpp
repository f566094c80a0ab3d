#include "variables.h"

#include <cstring>
#include <new>

#include "exports.h"

namespace vorma {
namespace {

// A string function can produce the empty name, so the first bytes are compared only after
// the lengths.
bool has_name(const VariableSlot& slot, std::string_view name) noexcept {
  if (slot.length != name.size()) return false;
  return name.empty() ||
         (slot.name[0] == name[0] && std::memcmp(slot.name, name.data(), name.size()) == 0);
}

}  // namespace

int find_or_create_variable(EvaluationState& state, std::string_view name) {
  auto& slots = state.variables.slots;
  std::size_t i = 0;
  for (; slots[i].name != nullptr; ++i) {
    if (has_name(slots[i], name)) return static_cast<int>(i);
  }
  if (i >= kVariableCapacity) raise_error(state, ErrorCode::too_many_variables);
  slots[i].value = Value::of_integer(0);
  char* copy = new (std::nothrow) char[name.size() + 1];
  if (copy == nullptr) raise_error(state, ErrorCode::memory_overflow);
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  slots[i].name = copy;
  slots[i].length = name.size();
  return static_cast<int>(i);
}

}  // namespace vorma
