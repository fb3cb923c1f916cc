# Every subsystem folder is one library of all the .cpp files in it (not in its subfolders),
# so adding a file needs no edit here.
function(quelmo_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # Header-only for now: keep the target so dependents can link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# One test executable per tests/ folder, from all its *_test.cpp files plus any support
# .cpp files there; each test is labelled with its subsystem so `ctest -L db` runs one alone.
function(quelmo_test_folder name label)
  cmake_parse_arguments(ARG "OWN_MAIN;SERIAL" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest_main GTest::gmock)
  endif()
  set(props LABELS ${label})
  if(ARG_SERIAL)
    # Tests that share one server take turns, so one test's KILL or timeout cannot hit another.
    list(APPEND props RESOURCE_LOCK ${label})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    TEST_PREFIX ${label}.
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60)
endfunction()
