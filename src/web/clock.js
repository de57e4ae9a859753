// The page's clock, fogseek.clock: the second the program's world clock
// reads (page_clock.cpp calls seconds()). An address ending in
// #second=EPOCH starts the program in the world that a start at that second
// builds, on any device; without one the real clock runs, as on the desktop.
// The clock notes its last reading, so the page can tell which second built
// the world on screen. Only the program's clock changes: the page's own
// Date.now stays the browser's.
'use strict';

(() => {
  const SECOND_MS = 1000;
  // The largest second every build of the program reads back unchanged.
  const LAST_SECOND = 2147483647;
  const ADDRESS = /^#second=(\d{1,10})$/;
  const match = ADDRESS.exec(location.hash);
  /** @type {number | null} */
  const asked = match && Number(match[1]) <= LAST_SECOND ? Number(match[1]) : null;
  /** @type {number | null} */
  let startedAt = null;
  let lastRead = 0;

  // A new second typed into the address builds its world at once.
  window.addEventListener('hashchange', () => location.reload());

  window.fogseek.clock = {
    asked,
    refused: asked === null && location.hash.startsWith('#second='),
    // The asked second holds until the program has built its world, however
    // long the page took to load, and runs on from there.
    seconds() {
      const now = Date.now();
      const ms = asked === null ? now : asked * SECOND_MS + (startedAt === null ? 0 : now - startedAt);
      lastRead = Math.floor(ms / SECOND_MS);
      return lastRead;
    },
    started() {
      if (startedAt === null) startedAt = Date.now();
    },
    lastSecond: () => lastRead,
    address: (second) => `${location.href.replace(/#.*$/, '')}#second=${second}`,
  };
})();
