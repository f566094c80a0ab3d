#include "variables.h"

#include <cstring>
#include <new>

#include "exports.h"

namespace vorma {
namespace {

// A name holds no NUL, so a name shorter than a head is the only one with its head; longer
// ones compare their lengths and the rest byte for byte. A free slot's head matches no name.
bool has_name(const VariableSlot& slot, std::string_view name, std::uint64_t head) noexcept {
  if (slot.head != head) return false;
  return name.size() < kHeadBytes || (slot.length == name.size() &&
                                      std::memcmp(slot.name + kHeadBytes, name.data() + kHeadBytes,
                                                  name.size() - kHeadBytes) == 0);
}

}  // namespace

int find_or_create_variable(EvaluationState& state, std::string_view name) {
  return find_or_create_variable(state, name, name_head(name));
}

int find_variable(const VariableStore& store, std::string_view name, std::uint64_t head) noexcept {
  const auto& slots = store.slots;
  for (std::size_t i = 0; i < kVariableCapacity; ++i) {
    if (has_name(slots[i], name, head)) return static_cast<int>(i);
  }
  return -1;
}

int find_or_create_variable(EvaluationState& state, std::string_view name, std::uint64_t head) {
  if (const int found = find_variable(state.variables, name, head); found >= 0) return found;
  if (store_is_full(state.variables)) raise_error(state, ErrorCode::too_many_variables);
  auto& slots = state.variables.slots;
  std::size_t i = 0;
  while (slots[i].name != nullptr) ++i;
  slots[i].value = Value::of_integer(0);
  char* copy = new (std::nothrow) char[name.size() + 1];
  if (copy == nullptr) raise_error(state, ErrorCode::memory_overflow);
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  slots[i].name = copy;
  slots[i].length = name.size();
  slots[i].head = head;
  return static_cast<int>(i);
}

}  // namespace vorma
