// Shaping the world by hand, and handing it on: crates placed on the map show
// in the 3-D picture and the plan; a dragged seeker takes the camera along;
// play walks to the target and stops; back undoes exactly; the address and
// the world code bring the same world to another page, also from disk; a
// broken address is said in words; each lesson shows what it says. All by
// real pointer and keyboard input.
'use strict';
const fs = require('fs');
const path = require('path');
const {pathToFileURL} = require('url');
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {mouse, moveTo, press, release} = require('./webdriver');
const {decodePng, agreement} = require('./pictures');

/**
 * @typedef {import('./setup').World} World
 * @typedef {import('./setup').Cell} Cell
 * @typedef {import('./pictures').Picture} Picture
 */

const GRID = s.facts.grid;
// The camera and lens are the program's contract with the people who look
// at it, kept here as an independent reference, as the menu's labels are:
// the eye stands this far from the seeker's cell corner, looking at it, and
// the lens sees from -aspect to aspect across at this distance, 1 up.
const EYE = {x: 10, y: 7, z: 3};
const LENS_NEAR = 2;
// A pawn's spin changes the pixels around it: this many cells of the
// picture around each pawn are left out.
const PAWN_MASK_CELLS = 1.3;
const PAWN_MIDDLE_Y = 0.7;
const CRATE_HEIGHT = 1;
// A pixel changed when a channel moved this far.
const CHANGED = 24;
// The placed crate's top face changes most of its pixels; a few pixels
// elsewhere change with the shading of the ground around the crate.
const TOP_CHANGED_SHARE = 0.4;
const ELSEWHERE_CHANGED_SHARE = 0.02;
const CRATE_MARGIN_PX = 12;
// The map's crate colour, from page.js's drawing: the program's page's
// contract with its reader, kept here on purpose.
const MAP_CRATE_RGB = [0x8b, 0x5a, 0x2b];
const MAP_COLOUR_TOLERANCE = 30;
// Where in a map cell a crate's colour shows between its cross's strokes.
const MAP_SAMPLE = {across: 0.5, down: 0.15};
// A drag of the seeker moves the whole view with it.
const MOVED_SHARE = 0.3;
const PLAY_LIMIT_MS = 120000;
const SETTLE_MS = 1500;
const STRAIGHT = 10, DIAGONAL = 14;
const NUMBER_IDS = ['steps-taken', 'route-steps', 'route-cost', 'shortest-steps', 'shortest-cost', 'replans',
                    'plan-state'];
const KEY = {...s.KEY, left: '\uE012', down: '\uE015', up: '\uE013', pageUp: '\uE00E'};

const FOG_BUTTON = '[data-entry="Fog Of War"]', RESET_PLAYERS = '[data-entry="Reset Players"]';
/**
 * The facts this area reads beyond those setup.js names.
 * @type {{lastStep: Record<string, number>, lessons: {id: string, name: string}[]}}
 */
const facts = /** @type {any} */ (s.facts);

const browser = () => s.session.browser;

/** @param {number} ms */
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * The centre in the view of the element SELECTOR names, scrolled into the
 * view first when it is not wholly there.
 * @param {string} selector @returns {Promise<[number, number]>}
 */
const centreOf = (selector) => browser().execute(`const e = document.querySelector(arguments[0]);
  let r = e.getBoundingClientRect();
  if (r.top < 0 || r.bottom > innerHeight) { scrollBy(0, Math.floor(r.top - (innerHeight - r.height) / 2)); }
  r = e.getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];`, selector);

/** @param {string} selector */
async function clickOn(selector) {
  const [x, y] = await centreOf(selector);
  await s.click(x, y, s.LEFT);
}

/**
 * The centre of map cell [x, z] in the view: rows are x from the top, and
 * columns z from the right, as the camera faces the world.
 * @param {Cell} cell @returns {Promise<[number, number]>}
 */
