# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model,
# which std::thread needs). The libraries come from the dependency cache that
# scripts/windows/deps fills; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

get_filename_component(shopmover_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(SHOPMOVER_WINDOWS_DEPS "${shopmover_source_dir}/build/windows-deps/prefix"
    CACHE PATH "Where the cross-built dependencies are installed")

# Programs the build runs on this machine (the artwork renderer), which
# scripts/windows/deps builds with this machine's compiler and Qt.
set(SHOPMOVER_HOST_TOOLS "${shopmover_source_dir}/build/windows-deps/host/bin"
    CACHE PATH "Where the build machine's own tools for the cross build are installed")

set(CMAKE_FIND_ROOT_PATH "${SHOPMOVER_WINDOWS_DEPS}" "${SHOPMOVER_WINDOWS_DEPS}/qt6"
    /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every dependency but Qt is linked statically; the runtime of the compiler
# is linked in too.
set(Boost_USE_STATIC_LIBS ON)
set(Boost_NO_BOOST_CMAKE ON)
# Our Boost.Regex is plain libboost_regex.a, not named the MSVC way.
set(Boost_LIB_PREFIX "")
set(BOOST_ROOT "${SHOPMOVER_WINDOWS_DEPS}")
set(OPENSSL_USE_STATIC_LIBS ON)
set(OPENSSL_ROOT_DIR "${SHOPMOVER_WINDOWS_DEPS}")
# Libraries named by -l (the compiler's runtime, winpthread) are taken from
# their static archives; Qt's import libraries are named by full path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Qt for Windows runs the Qt tools built for this machine (moc, rcc, uic).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR "${shopmover_source_dir}/scripts/windows/wine-run")

# pkg-config reads only the cross-built libraries' files.
set(ENV{PKG_CONFIG_LIBDIR} "${SHOPMOVER_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
