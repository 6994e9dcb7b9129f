# Settings every target of the project shares: language level and warnings.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# On Windows a static archive wins over a DLL's import library wherever both
# are there (zlib), so the programs need no DLLs of ours but Qt's.
if(WIN32)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a)
endif()

add_library(shopmover_common INTERFACE)
target_compile_features(shopmover_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(shopmover_common INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>)
target_include_directories(shopmover_common INTERFACE ${PROJECT_SOURCE_DIR})

option(SHOPMOVER_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
if(SHOPMOVER_SANITIZE)
  target_compile_options(shopmover_common INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(shopmover_common INTERFACE -fsanitize=address,undefined)
endif()

option(SHOPMOVER_SANITIZE_THREADS "Build with the thread sanitizer" OFF)
if(SHOPMOVER_SANITIZE_THREADS)
  target_compile_options(shopmover_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(shopmover_common INTERFACE -fsanitize=thread)
endif()

# Windows programs carry the window's icon (app/resources/shopmover.ico,
# rendered from appIcon.svg at 16, 24, 32, 48 and 256 px) and a version
# resource made from the project's version, described by `description`.
function(shopmover_add_program_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(SHOPMOVER_RC_FILE_NAME "${target}.exe")
  set(SHOPMOVER_RC_DESCRIPTION "${description}")
  set(SHOPMOVER_RC_ICON "${PROJECT_SOURCE_DIR}/app/resources/shopmover.ico")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/programResource.rc.in" "${script}" @ONLY)
  target_sources(${target} PRIVATE "${script}")
endfunction()
