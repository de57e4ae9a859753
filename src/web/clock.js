// The clock the program reads its world's second from. An address ending in
// #second=EPOCH starts the program in the world that a start at that second
// builds, on any device; without one the real clock runs, as on the desktop.
// The clock notes its last reading, so the page can tell which second built
// the world on screen. Runs before the program, so the program reads it.
'use strict';

var pageClock = (function() {
  var SECOND_MS = 1000;
  // The largest second every build of the program reads back unchanged.
  var LAST_SECOND = 2147483647;
  var ADDRESS = /^#second=(\d{1,10})$/;
  var match = ADDRESS.exec(location.hash);
  var asked = match && Number(match[1]) <= LAST_SECOND ? Number(match[1]) : null;
  var realNow = Date.now, startedAt = null, lastRead = 0;
  // The asked second holds until the program has built its world, however
  // long the page took to load, and runs on from there.
  Date.now = function() {
    var t = asked === null ? realNow() :
      asked * SECOND_MS + (startedAt === null ? 0 : realNow() - startedAt);
    lastRead = t;
    return t;
  };
  // A new second typed into the address builds its world at once.
  window.addEventListener('hashchange', function() { location.reload(); });
  return {
    asked: asked,
    refused: asked === null && location.hash.indexOf('#second=') === 0,
    started: function() { if (startedAt === null) startedAt = realNow(); },
    lastSecond: function() { return Math.floor(lastRead / SECOND_MS); },
    address: function(second) {
      return location.href.replace(/#.*$/, '') + '#second=' + second;
    },
  };
})();
