# Small helpers shared by every folder.

# portal_subfolders() : adds every folder below the calling one that has a
# CMakeLists.txt, so that a new folder needs no line elsewhere.
function(portal_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# portal_library(<name> [DEPS libs...]) : a static library of every .cpp in the
# calling folder (subfolders excluded), headers included as "<folder>/x.h".
function(portal_library name)
  cmake_parse_arguments(PL "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${PL_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(PL_DEPS)
    target_link_libraries(${name} PUBLIC ${PL_DEPS})
  endif()
endfunction()

# portal_test(<name> SOURCES files... DEPS libs...) : one GoogleTest executable,
# registered with CTest test by test.
function(portal_test name)
  cmake_parse_arguments(PT "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${PT_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 ${PT_PROPERTIES})
endfunction()

# portal_fuzzer(<name> SOURCES files... DEPS libs...) : a libFuzzer target, only
# when PORTAL_FUZZ is on (configure with CC=clang CXX=clang++).
function(portal_fuzzer name)
  cmake_parse_arguments(PF "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT PORTAL_FUZZ)
    return()
  endif()
  add_executable(${name} ${PF_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${PF_DEPS})
  add_dependencies(fuzzers ${name})
endfunction()

include(GoogleTest)
