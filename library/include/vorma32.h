/* VORMA32: a small expression evaluator with a C interface.
 *
 * Each function takes a NUL-terminated 8-bit text and evaluates it in full.
 * Expres/ExpresA return the value (0.0 when the text fails); Chkexpr/ChkexprA
 * return 0 when the text has a numeric value and -1 when it fails. The twins
 * behave identically. Variables persist between calls for the life of the
 * process; calls from several threads are serialised by the library. */
#ifndef VORMA32_H
#define VORMA32_H

#include <stdint.h>

#if defined(_WIN32)
#define VORMA32_CALL __stdcall
#if defined(VORMA32_BUILDING)
/* The module-definition file exports the undecorated names and ordinals. */
#define VORMA32_API
#else
#define VORMA32_API __declspec(dllimport)
#endif
#else
#define VORMA32_CALL
#if defined(VORMA32_BUILDING)
#define VORMA32_API __attribute__((visibility("default")))
#else
#define VORMA32_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

VORMA32_API double VORMA32_CALL Expres(const char* text);
VORMA32_API double VORMA32_CALL ExpresA(const char* text);
VORMA32_API int16_t VORMA32_CALL Chkexpr(const char* text);
VORMA32_API int16_t VORMA32_CALL ChkexprA(const char* text);

#ifdef __cplusplus
}
#endif

#endif /* VORMA32_H */
