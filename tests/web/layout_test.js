// The page's layout on phones, a laptop and classroom projectors, and at
// screen density 2: no sideways scroll, a full-width canvas with the map
// below it on a phone and beside it on a laptop, on a projector the world,
// the map, the controls and the main numbers in one view, also as Tab walks
// the controls, text and controls large enough to read and touch, the menu
// inside the page, the drawing buffer at the screen's density, and at
// density 2 the desktop's picture still. Whole-page pictures are kept.
'use strict';
const fs = require('fs');
const path = require('path');
const {describe, it, after} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {startBrowser} = require('./webdriver');
const {readPpm, agreement} = require('./pictures');

/**
 * @typedef {import('./webdriver').View} View
 * @typedef {import('./pictures').Picture} Picture
 */

// Phone sizes, and the laptop size of the page's screenshot.
const PHONES = [{width: 390, height: 844}, {width: 360, height: 640}];
const LAPTOP = {width: 1366, height: 768};
// Classroom projectors' screens.
const PROJECTORS = [{width: 1366, height: 768}, {width: 1280, height: 720}];
// What a lesson needs in view at once: the world, its title, the map and the main numbers.
const ONE_SCREEN_IDS = ['window-title', 'window', 'map', 'route-cost', 'shortest-cost'];
// The density test's view: the page's usual one.
const DENSITY_VIEW = {width: 1000, height: 750};
const PHONE_PIXEL_RATIO = 3;
const MAX_PIXEL_RATIO = 2;
const MIN_TEXT_PX = 16;
const MIN_CONTROL_PX = 44;
// How far from the page's right edge the phone's menu is opened. Desktop
// Firefox lays its scrollbar over the page's edge, where a phone's takes no
// touch, and a finger within its width grabs it (measured: 4 and 10 px from
// the edge touch the page's root and scroll it, 16 px the canvas).
const EDGE_INSET_PX = 20;
// Drawn at twice the pixels, the textures (filtered linearly, with no
// smaller copies) are sampled at four places a pixel where the desktop
// samples one, and the edges of the crates cover a pixel in part: where a
// texture is shrunk most, at the back of the world, and along the edges, the
// halved picture differs a little. Measured: 94% of pixels within the 1x
// test's 4, 96.9% within 8, 98.6% within 16.
const DENSITY_TOLERANCE = 8;

/**
 * Browsers started at another screen density, for engines that take the
 * density only at start, kept by density until the file's tests end.
 * @type {Record<number, import('./webdriver').Browser>}
 */
const denserBrowsers = {};

/**
 * Runs BODY with the page's view set to VIEW, in a browser of that density,
 * and puts the view back.
 * @template T @param {View} view @param {() => Promise<T>} body @returns {Promise<T>}
 */
async function inView(view, body) {
  const main = s.session.browser;
  if (!(await main.setView(view))) {
    if (!denserBrowsers[view.ratio])
      denserBrowsers[view.ratio] = await startBrowser(s.engine, `${s.session.profile}-${view.ratio}`, view.ratio);
    s.session.browser = denserBrowsers[view.ratio];
    await s.session.browser.setView(view);
  }
  try {
    return await body();
  } finally {
    await s.collectLog();
    await s.session.browser.setView(null);
    s.session.browser = main;
  }
}

/**
 * The whole page at WIDTH and density 1 as one picture, the view stretched
 * to the page's height: a whole phone page at 3 takes the renderer too long.
 * @param {string} file @param {number} width @param {number} height @param {boolean} mobile
 */
async function pageShot(file, width, height, mobile) {
  await inView({width, height, ratio: 1, mobile}, async () => {
    const browser = s.session.browser;
    await s.openPage('usual');
    const full = await browser.execute('return document.documentElement.scrollHeight;');
    await browser.setView({width, height: Math.max(height, full), ratio: 1, mobile});
    await s.nextFrames();
    fs.writeFileSync(path.join(s.out, file), await browser.viewShot());
  });
}

/**
 * Layout faults a person on a small screen would meet, as a list.
 * @returns {Promise<string[]>}
 */
