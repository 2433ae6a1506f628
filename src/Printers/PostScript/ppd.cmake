# The PostScript driver's PPD reader, its option record with the SETOUTPUT
# arguments and page query, and its options panel: a library the driver
# links, and their tests.
add_library(talvenor_ppd STATIC ${CMAKE_CURRENT_LIST_DIR}/ppd.cpp ${CMAKE_CURRENT_LIST_DIR}/options.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/req.cpp)
set_target_properties(talvenor_ppd PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(talvenor_ppd PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(talvenor_ppd PUBLIC TalvenorDisp TalvenorApp TalvenorOS)

set(ppd_test_sources ${CMAKE_CURRENT_LIST_DIR}/tests/ppd_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/options_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/tests/panel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/leak_suppressions.cpp)
# The panel's tests run on the host without a display.
talvenor_tests(ppd_tests NO_DISPLAY NO_SYSTEM_FONTS LINK talvenor_ppd TalvenorApp TalvenorOS SOURCES ${ppd_test_sources})
if(TARGET ppd_tests)
  talvenor_folders(ppd_tests "TALVENOR_PPD_TESTS=${CMAKE_CURRENT_LIST_DIR}/tests")
  # Every PPD of openprinting-ppds is a long case of its own, run beside
  # the others.
  set_tests_properties(ppd_tests PROPERTIES ENVIRONMENT
    "TALVENOR_RESOURCES=${TALVENOR_RUN_DIR};GTEST_FILTER=-PPDTest.EveryOpenPrintingPPDParses")
  add_test(NAME ppd_tests_openprinting COMMAND ppd_tests --gtest_filter=PPDTest.EveryOpenPrintingPPDParses)
  set_tests_properties(ppd_tests_openprinting PROPERTIES ENVIRONMENT "TALVENOR_RESOURCES=${TALVENOR_RUN_DIR}")
endif()

# The panel in the print-setup requester under the private Xvfb.
talvenor_gtk_tests(ppd_gtk_tests LINK talvenor_ppd TalvenorApp_testing TalvenorOS_testing)
if(TARGET ppd_gtk_tests)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PPD_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(ppd_gtk_tests PRIVATE PkgConfig::PPD_CAIRO)
  target_include_directories(ppd_gtk_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/libs/app/tests/gtk)
  talvenor_folders(ppd_gtk_tests "TALVENOR_PPD_TESTS=${CMAKE_CURRENT_LIST_DIR}/tests")
  add_dependencies(ppd_gtk_tests TalvenorDisp)
endif()
