// The browser's fetch for the HTTP client (http_fetch.cpp). A transfer's outcome
// waits here until the client asks at its next frame, as libcurl's does on the
// desktop; a transfer given up is aborted, so nothing arrives for it later.
mergeInto(LibraryManager.library, {
  $VarnholtFetch: {
    next: 1,
    live: {},
    // A secure page may not fetch plain HTTP, and the server lists name the roles
    // of its HTTP port (the leaderboard, the upload log) there: the page's own
    // server answers every role on its HTTPS port, the page's origin, as well.
    reachable: function (url) {
      var at = new URL(url, location.href);
      if (location.protocol === 'https:' && at.protocol === 'http:' && at.hostname === location.hostname)
        return location.origin + at.pathname + at.search;
      return url;
    },
    // libcurl's words for the same failures, so that the logs read alike.
    fail: function (t, text) {
      if (t.state !== 0) return;
      t.state = 2;
      t.error = text;
      if (t.timer) clearInterval(t.timer);
      t.controller.abort();
    },
  },

  varnholt_fetch_start__deps: ['$VarnholtFetch'],
  varnholt_fetch_start: function (urlPtr, connectMs, stallMs) {
    var F = VarnholtFetch;
    var id = F.next++;
    var t = { controller: new AbortController(), state: 0, status: 0, statusText: '',
              error: '', body: null, answered: false, started: performance.now() };
    t.lastByte = t.started;
    F.live[id] = t;
    // No answer within the connect time, or no byte for the stall time, fails the
    // transfer as the desktop's timeouts do.
    t.timer = setInterval(function () {
      var now = performance.now();
      if (!t.answered && now - t.started > connectMs)
        F.fail(t, 'Timeout was reached: no answer within ' + connectMs + ' ms');
      else if (t.answered && now - t.lastByte > stallMs)
        F.fail(t, 'Timeout was reached: no data for ' + Math.round(stallMs / 1000) + ' s');
    }, 250);
    fetch(F.reachable(UTF8ToString(urlPtr)), { signal: t.controller.signal, cache: 'no-store',
                                  credentials: 'same-origin', redirect: 'follow' })
      .then(function (response) {
        t.answered = true;
        t.lastByte = performance.now();
        t.status = response.status;
        t.statusText = response.statusText;
        var reader = response.body.getReader();
        var chunks = [], size = 0;
        function pump() {
          return reader.read().then(function (part) {
            if (t.state !== 0) return;
            if (part.done) {
              var body = new Uint8Array(size), at = 0;
              for (var i = 0; i < chunks.length; ++i) { body.set(chunks[i], at); at += chunks[i].length; }
              t.body = body;
              t.state = 1;
              clearInterval(t.timer);
              return;
            }
            t.lastByte = performance.now();
            chunks.push(part.value);
            size += part.value.length;
            return pump();
          });
        }
        return pump();
      })
      .catch(function (e) {
        F.fail(t, t.answered ? 'Failure when receiving data from the peer: ' + e.message
                             : "Couldn't connect to server: " + e.message);
      });
    return id;
  },

  // 0 in flight, 1 answered (any status), 2 failed without an answer.
  varnholt_fetch_state__deps: ['$VarnholtFetch'],
  varnholt_fetch_state: function (id) {
    var t = VarnholtFetch.live[id];
    return t ? t.state : 2;
  },

  varnholt_fetch_status__deps: ['$VarnholtFetch'],
  varnholt_fetch_status: function (id) {
    var t = VarnholtFetch.live[id];
    return t ? t.status : 0;
  },

  // The status text (which 1) or the failure (which 2), as a C string to free.
  varnholt_fetch_text__deps: ['$VarnholtFetch'],
  varnholt_fetch_text: function (id, which) {
    var t = VarnholtFetch.live[id];
    var text = !t ? 'the transfer is gone' : which === 1 ? t.statusText : t.error;
    var size = lengthBytesUTF8(text) + 1;
    var ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
  },

  varnholt_fetch_body_size__deps: ['$VarnholtFetch'],
  varnholt_fetch_body_size: function (id) {
    var t = VarnholtFetch.live[id];
    return t && t.body ? t.body.length : 0;
  },

  varnholt_fetch_body_copy__deps: ['$VarnholtFetch'],
  varnholt_fetch_body_copy: function (id, ptr) {
    var t = VarnholtFetch.live[id];
    if (t && t.body) HEAPU8.set(t.body, ptr);
  },

  varnholt_fetch_close__deps: ['$VarnholtFetch'],
  varnholt_fetch_close: function (id) {
    var F = VarnholtFetch, t = F.live[id];
    if (!t) return;
    if (t.state === 0) F.fail(t, 'aborted');
    if (t.timer) clearInterval(t.timer);
    delete F.live[id];
  },
});
