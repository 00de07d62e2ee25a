# veltrix_add_test(NAME <name> SOURCES <files...> LIBS <libs...>)
# One Qt Test executable registered in CTest, run offscreen.
set(VELTRIX_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run (longer under sanitizers)")
function(veltrix_add_test)
  if(NOT VELTRIX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
  target_compile_definitions(${T_NAME} PRIVATE
    VELTRIX_SCHEMA_DIR="${VELTRIX_SCHEMA_DIR}"
    VELTRIX_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VELTRIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTRIX_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
    TIMEOUT ${VELTRIX_TEST_TIMEOUT})
endfunction()

# veltrix_add_program(<exe> [LIBS <libs...>])
# In a program folder: the static library <exe>_lib from src/*.cpp (forms, modules, state),
# the executable <exe> from main.cpp, and every tests/test_<x>.cpp as the test <exe>_<x>.
function(veltrix_add_program exe)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.h)
  add_library(${exe}_lib STATIC ${sources})
  target_include_directories(${exe}_lib PUBLIC ${dir}/src)
  target_link_libraries(${exe}_lib PUBLIC veltrix_common veltrix_widgets ${P_LIBS})
  if(EXISTS ${dir}/main.cpp)
    add_executable(${exe} ${dir}/main.cpp)
    target_link_libraries(${exe} PRIVATE ${exe}_lib)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    string(REPLACE "test_" "${exe}_" name ${stem})
    veltrix_add_test(NAME ${name} SOURCES ${src} LIBS ${exe}_lib veltrix_testsupport)
  endforeach()
endfunction()

# veltrix_test_uses_robot(<test> [<exe>...])
# The test starts built executables (<exe>...) clicked through by the robot (vx/robot.h):
# they and the robot library are built before it.
function(veltrix_test_uses_robot test)
  if(TARGET ${test})
    add_dependencies(${test} veltrix_robot ${ARGN})
  endif()
endfunction()
