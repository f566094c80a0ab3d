#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vorma::cli {
namespace {

void write(std::string_view s, std::FILE* stream = stdout) {
  std::fwrite(s.data(), 1, s.size(), stream);
}

void write_padded(std::string_view s, std::size_t width, bool right_aligned) {
  const std::string padding(s.size() < width ? width - s.size() : 0, ' ');
  if (right_aligned) write(padding);
  write(s);
  if (!right_aligned) write(padding);
}

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::integer: return "integer";
    case Kind::real: return "real";
    case Kind::failed: break;
  }
  return "failed";
}

// The value as a client of Expres sees it: a double, 0 for a failed text.
double expres_value(Value v) {
  switch (v.kind) {
    case Kind::integer: return static_cast<double>(v.integer);
    case Kind::real: return v.real;
    case Kind::failed: break;
  }
  return 0.0;
}

// The length of the valid UTF-8 sequence of two to four bytes that text starts with; 0 where
// it starts with none. Valid means the shortest form of a character up to U+10FFFF that is no
// surrogate: the second byte's range depends on the lead byte.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                                                            : 0;
  if (length == 0 || text.size() < length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  return length;
}

// Characters, not bytes, so that a UTF-8 text counts as the window counts it: in UTF-16
// units, where a character beyond U+FFFF, a sequence of four bytes, takes two. Any other byte
// counts as one.
std::size_t character_count(std::string_view text) {
  std::size_t n = 0;
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    n += length == 4 ? 2 : 1;
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return n;
}

// Integers (counts, error codes, integer values), through std::to_chars like every other number
// vorma prints.
template <typename Integer>
std::string decimal(Integer n) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, result.ptr);
}

bool failed(const EvalResult& r) { return r.value.kind == Kind::failed; }

void write_row(std::string_view text, double value, bool numeric) {
  write_padded(decimal(character_count(text)), 6, true);
  write("  ");
  write_padded(format_number(value), 22, false);
  write("  ");
  write(numeric ? "True\n" : "False\n");
}

// One row of the window: the value pass, then the verdict pass, of the same text.
bool run_row(std::string_view text) {
  const EvalResult value_pass = evaluate_text(text.data());
  const EvalResult verdict_pass = evaluate_text(text.data());
  write_row(text, expres_value(value_pass.value), !failed(verdict_pass));
  // One report per text: the first pass that failed (usually both fail alike).
  if (failed(value_pass)) {
    print_error_report(value_pass, text);
  } else if (failed(verdict_pass)) {
    print_error_report(verdict_pass, text);
  }
  return !failed(value_pass) && !failed(verdict_pass);
}

// How one character of the text shows in the report: a tab as itself, other control
// characters as C escapes (so that a carriage return cannot overwrite the line; U+0080 to
// U+009F as \u0080 to \u009f), a valid UTF-8 sequence as itself, and any other byte above
// 0x7F as \xHH.
struct ShownCharacter {
  std::size_t bytes;    // how many bytes of the text it covers
  std::string shown;    // what the echoed text shows for them
  std::size_t columns;  // how wide that is on a terminal (a tab counts as 1)
};

ShownCharacter shown_character(std::string_view text) {
  const auto c = static_cast<unsigned char>(text[0]);
  switch (c) {
    case '\r': return {1, "\\r", 2};
    case '\n': return {1, "\\n", 2};
    case '\v': return {1, "\\v", 2};
    case '\f': return {1, "\\f", 2};
    default: break;
  }
  if (c == '\t' || (c >= 0x20 && c < 0x7F)) return {1, std::string(1, text[0]), 1};
  constexpr char kHex[] = "0123456789abcdef";
  if (const std::size_t length = utf8_sequence_length(text); length != 0) {
    const auto second = static_cast<unsigned char>(text[1]);
    if (c == 0xC2 && second < 0xA0)
      return {2, {'\\', 'u', '0', '0', kHex[second >> 4], kHex[second & 0xF]}, 6};
    return {length, std::string(text.substr(0, length)), 1};
  }
  return {1, {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]}, 4};
}

// The report: the headline, then the text and a caret under the character that holds the
// byte at offset (past the end when offset is the text's length).
void print_report(std::string report, std::string_view text, std::size_t offset) {
  std::fflush(stdout);  // keeps the report after the lines before it when both go to one place
  report += "\n  ";
  std::string carets = "  ";
  for (std::size_t i = 0; i < text.size();) {
    const ShownCharacter shown = shown_character(text.substr(i));
    report += shown.shown;
    // A tab stays a tab under the text, so that the terminal takes both to the same column.
    if (i + shown.bytes <= offset)
      carets += shown.shown == "\t" ? std::string("\t") : std::string(shown.columns, ' ');
    i += shown.bytes;
  }
  report += "\n";
  report += carets;
  report += "^\n";
  write(report, stderr);
}

// The library reads a text up to its first NUL byte, so a text that holds one cannot reach it
// whole. It fails unevaluated: the line a failure shows, and a report with the caret under
// the NUL.
bool reject_text_with_nul(Mode mode, std::string_view text, std::size_t nul) {
  if (mode == Mode::check) write("False\n");
  if (mode == Mode::rows) write_row(text, 0.0, false);
  print_report("vorma: a text cannot hold a NUL byte", text, nul);
  return false;
}

}  // namespace

std::string format_number(double x) {
  if (std::isnan(x)) return "nan";
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

std::string format_value(Value v) {
  return v.kind == Kind::integer ? decimal(v.integer) : format_number(v.real);
}

void print_rows_header() { write("length  value                   numeric\n"); }

bool run_text(Mode mode, std::string_view text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return reject_text_with_nul(mode, text, nul);
  if (mode == Mode::rows) return run_row(text);
  const EvalResult r = evaluate_text(text.data());
  if (mode == Mode::check) {
    write(failed(r) ? "False\n" : "True\n");
  } else if (!failed(r)) {
    write(format_value(r.value));
    if (mode == Mode::kind) {
      write(" ");
      write(kind_name(r.value.kind));
    }
    write("\n");
  }
  if (failed(r)) print_error_report(r, text);
  return !failed(r);
}

void print_error_report(const EvalResult& result, std::string_view text) {
  const int code = result.value.integer;
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on chained operator+.
  std::string report = "vorma: error ";
  report += decimal(code);
  report += ": ";
  report += error_text(code);
  print_report(std::move(report), text, result.error_offset);
}

void print_variables() {
  const VariableStore store = variables_snapshot();
  std::size_t width = 4;
  std::size_t used = 0;
  for (std::size_t i = 0; i < kVariableCapacity && store.slots[i].name != nullptr; ++i) {
    width = std::max(width, store.slots[i].length);
    ++used;
  }
  write_padded("name", width, false);
  write("  kind     value\n");
  for (std::size_t i = 0; i < used; ++i) {
    const VariableSlot& slot = store.slots[i];
    write_padded(std::string_view(slot.name, slot.length), width, false);
    write("  ");
    write_padded(kind_name(slot.value.kind), 7, false);
    write("  ");
    write(format_value(slot.value));
    write("\n");
  }
  write("(");
  write(decimal(kVariableCapacity - used));
  write(" of ");
  write(decimal(kVariableCapacity));
  write(" slots free)\n");
}

bool output_failed() { return std::fflush(stdout) != 0 || std::ferror(stdout) != 0; }

void print_read_error(int error) {
  std::string message = "vorma: cannot read standard input: ";
  message += std::strerror(error);
  message += "\n";
  write(message, stderr);
}

}  // namespace vorma::cli
