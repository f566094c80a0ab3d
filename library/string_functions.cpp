#include "string_functions.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "exports.h"
#include "numeric_functions.h"
#include "parser.h"
#include "variables.h"

namespace vorma {
namespace {

// Every handler writes its text into `out`, a buffer of kStringBufferSize bytes, ends it with a
// NUL and returns its length. Its string argument may be out itself.
// Handlers of one string, which keep its length.
using CaseHandler = std::size_t (*)(char* out, std::string_view);
// Handlers of a string and a count from 0 to 64.
using CountHandler = std::size_t (*)(char* out, std::string_view, std::size_t);

struct CaseFunctionRow {
  std::string_view name;
  CaseHandler handler;
};
struct CountFunctionRow {
  std::string_view name;
  CountHandler handler;
};

inline constexpr std::int32_t kMaxCount = 64;

// Whether v is a count that ltrim, rtrim and string take.
bool is_count(Value v) noexcept {
  return v.kind == Kind::integer && v.integer >= 0 && v.integer <= kMaxCount;
}

// s with each of its letters from kFirst to kLast moved by kShift: the case functions.
template <char kFirst, char kLast, int kShift>
std::size_t changed_case(char* out, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    out[i] = c >= kFirst && c <= kLast ? static_cast<char>(c + kShift) : c;
  }
  out[s.size()] = '\0';
  return s.size();
}

// The part of s of `length` bytes from `from` on.
std::size_t part(char* out, std::string_view s, std::size_t from, std::size_t length) {
  std::memmove(out, s.data() + from, length);
  out[length] = '\0';
  return length;
}

// The last count characters of s.
std::size_t right_part(char* out, std::string_view s, std::size_t count) {
  const std::size_t kept = std::min(count, s.size());
  return part(out, s, s.size() - kept, kept);
}

// The first count characters of s.
std::size_t left_part(char* out, std::string_view s, std::size_t count) {
  return part(out, s, 0, std::min(count, s.size()));
}

// count copies of the first character of s (none when s is empty).
std::size_t repeated(char* out, std::string_view s, std::size_t count) {
  if (s.empty()) count = 0;
  if (count > 0) std::memset(out, s[0], count);
  out[count] = '\0';
  return count;
}

// The length of a joined text that would not fit: a result that would not fit is an error,
// never a silently shortened name.
inline constexpr std::size_t kJoinTooLong = kStringBufferSize;

// first and then second in out, or kJoinTooLong where that would not fit. Either text, but not
// both, may be out itself: second is put in place before first.
std::size_t join(char* out, std::string_view first, std::string_view second) {
  const std::size_t length = first.size() + second.size();
  if (length >= kStringBufferSize) return kJoinTooLong;
  std::memmove(out + first.size(), second.data(), second.size());
  std::memmove(out, first.data(), first.size());
  out[length] = '\0';
  return length;
}

// The token value of a string-function name is its row in the table of its kind.
constexpr std::array<CaseFunctionRow, 2> kCaseFunctions{
    {{"ucase", changed_case<'a', 'z', 'A' - 'a'>}, {"lcase", changed_case<'A', 'Z', 'a' - 'A'>}}};
struct NameRow {
  std::string_view name;
};
constexpr std::array<NameRow, 1> kLengthFunctions{{{"len"}}};
constexpr std::array<NameRow, 1> kJoinFunctions{{{"cat"}}};
constexpr std::array<CountFunctionRow, 3> kCountFunctions{
    {{"ltrim", right_part}, {"rtrim", left_part}, {"string", repeated}}};

// Every string function's name with its kind and row, the tables in the order case, length,
// join, count.
struct StringFunctionName {
  std::string_view name;
  TokenKind kind;
  int row;
};

template <std::size_t N, typename Table>
constexpr void add_names(std::array<StringFunctionName, N>& names, std::size_t& next,
                         const Table& table, TokenKind kind) {
  for (std::size_t row = 0; row < table.size(); ++row)
    names[next++] = {table[row].name, kind, static_cast<int>(row)};
}

constexpr auto kStringFunctions = [] {
  std::array<StringFunctionName, kCaseFunctions.size() + kLengthFunctions.size() +
                                     kJoinFunctions.size() + kCountFunctions.size()>
      names{};
  std::size_t next = 0;
  add_names(names, next, kCaseFunctions, TokenKind::case_function);
  add_names(names, next, kLengthFunctions, TokenKind::length_function);
  add_names(names, next, kJoinFunctions, TokenKind::join_function);
  add_names(names, next, kCountFunctions, TokenKind::count_function);
  return names;
}();

// Whether a call of this kind, given as an argument, is a nested call whose text the argument
// is. len is not: as an argument, its name is a spelling like any other.
constexpr bool gives_text(TokenKind kind) noexcept {
  return kind == TokenKind::case_function || kind == TokenKind::join_function ||
         kind == TokenKind::count_function;
}

char* parse_string_argument(EvaluationState& state);

// An argument is a token's spelling or a call's result, and either fits a result buffer.
static_assert(kStringBufferSize >= kTokenTextSize);

// name "(" argument [ "," ( argument | count ) ] ")", with the name in the lookahead.
// Returns the handler's text (the argument itself for len) and leaves the ")" in the
// lookahead. Each join or count call keeps its own copy of its first argument, so that
// scanning the second cannot disturb it.
char* parse_call_text(EvaluationState& state, TokenKind kind) {
  const int row = state.scanner.token_value;
  consume_token(state.scanner);
  expect(state, '(', ErrorCode::left_parenthesis_expected);
  consume_token(state.scanner);
  char* first = parse_string_argument(state);
  consume_token(state.scanner);
  if (kind == TokenKind::case_function || kind == TokenKind::length_function) {
    expect(state, ')', ErrorCode::function_parenthesis_expected);
    if (kind == TokenKind::case_function)
      kCaseFunctions[static_cast<std::size_t>(row)].handler(first, first);
    return first;
  }
  char first_copy[kStringBufferSize];
  std::strcpy(first_copy, first);
  expect(state, ',', ErrorCode::function_parenthesis_expected);
  consume_token(state.scanner);
  if (kind == TokenKind::join_function) {
    char* second = parse_string_argument(state);
    consume_token(state.scanner);
    expect(state, ')', ErrorCode::function_parenthesis_expected);
    if (join(state.strings.result, first_copy, second) == kJoinTooLong)
      raise_error(state, ErrorCode::buffer_overflow);
    return state.strings.result;
  }
  const Value count = parse_comma(state);
  if (!is_count(count)) raise_error(state, ErrorCode::function_parenthesis_expected);
  expect(state, ')', ErrorCode::function_parenthesis_expected);
  kCountFunctions[static_cast<std::size_t>(row)].handler(state.strings.result, first_copy,
                                                         static_cast<std::size_t>(count.integer));
  return state.strings.result;
}

// A nested case, join or count call gives its text; any other token (len included) gives
// token_text unconsumed: the spelling of the last identifier or number scanned.
char* parse_string_argument(EvaluationState& state) {
  const TokenKind kind = peek_token(state);
  if (!gives_text(kind)) return state.scanner.token_text;
  enter_nesting(state);
  char* text = parse_call_text(state, kind);
  leave_nesting(state);
  return text;
}

QuickStringCall read_nested_call(const VariableStore& variables, const char* p,
                                 StringFunctionMatch f, int room, char* text);

// A string argument as parse_string_argument takes it: the spelling of a name or a number,
// where it stands in the text, or the text of a nested call, in buffer. False where the
// argument is anything else, or scanning it would do more than read it (a new name is stored),
// or a nested call needs more than room levels. Inlined, so that a plain argument costs no call
// of its own.
[[gnu::always_inline]] inline bool read_argument_quickly(const VariableStore& variables,
                                                         const char*& p, int room, char* buffer,
                                                         std::string_view& argument) {
  p = skip_blanks(p);
  const char* start = p;
  const CharClass k = class_of(*p);
  if (k == CharClass::digit || k == CharClass::dot) {
    p = read_number(p).end;
  } else if (k == CharClass::letter) {
    std::uint64_t head = 0;
    p = read_variable_name(variables, p, head);
    const std::string_view name(start, static_cast<std::size_t>(p - start));
    if (find_numeric_function(name, head) < 0) {
      const StringFunctionMatch f = find_string_function(name, head);
      if (f.row >= 0 && gives_text(f.kind)) {
        const QuickStringCall call = read_nested_call(variables, p, f, room, buffer);
        if (call.length < 0) return false;
        p = call.end;
        argument = std::string_view(buffer, static_cast<std::size_t>(call.length));
        return true;
      }
      if (f.row < 0 && find_variable(variables, name, head) < 0) return false;
    }
  } else {
    return false;
  }
  argument = std::string_view(start, static_cast<std::size_t>(p - start));
  return p - start <= kQuickTokenLength;
}

// Whether c is the next character that is not a blank; p is moved past it.
bool take(const char*& p, char c) {
  p = skip_blanks(p);
  if (*p != c) return false;
  ++p;
  return true;
}

// The call of f, whose name ends at p, as parse_call_text makes it: the length of its text,
// which goes to text (for len, the length of its argument, with text holding only what a call
// nested in the argument wrote there), and where it ends; undecided wherever the full pass
// would fail, and where read_argument_quickly leaves an argument to it. The call itself is one
// of the room levels.
[[gnu::always_inline]] inline QuickStringCall read_call(const VariableStore& variables,
                                                        const char* p, StringFunctionMatch f,
                                                        int room, char* text) {
  constexpr QuickStringCall kUndecided{-1, nullptr};
  std::string_view first;
  if (--room < 0 || !take(p, '(') || !read_argument_quickly(variables, p, room, text, first))
    return kUndecided;
  const auto row = static_cast<std::size_t>(f.row);
  if (f.kind == TokenKind::case_function || f.kind == TokenKind::length_function) {
    if (!take(p, ')')) return kUndecided;
    if (f.kind == TokenKind::length_function) return {static_cast<int>(first.size()), p};
    return {static_cast<int>(kCaseFunctions[row].handler(text, first)), p};
  }
  if (!take(p, ',')) return kUndecided;
  if (f.kind == TokenKind::join_function) {
    char buffer[kStringBufferSize];
    std::string_view second;
    if (!read_argument_quickly(variables, p, room, buffer, second) || !take(p, ')'))
      return kUndecided;
    const std::size_t length = join(text, first, second);
    if (length == kJoinTooLong) return kUndecided;
    return {static_cast<int>(length), p};
  }
  // The count, taken here when it is an integer literal alone.
  p = skip_blanks(p);
  if (!is_digit(*p)) return kUndecided;
  const NumberReading count = read_number(p);
  if (count.end - p > kQuickTokenLength || !is_count(count.value)) return kUndecided;
  p = count.end;
  if (!take(p, ')')) return kUndecided;
  return {static_cast<int>(kCountFunctions[row].handler(
              text, first, static_cast<std::size_t>(count.value.integer))),
          p};
}

// read_call out of line, for a call nested in another; the outermost call of a text has it
// inlined, so that it costs no call of its own.
QuickStringCall read_nested_call(const VariableStore& variables, const char* p,
                                 StringFunctionMatch f, int room, char* text) {
  return read_call(variables, p, f, room, text);
}

}  // namespace

QuickStringCall read_string_call_quickly(const VariableStore& variables, const char* p,
                                         StringFunctionMatch f, int room,
                                         char (&text)[kStringBufferSize]) noexcept {
  return read_call(variables, p, f, std::min(room, kQuickStringNesting), text);
}

StringFunctionMatch find_string_function(std::string_view name, std::uint64_t head) noexcept {
  static constexpr NameIndex index = make_name_index(kStringFunctions);
  const int entry = lookup_name(index, head, name.size());
  if (entry < 0) return {TokenKind::count_function, -1};
  const StringFunctionName& f = kStringFunctions[static_cast<std::size_t>(entry)];
  return {f.kind, f.row};
}

Value parse_string_call(EvaluationState& state, TokenKind kind) {
  enter_nesting(state);
  const char* text = parse_call_text(state, kind);
  const Value v = kind == TokenKind::length_function
                      ? Value::of_integer(static_cast<std::int32_t>(std::strlen(text)))
                      : get_variable(state.variables, find_or_create_variable(state, text));
  consume_token(state.scanner);
  leave_nesting(state);
  return v;
}

}  // namespace vorma
