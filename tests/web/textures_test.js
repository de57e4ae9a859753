// The ground and box pictures: unusable ones (missing, of a kind the
// loader refuses, cut short) leave the ground plain, as on the desktop,
// each fetched once, and the page runs on; the largest the desktop takes
// texture the world, and a browser that cannot take them (smaller textures,
// memory that cannot grow) leaves them plain and runs on.
'use strict';
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {agreement, countGrey, uniformBitmap} = require('./pictures');

/** @typedef {import('./pictures').Picture} Picture */

// The largest pictures the desktop takes, in colours nothing else on the
// canvas has, and the least share of the canvas each must then cover.
const LARGEST_PICTURE_SIDE = 4096;
const LARGE_GROUND_RGB = [40, 200, 40];
const LARGE_BOX_RGB = [220, 200, 20];
const COLOUR_MARGIN = 60;
const LARGE_GROUND_SHARE = 0.08;
const LARGE_BOX_SHARE = 0.2;
// Browsers that cannot take the largest picture: textures of at most 2048 a
// side (phones), or a program whose memory cannot grow.
/** @type {Record<string, string>} */
const LIMITED_BROWSERS = {
  'small-textures': `
    const parameter = WebGL2RenderingContext.prototype.getParameter;
    WebGL2RenderingContext.prototype.getParameter = function(name) {
      return name === this.MAX_TEXTURE_SIZE ? 2048 : parameter.call(this, name);
    };`,
  'no-memory': `
    WebAssembly.Memory.prototype.grow = function() {
      throw new RangeError('WebAssembly.Memory.grow(): Maximum memory size exceeded');
    };`,
};

const LARGE_GROUND = uniformBitmap(LARGEST_PICTURE_SIDE, LARGE_GROUND_RGB);
const LARGE_BOX = uniformBitmap(LARGEST_PICTURE_SIDE, LARGE_BOX_RGB);
/** @param {number[]} rgb */
const isGroundColour = ([r, g, b]) => g > r + COLOUR_MARGIN && g > b + COLOUR_MARGIN;
/** @param {number[]} rgb */
const isBoxColour = ([r, g, b]) => r > b + COLOUR_MARGIN && g > b + COLOUR_MARGIN;
/**
 * The share of the picture's pixels in a colour.
 * @param {Picture} picture @param {(rgb: number[]) => boolean} isColour
 */
function share(picture, isColour) {
  let n = 0;
  for (let p = 0; p < picture.rgb.length; p += 3)
    if (isColour([picture.rgb[p], picture.rgb[p + 1], picture.rgb[p + 2]])) ++n;
  return n / (picture.width * picture.height);
}

