// A shared object that loads but offers neither ExpresA nor ChkexprA.
extern "C" __attribute__((visibility("default"))) int vormapp_no_functions() { return 0; }
