# Files compiled on their own in a unity build (cmake/QuorvaneBuildSpeed.cmake),
# each with the reason: what they declare would clash with, or leak into, the
# other files of their batch. The batches follow the order of a target's
# files, so a new file can meet any other of its target: a build directory
# configured with -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 compiles each target as one
# batch and shows every clash at once. A file-local helper whose name another
# file of the target uses too is better renamed than left out.
function(quorvane_unity_exclude target)
  if(TARGET ${target})
    list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# A using-directive for the worksheet bounds, whose names the other readers
# use for their own bounds.
quorvane_unity_exclude(quorvane_platform platform/DbLotusReader.cpp)
quorvane_unity_exclude(quorvane-tables platform/tablereader/LotusSheets.cpp)
# A using-directive for the decoder's namespace, and a definition that must
# come before the decoder's headers are first read.
foreach(_t test_barcode test_printing test_design)
  quorvane_unity_exclude(${_t} tests/barcode/BarcodeTestSupport.cpp)
endforeach()
# The desktop's classes, which a test of the same target still declares as
# its own.
quorvane_unity_exclude(test_app tests/app/LabelOpenDesktopTest.cpp)
