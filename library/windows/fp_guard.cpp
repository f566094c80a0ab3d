// The floating-point guard around each export. Windows hosts call the library with whatever
// x87 control word and MXCSR they like (some unmask the invalid, zero-divide and overflow
// exceptions, some lower the x87 precision or change the rounding). The evaluator needs the
// IEEE defaults: every exception masked, round to nearest, no flush-to-zero; and the host
// must get its own state back, sticky flags included, after the call.
//
// The guard is a small piece of assembly because the double result leaves in st(0): it has to
// be loaded there while the exceptions are still masked (loading a denormal raises one), and
// the host's control word may only come back after that, with no compiler-generated code in
// between. The return register (st(0) or ax) is not touched after the inner call.
//
// Frame of each guard (offsets from ebp):
//   -28  the host's x87 environment, 28 bytes (control word at +0, status word at +4)
//   -32  the host's MXCSR
//   -36  scratch for the working control word and MXCSR
//   -64  the x87 environment after the inner call, patched and reloaded

// Every x87 exception masked, 53-bit precision (the Windows default), round to nearest.
#define VORMA32_WORK_X87_CONTROL "0x027F"
// Every SSE exception masked, round to nearest, denormals kept.
#define VORMA32_WORK_MXCSR "0x1F80"

#define VORMA32_GUARD(name) \
  ".text\n"                                                                                 \
  ".p2align 4\n"                                                                            \
  ".globl _vorma32_guarded_" #name "@4\n"                                                   \
  ".def _vorma32_guarded_" #name "@4; .scl 2; .type 32; .endef\n"                           \
  "_vorma32_guarded_" #name "@4:\n"                                                         \
  "  pushl %ebp\n"                                                                          \
  "  movl %esp, %ebp\n"                                                                     \
  "  subl $80, %esp\n"                                                                      \
  "  andl $-16, %esp\n"                                                                     \
  /* fnstenv also masks every x87 exception, so nothing below can trap. */                  \
  "  fnstenv -28(%ebp)\n"                                                                   \
  "  stmxcsr -32(%ebp)\n"                                                                   \
  "  movl $" VORMA32_WORK_X87_CONTROL ", -36(%ebp)\n"                                       \
  "  fldcw -36(%ebp)\n"                                                                     \
  "  fnclex\n"                                                                              \
  "  movl $" VORMA32_WORK_MXCSR ", -36(%ebp)\n"                                             \
  "  ldmxcsr -36(%ebp)\n"                                                                   \
  "  movl 8(%ebp), %eax\n"                                                                  \
  "  movl %eax, (%esp)\n"                                                                   \
  "  call _" #name "@4\n"                                                                   \
  /* The result is in st(0) or ax. Give back the host's control word and exception flags, */ \
  /* keeping the register stack (top, tags) as the inner call left it. */                   \
  "  fnstenv -64(%ebp)\n"                                                                   \
  "  movw -28(%ebp), %cx\n"                                                                 \
  "  movw %cx, -64(%ebp)\n"                                                                 \
  "  movw -60(%ebp), %cx\n"                                                                 \
  "  andw $0x7F00, %cx\n"                                                                   \
  "  movw -24(%ebp), %dx\n"                                                                 \
  "  andw $0x80FF, %dx\n"                                                                   \
  "  orw %dx, %cx\n"                                                                        \
  "  movw %cx, -60(%ebp)\n"                                                                 \
  "  fldenv -64(%ebp)\n"                                                                    \
  "  ldmxcsr -32(%ebp)\n"                                                                   \
  "  leave\n"                                                                               \
  "  ret $4\n"

// The guarded entry points that VORMA32.def exports; each calls the export of the same name
// in exports.cpp.
asm(VORMA32_GUARD(ExpresA) VORMA32_GUARD(ChkexprA) VORMA32_GUARD(Expres) VORMA32_GUARD(Chkexpr));