async function mapPoint([x, z]) {
  await centreOf('#map');
  return browser().execute(`const r = document.getElementById('map').getBoundingClientRect(), [x, z, grid] = arguments;
    return [r.left + (grid - 1 - z + 0.5) * r.width / grid, r.top + (x + 0.5) * r.height / grid];`, x, z, GRID);
}

/** @param {Cell} cell */
async function clickCell(cell) {
  const [x, y] = await mapPoint(cell);
  await s.click(x, y, s.LEFT);
}

/** The numbers and the plan's sentence as the page shows them. @returns {Promise<string[]>} */
const numbers = () => browser().execute(
  'return arguments[0].map((id) => document.getElementById(id).textContent);', NUMBER_IDS);
const note = () => browser().execute("return document.getElementById('world-note').textContent;");

/**
 * Where two pictures of one size differ: how many pixels, and the cells of a
 * map of that size they lie in.
 * @param {Picture} a @param {Picture} b
 */
function difference(a, b) {
  const cells = new Set();
  let count = 0;
  for (let i = 0; i < a.rgb.length; i += 3)
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      ++count;
      const x = (i / 3) % a.width, y = Math.floor(i / 3 / a.width), size = a.width / GRID;
      cells.add(`[${Math.floor(y / size)}, ${GRID - 1 - Math.floor(x / size)}]`);
    }
  if (a.width !== b.width || a.height !== b.height) return `pictures of ${a.width}x${a.height} and ${b.width}x${b.height}`;
  return count ? `${count} pixels differ, in cells ${[...cells].slice(0, CELLS_NAMED).join(' ')}...` : '';
}

/**
 * The world without why the last plan changed, which a world code does not
 * hold: an opened code starts with no last step.
 * @param {World} w
 */
const stateOf = (w) => ({...w, lastStep: null});

// How many of the cells a difference lies in are named.
const CELLS_NAMED = 8;

/**
 * The map as its canvas holds it, pixel for pixel: a screenshot of it would
 * be resampled wherever the words above it leave it at a fraction of a pixel.
 * @returns {Promise<Picture>}
 */
