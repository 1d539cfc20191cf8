// SDL's browser sound calls these from its own JavaScript, which emscripten's SDL
// port would bring along: the sound context waits for the page's first touch or
// key (autoResumeAudioContext), and the sound callback is called through dynCall.
mergeInto(LibraryManager.library, {
  varnholt_sdl_needs__deps: ['$autoResumeAudioContext', '$dynCall'],
  varnholt_sdl_needs: function () {},
});
