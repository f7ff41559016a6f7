# clientdb_warnings(target): the warning set of every target of our own.
# CLIENTDB_WERROR (on in `make test` and so in CI) makes warnings errors,
# except -Wrestrict, whose reports GCC 12 raises falsely in optimised builds
# (std::string in inlined code); a user's build never fails on a warning.
function(clientdb_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CLIENTDB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()

# clientdb_layer(name [lower layers...]): one library from the sources of src/<name>/.
# A layer may only link the layers below it, so an upward include fails to link.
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