async function mapPicture() {
  await s.nextFrames();
  const url = await browser().execute("return document.getElementById('map').toDataURL('image/png');");
  return decodePng(Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64'));
}

/**
 * The view as a person sees it, with the element SELECTOR in it, kept as
 * FILE in the output folder for the record.
 * @param {string} selector @param {string} file
 */
async function viewShot(selector, file) {
  await centreOf(selector);
  await s.nextFrames();
  fs.writeFileSync(path.join(s.out, file), await browser().viewShot());
}

/** @param {boolean} on */
async function setEditing(on) {
  if (await browser().execute("return document.getElementById('edit-world').checked;") !== on)
    await clickOn('#edit-world');
}

/** @param {boolean} on */
async function setFog(on) {
  if (((await s.worldState()).fogOfWar === 1) !== on) await clickOn(FOG_BUTTON);
}

/** @param {World} w @param {Cell} c */
const isOpen = (w, c) => s.cellHas(w, c, 'open');
/** @param {Cell} c */
const onGrid = ([x, z]) => x >= 0 && x < GRID && z >= 0 && z < GRID;
/** @param {World} w @param {Cell} c */
const isPawnCell = (w, c) => s.same(c, s.seekerOf(w)) || s.same(c, s.targetOf(w));

/**
 * The first cell at one of OFFSETS from [x, z] that is on the grid, open and no pawn's.
 * @param {World} w @param {Cell} from @param {Cell[]} offsets @returns {Cell}
 */
function freeCell(w, [x, z], offsets) {
  const found = offsets.map(([dx, dz]) => /** @type {Cell} */ ([x + dx, z + dz]))
    .find((c) => onGrid(c) && isOpen(w, c) && !isPawnCell(w, c));
  if (!found) throw new Error(`no free cell near ${[x, z]} in this world`);
  return found;
}

/**
 * Where the point [x, y, z] of the world falls in a picture W by H, with the
 * camera over the seeker at [sx, sz]; and a world unit's size in pixels there.
 * @param {Cell} seeker @param {number[]} p @param {number} width @param {number} height
 * @returns {[number, number, number]}
 */
function project([sx, sz], [px, py, pz], width, height) {
  const eye = [sx + EYE.x, EYE.y, sz + EYE.z];
  const norm = (/** @type {number[]} */ v) => v.map((c) => c / Math.hypot(...v));
  /** @param {number[]} a @param {number[]} b */
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  /** @param {number[]} a @param {number[]} b */
  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const forward = norm([sx - eye[0], -eye[1], sz - eye[2]]);
  const side = norm(cross(forward, [0, 1, 0])), up = cross(side, forward);
  const v = [px - eye[0], py - eye[1], pz - eye[2]], depth = dot(forward, v);
  const aspect = width / height;
  const ndcX = LENS_NEAR * dot(side, v) / depth / aspect, ndcY = LENS_NEAR * dot(up, v) / depth;
  return [(ndcX + 1) / 2 * width, (1 - ndcY) / 2 * height, LENS_NEAR / depth / aspect * width / 2];
}

/**
 * Circles over both pawns in a picture of world W.
 * @param {World} w @param {Picture} p
 */
function pawnCircles(w, p) {
  return [s.seekerOf(w), s.targetOf(w)].map(([x, z]) => {
    const [px, py, unit] = project(s.seekerOf(w), [x + 0.5, PAWN_MIDDLE_Y, z + 0.5], p.width, p.height);
    return {x: px, y: py, r: unit * PAWN_MASK_CELLS};
  });
}

/** @param {Picture} a @param {Picture} b @param {number} x @param {number} y */
const changedAt = (a, b, x, y) => {
  const i = (y * a.width + x) * 3;
  return [0, 1, 2].some((k) => Math.abs(a.rgb[i + k] - b.rgb[i + k]) > CHANGED);
};

/**
 * Whether [x, y] lies inside the convex quad Q (corners in order).
 * @param {number[][]} q @param {number} x @param {number} y
 */
function inside(q, x, y) {
  let sign = 0;
  for (let i = 0; i < q.length; ++i) {
    const [ax, ay] = q[i], [bx, by] = q[(i + 1) % q.length];
    const c = Math.sign((bx - ax) * (y - ay) - (by - ay) * (x - ax));
    if (c && sign && c !== sign) return false;
    sign = sign || c;
  }
  return true;
}

/**
 * The colour at a map cell's sample point.
 * @param {Picture} p @param {Cell} cell
 */
function mapColour(p, [x, z]) {
  const size = p.width / GRID;
  const px = Math.floor((GRID - 1 - z + MAP_SAMPLE.across) * size), py = Math.floor((x + MAP_SAMPLE.down) * size);
  const i = (py * p.width + px) * 3;
  return [p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]];
}

/** Clicks play and resolves once play has stopped by itself; false when it did not within the limit. */
async function playToTheEnd() {
  await clickOn('#play');
  return s.pollPage("return document.getElementById('play').getAttribute('aria-pressed') === 'false' || null;",
                    PLAY_LIMIT_MS);
}

/** The fastest speed, chosen by keyboard on the speed list. */
async function fastest() {
  await browser().execute("document.getElementById('speed').focus();");
  await s.keys(KEY.down, KEY.down);
  return browser().execute("return document.getElementById('speed').value;");
}

/**
 * The cheapest walk from the seeker to the target over the true terrain,
 * 10 a straight step and 14 a diagonal one; a diagonal between two crates
 * that meet at a corner is allowed only when SQUEEZE says so. Infinity when
 * there is none.
 * @param {World} w @param {boolean} squeeze
 */
