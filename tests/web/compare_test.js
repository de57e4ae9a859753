// The estimates compared, and the words around the plan: the compare table
// against the plan's numbers and the shortest route's, walked step by step;
// the search chosen for the map drawn there, by keyboard; the shortest route
// dashed on the map with its switch; the no-route sentence naming the pawn
// the crates shut in (or saying they divide the grid), checked against the
// test's own flood fill; the fog
// button's pressed state after the button, its key and the menu; the tab's
// name and the program's window title above the canvas.
'use strict';
const fs = require('fs');
const path = require('path');
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const program = require('./program');

const ROWS = ['program', 'never-over', 'none'];
// The rows' names for the estimates, as facts.estimate names them.
/** @type {Record<string, string>} */
const ESTIMATE_NAME = {'program': 'program', 'never-over': 'neverOver', 'none': 'none'};
const NO_ROUTE = 'no route';
const KEY_DOWN = '\uE015';
// Tab from the page's start reaches the choices within this many presses.
const TAB_LIMIT = 60;
const STRAIGHT_COST = 10, DIAGONAL_COST = 14;
const WALK_STEPS = 6;
// Worlds found by searching clock seconds with the desktop's world builder
// and a flood fill: at this one the seeker's search, fog off, walks 216
// where 202 is the cheapest, so the three estimates' routes differ.
const MISTAKE_SECOND = 1773501030;
// Crates close the seeker in on one cell (fog on or off: the crates touch
// it, so it sees them), and the target on two cells (fog off).
const SEEKER_SHUT_IN_SECOND = 1773501003;
const TARGET_SHUT_IN_SECOND = 1773500976;
// Crates part the grid into two large sides, 136 and 137 cells (fog off).
const DIVIDED_SECOND = 1773501755;
// A shut-in pawn's region is small, the other's most of the grid.
const SMALL_REGION = 10;
const LARGE_REGION = 100;
const ROUTE_RGB = [242, 161, 0];
const SHORTEST_RGB = [122, 31, 162];
const COLOUR_TOLERANCE = 24;
// Of a cell's pixels on a dashed line through it, at least this share is the
// dash's colour: the line is an eighth of a cell wide and dashed for about
// three fifths of its length (some 7% of the cell), less its smoothed edges.
const DASH_SHARE = 0.02;

/**
 * @typedef {import('./setup').Cell} Cell
 * @typedef {{cost: string, steps: string, closed: string, text: string[]}} Row
 * @typedef {{selections: number, reachable: number, steps: number, cost: number, closed: number,
 *            route: Cell[], taken: Cell[]}} Search
 */

/**
 * The compare table as shown: its rows' estimates in order, and each row by its estimate.
 * @returns {Promise<{order: string[], rows: Record<string, Row>}>}
 */
async function table() {
  /** @type {(Row & {estimate: string})[]} */
  const rows = await s.session.browser.execute(`return [...document.querySelectorAll('#compare tbody tr')].map((r) =>
    ({estimate: r.dataset.estimate, cost: r.dataset.cost, steps: r.dataset.steps, closed: r.dataset.closed,
      text: [...r.cells].slice(1, 4).map((c) => c.textContent.trim())}));`);
  return {order: rows.map((r) => r.estimate), rows: Object.fromEntries(rows.map((r) => [r.estimate, r]))};
}

/** @param {string[]} ids @returns {Promise<Record<string, string>>} */
function texts(ids) {
  return s.session.browser.execute(`const out = {};
    for (const id of arguments[0]) out[id] = document.getElementById(id).textContent.trim();
    return out;`, ids);
}

/** @param {string} name a row's estimate @returns {Promise<Search>} */
const searchOf = (name) => s.session.browser.execute(program.READ_SEARCH, s.facts, s.facts.estimate[ESTIMATE_NAME[name]]);

/** @returns {Promise<{route: Cell[], closed: Cell[], shortest: Cell[]}>} what the map says it draws */
function mapDrawn() {
  return s.session.browser.execute(`const d = document.getElementById('map').dataset;
    return {route: JSON.parse(d.route), closed: JSON.parse(d.closed), shortest: JSON.parse(d.shortest)};`);
}

/**
 * How many of the map's pixels in cell [x, z] lie within the tolerance of RGB.
 * @param {Cell} cell @param {number[]} rgb @returns {Promise<number>} the share, 0 to 1
 */
function cellShare([x, z], rgb) {
  return s.session.browser.execute(`
    const [x, z, size, rgb, tolerance] = arguments, map = document.getElementById('map'), cell = map.width / size;
    // Copied to a canvas of its own: the map itself is never read back.
    const side = Math.floor(cell), probe = document.createElement('canvas');
    probe.width = probe.height = side;
    const g = probe.getContext('2d');
    g.drawImage(map, Math.floor((size - 1 - z) * cell), Math.floor(x * cell), side, side, 0, 0, side, side);
    const data = g.getImageData(0, 0, side, side).data;
    let near = 0;
    for (let i = 0; i < data.length; i += 4)
      if (rgb.every((c, k) => Math.abs(data[i + k] - c) <= tolerance)) ++near;
    return near / (side * side);`, x, z, s.facts.grid, rgb, COLOUR_TOLERANCE);
}

