#include "variables.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "exports.h"
#include "string_functions.h"

namespace vorma {

namespace {

// The two bulk passes take about 60 instructions together, the characters' own tests 3 a
// character: below this many characters after the head they would cost more than they save.
constexpr std::size_t kBulkTail = 24;

}  // namespace

const char* skip_variable_name(const VariableStore& store, const char* p,
                               std::uint64_t head) noexcept {
  if (const int hinted = store.buckets[variable_bucket(head)]; hinted >= 0) {
    const VariableSlot& slot = store.slots[static_cast<std::size_t>(hinted)];
    if (slot.head == head && slot.length >= kHeadBytes + kBulkTail) {
      const std::size_t tail = slot.length - kHeadBytes;
      // memchr stops at the text's terminator, and memcmp then reads only bytes before it.
      if (std::memchr(p, '\0', tail) == nullptr &&
          std::memcmp(p, slot.name + kHeadBytes, tail) == 0 && !is_name_character(p[tail]))
        return p + tail;
    }
  }
  return skip_name_characters(p);
}

int find_or_create_variable(EvaluationState& state, std::string_view name) {
  return find_or_create_variable(state, name, name_head(name));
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
  // A name that a string function made with other characters than letters and digits is found
  // by the search alone: skip_variable_name takes a hinted name's spelling as the text's.
  if (std::all_of(name.begin(), name.end(), is_name_character))
    state.variables.buckets[variable_bucket(head)] = static_cast<std::int8_t>(i);
  if (is_function_name(name, head)) state.variables.holds_function_name = true;
  return static_cast<int>(i);
}

}  // namespace vorma
