# vorma_compare on two copies of the library: a line per text with both times and their ratio,
# the geometric mean, and a refusal of one file named twice or of a file that is no library.
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${LIBRARY} ${WORK}/libVORMA32-copy.so ONLY_IF_DIFFERENT)
file(WRITE ${WORK}/texts.txt "1+2*3-4/5\n\nsqrt(x)*x\n1/0\n")

set(time " +[0-9]+\\.[0-9]")
set(line "${time}${time} +[0-9]+\\.[0-9][0-9][0-9]  ")
foreach(thread "" --idle-thread)
  execute_process(COMMAND ${COMPARE} --rounds=3 --calls=5 --setup=x=4 ${thread} ${LIBRARY}
                          ${WORK}/libVORMA32-copy.so ${WORK}/texts.txt
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES
     "^ +A ns +B ns +B/A  text\n${line}1\\+2\\*3-4/5\n${line}sqrt\\(x\\)\\*x\n${line}1/0\ngeometric mean of B/A over 3 texts: [0-9]+\\.[0-9][0-9][0-9]\n$")
    message(FATAL_ERROR "${thread}: status ${rc}, printed:\n${out}${err}")
  endif()
endforeach()

function(expect_refusal expected)
  execute_process(COMMAND ${COMPARE} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "${expected}")
    message(FATAL_ERROR "vorma_compare ${ARGN}\nstatus ${rc}, printed:\n${out}${err}")
  endif()
endfunction()
expect_refusal("are one file" ${LIBRARY} ${LIBRARY})
expect_refusal("cannot load ${WORK}/texts.txt" ${LIBRARY} ${WORK}/texts.txt)
expect_refusal("^usage:" ${LIBRARY})
expect_refusal("^usage:" --rounds=0 ${LIBRARY} ${WORK}/libVORMA32-copy.so)
