// The ways a person acts on the page: the menu by mouse click, by the right
// button dragged onto an entry and by touch, each entry doing what it says;
// a tap that steps; the keyboard (Tab to every control, the step keys, the
// menu's buttons); and the wheel, one step a notch whatever its unit.
'use strict';
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {mouse, moveTo, press, release, wheel} = require('./webdriver');
const {countColour} = require('./pictures');

/**
 * @typedef {import('./setup').World} World
 * @typedef {import('./setup').OpenPage} OpenPage
 * @typedef {import('./pictures').Picture} Picture
 */

// The clear colour is the program's contract with the people who use it,
// kept here as an independent reference, as the menu's labels are.
const CLEAR_RGB = [153, 153, 153];
// Wheel figures: a trackpad's run of small deltas, and one mouse notch.
const TRACKPAD_EVENTS = 40, TRACKPAD_DELTA_PX = 3, TRACKPAD_MOST_STEPS = 2;
const MOUSE_NOTCHES_PX = [100, 120];
// The X server's wheel turns whole notches only.
const SMALL_DELTAS_MISSING = "its wheel input comes from the X server, whose wheel buttons turn whole notches; " +
  'small deltas are sent only by the other engines';
// The keyboard reaches "Step" and the three menu buttons first, then the rest.
const TAB_STOPS = 5;

/**
 * Each way to choose an entry: by mouse click, by the right button dragged
 * onto it, and by touch (a held finger opens the menu, a tap chooses).
 * @type {{name: string, choose: (page: OpenPage, label: string) => Promise<void>}[]}
 */
const CHOOSERS = [
  {name: 'mouse click', async choose(page, label) {
    const [x, y] = s.centre(page);
    await s.click(x, y, s.RIGHT);
    const [ex, ey] = await s.openEntry(label);
    await s.click(ex, ey, s.LEFT);
  }},
  {name: 'right-button drag', async choose(page, label) {
    const [x, y] = s.centre(page);
    await s.session.browser.actions([mouse([moveTo(x, y), press(s.RIGHT)])]);
    const [ex, ey] = await s.openEntry(label);
    await s.session.browser.actions([mouse([moveTo((x + ex) / 2, (y + ey) / 2), moveTo(ex, ey), release(s.RIGHT)])]);
  }},
  {name: 'touch', async choose(page, label) {
    const [x, y] = s.centre(page);
    await s.session.browser.touchStart(x, y);
    await new Promise((done) => setTimeout(done, s.LONG_PRESS_HOLD_MS));
    const [ex, ey] = await s.openEntry(label);
    await s.session.browser.touchEnd();
    await s.tap(ex, ey);
  }},
];

/** @param {World} w */
const openOf = (w) => w.cells.map((c) => c & s.facts.cell.open);
/** @param {World} w */
const foggedCount = (w) => w.cells.filter((c) => c & s.facts.cell.fogged).length;
/**
 * Every cell around the seeker has lost its fog.
 * @param {World} w
 */
function revealedAround(w) {
  const [sx, sz] = s.seekerOf(w);
  return w.cells.every((c, i) => {
    const near = Math.abs(Math.floor(i / s.facts.grid) - sx) <= 1 && Math.abs(i % s.facts.grid - sz) <= 1;
    return !near || (c & s.facts.cell.fogged) === 0;
  });
}
/** @param {World} w @param {import('./setup').Cell} cell */
const walkable = (w, cell) => s.cellHas(w, cell, 'open');
// The seeker's cell and the eight around it lose their fog at once.
const NEAR_CELLS = 9;

/**
 * What each entry must do, judged from the world before and after, and
 * from the picture for the fog.
 * @type {{label: string, seen?: boolean, prepare?: () => Promise<unknown>,
 *         judge: (before: World, after: World, pictureBefore: Picture | null, pictureAfter: Picture | null) => boolean}[]}
 */
