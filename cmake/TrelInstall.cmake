# Install rules: the shared libraries, their public headers (below
# include/trel/, see trel_shared_library), a CMake package with the imported
# targets Trel::Common, Trel::Evaluation, Trel::Calibration (and the bridges
# where they are built) and one pkg-config file per engine library.
include(CMakePackageConfigHelpers)

get_property(trel_libraries GLOBAL PROPERTY TREL_INSTALLED_LIBRARIES)
set(TREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Trel)

install(TARGETS ${trel_libraries} EXPORT TrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT TrelTargets NAMESPACE Trel:: DESTINATION ${TREL_CMAKE_DIR} COMPONENT Development)

# The package version follows the engines (4.0.8); a different major version
# is refused, as the SONAME would be.
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TrelConfig.cmake INSTALL_DESTINATION ${TREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TrelConfigVersion.cmake
  VERSION 4.0.8 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TrelConfig.cmake ${PROJECT_BINARY_DIR}/TrelConfigVersion.cmake
  DESTINATION ${TREL_CMAKE_DIR} COMPONENT Development)

# pkg-config: relocatable (the prefix is found from the file's own place).
file(RELATIVE_PATH TREL_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
function(trel_pkg_config file library description version requires)
  set(TREL_PC_LIBRARY ${library})
  set(TREL_PC_DESCRIPTION ${description})
  set(TREL_PC_VERSION ${version})
  set(TREL_PC_REQUIRES ${requires})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/trel.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${file}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${file}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endfunction()
if(TARGET TrelCommonDLL)
  trel_pkg_config(trel-common TrelCommonDLL
    "Tolerant decimal comparison, message catalogue and versions of the Trel libraries" 4.0.25 "")
endif()
if(TARGET TrelEvaluation)
  trel_pkg_config(trel-evaluation TrelEvaluation
    "Evaluation of voltammetric curves: peaks, base lines, heights and areas" 4.0.8 trel-common)
endif()
if(TARGET TrelCalibration)
  trel_pkg_config(trel-calibration TrelCalibration
    "Calibration methods: concentrations with confidence intervals" 4.0.8 trel-common)
endif()
