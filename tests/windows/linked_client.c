/* A C program that imports the four functions at load time through vorma32.h and the import
 * library, as a Windows program linked against VORMA32 does. */
#include <stdio.h>

#include "vorma32.h"

static int failures = 0;

static void expect(int ok, const char* what) {
  if (!ok) {
    ++failures;
    printf("FAIL %s\n", what);
  }
}

int main(void) {
  expect(ExpresA("1 + 2 * 3") == 7.0, "ExpresA('1 + 2 * 3') is 7");
  expect(Expres("100/3") == 33.0, "Expres('100/3') is 33");
  expect(ChkexprA("1 2") == -1, "ChkexprA('1 2') is -1");
  expect(Chkexpr("q=5") == 0, "Chkexpr('q=5') is 0");
  expect(Expres("q*2") == 10.0, "Expres('q*2') is 10 after Chkexpr('q=5')");
  printf("linked: %d failure(s)\n", failures);
  return failures == 0 ? 0 : 1;
}
