// The page in one browser engine, served from 127.0.0.1 by a server started
// here: the same picture and the same walk as the desktop program for one
// clock second, the menu by mouse and by touch, unusable pictures, and a
// console that stays empty throughout.
//
// Usage: node page_test.js --engine chromium|webkit|gecko --site DIR --shipped DIR
//          --desktop PPM --walk FILE --second EPOCH --clock-rate RATE --title TITLE
//          --fixtures DIR --out DIR
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {pathToFileURL} = require('url');
const {ENGINES, startBrowser, mouse, moveTo, press, release, wheel} = require('./webdriver');
const {readPpm, decodePng, agreement, countColour, countGrey, pawnSummary, uniformBitmap} = require('./pictures');

// The clear colour and the menu's labels are the program's contract with
// the people who use it, so the test keeps its own copies on purpose, as an
// independent reference: a change to the program's table must fail here until
// it is made here too. The title comes from the build's facts (--title): the
// page must carry whatever the window carries, and the desktop's start-up
// test holds its exact words.
const CLEAR_RGB = [153, 153, 153];
const MENU_LABELS = ['Reset Players', 'Reset Terrain', 'Fog Of War'];
const GRID_SIZE = 20;
const FIELD = {seekerX: 0, seekerZ: 1, targetX: 2, targetZ: 3, fogOfWar: 4};
const LOAD_LIMIT_MS = 60000;
const MENU_LIMIT_MS = 10000;
const POLL_MS = 20;
const LEFT = 0, MIDDLE = 1, RIGHT = 2;
const WHEEL_NOTCH = 100;
// A held finger opens the menu after half a second; this is well past it.
const LONG_PRESS_HOLD_MS = 900;
// Same picture: channels within this of the desktop's, on at least this share
// of the pixels away from the pawns, which spin and so never match.
const PICTURE_TOLERANCE = 4;
const PICTURE_AGREEMENT_GOAL = 0.95;
const PAWN_MASK_PITCHES = 1.5;
// The pawns are judged apart, by their lit colours, which their spin changes
// only a little: a pawn's pixels are those of its hue, and their number and
// mean colour must be near the desktop's.
const PAWN_HUE_MARGIN = 40;
const PAWNS = [
  {name: 'target', walkField: 'targetPawn', isPawn: ([r, g, b]) => r > g + PAWN_HUE_MARGIN && r > b + PAWN_HUE_MARGIN},
  {name: 'seeker', walkField: 'seekerPawn', isPawn: ([r, g, b]) => b > r + PAWN_HUE_MARGIN && b > g + PAWN_HUE_MARGIN},
];
const PAWN_COUNT_RATIO = 0.1;
const PAWN_MEAN_TOLERANCE = 8;
const SPIN_SAMPLES = 60;
// Chromium's own network log notes a missing file; the page adds nothing.
const MISSING_FILE_LOG =
  /^missing: SEVERE: http:\/\/127\.0\.0\.1:\d+\/missing\/ground\.bmp - Failed to load resource: the server responded with a status of 404/;
// The unusable pictures must give the picture a missing one gives.
const PLAIN_AGREEMENT_GOAL = 0.99;
// Menu changes of the clock: each terrain reset sees a second of its own.
const CLOCK_JUMP_S = 3600;
// A step moves the view by a cell: most of the picture changes.
const STEP_CHANGE_SHARE = 0.3;
// What only the page's tests may call.
const TEST_EXPORTS = ['probeWorld', 'probeCell'];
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
// Enough of the program's code to be read as WebAssembly, too little to compile.
const BROKEN_CODE_BYTES = 1000;
// The failures, each with what the page must say: the heading and the rest.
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
   says: /Reason: the drawing code \(a WebGL shader\) did not compile: .*broken for the test/,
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

function parseArguments(argv) {
  const options = {};
  for (let i = 2; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const name of ['engine', 'site', 'shipped', 'desktop', 'walk', 'second', 'clock-rate', 'title', 'fixtures',
                      'out'])
    if (options[name] === undefined) throw new Error(`page_test: --${name} is missing`);
  if (!ENGINES.includes(options.engine)) throw new Error(`page_test: --engine is one of ${ENGINES.join(', ')}`);
  return options;
}

const options = parseArguments(process.argv);
const walk = fs.readFileSync(options.walk, 'utf8').trim().split('\n').map((line) => {
  const f = line.split(/\s+/).map(Number);
  return {seeker: [f[1], f[2]], target: [f[3], f[4]], targetPawn: f.slice(5, 8), seekerPawn: f.slice(8, 11)};
});

// What the server gives for ground.bmp on each path; null answers 404.
const groundFile = path.join(options.site, 'ground.bmp');
const GROUND_VARIANTS = {
  usual: fs.readFileSync(groundFile),
  missing: null,
  '32-bit': fs.readFileSync(path.join(options.fixtures, 'rgb32.bmp')),
  truncated: fs.readFileSync(groundFile).subarray(0, fs.statSync(groundFile).size >> 1),
};
const CONTENT_TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                       '.bmp': 'image/bmp'};

// Whole files that a variant serves in place of the page's own, and a
// script that a variant's page runs before any of its own: faults of the
// browser or the machine, brought about the same way in every engine.
const VARIANT_FILES = {};
const PAGE_FAULTS = {};

// What every page runs before its own scripts: the clock the desktop
// program had, and in an engine whose driver has no log, the page's own
// record of its console. Served inside the page, it reaches every engine
// the same way, where only some drivers can add a script to each new page.
let prelude = '';
function clockPrelude() {
  return `(() => {
    const realNow = Date.now, start = realNow();
    window.testClock = {startMs: (Number(new URLSearchParams(location.search).get('clock')) ||
                              ${Number(options.second)}) * 1000};
    Date.now = () => window.testClock.startMs + (realNow() - start) * ${Number(options['clock-rate'])};
  })();`;
}

// PAGE, an HTML page, with the prelude before its first script.
function withPrelude(page) {
  const html = page.toString('utf8');
  const at = html.search(/<script|<\/head>/i);
  if (at < 0) throw new Error('a page with neither a script nor a head');
  return Buffer.from(html.slice(0, at) + `<script>${prelude}</script>` + html.slice(at));
}

