// Sharing a world: an address that names a clock second gives the desktop's
// world and picture at that second, whatever the clock says, and the
// address "Share this world" gives brings back the world on screen exactly,
// also after "Reset Terrain" built a new one.
'use strict';
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {readPpm, agreement} = require('./pictures');

describe(`sharing a world in ${s.engine}`, () => {
  s.useBrowser('share');

  it('an address naming a second gives the desktop\'s world at that second, whatever the clock', async (t) => {
    const second = s.reference.second;
    await s.session.browser.navigate('about:blank');
    await s.openPage('usual', `index.html?clock=${second + s.DAY_S}#second=${second}`);
    const state = await s.worldState();
    await t.test('the desktop\'s pawns', () =>
      assert.deepEqual([s.seekerOf(state), s.targetOf(state)], [s.walk[0].seeker, s.walk[0].target]));
    const share = agreement(await s.canvasPicture(), readPpm(s.desktopPicture), s.pawnMasks(), s.PICTURE_TOLERANCE);
    await t.test(`the desktop's picture (${(share * 100).toFixed(2)}% of pixels agree)`, () =>
      assert.ok(share >= s.PICTURE_AGREEMENT_GOAL));
  });

  it('"Share this world" gives an address that brings the world back', async (t) => {
    const browser = s.session.browser;
    const second = s.reference.second;
    /** @returns {Promise<string>} */
    const address = async () => {
      await browser.execute("document.getElementById('share').click();");
      return browser.execute("return document.getElementById('share-address').value;");
    };
    /** @param {string} shared @param {number} clock */
    const reopen = async (shared, clock) => {
      await browser.navigate('about:blank');
      const url = new URL(shared);
      url.searchParams.set('clock', String(clock));
      const [, variant, file] = url.pathname.split('/');
      return s.openPage(variant, file + url.search + url.hash);
    };
    await browser.navigate('about:blank');
    await s.openPage('usual', `index.html?clock=${second + 2 * s.DAY_S}`);
    const started = await s.worldState();
    const first = await address();
    await t.test('"Share this world" gives an address holding a world code', () =>
      assert.match(first, /#world=[A-Za-z0-9_-]+$/));
    await reopen(first, second + 3 * s.DAY_S);
    const reopened = await s.worldState();
    await t.test('the shared address rebuilds the world the page started in', () =>
      assert.deepEqual(reopened, started));
    await browser.execute('window.testClock.startMs += arguments[0] * 1000;', s.CLOCK_JUMP_S);
    await browser.execute("document.querySelector('[data-entry=\"Reset Terrain\"]').click();");
    const rebuilt = await s.worldState(), second2 = await address();
    await reopen(second2, second + 4 * s.DAY_S);
    const again = await s.worldState();
    await t.test('after "Reset Terrain" the shared address rebuilds its world exactly', () => {
      assert.notEqual(second2, first);
      assert.deepEqual(again, rebuilt);
    });
  });

  s.consoleStaysQuiet();
});
