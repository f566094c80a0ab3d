// How vorma shows a text's outcome: its value line, the row the VORMAPP window shows for
// it, the error report, and the variable listing; and how it tells of failed reads and writes.
#pragma once

#include <string>
#include <string_view>

#include "exports.h"

namespace vorma::cli {

// What a line of output shows for each text.
enum class Mode {
  value,  // the value
  kind,   // the value and its kind
  check,  // True or False, the verdict
  rows,   // length, value and verdict, evaluating the text twice as the window does
};

// Up to 15 significant digits, no trailing zeros, '.' in every locale; any NaN prints as nan.
std::string format_number(double x);
std::string format_value(Value v);

// Evaluates text as mode shows it: one line on standard output and, for a failure, the error
// report on standard error. False when it failed. The byte after the text must be a NUL; a
// NUL inside it fails the text, which the library would see cut short.
bool run_text(Mode mode, std::string_view text);

void print_rows_header();

// "vorma: error N: MESSAGE", then the text and a caret under the character that holds the byte
// where the error was found.
void print_error_report(const EvalResult& result, std::string_view text);

// Every variable in slot order: name, kind and value.
void print_variables();

// Flushes standard output; true when anything written to it so far could not be written.
bool output_failed();

// "vorma: cannot read standard input: REASON", for the errno of a failed read.
void print_read_error(int error);

}  // namespace vorma::cli