const requests = {};
function serve(request, response) {
  const url = new URL(request.url, 'http://127.0.0.1');
  const parts = url.pathname.split('/');
  const variant = parts[1], file = parts.slice(2).join('/') || 'index.html';
  requests[url.pathname] = (requests[url.pathname] || 0) + 1;
  const known = variant in GROUND_VARIANTS || variant in VARIANT_FILES || variant in PAGE_FAULTS;
  let body = null;
  if (variant in VARIANT_FILES && file in VARIANT_FILES[variant]) body = VARIANT_FILES[variant][file];
  else if (variant in GROUND_VARIANTS && file === 'ground.bmp') body = GROUND_VARIANTS[variant];
  else if (known && /^[\w.]+$/.test(file) && fs.existsSync(path.join(options.site, file)))
    body = fs.readFileSync(path.join(options.site, file));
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

let passed = 0;
const failures = [], notApplicable = [];
function check(what, ok, detail) {
  if (ok) {
    ++passed;
    console.log(`ok: ${what}`);
  } else {
    failures.push(what);
    console.log(`FAIL: ${what}${detail ? ': ' + detail : ''}`);
  }
}

// A check that the engine's driver cannot make, said with the reason.
function notApplicableHere(what, reason) {
  notApplicable.push(what);
  console.log(`not applicable in ${browser.name}: ${what}: ${reason}`);
}

const consoleLines = [];
let browser, origin, profile;

// Everything the browser logged since the last call, each line marked with
// the page variant it came from.
async function collectLog(variant) {
  for (const entry of await browser.log()) consoleLines.push(`${variant}: ${entry.level}: ${entry.message}`);
}

// Polls the page until EXPRESSION (a function body) returns something
// other than null; resolves to that, or to null after LIMIT_MS.
function pollPage(expression, limitMs) {
  return browser.executeAsync(`
    const [limit, done] = arguments, start = performance.now();
    const value = () => { ${expression} };
    (function poll() {
      const v = value();
      if (v !== null) done(v);
      else if (performance.now() - start > limit) done(null);
      else setTimeout(poll, ${POLL_MS});
    })();`, limitMs);
}

// The page, loaded afresh at the test's clock second (or the one named by
// ?clock= in ADDRESS); resolves once a frame is on the canvas. Returns the
// canvas's place in the viewport.
async function openPage(variant, address = 'index.html') {
  await browser.navigate(`${origin}/${variant}/${address}`);
  const loaded = await pollPage('return window.Module && Module.calledRun ? true : null;', LOAD_LIMIT_MS);
  if (!loaded) throw new Error(`${variant}: the program did not start within ${LOAD_LIMIT_MS} ms`);
  await nextFrames();
  const box = await browser.rect(await browser.find('canvas'));
  return {variant, box};
}

// Two animation frames: the one that draws what happened and the one after.
function nextFrames() {
  return browser.executeAsync(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
}

// What the canvas shows, decoded; kept as FILE in the output folder when named.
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
  const scrolled = await browser.execute(`const y = scrollY, r = document.querySelector('canvas').getBoundingClientRect();
    if (r.top < 0 || r.bottom > innerHeight) scrollBy(0, Math.floor(r.top));
    return y;`);
  await nextFrames();
  const png = await browser.screenshot(await browser.find('canvas'));
  await browser.execute('scrollTo(0, arguments[0]);', scrolled);
  if (file) fs.writeFileSync(path.join(options.out, file), png);
  return decodePng(png);
}

const click = (x, y, button) => browser.actions([mouse([moveTo(x, y), press(button), release(button)])]);
const tap = async (x, y) => { await browser.touchStart(x, y); await browser.touchEnd(); };

function worldState() {
  return browser.execute(`
    const [fields, size] = arguments, state = {};
    for (const [name, f] of Object.entries(fields)) state[name] = Module._probeWorld(f);
    state.cells = [];
    for (let x = 0; x < size; ++x) for (let z = 0; z < size; ++z) state.cells.push(Module._probeCell(x, z));
    return state;`, FIELD, GRID_SIZE);
}

// Circles around the two pawns where they stand at the start.
function pawnMasks() {
  return PAWNS.map((pawn) => {
    const [x, y, pitch] = walk[0][pawn.walkField];
    return {x, y, r: pitch * PAWN_MASK_PITCHES};
  });
}

const seekerOf = (s) => [s.seekerX, s.seekerZ];
const targetOf = (s) => [s.targetX, s.targetZ];
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const centre = (page) => [page.box.x + page.box.width / 2, page.box.y + page.box.height / 2];

async function testPicture() {
  const page = await openPage('usual');
  check('the page is titled as the window', (await browser.title()) === options.title, await browser.title());
  const state = await worldState();
  check('the world of the desktop at the same second', same(seekerOf(state), walk[0].seeker) &&
        same(targetOf(state), walk[0].target),
        `page ${seekerOf(state)} / ${targetOf(state)}, desktop ${walk[0].seeker} / ${walk[0].target}`);
  const shot = await canvasPicture('page.png');
  const desktop = readPpm(options.desktop);
  const masks = pawnMasks();
  const share = agreement(shot, desktop, masks, PICTURE_TOLERANCE);
  console.log(`picture agreement with the desktop: ${(share * 100).toFixed(2)}% of pixels within ` +
              `${PICTURE_TOLERANCE} per channel, away from the pawns`);
  check(`the desktop's picture (${(share * 100).toFixed(2)}% of pixels agree)`,
        share >= PICTURE_AGREEMENT_GOAL);
  // The desktop's pawns stood at some angle of their spin; the page's pass
  // through it too, so one of a run of frames must show them lit alike.
  const desktopPawns = PAWNS.map((pawn, i) => pawnSummary(desktop, masks[i], pawn.isPawn));
  let best = null;
  for (let sample = 0; sample < SPIN_SAMPLES; ++sample) {
    const picture = sample === 0 ? shot : await canvasPicture();
    const pawns = PAWNS.map((pawn, i) => pawnSummary(picture, masks[i], pawn.isPawn));
    const distance = Math.max(...pawns.map((a, i) => {
      const b = desktopPawns[i];
      return Math.max(Math.abs(a.count - b.count) / b.count / PAWN_COUNT_RATIO,
                      ...a.mean.map((c, k) => Math.abs(c - b.mean[k]) / PAWN_MEAN_TOLERANCE));
    }));
    if (!best || distance < best.distance) best = {distance, pawns};
    if (best.distance <= 1) break;
  }
  const describe = (summaries) => summaries.map((p, i) =>
    `${PAWNS[i].name} ${p.count} pixels of mean ${p.mean.map(Math.round)}`).join(', ');
  check("the pawns are lit as on the desktop, at some angle of their spin", best.distance <= 1,
        `closest page frame: ${describe(best.pawns)}; desktop: ${describe(desktopPawns)}`);
  await collectLog(page.variant);
}

// Every release steps, whichever button or wheel notch; a press alone does not.
const STEPPERS = [
  ['left', ([x, y]) => click(x, y, LEFT)],
  ['middle', ([x, y]) => click(x, y, MIDDLE)],
  ['wheel down', ([x, y]) => browser.actions([wheel(x, y, WHEEL_NOTCH)])],
  ['wheel up', ([x, y]) => browser.actions([wheel(x, y, -WHEEL_NOTCH)])],
];

async function testWalk() {
  const page = await openPage('usual');
  const walked = [seekerOf(await worldState())];
  for (let step = 1; step < walk.length; ++step) {
    const [name, act] = STEPPERS[(step - 1) % STEPPERS.length];
    if (name === 'left') {
      const [x, y] = centre(page);
      await browser.actions([mouse([moveTo(x, y), press(LEFT)])]);
      const pressed = seekerOf(await worldState());
      check(`step ${step}: a press alone does not step`, same(pressed, walked[step - 1]), `${pressed}`);
      await browser.actions([mouse([release(LEFT)])]);
    } else {
      await act(centre(page));
    }
    walked.push(seekerOf(await worldState()));
  }
  const expected = walk.map((w) => w.seeker);
  check(`${walk.length - 1} releases of left, middle and wheel walk the desktop's cells`,
        same(walked, expected), `page ${JSON.stringify(walked)}, desktop ${JSON.stringify(expected)}`);
  await browser.execute(`
    let prevented = null;
    window.addEventListener('contextmenu', (e) => { prevented = e.defaultPrevented; });
    window.contextMenuPrevented = () => prevented;`);
  const [x, y] = centre(page);
  await click(x, y, RIGHT);
  check('the right button does not step', same(seekerOf(await worldState()), walked[walked.length - 1]));
  check("the browser's own context menu stays shut over the canvas",
        (await browser.execute('return window.contextMenuPrevented();')) === true);
  // The page as a person sees it with its menu open, for the record.
  await openEntry(MENU_LABELS[0]);
  await canvasPicture('page-menu.png');
  await collectLog(page.variant);
}

// Each way to choose an entry: by mouse click, by the right button dragged
// onto it, and by touch (a held finger opens the menu, a tap chooses).
const CHOOSERS = [
  {name: 'mouse click', async choose(page, label) {
    const [x, y] = centre(page);
    await click(x, y, RIGHT);
    const [ex, ey] = await openEntry(label);
    await click(ex, ey, LEFT);
  }},
  {name: 'right-button drag', async choose(page, label) {
    const [x, y] = centre(page);
    await browser.actions([mouse([moveTo(x, y), press(RIGHT)])]);
    const [ex, ey] = await openEntry(label);
    await browser.actions([mouse([moveTo((x + ex) / 2, (y + ey) / 2), moveTo(ex, ey), release(RIGHT)])]);
  }},
  {name: 'touch', async choose(page, label) {
    const [x, y] = centre(page);
    await browser.touchStart(x, y);
    await new Promise((done) => setTimeout(done, LONG_PRESS_HOLD_MS));
    const [ex, ey] = await openEntry(label);
    await browser.touchEnd();
    await tap(ex, ey);
  }},
];

// The centre of the open menu's entry with this label, once the menu shows
// exactly the three entries.
async function openEntry(label) {
  const labels = await pollPage(`
    const menu = document.querySelector('[role=menu]:not([hidden])');
    return menu && menu.offsetWidth > 0 ? [...menu.querySelectorAll('[role=menuitem]')].map((e) => e.textContent) : null;`,
    MENU_LIMIT_MS);
  if (labels === null) throw new Error(`no menu showed within ${MENU_LIMIT_MS} ms`);
  if (!same(labels, MENU_LABELS)) throw new Error(`the menu shows ${JSON.stringify(labels)}`);
  // The menu stands in the view, wherever the page is scrolled: its place
  // is the view's, as the input's is, where a driver's rect is the page's.
  return browser.execute(`const e = document.querySelectorAll('[role=menu]:not([hidden]) [role=menuitem]')[arguments[0]];
    const r = e.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];`, MENU_LABELS.indexOf(label));
}

const boxesOf = (s) => s.cells.map((c) => c & 1);
const foggedOf = (s) => s.cells.map((c) => c >> 1);
function revealedAround(s, [sx, sz]) {
  return s.cells.every((c, i) => {
    const near = Math.abs(Math.floor(i / GRID_SIZE) - sx) <= 1 && Math.abs(i % GRID_SIZE - sz) <= 1;
    return !near || (c & 2) === 0;
  });
}
const walkable = (s, [x, z]) => (s.cells[x * GRID_SIZE + z] & 1) === 1;

// What each entry must do, judged from the world before and after, and from
// the picture for the fog.
const ENTRIES = [
  {label: 'Reset Players', judge(before, after) {
    return !same([seekerOf(before), targetOf(before)], [seekerOf(after), targetOf(after)]) &&
      walkable(after, seekerOf(after)) && walkable(after, targetOf(after)) &&
      revealedAround(after, seekerOf(after));
  }},
  {label: 'Reset Terrain', prepare() {
    return browser.execute('window.testClock.startMs += arguments[0] * 1000;', CLOCK_JUMP_S);
  }, judge(before, after) {
    const hidden = foggedOf(after).filter((f) => f === 1).length;
    return !same(boxesOf(before), boxesOf(after)) && same(seekerOf(before), seekerOf(after)) &&
      walkable(after, seekerOf(after)) && walkable(after, targetOf(after)) &&
      revealedAround(after, seekerOf(after)) && hidden >= GRID_SIZE * GRID_SIZE - 9;
  }},
  {label: 'Fog Of War', seen: true, judge(before, after, pictureBefore, pictureAfter) {
    // Hidden cells show the clear colour: switching the fog changes how much of it shows.
    const clearBefore = countColour(pictureBefore, CLEAR_RGB), clearAfter = countColour(pictureAfter, CLEAR_RGB);
    return after.fogOfWar === 1 - before.fogOfWar &&
      (after.fogOfWar === 1 ? clearAfter > clearBefore : clearAfter < clearBefore);
  }},
];

// A tap becomes a click only once the browser is sure it was no double tap.
const menuClosed = () => pollPage("return document.querySelector('[role=menu]').hidden || null;", MENU_LIMIT_MS);

async function testMenu() {
  for (const chooser of CHOOSERS) {
    if (chooser.name === 'touch' && browser.touchMissing) {
      notApplicableHere('the menu by touch', browser.touchMissing);
      continue;
    }
    const page = await openPage('usual');
    // Fog goes on then off, so both directions are seen by each way.
    for (const entry of ENTRIES.concat([ENTRIES[2]])) {
      if (entry.prepare) await entry.prepare();
      // Screenshots are slow in some engines: taken only for the entry judged by them.
      const before = await worldState(), pictureBefore = entry.seen ? await canvasPicture() : null;
      let error = '';
      try {
        await chooser.choose(page, entry.label);
      } catch (e) {
        error = e.message;
      }
      const closed = await menuClosed();
      const after = await worldState(), pictureAfter = entry.seen ? await canvasPicture() : null;
      check(`"${entry.label}" by ${chooser.name}`,
            !error && closed && entry.judge(before, after, pictureBefore, pictureAfter),
            error || (closed ? 'the world did not change as it should' : 'the menu stayed open'));
    }
    await collectLog(page.variant);
  }
  if (browser.touchMissing) {
    notApplicableHere('a tap steps', browser.touchMissing);
    return;
  }
  const page = await openPage('usual');
  const [x, y] = centre(page);
  await tap(x, y);
  check('a tap steps the seeker along the walk', same(seekerOf(await worldState()), walk[1].seeker));
  await collectLog(page.variant);
}

// Unusable pictures leave the ground plain, as a missing one does; the page
// fetches each picture once and keeps running.
async function testPictures() {
  const usual = await openPage('usual');
  const usualPicture = await canvasPicture();
  await collectLog(usual.variant);
  const masks = pawnMasks();
  let plain = null;
  for (const variant of ['missing', '32-bit', 'truncated']) {
    const page = await openPage(variant);
    const picture = await canvasPicture();
    if (variant === 'missing') {
      plain = picture;
      // Untextured ground is drawn in its grey vertex colours alone.
      check('a missing ground picture leaves the ground plain',
            countGrey(picture) > countGrey(usualPicture) &&
            agreement(picture, usualPicture, masks, PICTURE_TOLERANCE) < PLAIN_AGREEMENT_GOAL,
            `grey pixels ${countGrey(picture)} against ${countGrey(usualPicture)}`);
    } else {
      const share = agreement(picture, plain, masks, PICTURE_TOLERANCE);
      check(`a ${variant} ground picture leaves the ground plain`, share >= PLAIN_AGREEMENT_GOAL,
            `${(share * 100).toFixed(2)}% like the missing one`);
    }
    check(`${variant}: each picture is fetched once`,
          requests[`/${variant}/ground.bmp`] === 1 && requests[`/${variant}/box.bmp`] === 1,
          JSON.stringify(requests));
    const [x, y] = centre(page);
    await click(x, y, LEFT);
    check(`${variant}: the page keeps running`, same(seekerOf(await worldState()), walk[1].seeker));
    await collectLog(page.variant);
  }
}

// The page as it ships, in one file opened from disk: the desktop's picture,
// a step on a click, no request of its own and nothing for tests in it.
async function testOneFile() {
  // A copy beside the test's output, with the test's clock in front, as
  // the server puts it in front of every page it serves.
  const file = path.join(options.out, 'fogseek.html');
  fs.writeFileSync(file, withPrelude(fs.readFileSync(path.join(options.shipped, 'fogseek.html'))));
  await browser.navigate(pathToFileURL(file).href);
  const loaded = await pollPage('return window.Module && Module.calledRun ? true : null;', LOAD_LIMIT_MS);
  check('the one file starts from disk', loaded === true);
  if (!loaded) return;
  const masks = pawnMasks();
  const before = await canvasPicture('one-file.png');
  const share = agreement(before, readPpm(options.desktop), masks, PICTURE_TOLERANCE);
  check(`the one file shows the desktop's picture (${(share * 100).toFixed(2)}% of pixels agree)`,
        share >= PICTURE_AGREEMENT_GOAL);
  const box = await browser.rect(await browser.find('canvas'));
  await click(box.x + box.width / 2, box.y + box.height / 2, LEFT);
  const moved = 1 - agreement(await canvasPicture(), before, masks, PICTURE_TOLERANCE);
  check(`a click steps the seeker, and the view follows it (${(moved * 100).toFixed(2)}% of pixels changed)`,
        moved >= STEP_CHANGE_SHARE);
  const fetched = await browser.execute(
    "return performance.getEntriesByType('resource').map((e) => e.name);");
  check('the one file fetches nothing', fetched.length === 0, fetched.join(', '));
  const exported = await browser.execute(
    "return Object.keys(Module).filter((k) => /probe/i.test(k));");
  check('the one file exports nothing for tests', exported.length === 0, exported.join(', '));
  const named = fs.readdirSync(options.shipped).filter((f) =>
    TEST_EXPORTS.some((e) => fs.readFileSync(path.join(options.shipped, f)).includes(e)));
  check('no shipped file holds the read-out for tests', named.length === 0, named.join(', '));
  await collectLog('one-file');
}

const LARGE_GROUND = uniformBitmap(LARGEST_PICTURE_SIDE, LARGE_GROUND_RGB);
const LARGE_BOX = uniformBitmap(LARGEST_PICTURE_SIDE, LARGE_BOX_RGB);
const isGroundColour = ([r, g, b]) => g > r + COLOUR_MARGIN && g > b + COLOUR_MARGIN;
const isBoxColour = ([r, g, b]) => r > b + COLOUR_MARGIN && g > b + COLOUR_MARGIN;
function share(picture, isColour) {
  let n = 0;
  for (let p = 0; p < picture.rgb.length; p += 3)
    if (isColour([picture.rgb[p], picture.rgb[p + 1], picture.rgb[p + 2]])) ++n;
  return n / (picture.width * picture.height);
}

// The largest pictures the desktop takes, as both ground and box: a world
// drawn in their colours that steps. A picture that this browser cannot
// take (its textures are smaller, or the program's memory cannot grow)
// leaves that texture plain, as an unusable file does, and the page runs on.
async function testLargePictures() {
  VARIANT_FILES.large = {'ground.bmp': LARGE_GROUND, 'box.bmp': LARGE_BOX};
  const page = await openPage('large');
  const picture = await canvasPicture('page-large.png');
  const ground = share(picture, isGroundColour), boxes = share(picture, isBoxColour);
  check(`two ${LARGEST_PICTURE_SIDE} by ${LARGEST_PICTURE_SIDE} pictures texture the ground and the boxes ` +
        `(${(ground * 100).toFixed(1)}% and ${(boxes * 100).toFixed(1)}% of pixels in their colours)`,
        ground >= LARGE_GROUND_SHARE && boxes >= LARGE_BOX_SHARE);
  await click(...centre(page), LEFT);
  check('with the largest pictures the page steps', same(seekerOf(await worldState()), walk[1].seeker));
  await collectLog(page.variant);

  VARIANT_FILES['plain-ground'] = {'ground.bmp': GROUND_VARIANTS['32-bit']};
  await openPage('plain-ground');
  const plain = await canvasPicture();
  await collectLog('plain-ground');
  for (const [variant, fault] of Object.entries(LIMITED_BROWSERS)) {
    VARIANT_FILES[variant] = {'ground.bmp': LARGE_GROUND};
    PAGE_FAULTS[variant] = fault;
    const limited = await openPage(variant);
    const agreeing = agreement(await canvasPicture(), plain, pawnMasks(), PICTURE_TOLERANCE);
    check(`${variant}: a ground picture the browser cannot take is left plain ` +
          `(${(agreeing * 100).toFixed(2)}% like an unusable one)`, agreeing >= PLAIN_AGREEMENT_GOAL);
    await click(...centre(limited), LEFT);
    check(`${variant}: the page keeps running`, same(seekerOf(await worldState()), walk[1].seeker));
    await collectLog(variant);
  }
}

// Each way the page can fail is said in place of the canvas, and only there.
async function testFailures() {
  VARIANT_FILES['broken-code'] = {'fogseek.wasm': fs.readFileSync(path.join(options.site, 'fogseek.wasm'))
    .subarray(0, BROKEN_CODE_BYTES)};
  for (const failure of FAILURES) {
    if (failure.fault) PAGE_FAULTS[failure.variant] = failure.fault;
    await browser.navigate(`${origin}/${failure.variant}/index.html`);
    if (failure.afterStart) {
      await pollPage('return window.Module && Module.calledRun ? true : null;', LOAD_LIMIT_MS);
      await nextFrames();
      await browser.execute(failure.afterStart);
      const box = await browser.rect(await browser.find('canvas'));
      await click(box.x + box.width / 2, box.y + box.height / 2, LEFT);
    }
    const shown = await pollPage(`
      const message = document.getElementById('failure');
      if (!message || message.hidden) return null;
      const canvas = document.querySelector('canvas');
      return {heading: message.querySelector('h1').textContent, text: message.innerText,
              canvasShown: getComputedStyle(canvas).display !== 'none' && canvas.offsetWidth > 0};`,
    LOAD_LIMIT_MS);
    if (shown) await browser.screenshot(await browser.find('#failure'))
      .then((png) => fs.writeFileSync(path.join(options.out, `failure-${failure.variant}.png`), png));
    check(`${failure.variant}: the page says "${failure.heading}" in place of the canvas`,
          shown && shown.heading === failure.heading && failure.says.test(shown.text) && !shown.canvasShown,
          JSON.stringify(shown));
    if (failure.codeNotLoaded)
      check(`${failure.variant}: the program is not even fetched`,
            requests[`/${failure.variant}/fogseek.wasm`] === undefined, JSON.stringify(requests));
    await collectLog(failure.variant);
  }
}

// A lost WebGL context: once the browser gives it back, the same world is
// drawn again, and the program goes on from it.
async function testLostContext() {
  const page = await openPage('usual');
  const before = await worldState(), pictureBefore = await canvasPicture();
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
  check('the browser took the context away and gave it back', same(events, ['lost', 'restored']), `${events}`);
  const pictureAfter = await canvasPicture('page-restored.png');
  const agreeing = agreement(pictureAfter, pictureBefore, pawnMasks(), PICTURE_TOLERANCE);
  check(`a context given back draws the same world (${(agreeing * 100).toFixed(2)}% of pixels as before)`,
        same(await worldState(), before) && agreeing >= PLAIN_AGREEMENT_GOAL);
  await click(...centre(page), LEFT);
  check('after a lost context the page steps on', same(seekerOf(await worldState()), walk[1].seeker));
  await collectLog('lost-context');
}

// --- the page that teaches ------------------------------------------------------

const KEY = {tab: '\uE004', enter: '\uE007', space: ' ', right: '\uE014', pageDown: '\uE00F'};
// Keys go through the driver in every engine, also in WebKitGTK, whose
// mouse and wheel come from the X server instead.
const keys = (...values) => {
  const sources = [{type: 'key', id: 'keyboard', actions:
    values.flatMap((value) => [{type: 'keyDown', value}, {type: 'keyUp', value}])}];
  return browser.engine === 'webkit' ? browser.call('POST', '/actions', {actions: sources}) : browser.actions(sources);
};
// The X server's wheel turns whole notches only.
const SMALL_DELTAS_MISSING = "its wheel input comes from the X server, whose wheel buttons turn whole notches; " +
  'small deltas are sent only by the other engines';
const NUMBER_IDS = ['steps-taken', 'route-steps', 'route-cost', 'shortest-steps', 'shortest-cost', 'replans'];
const ROUTE_RGB = [242, 161, 0];
const ROUTE_TOLERANCE = 24;
const PLAN_STEP_LIMIT = 45;
// Phone sizes, and the laptop size of the page's screenshot.
const PHONES = [{width: 390, height: 844}, {width: 360, height: 640}];
const LAPTOP = {width: 1366, height: 768};
// The density test's view: the page's usual one.
const DENSITY_VIEW = {width: 1000, height: 750};
const PHONE_PIXEL_RATIO = 3;
const MAX_PIXEL_RATIO = 2;
const MIN_TEXT_PX = 16;
const MIN_CONTROL_PX = 44;
// How far from the page's right edge the phone's menu is opened. Desktop
// Firefox lays its scrollbar over the page's edge, where a phone's takes no
// touch, and a finger within its width grabs it (measured: 4 and 10 px from
// the edge touch the page's root and scroll it, 16 px the canvas).
const EDGE_INSET_PX = 20;
// Wheel figures: a trackpad's run of small deltas, and one mouse notch.
const TRACKPAD_EVENTS = 40, TRACKPAD_DELTA_PX = 3, TRACKPAD_MOST_STEPS = 2;
const MOUSE_NOTCHES_PX = [100, 120];
const DAY_S = 86400;
// Drawn at twice the pixels, the textures (filtered linearly, with no
// smaller copies) are sampled at four places a pixel where the desktop
// samples one, and the edges of the crates cover a pixel in part: where a
// texture is shrunk most, at the back of the world, and along the edges, the
// halved picture differs a little. Measured: 94% of pixels within the 1x
// test's 4, 96.9% within 8, 98.6% within 16.
const DENSITY_TOLERANCE = 8;

// What the page shows of the plan: its numbers as text, the route and the
// closed cells the map drew, and the world beneath through the probe.
async function planShown() {
  const shown = await browser.execute(`
    const ids = arguments[0], map = document.getElementById('map'), numbers = {};
    for (const id of ids) numbers[id] = document.getElementById(id).textContent;
    return {numbers, route: JSON.parse(map.dataset.route), closed: JSON.parse(map.dataset.closed),
            planState: document.getElementById('plan-state').textContent};`, NUMBER_IDS);
  return Object.assign(shown, await worldState());
}

// The map's pixel at the centre of cell [x, z], as its drawing holds it
// (far cells on top, z falling to the right): read from the map canvas
// itself, so that it is the same in every engine, scrolled or not.
function mapPixel([x, z]) {
  return browser.execute(`
    const [x, z, size] = arguments, map = document.getElementById('map'), cell = map.width / size;
    // Copied to a canvas of its own, read once: the map itself is never read
    // back, which the browser would note in its log.
    const probe = document.createElement('canvas');
    probe.width = probe.height = 1;
    const g = probe.getContext('2d');
    g.drawImage(map, Math.floor((size - 1 - z) * cell + cell / 2), Math.floor(x * cell + cell / 2), 1, 1, 0, 0, 1, 1);
    const data = g.getImageData(0, 0, 1, 1).data;
    return [data[0], data[1], data[2]];`, x, z, GRID_SIZE);
}

// A route crossing no box is one the seeker could really walk, so the
// cheapest route costs no more than it.
const crossesBox = (s, route) => route.some(([x, z]) => (s.cells[x * GRID_SIZE + z] & 1) === 0);

// In worlds at fixed seconds, with fog of war off and on: after every step
// the seeker stands where the map showed its next step; the counts follow
// the walk; the closed cells hold the route; the cheapest route is no dearer.
async function testPlan() {
  const worlds = [{second: Number(options.second), fog: false}, {second: Number(options.second), fog: true},
                  {second: Number(options.second) + DAY_S, fog: true}];
  const figures = [];
  let totalReplans = 0;
  for (const w of worlds) {
    await browser.navigate('about:blank');
    const page = await openPage('usual', `index.html#second=${w.second}`);
    if (w.fog) await browser.execute("document.querySelector('[data-entry=\"Fog Of War\"]').click();");
    let s = await planShown();
    const name = `second ${w.second}, fog ${w.fog ? 'on' : 'off'}`;
    let replans = 0, steps = 0, arrived = false, faults = [], routePixelsOk = true;
    for (let i = 0; i < PLAN_STEP_LIMIT && !arrived; ++i) {
      const onTarget = same(seekerOf(s), targetOf(s));
      if ((s.numbers['route-steps'] === '0') !== onTarget) faults.push(`step ${i}: route-steps ${s.numbers['route-steps']} on target ${onTarget}`);
      if (!s.route.every((c) => s.closed.some((k) => same(k, c)))) faults.push(`step ${i}: a route cell is not closed`);
      const cost = Number(s.numbers['route-cost']), cheapest = Number(s.numbers['shortest-cost']);
      if ((!w.fog || !crossesBox(s, s.route)) && s.route.length && !(cheapest <= cost))
        faults.push(`step ${i}: shortest cost ${cheapest} above the route's ${cost}`);
      if (s.route.length && i < 3) {
        const rgb = await mapPixel(s.route[0]);
        routePixelsOk = routePixelsOk && rgb.every((c, k) => Math.abs(c - ROUTE_RGB[k]) <= ROUTE_TOLERANCE);
      }
      const [x, y] = centre(page);
      await click(x, y, LEFT);
      const after = await planShown();
      if (onTarget) {
        arrived = true;
        if (!same(seekerOf(after), seekerOf(s)) || after.numbers['steps-taken'] !== s.numbers['steps-taken'])
          faults.push('a click on the target took a step');
      } else if (s.route.length === 0) {
        if (!same(seekerOf(after), seekerOf(s))) faults.push(`step ${i}: moved without a route`);
        break;
      } else {
        ++steps;
        if (!same(seekerOf(after), s.route[0])) faults.push(`step ${i}: the seeker went to ${seekerOf(after)}, the map showed ${s.route[0]}`);
        if (!same(after.route, s.route.slice(1))) ++replans;
        if (Number(after.numbers['steps-taken']) !== steps) faults.push(`step ${i}: steps-taken ${after.numbers['steps-taken']}, walked ${steps}`);
        if (Number(after.numbers.replans) !== replans) faults.push(`step ${i}: replans ${after.numbers.replans}, counted ${replans}`);
      }
      s = after;
    }
    figures.push(`${name}: ${steps} steps, ${replans} replans, ${arrived ? 'arrived' : 'did not arrive'}`);
    totalReplans += replans;
    check(`the map's plan against the walk (${name}: ${steps} steps, ${replans} replans)`,
          faults.length === 0 && arrived && routePixelsOk, faults.join('; ') || (routePixelsOk ? 'never arrived' : 'the map does not draw the next step as route'));
    await collectLog(page.variant);
  }
  console.log(`plan: ${figures.join('; ')}`);
  check('the walks replanned at least once, so the count was put to the test', totalReplans > 0);
}

const seekerMoved = async (before) => !same(seekerOf(await worldState()), seekerOf(before));
const stepsTaken = () => browser.execute("return Number(document.getElementById('steps-taken').textContent);");
const focused = () => browser.execute('const e = document.activeElement; return e ? (e.id || e.textContent) : null;');

// Tab reaches every control with a visible focus; the step keys each take
// one step; the menu buttons do what the menu does.
async function testKeyboard() {
  const page = await openPage('usual');
  await browser.execute('document.activeElement.blur();');
  const reached = [];
  for (let i = 0; i < 5; ++i) {
    await keys(KEY.tab);
    reached.push(await browser.execute(`const e = document.activeElement;
      return [e.id || e.textContent, getComputedStyle(e).outlineStyle !== 'none'];`));
  }
  const wanted = ['step'].concat(MENU_LABELS);
  check('Tab reaches "Step" and each menu button, each with a visible focus',
        same(reached.slice(0, 4).map((r) => r[0]), wanted) && reached.slice(0, 4).every((r) => r[1]),
        JSON.stringify(reached));
  for (const [name, key] of [['Space', KEY.space], ['Enter', KEY.enter], ['the right arrow', KEY.right], ['Page Down', KEY.pageDown]]) {
    await browser.execute('document.activeElement.blur();');
    const before = await worldState(), taken = await stepsTaken();
    const next = await browser.execute("return JSON.parse(document.getElementById('map').dataset.route)[0];");
    await keys(key);
    const after = await worldState();
    check(`${name} takes exactly one step`, same(seekerOf(after), next) && (await stepsTaken()) === taken + 1,
          `from ${seekerOf(before)} to ${seekerOf(after)}, the plan's next ${next}`);
  }
  await browser.execute("document.getElementById('step').focus();");
  const taken = await stepsTaken();
  await keys(KEY.space);
  check('Space on the focused "Step" button takes one step, not two', (await stepsTaken()) === taken + 1);
  for (const entry of ENTRIES) {
    if (entry.prepare) await entry.prepare();
    const before = await worldState(), pictureBefore = await canvasPicture();
    await browser.execute('document.querySelector(`[data-entry="${arguments[0]}"]`).focus();', entry.label);
    await keys(KEY.enter);
    const after = await worldState(), pictureAfter = await canvasPicture();
    check(`the "${entry.label}" button, pressed with Enter, does what the menu does`,
          entry.judge(before, after, pictureBefore, pictureAfter));
  }
  await collectLog(page.variant);
}

// One step per notch, whatever the unit; a trackpad's small deltas add up.
async function testWheel() {
  const page = await openPage('usual');
  const [x, y] = centre(page);
  const figures = [];
  const stepsOf = async (act) => {
    const before = await stepsTaken();
    await act();
    return (await stepsTaken()) - before;
  };
  const scroll = (delta) => ({type: 'scroll', x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY: delta,
                               origin: 'viewport', duration: 0});
  const trackpad = `${TRACKPAD_EVENTS} wheel events of ${TRACKPAD_DELTA_PX} px take at most ${TRACKPAD_MOST_STEPS} steps`;
  if (browser.engine === 'webkit') {
    notApplicableHere(trackpad, SMALL_DELTAS_MISSING);
  } else {
    const run = await stepsOf(() => browser.actions([{type: 'wheel', id: 'wheel', actions:
      Array.from({length: TRACKPAD_EVENTS}, () => scroll(TRACKPAD_DELTA_PX))}]));
    figures.push(`${TRACKPAD_EVENTS} x ${TRACKPAD_DELTA_PX} px: ${run} steps`);
    check(`${trackpad} (${run})`, run <= TRACKPAD_MOST_STEPS);
  }
  for (const notch of MOUSE_NOTCHES_PX) {
    const n = await stepsOf(() => browser.actions([wheel(x, y, notch)]));
    figures.push(`one ${notch} px notch: ${n}`);
    check(`one wheel notch of ${notch} px takes exactly one step (${n})`, n === 1);
  }
  // Lines and pages cannot be asked of the driver: the page gets such events
  // from script, as a browser that reports them would send them.
  for (const [unit, mode, delta] of [['three lines', 1, 3], ['one page', 2, 1]]) {
    const n = await stepsOf(() => browser.execute(`
      const c = document.getElementById('window'), r = c.getBoundingClientRect();
      c.dispatchEvent(new WheelEvent('wheel', {deltaY: arguments[1], deltaMode: arguments[0], cancelable: true,
        bubbles: true, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2}));`, mode, delta));
    figures.push(`${unit}: ${n}`);
    check(`a wheel event of ${unit} takes exactly one step (${n})`, n === 1);
  }
  console.log(`wheel in ${browser.name} ${browser.version}: ${figures.join('; ')}`);
  await collectLog(page.variant);
}

// Browsers started at another screen density, for engines that take the
// density only at start, kept by density until the run ends.
const denserBrowsers = {};

// Runs BODY with the page's view set to VIEW ({width, height, ratio,
// mobile}), in a browser of that density, and puts the view back.
async function inView(view, body) {
  const main = browser;
  if (!(await browser.setView(view))) {
    if (!denserBrowsers[view.ratio])
      denserBrowsers[view.ratio] = await startBrowser(options.engine, `${profile}-${view.ratio}`, view.ratio);
    browser = denserBrowsers[view.ratio];
    await browser.setView(view);
  }
  try {
    return await body();
  } finally {
    await browser.setView(null);
    browser = main;
  }
}

// The whole page at WIDTH and density 1 as one picture, the view stretched
// to the page's height: a whole phone page at 3 takes the renderer too long.
async function pageShot(file, width, height, mobile) {
  await inView({width, height, ratio: 1, mobile}, async () => {
    const page = await openPage('usual');
    const full = await browser.execute('return document.documentElement.scrollHeight;');
    await browser.setView({width, height: Math.max(height, full), ratio: 1, mobile});
    await nextFrames();
    fs.writeFileSync(path.join(options.out, file), await browser.viewShot());
    await collectLog(page.variant);
  });
}

// Layout faults a person on a small screen would meet, as a list.
function layoutFaults() {
  return browser.execute(`
    const [minText, minControl] = arguments, faults = [], root = document.documentElement;
    if (root.scrollWidth > root.clientWidth) faults.push('scrolls sideways: ' + root.scrollWidth + ' > ' + root.clientWidth);
    const canvas = document.getElementById('window').getBoundingClientRect();
    if (Math.abs(canvas.width - root.clientWidth) > 1 || Math.abs(canvas.height - canvas.width * 3 / 4) > 1)
      faults.push('canvas ' + canvas.width + 'x' + canvas.height + ' in ' + root.clientWidth);
    const map = document.getElementById('map').getBoundingClientRect();
    if (!(map.width > 0 && map.top >= canvas.bottom)) faults.push('the map is not below the canvas');
    for (const e of document.querySelectorAll('body *')) {
      const text = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
      if (text && e.getClientRects().length && parseFloat(getComputedStyle(e).fontSize) < minText)
        faults.push('small text: ' + e.textContent.trim().slice(0, 30));
    }
    const controls = [...document.querySelectorAll('button, input:not([type=checkbox]), .switch')];
    for (const e of controls) {
      const r = e.getBoundingClientRect();
      if (r.width && Math.min(r.width, r.height) < minControl) faults.push('small control: ' + (e.id || e.textContent.trim()));
    }
    return faults;`, MIN_TEXT_PX, MIN_CONTROL_PX);
}

// A long press where the engine's driver can touch, else the mouse's right
// button, which opens the same menu.
async function openMenuAt(x, y) {
  if (browser.touchMissing) {
    await click(x, y, RIGHT);
    return 'a right click';
  }
  await browser.touchStart(x, y);
  await new Promise((done) => setTimeout(done, LONG_PRESS_HOLD_MS));
  await browser.touchEnd();
  return 'a long press';
}

async function testPhones() {
  if (browser.touchMissing) notApplicableHere('the menu opened by a long press on a phone', browser.touchMissing);
  for (const phone of PHONES) {
    const size = `${phone.width} by ${phone.height}`;
    await inView({...phone, ratio: PHONE_PIXEL_RATIO, mobile: true}, async () => {
      const page = await openPage('usual');
      const faults = await layoutFaults();
      check(`at ${size}: no sideways scroll, a full-width 4:3 canvas, the map below, text and controls large enough`,
            faults.length === 0, faults.join('; '));
      const buffer = await browser.execute(`const c = document.getElementById('window');
        return [c.width, c.getBoundingClientRect().width];`);
      check(`at ${size} and density ${PHONE_PIXEL_RATIO}: the drawing buffer is ${MAX_PIXEL_RATIO} times the canvas`,
            Math.abs(buffer[0] - buffer[1] * MAX_PIXEL_RATIO) <= MAX_PIXEL_RATIO, JSON.stringify(buffer));
      // At the right edge of the canvas, in the middle of its height, with
      // the canvas at the top of the view, where every engine's pointer reaches.
      await browser.execute("document.getElementById('window').scrollIntoView();");
      const box = await browser.execute(`const r = document.getElementById('window').getBoundingClientRect();
        return {x: r.x, y: r.y, width: r.width, height: r.height};`);
      const how = await openMenuAt(box.x + box.width - EDGE_INSET_PX, box.y + box.height / 2);
      const menu = await browser.execute(`const m = document.querySelector('[role=menu]:not([hidden])');
        if (!m) return null;
        const r = m.getBoundingClientRect(), small = [...m.children].some((e) => e.getBoundingClientRect().height < arguments[0]);
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: innerWidth, height: innerHeight, small};`,
        MIN_CONTROL_PX);
      check(`at ${size}: the menu opened by ${how} at the right edge lies inside the page, entries large enough`,
            menu !== null && menu.left >= 0 && menu.top >= 0 && menu.right <= menu.width &&
            menu.bottom <= menu.height && !menu.small, JSON.stringify(menu));
      await keys('\uE00C');
      await collectLog(page.variant);
    });
    await pageShot(`page-phone-${phone.width}.png`, phone.width, phone.height, true);
  }
  await inView({...LAPTOP, ratio: 1, mobile: false}, async () => {
    const page = await openPage('usual');
    const beside = await browser.execute(`const c = document.getElementById('window').getBoundingClientRect(),
      m = document.getElementById('map').getBoundingClientRect(); return m.left >= c.right && m.top < c.bottom;`);
    check(`at ${LAPTOP.width} by ${LAPTOP.height}: the map stands beside the canvas`, beside === true);
    await collectLog(page.variant);
  });
  await pageShot('page-laptop.png', LAPTOP.width, LAPTOP.height, false);
}

// Each 2 by 2 block of a picture as one pixel, its mean.
function halve(picture) {
  const width = picture.width >> 1, height = picture.height >> 1, rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) {
        let sum = 0;
        for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]])
          sum += picture.rgb[((2 * y + dy) * picture.width + 2 * x + dx) * 3 + k];
        rgb[(y * width + x) * 3 + k] = Math.round(sum / 4);
      }
  return {width, height, rgb};
}

