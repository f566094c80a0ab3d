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

// Handlers of one string; they change it in place and return it.
using CaseHandler = char* (*)(char*);
// Handlers of a string and a count from 0 to 64; they write `result`, a buffer of
// kStringBufferSize bytes.
using CountHandler = char* (*)(char* result, const char*, std::size_t);

struct CaseFunctionRow {
  std::string_view name;
  CaseHandler handler;
};
struct CountFunctionRow {
  std::string_view name;
  CountHandler handler;
};

inline constexpr std::int32_t kMaxCount = 64;

char* upper_case(char* s) {
  for (char* p = s; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return s;
}

char* lower_case(char* s) {
  for (char* p = s; *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  return s;
}

// Zeroes the result buffer, all of it, and puts text into it; the caller has checked that it
// fits.
char* write_result(char* result, const char* text, std::size_t length) {
  std::memset(result, 0, kStringBufferSize);
  std::memcpy(result, text, length);
  return result;
}

// first and then second in result, or null where that would not fit: a result that would not
// fit is an error, never a silently shortened name. The second text may itself be the result
// buffer, so it is copied aside first.
char* join(char* result, const char* first, const char* second) {
  char aside[kStringBufferSize];
  std::strcpy(aside, second);
  const std::size_t first_length = std::strlen(first);
  const std::size_t second_length = std::strlen(aside);
  if (first_length + second_length >= kStringBufferSize) return nullptr;
  write_result(result, first, first_length);
  std::memcpy(result + first_length, aside, second_length);
  return result;
}

// The last count characters of s.
char* right_part(char* result, const char* s, std::size_t count) {
  const std::size_t length = std::strlen(s);
  const std::size_t kept = std::min(count, length);
  return write_result(result, s + (length - kept), kept);
}

// The first count characters of s.
char* left_part(char* result, const char* s, std::size_t count) {
  return write_result(result, s, std::min(count, std::strlen(s)));
}

// count copies of the first character of s (none when s is empty).
char* repeated(char* result, const char* s, std::size_t count) {
  write_result(result, "", 0);
  std::memset(result, s[0], count);
  return result;
}

// Row indexes are token values: keep the order of each table.
constexpr std::array<CaseFunctionRow, 2> kCaseFunctions{
    {{"ucase", upper_case}, {"lcase", lower_case}}};
struct NameRow {
  std::string_view name;
};
constexpr std::array<NameRow, 1> kLengthFunctions{{{"len"}}};
constexpr std::array<NameRow, 1> kJoinFunctions{{{"cat"}}};
constexpr std::array<CountFunctionRow, 3> kCountFunctions{
    {{"ltrim", right_part}, {"rtrim", left_part}, {"string", repeated}}};

// Every string function's name with its kind and row, the tables in the order in which they
// are searched: case, length, join, count.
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

char* parse_string_argument(EvaluationState& state);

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
    return kind == TokenKind::case_function
               ? kCaseFunctions[static_cast<std::size_t>(row)].handler(first)
               : first;
  }
  char first_copy[kStringBufferSize];
  std::strcpy(first_copy, first);
  expect(state, ',', ErrorCode::function_parenthesis_expected);
  consume_token(state.scanner);
  if (kind == TokenKind::join_function) {
    char* second = parse_string_argument(state);
    consume_token(state.scanner);
    expect(state, ')', ErrorCode::function_parenthesis_expected);
    char* joined = join(state.strings.result, first_copy, second);
    if (joined == nullptr) raise_error(state, ErrorCode::buffer_overflow);
    return joined;
  }
  const Value count = parse_comma(state);
  if (count.kind != Kind::integer || count.integer < 0 || count.integer > kMaxCount)
    raise_error(state, ErrorCode::function_parenthesis_expected);
  expect(state, ')', ErrorCode::function_parenthesis_expected);
  return kCountFunctions[static_cast<std::size_t>(row)].handler(
      state.strings.result, first_copy, static_cast<std::size_t>(count.integer));
}

// A nested case, join or count call gives its text; any other token (len included) gives
// token_text unconsumed: the spelling of the last identifier or number scanned.
char* parse_string_argument(EvaluationState& state) {
  const TokenKind kind = peek_token(state);
  if (kind != TokenKind::case_function && kind != TokenKind::join_function &&
      kind != TokenKind::count_function)
    return state.scanner.token_text;
  enter_level(state);
  char* text = parse_call_text(state, kind);
  leave_level(state);
  return text;
}

