# Running the cross build's programs under Wine, in a prefix inside the build folder: the
# user's own ~/.wine is never touched, and no display is needed.
# Each folder that runs programs under Wine includes this.

find_program(VORMA32_WINE NAMES wine REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(VORMA32_WINEBOOT NAMES wineboot REQUIRED NO_CMAKE_FIND_ROOT_PATH)

set(VORMA32_WINE_ENVIRONMENT
  WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
  WINEARCH=win32
  WINEDEBUG=-all
  WINEDLLOVERRIDES=mscoree,mshtml=
  DISPLAY=)