function cheapest(w, squeeze) {
  const cost = new Array(GRID * GRID).fill(Infinity), done = new Array(GRID * GRID).fill(false);
  const open = (/** @type {number} */ x, /** @type {number} */ z) => isOpen(w, [x, z]);
  cost[w.seekerX * GRID + w.seekerZ] = 0;
  for (;;) {
    let best = -1;
    cost.forEach((c, i) => { if (!done[i] && c < Infinity && (best < 0 || c < cost[best])) best = i; });
    if (best < 0) return Infinity;
    const x = Math.floor(best / GRID), z = best % GRID;
    if (x === w.targetX && z === w.targetZ) return cost[best];
    done[best] = true;
    for (let dx = -1; dx <= 1; ++dx)
      for (let dz = -1; dz <= 1; ++dz) {
        const nx = x + dx, nz = z + dz;
        if ((!dx && !dz) || !onGrid([nx, nz]) || !open(nx, nz)) continue;
        if (dx && dz && !squeeze && !open(x + dx, z) && !open(x, z + dz)) continue;
        const c = cost[best] + (dx && dz ? DIAGONAL : STRAIGHT);
        if (c < cost[nx * GRID + nz]) cost[nx * GRID + nz] = c;
      }
  }
}

/** Records every lastStep the page shows from now on, for lastSteps() to read. */
const recordLastSteps = () => browser().execute(`window.editTestSteps = [];
  window.fogseek.page.onShow((plan) => window.editTestSteps.push(plan.lastStep));`);
const lastSteps = () => browser().execute('return window.editTestSteps;');

/** @param {string} code */
const lessonOf = (code) => facts.lessons.find((l) => l.id === code);

