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
// The x87 status word can only be written whole through an environment (fnstenv, fldenv), and
// those two cost more than a short evaluation. So the guard goes through one only where the
// call raised x87 flags that the host had not, over flags the host had raised itself. Where the
// host had none, fnclex gives it back the same status word; where the call raised nothing new,
// there is nothing to do. Flags the host raised and masks stay raised through the call, where
// no code reads them; flags it left unmasked, which would trap at the next x87 instruction, are
// cleared first. Either way the host gets exactly what it called with: its control word, MXCSR
// and sticky flags, and the register stack, tags and condition codes as the inner call left
// them.
//
// Frame of each guard (offsets from ebp):
//   -28  the host's x87 control word (as in an environment, so that -24 is its status word)
//   -24  the host's x87 status word
//   -32  the host's MXCSR
//   -36  scratch for the working control word and MXCSR, and the status word after the call
//   -64  the x87 environment after the inner call, patched and reloaded

// Every x87 exception masked, 53-bit precision (the Windows default), round to nearest.
#define VORMA32_WORK_X87_CONTROL "0x027F"
// Every SSE exception masked, round to nearest, denormals kept.
#define VORMA32_WORK_MXCSR "0x1F80"
// The sticky bits of the x87 status word: the six exception flags, stack fault, error summary
// and busy. The rest, condition codes and the stack top, are the inner call's.
#define VORMA32_X87_STICKY "0x80FF"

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
  "  fnstcw -28(%ebp)\n"                                                                    \
  "  fnstsw -24(%ebp)\n"                                                                    \
  "  stmxcsr -32(%ebp)\n"                                                                   \
  /* An exception the host raised and unmasks is pending: it would trap on the fldcw. */    \
  /* fnclex, which does not wait, clears it first. */                                       \
  "  movzwl -28(%ebp), %ecx\n"                                                              \
  "  notl %ecx\n"                                                                           \
  "  andl $0x3F, %ecx\n"                                                                    \
  "  orl $0x8080, %ecx\n"                                                                   \
  "  testw %cx, -24(%ebp)\n"                                                                \
  "  jz 1f\n"                                                                               \
  "  fnclex\n"                                                                              \
  "1:\n"                                                                                    \
  "  movl $" VORMA32_WORK_X87_CONTROL ", -36(%ebp)\n"                                       \
  "  fldcw -36(%ebp)\n"                                                                     \
  "  movl $" VORMA32_WORK_MXCSR ", -36(%ebp)\n"                                             \
  "  ldmxcsr -36(%ebp)\n"                                                                   \
  "  movl 8(%ebp), %eax\n"                                                                  \
  "  movl %eax, (%esp)\n"                                                                   \
  "  call _" #name "@4\n"                                                                   \
  /* The result is in st(0) or ax. The sticky bits as the host had them: already there, */   \
  /* or none, which fnclex gives back, or else its own, through the environment. */          \
  "  fnstsw -36(%ebp)\n"                                                                    \
  "  movw -36(%ebp), %cx\n"                                                                 \
  "  xorw -24(%ebp), %cx\n"                                                                 \
  "  testw $" VORMA32_X87_STICKY ", %cx\n"                                                  \
  "  jz 3f\n"                                                                               \
  "  testw $" VORMA32_X87_STICKY ", -24(%ebp)\n"                                            \
  "  jnz 2f\n"                                                                              \
  "  fnclex\n"                                                                              \
  "  jmp 3f\n"                                                                              \
  /* The host's control word and sticky bits, keeping the register stack (top, tags) and */  \
  /* the condition codes as the inner call left them. */                                     \
  "2:\n"                                                                                    \
  "  fnstenv -64(%ebp)\n"                                                                   \
  "  movw -28(%ebp), %cx\n"                                                                 \
  "  movw %cx, -64(%ebp)\n"                                                                 \
  "  movw -60(%ebp), %cx\n"                                                                 \
  "  andw $0x7F00, %cx\n"                                                                   \
  "  movw -24(%ebp), %dx\n"                                                                 \
  "  andw $" VORMA32_X87_STICKY ", %dx\n"                                                   \
  "  orw %dx, %cx\n"                                                                        \
  "  movw %cx, -60(%ebp)\n"                                                                 \
  "  fldenv -64(%ebp)\n"                                                                    \
  "  jmp 4f\n"                                                                              \
  "3:\n"                                                                                    \
  "  fldcw -28(%ebp)\n"                                                                     \
  "4:\n"                                                                                    \
  "  ldmxcsr -32(%ebp)\n"                                                                   \
  "  leave\n"                                                                               \
  "  ret $4\n"

// The guarded entry points that VORMA32.def exports; each calls the export of the same name
// in exports.cpp.
asm(VORMA32_GUARD(ExpresA) VORMA32_GUARD(ChkexprA) VORMA32_GUARD(Expres) VORMA32_GUARD(Chkexpr));
