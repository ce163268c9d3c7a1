# cmake -DJAVA=<java> -DCLASSPATH=<a:b> -DLIBDIR=<dir> -DMAIN=<class> -DWORK=<dir>
#       [-DARGS=<a|b|c>] [-DJVMOPTS=<a|b>] [-DPRELOAD=<libasan.so,libstdc++.so>] -P RunJvm.cmake
# One group of bridge tests in its own JVM with -Xcheck:jni. Fails on a
# non-zero status, on any JNI warning or fatal error in the output, and on a
# crash log (hs_err) in the working directory.
foreach(var JAVA CLASSPATH LIBDIR MAIN WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunJvm: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(args "")
if(DEFINED ARGS AND NOT ARGS STREQUAL "")
  string(REPLACE "|" ";" args "${ARGS}")
endif()
set(jvm_options "")
if(DEFINED JVMOPTS AND NOT JVMOPTS STREQUAL "")
  string(REPLACE "|" ";" jvm_options "${JVMOPTS}")
endif()
# UTF-8 file names and process arguments on the Java side.
set(env LC_ALL=C.UTF-8)
if(DEFINED PRELOAD AND NOT PRELOAD STREQUAL "")
  # The sanitizer runtime must come first in a process it did not start;
  # the JVM handles SIGSEGV itself, and what it allocates is not ours.
  string(REPLACE "," ":" preload "${PRELOAD}")
  list(APPEND env LD_PRELOAD=${preload}
    ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0:detect_odr_violation=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env}
          ${JAVA} ${jvm_options} -Xcheck:jni -XX:ErrorFile=${WORK}/hs_err_pid%p.log -XX:-CreateCoredumpOnCrash
          -Dfile.encoding=UTF-8 -Djava.library.path=${LIBDIR} -cp ${CLASSPATH} ${MAIN} ${args}
  WORKING_DIRECTORY "${WORK}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
message("${out}${err}")
set(problems "")
if(NOT status EQUAL 0)
  list(APPEND problems "the JVM ended with status ${status}")
endif()
foreach(pattern "WARNING" "FATAL ERROR" "hs_err" "A fatal error has been detected"
        "ERROR: AddressSanitizer" "runtime error:")
  string(FIND "${out}${err}" "${pattern}" at)
  if(NOT at EQUAL -1)
    list(APPEND problems "the output holds '${pattern}'")
  endif()
endforeach()
file(GLOB crash_logs "${WORK}/hs_err*")
if(crash_logs)
  list(APPEND problems "crash log ${crash_logs}")
endif()
if(problems)
  message(FATAL_ERROR "${MAIN}: ${problems}")
endif()
