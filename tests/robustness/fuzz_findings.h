// Inputs that the fuzzer (fuzz/) found, kept as tables that the normal suite replays. Each
// table is one input: its rows are the texts between the input's NUL separators, evaluated in
// order from a freshly loaded library, with what each must give.
//
// To add one: run the fuzzer's artifact with VORMA_FUZZ_PRINT=1 (see fuzz/run.sh), which
// prints the rows as the library evaluates them, check every row by hand, and paste them here.
#pragma once

#include "cases.h"

namespace fuzz_findings {

using cases::failed;
using cases::integer;
using cases::real;

// Found by the differential run (fuzz/run.sh with FUZZ_REFERENCE) as 'catca2^31w' on a full
// store: "^" is applied as soon as its right operand has been read, before the token after
// it is scanned. So '0^2 nosuch' fails with 10 without creating 'nosuch', and on a full store
// '0^2 zz' is still 10, not the 13 that reading 'zz' would raise; a name too long after it
// is never read either.
inline constexpr cases::Case kPowerBeforeNextToken[] = {
    {"0^2 nosuch", failed, 10},
    {"a1", integer, 0},
    {"a2", integer, 0},
    {"a3", integer, 0},
    {"a4", integer, 0},  // the fourth new name: 'nosuch' took no slot
    {"zz", failed, 13},
    {"a1^31w", failed, 10},  // as found: 'catca2^31w', with 'catca2' at 0 and the store full
    {"0^2 zz", failed, 10},
    {"(0)^2 zz", failed, 10},
    {"abs(0)^2 zz", failed, 10},
    {"0^2 "
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
     failed, 10},
    {"2^2 zz", failed, 13},  // no error in "^": the next name is read and refused
    {"1/0 zz", failed, 13},  // "/" waits for the token after its operand, as "*" and "%" do
};

// Written by hand next to the findings: a 128th letter, or a number of 127 digits that the text
// goes on after, fails with 15 after the token text has been filled to its last byte; a string call
// that then takes a one-character argument must see the spelling of its own name, never the
// overfilled buffer.
inline constexpr cases::Case kOverfilledTokenText[] = {
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     failed, 15},
    {"len(+)", integer, 3},
    {"111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111"
     "1111111111111111111111111111111111+",
     failed, 15},
    {"len(+)", integer, 3},
    {"cat(+, +)", integer, 0},  // the name "catcat"
    {"catcat", integer, 0},
};

// Found as 'ucase(ltrim(12345, 0))' twice in one input: a string function can produce the empty
// name, whose head, 0, was then also a free slot's, so a search that stopped at the first zero
// head lost every name stored after it and created them again.
inline constexpr cases::Case kEmptyName[] = {
    {"ucase(ltrim(12345, 0))", integer, 0},  // creates the variable with the empty name
    {"zz = 5", integer, 5},
    {"zz", integer, 5},
    {"cat(ltrim(12345, 0), zz)", integer, 5},
    {"ucase(ltrim(12345, 0))", integer, 0},
    {"a1", integer, 0},
    {"a2", integer, 0},
    {"a3", failed, 13},  // the store is full: "" and zz were each stored once
};

// Found by the fuzzer with 'cat(s,in)' in its dictionary, in a longer input: a failing text
// still stores the names it has read, here "sin", made by cat. The quick pass read that
// variable ahead as a call's first argument, where the text's "sin" is the function, and failed
// with 5 at the end instead of with 3 after the name.
inline constexpr cases::Case kFunctionNamedVariable[] = {
    {"log10(cat(s,in)1", failed, 4},
    {"2.5, sin(sin(sin+", failed, 3},
    {"sin(sin)", failed, 3},
};

#define FINDINGS_TABLE(name, rows) \
  cases::Table { name, rows, sizeof(rows) / sizeof(rows[0]) }
inline constexpr cases::Table kTables[] = {
    FINDINGS_TABLE("power_before_next_token", kPowerBeforeNextToken),
    FINDINGS_TABLE("overfilled_token_text", kOverfilledTokenText),
    FINDINGS_TABLE("empty_name", kEmptyName),
    FINDINGS_TABLE("function_named_variable", kFunctionNamedVariable),
};
#undef FINDINGS_TABLE

}  // namespace fuzz_findings
