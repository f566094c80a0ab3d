"""Evaluates a few texts through the VORMA32 C interface, from Python with ctypes.

Run: python3 evaluate.py [PATH-TO-libVORMA32.so]
Without a path it loads libVORMA32.so.2 from the places the dynamic loader searches
(set LD_LIBRARY_PATH to PREFIX/lib for a library installed under PREFIX).
"""
import ctypes
import sys

library = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "libVORMA32.so.2")

# Declare every function before the first call: without it ctypes would assume an int result.
for name in ("Expres", "ExpresA"):
    getattr(library, name).argtypes = [ctypes.c_char_p]
    getattr(library, name).restype = ctypes.c_double
for name in ("Chkexpr", "ChkexprA"):
    getattr(library, name).argtypes = [ctypes.c_char_p]
    getattr(library, name).restype = ctypes.c_int16


def evaluate(text):
    """The value of text, or None when it fails.

    The library takes 8-bit text. Chkexpr runs the text a second time, so it is only asked
    when the value alone (0.0) cannot tell a failure from a zero.
    """
    data = text.encode("latin-1")
    value = library.Expres(data)
    if value == 0.0 and library.Chkexpr(data) != 0:
        return None
    return value


for text in ("sin(1.5 * pi) + 2 ^ 3", "rate = 0.25", "100 * rate", "100/3", "100.0/3", "0",
             "1/0"):
    value = evaluate(text)
    print(f"{text} -> {'fails' if value is None else format(value, '.15g')}")

sys.exit(0 if library.Chkexpr(b"1/0") == -1 and library.Chkexpr(b"2*pi") == 0 else 1)
