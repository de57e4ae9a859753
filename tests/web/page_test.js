// The page in headless Chromium, served from 127.0.0.1 by a server started
// here: the same picture and the same walk as the desktop program for one
// clock second, the menu by mouse and by touch, unusable pictures, and a
// console that stays empty throughout.
//
// Usage: node page_test.js --site DIR --desktop PPM --walk FILE --second EPOCH
//          --clock-rate RATE --title TITLE --fixtures DIR --out DIR
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {readPpm, decodePng, agreement, countColour, countGrey, pawnSummary} = require('./pictures');

const CHROMIUM = '/usr/bin/chromium';
// WebGL on the processor, with no network and nothing from a previous run.
const CHROMIUM_FLAGS = [
  '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--disable-extensions',
];
const VIEWPORT = {width: 1000, height: 700};
const CLEAR_RGB = [153, 153, 153];
const MENU_LABELS = ['Reset Players', 'Reset Terrain', 'Fog Of War'];
const GRID_SIZE = 20;
const FIELD = {seekerX: 0, seekerZ: 1, targetX: 2, targetZ: 3, fogOfWar: 4};
const LOAD_LIMIT_MS = 60000;
const STEP_LIMIT_MS = 10000;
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
const SPIN_SAMPLES = 30;
// Chromium's own network log notes a missing file; the page adds nothing.
const MISSING_FILE_LOG =
  /^missing: console error: Failed to load resource: the server responded with a status of 404 .*\[http:\/\/127\.0\.0\.1:\d+\/missing\/ground\.bmp\]$/;
// The unusable pictures must give the picture a missing one gives.
const PLAIN_AGREEMENT_GOAL = 0.99;
// Menu changes of the clock: each terrain reset sees a second of its own.
const CLOCK_JUMP_S = 3600;

function parseArguments(argv) {
  const options = {};
  for (let i = 2; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const name of ['site', 'desktop', 'walk', 'second', 'clock-rate', 'title', 'fixtures', 'out'])
    if (options[name] === undefined) throw new Error(`page_test: --${name} is missing`);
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

const requests = {};
function serve(request, response) {
  const url = new URL(request.url, 'http://127.0.0.1');
  const parts = url.pathname.split('/');
  const variant = parts[1], file = parts.slice(2).join('/') || 'index.html';
  requests[url.pathname] = (requests[url.pathname] || 0) + 1;
  let body = null;
  if (variant in GROUND_VARIANTS && file === 'ground.bmp') body = GROUND_VARIANTS[variant];
  else if (variant in GROUND_VARIANTS && /^[\w.]+$/.test(file) && fs.existsSync(path.join(options.site, file)))
    body = fs.readFileSync(path.join(options.site, file));
  if (body === null) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, {'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream'});
  response.end(body);
}

let passed = 0;
const failures = [];
function check(what, ok, detail) {
  if (ok) {
    ++passed;
    console.log(`ok: ${what}`);
  } else {
    failures.push(what);
    console.log(`FAIL: ${what}${detail ? ': ' + detail : ''}`);
  }
}

const consoleLines = [];
let browser, origin;

// A new tab on the page at the test's clock second; resolves once a frame
// is on the canvas.
async function openPage(variant, touch) {
  const page = await browser.newPage();
  page.on('console', (m) => consoleLines.push(`${variant}: console ${m.type()}: ${m.text()} [${m.location().url}]`));
  page.on('pageerror', (e) => consoleLines.push(`${variant}: uncaught: ${e.message}`));
  page.on('requestfailed', (r) => consoleLines.push(`${variant}: request failed: ${r.url()}`));
  await page.setViewport(Object.assign({hasTouch: !!touch}, VIEWPORT));
  // The page's clock, set through the browser before any of its scripts run:
  // the second the desktop program was started in, running as slowly as
  // its faked clock does; a test can move it on.
  await page.evaluateOnNewDocument((second, rate) => {
    const realNow = Date.now, start = realNow();
    window.testClock = {startMs: second * 1000};
    Date.now = () => window.testClock.startMs + (realNow() - start) * rate;
  }, Number(options.second), Number(options['clock-rate']));
  await page.goto(`${origin}/${variant}/index.html`);
  await page.waitForFunction(() => window.Module && Module.calledRun, {timeout: LOAD_LIMIT_MS});
  await nextFrames(page);
  page.canvasBox = await (await page.$('canvas')).boundingBox();
  return page;
}