function layoutFaults() {
  return s.session.browser.execute(`
    const [minText, minControl] = arguments, faults = [], root = document.documentElement;
    if (root.scrollWidth > root.clientWidth) faults.push('scrolls sideways: ' + root.scrollWidth + ' > ' + root.clientWidth);
    const canvas = document.getElementById('window').getBoundingClientRect();
    if (Math.abs(canvas.width - root.clientWidth) > 1 || Math.abs(canvas.height - canvas.width * 3 / 4) > 1)
      faults.push('canvas ' + canvas.width + 'x' + canvas.height + ' in ' + root.clientWidth);
    const map = document.getElementById('map').getBoundingClientRect();
    if (!(map.width > 0 && map.top >= canvas.bottom)) faults.push('the map is not below the canvas');
    for (const e of document.querySelectorAll('body *')) {
      const text = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
      if (text && e.getClientRects().length && parseFloat(getComputedStyle(e).fontSize) < minText)
        faults.push('small text: ' + e.textContent.trim().slice(0, 30));
    }
    // A switch or a choice is touched on its label, which holds the box.
    const controls = [...document.querySelectorAll('button, input:not([type=checkbox]):not([type=radio]), .switch, .choice')];
    for (const e of controls) {
      const r = e.getBoundingClientRect();
      if (r.width && Math.min(r.width, r.height) < minControl) faults.push('small control: ' + (e.id || e.textContent.trim()));
    }
    return faults;`, MIN_TEXT_PX, MIN_CONTROL_PX);
}

/**
 * What of the world, the map, the controls and the main numbers lies
 * outside the view, or is not shown, as a list; also a page scrolled or
 * scrolling sideways.
 * @returns {Promise<string[]>}
 */
function oneScreenFaults() {
  return s.session.browser.execute(`
    const faults = [], root = document.documentElement;
    if (root.scrollWidth > root.clientWidth) faults.push('scrolls sideways');
    if (scrollY !== 0) faults.push('scrolled by ' + scrollY);
    const elements = arguments[0].map((id) => document.getElementById(id))
      .concat([...document.querySelectorAll('.controls button')]);
    for (const e of elements) {
      const r = e.getBoundingClientRect();
      if (!(r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight))
        faults.push((e.id || e.textContent.trim()) + ' at ' + [r.left, r.top, r.right, r.bottom].map(Math.round));
    }
    return faults;`, ONE_SCREEN_IDS);
}

/**
 * A long press where the engine's driver can touch, else the mouse's right
 * button, which opens the same menu. Resolves to which it was.
 * @param {number} x @param {number} y
 */
async function openMenuAt(x, y) {
  const browser = s.session.browser;
  if (browser.touchMissing) {
    await s.click(x, y, s.RIGHT);
    return 'a right click';
  }
  await browser.touchStart(x, y);
  await new Promise((done) => setTimeout(done, s.LONG_PRESS_HOLD_MS));
  await browser.touchEnd();
  return 'a long press';
}

/**
 * Each 2 by 2 block of a picture as one pixel, its mean.
 * @param {Picture} picture @returns {Picture}
 */
function halve(picture) {
  const width = picture.width >> 1, height = picture.height >> 1, rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) {
        let sum = 0;
        for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]])
          sum += picture.rgb[((2 * y + dy) * picture.width + 2 * x + dx) * 3 + k];
        rgb[(y * width + x) * 3 + k] = Math.round(sum / 4);
      }
  return {width, height, rgb};
}

