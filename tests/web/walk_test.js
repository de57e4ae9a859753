// The walk against the desktop: from the desktop's world at the same clock
// second, every release of a button or wheel notch steps the seeker onto
// the cell the desktop's own turn step walks to; a press alone, and the
// right button, do not step, and the browser's own menu stays shut.
'use strict';
const {describe, it} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./setup');
const {mouse, moveTo, press, release, wheel} = require('./webdriver');

const WHEEL_NOTCH = 100;

/**
 * Every release steps, whichever button or wheel notch; a press alone does not.
 * @type {[string, (at: [number, number]) => Promise<unknown>][]}
 */
const STEPPERS = [
  ['left', ([x, y]) => s.click(x, y, s.LEFT)],
  ['middle', ([x, y]) => s.click(x, y, s.MIDDLE)],
  ['wheel down', ([x, y]) => s.session.browser.actions([wheel(x, y, WHEEL_NOTCH)])],
  ['wheel up', ([x, y]) => s.session.browser.actions([wheel(x, y, -WHEEL_NOTCH)])],
];

describe(`the walk against the desktop in ${s.engine}`, () => {
  s.useBrowser('walk');

  it('releases of left, middle and wheel walk the desktop\'s cells', async (t) => {
    const browser = s.session.browser;
    const page = await s.openPage('usual');
    const walked = [s.seekerOf(await s.worldState())];
    for (let step = 1; step < s.walk.length; ++step) {
      const [name, act] = STEPPERS[(step - 1) % STEPPERS.length];
      if (name === 'left') {
        const [x, y] = s.centre(page);
        await browser.actions([mouse([moveTo(x, y), press(s.LEFT)])]);
        const pressed = s.seekerOf(await s.worldState());
        await t.test(`step ${step}: a press alone does not step`, () => assert.deepEqual(pressed, walked[step - 1]));
        await browser.actions([mouse([release(s.LEFT)])]);
      } else {
        await act(s.centre(page));
      }
      walked.push(s.seekerOf(await s.worldState()));
    }
    await t.test(`${s.walk.length - 1} releases of left, middle and wheel walk the desktop's cells`, () =>
      assert.deepEqual(walked, s.walk.map((w) => w.seeker)));
    await browser.execute(`
      let prevented = null;
      window.addEventListener('contextmenu', (e) => { prevented = e.defaultPrevented; });
      window.contextMenuPrevented = () => prevented;`);
    const [x, y] = s.centre(page);
    await s.click(x, y, s.RIGHT);
    const afterRight = s.seekerOf(await s.worldState());
    await t.test('the right button does not step', () => assert.deepEqual(afterRight, walked[walked.length - 1]));
    const prevented = await browser.execute('return window.contextMenuPrevented();');
    await t.test("the browser's own context menu stays shut over the canvas", () => assert.equal(prevented, true));
    // The page as a person sees it with its menu open, for the record.
    await s.openEntry(s.MENU_LABELS[0]);
    await s.canvasPicture('page-menu.png');
  });

  s.consoleStaysQuiet();
});
