// What every area of the page's tests shares: the build and the desktop's
// reference they are held to, a server on 127.0.0.1 that serves the page as
// it ships with faults of the browser or the machine put in on request, one
// browser session per test file, and the helpers that drive the page and read
// the program's world through its shipped exports.
//
// Each test file runs in one engine, named with the folders by run.sh:
//   FOGSEEK_PAGE_ENGINE     chromium, webkit or gecko
//   FOGSEEK_PAGE_SITE       the page's build folder as it ships (build/web):
//                           the hosted page, fogseek.html and facts.json
//   FOGSEEK_PAGE_REFERENCE  the desktop's reference (desktop_reference.sh)
//   FOGSEEK_PAGE_OUT        where the engine's pictures and profiles go
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {before, after, afterEach, it} = require('node:test');
const assert = require('node:assert/strict');
const {ENGINES, startBrowser, mouse, moveTo, press, release} = require('./webdriver');
const {decodePng} = require('./pictures');
const program = require('./program');

/**
 * @typedef {import('./webdriver').Browser} Browser
 * @typedef {import('./pictures').Picture} Picture
 * @typedef {{x: number, y: number, width: number, height: number}} Box
 * @typedef {{variant: string, box: Box}} OpenPage
 * @typedef {[number, number]} Cell
 * @typedef {{seeker: Cell, target: Cell, targetPawn: number[], seekerPawn: number[]}} WalkStep
 * @typedef {Record<string, number> & {cells: number[], route: Cell[]}} World
 * @typedef {{grid: number, field: Record<string, number>, cell: Record<string, number>,
 *            menu: Record<string, number>, estimate: Record<string, number>}} Facts
 */

/** @param {string} name */
function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: the page's tests are run by tests/web/run.sh`);
  return value;
}

const engine = setting('FOGSEEK_PAGE_ENGINE');
if (!ENGINES.includes(engine)) throw new Error(`FOGSEEK_PAGE_ENGINE is one of ${ENGINES.join(', ')}, not ${engine}`);
const site = setting('FOGSEEK_PAGE_SITE');
const referenceDir = setting('FOGSEEK_PAGE_REFERENCE');
const out = setting('FOGSEEK_PAGE_OUT');
const fixtures = path.join(__dirname, '..', 'bitmap', 'bmpsuite', 'g');

/**
 * The numbers the program shares with the page, as its build wrote them.
 * @type {Facts}
 */
const facts = JSON.parse(fs.readFileSync(path.join(site, 'facts.json'), 'utf8'));
/**
 * The desktop's clock second, its clock rate and its window's title.
 * @type {{second: number, clockRate: number, title: string}}
 */
const reference = JSON.parse(fs.readFileSync(path.join(referenceDir, 'reference.json'), 'utf8'));
/** The desktop's picture at the reference second, as a PPM. */
const desktopPicture = path.join(referenceDir, 'desktop.ppm');
/**
 * The cells the desktop's turn step walks from there, and where its pawns stand.
 * @type {WalkStep[]}
 */
const walk = fs.readFileSync(path.join(referenceDir, 'walk.txt'), 'utf8').trim().split('\n').map((line) => {
  const f = line.split(/\s+/).map(Number);
  return {seeker: [f[1], f[2]], target: [f[3], f[4]], targetPawn: f.slice(5, 8), seekerPawn: f.slice(8, 11)};
});

// The menu's labels are the program's contract with the people who use it,
// so the tests keep their own copy on purpose, as an independent reference:
// a change to the program's table must fail here until it is made here too.
const MENU_LABELS = ['Reset Players', 'Reset Terrain', 'Fog Of War'];
const LOAD_LIMIT_MS = 60000;
const MENU_LIMIT_MS = 10000;
const POLL_MS = 20;
const LEFT = 0, MIDDLE = 1, RIGHT = 2;
// A held finger opens the menu after half a second; this is well past it.
const LONG_PRESS_HOLD_MS = 900;
// Same picture: channels within this of the desktop's, on at least this share
// of the pixels away from the pawns, which spin and so never match.
const PICTURE_TOLERANCE = 4;
const PICTURE_AGREEMENT_GOAL = 0.95;
const PAWN_MASK_PITCHES = 1.5;
// An unusable picture must give the picture a missing one gives.
const PLAIN_AGREEMENT_GOAL = 0.99;
// Menu changes of the clock: each terrain reset sees a second of its own.
const CLOCK_JUMP_S = 3600;
const DAY_S = 86400;
const KEY = {tab: '\uE004', enter: '\uE007', escape: '\uE00C', space: ' ', right: '\uE014', pageDown: '\uE00F'};
// Chromium's own network log notes a missing file; the page adds nothing.
const MISSING_FILE_LOG =
  /^missing: SEVERE: http:\/\/127\.0\.0\.1:\d+\/missing\/ground\.bmp - Failed to load resource: the server responded with a status of 404/;

