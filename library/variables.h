// The variable store: eight named slots that live as long as the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "scanner.h"
#include "value.h"

namespace vorma {

struct EvaluationState;

inline constexpr std::size_t kVariableCapacity = 8;

// The head of a free slot: no name has it, as every name is ASCII (the spellings of names and
// numbers, and what the string functions make of them) and none has a byte 0xFF.
inline constexpr std::uint64_t kFreeHead = ~std::uint64_t{0};

struct VariableSlot {
  const char* name = nullptr;      // null marks a free slot; new names are heap copies, kept until
                                   // the process ends (only reset_state frees them)
  std::size_t length = 0;          // bytes of name before its terminator
  std::uint64_t head = kFreeHead;  // name_head of name
  Value value = Value::of_integer(0);  // until something is assigned
};

// The slot of each name is remembered in a bucket picked by its head, so that a name is
// usually found with one probe; a bucket keeps the name stored last among those it gets, of the
// names made of letters and digits only.
inline constexpr int kVariableBucketBits = 6;
inline constexpr std::size_t kVariableBuckets = std::size_t{1} << kVariableBucketBits;
constexpr std::size_t variable_bucket(std::uint64_t head) noexcept {
  return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15u) >> (64 - kVariableBucketBits));
}

using VariableSlots = std::array<VariableSlot, kVariableCapacity + 1>;
using VariableBuckets = std::array<std::int8_t, kVariableBuckets>;

// The named slots and a terminating free slot; every free slot already holds the template of
// a new one (no name, integer 0).
inline constexpr VariableSlots kPredefinedSlots{{
    {"pi", 2, name_head("pi"), Value::of_real(3.141592653589793)},
    {"PI", 2, name_head("PI"), Value::of_real(3.141592653589793)},
    {"Pi", 2, name_head("Pi"), Value::of_real(3.141592653589793)},
    {"e", 1, name_head("e"), Value::of_real(2.718281828459045)},
}};

// -1 in a bucket that no name has reached.
inline constexpr VariableBuckets kPredefinedBuckets = [] {
  VariableBuckets buckets{};
  buckets.fill(-1);
  for (std::size_t i = 0; i < kVariableCapacity; ++i) {
    if (kPredefinedSlots[i].name != nullptr)
      buckets[variable_bucket(kPredefinedSlots[i].head)] = static_cast<std::int8_t>(i);
  }
  return buckets;
}();

struct VariableStore {
  VariableSlots slots = kPredefinedSlots;
  VariableBuckets buckets = kPredefinedBuckets;
  // Whether a string function has stored a variable under a built-in function's name (cat(s,
  // in) stores "sin"). A text never reaches it by that name, which is read as the function's.
  bool holds_function_name = false;
};

// Whether every slot has a name, so that a new one has no room.
inline bool store_is_full(const VariableStore& store) noexcept {
  return store.slots[kVariableCapacity - 1].name != nullptr;
}

// A name holds no NUL, so a name shorter than a head is the only one with its head; longer
// ones compare their lengths and the rest byte for byte. A free slot's head matches no name.
inline bool has_name(const VariableSlot& slot, std::string_view name, std::uint64_t head) noexcept {
  if (slot.head != head) return false;
  return name.size() < kHeadBytes || (slot.length == name.size() &&
                                      std::memcmp(slot.name + kHeadBytes, name.data() + kHeadBytes,
                                                  name.size() - kHeadBytes) == 0);
}

// The slot of the name whose name_head is head, or -1 when there is none.
inline int find_variable(const VariableStore& store, std::string_view name,
                         std::uint64_t head) noexcept {
  const auto& slots = store.slots;
  if (const int hinted = store.buckets[variable_bucket(head)];
      hinted >= 0 && has_name(slots[static_cast<std::size_t>(hinted)], name, head))
    return hinted;
  for (std::size_t i = 0; i < kVariableCapacity; ++i) {
    if (has_name(slots[i], name, head)) return static_cast<int>(i);
  }
  return -1;
}

// The end of the name whose first kHeadBytes characters, with name_head head, end at p, and
// which goes on: where the variable that head hints at has a long name and the text spells it
// out, two bulk library passes confirm it (the text holds that many bytes, and they are the
// variable's), in about a third of the instructions of telling its characters apart one by one
// for a tail of 80 characters.
const char* skip_variable_name(const VariableStore& store, const char* p,
                               std::uint64_t head) noexcept;

// read_name, for a name that is most likely a variable.
inline const char* read_variable_name(const VariableStore& store, const char* p,
                                      std::uint64_t& head) noexcept {
  return read_name(p, head, [&store](const char* tail, std::uint64_t h) noexcept {
    return skip_variable_name(store, tail, h);
  });
}

// The slot of name, created with integer 0 when it is new.
// Raises "too many variables" when all slots are taken, "memory overflow" when the
// name cannot be copied.
int find_or_create_variable(EvaluationState& state, std::string_view name);
// The same, for a name whose name_head the caller already has.
int find_or_create_variable(EvaluationState& state, std::string_view name, std::uint64_t head);

inline void set_variable(VariableStore& store, int index, Value v) noexcept {
  store.slots[static_cast<std::size_t>(index)].value = v;
}

inline Value get_variable(const VariableStore& store, int index) noexcept {
  return store.slots[static_cast<std::size_t>(index)].value;
}

}  // namespace vorma
