// Texts and what they evaluate to, shared by every test client of the library (the Linux
// tests and the Windows client). Each table starts from a freshly loaded library and runs its
// rows in order, so a row may rely on the variables of the rows above it.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace cases {

enum Kind : int { failed = 0, real = 'd', integer = 'i' };

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kPi = 3.141592653589793;
// Rows whose value comes from the platform's mathematics library compare within this
// relative tolerance; every other row must match exactly (bit for bit, but for NaN payloads).
inline constexpr double kMath = 1e-13;

struct Case {
  const char* text;
  Kind kind;
  double expected;  // the value, or the error code when kind is failed
  double tolerance = 0.0;
};

struct Table {
  const char* name;
  const Case* rows;
  std::size_t size;
};

inline bool same_value(double expected, double actual, double tolerance) {
  if (std::isnan(expected)) return std::isnan(actual);
  if (tolerance == 0.0) return expected == actual && std::signbit(expected) == std::signbit(actual);
  if (std::isinf(expected)) return expected == actual;
  return std::fabs(expected - actual) <= tolerance * std::fmax(1.0, std::fabs(expected));
}

inline constexpr Case kNumbers[] = {
    {"0", integer, 0},
    {"180", integer, 180},
    {"181", real, 181},
    {"000180", integer, 180},
    {"0000000000000000180", integer, 180},  // too long for the short reader; the long one agrees
    {"-180", integer, -180},
    {"-181", real, -181},
    {"100/3", integer, 33},
    {"1000/3", real, 1000.0 / 3},
    {"100.0/3", real, 100.0 / 3},
    {"1e+5", real, 6},  // '1e', '+', '5'
    {"1e-5", real, 0.00001},
    {"1e--5", real, -4},  // '1e-', '-', '5': the exponent takes one sign
    {"1e-e", failed, 12},
    {"1E3", real, 1000},
    {"1e", real, 1},
    {".", real, 0},
    {".5", real, 0.5},
    {"1.", real, 1},
    {"1.e2", real, 100},
    {".e5", real, 0},
    {"0.1+0.2", real, 0.1 + 0.2},
    {"1.2.3", failed, 12},
    {"1e5e5", failed, 12},
    {"1e400", real, kInf},
    {"1e-400", real, 0},
    {"1e-310", real, 1e-310},
    {"2.2250738585072011e-308", real, 2.2250738585072011e-308},
    {"2147483648", real, 2147483648.0},
    {"99999999999999999999", real, 1e20},
    {"123456789012345678901234567890", real, 123456789012345678901234567890.0},
    {"0.30000000000000004", real, 0.30000000000000004},
    {"0.99999999999999999", real, 1.0},  // rounds up to a power of two
    // Around where a real stops being read with one division: tiny mantissas, many digits.
    {"0.0000000000000001", real, 0.0000000000000001},
    {"0.000000000000000001", real, 0.000000000000000001},
    {"0.00000000000000000001", real, 0.00000000000000000001},
    {"1234567890.12345678", real, 1234567890.12345678},
    {"1.1536660626977817", real, 1.1536660626977817},  // a mantissa above 2^53, not exact
    {"3e9", real, 3e9},
    // Beyond one exact multiplication or division: a mantissa above 2^53, a power of ten beyond
    // 10^22 either way, more digits than a mantissa holds, and values at or near halfway
    // between two doubles.
    {"123456789012345678", real, 123456789012345678.0},
    {"1.602176634e-19", real, 1.602176634e-19},
    {"6.62607015e-34", real, 6.62607015e-34},
    {"2.99792458e31", real, 2.99792458e31},
    {"3.14159265358979323846", real, 3.14159265358979323846},
    {"0.1234567890123456789", real, 0.1234567890123456789},
    {"0.000000000000000000001234567890123456789012", real,
     0.000000000000000000001234567890123456789012},
    {"0000000000000000000012345678901234567890123", real, 12345678901234567890123.0},
    {"1.7976931348623157e308", real, 1.7976931348623157e308},
    {"9007199254740993", real, 9007199254740992.0},  // halfway: the even one
    {"9007199254740995.000", real, 9007199254740996.0},
    {"9007199254740993.00000000000000000001", real, 9007199254740994.0},
    {"9007199254740992.99999999999999999999", real, 9007199254740992.0},
    // 1 + 2^-53 is 1.00000000000000011102230246251565404...: just below, just above.
    {"1.00000000000000011102230246251565", real, 1.0},
    {"1.00000000000000011102230246251566", real, 1.0000000000000002},
    {"2.2250738585072014e-308", real, 2.2250738585072014e-308},  // the smallest normal double
};

