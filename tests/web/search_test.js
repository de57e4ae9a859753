// Watching the search, by real pointer, touch and keyboard input: stepping
// through the selections marks the cell of the log's row on the map, back
// undoes it, the end shows the plan's whole closed set and its route; a
// cell's line of numbers agrees with its log row; every new control works
// from the keyboard alone; the print style puts the map and the whole log on
// paper. Pictures of a watched search and of the log are kept.
'use strict';
const fs = require('fs');
const path = require('path');
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {mouse, moveTo} = require('./webdriver');

/**
 * @typedef {import('./setup').Cell} Cell
 * @typedef {{x: number, z: number, g: number, h: number, f: number}} Row
 * @typedef {{position: string, current: number[], taken: Cell | null, closed: Cell[], open: Cell[],
 *            reached: Cell[], playing: boolean, watching: boolean, rowInBox: boolean | null}} Watched
 */

// The layer's colours, kept here as an independent reference: the cell just
// taken is framed in this, and the route is drawn in the plan's colour.
const TAKEN_RGB = [192, 24, 140];
const ROUTE_RGB = [242, 161, 0];
const COLOUR_TOLERANCE = 24;
const FORWARD_CLICKS = 5;
const TAB_LIMIT = 40;
const PLAY_LIMIT_MS = 30000;
// Long enough for play to take a few cells at the fastest speed, and not all.
const PLAY_WHILE_MS = 400;
const NUMBERS_MIN_CELL_PX = 32;
// The pale ground under a cell's written numbers: where it lies, and how
// much paler it leaves the cell (the three channels' sum).
const NUMBER_GROUND_AT = [0.04, 0.45];
const NUMBER_GROUND_PALER = 30;
const KEY = {...s.KEY, down: '\uE015', up: '\uE013', home: '\uE011', end: '\uE010'};
const SHIFT = '\uE008';
// From the view's top right corner: beside the page's centred column.
const POINTER_ASIDE_PX = 20;
// The worlds watched: the desktop's reference second with fog off, and a day
// later with fog on, where the search plans through the fog.
const WORLDS = [{second: s.reference.second, fog: false}, {second: s.reference.second + s.DAY_S, fog: true}];

/**
 * The log's rows as the page lists them.
 * @returns {Promise<Row[]>}
 */
const logRows = () => s.session.browser.execute(`
  return [...document.querySelectorAll('#search-log tbody tr')].map((r) =>
    ({x: +r.dataset.x, z: +r.dataset.z, g: +r.dataset.g, h: +r.dataset.h, f: +r.dataset.f}));`);

/**
 * What the page shows of the watch.
 * @returns {Promise<Watched>}
 */
const watched = () => s.session.browser.execute(`
  const map = document.getElementById('map').dataset, read = (v) => (v ? JSON.parse(v) : null);
  const rows = [...document.querySelectorAll('#search-log tbody tr')];
  return {position: document.getElementById('search-position').textContent,
          current: rows.flatMap((r, i) => (r.getAttribute('aria-current') === 'true' ? [i + 1] : [])),
          taken: read(map.watchTaken), closed: read(map.watchClosed) || [], open: read(map.watchOpen) || [],
          reached: read(map.watchReached) || [], playing: document.getElementById('search-play').textContent === 'Pause',
          watching: document.getElementById('search-watch').checked, rowInBox: (() => {
            const row = document.querySelector('#search-log tbody tr[aria-current=true]');
            if (!row) return null;
            const r = row.getBoundingClientRect(), box = document.getElementById('search-log-box').getBoundingClientRect();
            return r.top >= box.top - 1 && r.bottom <= box.bottom + 1;
          })()};`);

/**
 * The centre of the element with this id in the view, once it is scrolled into it.
 * @param {string} id @returns {Promise<[number, number]>}
 */
const centreOf = (id) => s.session.browser.execute(`const e = document.getElementById(arguments[0]);
  e.scrollIntoView({block: 'center'});
  const r = e.getBoundingClientRect();
  return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`, id);

/** @param {string} id */
const clickOn = async (id) => s.click(...await centreOf(id), s.LEFT);

/**
 * The map cell's point in the view at fractions (FX, FY) of its side, once
 * the whole map is in the view.
 * @param {Cell} cell @param {number} fx @param {number} fy @returns {Promise<[number, number]>}
 */