// What the server gives for ground.bmp on each path; null answers 404.
const groundFile = path.join(site, 'ground.bmp');
/** @type {Record<string, Buffer | null>} */
const GROUND_VARIANTS = {
  usual: fs.readFileSync(groundFile),
  missing: null,
  '32-bit': fs.readFileSync(path.join(fixtures, 'rgb32.bmp')),
  truncated: fs.readFileSync(groundFile).subarray(0, fs.statSync(groundFile).size >> 1),
};
/** @type {Record<string, string>} */
const CONTENT_TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json',
                       '.wasm': 'application/wasm', '.bmp': 'image/bmp'};

/**
 * Whole files that a variant serves in place of the page's own, and a
 * script that a variant's page runs before any of its own: faults of the
 * browser or the machine, brought about the same way in every engine.
 * @type {Record<string, Record<string, Buffer>>}
 */
const VARIANT_FILES = {};
/** @type {Record<string, string>} */
const PAGE_FAULTS = {};
/**
 * How often the server was asked for each path.
 * @type {Record<string, number>}
 */
const requests = {};

/**
 * The session of this test file: its browser (the one at the page's usual
 * density unless a test switched), the server's origin, the browser's
 * profile folder, and the page variant last opened.
 * @type {{browser: Browser, origin: string, profile: string, variant: string, prelude: string}}
 */
const session = {browser: /** @type {Browser} */ (/** @type {unknown} */ (null)), origin: '', profile: '',
                 variant: 'none', prelude: ''};

// What every page runs before its own scripts: the clock the desktop
// program had, and in an engine whose driver has no log, the page's own
// record of its console. Served inside the page, it reaches every engine
// the same way, where only some drivers can add a script to each new page.
function clockPrelude() {
  return `(() => {
    const realNow = Date.now, start = realNow();
    window.testClock = {startMs: (Number(new URLSearchParams(location.search).get('clock')) ||
                              ${Number(reference.second)}) * 1000};
    Date.now = () => window.testClock.startMs + (realNow() - start) * ${Number(reference.clockRate)};
  })();`;
}

/**
 * PAGE, an HTML page, with the prelude before its first script.
 * @param {Buffer} page
 */
function withPrelude(page) {
  const html = page.toString('utf8');
  const at = html.search(/<script|<\/head>/i);
  if (at < 0) throw new Error('a page with neither a script nor a head');
  return Buffer.from(html.slice(0, at) + `<script>${session.prelude}</script>` + html.slice(at));
}

/** @param {http.IncomingMessage} request @param {http.ServerResponse} response */
function serve(request, response) {
  const url = new URL(request.url || '/', 'http://127.0.0.1');
  const parts = url.pathname.split('/');
  const variant = parts[1], file = parts.slice(2).join('/') || 'index.html';
  requests[url.pathname] = (requests[url.pathname] || 0) + 1;
  const known = variant in GROUND_VARIANTS || variant in VARIANT_FILES || variant in PAGE_FAULTS;
  /** @type {Buffer | null} */
  let body = null;
  if (variant in VARIANT_FILES && file in VARIANT_FILES[variant]) body = VARIANT_FILES[variant][file];
  else if (variant in GROUND_VARIANTS && file === 'ground.bmp') body = GROUND_VARIANTS[variant];
  else if (known && /^[\w.]+$/.test(file) && fs.existsSync(path.join(site, file)))
    body = fs.readFileSync(path.join(site, file));
  if (body !== null && file === 'index.html' && variant in PAGE_FAULTS)
    body = Buffer.from(body.toString('utf8').replace('<head>', `<head><script>${PAGE_FAULTS[variant]}</script>`));
  if (body === null) {
    response.writeHead(404);
    response.end();
    return;
  }
  if (path.extname(file) === '.html') body = withPrelude(body);
  response.writeHead(200, {'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream'});
  response.end(body);
}

