# The browser, with Debian's emscripten (apt-get install emscripten node-acorn). Its
# ports download their sources, so none is used: SDL2, SDL2_ttf, freetype, mpg123
# and Bullet come from Debian's source packages through scripts/third-party. The
# node on PATH may not be Debian's, and emscripten's JavaScript tools need Debian's
# node modules (acorn among them).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(ENV{NODE_PATH} /usr/share/nodejs)
