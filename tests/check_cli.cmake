# vorma prints the sample texts' values, and reports a failure on standard error with status 1.
execute_process(COMMAND ${VORMA} "sin(1.5 * pi) + 2 ^ 3"
                        "a=123, aae=0.4*a, aae+(a+sin(pi))*4^5*ln(exp(56))%11"
                        "a=123, b=0.4*a, b+(a+sin(pi))*4^5*ln(exp(56))%11" "100/3" "2^31" "1.0/3"
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "7\n51.2\n51.2\n33\n2147483648\n0.333333333333333\n")
  message(FATAL_ERROR "unexpected output (status ${rc}):\n${out}")
endif()
execute_process(COMMAND ${VORMA} "1" "1/0" ERROR_VARIABLE err OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "1\n" OR NOT err MATCHES "^vorma: error 6: int division by zero\n")
  message(FATAL_ERROR "unexpected failure report (status ${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${VORMA} RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "bad usage gave status ${rc}, not 2")
endif()
