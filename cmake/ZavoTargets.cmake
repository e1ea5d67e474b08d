# zavo_library(NAME SOURCES... [LINK libs...]): a static library of our own code.
function(zavo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZAVO_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
endfunction()

# zavo_test(NAME SOURCES... [LINK libs...]): a GoogleTest program registered with ctest as one
# test. Under Wine every test program start costs a process, so ctest runs whole programs. The run
# goes through check-gtest-run.sh, which passes only when the program's own output says it passed.
function(zavo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZAVO_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ZAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LINK} zavo_gtest_main)
  zavo_add_gtest_run(${name} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
endfunction()

# zavo_add_gtest_run(NAME COMMAND...): registers COMMAND (a runner and a GoogleTest program) as a
# ctest test that must prove its own success; see cmake/check-gtest-run.sh.
function(zavo_add_gtest_run name)
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-gtest-run.sh ${ARGN} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# zavo_copy_beside(TARGET BUILT...): copies the files of the BUILT targets into TARGET's folder
# before TARGET builds, and again whenever one of them was rebuilt: the copy runs on every build
# (copy_if_different leaves unchanged files alone), so a test never runs against a stale copy of a
# module that changed while the test program itself did not.
function(zavo_copy_beside target)
  set(files "")
  foreach(built ${ARGN})
    list(APPEND files $<TARGET_FILE:${built}>)
  endforeach()
  add_custom_target(${target}_beside ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} $<TARGET_FILE_DIR:${target}>
    COMMENT "Copying ${ARGN} beside ${target}"
    VERBATIM)
  add_dependencies(${target}_beside ${ARGN})
  add_dependencies(${target} ${target}_beside)
endfunction()