describe(`layouts and densities in ${s.engine}`, () => {
  s.useBrowser('layout');
  after(async () => {
    for (const denser of Object.values(denserBrowsers)) await denser.quit();
  });

  for (const phone of PHONES) {
    const size = `${phone.width} by ${phone.height}`;
    it(`on a phone of ${size}`, async (t) => {
      await inView({...phone, ratio: PHONE_PIXEL_RATIO, mobile: true}, async () => {
        const browser = s.session.browser;
        await s.openPage('usual');
        const faults = await layoutFaults();
        await t.test(`at ${size}: no sideways scroll, a full-width 4:3 canvas, the map below, text and controls ` +
                     'large enough', () => assert.deepEqual(faults, []));
        const buffer = await browser.execute(`const c = document.getElementById('window');
          return [c.width, c.getBoundingClientRect().width];`);
        await t.test(`at ${size} and density ${PHONE_PIXEL_RATIO}: the drawing buffer is ${MAX_PIXEL_RATIO} times ` +
                     'the canvas', () =>
          assert.ok(Math.abs(buffer[0] - buffer[1] * MAX_PIXEL_RATIO) <= MAX_PIXEL_RATIO, JSON.stringify(buffer)));
        // At the right edge of the canvas, in the middle of its height, with
        // the canvas at the top of the view, where every engine's pointer reaches.
        await browser.execute("document.getElementById('window').scrollIntoView();");
        const box = await browser.execute(`const r = document.getElementById('window').getBoundingClientRect();
          return {x: r.x, y: r.y, width: r.width, height: r.height};`);
        if (browser.touchMissing)
          await t.test(`at ${size}: the menu opened by a long press`,
                       {skip: `not applicable in ${browser.name}: ${browser.touchMissing}`}, () => {});
        const how = await openMenuAt(box.x + box.width - EDGE_INSET_PX, box.y + box.height / 2);
        const menu = await browser.execute(`const m = document.querySelector('[role=menu]:not([hidden])');
          if (!m) return null;
          const r = m.getBoundingClientRect(), small = [...m.children].some((e) => e.getBoundingClientRect().height < arguments[0]);
          return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: innerWidth, height: innerHeight, small};`,
          MIN_CONTROL_PX);
        await t.test(`at ${size}: the menu opened by ${how} at the right edge lies inside the page, entries large ` +
                     'enough', () =>
          assert.ok(menu !== null && menu.left >= 0 && menu.top >= 0 && menu.right <= menu.width &&
                    menu.bottom <= menu.height && !menu.small, JSON.stringify(menu)));
        await s.keys(s.KEY.escape);
      });
      await pageShot(`page-phone-${phone.width}.png`, phone.width, phone.height, true);
    });
  }

  it(`on a laptop of ${LAPTOP.width} by ${LAPTOP.height} the map stands beside the canvas`, async () => {
    await inView({...LAPTOP, ratio: 1, mobile: false}, async () => {
      await s.openPage('usual');
      const beside = await s.session.browser.execute(`const c = document.getElementById('window').getBoundingClientRect(),
        m = document.getElementById('map').getBoundingClientRect(); return m.left >= c.right && m.top < c.bottom;`);
      assert.equal(beside, true);
    });
    await pageShot('page-laptop.png', LAPTOP.width, LAPTOP.height, false);
  });

  for (const view of PROJECTORS) {
    const size = `${view.width} by ${view.height}`;
    it(`on a projector of ${size}: the world, the map, the controls and the numbers in one view`, async (t) => {
      await inView({...view, ratio: 1, mobile: false}, async () => {
        const browser = s.session.browser;
        await s.openPage('usual');
        const faults = await oneScreenFaults();
        await t.test(`at ${size}: the canvas, its title, the map, the controls and the costs lie inside the view`,
                     () => assert.deepEqual(faults, []));
        await browser.execute('document.activeElement.blur();');
        /** @type {string[]} */
        const tabbed = [];
        const controls = await browser.execute("return document.querySelectorAll('.controls button').length;");
        for (let i = 0; i < controls; ++i) {
          await s.keys(s.KEY.tab);
          const [focused, inControls] = await browser.execute(`const e = document.activeElement;
            return [e.dataset.entry || e.id, Boolean(e.closest('.controls'))];`);
          if (!inControls) tabbed.push(`Tab ${i + 1} reached ${focused}, not a control`);
          tabbed.push(...(await oneScreenFaults()).map((f) => `after Tab ${i + 1}: ${f}`));
        }
        await t.test(`at ${size}: Tab walks the controls and scrolls nothing away`, () => assert.deepEqual(tabbed, []));
        await browser.execute('document.activeElement.blur();');
        fs.writeFileSync(path.join(s.out, `page-${view.width}x${view.height}.png`), await browser.viewShot());
      });
    });
  }

  // At density 2 the canvas draws twice as many pixels each way, and the
  // picture, halved, is still the desktop's.
  it('at density 2', async (t) => {
    await inView({...DENSITY_VIEW, ratio: MAX_PIXEL_RATIO, mobile: false}, async () => {
      await s.openPage('usual');
      const buffer = await s.session.browser.execute(`const c = document.getElementById('window'),
        r = c.getBoundingClientRect(); return [c.width, c.height, r.width, r.height];`);
      await t.test('at density 2 the drawing buffer is twice the canvas shown', () =>
        assert.ok(buffer[0] === 2 * buffer[2] && buffer[1] === 2 * buffer[3], JSON.stringify(buffer)));
      const shot = await s.canvasPicture('page-density-2.png');
      const share = agreement(halve(shot), readPpm(s.desktopPicture), s.pawnMasks(), DENSITY_TOLERANCE);
      await t.test(`at density 2 the picture, halved, is the desktop's (${(share * 100).toFixed(2)}% of pixels ` +
                   `within ${DENSITY_TOLERANCE} per channel)`, () => assert.ok(share >= s.PICTURE_AGREEMENT_GOAL));
    });
  });

  s.consoleStaysQuiet();
});
