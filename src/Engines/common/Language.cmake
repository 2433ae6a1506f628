# talvenor_language(<name> [RULES] [CAPITALS <mode>])
# One language engine: the shared frame built with the language's name and
# its word tables (tables.cpp of its folder), linked to the shared engine
# code and the formatting calls. RULES hyphenates by the American rules
# instead of patterns; CAPITALS is the default capitals mode (1: a word with
# a capital is left whole).
function(talvenor_language name)
  cmake_parse_arguments(ARG "RULES" "CAPITALS" "" ${ARGN})
  if(NOT ARG_CAPITALS)
    set(ARG_CAPITALS 1)
  endif()
  set(common ${PROJECT_SOURCE_DIR}/src/Engines/common)
  talvenor_plugin(${name} KIND lan FOLDER Engines SOURCES ${common}/main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tables.cpp LINK langformat langengine)
  target_compile_definitions(plugin_${name} PRIVATE LANGUAGE_NAME="${name}" LANGUAGE_CAPITALS=${ARG_CAPITALS}
    LANGUAGE_RULES=$<BOOL:${ARG_RULES}>)
endfunction()
