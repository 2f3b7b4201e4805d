# quorvel_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] [TIMEOUT <s>] [LABELS <labels...>])
# One GoogleTest executable linked with the core and the shared fakes; every
# test case becomes its own CTest test, with a timeout.
find_package(GTest REQUIRED)
include(GoogleTest)

function(quorvel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quorvel_test_support quorvel_core ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  quorvel_set_warnings(${T_NAME})
  # One variable only: a list value would be split by the property parser.
  # Tests find the build folder from their own path.
  set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QUORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
