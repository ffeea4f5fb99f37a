# quandrel_library(NAME <target> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# One library per folder. Its sources are every .cpp below the folder except *_test.cpp;
# the tests (*_test.cpp) build into <target>_test, registered with ctest in this folder so
# that `ctest --test-dir <build>/<folder>` runs the folder's tests alone. Headers are
# included from the repository root ("engine/market/timestamp.h").
function(quandrel_library)
  cmake_parse_arguments(Q "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources "")
  set(tests "")
  foreach(f IN LISTS all_sources)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    else()
      list(APPEND sources ${f})
    endif()
  endforeach()

  if(sources)
    add_library(${Q_NAME} STATIC ${sources})
    target_include_directories(${Q_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${Q_NAME} PUBLIC ${Q_DEPS})
  else()
    add_library(${Q_NAME} INTERFACE)
    target_include_directories(${Q_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${Q_NAME} INTERFACE ${Q_DEPS})
  endif()

  if(tests)
    add_executable(${Q_NAME}_test ${tests})
    target_link_libraries(${Q_NAME}_test PRIVATE ${Q_NAME} ${Q_TEST_DEPS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${Q_NAME}_test PRIVATE
      QUANDREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUANDREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${Q_NAME}_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()
