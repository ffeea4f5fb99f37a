# quandrel_library(NAME <target> [DEPS <targets...>] [PRIVATE_DEPS <targets...>]
#                  [TEST_DEPS <targets...>] [XVFB_TEST_DEPS <targets...>])
#
# One library per folder. DEPS are what its public headers use (linked PUBLIC, so a user
# of the library gets them too); PRIVATE_DEPS what only its sources use (linked PRIVATE:
# a static library still brings them to the final link, but not to its users' compiles). Its sources are every .cpp below the folder except *_test.cpp;
# the tests (*_test.cpp) build into <target>_test, registered with ctest in this folder so
# that `ctest --test-dir <build>/<folder>` runs the folder's tests alone. Headers are
# included from the repository root ("engine/market/timestamp.h"). Tests that need a Secret
# Service (*_keyring_test.cpp) build into <target>_keyring_test, and each of them runs
# under testing/with-keyring, against a private keyring of its own. Tests that need a
# display (*_xvfb_test.cpp) build into <target>_xvfb_test, one ctest test that runs
# under testing/with-xvfb: one X server and session bus for the whole program, so the
# program opens its window once and its cases share it; XVFB_TEST_DEPS are linked into that
# program alone (the window, say, which the folder's other tests do without). A subfolder with a CMakeLists.txt
# of its own (a build tool, say) is not part of the folder's library.
function(quandrel_library)
  cmake_parse_arguments(Q "" "NAME" "DEPS;PRIVATE_DEPS;TEST_DEPS;XVFB_TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(l IN LISTS own_lists)
    get_filename_component(d ${l} DIRECTORY)
    list(FILTER all_sources EXCLUDE REGEX "^${d}/")
  endforeach()
  set(sources "")
  set(tests "")
  set(keyring_tests "")
  set(xvfb_tests "")
  foreach(f IN LISTS all_sources)
    if(f MATCHES "_keyring_test\\.cpp$")
      list(APPEND keyring_tests ${f})
    elseif(f MATCHES "_xvfb_test\\.cpp$")
      list(APPEND xvfb_tests ${f})
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    else()
      list(APPEND sources ${f})
    endif()
  endforeach()

  if(sources)
    add_library(${Q_NAME} STATIC ${sources})
    target_include_directories(${Q_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${Q_NAME} PUBLIC ${Q_DEPS} PRIVATE ${Q_PRIVATE_DEPS})
  else()
    if(Q_PRIVATE_DEPS)
      message(FATAL_ERROR "${Q_NAME}: a library of headers alone has no private dependencies")
    endif()
    add_library(${Q_NAME} INTERFACE)
    target_include_directories(${Q_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${Q_NAME} INTERFACE ${Q_DEPS})
  endif()

  if(tests)
    quandrel_test_program(${Q_NAME}_test "${tests}" "")
  endif()
  if(keyring_tests)
    quandrel_test_program(${Q_NAME}_keyring_test "${keyring_tests}"
      ${PROJECT_SOURCE_DIR}/testing/with-keyring)
  endif()
  if(xvfb_tests)
    quandrel_test_program(${Q_NAME}_xvfb_test "${xvfb_tests}"
      ${PROJECT_SOURCE_DIR}/testing/with-xvfb WHOLE)
    target_link_libraries(${Q_NAME}_xvfb_test PRIVATE ${Q_XVFB_TEST_DEPS})
  endif()
endfunction()

# A GoogleTest program of the library Q_NAME (from the caller's scope) with its TEST_DEPS,
# registered with ctest; `launcher`, when given, runs it (for listing and running tests).
# Each test case is a ctest test of its own, except with WHOLE: then the program is one
# ctest test that runs all its cases in one process (one window for them all).
function(quandrel_test_program program sources launcher)
  cmake_parse_arguments(T "WHOLE" "" "" ${ARGN})
  add_executable(${program} ${sources})
  target_link_libraries(${program} PRIVATE ${Q_NAME} ${Q_TEST_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${program} PRIVATE
    QUANDREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUANDREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(T_WHOLE)
    add_test(NAME ${program} COMMAND ${launcher} $<TARGET_FILE:${program}>
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    return()
  endif()
  if(launcher)
    set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR ${launcher})
  endif()
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
