# patroller_library(NAME SOURCES... DEPS ...) builds a static library from a folder's
# sources (tests excluded) and, when tests are on, one test program from its *_test.cpp.
function(patroller_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O3 reports std::string concatenation as overlapping memcpy (a known false
  # positive inlined from libstdc++); it would fail every -Werror release build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(PATROLLER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(patroller_library name)
  # SOURCES/TESTS name the files when one folder holds more than one library.
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;SOURCES;TESTS" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
    list(TRANSFORM ARG_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE tests)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(tests)
      list(REMOVE_ITEM srcs ${tests})
    endif()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  patroller_warnings(${name})
  if(PATROLLER_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} engine_testing GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name}_tests PRIVATE PATROLLER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    patroller_warnings(${name}_tests)
    gtest_discover_tests(${name}_tests WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# patroller_game_folder() adds a game folder's sources to the one game library and its
# *_test.cpp to the one game test program. The folders call each other both ways, so
# per-folder libraries would buy no layering, only link cycles.
function(patroller_game_folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    list(REMOVE_ITEM srcs ${tests})
  endif()
  target_sources(patroller_game PRIVATE ${srcs})
  set_property(GLOBAL APPEND PROPERTY PATROLLER_GAME_TESTS ${tests})
endfunction()
