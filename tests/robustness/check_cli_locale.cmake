# vorma prints numbers with a '.' under the locale that LC_ALL names in the environment: its
# output there is the same as under the C locale.
#   cmake -DVORMA=path/to/vorma -DLOCALE_NAME=de_DE.UTF-8 -P check_cli_locale.cmake
execute_process(COMMAND locale -a OUTPUT_VARIABLE installed)
string(REGEX REPLACE "\\.UTF-8$" ".utf8" spelled "${LOCALE_NAME}")
string(TOLOWER "${installed}" installed)
string(TOLOWER "${spelled}" spelled)
if(NOT installed MATCHES "(^|\n)${spelled}(\n|$)")
  message("SKIPPED: locale ${LOCALE_NAME} is not installed (tests/robustness/generate_locales.sh as root)")
  return()
endif()
if(NOT "$ENV{LC_ALL}" STREQUAL "${LOCALE_NAME}")
  message(FATAL_ERROR "LC_ALL is '$ENV{LC_ALL}', not ${LOCALE_NAME}")
endif()

set(texts "0.5" "a=1,5" "a" "1000/3" "2.5e-7" "sqrt(2)" "-1.25")
execute_process(COMMAND ${VORMA} ${texts} OUTPUT_VARIABLE here RESULT_VARIABLE rc_here)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${VORMA} ${texts}
                OUTPUT_VARIABLE in_c RESULT_VARIABLE rc_c)
if(NOT rc_here EQUAL 0 OR NOT rc_c EQUAL 0)
  message(FATAL_ERROR "vorma failed (status ${rc_here} under ${LOCALE_NAME}, ${rc_c} under C)")
endif()
if(NOT here STREQUAL in_c)
  message(FATAL_ERROR "under ${LOCALE_NAME} vorma printed\n${here}\nbut under C\n${in_c}")
endif()
if(NOT here MATCHES "0\\.5" OR NOT here MATCHES "333\\.33" OR here MATCHES "[0-9],[0-9]")
  message(FATAL_ERROR "no '.' decimal point in vorma's output under ${LOCALE_NAME}:\n${here}")
endif()
