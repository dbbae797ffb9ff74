# The libraries of the Windows build, built by scripts/windows/deps.sh into ZORALT_WINDOWS_DEPS
# (static libraries and headers), under the names the Linux build gets from pkg-config, so that the
# targets that link them are the same on both systems.
set(ZORALT_WINDOWS_DEPS "" CACHE PATH "The prefix scripts/windows/deps.sh built the libraries into")
if(NOT EXISTS "${ZORALT_WINDOWS_DEPS}/include/nlohmann/json.hpp")
  message(FATAL_ERROR "No Windows libraries in '${ZORALT_WINDOWS_DEPS}': run scripts/windows.sh, which builds them")
endif()

function(zoralt_windows_library target archive)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${ZORALT_WINDOWS_DEPS}/lib/${archive}
    INTERFACE_INCLUDE_DIRECTORIES ${ZORALT_WINDOWS_DEPS}/include)
endfunction()

zoralt_windows_library(PkgConfig::UTF8PROC libutf8proc.a)
# Its functions are declared for a DLL unless told otherwise.
set_property(TARGET PkgConfig::UTF8PROC PROPERTY INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)
zoralt_windows_library(PkgConfig::JPEG libjpeg.a)
zoralt_windows_library(PkgConfig::WEBP libwebp.a)
zoralt_windows_library(zoralt_windows_zlib /usr/x86_64-w64-mingw32/lib/libz.a)
set_property(TARGET zoralt_windows_zlib PROPERTY IMPORTED_LOCATION /usr/x86_64-w64-mingw32/lib/libz.a)
zoralt_windows_library(PkgConfig::PNG libpng16.a)
set_property(TARGET PkgConfig::PNG PROPERTY INTERFACE_LINK_LIBRARIES zoralt_windows_zlib)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${ZORALT_WINDOWS_DEPS}/include)

# Unicode Win32 calls throughout, a lean windows.h without min and max, Windows 10's interfaces,
# and localtime_r and the other POSIX thread-safe forms of the C runtime.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
  _POSIX_THREAD_SAFE_FUNCTIONS)