describe(`editing, playing and sharing in ${s.engine}`, () => {
  s.useBrowser('edit');

  it('a crate placed on the map shows at its place in the 3-D picture and in the plan', async (t) => {
    await s.openPage('usual');
    await setFog(false);
    const before = await s.worldState();
    // Far enough from the seeker that its pawn hides none of the crate.
    const cell = freeCell(before, s.seekerOf(before), [[-3, 0], [-3, 1], [-3, -1], [-4, 0], [-4, 1], [-4, -1]]);
    const pictureBefore = await s.canvasPicture(), mapBefore = await mapPicture();
    await setEditing(true);
    await clickCell(cell);
    const after = await s.worldState(), words = await note();
    const pictureAfter = await s.canvasPicture('edit-crate.png'), mapAfter = await mapPicture();
    await t.test(`the program's world has a crate at ${cell}, and the seeker plans around it: "${words}"`, () => {
      assert.equal(isOpen(after, cell), false);
      assert.ok(!after.route.some((c) => s.same(c, cell)));
      assert.match(words, /Crate placed/);
    });
    const masks = pawnCircles(before, pictureBefore);
    const w = pictureAfter.width, h = pictureAfter.height;
    const top = [[0, 0], [0, 1], [1, 1], [1, 0]].map(([a, b]) =>
      project(s.seekerOf(before), [cell[0] + a, CRATE_HEIGHT, cell[1] + b], w, h));
    const all = [0, CRATE_HEIGHT].flatMap((y) => [[0, 0], [0, 1], [1, 1], [1, 0]].map(([a, b]) =>
      project(s.seekerOf(before), [cell[0] + a, y, cell[1] + b], w, h)));
    const box = {left: Math.min(...all.map((p) => p[0])) - CRATE_MARGIN_PX,
                 right: Math.max(...all.map((p) => p[0])) + CRATE_MARGIN_PX,
                 top: Math.min(...all.map((p) => p[1])) - CRATE_MARGIN_PX,
                 bottom: Math.max(...all.map((p) => p[1])) + CRATE_MARGIN_PX};
    let onTop = 0, topChanged = 0, elsewhere = 0, elsewhereChanged = 0;
    for (let y = 0; y < h; ++y)
      for (let x = 0; x < w; ++x) {
        if (masks.some((m) => Math.hypot(x - m.x, y - m.y) <= m.r)) continue;
        const changed = changedAt(pictureBefore, pictureAfter, x, y);
        if (inside(top, x, y)) {
          ++onTop;
          topChanged += Number(changed);
        } else if (x < box.left || x > box.right || y < box.top || y > box.bottom) {
          ++elsewhere;
          elsewhereChanged += Number(changed);
        }
      }
    await t.test(`the 3-D picture changes on the crate's top (${topChanged} of ${onTop} pixels) and hardly ` +
                 `elsewhere (${elsewhereChanged} of ${elsewhere})`, () => {
      assert.ok(onTop > 0 && topChanged / onTop >= TOP_CHANGED_SHARE);
      assert.ok(elsewhereChanged / elsewhere <= ELSEWHERE_CHANGED_SHARE);
    });
    await t.test('the map draws a crate in that cell', () => {
      const colourBefore = mapColour(mapBefore, cell), colourAfter = mapColour(mapAfter, cell);
      const near = (/** @type {number[]} */ c) => c.every((v, k) => Math.abs(v - MAP_CRATE_RGB[k]) <= MAP_COLOUR_TOLERANCE);
      assert.ok(!near(colourBefore) && near(colourAfter), `${colourBefore} then ${colourAfter}`);
    });
    await viewShot('#map', 'edit-page.png');
    await clickCell(cell);
    await t.test('a click on the crate takes it away again', async () => assert.ok(isOpen(await s.worldState(), cell)));
  });

  it('dragging the seeker moves it and the camera; the keyboard does the same', async (t) => {
    await s.openPage('usual');
    await setFog(false);
    const before = await s.worldState(), from = s.seekerOf(before);
    const to = freeCell(before, from, [[-2, 0], [-2, 2], [-2, -2], [2, 0], [0, 2], [0, -2], [2, 2], [2, -2]]);
    const pictureBefore = await s.canvasPicture();
    await setEditing(true);
    const a = await mapPoint(from), b = await mapPoint(to);
    await browser().actions([mouse([moveTo(...a), press(s.LEFT), moveTo((a[0] + b[0]) / 2, (a[1] + b[1]) / 2),
                                    moveTo(...b), release(s.LEFT)])]);
    const dragged = await s.worldState();
    const pictureDragged = await s.canvasPicture('edit-drag.png');
    const masks = pawnCircles(dragged, pictureDragged).concat(pawnCircles(before, pictureBefore));
    const moved = 1 - agreement(pictureBefore, pictureDragged, masks, s.PICTURE_TOLERANCE);
    await t.test(`the seeker stands on ${to}, the target where it was, and the view followed ` +
                 `(${(moved * 100).toFixed(1)}% of pixels changed)`, () => {
      assert.deepEqual([s.seekerOf(dragged), s.targetOf(dragged)], [to, s.targetOf(before)]);
      assert.ok(moved >= MOVED_SHARE);
    });
    await clickOn('#back');
    const back = await s.worldState();
    await t.test('Back puts the seeker where it was', () => assert.deepEqual(back, before));
    // The same move by keyboard: the cursor starts on the seeker.
    await browser().execute("document.getElementById('map').focus();");
    const moves = [];
    for (let i = 0; i < Math.abs(to[0] - from[0]); ++i) moves.push(to[0] > from[0] ? KEY.down : KEY.up);
    for (let i = 0; i < Math.abs(to[1] - from[1]); ++i) moves.push(to[1] > from[1] ? KEY.left : KEY.right);
    await s.keys(...moves, 's');
    const typed = await s.worldState(), pictureTyped = await s.canvasPicture();
    const same = agreement(pictureDragged, pictureTyped, masks, s.PICTURE_TOLERANCE);
    await t.test(`the arrows and S put the seeker there too, with the same picture (${(same * 100).toFixed(1)}%)`,
                 () => {
                   assert.deepEqual(typed, dragged);
                   assert.ok(same >= s.PICTURE_AGREEMENT_GOAL);
                 });
    await s.keys('t');
    const arrived = await s.worldState(), plan = await browser().execute(
      "return document.getElementById('plan-state').textContent;");
    await t.test(`T puts the target on the seeker's cell: "${plan}"`, () => {
      assert.deepEqual(s.targetOf(arrived), to);
      assert.match(plan, /stands on the target/);
    });
    await s.keys(KEY.enter);
    const onPawn = await s.worldState(), why = await note();
    await t.test(`Enter on a pawn's cell places no crate and says why: "${why}"`, () => {
      assert.ok(isOpen(onPawn, to));
      assert.match(why, /cannot go on a pawn/);
    });
  });

  it('play walks to the target and stops there', async (t) => {
    await s.openPage('usual');
    await setFog(false);
    const start = await s.worldState();
    await t.test('the seeker has a route', () => assert.equal(start.routeReachable, 1));
    const speed = await fastest();
    const stopped = await playToTheEnd();
    const end = await s.worldState(), words = await note();
    await sleep(SETTLE_MS);
    const later = await s.worldState();
    await t.test(`play at ${speed} steps a second ends on the target and says so: "${words}"`, () => {
      assert.equal(speed, '4');
      assert.equal(stopped, true);
      assert.deepEqual(s.seekerOf(end), s.targetOf(end));
      assert.ok(end.stepsTaken >= start.routeSteps);
      assert.match(words, /on the target/);
      assert.equal(later.stepsTaken, end.stepsTaken);
    });
    await clickOn('#play');
    const again = await note();
    const pressed = await browser().execute("return document.getElementById('play').getAttribute('aria-pressed');");
    await t.test(`play on the target says there is nothing to play: "${again}"`, () => {
      assert.match(again, /Nothing to play/);
      assert.equal(pressed, 'false');
    });
  });

  it('back restores the map and the numbers exactly, and forward redoes', async (t) => {
    await s.openPage('usual');
    const first = await s.worldState(), firstNumbers = await numbers(), firstMap = await mapPicture();
    const backDisabled = await browser().execute("return document.getElementById('back').disabled;");
    await clickOn('#step');
    await setEditing(true);
    const w = await s.worldState();
    const cell = freeCell(w, s.seekerOf(w), [[-1, 0], [0, 1], [1, 0], [0, -1], [-1, 1], [1, 1], [-1, -1], [1, -1]]);
    await clickCell(cell);
    await clickOn('#step');
    await clickOn(RESET_PLAYERS);
    const last = await s.worldState(), lastNumbers = await numbers();
    // Back by the button, then by a clicker's keys, with nothing focused.
    await clickOn('#back');
    await clickOn('#back');
    await browser().execute('document.activeElement.blur();');
    await s.keys(KEY.left, KEY.pageUp);
    const back = await s.worldState(), backNumbers = await numbers(), backMap = await mapPicture();
    await t.test('four actions back: the world, the numbers and the map are as they were', () => {
      assert.equal(backDisabled, true);
      assert.deepEqual(back, first);
      assert.deepEqual(backNumbers, firstNumbers);
      assert.equal(difference(backMap, firstMap), '');
    });
    for (let i = 0; i < 4; ++i) await clickOn('#forward');
    const forward = await s.worldState(), forwardNumbers = await numbers();
    const forwardDisabled = await browser().execute("return document.getElementById('forward').disabled;");
    await t.test('four actions forward: as after them', () => {
      assert.deepEqual(forward, last);
      assert.deepEqual(forwardNumbers, lastNumbers);
      assert.equal(forwardDisabled, true);
    });
  });

  it('the shared address opens the same world, numbers, map and picture in another page', async (t) => {
    const second = s.reference.second;
    await s.openPage('usual', `index.html?clock=${second + s.DAY_S}`);
    await clickOn(RESET_PLAYERS);
    await setFog(true);
    for (let i = 0; i < 3; ++i) await clickOn('#step');
    const world = await s.worldState(), shown = await numbers(), map = await mapPicture();
    const picture = await s.canvasPicture('edit-shared-first.png');
    await clickOn('#share');
    const address = await browser().execute("return document.getElementById('share-address').value;");
    const url = new URL(address);
    url.searchParams.set('clock', String(second + 2 * s.DAY_S));
    await browser().navigate('about:blank');
    const [, variant, file] = url.pathname.split('/');
    await s.openPage(variant, file + url.search + url.hash);
    const again = await s.worldState(), shownAgain = await numbers(), mapAgain = await mapPicture();
    const pictureAgain = await s.canvasPicture('edit-shared-opened.png');
    await viewShot('#map', 'edit-shared-page.png');
    const share = agreement(picture, pictureAgain, pawnCircles(world, picture), s.PICTURE_TOLERANCE);
    await t.test(`the address (${address.length} characters) brings back the world, the numbers and the map`, () => {
      assert.equal(world.fogOfWar, 1);
      assert.equal(world.stepsTaken, 3);
      assert.deepEqual(stateOf(again), stateOf(world));
      assert.deepEqual(shownAgain, shown);
      assert.equal(difference(mapAgain, map), '');
    });
    await t.test(`and the picture (${(share * 100).toFixed(2)}% of pixels agree)`, () =>
      assert.ok(share >= s.PICTURE_AGREEMENT_GOAL));
    t.diagnostic(`share address: ${address.length} characters; world code: ${url.hash.length - '#world='.length}`);
  });

  it('a world code pasted into a page opened from disk opens the same world', async (t) => {
    const file = path.join(s.out, 'fogseek-edit.html');
    fs.writeFileSync(file, s.withPrelude(fs.readFileSync(path.join(s.site, 'fogseek.html'))));
    const second = s.reference.second;
    /** @param {number} clock */
    const openFromDisk = async (clock) => {
      s.session.variant = 'one-file';
      await browser().navigate(`${pathToFileURL(file).href}?clock=${clock}`);
      assert.equal(await s.programStarted(), true);
      await s.nextFrames();
    };
    await openFromDisk(second + s.DAY_S);
    await clickOn('#step');
    await setEditing(true);
    await clickOn('#clear-crates');
    await clickOn('#step');
    const world = await s.worldState(), shown = await numbers();
    const code = await browser().execute("return document.getElementById('world-code').value;");
    await clickOn('#share');
    const shareNote = await browser().execute("return document.getElementById('share-note').textContent;");
    await t.test('from disk, the page says to share the world code', () =>
      assert.match(shareNote, /only here: share the world code/));
    await openFromDisk(second + 2 * s.DAY_S);
    await t.test('another start from disk has another world', async () =>
      assert.notDeepEqual(await s.worldState(), world));
    await clickOn('#world-code');
    await browser().execute("document.getElementById('world-code').select();");
    await s.keys(...code.split(''));
    await s.keys(KEY.enter);
    const again = await s.worldState(), shownAgain = await numbers(), words = await note();
    await t.test(`the pasted code (${code.length} characters) opens the world with its numbers: "${words}"`, () => {
      assert.deepEqual(stateOf(again), stateOf(world));
      assert.deepEqual(shownAgain, shown);
    });
  });

  it('a broken address or code is said in words, and the world stays whole', async (t) => {
    const second = s.reference.second, clock = `?clock=${second + s.DAY_S}`;
    await s.openPage('usual', `index.html${clock}`);
    const clockWorld = await s.worldState();
    await clickOn('#step');
    const code = await browser().execute("return document.getElementById('world-code').value;");
    const middle = code.length >> 1;
    const other = code[middle] === 'A' ? 'B' : 'A';
    /** @type {[string, string][]} */
    const BROKEN = [
      ['cut short', code.slice(0, -3)],
      ['one character changed', code.slice(0, middle) + other + code.slice(middle + 1)],
      ['a character no code has', code.slice(0, middle) + '*' + code.slice(middle + 1)],
      ['empty', ''],
    ];
    for (const [name, broken] of BROKEN) {
      await browser().navigate('about:blank');
      await s.openPage('usual', `index.html${clock}#world=${broken}`);
      const world = await s.worldState(), words = await note();
      await t.test(`an address with a code ${name}: "${words}"`, () => {
        assert.match(words, /does not hold a world/);
        assert.deepEqual(world, clockWorld);
      });
    }
    const [name, broken] = BROKEN[1];
    const before = await s.worldState();
    await clickOn('#world-code');
    await browser().execute("document.getElementById('world-code').select();");
    await s.keys(...broken.split(''));
    await clickOn('#apply-code');
    const after = await s.worldState(), words = await note();
    await t.test(`a pasted code with ${name} is refused in words: "${words}"`, () => {
      assert.match(words, /world is as it was/);
      assert.deepEqual(after, before);
    });
  });

  /**
   * What each lesson claims, checked on its world after it opened.
   * @type {Record<string, (t: {test: (name: string, check: () => void) => Promise<unknown>}, opened: World) =>
   *   Promise<void>>}
   */
  const CLAIMS = {
    async 'wall-in-fog'(t, opened) {
      await recordLastSteps();
      await fastest();
      await playToTheEnd();
      const end = await s.worldState(), steps = await lastSteps();
      await t.test('with fog on, playing replans when a crate comes into view, and still arrives', () => {
        assert.equal(opened.fogOfWar, 1);
        assert.ok(steps.includes(facts.lastStep.crate), JSON.stringify(steps));
        assert.ok(end.replans >= 1);
        assert.deepEqual(s.seekerOf(end), s.targetOf(end));
      });
    },
    async 'shut-in-target'(t, opened) {
      await fastest();
      await playToTheEnd();
      const end = await s.worldState(), plan = await browser().execute(
        "return document.getElementById('plan-state').textContent;");
      await t.test('with fog on the seeker first plans a route, walks, and ends with none', () => {
        assert.equal(opened.fogOfWar, 1);
        assert.equal(opened.routeReachable, 1);
        assert.ok(end.stepsTaken > 0);
        assert.equal(end.routeReachable, 0);
        assert.match(plan, /no route/);
      });
    },
    async 'estimate-mistake'(t, opened) {
      const [cost, shortest] = await browser().execute(
        "return ['route-cost', 'shortest-cost'].map((id) => Number(document.getElementById(id).textContent));");
      await t.test(`with fog off the planned route costs ${cost}, more than the cheapest, ${shortest}`, () => {
        assert.equal(opened.fogOfWar, 0);
        assert.ok(cost > shortest);
      });
    },
    async 'corner-squeeze'(t, opened) {
      const held = cheapest(opened, false), squeezed = cheapest(opened, true);
      await t.test(`the corner rule changes the cheapest walk: ${held} against ${squeezed} squeezing through`, () => {
        assert.equal(opened.shortestCost, held);
        assert.ok(squeezed < held);
      });
    },
  };

  it('each lesson opens and shows what it says', async (t) => {
    await s.openPage('usual');
    const offered = await browser().execute(
      "return [...document.querySelectorAll('#lessons [data-lesson]')].map((e) => e.dataset.lesson);");
    await t.test('the page offers every lesson', () => assert.deepEqual(offered, Object.keys(CLAIMS)));
    for (const id of Object.keys(CLAIMS)) {
      await s.openPage('usual');
      const lesson = lessonOf(id);
      await clickOn(`[data-lesson="${id}"] button`);
      const opened = await s.worldState(), words = await note();
      await t.test(`"${lesson ? lesson.name : id}" opens: "${words}"`, () => assert.match(words, /^Lesson opened/));
      if (id === 'wall-in-fog') await viewShot('#map', 'edit-lesson-page.png');
      await CLAIMS[id](t, opened);
    }
  });

  s.consoleStaysQuiet();
});
