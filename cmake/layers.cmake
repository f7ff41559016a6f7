# clientdb_warnings(target): the warning set of every target of our own.
# CLIENTDB_WERROR (on in `make test` and so in CI) makes warnings errors,
# except -Wrestrict, whose reports GCC 12 raises falsely in optimised builds
# (std::string in inlined code); a user's build never fails on a warning.
# Under the sanitizers GCC reports -Wmaybe-uninitialized inside the standard
# library where nothing is uninitialized, so that one warning is left out
# there; the clang fuzzing build never fails on a warning, since it exists to
# find faults at run time.
function(clientdb_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CLIENTDB_WERROR AND NOT CLIENTDB_FUZZ)
    target_compile_options(${target} PRIVATE -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
  if(CLIENTDB_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# The layers of src/, lowest first. Each links the one below it and may include
# the headers of every layer below it, never of one above (tests/layering_check.cmake).
set(CLIENTDB_LAYERS platform journal dos ui screens store agency output search printing batch shell)
# Layers that stand beside the layer before them in the list, on one level:
# such a layer links what that one links, neither includes the other's headers,
# and the layer after the level links them all. Finding (search) and sorting
# and printing (printing) share nothing but what lies below them.
set(CLIENTDB_BESIDE_LAYERS printing)

# clientdb_layers(): one library per layer, each linking the level below it.
function(clientdb_layers)
  set(level "")  # the layers of the level being built
  set(lower "")  # the layers of the level below it
  foreach(layer IN LISTS CLIENTDB_LAYERS)
    if(NOT layer IN_LIST CLIENTDB_BESIDE_LAYERS)
      set(lower ${level})
      set(level "")
    endif()
    clientdb_layer(${layer} ${lower})
    list(APPEND level ${layer})
  endforeach()
endfunction()

# clientdb_layer_at_least(result layer floor): TRUE when layer is floor or above it.
function(clientdb_layer_at_least result layer floor)
  list(FIND CLIENTDB_LAYERS ${layer} index)
  list(FIND CLIENTDB_LAYERS ${floor} floor_index)
  if(index GREATER_EQUAL floor_index)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# clientdb_layer(name [lower layers...]): one library from the sources of src/<name>/.
# A layer may only link the layers below it, so an upward call fails to link.
function(clientdb_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(target clientdb_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    clientdb_warnings(${target})
    foreach(lower IN LISTS ARGN)
      target_link_libraries(${target} PUBLIC clientdb_${lower})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    foreach(lower IN LISTS ARGN)
      target_link_libraries(${target} INTERFACE clientdb_${lower})
    endforeach()
  endif()
endfunction()
