# Shared compile settings and helpers for the project's own targets.

add_library(qor_options INTERFACE)
target_compile_options(qor_options INTERFACE -Wall -Wextra)
if(QOR_WERROR)
  target_compile_options(qor_options INTERFACE -Werror)
endif()
# GCC 12's optimiser reports out-of-bounds, overflowing and overlapping copies and unset strings
# inside the standard library's vector and string code on paths that never run (false positives
# of that compiler): in optimised builds these four stay warnings.
if(QOR_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(qor_options INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict
    -Wno-error=maybe-uninitialized>)
endif()
target_include_directories(qor_options INTERFACE ${PROJECT_SOURCE_DIR})
if(QOR_SANITIZE)
  set(QOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(qor_options INTERFACE ${QOR_SANITIZER_FLAGS})
  target_link_options(qor_options INTERFACE ${QOR_SANITIZER_FLAGS})
endif()

# qor_add_layer(NAME DIR [DEPENDS ...]): one static library from every source under DIR.
# Sources are picked up by glob so that adding a concept never touches a shared list.
function(qor_add_layer name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC qor_options ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qor_options ${ARG_DEPENDS})
  endif()
endfunction()
