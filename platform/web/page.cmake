# The browser build of the game: emscripten's output for `varnholt`, and the page
# around it in app/web-dist of the build (the folder that varnholt-server serves at
# /play/): the game's files named by their content for long caching, each with a
# gzip sibling, the page, the web app manifest with the icons we draw, and the
# service worker that opens the game with no network.
set(web_dir ${CMAKE_SOURCE_DIR}/platform/web)
set_target_properties(varnholt PROPERTIES SUFFIX .js)
target_link_options(varnholt PRIVATE
  # Threads for the decoding and the music rendering, as on the desktop; the
  # pool is ready before main() so that a thread starts when asked.
  -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=6
  # Memory grows as the downloads come in. Growth with threads makes the page's
  # JavaScript check its views of memory at each access, which only the little
  # JavaScript there is (fetch, the canvas, sound) pays for.
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMAXIMUM_MEMORY=1GB -Wno-pthreads-mem-growth
  -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker
  "SHELL:-sEXPORTED_RUNTIME_METHODS=['FS','ENV','IDBFS','addRunDependency','removeRunDependency','lengthBytesUTF8','stringToUTF8','UTF8ToString']"
  "SHELL:-sEXPORTED_FUNCTIONS=['_main','_varnholt_run_script','_varnholt_sync_again','_varnholt_frame_stats','_malloc','_free']"
  "SHELL:--js-library ${web_dir}/sdl_needs.js"
  "SHELL:--pre-js ${web_dir}/page/pre.js"
  # The text renderer's font, at the path it has on the desktop.
  "SHELL:--preload-file ${VARNHOLT_FONT}@${VARNHOLT_FONT}")
set_property(TARGET varnholt APPEND PROPERTY LINK_DEPENDS ${web_dir}/page/pre.js ${web_dir}/fetch.js
  ${web_dir}/sdl_needs.js)

file(GLOB page_sources CONFIGURE_DEPENDS ${web_dir}/page/*)
add_custom_command(TARGET varnholt POST_BUILD
  COMMAND python3 ${web_dir}/make_page.py --build $<TARGET_FILE_DIR:varnholt> --page ${web_dir}/page
    --out ${CMAKE_CURRENT_BINARY_DIR}/web-dist
  COMMENT "Making the page in ${CMAKE_CURRENT_BINARY_DIR}/web-dist"
  VERBATIM)
set_property(TARGET varnholt APPEND PROPERTY LINK_DEPENDS ${page_sources} ${web_dir}/make_page.py)