/**
 * Every line the browsers logged, each marked with the page variant it came from.
 * @type {string[]}
 */
const consoleLines = [];

/** Everything the browser logged since the last call, marked with the page last opened. */
async function collectLog() {
  for (const entry of await session.browser.log()) consoleLines.push(`${session.variant}: ${entry.level}: ${entry.message}`);
}

/**
 * Starts the server and the browser for the test file's suite, named NAME,
 * and ends both after it; the browser's log is collected after each test.
 * Called inside the suite's describe.
 * @param {string} name
 */
function useBrowser(name) {
  /** @type {http.Server} */
  let server;
  before(async () => {
    server = http.createServer(serve);
    await new Promise((done) => server.listen(0, '127.0.0.1', () => done(null)));
    const address = /** @type {import('net').AddressInfo} */ (server.address());
    session.origin = `http://127.0.0.1:${address.port}`;
    fs.mkdirSync(out, {recursive: true});
    session.profile = path.join(out, `profile-${name}`);
    fs.rmSync(session.profile, {recursive: true, force: true});
    session.browser = await startBrowser(engine, session.profile);
    session.prelude = clockPrelude() + session.browser.pagePrelude;
  });
  afterEach(collectLog);
  after(async () => {
    if (session.browser) await session.browser.quit();
    if (server) server.close();
  });
}

/** The suite's last test: the page said nothing on the console. Called last inside the suite's describe. */
function consoleStaysQuiet() {
  it('nothing else reached the console', () => {
    const pageLines = consoleLines.filter((line) => !MISSING_FILE_LOG.test(line));
    assert.ok(pageLines.length === 0, '\n  ' + pageLines.join('\n  '));
  });
}

/**
 * Polls the page until EXPRESSION (a function body) returns something
 * other than null; resolves to that, or to null after LIMIT_MS.
 * @param {string} expression @param {number} limitMs @returns {Promise<any>}
 */
function pollPage(expression, limitMs) {
  return session.browser.executeAsync(`
    const [limit, done] = arguments, start = performance.now();
    const value = () => { ${expression} };
    (function poll() {
      const v = value();
      if (v !== null) done(v);
      else if (performance.now() - start > limit) done(null);
      else setTimeout(poll, ${POLL_MS});
    })();`, limitMs);
}

/** Resolves to true once the program has run its main, or to null after LOAD_LIMIT_MS. */
const programStarted = () => pollPage(program.STARTED, LOAD_LIMIT_MS);

/**
 * The page, loaded afresh at the test's clock second (or the one named by
 * ?clock= in ADDRESS); resolves once a frame is on the canvas, to the
 * canvas's place in the page.
 * @param {string} variant @param {string} [address] @returns {Promise<OpenPage>}
 */
async function openPage(variant, address = 'index.html') {
  session.variant = variant;
  await session.browser.navigate(`${session.origin}/${variant}/${address}`);
  if (!(await programStarted())) throw new Error(`${variant}: the program did not start within ${LOAD_LIMIT_MS} ms`);
  await nextFrames();
  const box = await session.browser.rect(await session.browser.find('canvas'));
  return {variant, box};
}

