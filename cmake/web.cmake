# The libraries of the browser build: SDL2, SDL2_ttf with freetype, mpg123 (and
# Bullet, through third_party.cmake) built for emscripten from Debian's source
# packages by scripts/third-party; the header-only ones from Debian's -dev packages
# as they are. They get the names that the desktop's find_package calls give, so
# the rest of the build does not tell the targets apart.
include(${CMAKE_CURRENT_LIST_DIR}/third_party.cmake)

# Debian's headers sit among the host's own in /usr/include, which must not come
# into a browser build: each header-only library gets a folder of its own.
set(web_headers ${CMAKE_BINARY_DIR}/header-only)
foreach(dir glm fmt CLI stb)
  file(MAKE_DIRECTORY ${web_headers})
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()
set(GLM_INCLUDE_DIR ${web_headers})

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_headers}
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_headers})
add_library(web_stb STATIC ${CMAKE_SOURCE_DIR}/platform/web/stb.c)
target_include_directories(web_stb SYSTEM PUBLIC ${web_headers})
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_LINK_LIBRARIES web_stb)

varnholt_third_party(sdl2 sdl2_prefix)
varnholt_third_party(freetype freetype_prefix)
varnholt_third_party(sdl2-ttf sdl2_ttf_prefix)
varnholt_third_party(mpg123 mpg123_prefix)
add_library(SDL2::SDL2 INTERFACE IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${sdl2_prefix}/include
  INTERFACE_LINK_LIBRARIES ${sdl2_prefix}/lib/libSDL2.a)
add_library(PkgConfig::SDL2_TTF INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2_TTF PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${sdl2_ttf_prefix}/include;${sdl2_ttf_prefix}/include/SDL2;${sdl2_prefix}/include/SDL2"
  INTERFACE_LINK_LIBRARIES "${sdl2_ttf_prefix}/lib/libSDL2_ttf.a;${freetype_prefix}/lib/libfreetype.a")
add_library(PkgConfig::MPG123 INTERFACE IMPORTED)
set_target_properties(PkgConfig::MPG123 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${mpg123_prefix}/include
  INTERFACE_LINK_LIBRARIES ${mpg123_prefix}/lib/libmpg123.a)


