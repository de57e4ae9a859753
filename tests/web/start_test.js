// The page at its start, as it ships: the desktop's title, world and
// picture at the same clock second, served or opened from disk as the one
// file of the same build; and each way it can fail to start or stop later,
// said in place of the canvas, and a lost WebGL context that it survives.
'use strict';
const fs = require('fs');
const path = require('path');
const {pathToFileURL} = require('url');
const zlib = require('zlib');
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const program = require('./program');
const {readPpm, agreement, pawnSummary} = require('./pictures');

// The pawns are judged apart, by their lit colours, which their spin changes
// only a little: a pawn's pixels are those of its hue, and their number and
// mean colour must be near the desktop's.
const PAWN_HUE_MARGIN = 40;
/** @type {{name: string, isPawn: (rgb: number[]) => boolean}[]} in the order of pawnMasks */
const PAWNS = [
  {name: 'target', isPawn: ([r, g, b]) => r > g + PAWN_HUE_MARGIN && r > b + PAWN_HUE_MARGIN},
  {name: 'seeker', isPawn: ([r, g, b]) => b > r + PAWN_HUE_MARGIN && b > g + PAWN_HUE_MARGIN},
];
const PAWN_COUNT_RATIO = 0.1;
const PAWN_MEAN_TOLERANCE = 8;
const SPIN_SAMPLES = 60;
// A step moves the view by a cell: most of the picture changes.
const STEP_CHANGE_SHARE = 0.3;
// Enough of the program's code to be read as WebAssembly, too little to compile.
const BROKEN_CODE_BYTES = 1000;
// What the one file carries in place of fetching it, as start.js reads it.
const CARRIED = /<script type="application\/octet-stream" data-file="([\w.]+)" data-encoding="gzip">([^<]*)<\/script>/g;
const CARRIED_FILES = ['fogseek.wasm', 'ground.bmp', 'box.bmp'];
// The failures, each with what the page must say: the heading and the rest.
/** @type {{variant: string, heading: string, says: RegExp, codeNotLoaded?: boolean, fault?: string, afterStart?: string}[]} */
const FAILURES = [
  {variant: 'no-webgl2', heading: 'This page needs WebGL 2', codeNotLoaded: true,
   says: /another browser, or turn on hardware acceleration/,
   fault: `
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(type, ...rest) {
      return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
    };`},
  {variant: 'broken-code', heading: 'This page could not start',
   says: /Reason: the program's code could not be compiled: \S/},
  {variant: 'broken-shader', heading: 'This page could not start',
   says: /Reason: the drawing code \(a WebGL program\) did not build: .*broken for the test/,
   fault: `
    const shaderSource = WebGL2RenderingContext.prototype.shaderSource;
    WebGL2RenderingContext.prototype.shaderSource = function(shader, text) {
      shaderSource.call(this, shader, text + '\\n#error broken for the test\\n');
    };`},
  {variant: 'start-aborts', heading: 'This page could not start',
   says: /Reason: Aborted\(no texture for the test\)/,
   fault: `
    WebGL2RenderingContext.prototype.createTexture = function() {
      throw new WebAssembly.RuntimeError('Aborted(no texture for the test)');
    };`},
  {variant: 'frame-fails', heading: 'This page stopped', says: /Reason: drawing failed for the test/,
   afterStart: 'window.failDrawing = true;',
   fault: `
    const drawArrays = WebGL2RenderingContext.prototype.drawArrays;
    WebGL2RenderingContext.prototype.drawArrays = function(...args) {
      if (window.failDrawing) throw new Error('drawing failed for the test');
      return drawArrays.apply(this, args);
    };`},
];

describe(`the page at its start, and its failures, in ${s.engine}`, () => {
  s.useBrowser('start');

  it('starts as the desktop does at the same second', async (t) => {
    const browser = s.session.browser;
    await s.openPage('usual');
    const title = await browser.execute("return document.getElementById('window-title').textContent;");
    await t.test('the window\'s title, shown above the canvas, is the desktop window\'s', () =>
      assert.equal(title, s.reference.title));
    const state = await s.worldState();
    await t.test('the world of the desktop at the same second', () =>
      assert.deepEqual([s.seekerOf(state), s.targetOf(state)], [s.walk[0].seeker, s.walk[0].target]));
    const shot = await s.canvasPicture('page.png');
    const desktop = readPpm(s.desktopPicture);
    const masks = s.pawnMasks();
    const share = agreement(shot, desktop, masks, s.PICTURE_TOLERANCE);
    t.diagnostic(`picture agreement with the desktop: ${(share * 100).toFixed(2)}% of pixels within ` +
                 `${s.PICTURE_TOLERANCE} per channel, away from the pawns`);
    await t.test(`the desktop's picture (${(share * 100).toFixed(2)}% of pixels agree)`, () =>
      assert.ok(share >= s.PICTURE_AGREEMENT_GOAL));
    // The desktop's pawns stood at some angle of their spin; the page's pass
    // through it too, so one of a run of frames must show them lit alike.
    const desktopPawns = PAWNS.map((pawn, i) => pawnSummary(desktop, masks[i], pawn.isPawn));
    /** @type {{distance: number, pawns: {count: number, mean: number[]}[]} | null} */
    let best = null;
    for (let sample = 0; sample < SPIN_SAMPLES; ++sample) {
      const picture = sample === 0 ? shot : await s.canvasPicture();
      const pawns = PAWNS.map((pawn, i) => pawnSummary(picture, masks[i], pawn.isPawn));
      const distance = Math.max(...pawns.map((a, i) => {
        const b = desktopPawns[i];
        return Math.max(Math.abs(a.count - b.count) / b.count / PAWN_COUNT_RATIO,
                        ...a.mean.map((c, k) => Math.abs(c - b.mean[k]) / PAWN_MEAN_TOLERANCE));
      }));
      if (!best || distance < best.distance) best = {distance, pawns};
      if (best.distance <= 1) break;
    }
    /** @param {{count: number, mean: number[]}[]} summaries */
    const describe = (summaries) => summaries.map((p, i) =>
      `${PAWNS[i].name} ${p.count} pixels of mean ${p.mean.map(Math.round)}`).join(', ');
    const closest = /** @type {NonNullable<typeof best>} */ (best);
    await t.test('the pawns are lit as on the desktop, at some angle of their spin', () =>
      assert.ok(closest.distance <= 1,
                `closest page frame: ${describe(closest.pawns)}; desktop: ${describe(desktopPawns)}`));
    const exported = await browser.execute(program.EXPORTED);
    await t.test('the served program exports main and the plan\'s read-outs alone, nothing for tests', () =>
      assert.deepEqual(exported, program.EXPORTS));
  });

  it('the one file carries the hosted folder\'s program and pictures, byte for byte', () => {
    const html = fs.readFileSync(path.join(s.site, 'fogseek.html'), 'utf8');
    /** @type {Record<string, boolean>} */
    const carried = {};
    for (const [, name, base64] of html.matchAll(CARRIED))
      carried[name] = zlib.gunzipSync(Buffer.from(base64, 'base64')).equals(fs.readFileSync(path.join(s.site, name)));
    assert.deepEqual(carried, Object.fromEntries(CARRIED_FILES.map((name) => [name, true])));
  });

  // The page as it ships, in one file opened from disk: the desktop's
  // picture, a step on a click, no request of its own and nothing for tests
  // in it.
  it('the one file opened from disk', async (t) => {
    const browser = s.session.browser;
    // A copy beside the test's output, with the test's clock in front, as
    // the server puts it in front of every page it serves.
    const file = path.join(s.out, 'fogseek.html');
    fs.writeFileSync(file, s.withPrelude(fs.readFileSync(path.join(s.site, 'fogseek.html'))));
    s.session.variant = 'one-file';
    await browser.navigate(pathToFileURL(file).href);
    const loaded = await s.programStarted();
    await t.test('the one file starts from disk', () => assert.equal(loaded, true));
    if (!loaded) return;
    const masks = s.pawnMasks();
    const before = await s.canvasPicture('one-file.png');
    const share = agreement(before, readPpm(s.desktopPicture), masks, s.PICTURE_TOLERANCE);
    await t.test(`the one file shows the desktop's picture (${(share * 100).toFixed(2)}% of pixels agree)`, () =>
      assert.ok(share >= s.PICTURE_AGREEMENT_GOAL));
    const box = await browser.rect(await browser.find('canvas'));
    await s.click(box.x + box.width / 2, box.y + box.height / 2, s.LEFT);
    const moved = 1 - agreement(await s.canvasPicture(), before, masks, s.PICTURE_TOLERANCE);
    await t.test(`a click steps the seeker, and the view follows it (${(moved * 100).toFixed(2)}% of pixels changed)`,
                 () => assert.ok(moved >= STEP_CHANGE_SHARE));
    const fetched = await browser.execute("return performance.getEntriesByType('resource').map((e) => e.name);");
    await t.test('the one file fetches nothing', () => assert.deepEqual(fetched, []));
    const exported = await browser.execute(program.EXPORTED);
    await t.test('the one file exports main and the plan\'s read-outs alone, nothing for tests', () =>
      assert.deepEqual(exported, program.EXPORTS));
  });

  // Each way the page can fail is said in place of the canvas, and only there.
  it('says each failure in place of the canvas', async (t) => {
    const browser = s.session.browser;
    s.VARIANT_FILES['broken-code'] = {'fogseek.wasm': fs.readFileSync(path.join(s.site, 'fogseek.wasm'))
      .subarray(0, BROKEN_CODE_BYTES)};
    for (const failure of FAILURES) {
      if (failure.fault) s.PAGE_FAULTS[failure.variant] = failure.fault;
      s.session.variant = failure.variant;
      await browser.navigate(`${s.session.origin}/${failure.variant}/index.html`);
      if (failure.afterStart) {
        await s.programStarted();
        await s.nextFrames();
        await browser.execute(failure.afterStart);
        const box = await browser.rect(await browser.find('canvas'));
        await s.click(box.x + box.width / 2, box.y + box.height / 2, s.LEFT);
      }
      const shown = await s.pollPage(`
        const message = document.getElementById('failure');
        if (!message || message.hidden) return null;
        const canvas = document.querySelector('canvas');
        return {heading: message.querySelector('h1').textContent, text: message.innerText,
                canvasShown: getComputedStyle(canvas).display !== 'none' && canvas.offsetWidth > 0};`,
      s.LOAD_LIMIT_MS);
      if (shown) fs.writeFileSync(path.join(s.out, `failure-${failure.variant}.png`),
                                  await browser.screenshot(await browser.find('#failure')));
      await t.test(`${failure.variant}: the page says "${failure.heading}" in place of the canvas`, () =>
        assert.ok(shown && shown.heading === failure.heading && failure.says.test(shown.text) && !shown.canvasShown,
                  JSON.stringify(shown)));
      if (failure.codeNotLoaded)
        await t.test(`${failure.variant}: the program is not even fetched`, () =>
          assert.equal(s.requests[`/${failure.variant}/fogseek.wasm`], undefined, JSON.stringify(s.requests)));
      await s.collectLog();
    }
  });

  // A lost WebGL context: once the browser gives it back, the same world is
  // drawn again, and the program goes on from it.
  it('draws the same world again after a lost context, and steps on', async (t) => {
    const browser = s.session.browser;
    const page = await s.openPage('usual');
    s.session.variant = 'lost-context';
    const before = await s.worldState(), pictureBefore = await s.canvasPicture();
    const events = await browser.executeAsync(`
      const done = arguments[0], canvas = document.querySelector('canvas'), seen = [];
      const lose = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
      canvas.addEventListener('webglcontextlost', () => {
        seen.push('lost');
        setTimeout(() => lose.restoreContext(), 0);
      });
      canvas.addEventListener('webglcontextrestored', () => {
        seen.push('restored');
        requestAnimationFrame(() => requestAnimationFrame(() => done(seen)));
      });
      lose.loseContext();`);
    await t.test('the browser took the context away and gave it back', () =>
      assert.deepEqual(events, ['lost', 'restored']));
    const pictureAfter = await s.canvasPicture('page-restored.png');
    const agreeing = agreement(pictureAfter, pictureBefore, s.pawnMasks(), s.PICTURE_TOLERANCE);
    const after = await s.worldState();
    await t.test(`a context given back draws the same world (${(agreeing * 100).toFixed(2)}% of pixels as before)`,
                 () => {
                   assert.deepEqual(after, before);
                   assert.ok(agreeing >= s.PLAIN_AGREEMENT_GOAL);
                 });
    await s.click(...s.centre(page), s.LEFT);
    const stepped = s.seekerOf(await s.worldState());
    await t.test('after a lost context the page steps on', () => assert.deepEqual(stepped, s.walk[1].seeker));
  });

  s.consoleStaysQuiet();
});
