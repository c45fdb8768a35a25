# Build speed: mold links the big programs in a fraction of the time of the
# system's linker; lld where mold is missing. The objects are the same.
include(CheckLinkerFlag)
foreach(_ld mold lld)
  check_linker_flag(CXX -fuse-ld=${_ld} QUORVANE_HAS_LD_${_ld})
  if(QUORVANE_HAS_LD_${_ld})
    add_link_options(-fuse-ld=${_ld})
    break()
  endif()
endforeach()

# Unity builds: most of a file's compile is parsing the same Qt and standard
# headers, so the sources of each target are compiled a batch at a time in one
# translation unit. A build directory configured with
# -DCMAKE_UNITY_BUILD=OFF compiles every file on its own again (which shows
# a file that leans on a header only its batch mates include).
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
endif()
# GCC takes a batch's files for headers, and warns of every class there (each
# test of a fixture in an anonymous namespace) whose base is file-local.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
