# Adds the sources of one subsystem folder to a target. Sources are globbed so
# that adding a class never touches a shared list; the widgets of a subsystem
# live in its ui/ folder and go to the widget library instead.
function(quorvane_add_folder target folder)
  file(GLOB _src CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  target_sources(${target} PRIVATE ${_src})
endfunction()

function(quorvane_add_ui_folder folder)
  if(EXISTS ${folder}/ui)
    file(GLOB _src CONFIGURE_DEPENDS ${folder}/ui/*.cpp ${folder}/ui/*.h)
    # The core folders are added before the widget library exists: add the
    # sources once the top level is done, with the file list fixed now.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL target_sources quorvane_ui PRIVATE [[${_src}]])")
  endif()
endfunction()
