# Helpers shared by every library folder.

# trel_shared_library(<name> CORE <static core> VERSION a.b.c.d MAP <version script>
#                     [LIBS <shared libraries>] [EXPORT_NAME <name in Trel::>]
#                     [HEADERS <public headers, relative to the source root>])
# Builds lib<name>.so from its core archive (all of it: the exports live there),
# exports exactly what the version script lists, stamps the file version into a
# record that GetModulVersion reads back, and finds its siblings via $ORIGIN.
# The file is lib<name>.so.a.b.c with the SONAME lib<name>.so.a (a new major
# version is the only change that breaks callers) and the usual links.
# HEADERS are installed below include/trel/ with their relative paths, which
# is how the public headers find each other.
function(trel_shared_library name)
  cmake_parse_arguments(A "" "CORE;VERSION;MAP;INTERNAL_NAME;EXPORT_NAME" "LIBS;HEADERS" ${ARGN})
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
  target_include_directories(${name} INTERFACE
    $<BUILD_INTERFACE:$<TARGET_PROPERTY:${A_CORE},INTERFACE_INCLUDE_DIRECTORIES>>)
  foreach(header IN LISTS A_HEADERS)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/trel/${folder} COMPONENT Development)
  endforeach()
  target_link_options(${name} PRIVATE -Wl,--version-script=${A_MAP})
  # Every symbol must resolve at link time; not so for the fuzz build, where
  # clang's sanitizer runtime lives in the fuzzing executable.
  if(NOT TREL_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
  endif()
  if(NOT A_EXPORT_NAME)
    set(A_EXPORT_NAME ${name})
  endif()
  # The build tree holds every library in one folder, as an install does, so
  # the build uses the install RUNPATH: $ORIGIN and nothing else.
  set_target_properties(${name} PROPERTIES
    LINK_DEPENDS ${A_MAP}
    VERSION ${TREL_V_MAJOR}.${TREL_V_MINOR}.${TREL_V_BUILD}
    SOVERSION ${TREL_V_MAJOR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN"
    EXPORT_NAME ${A_EXPORT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  set_property(GLOBAL APPEND PROPERTY TREL_INSTALLED_LIBRARIES ${name})
endfunction()

# trel_gtest(<name> SOURCES ... LIBS ...): one GoogleTest executable whose
# cases CTest discovers one by one.
# Called only where BUILD_TESTING is on.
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
