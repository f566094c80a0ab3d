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
// those two cost more than a short evaluation; so does changing the exception masks with
// fldcw, which some processors make slower than fnstenv and fldenv together. So there are two
// paths:
// - A host that masks every x87 exception keeps its control and status words in place of its
//   environment. Its flags stay raised through the call, where no code reads them; they cannot
//   trap. Afterwards, where the call raised no flag the host had not, the control word alone
//   goes back; where the host had none, fnclex gives back its status word; only otherwise is
//   the environment stored, patched and reloaded.
// - A host that unmasks any has its environment stored on entry, which also masks every
//   exception without waiting (so that nothing the host left pending can trap inside), and
//   reloaded on exit with the stack top and condition codes the call left, and the register
//   of its result, if it pushed one, marked in use (a reload tells only empty registers from
//   others; the processor reads their kind from their contents).
// Either way the host gets exactly what it called with: its control word, MXCSR and sticky
// flags, and the register stack and condition codes as the inner call left them.
//
// Frame of each guard (offsets from ebp):
//   -28  the host's x87 environment, 28 bytes (control word at +0, status word at +4, tags at
//        +8), of which a host that masks every exception has only its two words stored
//   -32  the host's MXCSR
//   -36  scratch for the working control word and MXCSR, and the status word after the call
//   -68  the x87 environment after the inner call, patched and reloaded

// Every x87 exception masked, 53-bit precision (the Windows default), round to nearest.
#define VORMA32_WORK_X87_CONTROL "0x027F"
// Every SSE exception masked, round to nearest, denormals kept.
#define VORMA32_WORK_MXCSR "0x1F80"
// The sticky bits of the x87 status word: the six exception flags, stack fault, error summary
// and busy. The rest, condition codes and the stack top, are the inner call's.
#define VORMA32_X87_STICKY "0x80FF"

// The assembly keeps its own layout: one instruction a line, the continuations aligned.
// clang-format off
// The status word at `at` becomes the one after the call (at -36) for the condition codes and
// the stack top, and the host's (at -24) for the sticky bits.
#define VORMA32_MERGE_STATUS(at)                                                             \
  "  movw -36(%ebp), %cx\n"                                                                 \
  "  andw $(0xFFFF ^ " VORMA32_X87_STICKY "), %cx\n"                                         \
  "  movw -24(%ebp), %dx\n"                                                                 \
  "  andw $" VORMA32_X87_STICKY ", %dx\n"                                                   \
  "  orw %dx, %cx\n"                                                                        \
  "  movw %cx, " at "(%ebp)\n"

// Jumps to label where the host's control word (at -28) unmasks any x87 exception: the one
// test that picks the path, on entry and again on exit.
#define VORMA32_IF_HOST_UNMASKS(label)                                                        \
  "  movzwl -28(%ebp), %ecx\n"                                                              \
  "  andl $0x3F, %ecx\n"                                                                    \
  "  cmpl $0x3F, %ecx\n"                                                                    \
  "  jne " label "\n"

#define VORMA32_GUARD(name)                                                                   \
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
  VORMA32_IF_HOST_UNMASKS("1f")                                                             \
  "  fnstsw -24(%ebp)\n"                                                                    \
  "  jmp 2f\n"                                                                              \
  "1:\n"                                                                                    \
  "  fnstenv -28(%ebp)\n"                                                                   \
  "2:\n"                                                                                    \
  "  stmxcsr -32(%ebp)\n"                                                                   \
  "  movl $" VORMA32_WORK_X87_CONTROL ", -36(%ebp)\n"                                       \
  "  fldcw -36(%ebp)\n"                                                                     \
  "  movl $" VORMA32_WORK_MXCSR ", -36(%ebp)\n"                                             \
  "  ldmxcsr -36(%ebp)\n"                                                                   \
  "  movl 8(%ebp), %eax\n"                                                                  \
  "  movl %eax, (%esp)\n"                                                                   \
  "  call _" #name "@4\n"                                                                   \
  /* The result is in st(0) or ax; only cx and dx are used from here on. */                  \
  "  fnstsw -36(%ebp)\n"                                                                    \
  VORMA32_IF_HOST_UNMASKS("6f")                                                             \
  /* A host that masks every exception: its sticky bits already there, or none, which */    \
  /* fnclex gives back, or else its own, through the environment. */                         \
  "  movw -36(%ebp), %cx\n"                                                                 \
  "  xorw -24(%ebp), %cx\n"                                                                 \
  "  testw $" VORMA32_X87_STICKY ", %cx\n"                                                  \
  "  jz 4f\n"                                                                               \
  "  testw $" VORMA32_X87_STICKY ", -24(%ebp)\n"                                            \
  "  jnz 3f\n"                                                                              \
  "  fnclex\n"                                                                              \
  "  jmp 4f\n"                                                                              \
  "3:\n"                                                                                    \
  "  fnstenv -68(%ebp)\n"                                                                   \
  "  movw -28(%ebp), %cx\n"                                                                 \
  "  movw %cx, -68(%ebp)\n"                                                                 \
  VORMA32_MERGE_STATUS("-64")                                                               \
  "  fldenv -68(%ebp)\n"                                                                    \
  "  jmp 5f\n"                                                                              \
  "4:\n"                                                                                    \
  "  fldcw -28(%ebp)\n"                                                                     \
  "5:\n"                                                                                    \
  "  ldmxcsr -32(%ebp)\n"                                                                   \
  "  leave\n"                                                                               \
  "  ret $4\n"                                                                              \
  /* A host that unmasks: its environment, with the register of a pushed result in use. */   \
  "6:\n"                                                                                    \
  "  movzwl -36(%ebp), %ecx\n"                                                              \
  "  shrl $11, %ecx\n"                                                                      \
  "  andl $7, %ecx\n"                                                                       \
  "  movzwl -24(%ebp), %edx\n"                                                              \
  "  shrl $11, %edx\n"                                                                      \
  "  andl $7, %edx\n"                                                                       \
  "  cmpl %ecx, %edx\n"                                                                     \
  "  je 7f\n"                                                                               \
  "  addl %ecx, %ecx\n"                                                                     \
  "  movl $3, %edx\n"                                                                       \
  "  shll %cl, %edx\n"                                                                      \
  "  notl %edx\n"                                                                           \
  "  andw %dx, -20(%ebp)\n"                                                                 \
  "7:\n"                                                                                    \
  VORMA32_MERGE_STATUS("-24")                                                               \
  "  fldenv -28(%ebp)\n"                                                                    \
  "  jmp 5b\n"

// clang-format on

// The guarded entry points that VORMA32.def exports; each calls the export of the same name
// in exports.cpp.
asm(VORMA32_GUARD(ExpresA) VORMA32_GUARD(ChkexprA) VORMA32_GUARD(Expres) VORMA32_GUARD(Chkexpr));