inline constexpr Case kOperators[] = {
    {"1+2*3", integer, 7},
    {"10-2-3", integer, 5},
    {"2*3%4", integer, 2},
    {"2^3^2", integer, 64},
    {"-2^2", failed, 10},
    {"2^-1", integer, 0},
    {"1^-1", integer, 0},  // every negative exponent gives 0, of a base 1 too
    {"2^0", integer, 1},
    {"2.0^-1", real, 0.5},
    {"0^2", failed, 10},
    {"0.0^2", failed, 11},
    {"0^2.0", failed, 11},               // the base is checked as the real it becomes
    {"2.5*0", real, 0.0},                // an integer 0 becomes +0.0
    {"2^24+1 + 0.5", real, 16777217.5},  // exactly, beyond a float's 24 bits
    {"2^30", integer, 1073741824},
    {"2^31", real, 2147483648.0},
    // The integer result ends where pow's double passes 2e9, not at 2^31.
    {"(180*180+111*111)^2", integer, 1999967841},  // 44721^2
    {"(180*180+111*111+1)^2", real, 2000057284.0},
    {"(7*179+6)^3", integer, 1995616979},  // 1259^3
    {"(7*179+7)^3", real, 2000376000.0},
    {"3^19", integer, 1162261467},
    {"3^20", real, 3486784401.0},
    {"7^11", integer, 1977326743},
    {"7^12", real, 13841287201.0},
    {"3^33", real, 5559060566555523.0},  // exact, the largest power of 3 below 2^53
    {"2^53", real, 9007199254740992.0},
    {"10^30", real, 1e30},
    {"1^(2^30)", integer, 1},   // no billion multiplications
    {"1^2000000000", real, 1},  // a literal above 180 is real
    {"2^0.5", real, 1.4142135623730951, kMath},
    {"4^0.5", real, 2, kMath},
    {"3/2", integer, 1},
    {"-3/2", integer, -1},
    {"3.0/2", real, 1.5},
    {"1.5*2", real, 3},
    {"7%-3", integer, 1},
    {"-7%3", integer, -1},
    {"7.5%2", real, 1.5},
    {"1/0", failed, 6},
    {"1.0/0", failed, 7},
    {"1%0", failed, 8},
    {"1.0%0", failed, 9},
    {"2^30*2", integer, -2147483648.0},
    {"2^30+2^30", integer, -2147483648.0},
    {"2^30*4", integer, 0},
    {"-(2^30*2)", integer, -2147483648.0},
    {"(2^30*2)/-1", integer, -2147483648.0},
    {"(2^30*2)%-1", integer, 0},
    {"1, 2", integer, 2},
    {"2.5, 3", real, 3},
    {"2, 3.5", real, 3.5},
    {"--1", integer, 1},
    {"-+-1", integer, 1},
    {"+1", integer, 1},
    {"-0.0", real, -0.0},
    {"\t1\n+\n2 ", integer, 3},
    {"((((((1+2)*3)-4)/5)+6)*7)", integer, 49},
    {"", failed, 5},
    {"   ", failed, 5},
    {"1 2", failed, 12},
    {"1)", failed, 12},
    {"(1", failed, 2},
    {"()", failed, 5},
    {"1+", failed, 5},
    {"*2", failed, 5},
    {"1 & 2", failed, 12},
    {"1 = 2", failed, 12},
    {"1\r", failed, 12},
    {"1\v", failed, 12},  // only space, tab and line feed are blanks
    {"_1", failed, 5},
    {"1 \xff", failed, 12},
    {"\xff", failed, 5},
    {"\x80+1", failed, 5},
};

