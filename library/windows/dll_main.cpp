// The loader's attach and detach notifications. All evaluation state is initialised
// statically when the image is mapped, so there is nothing to set up or tear down here.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) {
  return TRUE;
}