// At density 2 the canvas draws twice as many pixels each way, and the
// picture, halved, is still the desktop's.
async function testDensity() {
  await inView({...DENSITY_VIEW, ratio: MAX_PIXEL_RATIO, mobile: false}, async () => {
    const page = await openPage('usual');
    const buffer = await browser.execute(`const c = document.getElementById('window'), r = c.getBoundingClientRect();
      return [c.width, c.height, r.width, r.height];`);
    check('at density 2 the drawing buffer is twice the canvas shown',
          buffer[0] === 2 * buffer[2] && buffer[1] === 2 * buffer[3], JSON.stringify(buffer));
    const shot = await canvasPicture('page-density-2.png');
    const share = agreement(halve(shot), readPpm(options.desktop), pawnMasks(), DENSITY_TOLERANCE);
    check(`at density 2 the picture, halved, is the desktop's (${(share * 100).toFixed(2)}% of pixels within ` +
          `${DENSITY_TOLERANCE} per channel)`,
          share >= PICTURE_AGREEMENT_GOAL);
    await collectLog(page.variant);
  });
}

// The world named in the address, whatever the clock says; and the address
// that "Share this world" gives brings back the world on screen.
async function testShare() {
  const second = Number(options.second);
  await browser.navigate('about:blank');
  let page = await openPage('usual', `index.html?clock=${second + DAY_S}#second=${second}`);
  const state = await worldState();
  check('an address naming a second gives the desktop\'s world at that second, whatever the clock',
        same(seekerOf(state), walk[0].seeker) && same(targetOf(state), walk[0].target),
        `page ${seekerOf(state)} / ${targetOf(state)}`);
  const share = agreement(await canvasPicture(), readPpm(options.desktop), pawnMasks(), PICTURE_TOLERANCE);
  check(`an address naming a second gives the desktop's picture (${(share * 100).toFixed(2)}% of pixels agree)`,
        share >= PICTURE_AGREEMENT_GOAL);
  await collectLog(page.variant);

  const address = async () => {
    await browser.execute("document.getElementById('share').click();");
    return browser.execute("return document.getElementById('share-address').value;");
  };
  const reopen = async (shared, clock) => {
    await browser.navigate('about:blank');
    const url = new URL(shared);
    url.searchParams.set('clock', clock);
    const [, variant, file] = url.pathname.split('/');
    return openPage(variant, file + url.search + url.hash);
  };
  await browser.navigate('about:blank');
  page = await openPage('usual', `index.html?clock=${second + 2 * DAY_S}`);
  const started = await worldState();
  const first = await address();
  check('"Share this world" names the second the page started in', first.endsWith(`#second=${second + 2 * DAY_S}`), first);
  await reopen(first, second + 3 * DAY_S);
  check('the shared address rebuilds the world the page started in', same(await worldState(), started));
  await browser.execute('window.testClock.startMs += arguments[0] * 1000;', CLOCK_JUMP_S);
  await browser.execute("document.querySelector('[data-entry=\"Reset Terrain\"]').click();");
  const rebuilt = await worldState(), second2 = await address();
  await reopen(second2, second + 4 * DAY_S);
  const again = await worldState();
  // A start opens the cells its pawns stand on, and the reset those of the
  // pawns before it: elsewhere the crates are the same.
  const open = [seekerOf(rebuilt), targetOf(rebuilt), seekerOf(again), targetOf(again), [0, 0]]
    .map(([x, z]) => x * GRID_SIZE + z);
  const differ = boxesOf(rebuilt).filter((b, i) => !open.includes(i) && b !== boxesOf(again)[i]).length;
  check(`after "Reset Terrain" the shared address rebuilds its crates (${second2.replace(/.*#/, '#')})`,
        /#second=\d+$/.test(second2) && second2 !== first && differ === 0, `${differ} cells differ`);
  await collectLog(page.variant);
}

async function main() {
  const server = http.createServer(serve);
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = path.join(options.out, 'profile');
  fs.rmSync(profile, {recursive: true, force: true});
  try {
    browser = await startBrowser(options.engine, profile);
    console.log(`browser: ${browser.name} ${browser.version}`);
    prelude = clockPrelude() + browser.pagePrelude;
    for (const test of [testPicture, testWalk, testMenu, testPictures, testOneFile, testLargePictures,
                        testFailures, testLostContext, testPlan, testKeyboard, testWheel, testPhones,
                        testDensity, testShare]) {
      const started = Date.now();
      try {
        await test();
      } catch (e) {
        check(test.name, false, e.stack);
        await collectLog(test.name);
      }
      console.log(`# ${test.name}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
    }
  } finally {
    for (const denser of Object.values(denserBrowsers)) await denser.quit();
    if (browser) await browser.quit();
    server.close();
  }
  const pageLines = consoleLines.filter((line) => !MISSING_FILE_LOG.test(line));
  // Only Chromium's log carries the network's notes; elsewhere the page's
  // requests, counted by the server, show the picture was asked for once.
  if (browser && browser.logsFailedLoads)
    check("the browser's log notes the missing picture, once",
          consoleLines.filter((line) => MISSING_FILE_LOG.test(line)).length === 1, consoleLines.join('\n  '));
  check('nothing else reached the console', pageLines.length === 0, '\n  ' + pageLines.join('\n  '));
  console.log(`web tests in ${options.engine}: ${passed} passed, ${failures.length} failed, 0 skipped, ` +
              `${notApplicable.length} not applicable to the engine's driver`);
  process.exitCode = failures.length === 0 ? 0 : 1;
}

main().catch((e) => {
  console.error(e.stack);
  process.exitCode = 1;
});