inline constexpr Case kVariables[] = {
    {"pi", real, kPi},
    {"PI", real, kPi},
    {"Pi", real, kPi},
    {"e", real, 2.718281828459045},
    {"zz", integer, 0},
    {"zz+1", integer, 1},
    {"pi=3", integer, 3},
    {"pi", integer, 3},
    {"PI", real, kPi},
    {"x=2.0", real, 2},
    {"x/4", real, 0.5},
    {"x=2", integer, 2},
    {"x/4", integer, 0},
    {"x = (1.5, 2), x/4", real, 0.5},
    {"a = 1, 2", integer, 2},
    {"a", integer, 1},
    {"(a = 2) * 3", integer, 6},
    {"a", integer, 2},
    {"b = a = 3", integer, 3},
    {"a*b", integer, 9},
    {"c", failed, 13},
    {"c=1", failed, 13},
    {"zz", integer, 0},
    {"x=1.5, a=b=x", real, 1.5},
    {"a+b", real, 3},
    // An assignment is an operand, whose right side runs to the end of its additive
    // expression.
    {"2*a=3+1", integer, 8},
    {"a", integer, 4},
    {"-a=5", integer, -5},
    {"a", integer, 5},
    {"a == 1", failed, 5},
    {"a += 1", failed, 5},
};

// A failing text keeps what it assigned, and a name read only in a failing text still takes
// a slot.
inline constexpr Case kCarryOver[] = {
    {"q=5", integer, 5},
    {"q*2", integer, 10},
    {"q=7, 1/0", failed, 6},
    {"q", integer, 7},
    {"nosuch(1)", failed, 1},
    {"nosuch", integer, 0},
    {"y 1", failed, 12},
    {"1 w", failed, 12},
    {"y+w", integer, 0},
    {"fresh", failed, 13},
    {"1 fresh", failed, 13},  // the name is read, and refused, before the 12 is seen
    // A failing "^" is raised as soon as its operand is read; only a variable operand looks at
    // the token after it (for a "="), which here is a name the full store refuses.
    {"0^7 fresh", failed, 10},
    {"0^q fresh", failed, 13},
    {"0^(q) fresh", failed, 10},
};

// Names that share their first eight bytes, or differ only in length, are different names.
inline constexpr Case kLongNames[] = {
    {"abcdefghij=1", integer, 1},
    {"abcdefghik=2", integer, 2},
    {"abcdefghij", integer, 1},
    {"abcdefgh", integer, 0},
    {"abcdefghik+abcdefghij", integer, 3},
    {"cat(abcdefgh, ik)", integer, 2},  // builds "abcdefghik"
    {"cat(abcdefgh, ij)", failed, 13},
    {"abcdefghijk", failed, 13},
    {"rtrim(abcdefghik, 10)", integer, 2},
    {"abs", failed, 3},
    {"absx", failed, 13},
};

