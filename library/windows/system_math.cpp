// sin, cos, exp, log and pow from the system's C runtime (msvcrt.dll) rather than from the
// MinGW-w64 static library. The static ones are x87 code that loses accuracy far from zero
// (fsin reduces large arguments with a 66-bit pi: hundreds of units in the last place at 5e5)
// and whose pow is off by up to ~150 units in the last place at double precision, so results
// would stray from those of other platforms. msvcrt's functions are within an ulp of them.
//
// The linker's --wrap (CMakeLists.txt) sends the library's calls to these, which call through
// msvcrt's import slots. Names are given as assembler labels, being the linker's own.
extern "C" {

using Unary = double (*)(double);
using Binary = double (*)(double, double);
extern const Unary msvcrt_sin asm("__imp__sin");
extern const Unary msvcrt_cos asm("__imp__cos");
extern const Unary msvcrt_exp asm("__imp__exp");
extern const Unary msvcrt_log asm("__imp__log");
extern const Binary msvcrt_pow asm("__imp__pow");

double system_sin(double x) asm("___wrap_sin");
double system_cos(double x) asm("___wrap_cos");
double system_exp(double x) asm("___wrap_exp");
double system_log(double x) asm("___wrap_log");
double system_pow(double x, double y) asm("___wrap_pow");

double system_sin(double x) { return msvcrt_sin(x); }
double system_cos(double x) { return msvcrt_cos(x); }
double system_exp(double x) { return msvcrt_exp(x); }
double system_log(double x) { return msvcrt_log(x); }
double system_pow(double x, double y) { return msvcrt_pow(x, y); }

}  // extern "C"