/** Two animation frames: the one that draws what happened and the one after. */
function nextFrames() {
  return session.browser.executeAsync(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
}

/**
 * What the canvas shows, decoded; kept as FILE in the output folder when named.
 * @param {string} [file] @returns {Promise<Picture>}
 */
async function canvasPicture(file) {
  // The page's words stand above the canvas on a narrow screen, and a
  // focused control below it scrolls it up: the canvas is brought to the top
  // of the view for the picture, so that all of it shows, and the page is
  // put back where it was, where the test clicks. (Firefox scrolls to an
  // element it was asked to bring into view again after the page's next
  // changes, whatever was scrolled meanwhile: the page is scrolled instead.)
  // It is scrolled by whole pixels: WebKitGTK 2.54 paints a page scrolled by
  // a fraction at that fraction, but reports the scroll and the canvas's
  // place as if it were rounded down (measured: the picture a row off).
  const browser = session.browser;
  const scrolled = await browser.execute(`const y = scrollY, r = document.querySelector('canvas').getBoundingClientRect();
    if (r.top < 0 || r.bottom > innerHeight) scrollBy(0, Math.floor(r.top));
    return y;`);
  await nextFrames();
  const png = await browser.screenshot(await browser.find('canvas'));
  await browser.execute('scrollTo(0, arguments[0]);', scrolled);
  if (file) fs.writeFileSync(path.join(out, file), png);
  return decodePng(png);
}

/** @param {number} x @param {number} y @param {number} button */
const click = (x, y, button) => session.browser.actions([mouse([moveTo(x, y), press(button), release(button)])]);
/** @param {number} x @param {number} y */
const tap = async (x, y) => {
  await session.browser.touchStart(x, y);
  await session.browser.touchEnd();
};
/**
 * Keys through the driver in every engine, also in WebKitGTK, whose mouse
 * and wheel come from the X server instead.
 * @param {...string} values
 */
const keys = (...values) => session.browser.keys(values);

/**
 * The program's world as its shipped exports read it out.
 * @returns {Promise<World>}
 */
const worldState = () => session.browser.execute(program.READ_WORLD, facts);

/** Circles around the two pawns where they stand at the start. */
function pawnMasks() {
  return [walk[0].targetPawn, walk[0].seekerPawn].map(([x, y, pitch]) => ({x, y, r: pitch * PAWN_MASK_PITCHES}));
}

/** @param {World} s @returns {Cell} */
const seekerOf = (s) => [s.seekerX, s.seekerZ];
/** @param {World} s @returns {Cell} */
const targetOf = (s) => [s.targetX, s.targetZ];
/** @param {unknown} a @param {unknown} b */
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
/** @param {OpenPage} page @returns {[number, number]} */
const centre = (page) => [page.box.x + page.box.width / 2, page.box.y + page.box.height / 2];
/**
 * Whether the cell [x, z] has the planCell bit BIT (a name in facts.cell).
 * @param {World} s @param {Cell} c @param {string} bit
 */
const cellHas = (s, [x, z], bit) => (s.cells[x * facts.grid + z] & facts.cell[bit]) !== 0;

/**
 * The centre of the open menu's entry with this label, once the menu shows
 * exactly the three entries.
 * @param {string} label @returns {Promise<[number, number]>}
 */
async function openEntry(label) {
  const labels = await pollPage(`
    const menu = document.querySelector('[role=menu]:not([hidden])');
    return menu && menu.offsetWidth > 0 ? [...menu.querySelectorAll('[role=menuitem]')].map((e) => e.textContent) : null;`,
    MENU_LIMIT_MS);
  if (labels === null) throw new Error(`no menu showed within ${MENU_LIMIT_MS} ms`);
  if (!same(labels, MENU_LABELS)) throw new Error(`the menu shows ${JSON.stringify(labels)}`);
  // The menu stands in the view, wherever the page is scrolled: its place
  // is the view's, as the input's is, where a driver's rect is the page's.
  return session.browser.execute(`const e = document.querySelectorAll('[role=menu]:not([hidden]) [role=menuitem]')[arguments[0]];
    const r = e.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];`, MENU_LABELS.indexOf(label));
}

module.exports = {
  engine, site, out, facts, reference, desktopPicture, walk, session, requests, GROUND_VARIANTS, VARIANT_FILES,
  PAGE_FAULTS, MENU_LABELS, LOAD_LIMIT_MS, MENU_LIMIT_MS, LEFT, MIDDLE, RIGHT, LONG_PRESS_HOLD_MS, PICTURE_TOLERANCE,
  PICTURE_AGREEMENT_GOAL, PLAIN_AGREEMENT_GOAL, CLOCK_JUMP_S, DAY_S, KEY, MISSING_FILE_LOG, consoleLines,
  useBrowser, consoleStaysQuiet, collectLog, withPrelude, pollPage, programStarted, openPage, nextFrames,
  canvasPicture, click, tap, keys, worldState, pawnMasks, seekerOf, targetOf, same, centre, cellHas, openEntry,
};