inline constexpr Case kNumericFunctions[] = {
    {"sin(1.5 * pi) + 2 ^ 3", real, 7, kMath},
    {"int(2.9)", integer, 2},
    {"int(-2.9)", integer, -2},
    {"fix(-2.9)", integer, -2},
    {"int(-0.5)", integer, 0},
    {"int(7)/2", integer, 3},
    {"int(3e9)", integer, -1294967296.0},
    {"int(1e19)", integer, 0},
    {"int(-1e19)", integer, 0},
    // Either side of 2^63, where the conversion through a 64-bit integer ends. Converting 2^63
    // itself would give 0 on x86 too, so only the sanitizer build sees a bound moved onto it.
    {"int(9223372036854774784.0)", integer, -1024},
    {"int(9223372036854775808.0)", integer, 0},
    {"int(sqrt(-1))", integer, 0},
    {"double(7)/2", real, 3.5},
    {"double(2.5)", real, 2.5},
    {"abs(-5)", integer, 5},
    {"abs(-5.5)", real, 5.5},
    {"abs(5)", integer, 5},
    {"abs(-(2^30*2))", integer, -2147483648.0},
    {"abs(-0.0)", real, -0.0},
    {"abs(sqrt(-1))", real, kNaN},
    {"ctg(pi/4)", real, 1, kMath},
    {"ctg(0)", real, kInf},
    {"ctg(-0.0)", real, -kInf},
    {"tan(1)", real, 1.5574077246549023, kMath},  // an integer argument made real
    {"sqrt3(27)", real, 3, kMath},
    {"sqrt3(-8)", real, kNaN},
    {"sqrt3(0)", real, 0},
    {"sqrt(16)", real, 4},
    {"sqrt(-1)", real, kNaN},
    {"ln(0)", real, -kInf},
    {"ln(-1)", real, kNaN},
    {"exp(1000)", real, kInf},
    {"asin(2)", real, kNaN},
    {"sin(1, 2)", real, 0.9092974268256817, kMath},
    {"cos(0)", real, 1},
    {"tan(0)", real, 0},
    {"lg(1000)", real, 3, kMath},
    {"log10(100)", real, 2, kMath},
    {"atg(1)*4", real, kPi, kMath},
    {"atn(1)*4", real, kPi, kMath},
    {"asin(1)*2", real, kPi, kMath},
    {"acos(1)", real, 0},
    {"exp(1)", real, 2.718281828459045, kMath},
    {"ln(e)", real, 1, kMath},
    {"sqrt(2)*sqrt(2) + abs(-5.5) - exp(1)", real, 2.0000000000000004 + 5.5 - 2.718281828459045,
     kMath},
    {"sqrt(-1)/sqrt(-1)", failed, 7},
    {"1%sqrt(-1)", failed, 9},
    // Only the right operand decides 7 and 9: a NaN or infinite left one gives a NaN.
    {"sqrt(-1)/2", real, kNaN},
    {"exp(1000)%2", real, kNaN},
    {"sqrt(-1)^2", failed, 11},
    {"exp(1000)^0", real, 1},
    {"sin 1", failed, 3},
    {"sin(1", failed, 4},
    {"sin()", failed, 5},
    {"sin(1))", failed, 12},
    {"sin=1", failed, 3},
    {"SIN(1)", failed, 1},
    {"SIN", integer, 0},
};

inline constexpr Case kStringNames[] = {
    {"ucase(pi)", real, kPi},         {"lcase(PI)", real, kPi},
    {"pi=2, ucase(Pi)", real, kPi},   {"lcase(Pi)", integer, 2},
    {"len(abc)", integer, 3},         {"abc", integer, 0},
    {"len(2.50)", integer, 4},        {"len(sin)", integer, 3},
    {"len(len)", integer, 3},         {"len()", failed, 4},
    {"len(+)", integer, 3},  // a one-character token leaves the last spelling, "len", in place
    {"ucase(cat(p, i))", real, kPi},  {"string(z, 65)", failed, 4},
    {"string(z, 2.0)", failed, 4},    {"string(z, -1)", failed, 4},
    {"string(z, 1.5, 3)", failed, 4},  // 1.5 makes the comma's value, 3, a real
    {"string(z, 0)", failed, 13},      // the empty name would be a fifth new variable
};

inline constexpr Case kStringResults[] = {
    {"x1=5, cat(x, 1)", integer, 5},        {"rtrim(abcdef, 2)", integer, 0},
    {"ab=3, rtrim(abcdef, 2)", integer, 3}, {"ltrim(abcdef, 2)", failed, 13},
    {"rtrim(abcdef, 2) + x1", integer, 8},
};

inline constexpr Case kStringCounts[] = {
    {"ltrim(abcdef, 2)", integer, 0},     {"ef=4, ltrim(abcdef, 2)", integer, 4},
    {"ltrim(abcdef, 99)", failed, 4},     {"string(z, 3)", integer, 0},
    {"zzz=1.5, string(z, 3)", real, 1.5}, {"rtrim(zzz, 3)", real, 1.5},
    {"ltrim(zzz, 64)", real, 1.5},        {"rtrim(abcdef, 0)", failed, 13},
};

