# Helpers shared by every component's CMakeLists.

# talvenor_library(<target> <output name> [LINK libs...] HEADERS files...
#                   [TESTING files...])
# A shared library made of every .cpp beside its CMakeLists. Its users see
# the HEADERS alone (linked into build/include/<target>); the other headers
# beside the sources stay the library's own. TESTING names the headers that
# declare what the library exports for its tests alone; the component's
# tests see them through <target>_testing. The library exports exactly the
# names its HEADERS declare with its export macro and its TESTING headers
# with TVTESTAPI: the test exports_<target> holds it to that. BACKEND names
# internal headers whose names declared with an export macro (TVHOSTAPI)
# go out to a module the library loads itself; no include folder shows them.
function(talvenor_library target output)
  cmake_parse_arguments(ARG "" "" "LINK;HEADERS;TESTING;BACKEND" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} SHARED ${sources})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/include/${target})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  # The libraries are C++ inside: the standard library's template code must
  # not leave them as if it were theirs.
  target_link_options(${target} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/library.map)
  # Every library a start loads costs it time: one listed but not called
  # would be loaded for nothing.
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/library.map)
  talvenor_link_headers(${CMAKE_BINARY_DIR}/include/${target} ${ARG_HEADERS})

  add_library(${target}_testing INTERFACE)
  talvenor_link_headers(${CMAKE_BINARY_DIR}/include-testing/${target} ${ARG_TESTING})
  target_include_directories(${target}_testing INTERFACE ${CMAKE_BINARY_DIR}/include-testing/${target})
  target_link_libraries(${target}_testing INTERFACE ${target})

  if(TALVENOR_TESTS)
    list(TRANSFORM ARG_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM ARG_TESTING PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM ARG_BACKEND PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_test(NAME exports_${target}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-exports.py $<TARGET_FILE:${target}>
              --public ${ARG_HEADERS} ${ARG_BACKEND} --testing ${ARG_TESTING})
  endif()
endfunction()

# talvenor_link_headers(<folder> files...)
# Links each header (relative to the current source folder) into <folder>
# under its own name, so that an include folder holds those headers alone.
function(talvenor_link_headers folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  foreach(header ${ARGN})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${folder}/${name} SYMBOLIC)
  endforeach()
endfunction()

# The sanitizer options of every test, which check nothing less than the
# defaults: the allocator keeps the pages freed memory leaves instead of
# giving them back to the system every five seconds, since a test that
# starts the program again soon takes as much memory again, and each page
# given back is faulted in and cleared afresh (a quarter of a program test
# case's time was the kernel's). CTest puts them in its own environment
# before it runs the tests (cmake/test-environment.cmake.in), so that the
# programs the tests start inherit them; a test that sets ASAN_OPTIONS
# itself names them too.
set(TALVENOR_TEST_ASAN_OPTIONS "allocator_release_to_os_interval_ms=-1")

# talvenor_test_sanitizers(<target>)
# A test binary's own code leaves out four of UBSan's checks (null,
# alignment, object-size, vptr): GoogleTest's assertions compile about a
# third slower with them, and the sanitizer tree's build is most of CI's
# time. AddressSanitizer still finds what object-size finds, and a null
# pointer a test follows stops it anyway. The code under test (libraries,
# plug-ins, the program) keeps every check, and the tests keep the
# arithmetic ones.
function(talvenor_test_sanitizers target)
  if(TALVENOR_SANITIZE)
    talvenor_unoptimized(${target})
    target_compile_options(${target} PRIVATE -fno-sanitize=null,alignment,object-size,vptr)
  endif()
endfunction()

# talvenor_unoptimized(<target>)
# Test code (test binaries, test plug-ins, probes, fuzz targets) compiles
# without TALVENOR_SANITIZE_OPTIMIZE: it is most of the sanitizer tree's
# compiles and little of its tests' run, which the code under test spends.
# Its compile lines stay those of a tree without the option, so that a
# shared compiler cache serves both.
function(talvenor_unoptimized target)
  if(TALVENOR_SANITIZE AND TALVENOR_SANITIZE_OPTIMIZE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${TALVENOR_SANITIZE_OPTIMIZE})
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()

# talvenor_tests(<name> [SHARDS n] [NO_DISPLAY] [NO_SYSTEM_FONTS]
#                [SOURCES files...] LINK libs...)
# One GoogleTest binary from every .cpp in the component's tests/ folder
# (or the SOURCES given, for a component whose tests sit in its areas'
# folders), run as one CTest test: a process per test case would spend more
# time starting the sanitizers than testing. Pick cases with --gtest_filter.
# A binary whose cases are slow (each starts the program) runs as n CTest
# tests, <name>_1 to <name>_n, each a GoogleTest shard of the cases, so
# that they run side by side; <name>_TESTS names them for the caller.
# NO_DISPLAY runs the cases without a display, whatever the shell has;
# NO_SYSTEM_FONTS names no font folder to fontconfig, for cases that start
# the program, whose display would otherwise read every system font without
# a font cache. The binary sets what CTest sets when it is run by hand
# (cmake/test_environment.cpp.in).
function(talvenor_tests name)
  if(NOT TALVENOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "NO_DISPLAY;NO_SYSTEM_FONTS" "SHARDS" "LINK;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  set(TALVENOR_TEST_DEFAULTS "{\"TALVENOR_RESOURCES\", \"${TALVENOR_RUN_DIR}\"}")
  set(TALVENOR_TEST_UNSET "")
  set(modification "")
  if(ARG_NO_DISPLAY)
    set(TALVENOR_TEST_UNSET "\"DISPLAY\", ")
    list(APPEND modification "DISPLAY=unset:")
  endif()
  if(ARG_NO_SYSTEM_FONTS)
    set(fonts ${PROJECT_SOURCE_DIR}/src/program/tests/no-fonts.conf)
    string(APPEND TALVENOR_TEST_DEFAULTS ", {\"FONTCONFIG_FILE\", \"${fonts}\"}")
    list(APPEND modification "FONTCONFIG_FILE=set:${fonts}")
  endif()
  set(environment_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/test_environment.cpp.in ${environment_source} @ONLY)
  set_source_files_properties(${environment_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_executable(${name} ${sources} ${environment_source})
  talvenor_test_sanitizers(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A component's tests may include its own headers, and every linked
  # library's testing headers.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(lib ${ARG_LINK})
    if(TARGET ${lib}_testing)
      target_link_libraries(${name} PRIVATE ${lib}_testing)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${TALVENOR_RUN_DIR}")
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TALVENOR_RESOURCES=${TALVENOR_RUN_DIR}")
    if(modification)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${modification}")
    endif()
    set(${name}_TESTS ${name} PARENT_SCOPE)
    return()
  endif()
  set(tests "")
  foreach(shard RANGE 1 ${ARG_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${name}_${shard} COMMAND ${name})
    set_tests_properties(${name}_${shard} PROPERTIES ENVIRONMENT
      "TALVENOR_RESOURCES=${TALVENOR_RUN_DIR};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    if(modification)
      set_tests_properties(${name}_${shard} PROPERTIES ENVIRONMENT_MODIFICATION "${modification}")
    endif()
    list(APPEND tests ${name}_${shard})
  endforeach()
  # CTest starts the tests of highest cost first; a fresh tree has no timings
  # of its own, and a slow shard started last is the whole run's tail.
  set_tests_properties(${tests} PROPERTIES COST 100)
  set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()

# talvenor_folders(<target> NAME=value ...)
# Folders a test reads, as NAME. Each value is compiled into one small
# generated source of the target and the target's files see NAME as the name
# of that text (a header given to every compile with -include). Their own
# compile lines then name no folder of this build tree, so they compile the
# same in every tree and a shared compiler cache serves them all.
function(talvenor_folders target)
  get_target_property(count ${target} TALVENOR_FOLDER_SETS)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_target_properties(${target} PROPERTIES TALVENOR_FOLDER_SETS ${count})
  set(stem "${CMAKE_CURRENT_BINARY_DIR}/${target}_folders${count}")
  set(header "#pragma once\n")
  set(source "")
  foreach(pair IN LISTS ARGN)
    if(NOT pair MATCHES "^([A-Z_]+)=(.*)$")
      message(FATAL_ERROR "talvenor_folders: ${pair} is no NAME=value")
    endif()
    string(TOLOWER "${CMAKE_MATCH_1}" variable)
    string(APPEND header "extern \"C\" const char ${variable}[];\n#define ${CMAKE_MATCH_1} ${variable}\n")
    string(APPEND source "extern \"C\" const char ${variable}[] = \"${CMAKE_MATCH_2}\";\n")
  endforeach()
  file(GENERATE OUTPUT "${stem}.h" CONTENT "${header}")
  file(GENERATE OUTPUT "${stem}.cpp" CONTENT "${source}")
  target_sources(${target} PRIVATE "${stem}.cpp")
  set_source_files_properties("${stem}.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_compile_options(${target} PRIVATE "SHELL:-include ${stem}.h")
endfunction()

# talvenor_gtk_tests(<name> [SHARDS n] LINK libs...)
# One GoogleTest binary from every .cpp in the component's tests/gtk/
# folder, run under a private Xvfb with a pinned screen, theme and scale, so
# that screenshots (build/test/tests/screenshots) and positions repeat.
# Without xvfb-run the test says so and counts as skipped. With SHARDS it
# runs as n CTest tests, <name>_1 to <name>_n, each a GoogleTest shard under
# its own Xvfb, whose display numbers each shard looks for from a base of its
# own, so that shards started together do not take the same one.
function(talvenor_gtk_tests name)
  if(NOT TALVENOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk/*.cpp)
  # The binary sets the environment below itself when run by hand.
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/cmake/gtk_test_environment.cpp)
  talvenor_test_sanitizers(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                           BUILD_RPATH "${TALVENOR_RUN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
  talvenor_folders(${name} "TALVENOR_TEST_OUTPUT=${CMAKE_BINARY_DIR}/tests/screenshots"
                   "TALVENOR_RUN_DIR=${TALVENOR_RUN_DIR}")
  # The libraries load their GTK modules when a display is used.
  add_dependencies(${name} TalvenorAppGtk)
  if(TARGET TalvenorDispGtk)
    add_dependencies(${name} TalvenorDispGtk)
  endif()
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    set(environment "TALVENOR_RESOURCES=${TALVENOR_RUN_DIR};GDK_BACKEND=x11;GTK_THEME=Adwaita;GDK_SCALE=1;GDK_DPI_SCALE=1;NO_AT_BRIDGE=1;GTK_A11Y=none;ASAN_OPTIONS=detect_leaks=0:${TALVENOR_TEST_ASAN_OPTIONS}")
    if(NOT ARG_SHARDS)
      set(ARG_SHARDS 1)
    endif()
    foreach(shard RANGE 1 ${ARG_SHARDS})
      math(EXPR index "${shard} - 1")
      math(EXPR display "99 + 100 * ${index}")
      set(test ${name})
      set(shard_environment ${environment})
      if(ARG_SHARDS GREATER 1)
        set(test ${name}_${shard})
        list(APPEND shard_environment "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${index}")
      endif()
      add_test(NAME ${test}
               COMMAND ${XVFB_RUN} -a -n ${display} -s "-screen 0 1920x1440x24 -dpi 96 -nolisten tcp"
                       $<TARGET_FILE:${name}>)
      set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "${shard_environment}"
        ENVIRONMENT_MODIFICATION "TALVENOR_NODISPLAY=unset:"
        SKIP_RETURN_CODE 77
        # Processes of slow cases: started first, as the program's shards are.
        COST 200)
    endforeach()
  else()
    add_test(NAME ${name} COMMAND sh -c "echo 'xvfb-run is missing: the GTK tests are skipped'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# talvenor_plugin(<name> KIND <ext> FOLDER <Filters|Effects|Printers|Engines|Special>
#                 SOURCES files... [LINK libs...] [TEST])
# A plug-in module: a shared object named <name>.<ext> (no lib prefix) in the
# run tree's plug-in folder, linked to the framework so that it shares the
# program's allocator and globals. -Bsymbolic binds the entry names every
# module defines (mi, cmd, newinit ...) to the module's own. A .rsc beside the
# sources named after the module goes with it.
# TEST builds a plug-in for the tests alone: it goes to
# ${TALVENOR_TEST_PLUGIN_DIR}/<Folder>, never into the run tree, and only
# when the tests are built.
set(TALVENOR_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/test-plugins)
function(talvenor_plugin name)
  cmake_parse_arguments(ARG "TEST" "KIND;FOLDER" "SOURCES;LINK" ${ARGN})
  set(kinds dfl tfl gfl eff prt lan ext cod spl str)
  set(folders Filters Effects Printers Engines Special)
  if(NOT ARG_KIND IN_LIST kinds)
    message(FATAL_ERROR "talvenor_plugin(${name}): KIND must be one of ${kinds}")
  endif()
  if(NOT ARG_FOLDER IN_LIST folders)
    message(FATAL_ERROR "talvenor_plugin(${name}): FOLDER must be one of ${folders}")
  endif()
  if(ARG_TEST)
    if(NOT TALVENOR_TESTS)
      return()
    endif()
    set(destination ${TALVENOR_TEST_PLUGIN_DIR}/${ARG_FOLDER})
  else()
    set(destination ${TALVENOR_RUN_DIR}/${ARG_FOLDER})
  endif()
  set(target plugin_${name})
  add_library(${target} MODULE ${ARG_SOURCES})
  if(ARG_TEST)
    talvenor_unoptimized(${target})
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX .${ARG_KIND}
    LIBRARY_OUTPUT_DIRECTORY ${destination})
  target_link_libraries(${target} PRIVATE TalvenorApp TalvenorOS ${ARG_LINK})
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--as-needed)
  set(resources ${CMAKE_CURRENT_SOURCE_DIR}/${name}.rsc)
  if(EXISTS ${resources})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resources} ${destination}/${name}.rsc)
  endif()
  set_property(GLOBAL APPEND PROPERTY TALVENOR_PLUGINS ${target})
endfunction()

# talvenor_plugin_folders()
# Adds every plug-in's folder (src/<Family>/<name> with a CMakeLists.txt).
function(talvenor_plugin_folders)
  file(GLOB folders LIST_DIRECTORIES true
    ${CMAKE_SOURCE_DIR}/src/Filters/* ${CMAKE_SOURCE_DIR}/src/Effects/* ${CMAKE_SOURCE_DIR}/src/Printers/*
    ${CMAKE_SOURCE_DIR}/src/Engines/* ${CMAKE_SOURCE_DIR}/src/Special/*)
  foreach(folder ${folders})
    if(EXISTS ${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

# talvenor_bench(<name> SOURCES files... [LINK libs...])
# A benchmark program bench_<name> in build/release/bench, with Google
# Benchmark's main; scripts/bench.sh <name> runs it.
function(talvenor_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  # bench/ holds the headers the benchmarks share.
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TALVENOR_BENCH_DIR}
    BUILD_RPATH "${TALVENOR_RUN_DIR}")
endfunction()

# talvenor_unity_group(<target> sources...)
# The sources (relative to the project) compile as one unit of the target;
# scripts/unity-groups.py writes the calls (cmake/unity-groups.cmake) after
# checking that each group compiles together. A target that is not built
# in this tree is passed over, as is a source it no longer has.
function(talvenor_unity_group target)
  if(NOT TARGET ${target})
    return()
  endif()
  list(GET ARGN 0 first)
  string(MAKE_C_IDENTIFIER "${first}" group)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
endfunction()

# talvenor_late_bound(<target> <prefix>...)
# The system libraries that pkg_check_modules found under each prefix are
# not linked into the target on x86-64: its entries (src/libs/app/
# latebound.h) open each at the first call of one of its functions, and
# -z defs fails the link on a function missing from the target's list.
# Elsewhere they are linked.
function(talvenor_late_bound target)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    foreach(prefix IN LISTS ARGN)
      target_include_directories(${target} SYSTEM PRIVATE ${${prefix}_INCLUDE_DIRS})
      target_compile_options(${target} PRIVATE ${${prefix}_CFLAGS_OTHER})
    endforeach()
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    if(NOT TALVENOR_FUZZ)
      target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
  else()
    foreach(prefix IN LISTS ARGN)
      target_link_libraries(${target} PRIVATE PkgConfig::${prefix})
    endforeach()
  endif()
endfunction()
