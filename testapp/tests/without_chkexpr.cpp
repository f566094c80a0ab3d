// A library that offers ExpresA but not ChkexprA, as an old or foreign build might.
extern "C" __attribute__((visibility("default"))) double ExpresA(const char*) { return 1.0; }