/** @param {string} selector @returns {Promise<[number, number]>} the element's centre in the view, brought into it */
function centreOf(selector) {
  return s.session.browser.execute(`const e = document.querySelector(arguments[0]);
    e.scrollIntoView({block: 'center'});
    const r = e.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];`, selector);
}

/** @param {string} selector */
async function clickOn(selector) {
  await s.click(...(await centreOf(selector)), s.LEFT);
}

/** @returns {Promise<string>} what has the focus, by id, entry or name and value */
const focused = () => s.session.browser.execute(`const e = document.activeElement;
  return e.id || e.dataset.entry || (e.name ? e.name + '=' + e.value : e.tagName);`);

const FOG_BUTTON = '[data-entry="Fog Of War"]';

/** @returns {Promise<{pressed: string | null, words: string, fog: number}>} */
function fogShown() {
  return s.session.browser.execute(`const b = document.querySelector(arguments[0]);
    return {pressed: b.getAttribute('aria-pressed'), words: b.textContent.trim(),
            fog: window.fogseek.program._planNumber(arguments[1])};`, FOG_BUTTON, s.facts.field.fogOfWar);
}

/**
 * The cells reachable from START as the seeker knows the world: a cell may
 * be entered when it is open, or fogged while fog of war is on; a diagonal
 * step may not pass between two crates of the true terrain that meet at a
 * corner.
 * @param {import('./setup').World} w @param {Cell} start @returns {Set<string>}
 */
function region(w, start) {
  const n = s.facts.grid, open = (/** @type {number} */ x, /** @type {number} */ z) => s.cellHas(w, [x, z], 'open');
  const enterable = (/** @type {number} */ x, /** @type {number} */ z) =>
    open(x, z) || (w.fogOfWar === 1 && s.cellHas(w, [x, z], 'fogged'));
  const seen = new Set([String(start)]), waiting = [start];
  while (waiting.length) {
    const [x, z] = /** @type {Cell} */ (waiting.pop());
    for (let dx = -1; dx <= 1; ++dx)
      for (let dz = -1; dz <= 1; ++dz) {
        const nx = x + dx, nz = z + dz;
        if ((!dx && !dz) || nx < 0 || nz < 0 || nx >= n || nz >= n || seen.has(String([nx, nz]))) continue;
        if (!enterable(nx, nz) || (dx && dz && !open(x, nz) && !open(nx, z))) continue;
        seen.add(String([nx, nz]));
        waiting.push([nx, nz]);
      }
  }
  return seen;
}

/**
 * What is wrong with ROUTE as a walk from FROM over open cells, one step
 * at a time, ending at TO and costing COST.
 * @param {import('./setup').World} w @param {Cell} from @param {Cell} to @param {Cell[]} route @param {number} cost
 * @returns {string[]}
 */
function walkFaults(w, from, to, route, cost) {
  const faults = [];
  let at = from, total = 0;
  for (const c of route) {
    const dx = Math.abs(c[0] - at[0]), dz = Math.abs(c[1] - at[1]);
    if (Math.max(dx, dz) !== 1) faults.push(`${at} to ${c} is not one step`);
    if (!s.cellHas(w, c, 'open')) faults.push(`${c} holds a crate`);
    total += dx && dz ? DIAGONAL_COST : STRAIGHT_COST;
    at = c;
  }
  if (!s.same(at, to)) faults.push(`it ends at ${at}, not ${to}`);
  if (total !== cost) faults.push(`it costs ${total}, not ${cost}`);
  return faults;
}

/** @param {number} second @param {boolean} fog */
async function openWorld(second, fog) {
  await s.session.browser.navigate('about:blank');
  const page = await s.openPage('usual', `index.html#second=${second}`);
  if (fog) await clickOn(FOG_BUTTON);
  return page;
}

