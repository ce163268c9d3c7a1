# Helpers shared by every library folder.

# trel_shared_library(<name> CORE <static core> VERSION a.b.c.d MAP <version script>
#                     [LIBS <shared libraries>])
# Builds lib<name>.so from its core archive (all of it: the exports live there),
# exports exactly what the version script lists, stamps the file version into a
# record that GetModulVersion reads back, and finds its siblings via $ORIGIN.
function(trel_shared_library name)
  cmake_parse_arguments(A "" "CORE;VERSION;MAP;INTERNAL_NAME" "LIBS" ${ARGN})
  string(REPLACE "." ";" parts "${A_VERSION}")
  list(GET parts 0 TREL_V_MAJOR)
  list(GET parts 1 TREL_V_MINOR)
  list(GET parts 2 TREL_V_BUILD)
  list(GET parts 3 TREL_V_BUG)
  set(TREL_V_NAME "${name}")
  set(TREL_V_INTERNAL "${name}")
  if(A_INTERNAL_NAME)
    set(TREL_V_INTERNAL "${A_INTERNAL_NAME}")
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_version_stamp.c)
  configure_file(${PROJECT_SOURCE_DIR}/platform/version_stamp.c.in ${stamp} @ONLY)
  add_library(${name} SHARED ${stamp})
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${A_CORE}>" ${A_LIBS})
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${A_CORE},INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_options(${name} PRIVATE -Wl,--version-script=${A_MAP})
  # Every symbol must resolve at link time; not so for the fuzz build, where
  # clang's sanitizer runtime lives in the fuzzing executable.
  if(NOT TREL_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
  endif()
  set_target_properties(${name} PROPERTIES
    LINK_DEPENDS ${A_MAP}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN"
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
endfunction()

# trel_gtest(<name> SOURCES ... LIBS ...): one GoogleTest executable whose
# cases CTest discovers one by one.
function(trel_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${PROJECT_BINARY_DIR}/lib")
  target_compile_definitions(${name} PRIVATE
    TREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    TREL_LIB_DIR="${PROJECT_BINARY_DIR}/lib")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