const ENTRIES = [
  {label: 'Reset Players', judge(before, after) {
    return !s.same([s.seekerOf(before), s.targetOf(before)], [s.seekerOf(after), s.targetOf(after)]) &&
      walkable(after, s.seekerOf(after)) && walkable(after, s.targetOf(after)) && revealedAround(after);
  }},
  {label: 'Reset Terrain', prepare() {
    return s.session.browser.execute('window.testClock.startMs += arguments[0] * 1000;', s.CLOCK_JUMP_S);
  }, judge(before, after) {
    return !s.same(openOf(before), openOf(after)) && s.same(s.seekerOf(before), s.seekerOf(after)) &&
      walkable(after, s.seekerOf(after)) && walkable(after, s.targetOf(after)) && revealedAround(after) &&
      foggedCount(after) >= s.facts.grid * s.facts.grid - NEAR_CELLS;
  }},
  {label: 'Fog Of War', seen: true, judge(before, after, pictureBefore, pictureAfter) {
    // Hidden cells show the clear colour: switching the fog changes how much of it shows.
    if (!pictureBefore || !pictureAfter) return false;
    const clearBefore = countColour(pictureBefore, CLEAR_RGB), clearAfter = countColour(pictureAfter, CLEAR_RGB);
    return after.fogOfWar === 1 - before.fogOfWar &&
      (after.fogOfWar === 1 ? clearAfter > clearBefore : clearAfter < clearBefore);
  }},
];

// A tap becomes a click only once the browser is sure it was no double tap.
const menuClosed = () => s.pollPage("return document.querySelector('[role=menu]').hidden || null;", s.MENU_LIMIT_MS);
const stepsTaken = async () => Number(await s.session.browser.execute(
  "return document.getElementById('steps-taken').textContent;"));

