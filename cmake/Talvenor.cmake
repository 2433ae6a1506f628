# Helpers shared by every component's CMakeLists.

# talvenor_library(<target> <output name> [LINK libs...])
# A shared library made of every .cpp beside its CMakeLists.
function(talvenor_library target output)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} SHARED ${sources})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
endfunction()

# talvenor_tests(<name> LINK libs...)
# One GoogleTest binary from every .cpp in the component's tests/ folder,
# run as one CTest test: a process per test case would spend more time
# starting the sanitizers than testing. Pick cases with --gtest_filter.
function(talvenor_tests name)
  if(NOT TALVENOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${TALVENOR_RUN_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TALVENOR_RESOURCES=${TALVENOR_RUN_DIR}")
endfunction()