const mapPoint = ([x, z], fx, fy) => s.session.browser.execute(`const [x, z, fx, fy, grid] = arguments;
  const map = document.getElementById('map');
  map.scrollIntoView({block: 'nearest'});
  const r = map.getBoundingClientRect(), side = r.width / grid;
  return [Math.round(r.x + (grid - 1 - z + fx) * side), Math.round(r.y + (x + fy) * side)];`, x, z, fx, fy, s.facts.grid);

/**
 * The map's pixel at fractions (FX, FY) of the cell [x, z], as its drawing
 * holds it, read from a copy so that the map itself is never read back.
 * @param {Cell} cell @param {number} fx @param {number} fy @returns {Promise<number[]>}
 */
const mapPixel = ([x, z], fx, fy) => s.session.browser.execute(`const [x, z, fx, fy, grid] = arguments;
  const map = document.getElementById('map'), side = map.width / grid, probe = document.createElement('canvas');
  probe.width = probe.height = 1;
  const g = probe.getContext('2d');
  g.drawImage(map, Math.floor((grid - 1 - z + fx) * side), Math.floor((x + fy) * side), 1, 1, 0, 0, 1, 1);
  return [...g.getImageData(0, 0, 1, 1).data.slice(0, 3)];`, x, z, fx, fy, s.facts.grid);

/**
 * The view with the element of this id at its top, kept in the output folder as FILE.
 * @param {string} file @param {string} id
 */
async function shot(file, id) {
  await s.session.browser.execute('document.getElementById(arguments[0]).scrollIntoView({block: \'start\'});', id);
  fs.writeFileSync(path.join(s.out, file), await s.session.browser.viewShot());
}

/** @param {number[]} rgb @param {number[]} want */
const near = (rgb, want) => rgb.every((c, k) => Math.abs(c - want[k]) <= COLOUR_TOLERANCE);
// Inside the frame that marks the cell just taken, where no other mark reaches.
const FRAME_AT = 0.06;
/** @param {Row} r @returns {Cell} */
const cellOf = (r) => [r.x, r.z];
/** @param {Cell[]} cells */
const sorted = (cells) => cells.map(String).sort();
/**
 * The numbers the cell's line of text gives, or null.
 * @param {string} text
 */
function numbersIn(text) {
  const m = /g (-?\d+), h (-?\d+), f (-?\d+)/.exec(text);
  return m ? {g: Number(m[1]), h: Number(m[2]), f: Number(m[3])} : null;
}
/** @returns {Promise<string>} */
const cellInfo = () => s.session.browser.execute("return document.getElementById('cell-info').textContent;");
// How often the pointer is put on a cell again when the line names another:
// a page still settling from a scroll (WebKitGTK scrolls smoothly) can move
// the map between the measure and the move.
const POINT_TRIES = 3;

/**
 * The pointer moved onto the centre of CELL, and what cell-info then says;
 * the move is made again, measured afresh, while the line names another cell.
 * @param {Cell} cell @returns {Promise<string>}
 */
async function pointAt(cell) {
  let text = '';
  for (let i = 0; i < POINT_TRIES; ++i) {
    const [mx, my] = await mapPoint(cell, 0.5, 0.5);
    await s.session.browser.actions([mouse([moveTo(mx, my)])]);
    text = await cellInfo();
    if (text.startsWith(`Cell (${cell[0]}, ${cell[1]})`)) break;
  }
  return text;
}
/** @param {number} position @param {number} total */
const positionSays = (position, total) => new RegExp(`^selection ${position} of ${total}\\b`, 'i');

/**
 * The route's first segment, at the edge between the seeker's cell and the
 * route's first cell: a point the route covers and no other mark does.
 * @param {import('./setup').World} world @returns {[Cell, number, number]}
 */
function routeEdge(world) {
  const [sx, sz] = s.seekerOf(world), [nx, nz] = world.route[0];
  // Half a cell from the seeker's centre towards its next step, in the map's directions.
  return [[sx, sz], 0.5 + (sz - nz) * 0.5, 0.5 + (nx - sx) * 0.5];
}

/**
 * Shift and Tab held together, through the driver's own keyboard in every
 * engine (WebKitGTK's other actions come from the X server, which this
 * session's keyboard does not reach).
 */
function shiftTab() {
  const chord = {type: 'key', id: 'keyboard', actions: [{type: 'keyDown', value: SHIFT}, {type: 'keyDown', value: s.KEY.tab},
                                                       {type: 'keyUp', value: s.KEY.tab}, {type: 'keyUp', value: SHIFT}]};
  const browser = s.session.browser;
  if (s.engine === 'gecko') return browser.actions([chord]);
  return /** @type {import('./webdriver').ClassicBrowser} */ (browser).call('POST', '/actions', {actions: [chord]});
}