describe(`the estimates compared in ${s.engine}`, () => {
  s.useBrowser('compare');

  it('the compare table against the plan\'s numbers, step by step', async (t) => {
    const worlds = [{second: s.reference.second, fog: false}, {second: MISTAKE_SECOND, fog: false},
                    {second: s.reference.second, fog: true}];
    let dearer = 0;
    for (const w of worlds) {
      const page = await openWorld(w.second, w.fog);
      /** @type {string[]} */
      const faults = [];
      for (let i = 0; i < WALK_STEPS; ++i) {
        const {order, rows} = await table(), shown = await texts(['route-cost', 'route-steps', 'shortest-cost']);
        const world = await s.worldState();
        const closed = world.cells.filter((bits) => bits & s.facts.cell.closed).length;
        const at = `step ${i}`;
        if (!s.same(order, ROWS)) faults.push(`${at}: rows ${order}`);
        if (rows.program.cost !== shown['route-cost'] || rows.program.steps !== shown['route-steps'])
          faults.push(`${at}: the program's row ${rows.program.cost}/${rows.program.steps}, the plan ` +
                      `${shown['route-cost']}/${shown['route-steps']}`);
        if (Number(rows.program.closed) !== closed)
          faults.push(`${at}: the program's row closed ${rows.program.closed}, the map ${closed}`);
        for (const name of ROWS) {
          const r = rows[name];
          if (!s.same(r.text, [r.cost, r.steps, r.closed])) faults.push(`${at}: ${name} shows ${r.text}`);
          if (!w.fog && name !== 'program' && r.cost !== shown['shortest-cost'])
            faults.push(`${at}: ${name} costs ${r.cost}, the shortest route ${shown['shortest-cost']}`);
        }
        if (!w.fog && rows.program.cost !== NO_ROUTE) {
          if (Number(rows.program.cost) < Number(shown['shortest-cost']))
            faults.push(`${at}: the program's search costs less than the shortest route`);
          if (Number(rows.program.cost) > Number(shown['shortest-cost'])) ++dearer;
        }
        if (!world.route.length) break;
        await s.click(...s.centre(page), s.LEFT);
      }
      await t.test(`second ${w.second}, fog ${w.fog ? 'on' : 'off'}: each row as the plan and the shortest route`,
                   () => assert.deepEqual(faults, []));
    }
    await t.test('a plan dearer than the shortest route was among them, so the rows were told apart', () =>
      assert.ok(dearer > 0));
  });

  it('the search chosen by keyboard is the one the map draws', async (t) => {
    const browser = s.session.browser;
    await openWorld(MISTAKE_SECOND, false);
    const own = await searchOf('program'), other = await searchOf('never-over');
    await t.test('in this world the two searches take other routes', () =>
      assert.notDeepEqual(other.route, own.route));
    const drawnFirst = await mapDrawn();
    await t.test('the map draws the seeker\'s own search at first', () => {
      assert.deepEqual(drawnFirst.route, own.route);
      assert.deepEqual(drawnFirst.closed.map(String).sort(), own.taken.map(String).sort());
    });
    await browser.execute('document.activeElement.blur();');
    let first = '';
    for (let i = 0; i < TAB_LIMIT && !first.startsWith('drawn-search'); ++i) {
      await s.keys(s.KEY.tab);
      first = await focused();
    }
    await s.keys(KEY_DOWN);
    const second = await focused();
    await t.test('Tab reaches the checked choice, its group\'s one stop; the down arrow chooses the next', () => {
      assert.equal(first, 'drawn-search=program');
      assert.equal(second, 'drawn-search=never-over');
    });
    const drawn = await mapDrawn();
    const logRows = await browser.execute("return document.querySelectorAll('#search-log tbody tr').length;");
    const apart = other.route.filter((c) => !own.route.some((o) => s.same(o, c)));
    const share = apart.length ? await cellShare(apart[0], ROUTE_RGB) : 0;
    await t.test('the map draws the chosen search\'s route and closed cells', () => {
      assert.deepEqual(drawn.route, other.route);
      assert.deepEqual(drawn.closed.map(String).sort(), other.taken.map(String).sort());
      assert.equal(drawn.closed.length, other.closed);
      assert.ok(share > 0, `no route colour in ${apart[0]}, a cell of its route alone`);
    });
    await t.test('the chosen search is the one watched: the search log has a row for each of its selections', () =>
      assert.equal(logRows, other.selections));
    // For the record: the map drawing the chosen search, and the table.
    for (const [selector, file] of [['#map', 'compare-map.png'], ['#compare', 'compare-table.png']]) {
      await centreOf(selector);
      await s.nextFrames();
      fs.writeFileSync(path.join(s.out, file), await browser.viewShot());
    }
    await s.keys(KEY_DOWN);
    const none = await searchOf('none');
    await t.test('the next is the search with no estimate', async () =>
      assert.deepEqual((await mapDrawn()).route, none.route));
  });

  it('the shortest route, dashed, with its switch by keyboard', async (t) => {
    const browser = s.session.browser;
    await openWorld(MISTAKE_SECOND, false);
    const world = await s.worldState(), drawn = await mapDrawn();
    const cost = Number((await texts(['shortest-cost']))['shortest-cost']);
    await t.test('the dashed route is a walk over open cells from the seeker to the target at the shortest cost',
                 () => assert.deepEqual(walkFaults(world, s.seekerOf(world), s.targetOf(world), drawn.shortest, cost),
                                        []));
    const apart = drawn.shortest.filter((c) => !drawn.route.some((o) => s.same(o, c)) &&
      !s.same(c, s.targetOf(world)));
    const before = await cellShare(apart[0], SHORTEST_RGB);
    await browser.execute("document.getElementById('show-map').focus();");
    await s.keys(s.KEY.tab);
    const reached = await focused();
    await s.keys(s.KEY.space);
    const after = await cellShare(apart[0], SHORTEST_RGB);
    const checked = await browser.execute("return document.getElementById('show-shortest').checked;");
    await t.test(`in ${apart[0]}, off the plan's route, the dash shows, and Space on its switch hides it`, () => {
      assert.equal(reached, 'show-shortest');
      assert.ok(before >= DASH_SHARE, `dash share ${before}`);
      assert.equal(checked, false);
      assert.equal(after, 0);
    });
  });

  it('with no route, the sentence names the pawn the crates shut in, or says they divide the grid', async (t) => {
    const cases = [{second: SEEKER_SHUT_IN_SECOND, fog: false, shut: 'seeker'},
                   {second: SEEKER_SHUT_IN_SECOND, fog: true, shut: 'seeker'},
                   {second: TARGET_SHUT_IN_SECOND, fog: false, shut: 'target'},
                   {second: DIVIDED_SECOND, fog: false, shut: null}];
    for (const c of cases) {
      await openWorld(c.second, c.fog);
      const world = await s.worldState();
      const sentence = (await texts(['plan-state']))['plan-state'];
      const seeker = region(world, s.seekerOf(world)), target = region(world, s.targetOf(world));
      const sides = {seeker: seeker.size, target: target.size};
      const name = `second ${c.second}, fog ${c.fog ? 'on' : 'off'}, sides ${JSON.stringify(sides)}`;
      await t.test(`${name}: ${c.shut ? `the ${c.shut} is shut in` : 'the crates divide the grid'}, and the ` +
                   'sentence says so', () => {
        assert.ok(!seeker.has(String(s.targetOf(world))), 'the world has a route');
        assert.equal(world.routeReachable, 0);
        for (const pawn of /** @type {('seeker' | 'target')[]} */ (['seeker', 'target'])) {
          assert.ok(pawn === c.shut ? sides[pawn] <= SMALL_REGION : sides[pawn] >= LARGE_REGION);
          const says = new RegExp(`no route.*shut the ${pawn} in`, 'i');
          if (pawn === c.shut) assert.match(sentence, says);
          else assert.doesNotMatch(sentence, says);
        }
        if (!c.shut) assert.match(sentence, /no route.*crates divide the grid/i);
      });
    }
  });

  it('the fog button shows whether fog of war is on', async (t) => {
    const browser = s.session.browser;
    const page = await openWorld(s.reference.second, false);
    const states = [['at the start', await fogShown()]];
    await clickOn(FOG_BUTTON);
    states.push(['after a click on it', await fogShown()]);
    await browser.execute('document.querySelector(arguments[0]).focus();', FOG_BUTTON);
    await s.keys(s.KEY.enter);
    states.push(['after Enter on it', await fogShown()]);
    await browser.execute('scrollTo(0, 0);');
    await s.click(...s.centre(page), s.RIGHT);
    await s.click(...(await s.openEntry('Fog Of War')), s.LEFT);
    states.push(['after the menu\'s entry', await fogShown()]);
    const wanted = [0, 1, 0, 1];
    for (const [i, [when, shown]] of states.entries()) {
      const on = wanted[i] === 1;
      await t.test(`${when}: fog ${on ? 'on' : 'off'}, the button ${on ? '' : 'not '}pressed and saying so`, () =>
        assert.deepEqual(shown, {pressed: String(on), words: `Fog of war: ${on ? 'on' : 'off'}`, fog: wanted[i]}));
    }
  });

  it('the tab names the page; the window\'s title stands above the canvas', async (t) => {
    const browser = s.session.browser;
    await openWorld(s.reference.second, false);
    const tab = await browser.title();
    const bar = await browser.execute(`const b = document.getElementById('window-title'),
      c = document.getElementById('window').getBoundingClientRect(), r = b.getBoundingClientRect();
      return {text: b.textContent, above: r.bottom <= c.top + 1 && r.left < c.right && r.right > c.left && r.height > 0};`);
    await t.test('the tab names fogseek and what the page shows', () => {
      assert.match(tab, /^fogseek\b.*\bA\* search/);
      assert.notEqual(tab, s.reference.title);
    });
    await t.test('the desktop window\'s title shows above the canvas', () =>
      assert.deepEqual(bar, {text: s.reference.title, above: true}));
  });

  s.consoleStaysQuiet();
});
