/* Evaluates a few texts through the VORMA32 C interface.
 *
 * Build against an installed VORMA32:
 *   cc evaluate.c $(pkg-config --cflags --libs vorma32) -o evaluate
 * or, in CMake: find_package(VORMA32) and target_link_libraries(app PRIVATE VORMA32::VORMA32). */
#include <stdio.h>

#include <vorma32.h>

/* Expres gives 0.0 for a text that fails, so a 0.0 alone does not tell a failure from a
 * zero; Chkexpr does. Chkexpr evaluates the text again, so ask it only when needed. */
static void show(const char* text) {
  const double value = Expres(text);
  if (value == 0.0 && Chkexpr(text) != 0) {
    printf("%s -> fails\n", text);
  } else {
    /* A C program starts in the "C" locale, so the decimal point is '.'. */
    printf("%s -> %.15g\n", text, value);
  }
}

int main(void) {
  show("sin(1.5 * pi) + 2 ^ 3");
  show("rate = 0.25");
  show("100 * rate"); /* variables keep their values from one call to the next */
  show("100/3");      /* two integers: integer division */
  show("100.0/3");
  show("0");
  show("1/0");
  return Chkexpr("1/0") == -1 && Chkexpr("2*pi") == 0 ? 0 : 1;
}