inline constexpr Case kStringNesting[] = {
    {"q123=9, cat(q, cat(1, cat(2, 3)))", integer, 9},
    {"cat(q, 123)", integer, 9},
    {"len(cat(ab, cd))", integer, 4},
    {"ucase(q)", failed, 13},
    {"len(cat(ltrim(12345, 2), rtrim(678, 1)))", integer, 3},
    {"len(cat(cat(1, 2), cat(3, 4)))", integer, 4},
    {"len(cat(string(1, 64), string(2, 63)))", integer, 127},
    {"len(cat(string(1, 64), string(2, 64)))", failed, 15},
    {"cat(string(1, 64), string(2, 64)", failed, 4},  // the missing ")" is seen first
    {"len(string(7, 64))", integer, 64},
    {"len(ltrim(12345, 0))", integer, 0},
    {"len(string(ltrim(12345, 0), 3))", integer, 0},  // copies of no character are none
    {"len(rtrim(12345, 64))", integer, 5},
    {"len(ltrim(1.5e-3, 3))", integer, 3},
    {"len(rtrim(12345, 1, 2))", integer, 2},
    {"len(1, 2)", failed, 4},
    {"len(rtrim(12345, len(abc)))", failed, 13},
    {"len(ltrim(123, len(12)))", integer, 2},
    {"cat(1)", failed, 4},
    {"cat(1 2)", failed, 4},
    {"ltrim(1, 2.5)", failed, 4},
    {"ltrim 1", failed, 3},
    {"len", failed, 3},
    {"ucase(1", failed, 4},
    {"ucase=1", failed, 3},
    {"len(sin(1))", failed, 4},
    {"len(ucase)", failed, 3},  // within a string call, ucase is a call, where len is a word
    {"len(())", failed, 12},    // "(" is the argument's spelling, and ")" closes the call
};

// ucase and lcase change their argument in place, so the changed spelling reaches cat.
inline constexpr Case kStringInPlace[] = {
    {"cat(ucase(ab), cd)", integer, 0},
    {"ABcd=6, cat(ucase(ab), cd)", integer, 6},
    {"cat(ab, lcase(CD))", failed, 13},
    {"len(cat(ucase(ab), lcase(CD)))", integer, 4},
};

// The case of every letter, z and Z included, and copies of a name's first character.
inline constexpr Case kStringLetters[] = {
    {"Z=4, z=5, ucase(z)*10 + lcase(Z)", integer, 45},
    {"aaa=7, string(ab, 3)", integer, 7},
};

// A count above 64 fails even where the name it would make exists.
inline constexpr Case kStringCountBound[] = {
    {"z=1", integer, 1},
    {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz=2", integer, 2},  // 65
    {"string(z, 65)", failed, 4},
};

// A draw inside a call, in a text that the quick pass leaves to the full pass (for its new
// name): the full pass draws it once more, from where the text began.
inline constexpr Case kDrawsInACall[] = {
    {"rand(2*1), fresh", real, 0},
};

// A nested call's text cut down where it stands: the part kept is the right one.
inline constexpr Case kStringMoves[] = {
    {"cdef=2, ltrim(cat(ab, cdef), 4)", integer, 2},
    {"rtrim(cat(cd, efgh), 4)", integer, 2},
};

#define CASES_TABLE(name, rows) \
  Table { name, rows, sizeof(rows) / sizeof(rows[0]) }
inline constexpr Table kTables[] = {
    CASES_TABLE("numbers", kNumbers),
    CASES_TABLE("operators", kOperators),
    CASES_TABLE("variables", kVariables),
    CASES_TABLE("carry_over", kCarryOver),
    CASES_TABLE("long_names", kLongNames),
    CASES_TABLE("numeric_functions", kNumericFunctions),
    CASES_TABLE("string_names", kStringNames),
    CASES_TABLE("string_results", kStringResults),
    CASES_TABLE("string_counts", kStringCounts),
    CASES_TABLE("string_nesting", kStringNesting),
    CASES_TABLE("string_in_place", kStringInPlace),
    CASES_TABLE("string_moves", kStringMoves),
    CASES_TABLE("string_letters", kStringLetters),
    CASES_TABLE("string_count_bound", kStringCountBound),
    CASES_TABLE("draws_in_a_call", kDrawsInACall),
};
#undef CASES_TABLE

}  // namespace cases
