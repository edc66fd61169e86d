# cmake -DEXE=program.exe -P check-manifest.cmake: fails unless the program
# carries the manifest of cmake/windows-manifest.xml, long paths included.
file(STRINGS "${EXE}" found REGEX "longPathAware[^<]*>true</longPathAware>")
if(NOT found)
  message(FATAL_ERROR "${EXE}: no manifest declaring longPathAware")
endif()
file(STRINGS "${EXE}" found REGEX "requestedExecutionLevel level=\"asInvoker\"")
if(NOT found)
  message(FATAL_ERROR "${EXE}: the manifest does not run it as the invoker")
endif()