describe(`the ground and box pictures in ${s.engine}`, () => {
  s.useBrowser('textures');

  // Unusable pictures leave the ground plain, as a missing one does; the page
  // fetches each picture once and keeps running.
  it('unusable pictures leave the ground plain', async (t) => {
    await s.openPage('usual');
    const usualPicture = await s.canvasPicture();
    await s.collectLog();
    const masks = s.pawnMasks();
    /** @type {Picture | null} */
    let plain = null;
    for (const variant of ['missing', '32-bit', 'truncated']) {
      const page = await s.openPage(variant);
      const picture = await s.canvasPicture();
      if (plain === null) {
        plain = picture;
        // Untextured ground is drawn in its grey vertex colours alone.
        const agreeing = agreement(picture, usualPicture, masks, s.PICTURE_TOLERANCE);
        await t.test('a missing ground picture leaves the ground plain', () => {
          assert.ok(countGrey(picture) > countGrey(usualPicture),
                    `grey pixels ${countGrey(picture)} against ${countGrey(usualPicture)}`);
          assert.ok(agreeing < s.PLAIN_AGREEMENT_GOAL, `${(agreeing * 100).toFixed(2)}% like the usual one`);
        });
      } else {
        const agreeing = agreement(picture, plain, masks, s.PICTURE_TOLERANCE);
        await t.test(`a ${variant} ground picture leaves the ground plain`, () =>
          assert.ok(agreeing >= s.PLAIN_AGREEMENT_GOAL, `${(agreeing * 100).toFixed(2)}% like the missing one`));
      }
      await t.test(`${variant}: each picture is fetched once`, () => {
        assert.equal(s.requests[`/${variant}/ground.bmp`], 1, JSON.stringify(s.requests));
        assert.equal(s.requests[`/${variant}/box.bmp`], 1, JSON.stringify(s.requests));
      });
      await s.click(...s.centre(page), s.LEFT);
      const seeker = s.seekerOf(await s.worldState());
      await t.test(`${variant}: the page keeps running`, () => assert.deepEqual(seeker, s.walk[1].seeker));
      await s.collectLog();
    }
  });

  // The largest pictures the desktop takes, as both ground and box: a world
  // drawn in their colours that steps. A picture that this browser cannot
  // take (its textures are smaller, or the program's memory cannot grow)
  // leaves that texture plain, as an unusable file does, and the page runs on.
  it('the largest pictures', async (t) => {
    s.VARIANT_FILES.large = {'ground.bmp': LARGE_GROUND, 'box.bmp': LARGE_BOX};
    const page = await s.openPage('large');
    const picture = await s.canvasPicture('page-large.png');
    const ground = share(picture, isGroundColour), boxes = share(picture, isBoxColour);
    await t.test(`two ${LARGEST_PICTURE_SIDE} by ${LARGEST_PICTURE_SIDE} pictures texture the ground and the boxes ` +
                 `(${(ground * 100).toFixed(1)}% and ${(boxes * 100).toFixed(1)}% of pixels in their colours)`, () => {
      assert.ok(ground >= LARGE_GROUND_SHARE);
      assert.ok(boxes >= LARGE_BOX_SHARE);
    });
    await s.click(...s.centre(page), s.LEFT);
    const seeker = s.seekerOf(await s.worldState());
    await t.test('with the largest pictures the page steps', () => assert.deepEqual(seeker, s.walk[1].seeker));
    await s.collectLog();

    s.VARIANT_FILES['plain-ground'] = {'ground.bmp': /** @type {Buffer} */ (s.GROUND_VARIANTS['32-bit'])};
    await s.openPage('plain-ground');
    const plain = await s.canvasPicture();
    await s.collectLog();
    for (const [variant, fault] of Object.entries(LIMITED_BROWSERS)) {
      s.VARIANT_FILES[variant] = {'ground.bmp': LARGE_GROUND};
      s.PAGE_FAULTS[variant] = fault;
      const limited = await s.openPage(variant);
      const agreeing = agreement(await s.canvasPicture(), plain, s.pawnMasks(), s.PICTURE_TOLERANCE);
      await t.test(`${variant}: a ground picture the browser cannot take is left plain ` +
                   `(${(agreeing * 100).toFixed(2)}% like an unusable one)`, () =>
        assert.ok(agreeing >= s.PLAIN_AGREEMENT_GOAL));
      await s.click(...s.centre(limited), s.LEFT);
      const stepped = s.seekerOf(await s.worldState());
      await t.test(`${variant}: the page keeps running`, () => assert.deepEqual(stepped, s.walk[1].seeker));
      await s.collectLog();
    }
  });

  // Only Chromium's log carries the network's notes; elsewhere the page's
  // requests, counted by the server, show the picture was asked for once.
  it("the browser's log notes the missing picture, once", (t) => {
    if (!s.session.browser.logsFailedLoads) {
      t.skip(`not applicable in ${s.session.browser.name}: its log carries no network notes`);
      return;
    }
    assert.equal(s.consoleLines.filter((line) => s.MISSING_FILE_LOG.test(line)).length, 1,
                 s.consoleLines.join('\n  '));
  });

  s.consoleStaysQuiet();
});
