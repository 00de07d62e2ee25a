# veltrix_add_test(NAME <name> SOURCES <files...> LIBS <libs...>)
# One Qt Test executable registered in CTest, run offscreen.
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
    TIMEOUT 300)
endfunction()