// Two animation frames: the one that draws what happened and the one after.
function nextFrames(page) {
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// What the canvas shows, decoded; kept as FILE in the output folder when named.
async function canvasPicture(page, file) {
  await nextFrames(page);
  const png = Buffer.from(await (await page.$('canvas')).screenshot({type: 'png'}));
  if (file) fs.writeFileSync(path.join(options.out, file), png);
  return decodePng(png);
}

function worldState(page) {
  return page.evaluate((fields, size) => {
    const state = {};
    for (const [name, f] of Object.entries(fields)) state[name] = Module._probeWorld(f);
    state.cells = [];
    for (let x = 0; x < size; ++x) for (let z = 0; z < size; ++z) state.cells.push(Module._probeCell(x, z));
    return state;
  }, FIELD, GRID_SIZE);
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
const centre = (page) => [page.canvasBox.x + page.canvasBox.width / 2, page.canvasBox.y + page.canvasBox.height / 2];

async function testPicture() {
  const page = await openPage('usual');
  check('the page is titled as the window', (await page.title()) === options.title, await page.title());
  const state = await worldState(page);
  check('the world of the desktop at the same second', same(seekerOf(state), walk[0].seeker) &&
        same(targetOf(state), walk[0].target),
        `page ${seekerOf(state)} / ${targetOf(state)}, desktop ${walk[0].seeker} / ${walk[0].target}`);
  const shot = await canvasPicture(page, 'page.png');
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
    const picture = sample === 0 ? shot : await canvasPicture(page);
    const pawns = PAWNS.map((pawn, i) => pawnSummary(picture, masks[i], pawn.isPawn));
    const distance = Math.max(...pawns.map((a, i) => {
      const b = desktopPawns[i];
      return Math.max(Math.abs(a.count - b.count) / b.count / PAWN_COUNT_RATIO,
                      ...a.mean.map((c, k) => Math.abs(c - b.mean[k]) / PAWN_MEAN_TOLERANCE));
    }));
    if (!best || distance < best.distance) best = {distance, pawns};
  }
  const describe = (summaries) => summaries.map((p, i) =>
    `${PAWNS[i].name} ${p.count} pixels of mean ${p.mean.map(Math.round)}`).join(', ');
  check("the pawns are lit as on the desktop, at some angle of their spin", best.distance <= 1,
        `closest page frame: ${describe(best.pawns)}; desktop: ${describe(desktopPawns)}`);
  await page.close();
}

// Every release steps, whichever button; the press alone does not.
const STEPPERS = [
  ['left', (page, [x, y]) => page.mouse.click(x, y, {button: 'left'})],
  ['middle', (page, [x, y]) => page.mouse.click(x, y, {button: 'middle'})],
  ['wheel down', async (page, [x, y]) => { await page.mouse.move(x, y); await page.mouse.wheel({deltaY: 100}); }],
  ['wheel up', async (page, [x, y]) => { await page.mouse.move(x, y); await page.mouse.wheel({deltaY: -100}); }],
];

async function testWalk() {
  const page = await openPage('usual');
  const walked = [seekerOf(await worldState(page))];
  for (let step = 1; step < walk.length; ++step) {
    const [name, act] = STEPPERS[(step - 1) % STEPPERS.length];
    if (name === 'left') {
      const [x, y] = centre(page);
      await page.mouse.move(x, y);
      await page.mouse.down({button: 'left'});
      const pressed = seekerOf(await worldState(page));
      check(`step ${step}: a press alone does not step`, same(pressed, walked[step - 1]), `${pressed}`);
      await page.mouse.up({button: 'left'});
    } else {
      await act(page, centre(page));
    }
    walked.push(seekerOf(await worldState(page)));
  }
  const expected = walk.map((w) => w.seeker);
  check(`${walk.length - 1} releases of left, middle and wheel walk the desktop's cells`,
        same(walked, expected), `page ${JSON.stringify(walked)}, desktop ${JSON.stringify(expected)}`);
  await page.evaluate(() => {
    let prevented = null;
    window.addEventListener('contextmenu', (e) => { prevented = e.defaultPrevented; });
    window.contextMenuPrevented = () => prevented;
  });
  const [x, y] = centre(page);
  await page.mouse.click(x, y, {button: 'right'});
  check('the right button does not step', same(seekerOf(await worldState(page)), walked[walked.length - 1]));
  check("the browser's own context menu stays shut over the canvas",
        (await page.evaluate(() => window.contextMenuPrevented())) === true);
  // The page as a person sees it with its menu open, for the record.
  await openEntry(page, MENU_LABELS[0]);
  await page.screenshot({path: path.join(options.out, 'page-menu.png'), clip: page.canvasBox});
  await page.close();
}

// Each way to choose an entry: by mouse click, by the right button dragged
// onto it, and by touch (a held finger opens the menu, a tap chooses).
const CHOOSERS = [
  {name: 'mouse click', touch: false, async choose(page, label) {
    const [x, y] = centre(page);
    await page.mouse.click(x, y, {button: 'right'});
    const entry = await openEntry(page, label);
    await entry.click();
  }},
  {name: 'right-button drag', touch: false, async choose(page, label) {
    const [x, y] = centre(page);
    await page.mouse.move(x, y);
    await page.mouse.down({button: 'right'});
    const box = await (await openEntry(page, label)).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, {steps: 4});
    await page.mouse.up({button: 'right'});
  }},
  {name: 'touch', touch: true, async choose(page, label) {
    const [x, y] = centre(page);
    await page.touchscreen.touchStart(x, y);
    await new Promise((done) => setTimeout(done, LONG_PRESS_HOLD_MS));
    const entry = await openEntry(page, label);
    await page.touchscreen.touchEnd();
    const box = await entry.boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }},
];

