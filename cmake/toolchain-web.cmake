# The browser, with Debian's emscripten (apt-get install emscripten node-acorn). Its
# ports download their sources, so none is used: SDL2, SDL2_ttf, freetype, mpg123
# and Bullet come from Debian's source packages through scripts/third-party. The
# node on PATH may not be Debian's, and emscripten's JavaScript tools need Debian's
# node modules (acorn among them).
# The configure checks that run what they compile (emscripten's CheckTypeSize among
# them) run it under node, whose own fetch (node 18 and later) cannot load the
# .wasm from a file: without the flag every such run fails, and a size reads 7.
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/node;--no-experimental-fetch"
  CACHE FILEPATH "How programs built for the browser run on the build machine")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(ENV{NODE_PATH} /usr/share/nodejs)
# The engine decodes downloads and renders music on worker threads, as on the
# desktop, so every object of the browser build, the libraries' too, is compiled
# for shared memory (the linker refuses to mix the two kinds); the page is then
# served cross-origin isolated.
set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_FLAGS_INIT "-pthread")
