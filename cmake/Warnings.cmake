# Compiler flags shared by every target of the project.
add_library(plotvane_flags INTERFACE)
target_compile_options(plotvane_flags INTERFACE -Wall -Wextra -Wpedantic
  -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(plotvane_flags INTERFACE -Wshadow=local)
endif()
if(PLOTVANE_WERROR)
  target_compile_options(plotvane_flags INTERFACE -Werror)
endif()
if(PLOTVANE_SANITIZE)
  target_compile_options(plotvane_flags INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(plotvane_flags INTERFACE -fsanitize=address,undefined)
endif()
if(PLOTVANE_FUZZ)
  target_compile_options(plotvane_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(plotvane_flags INTERFACE -fsanitize=address,undefined)
endif()

# Adds a library built from every source below `dir` (new files are picked up on the next build),
# less the folders below `dir` named after EXCLUDE (libraries of their own).
function(plotvane_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(sub IN LISTS arg_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${sub}")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC plotvane_flags)
endfunction()
