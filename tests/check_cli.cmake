# vorma on the three sample texts of the VORMAPP window, in each output mode, without
# anything but CMake: values, kinds, verdicts and the window's rows.
set(samples "sin(1.5 * pi) + 2 ^ 3"
            "a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11"
            "a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11")

function(expect_output expected)
  execute_process(COMMAND ${VORMA} ${ARGN} INPUT_FILE /dev/null
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
    message(FATAL_ERROR "vorma ${ARGN}\nstatus ${rc}, printed:\n${out}${err}\nexpected:\n${expected}")
  endif()
endfunction()

expect_output("7\n51.2\n51.2\n" ${samples})
expect_output("7 real\n51.2 real\n51.2 real\n" --kind ${samples})
expect_output("True\nTrue\nTrue\n" --check ${samples})
expect_output("length  value                   numeric
    21  7                       True
    52  51.2                    True
    48  51.2                    True
" --rows ${samples})

# No texts and nothing on standard input: nothing to do, and nothing failed.
expect_output("")

# A failure is reported on standard error and makes the status 1; the other texts still run.
execute_process(COMMAND ${VORMA} "1" "1/0" "2" ERROR_VARIABLE err OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "1\n2\n" OR
   NOT err STREQUAL "vorma: error 6: int division by zero\n  1/0\n   ^\n")
  message(FATAL_ERROR "unexpected failure report (status ${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${VORMA} --no-such-option RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "bad usage gave status ${rc}, not 2")
endif()
