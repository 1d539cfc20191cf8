// Before main(): SDL's browser back end draws, the data folder is IndexedDB's and
// holds again what it held when the page was last open.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.SDL_VIDEODRIVER = 'emscripten';
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('varnholt-data');
  FS.syncfs(true, function (error) {
    if (error) console.error('varnholt: the saved data could not be read from IndexedDB: ' + error);
    removeRunDependency('varnholt-data');
  });
});
