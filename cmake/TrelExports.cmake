# trel_export_test(<library target> LIST <file> NODE <version node>)
# Adds the CTest test <target>_exports: the library's defined dynamic symbols
# must be exactly the names in LIST (one per line, '#' starts a comment), each
# bound to the version node NODE (name@@NODE). Include this file from the
# library's folder and call it once per library:
#   (the top-level CMakeLists includes this file once)
#   trel_export_test(TrelEvaluation LIST ${CMAKE_CURRENT_SOURCE_DIR}/TrelEvaluation.exports
#                    NODE TRELEVALUATION_4)
include_guard(GLOBAL)
set(TREL_CHECK_EXPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)

function(trel_export_test target)
  cmake_parse_arguments(A "" "LIST;NODE" "" ${ARGN})
  if(NOT A_LIST OR NOT A_NODE)
    message(FATAL_ERROR "trel_export_test(${target}): LIST and NODE are required")
  endif()
  if(NOT CMAKE_NM)
    find_program(CMAKE_NM nm REQUIRED)
  endif()
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DLIST=${A_LIST}
            -DNODE=${A_NODE} -DNM=${CMAKE_NM} -P ${TREL_CHECK_EXPORTS_SCRIPT})
endfunction()
