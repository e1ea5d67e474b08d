# GoogleTest: the installed libraries natively; compiled from the Debian source package with the
# cross compiler for Windows.
if(WIN32)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(zavo_gtest_main INTERFACE)
  target_link_libraries(zavo_gtest_main INTERFACE gtest gmock gtest_main)
else()
  find_package(GTest REQUIRED)
  add_library(zavo_gtest_main INTERFACE)
  target_link_libraries(zavo_gtest_main INTERFACE GTest::gtest GTest::gmock GTest::gtest_main)
endif()
