cmake_minimum_required(VERSION 3.25)
# Configures the small tree once per case and checks that a sound tree configures and each
# fault stops the configure with a message naming it.
#   cmake -DVD_HELPERS=<VdTargets.cmake> -DVD_TREE=<tree> -DVD_WORK=<scratch> -P check_tree.cmake
set(cases
  "ok|-"
  "unlisted|lib/extra.cpp is a source of no target"
  "missing_dep|app \\(.*\\) links vd_absent, which no folder defines"
  "missing_lib_dep|vd_more \\(.*\\) links vd_gone, which no folder defines")
set(failures)
foreach(entry ${cases})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 case)
  list(GET parts 1 expected)
  file(REMOVE_RECURSE ${VD_WORK}/${case})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${VD_TREE} -B ${VD_WORK}/${case} -DVD_HELPERS=${VD_HELPERS}
            -DVD_CASE=${case}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "-")
    if(NOT rc EQUAL 0)
      string(APPEND failures "\n${case}: the sound tree did not configure:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    string(APPEND failures "\n${case}: configured although it should have stopped")
  elseif(NOT err MATCHES "${expected}")
    string(APPEND failures "\n${case}: stopped without saying \"${expected}\":\n${err}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
