# Reads VORMA32.dll's tables with the cross toolchain's objdump:
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DLIBRARY=VORMA32.dll -P check_pe.cmake
# The exports must be exactly the four plain names at their ordinals, and the imports system
# DLLs only (the C++ and threading runtimes are linked in; the C runtime is msvcrt.dll).
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${status}")
endif()
set(problems "")

if(NOT dump MATCHES "file format pei-i386")
  string(APPEND problems "\n  not a 32-bit x86 image")
endif()
if(NOT dump MATCHES "Characteristics 0x[0-9a-f]+[^\n]*(\n\t[^\n]*)*\n\tDLL\n")
  string(APPEND problems "\n  the image is not marked as a DLL")
endif()

# Export address table: "[   0] +base[   2] 37e0 Export RVA", index to ordinal.
string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\] [0-9a-f]+ [A-Za-z ]+" slots "${dump}")
list(LENGTH slots slot_count)
foreach(slot IN LISTS slots)
  string(REGEX MATCH "\\[ *([0-9]+)\\] \\+base\\[ *([0-9]+)\\]" _ "${slot}")
  set(ordinal_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  if(NOT slot MATCHES "Export RVA$")
    string(APPEND problems "\n  export slot is not code: ${slot}")
  endif()
endforeach()

# Name pointer table: "[   0] ExpresA", one per exported name.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" names "${names}")
set(found "")
foreach(entry IN LISTS names)
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" _ "${entry}")
  list(APPEND found "${CMAKE_MATCH_2}=${ordinal_of_${CMAKE_MATCH_1}}")
endforeach()
list(SORT found)
set(expected "Chkexpr=5;ChkexprA=3;Expres=4;ExpresA=2")
if(NOT found STREQUAL expected OR NOT slot_count EQUAL 4)
  string(APPEND problems "\n  exports (name=ordinal) are '${found}' in ${slot_count} slots,"
                         " expected '${expected}' in 4")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
  string(APPEND problems "\n  no import table found")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower MATCHES "^(kernel32|msvcrt|ntdll|user32|advapi32)\\.dll$")
    string(APPEND problems "\n  imports ${dll}, which is not a system DLL")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${LIBRARY}:${problems}")
endif()
string(REPLACE "DLL Name: " "" imports "${imports}")
message(STATUS "${LIBRARY}: exports ${found}; imports ${imports}")
