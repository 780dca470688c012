include(CMakePackageConfigHelpers)

install(TARGETS zetmatrix EXPORT zetmatrixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zetmatrix DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zetmatrixTargets NAMESPACE zetmatrix:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zetmatrix)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zetmatrixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zetmatrixConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zetmatrix)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zetmatrixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zetmatrixConfig.cmake ${PROJECT_BINARY_DIR}/zetmatrixConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zetmatrix)

configure_file(${PROJECT_SOURCE_DIR}/cmake/zetmatrix.pc.in ${PROJECT_BINARY_DIR}/zetmatrix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zetmatrix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