// The open menu's entry with this label, once the menu shows all three.
async function openEntry(page, label) {
  await page.waitForSelector('[role=menu]:not([hidden])', {visible: true, timeout: STEP_LIMIT_MS});
  const labels = await page.$$eval('[role=menu]:not([hidden]) [role=menuitem]', (es) => es.map((e) => e.textContent));
  if (!same(labels, MENU_LABELS)) throw new Error(`the menu shows ${JSON.stringify(labels)}`);
  const entries = await page.$$('[role=menu]:not([hidden]) [role=menuitem]');
  return entries[MENU_LABELS.indexOf(label)];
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
      revealedAround(after, seekerOf(after)) && same(boxesOf(before).length, boxesOf(after).length);
  }},
  {label: 'Reset Terrain', async prepare(page) {
    await page.evaluate((jump) => { window.testClock.startMs += jump * 1000; }, CLOCK_JUMP_S);
  }, judge(before, after) {
    const hidden = foggedOf(after).filter((f) => f === 1).length;
    return !same(boxesOf(before), boxesOf(after)) && same(seekerOf(before), seekerOf(after)) &&
      walkable(after, seekerOf(after)) && walkable(after, targetOf(after)) &&
      revealedAround(after, seekerOf(after)) && hidden >= GRID_SIZE * GRID_SIZE - 9;
  }},
  {label: 'Fog Of War', judge(before, after, pictureBefore, pictureAfter) {
    // Hidden cells show the clear colour: switching the fog changes how much of it shows.
    const clearBefore = countColour(pictureBefore, CLEAR_RGB), clearAfter = countColour(pictureAfter, CLEAR_RGB);
    return after.fogOfWar === 1 - before.fogOfWar &&
      (after.fogOfWar === 1 ? clearAfter > clearBefore : clearAfter < clearBefore);
  }},
];

async function testMenu() {
  for (const chooser of CHOOSERS) {
    const page = await openPage('usual', chooser.touch);
    // Fog goes on then off, so both directions are seen by each way.
    for (const entry of ENTRIES.concat([ENTRIES[2]])) {
      if (entry.prepare) await entry.prepare(page);
      const before = await worldState(page), pictureBefore = await canvasPicture(page);
      let error = '';
      try {
        await chooser.choose(page, entry.label);
      } catch (e) {
        error = e.message;
      }
      const after = await worldState(page), pictureAfter = await canvasPicture(page);
      const closed = await page.$eval('[role=menu]', (m) => m.hidden);
      check(`"${entry.label}" by ${chooser.name}`,
            !error && closed && entry.judge(before, after, pictureBefore, pictureAfter),
            error || (closed ? 'the world did not change as it should' : 'the menu stayed open'));
    }
    if (chooser.touch) {
      const before = seekerOf(await worldState(page));
      const [x, y] = centre(page);
      await page.touchscreen.tap(x, y);
      const after = seekerOf(await worldState(page));
      check('a tap steps the seeker one cell', Math.max(Math.abs(after[0] - before[0]),
                                                          Math.abs(after[1] - before[1])) === 1,
            `${before} -> ${after}`);
    }
    await page.close();
  }
}

// Unusable pictures leave the ground plain, as a missing one does; the page
// fetches each picture once and keeps running.
async function testPictures() {
  const usual = await openPage('usual');
  const usualPicture = await canvasPicture(usual);
  await usual.close();
  const masks = pawnMasks();
  let plain = null;
  for (const variant of ['missing', '32-bit', 'truncated']) {
    const page = await openPage(variant);
    const picture = await canvasPicture(page);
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
    await page.mouse.click(x, y);
    check(`${variant}: the page keeps running`, same(seekerOf(await worldState(page)), walk[1].seeker));
    await page.close();
  }
}

async function main() {
  const server = http.createServer(serve);
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${server.address().port}`;
  const profile = path.join(options.out, 'chromium-profile');
  fs.rmSync(profile, {recursive: true, force: true});
  browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, userDataDir: profile,
                                    args: CHROMIUM_FLAGS});
  console.log(`browser: ${await browser.version()}`);
  try {
    for (const test of [testPicture, testWalk, testMenu, testPictures]) {
      try {
        await test();
      } catch (e) {
        check(test.name, false, e.stack);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  const pageLines = consoleLines.filter((line) => !MISSING_FILE_LOG.test(line));
  check("the browser's log notes the missing picture, once",
        consoleLines.filter((line) => MISSING_FILE_LOG.test(line)).length === 1);
  check('nothing else reached the console', pageLines.length === 0, '\n  ' + pageLines.join('\n  '));
  console.log(`web tests: ${passed} passed, ${failures.length} failed, 0 skipped`);
  process.exitCode = failures.length === 0 ? 0 : 1;
}

main().catch((e) => {
  console.error(e.stack);
  process.exitCode = 1;
});