/**
 * Presses Tab, or Shift and Tab for an element before the focused one,
 * until the element with this id has the focus; true once it has. Focus
 * never passes the page's first or last control, beyond which a browser
 * hands it to its own window.
 * @param {string} id
 */
async function tabTo(id) {
  for (let i = 0; i < TAB_LIMIT; ++i) {
    const where = await s.session.browser.execute(`const target = document.getElementById(arguments[0]), e = document.activeElement;
      if (e === target) return 'there';
      return !e || e === document.body || e.compareDocumentPosition(target) & Node.DOCUMENT_POSITION_FOLLOWING ? 'after' : 'before';`,
    id);
    if (where === 'there') return true;
    if (where === 'after') await s.keys(s.KEY.tab);
    else await shiftTab();
  }
  return false;
}

describe(`watching the search in ${s.engine}`, () => {
  s.useBrowser('search');

  for (const w of WORLDS) {
    it(`forward, back and to the end by pointer (second ${w.second}, fog ${w.fog ? 'on' : 'off'})`, async (t) => {
      const browser = s.session.browser;
      await browser.navigate('about:blank');
      await s.openPage('usual', `index.html#second=${w.second}`);
      if (w.fog) await browser.execute("document.querySelector('[data-entry=\"Fog Of War\"]').click();");
      const world = await s.worldState(), rows = await logRows();
      /** @type {Cell[]} */
      const planClosed = world.cells.flatMap((bits, i) => (bits & s.facts.cell.closed ?
        [[Math.floor(i / s.facts.grid), i % s.facts.grid]] : []));
      await t.test('the log lists the plan\'s closed cells, from the target to the seeker, f = g + h', () => {
        assert.ok(rows.length > FORWARD_CLICKS, `only ${rows.length} rows`);
        assert.deepEqual(sorted(rows.map(cellOf)), sorted(planClosed));
        assert.deepEqual(cellOf(rows[0]), s.targetOf(world));
        assert.equal(rows[0].g, 0);
        assert.deepEqual(cellOf(rows[rows.length - 1]), s.seekerOf(world));
        assert.deepEqual(rows.filter((r) => r.f !== r.g + r.h), []);
      });
      const total = rows.length, [edgeCell, ex, ey] = routeEdge(world);

      for (let i = 0; i < FORWARD_CLICKS; ++i) await clickOn('search-step');
      let shown = await watched();
      let frame = await mapPixel(cellOf(rows[FORWARD_CLICKS - 1]), FRAME_AT, FRAME_AT);
      const routeMidway = await mapPixel(edgeCell, ex, ey);
      await t.test(`forward ${FORWARD_CLICKS} times marks the cell of row ${FORWARD_CLICKS}`, () => {
        assert.match(shown.position, positionSays(FORWARD_CLICKS, total));
        assert.deepEqual(shown.current, [FORWARD_CLICKS]);
        assert.equal(shown.rowInBox, true, 'the current row is scrolled out of the log\'s box');
        assert.deepEqual(shown.taken, cellOf(rows[FORWARD_CLICKS - 1]));
        assert.ok(near(frame, TAKEN_RGB), `the taken cell's frame is ${frame}`);
        assert.deepEqual(sorted(shown.closed), sorted(rows.slice(0, FORWARD_CLICKS).map(cellOf)));
        assert.ok(shown.open.length > 0, 'no open cell is shown');
        assert.ok(!near(routeMidway, ROUTE_RGB), 'the route shows before the search found it');
      });
      await shot(`search-watch-${w.fog ? 'fog' : 'clear'}.png`, 'map-figure');

      await clickOn('search-back');
      shown = await watched();
      frame = await mapPixel(cellOf(rows[FORWARD_CLICKS - 2]), FRAME_AT, FRAME_AT);
      const untaken = await mapPixel(cellOf(rows[FORWARD_CLICKS - 1]), FRAME_AT, FRAME_AT);
      await t.test('back returns one selection', () => {
        assert.match(shown.position, positionSays(FORWARD_CLICKS - 1, total));
        assert.deepEqual(shown.current, [FORWARD_CLICKS - 1]);
        assert.deepEqual(shown.taken, cellOf(rows[FORWARD_CLICKS - 2]));
        assert.ok(near(frame, TAKEN_RGB), `the taken cell's frame is ${frame}`);
        assert.ok(!near(untaken, TAKEN_RGB), 'the cell taken after it is still framed');
        assert.ok(!shown.closed.some((c) => s.same(c, cellOf(rows[FORWARD_CLICKS - 1]))), 'row 5\'s cell still closed');
      });

      await clickOn('search-end');
      shown = await watched();
      const routeAtEnd = await mapPixel(edgeCell, ex, ey);
      await t.test('the end shows the whole closed set and the route', () => {
        assert.match(shown.position, positionSays(total, total));
        assert.deepEqual(shown.current, [total]);
        assert.equal(shown.rowInBox, true, 'the current row is scrolled out of the log\'s box');
        assert.deepEqual(sorted(shown.closed), sorted(planClosed));
        assert.ok(near(routeAtEnd, ROUTE_RGB), `the route's first segment is ${routeAtEnd}`);
      });
      await shot(`search-log-${w.fog ? 'fog' : 'clear'}.png`, 'search-panel');

      await clickOn('search-start');
      shown = await watched();
      await t.test('the start shows only the target open', () => {
        assert.match(shown.position, positionSays(0, total));
        assert.deepEqual(shown.current, []);
        assert.deepEqual(shown.closed, []);
        assert.deepEqual(shown.open, [s.targetOf(world)]);
      });

      await clickOn('step');
      const stepped = await s.worldState(), newRows = await logRows();
      shown = await watched();
      await t.test('after a step the watch starts again on the new plan', () => {
        assert.ok(shown.watching);
        assert.match(shown.position, positionSays(0, newRows.length));
        assert.deepEqual(cellOf(newRows[newRows.length - 1]), s.seekerOf(stepped));
      });

      const fogButton = await browser.execute(`const b = document.querySelector('[data-entry="Fog Of War"]');
        b.scrollIntoView({block: 'center'});
        const r = b.getBoundingClientRect();
        return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
      await s.click(fogButton[0], fogButton[1], s.LEFT);
      const afterMenu = await watched();
      await clickOn('search-watch');
      const again = await watched();
      await clickOn('search-watch');
      shown = await watched();
      await t.test('a menu choice, and the switch, leave the watch for the whole plan', () => {
        assert.ok(!afterMenu.watching && afterMenu.taken === null, JSON.stringify(afterMenu));
        assert.ok(again.watching);
        assert.ok(!shown.watching);
        assert.equal(shown.taken, null);
        assert.deepEqual(shown.closed, []);
      });
    });
  }

  it('a cell\'s numbers agree with its log row, by pointer, touch and the map\'s cursor', async (t) => {
    const browser = s.session.browser;
    await s.openPage('usual');
    const rows = await logRows();
    /** @type {string[]} */
    const faults = [];
    // Clicking a row watches that selection; the pointer on its cell reads the same numbers.
    for (const k of [1, 2, Math.floor(rows.length / 2), rows.length]) {
      await browser.execute(`document.querySelectorAll('#search-log tbody tr')[arguments[0] - 1]
        .scrollIntoView({block: 'nearest'});`, k);
      const [rx, ry] = await browser.execute(`const r = document.querySelectorAll('#search-log tbody tr')[arguments[0] - 1]
        .cells[1].getBoundingClientRect();
        return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`, k);
      await s.click(rx, ry, s.LEFT);
      const shown = await watched();
      if (!s.same(shown.current, [k])) faults.push(`a click on row ${k} watches ${shown.current}`);
      const text = await pointAt(cellOf(rows[k - 1])), numbers = numbersIn(text);
      const want = {g: rows[k - 1].g, h: rows[k - 1].h, f: rows[k - 1].f};
      if (!s.same(numbers, want)) faults.push(`row ${k}: ${JSON.stringify(want)}, the pointer reads "${text}"`);
      if (!/closed/.test(text)) faults.push(`row ${k}'s cell is not said closed: "${text}"`);
    }
    await t.test('clicking a row watches it, and pointing at its cell reads its numbers', () =>
      assert.deepEqual(faults, []));

    const seeker = rows[rows.length - 1];
    if (browser.touchMissing) {
      await t.test('a tap on a cell reads its numbers', {skip: `not applicable in ${browser.name}: ${browser.touchMissing}`},
                   () => {});
    } else {
      await clickOn('search-back');
      const [tx, ty] = await mapPoint(cellOf(rows[0]), 0.5, 0.5);
      await s.tap(tx, ty);
      const text = await cellInfo();
      await t.test('a tap on a cell reads its numbers', () =>
        assert.deepEqual(numbersIn(text), {g: rows[0].g, h: rows[0].h, f: rows[0].f}, text));
    }

    // The map's cursor starts on the seeker's cell when the map takes the
    // focus, on a page afresh, where the keyboard starts at the top (after
    // the pointer's clicks WebKitGTK's driver moves the focus no more with
    // Shift and Tab). The pointer waits beside the page, where no scroll
    // brings the map under it to tell its own cell.
    const width = await browser.execute('return innerWidth;');
    await browser.actions([mouse([moveTo(width - POINTER_ASIDE_PX, POINTER_ASIDE_PX)])]);
    await s.openPage('usual');
    await browser.execute('document.activeElement.blur();');
    const mapReached = await tabTo('map');
    const atSeeker = await cellInfo();
    await s.keys(KEY.up);
    const moved = await browser.execute(
      "const d = document.getElementById('cell-info').dataset; return [Number(d.x), Number(d.z)];");
    const movedRow = rows.find((r) => s.same(cellOf(r), moved));
    const movedText = await cellInfo();
    await t.test('the map\'s keyboard cursor reads the numbers of the cell it is on', () => {
      assert.ok(mapReached, 'Tab never reached the map');
      assert.deepEqual(numbersIn(atSeeker), {g: seeker.g, h: seeker.h, f: seeker.f}, atSeeker);
      assert.deepEqual(moved, [seeker.x - 1, seeker.z].map((v) => Math.max(0, v)));
      if (movedRow) assert.deepEqual(numbersIn(movedText), {g: movedRow.g, h: movedRow.h, f: movedRow.f}, movedText);
      else assert.match(movedText, /not reached|crate/);
    });
  });

  it('every new control by keyboard alone', async (t) => {
    const browser = s.session.browser;
    await s.openPage('usual');
    const total = (await logRows()).length;
    await browser.execute('document.activeElement.blur();');
    /** @type {[string, string, (w: Watched) => boolean][]} */
    const PRESSES = [
      ['search-watch', s.KEY.space, (w) => w.watching && positionSays(0, total).test(w.position)],
      ['search-step', s.KEY.enter, (w) => positionSays(1, total).test(w.position)],
      ['search-step', s.KEY.space, (w) => positionSays(2, total).test(w.position)],
      ['search-back', s.KEY.enter, (w) => positionSays(1, total).test(w.position) && s.same(w.current, [1])],
      ['search-end', s.KEY.enter, (w) => positionSays(total, total).test(w.position)],
      ['search-start', s.KEY.enter, (w) => positionSays(0, total).test(w.position)],
    ];
    for (const [id, key, judge] of PRESSES) {
      const reached = await browser.execute('return document.activeElement.id;') === id || await tabTo(id);
      if (reached) await s.keys(key);
      const shown = await watched();
      await t.test(`${id} by Tab and ${key === s.KEY.space ? 'Space' : 'Enter'}`, () => {
        assert.ok(reached, `Tab never reached ${id}`);
        assert.ok(judge(shown), JSON.stringify(shown));
      });
    }

    // Play by Enter, then the fastest speed by the arrow keys; play runs to the end and stops there.
    const playReached = await tabTo('search-play');
    await s.keys(s.KEY.enter);
    const playing = await watched();
    const speedReached = await tabTo('search-speed');
    await s.keys(KEY.down);
    const speed = await browser.execute("return document.getElementById('search-speed').value;");
    const ended = await s.pollPage(`const w = document.getElementById('search-position').textContent;
      return /^selection (\\d+) of \\1\\b/i.test(w) &&
        document.getElementById('search-play').textContent === 'Play' ? w : null;`, PLAY_LIMIT_MS);
    await t.test('the speed by the arrow keys, and play by Enter runs to the end and stops', () => {
      assert.ok(speedReached && playReached);
      assert.equal(speed, '10');
      assert.ok(playing.playing, 'Enter on "Play" did not start it');
      assert.notEqual(ended, null, 'play never reached the end and stopped');
    });

    // Back to the play button, the one stop before the speed.
    await browser.execute("document.getElementById('search-end').focus();");
    await tabTo('search-play');
    await s.keys(s.KEY.enter);
    await new Promise((done) => setTimeout(done, PLAY_WHILE_MS));
    await s.keys(s.KEY.enter);
    const paused = await watched();
    await new Promise((done) => setTimeout(done, PLAY_WHILE_MS));
    const later = await watched();
    await t.test('play starts again from the start, and Enter pauses it', () => {
      assert.ok(!paused.playing, 'Enter on "Pause" did not pause');
      assert.equal(later.position, paused.position);
      assert.ok(!positionSays(total, total).test(paused.position), paused.position);
    });

    // Beside the edge of a cell the search reached, where the numbers' pale
    // ground lies and neither a digit, a pawn nor a frame does.
    const before = await watched(), world = await s.worldState();
    const numbered = before.closed.concat(before.open).find((c) => ![before.taken, ...before.reached, s.seekerOf(world), s.targetOf(world)]
      .some((m) => s.same(m, c)));
    assert.ok(numbered, `no reached cell without a mark at ${before.position}`);
    const bare = await mapPixel(numbered, NUMBER_GROUND_AT[0], NUMBER_GROUND_AT[1]);
    const numbersReached = await tabTo('search-numbers');
    await s.keys(s.KEY.space);
    const written = await mapPixel(numbered, NUMBER_GROUND_AT[0], NUMBER_GROUND_AT[1]);
    await shot('search-numbers.png', 'map-figure');
    const numbers = await browser.execute(`return {on: document.getElementById('search-numbers').checked,
      note: document.getElementById('search-numbers-note').textContent,
      side: document.getElementById('map').clientWidth / arguments[0]};`, s.facts.grid);
    await t.test('the numbers switch by Space: the numbers written, or said why not', () => {
      assert.ok(numbersReached && numbers.on);
      assert.equal(numbers.note === '', numbers.side >= NUMBERS_MIN_CELL_PX, JSON.stringify(numbers));
      const paler = written.reduce((a, c) => a + c, 0) - bare.reduce((a, c) => a + c, 0);
      if (numbers.note === '') assert.ok(paler > NUMBER_GROUND_PALER, `the cell's ground went from ${bare} to ${written}`);
    });

    const logReached = await tabTo('search-log-box');
    await s.keys(KEY.end);
    const atEnd = await watched();
    await s.keys(KEY.up);
    const up = await watched();
    await s.keys(KEY.home);
    const home = await watched();
    await t.test('in the log, End, the up arrow and Home move the watch', () => {
      assert.ok(logReached);
      assert.deepEqual(atEnd.current, [total]);
      assert.deepEqual(up.current, [total - 1]);
      assert.match(home.position, positionSays(0, total));
    });
  });

  it('the print style shows the map and the whole log', async (t) => {
    const browser = s.session.browser;
    await s.openPage('usual');
    await clickOn('search-end');
    const emulated = s.engine === 'chromium';
    // Chromium's driver emulates print media; the other engines' drivers
    // cannot, so there the page's print rules are applied to the screen.
    if (emulated) await /** @type {import('./webdriver').ClassicBrowser} */ (browser).cdp('Emulation.setEmulatedMedia', {media: 'print'});
    else await browser.execute(`for (const sheet of document.styleSheets)
      for (const rule of sheet.cssRules) if (rule.media && rule.media.mediaText === 'print') rule.media.mediaText = 'all';`);
    await s.nextFrames();
    const printed = await browser.execute(`const shown = (id) => { const e = document.getElementById(id);
        return e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden'; };
      const box = document.getElementById('search-log-box'), map = document.getElementById('map');
      return {window: shown('window'), step: shown('step'), help: document.querySelector('.help').getClientRects().length > 0,
              map: shown('map') && map.clientWidth > 200, log: shown('search-log'),
              clipped: box.scrollHeight > box.clientHeight + 1,
              rows: document.querySelectorAll('#search-log tbody tr').length};`);
    if (emulated) {
      fs.writeFileSync(path.join(s.out, 'search-print.png'), await browser.viewShot());
      await /** @type {import('./webdriver').ClassicBrowser} */ (browser).cdp('Emulation.setEmulatedMedia', {media: ''});
    }
    await t.test(`the map and the whole log, and not the 3-D canvas, the controls nor the help ` +
                 `(${emulated ? 'print media emulated' : "the page's print rules applied on screen: no print emulation in its driver"})`,
    () => {
      assert.deepEqual({window: printed.window, step: printed.step, help: printed.help, map: printed.map,
                        log: printed.log, clipped: printed.clipped},
                       {window: false, step: false, help: false, map: true, log: true, clipped: false});
      assert.ok(printed.rows > 0);
    });
  });

  s.consoleStaysQuiet();
});
