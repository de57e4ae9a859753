// The plan and its map: in worlds at fixed seconds, with fog of war off and
// on, the seeker steps onto the next cell of the program's plan, the map
// draws that cell as route, the page's counts follow the walk, the plan's
// closed cells hold its route, and the cheapest route costs no more.
'use strict';
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');

const NUMBER_IDS = ['steps-taken', 'route-steps', 'route-cost', 'shortest-steps', 'shortest-cost', 'replans'];
const ROUTE_RGB = [242, 161, 0];
const ROUTE_TOLERANCE = 24;
const PLAN_STEP_LIMIT = 45;
// The map's route is judged by its pixels on the first steps of each walk.
const ROUTE_PIXEL_STEPS = 3;

/**
 * @typedef {import('./setup').World & {numbers: Record<string, string>}} Shown
 */

/**
 * What the page shows of the plan: its numbers as text, and the world and
 * plan beneath through the program's exports.
 * @returns {Promise<Shown>}
 */
async function planShown() {
  const numbers = await s.session.browser.execute(`
    const numbers = {};
    for (const id of arguments[0]) numbers[id] = document.getElementById(id).textContent;
    return numbers;`, NUMBER_IDS);
  return Object.assign(await s.worldState(), {numbers});
}

/**
 * The map's pixel at the centre of cell [x, z], as its drawing holds it
 * (far cells on top, z falling to the right): read from the map canvas
 * itself, so that it is the same in every engine, scrolled or not.
 * @param {import('./setup').Cell} cell @returns {Promise<number[]>}
 */
function mapPixel([x, z]) {
  return s.session.browser.execute(`
    const [x, z, size] = arguments, map = document.getElementById('map'), cell = map.width / size;
    // Copied to a canvas of its own, read once: the map itself is never read
    // back, which the browser would note in its log.
    const probe = document.createElement('canvas');
    probe.width = probe.height = 1;
    const g = probe.getContext('2d');
    g.drawImage(map, Math.floor((size - 1 - z) * cell + cell / 2), Math.floor(x * cell + cell / 2), 1, 1, 0, 0, 1, 1);
    const data = g.getImageData(0, 0, 1, 1).data;
    return [data[0], data[1], data[2]];`, x, z, s.facts.grid);
}

/**
 * A route crossing no box is one the seeker could really walk, so the
 * cheapest route costs no more than it.
 * @param {import('./setup').World} world
 */
const crossesBox = (world) => world.route.some((c) => !s.cellHas(world, c, 'open'));

/**
 * What the plan's cells say against its route: each route cell closed and
 * marked on the route, and no other cell marked.
 * @param {import('./setup').World} world @returns {string[]}
 */
function routeFaults(world) {
  const faults = [];
  if (!world.route.every((c) => s.cellHas(world, c, 'closed'))) faults.push('a route cell is not closed');
  const marked = world.cells.flatMap((bits, i) => (bits & s.facts.cell.onRoute ?
    [[Math.floor(i / s.facts.grid), i % s.facts.grid]] : []));
  if (!s.same(marked.sort(), world.route.slice().sort())) faults.push('the cells marked on the route are not the route');
  return faults;
}

describe(`the plan and its map in ${s.engine}`, () => {
  s.useBrowser('plan');

  it('the map\'s plan against the walk', async (t) => {
    const browser = s.session.browser;
    const worlds = [{second: s.reference.second, fog: false}, {second: s.reference.second, fog: true},
                    {second: s.reference.second + s.DAY_S, fog: true}];
    let totalReplans = 0;
    for (const w of worlds) {
      await browser.navigate('about:blank');
      const page = await s.openPage('usual', `index.html#second=${w.second}`);
      if (w.fog) await browser.execute("document.querySelector('[data-entry=\"Fog Of War\"]').click();");
      let shown = await planShown();
      const name = `second ${w.second}, fog ${w.fog ? 'on' : 'off'}`;
      let replans = 0, steps = 0, arrived = false, routePixelsOk = true;
      /** @type {string[]} */
      const faults = [];
      for (let i = 0; i < PLAN_STEP_LIMIT && !arrived; ++i) {
        const onTarget = s.same(s.seekerOf(shown), s.targetOf(shown));
        if ((shown.numbers['route-steps'] === '0') !== onTarget)
          faults.push(`step ${i}: route-steps ${shown.numbers['route-steps']} on target ${onTarget}`);
        faults.push(...routeFaults(shown).map((f) => `step ${i}: ${f}`));
        const cost = Number(shown.numbers['route-cost']), cheapest = Number(shown.numbers['shortest-cost']);
        if ((!w.fog || !crossesBox(shown)) && shown.route.length && !(cheapest <= cost))
          faults.push(`step ${i}: shortest cost ${cheapest} above the route's ${cost}`);
        if (shown.route.length && i < ROUTE_PIXEL_STEPS) {
          const rgb = await mapPixel(shown.route[0]);
          routePixelsOk = routePixelsOk && rgb.every((c, k) => Math.abs(c - ROUTE_RGB[k]) <= ROUTE_TOLERANCE);
        }
        await s.click(...s.centre(page), s.LEFT);
        const after = await planShown();
        if (onTarget) {
          arrived = true;
          if (!s.same(s.seekerOf(after), s.seekerOf(shown)) ||
              after.numbers['steps-taken'] !== shown.numbers['steps-taken'])
            faults.push('a click on the target took a step');
        } else if (shown.route.length === 0) {
          if (!s.same(s.seekerOf(after), s.seekerOf(shown))) faults.push(`step ${i}: moved without a route`);
          break;
        } else {
          ++steps;
          if (!s.same(s.seekerOf(after), shown.route[0]))
            faults.push(`step ${i}: the seeker went to ${s.seekerOf(after)}, the plan's next step was ${shown.route[0]}`);
          if (!s.same(after.route, shown.route.slice(1))) ++replans;
          if (Number(after.numbers['steps-taken']) !== steps)
            faults.push(`step ${i}: steps-taken ${after.numbers['steps-taken']}, walked ${steps}`);
          if (Number(after.numbers.replans) !== replans)
            faults.push(`step ${i}: replans ${after.numbers.replans}, counted ${replans}`);
        }
        shown = after;
      }
      totalReplans += replans;
      await t.test(`the map's plan against the walk (${name}: ${steps} steps, ${replans} replans)`, () => {
        assert.deepEqual(faults, []);
        assert.ok(routePixelsOk, 'the map does not draw the next step as route');
        assert.ok(arrived, 'never arrived');
      });
      await s.collectLog();
    }
    await t.test('the walks replanned at least once, so the count was put to the test', () =>
      assert.ok(totalReplans > 0));
  });

  s.consoleStaysQuiet();
});
