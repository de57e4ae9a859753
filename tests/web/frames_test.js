// Frames only for someone who sees them: with the canvas scrolled out of the
// view, the page asks the browser for no animation frames and draws none,
// while the program's spin timer runs on and steps still walk; scrolled back,
// frames come again and the picture is the world as it is now. The page
// counts nothing for this: every page here runs a counter of the animation
// frames asked for and of the frames drawn (each starts with one clear)
// before its own scripts.
'use strict';
const {describe, it, before} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {agreement} = require('./pictures');

/**
 * @typedef {{asked: number, drawn: number}} FrameCounts
 * @typedef {FrameCounts & {timers: number}} Counts
 * @typedef {import('./pictures').Picture} Picture
 */

// Each figure is counted over this span, once the page has settled after a scroll.
const SPAN_MS = 1000;
const SETTLE_MS = 500;
// A scroll by key is smooth, and slow on a busy machine (measured: 1.4 s).
const SCROLL_LIMIT_MS = 10000;
// A timer held back runs about once a second; the spin's runs hundreds of
// times a second (measured on a busy machine: 61 to 219).
const MIN_TIMERS_A_SECOND = 10;
// Back in view, the first frame comes once the browser has noticed; on a
// busy machine that took headless Chromium over half a second.
const RESUME_LIMIT_MS = 10000;
const STEPS_OUT_OF_VIEW = 3;
// A hidden page's timers may be held to one a second (Chromium does so).
const HIDDEN_SPAN_MS = 3000;
const HIDE_LIMIT_MS = 10000;
// Pictures of different worlds agree on fewer pixels than this.
const MOVED_AGREEMENT = 0.8;
const PAWN_MASK_PITCHES = 1.5;
const KEY = {home: '\uE011', end: '\uE010', right: s.KEY.right};

function countFrames() {
  const page = /** @type {Window & {testFrames: FrameCounts}} */ (/** @type {unknown} */ (window));
  const counts = page.testFrames = {asked: 0, drawn: 0};
  const ask = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => {
    ++counts.asked;
    return ask.call(window, callback);
  };
  const clear = WebGL2RenderingContext.prototype.clear;
  /** @this {WebGL2RenderingContext} @param {number} mask */
  WebGL2RenderingContext.prototype.clear = function(mask) {
    ++counts.drawn;
    return clear.call(this, mask);
  };
}

/** @param {number} ms */
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** @returns {Promise<Counts>} */
const counts = () => s.session.browser.execute(
  'return {asked: testFrames.asked, drawn: testFrames.drawn, timers: fogseek.glut.timersRun()};');

/**
 * What the page did while BODY ran.
 * @param {() => Promise<unknown>} body @returns {Promise<Counts>}
 */
async function countedOver(body) {
  const start = await counts();
  await body();
  const end = await counts();
  return {asked: end.asked - start.asked, drawn: end.drawn - start.drawn, timers: end.timers - start.timers};
}

/**
 * Scrolls the page by KEY, as a person does, until the canvas is in the view
 * or out of it as WANTED, then lets the page settle; false when the canvas
 * did not get there in time.
 * @param {string} key @param {boolean} wanted @returns {Promise<boolean>}
 */
async function scrollWith(key, wanted) {
  await s.keys(key);
  const there = await s.pollPage(`const r = document.getElementById('window').getBoundingClientRect();
    return (r.bottom > 0 && r.top < innerHeight) === ${wanted} ? true : null;`, SCROLL_LIMIT_MS);
  await sleep(SETTLE_MS);
  return there === true;
}

/**
 * Circles around both pawns where they stand after STEP steps of the desktop's walk.
 * @param {number} step
 */
const pawnMasks = (step) => [s.walk[step].targetPawn, s.walk[step].seekerPawn]
  .map(([x, y, pitch]) => ({x, y, r: pitch * PAWN_MASK_PITCHES}));

/** @param {Counts} c */
const said = (c) => `${c.asked} frames asked for, ${c.drawn} drawn, ${c.timers} timer callbacks`;

