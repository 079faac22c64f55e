# What `cmake --install` lays down: the public headers, the library (with its import library on
# Windows), a CMake package and a pkg-config file. On Linux the library needs the platform layer
# (which also holds the text functions of <qvapi/text.h>) and the connectivity library beside it;
# here the latter is the simulated one, and the rest of the simulator comes with it: `qvsim`, the
# sibling libraries and the COM services, so that `qvsim register` enters the installed modules.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(DIRECTORY include/qvapi DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set(installed_libraries QVAPI)
if(NOT WIN32)
  list(APPEND installed_libraries qvplatform VexuLink qvsimcore RuqAPI Zimbrel HLVX_WEMBAPI
       RQServices)
  set_target_properties(${installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(qvsim PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  list(APPEND installed_libraries qvsim)
endif()
install(TARGETS ${installed_libraries}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

if(WIN32)
  install(FILES $<TARGET_FILE:QVAPI>.debug DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(QVAPI_LINK_FILE "${CMAKE_INSTALL_LIBDIR}/libQVAPI.dll.a")
  set(QVAPI_RUNTIME_FILE "${CMAKE_INSTALL_BINDIR}/QVAPI.dll")
else()
  set(QVAPI_LINK_FILE "${CMAKE_INSTALL_LIBDIR}/libQVAPI.so")
  set(QVAPI_RUNTIME_FILE "${QVAPI_LINK_FILE}")
endif()

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/QVAPI)
configure_package_config_file(cmake/package/QVAPIConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/QVAPIConfig.cmake
  INSTALL_DESTINATION ${package_folder}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR QVAPI_LINK_FILE QVAPI_RUNTIME_FILE)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/QVAPIConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/QVAPIConfig.cmake
              ${PROJECT_BINARY_DIR}/package/QVAPIConfigVersion.cmake
        DESTINATION ${package_folder})

# Callers make and free texts with the functions of <qvapi/text.h>, which OleAut32 holds on Windows.
if(WIN32)
  set(QVAPI_TEXT_LIBRARY oleaut32)
else()
  set(QVAPI_TEXT_LIBRARY qvplatform)
endif()
configure_file(cmake/package/qvapi.pc.in ${PROJECT_BINARY_DIR}/package/qvapi.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/qvapi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