describe(`menus, touch, keyboard and wheel in ${s.engine}`, () => {
  s.useBrowser('input');
  const touchMissing = () => s.session.browser.touchMissing;

  for (const chooser of CHOOSERS) {
    it(`the menu by ${chooser.name}`, async (t) => {
      if (chooser.name === 'touch' && touchMissing()) {
        t.skip(`not applicable in ${s.session.browser.name}: ${touchMissing()}`);
        return;
      }
      const page = await s.openPage('usual');
      // Fog goes on then off, so both directions are seen by each way.
      for (const entry of ENTRIES.concat([ENTRIES[2]])) {
        if (entry.prepare) await entry.prepare();
        // Screenshots are slow in some engines: taken only for the entry judged by them.
        const before = await s.worldState(), pictureBefore = entry.seen ? await s.canvasPicture() : null;
        let error = '';
        try {
          await chooser.choose(page, entry.label);
        } catch (e) {
          error = /** @type {Error} */ (e).message;
        }
        const closed = await menuClosed();
        const after = await s.worldState(), pictureAfter = entry.seen ? await s.canvasPicture() : null;
        await t.test(`"${entry.label}" by ${chooser.name}`, () => {
          assert.equal(error, '');
          assert.ok(closed, 'the menu stayed open');
          assert.ok(entry.judge(before, after, pictureBefore, pictureAfter), 'the world did not change as it should');
        });
      }
    });
  }

  it('a tap steps the seeker along the walk', async (t) => {
    if (touchMissing()) {
      t.skip(`not applicable in ${s.session.browser.name}: ${touchMissing()}`);
      return;
    }
    const page = await s.openPage('usual');
    await s.tap(...s.centre(page));
    assert.deepEqual(s.seekerOf(await s.worldState()), s.walk[1].seeker);
  });

  // Tab reaches every control with a visible focus; the step keys each take
  // one step; the menu buttons do what the menu does.
  it('the keyboard', async (t) => {
    const browser = s.session.browser;
    await s.openPage('usual');
    await browser.execute('document.activeElement.blur();');
    /** @type {[string, boolean][]} */
    const reached = [];
    for (let i = 0; i < TAB_STOPS; ++i) {
      await s.keys(s.KEY.tab);
      reached.push(await browser.execute(`const e = document.activeElement;
        return [e.id || e.dataset.entry || e.textContent, getComputedStyle(e).outlineStyle !== 'none'];`));
    }
    const wanted = ['step'].concat(s.MENU_LABELS);
    await t.test('Tab reaches "Step" and each menu button, each with a visible focus', () => {
      assert.deepEqual(reached.slice(0, wanted.length).map((r) => r[0]), wanted);
      assert.ok(reached.slice(0, wanted.length).every((r) => r[1]), JSON.stringify(reached));
    });
    for (const [name, key] of [['Space', s.KEY.space], ['Enter', s.KEY.enter], ['the right arrow', s.KEY.right],
                               ['Page Down', s.KEY.pageDown]]) {
      await browser.execute('document.activeElement.blur();');
      const before = await s.worldState(), taken = await stepsTaken();
      await s.keys(key);
      const after = await s.worldState(), takenAfter = await stepsTaken();
      await t.test(`${name} takes exactly one step`, () => {
        assert.deepEqual(s.seekerOf(after), before.route[0],
                         `from ${s.seekerOf(before)} to ${s.seekerOf(after)}, the plan's next ${before.route[0]}`);
        assert.equal(takenAfter, taken + 1);
      });
    }
    await browser.execute("document.getElementById('step').focus();");
    const taken = await stepsTaken();
    await s.keys(s.KEY.space);
    const takenAfter = await stepsTaken();
    await t.test('Space on the focused "Step" button takes one step, not two', () =>
      assert.equal(takenAfter, taken + 1));
    for (const entry of ENTRIES) {
      if (entry.prepare) await entry.prepare();
      const before = await s.worldState(), pictureBefore = await s.canvasPicture();
      await browser.execute('document.querySelector(`[data-entry="${arguments[0]}"]`).focus();', entry.label);
      await s.keys(s.KEY.enter);
      const after = await s.worldState(), pictureAfter = await s.canvasPicture();
      await t.test(`the "${entry.label}" button, pressed with Enter, does what the menu does`, () =>
        assert.ok(entry.judge(before, after, pictureBefore, pictureAfter)));
    }
  });

  // One step per notch, whatever the unit; a trackpad's small deltas add up.
  it('the wheel', async (t) => {
    const browser = s.session.browser;
    const page = await s.openPage('usual');
    const [x, y] = s.centre(page);
    const figures = [];
    /** @param {() => Promise<unknown>} act */
    const stepsOf = async (act) => {
      const before = await stepsTaken();
      await act();
      return (await stepsTaken()) - before;
    };
    /** @param {number} delta */
    const scroll = (delta) => ({type: 'scroll', x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY: delta,
                                origin: 'viewport', duration: 0});
    const trackpad = `${TRACKPAD_EVENTS} wheel events of ${TRACKPAD_DELTA_PX} px take at most ` +
      `${TRACKPAD_MOST_STEPS} steps`;
    if (browser.engine === 'webkit') {
      await t.test(trackpad, {skip: `not applicable in ${browser.name}: ${SMALL_DELTAS_MISSING}`}, () => {});
    } else {
      const run = await stepsOf(() => browser.actions([{type: 'wheel', id: 'wheel', actions:
        Array.from({length: TRACKPAD_EVENTS}, () => scroll(TRACKPAD_DELTA_PX))}]));
      figures.push(`${TRACKPAD_EVENTS} x ${TRACKPAD_DELTA_PX} px: ${run} steps`);
      await t.test(`${trackpad} (${run})`, () => assert.ok(run <= TRACKPAD_MOST_STEPS));
    }
    for (const notch of MOUSE_NOTCHES_PX) {
      const n = await stepsOf(() => browser.actions([wheel(x, y, notch)]));
      figures.push(`one ${notch} px notch: ${n}`);
      await t.test(`one wheel notch of ${notch} px takes exactly one step`, () => assert.equal(n, 1));
    }
    // Lines and pages cannot be asked of the driver: the page gets such events
    // from script, as a browser that reports them would send them.
    for (const [unit, mode, delta] of /** @type {[string, number, number][]} */ ([['three lines', 1, 3],
                                                                                  ['one page', 2, 1]])) {
      const n = await stepsOf(() => browser.execute(`
        const c = document.getElementById('window'), r = c.getBoundingClientRect();
        c.dispatchEvent(new WheelEvent('wheel', {deltaY: arguments[1], deltaMode: arguments[0], cancelable: true,
          bubbles: true, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2}));`, mode, delta));
      figures.push(`${unit}: ${n}`);
      await t.test(`a wheel event of ${unit} takes exactly one step`, () => assert.equal(n, 1));
    }
    t.diagnostic(`wheel in ${browser.name} ${browser.version}: ${figures.join('; ')}`);
  });

  s.consoleStaysQuiet();
});