describe(`frames only while the canvas is seen, in ${s.engine}`, () => {
  s.useBrowser('frames');
  before(() => { s.session.prelude += `(${countFrames})();`; });

  it('out of view the page draws nothing, its timer and steps run on, and back in view it shows the world now',
     async (t) => {
       await s.openPage('usual');
       const start = await s.canvasPicture();
       const inView = await countedOver(() => sleep(SPAN_MS));
       await t.test(`in view the page draws (${said(inView)} in ${SPAN_MS} ms)`, () =>
         assert.ok(inView.drawn > 0));

       assert.ok(await scrollWith(KEY.end, false), 'End did not scroll the canvas out of the view');
       const outOfView = await countedOver(() => sleep(SPAN_MS));
       await t.test(`out of view it asks for no frame and draws none (${said(outOfView)} in ${SPAN_MS} ms)`,
                    () => assert.deepEqual([outOfView.asked, outOfView.drawn], [0, 0]));
       await t.test(`out of view the spin's timer runs on (${outOfView.timers} callbacks against ` +
                    `${inView.timers} in view)`, () =>
         assert.ok(outOfView.timers >= MIN_TIMERS_A_SECOND * SPAN_MS / 1000));

       const stepping = await countedOver(async () => {
         for (let i = 0; i < STEPS_OUT_OF_VIEW; ++i) await s.keys(KEY.right);
       });
       const walked = s.seekerOf(await s.worldState());
       await t.test(`${STEPS_OUT_OF_VIEW} steps out of view walk the desktop's cells and draw nothing ` +
                    `(${said(stepping)})`, () => {
         assert.deepEqual(walked, s.walk[STEPS_OUT_OF_VIEW].seeker);
         assert.deepEqual([stepping.asked, stepping.drawn], [0, 0]);
       });

       let home = false;
       /** @type {number | null} */
       let resumedMs = null;
       const back = await countedOver(async () => {
         home = await scrollWith(KEY.home, true);
         const [drawn, since] = [(await counts()).drawn, Date.now()];
         const resumed = await s.pollPage(`return testFrames.drawn > ${drawn} ? true : null;`, RESUME_LIMIT_MS);
         if (resumed) resumedMs = Date.now() - since;
       });
       assert.ok(home, 'Home did not scroll the canvas back into the view');
       const returned = await s.canvasPicture('frames-returned.png');
       await sleep(SETTLE_MS);
       const later = await s.canvasPicture();
       await t.test(`back in view it draws again (${said(back)} while Home scrolled it back; the first frame ` +
                    `${resumedMs === null ? 'never came' : `came within ${resumedMs} ms after the page settled`})`,
                    () => assert.ok(back.drawn > 0 && resumedMs !== null));
       const masks = pawnMasks(STEPS_OUT_OF_VIEW);
       const current = agreement(returned, later, masks, s.PICTURE_TOLERANCE);
       const moved = agreement(returned, start, masks.concat(pawnMasks(0)), s.PICTURE_TOLERANCE);
       await t.test(`the picture on return is the world after the steps (${(current * 100).toFixed(2)}% of ` +
                    `pixels agree with a later one, ${(moved * 100).toFixed(2)}% with the one before)`, () => {
         assert.ok(current >= s.PICTURE_AGREEMENT_GOAL);
         assert.ok(moved < MOVED_AGREEMENT);
       });
     });

  it('while the page is hidden it draws nothing and its timer runs on; shown again it draws',
     async (t) => {
       const browser = s.session.browser;
       await s.openPage('usual');
       const inView = await countedOver(() => sleep(SPAN_MS));
       await browser.setHidden(true);
       const hidden = await s.pollPage(`return document.visibilityState === 'hidden' ? true : null;`, HIDE_LIMIT_MS);
       assert.equal(hidden, true, `the page was not hidden within ${HIDE_LIMIT_MS} ms`);
       await sleep(SETTLE_MS);
       const whileHidden = await countedOver(() => sleep(HIDDEN_SPAN_MS));
       await browser.setHidden(false);
       const shown = await s.pollPage(`return document.visibilityState === 'visible' ? true : null;`, HIDE_LIMIT_MS);
       assert.equal(shown, true, `the page was not shown again within ${HIDE_LIMIT_MS} ms`);
       const back = await countedOver(() => sleep(SPAN_MS));
       await t.test(`hidden it asks for no frame and draws none (${said(whileHidden)} in ${HIDDEN_SPAN_MS} ms; ` +
                    `in view ${said(inView)} in ${SPAN_MS} ms)`, () =>
         assert.deepEqual([whileHidden.asked, whileHidden.drawn], [0, 0]));
       await t.test(`hidden its timer runs on, as the browser lets a hidden page's timers run`, () =>
         assert.ok(whileHidden.timers > 0));
       await t.test(`shown again it draws (${said(back)} in ${SPAN_MS} ms)`, () => assert.ok(back.drawn > 0));
     });

  s.consoleStaysQuiet();
});