bool read_call_quickly(const VariableStore& variables, const char*& p, StringFunctionMatch f,
                       int room, char* text);

// A string argument as parse_string_argument takes it, into text: the spelling of a name or a
// number, or the text of a nested call. False where the argument is anything else, or scanning
// it would do more than read it (a new name is stored), or a nested call needs more than room
// levels.
bool read_argument_quickly(const VariableStore& variables, const char*& p, int room, char* text) {
  p = skip_blanks(p);
  const char* start = p;
  const CharClass k = class_of(*p);
  if (k == CharClass::digit || k == CharClass::dot) {
    const char* end = read_number(p).end;
    if (end - start > kQuickTokenLength) return false;
    copy_spelling(start, end, text);
    p = end;
    return true;
  }
  if (k != CharClass::letter) return false;
  std::uint64_t head = 0;
  const char* end = read_name(p, head);
  if (end - start > kQuickTokenLength) return false;
  const std::string_view name(start, static_cast<std::size_t>(end - start));
  if (find_numeric_function(name, head) < 0) {
    const StringFunctionMatch f = find_string_function(name, head);
    if (f.row >= 0 && f.kind != TokenKind::length_function) {
      p = end;
      return read_call_quickly(variables, p, f, room, text);
    }
    if (f.row < 0 && find_variable(variables, name, head) < 0) return false;
  }
  copy_spelling(start, end, text);
  p = end;
  return true;
}

// Whether c is the next character that is not a blank; p is moved past it.
bool take(const char*& p, char c) {
  p = skip_blanks(p);
  if (*p != c) return false;
  ++p;
  return true;
}

// The call of f, whose name ends at p, as parse_call_text makes it, into text; the call itself
// is one of the room levels. False wherever the full pass would fail, and where
// read_argument_quickly leaves an argument to it.
bool read_call_quickly(const VariableStore& variables, const char*& p, StringFunctionMatch f,
                       int room, char* text) {
  if (--room < 0 || !take(p, '(') || !read_argument_quickly(variables, p, room, text)) return false;
  const auto row = static_cast<std::size_t>(f.row);
  if (f.kind == TokenKind::case_function || f.kind == TokenKind::length_function) {
    if (!take(p, ')')) return false;
    if (f.kind == TokenKind::case_function) kCaseFunctions[row].handler(text);
    return true;
  }
  if (!take(p, ',')) return false;
  char result[kStringBufferSize];
  if (f.kind == TokenKind::join_function) {
    char second[kStringBufferSize];
    if (!read_argument_quickly(variables, p, room, second) || !take(p, ')') ||
        join(result, text, second) == nullptr)
      return false;
  } else {  // the count, taken here when it is an integer literal alone
    p = skip_blanks(p);
    if (!is_digit(*p)) return false;
    const NumberReading count = read_number(p);
    if (count.end - p > kQuickTokenLength || count.value.kind != Kind::integer ||
        count.value.integer > kMaxCount)
      return false;
    p = count.end;
    if (!take(p, ')')) return false;
    kCountFunctions[row].handler(result, text, static_cast<std::size_t>(count.value.integer));
  }
  std::memcpy(text, result, kStringBufferSize);
  return true;
}

}  // namespace

bool read_string_call_quickly(const VariableStore& variables, const char*& p, StringFunctionMatch f,
                              int room, char (&text)[kStringBufferSize]) noexcept {
  return read_call_quickly(variables, p, f, std::min(room, kQuickStringNesting), text);
}

StringFunctionMatch find_string_function(std::string_view name, std::uint64_t head) noexcept {
  static constexpr NameIndex index = make_name_index(kStringFunctions);
  const int entry = lookup_name(index, head, name.size());
  if (entry < 0) return {TokenKind::count_function, -1};
  const StringFunctionName& f = kStringFunctions[static_cast<std::size_t>(entry)];
  return {f.kind, f.row};
}

Value parse_string_call(EvaluationState& state, TokenKind kind) {
  enter_level(state);
  const char* text = parse_call_text(state, kind);
  const Value v = kind == TokenKind::length_function
                      ? Value::of_integer(static_cast<std::int32_t>(std::strlen(text)))
                      : get_variable(state.variables, find_or_create_variable(state, text));
  consume_token(state.scanner);
  leave_level(state);
  return v;
}

}  // namespace vorma
