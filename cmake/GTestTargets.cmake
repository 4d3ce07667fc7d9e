# zq_gtest (GoogleTest + GoogleMock) and zq_gtest_main for both builds.
#
# Host: the system's GoogleTest. Windows: Debian ships no mingw build of it,
# so it is compiled here from the sources in /usr/src/googletest and linked
# statically like everything else.
if(TARGET zq_gtest)
  return()
endif()

if(NOT ZQ_WINDOWS)
  find_package(GTest REQUIRED)
  if(NOT TARGET GTest::gmock)
    message(FATAL_ERROR "GoogleTest found without GoogleMock (install libgmock-dev)")
  endif()
  add_library(zq_gtest INTERFACE)
  target_link_libraries(zq_gtest INTERFACE GTest::gtest GTest::gmock)
  add_library(zq_gtest_main INTERFACE)
  target_link_libraries(zq_gtest_main INTERFACE zq_gtest GTest::gtest_main)
  return()
endif()

set(ZQ_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
set(_gt ${ZQ_GTEST_SOURCE_DIR}/googletest)
set(_gm ${ZQ_GTEST_SOURCE_DIR}/googlemock)
if(NOT EXISTS ${_gt}/src/gtest-all.cc OR NOT EXISTS ${_gm}/src/gmock-all.cc)
  message(FATAL_ERROR "GoogleTest sources not found in ${ZQ_GTEST_SOURCE_DIR} (install googletest)")
endif()

# The *-all.cc units include every other source file, which is why the
# source roots are private include directories.
add_library(zq_gtest STATIC ${_gt}/src/gtest-all.cc ${_gm}/src/gmock-all.cc)
target_include_directories(zq_gtest SYSTEM PUBLIC ${_gt}/include ${_gm}/include)
target_include_directories(zq_gtest PRIVATE ${_gt} ${_gm})
# Not our code: keep our warning flags from drowning the build log.
target_compile_options(zq_gtest PRIVATE -w)

add_library(zq_gtest_main STATIC ${_gt}/src/gtest_main.cc)
target_link_libraries(zq_gtest_main PUBLIC zq_gtest)
target_compile_options(zq_gtest_main PRIVATE -w)

# Every Windows test needs the Wine prefix, display and drives that
# scripts/test-windows.sh sets up before CTest starts (test discovery already
# runs the programs). This cheap check turns a missing environment into one
# clear failure instead of hundreds of obscure ones.
add_test(NAME wine_env
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-env.sh check ${CMAKE_BINARY_DIR})
set_tests_properties(wine_env PROPERTIES FIXTURES_SETUP wine_env RESOURCE_LOCK wine_drives)

unset(_gt)
unset(_gm)
