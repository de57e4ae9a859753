// The one driver interface the page's tests and benchmark use, in three
// engines: Debian's Chromium through chromedriver and WebKitGTK's MiniBrowser
// through WebKitWebDriver, both over the W3C WebDriver protocol (plain HTTP
// from Node.js, here), and Firefox ESR over its built-in WebDriver BiDi
// (bidi.js). Nothing is fetched from elsewhere.
'use strict';
const {execFile, spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const {cropPng} = require('./pictures');

/**
 * A page view: its size, its density, and whether it is a phone's.
 * @typedef {{width: number, height: number, ratio: number, mobile?: boolean}} View
 * @typedef {{x: number, y: number, width: number, height: number}} Rect
 * @typedef {{level: string, message: string}} LogEntry
 * One W3C input action, as the drivers take them.
 * @typedef {{type: string, [field: string]: any}} Action
 * A W3C input source: a mouse, a finger, a wheel or a keyboard.
 * @typedef {{type: string, id: string, parameters?: {pointerType: string}, actions: Action[]}} Source
 * An element as the session names it: the W3C drivers' reference, or, over
 * BiDi, its selector and place among the matches.
 * @typedef {any} Element
 */

/**
 * One browser session, the same commands in every engine.
 * @typedef {object} Browser
 * @property {string} engine
 * @property {string} name
 * @property {string} version
 * @property {number} driverPid the driver's process (Firefox's own over BiDi), whose tree holds the browser's
 * @property {number} pixelRatio the screen's density the browser started at
 * @property {string} pagePrelude what every page runs before its own scripts
 * @property {string | null} touchMissing why the engine's driver cannot touch, or null when it can
 * @property {boolean} logsFailedLoads whether the log notes a file the server refused, as Chromium's does
 * @property {(url: string) => Promise<unknown>} navigate
 * @property {() => Promise<string>} title
 * @property {(script: string, ...args: unknown[]) => Promise<any>} execute
 * @property {(script: string, ...args: unknown[]) => Promise<any>} executeAsync the script gets its arguments,
 *   then a function to call with its result
 * @property {(sources: Source[]) => Promise<unknown>} actions
 * @property {(values: string[]) => Promise<unknown>} keys
 * @property {(x: number, y: number) => Promise<unknown>} touchStart
 * @property {() => Promise<unknown>} touchEnd
 * @property {(selector: string) => Promise<Element>} find
 * @property {(element: Element) => Promise<Rect>} rect
 * @property {(element: Element) => Promise<string>} text
 * @property {(element: Element) => Promise<Buffer>} screenshot
 * @property {() => Promise<Buffer>} viewShot the whole view, as PNG
 * @property {(view: View | null) => Promise<boolean>} setView
 * @property {() => Promise<LogEntry[]>} log the browser's log since the last call: console messages, uncaught
 *   errors, and in Chromium the network's own notes
 * @property {() => Promise<void>} quit
 */

/**
 * A session of a W3C driver, with its own commands beside the shared ones.
 * @typedef {Browser & {call: (method: string, path: string, body?: unknown) => Promise<any>,
 *   cdp: (cmd: string, params: unknown) => Promise<any>, toolBar?: {width: number, height: number}}} ClassicBrowser
 */

const ENGINES = ['chromium', 'webkit', 'gecko'];
const CHROMIUM = '/usr/bin/chromium';
const CHROMEDRIVER = '/usr/bin/chromedriver';
const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
// MiniBrowser lives in the engine's own library folder, which names the
// machine's architecture.
const MINIBROWSER_DIR = '/usr/lib';
const MINIBROWSER = /^webkit2?gtk-[\d.]+$/;
// WebGL on the processor, and no network beyond the page's own server.
// chromedriver speaks to Chromium over a pipe: over TCP it would look up
// "localhost", which a bare root without /etc/hosts cannot resolve.
const CHROMIUM_FLAGS = [
  '--headless=new', '--no-sandbox', '--remote-debugging-pipe', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--disable-extensions', '--window-size=1000,750',
];
// The page's 800 by 600 canvas with room around it, in every engine.
const VIEWPORT = {width: 1000, height: 750};
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const DRIVER_START_LIMIT_MS = 30000;
const POLL_MS = 50;
const COMMAND_LIMIT_MS = 120000;

/** @param {number} ms */
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function freePort() {
  return new Promise((done, fail) => {
    const s = net.createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const port = /** @type {import('net').AddressInfo} */ (s.address()).port;
      s.close(() => done(port));
    });
  });
}

/**
 * One WebDriver command; resolves to its value, rejects with its error.
 * @param {number} port @param {string} method @param {string} path @param {unknown} [body]
 * @returns {Promise<any>}
 */
function command(port, method, path, body) {
  return new Promise((done, fail) => {
    const data = body === undefined ? '' : JSON.stringify(body);
    const request = http.request({host: '127.0.0.1', port, method, path, timeout: COMMAND_LIMIT_MS,
                                  headers: {'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data)}},
                                 (response) => {
      /** @type {Buffer[]} */
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => {
        let reply;
        try {
          reply = JSON.parse(Buffer.concat(chunks).toString('utf8'));
        } catch (e) {
          fail(new Error(`${method} ${path}: no JSON in the answer`));
          return;
        }
        if (reply.value && reply.value.error)
          fail(new Error(`${method} ${path}: ${reply.value.error}: ${reply.value.message}`));
        else done(reply.value);
      });
    });
    request.on('timeout', () => request.destroy(new Error(`${method} ${path}: no answer in ${COMMAND_LIMIT_MS} ms`)));
    request.on('error', fail);
    request.end(data);
  });
}

// A page's console messages and uncaught errors, kept in the page for an
// engine whose driver reports none: the page runs this before its own
// scripts (see pagePrelude).
const PAGE_LOG = `(() => {
  const lines = window.testLog = [];
  for (const level of ['error', 'warn', 'info', 'log', 'debug']) {
    const real = console[level];
    console[level] = function() {
      lines.push({level, message: Array.prototype.map.call(arguments, String).join(' ')});
      return real.apply(console, arguments);
    };
  }
  // An error or rejection that the page handles (preventDefault) never
  // reaches a console; whether it did is known once every listener ran.
  const unlessHandled = (e, line) => setTimeout(() => { if (!e.defaultPrevented) lines.push(line); });
  window.addEventListener('error', (e) => unlessHandled(e, {level: 'error',
    message: e.error ? String(e.error) : e.message || 'failed to load ' + (e.target.src || e.target.href)}), true);
  window.addEventListener('unhandledrejection', (e) => unlessHandled(e, {level: 'error',
    message: 'uncaught (in promise) ' + String(e.reason)}));
})();`;
const DRAIN_PAGE_LOG = 'return window.testLog ? window.testLog.splice(0) : [];';

// WebKitWebDriver's mouse releases all say "left button" (measured with
// WebKitGTK 2.50: a middle press, then a mouseup with button 0), which no
// real mouse does. Its mouse and wheel therefore come from the X server
// itself, as a person's would: XTest input through xdotool. The page counts
// the presses, releases and notches it has seen, so that a command ends only
// once the page has them all, as a driver's actions do.
const XDOTOOL = '/usr/bin/xdotool';
const X_BUTTONS = [1, 2, 3];
const X_WHEEL_UP = 4, X_WHEEL_DOWN = 5;
// The wheel distance of one notch in the actions the tests send.
const WHEEL_NOTCH = 100;
const INPUT_LIMIT_MS = 10000;
const CALIBRATION_POINT = [200, 200];
const POINTER_SETTLE_MS = 300;
// A view is taken to have its size once it kept it this long.
const VIEW_SETTLE_MS = 200;
const VIEW_SIZE_ATTEMPTS = 4;
const PAGE_INPUTS = `(() => {
  window.testInputs = 0;
  // Pointer events, which come whether or not the page cancels the mouse
  // events after them (as the map does on its pointerdown).
  for (const type of ['pointerdown', 'pointerup', 'wheel']) window.addEventListener(type, () => ++window.testInputs, true);
})();`;
const WEBKIT_TOUCH_MISSING = "WebKitWebDriver turns pointerType \"touch\" actions into mouse events (measured: " +
  "mousedown and mouseup, no touchstart), and WebKitGTK offers a page touch events only on a touch screen " +
  "('ontouchstart' in window is false), which the private X server cannot have";

/** @param {...(string | number)} args @returns {Promise<void>} */
const xdotool = (...args) => new Promise((done, fail) =>
  execFile(XDOTOOL, args.map(String), (e) => (e ? fail(new Error(`xdotool ${args.join(' ')}: ${e.message}`)) : done())));

// xdotool's wait for a move (--sync) lasts some 15 s when the pointer is
// already there (measured, xdotool 3.20160805): the last place is kept.
/** @type {[number, number] | null} */
let xPointer = null;
/** @param {number} x @param {number} y */
async function xMoveTo(x, y) {
  if (xPointer && xPointer[0] === x && xPointer[1] === y) return;
  await xdotool('mousemove', '--sync', x, y);
  xPointer = [x, y];
}

// The X server's place of the view's top left corner, from where the page
// last sees a pointer that the X server moved onto a point, and the X
// server's pixels to a page pixel. WebKit merges quick moves into one event,
// so the last event, once no more come, is the one at that point.
/** @param {Browser} browser @returns {Promise<{x: number, y: number, scale: number}>} */
async function viewOnScreen(browser) {
  await browser.execute(`window.testPointer = [];
    window.addEventListener('mousemove', (e) => window.testPointer.push([e.clientX, e.clientY]), true);`);
  const [x, y] = CALIBRATION_POINT;
  // The second move is a real one wherever the pointer was.
  for (const d of [1, 0]) await xMoveTo(x + d, y + d);
  const seen = await browser.executeAsync(`
    const [limit, settle, done] = arguments, start = performance.now(), moves = window.testPointer;
    let count = 0, changed = start;
    (function poll() {
      const now = performance.now();
      if (moves.length !== count) [count, changed] = [moves.length, now];
      if (count > 0 && now - changed >= settle) done(moves[count - 1]);
      else if (now - start > limit) done(null);
      else setTimeout(poll, ${POLL_MS});
    })();`, INPUT_LIMIT_MS, POINTER_SETTLE_MS);
  if (!seen) throw new Error('the page saw no pointer moved by the X server');
  const scale = await browser.execute('return devicePixelRatio;');
  return {x: x - seen[0] * scale, y: y - seen[1] * scale, scale};
}

/**
 * W3C action sources, a mouse and a wheel, played on the X server.
 * @param {Browser} browser @param {{x: number, y: number, scale: number}} view @param {Source[]} sources
 */
async function xActions(browser, view, sources) {
  const before = await browser.execute('return window.testInputs;');
  if (typeof before !== 'number') throw new Error('the page does not count its input: it was not served by the test');
  let expected = 0;
  for (const source of sources)
    for (const a of source.actions) {
      if (source.type === 'pointer' && source.parameters && source.parameters.pointerType !== 'mouse')
        throw new Error(WEBKIT_TOUCH_MISSING);
      const [x, y] = [Math.round(view.x + a.x * view.scale), Math.round(view.y + a.y * view.scale)];
      if (a.type === 'pointerMove') {
        await xMoveTo(x, y);
      } else if (a.type === 'pointerDown' || a.type === 'pointerUp') {
        await xdotool(a.type === 'pointerDown' ? 'mousedown' : 'mouseup', X_BUTTONS[a.button]);
        ++expected;
      } else if (a.type === 'scroll') {
        const notches = Math.max(1, Math.round(Math.abs(a.deltaY) / WHEEL_NOTCH));
        await xMoveTo(x, y);
        await xdotool('click', '--repeat', notches, a.deltaY < 0 ? X_WHEEL_UP : X_WHEEL_DOWN);
        expected += notches;
      } else if (a.type === 'pause') {
        await sleep(a.duration || 0);
      } else {
        throw new Error(`no X input for a ${a.type} action`);
      }
    }
  const seen = await browser.executeAsync(`
    const [target, limit, done] = arguments, start = performance.now();
    (function poll() {
      if (window.testInputs >= target) done(true);
      else if (performance.now() - start > limit) done(false);
      else setTimeout(poll, ${POLL_MS});
    })();`, before + expected, INPUT_LIMIT_MS);
  if (!seen) throw new Error(`the page did not see the X server's input within ${INPUT_LIMIT_MS} ms`);
}

function findMiniBrowser() {
  for (const dir of fs.readdirSync(MINIBROWSER_DIR)) {
    if (!fs.statSync(`${MINIBROWSER_DIR}/${dir}`).isDirectory()) continue;
    for (const sub of fs.readdirSync(`${MINIBROWSER_DIR}/${dir}`)) {
      const file = `${MINIBROWSER_DIR}/${dir}/${sub}/MiniBrowser`;
      if (MINIBROWSER.test(sub) && fs.existsSync(file)) return file;
    }
  }
  throw new Error(`no MiniBrowser under ${MINIBROWSER_DIR}/*/webkit2gtk-*/: is webkit2gtk-driver installed?`);
}

/**
 * What differs between the two W3C drivers: how each is started, what its
 * session asks for, and where a page's log comes from.
 * @type {Record<string, {name: string, driver: string, driverArgs: (port: number, profile: string) => string[],
 *   environment?: (profile: string, pixelRatio: number) => Record<string, string | undefined>,
 *   capabilities: (profile: string) => object, prepare: (browser: ClassicBrowser) => Promise<void>,
 *   pageLog?: boolean, prelude?: string, touchMissing?: string}>}
 */
const CLASSIC = {
  chromium: {
    name: 'Chromium',
    driver: CHROMEDRIVER,
    driverArgs: (port, profile) => [`--port=${port}`, `--log-path=${profile}.log`, '--enable-chrome-logs'],
    capabilities: (profile) => ({
      'goog:chromeOptions': {binary: CHROMIUM, args: CHROMIUM_FLAGS.concat([`--user-data-dir=${profile}`])},
      'goog:loggingPrefs': {browser: 'ALL'},
    }),
    async prepare(browser) {
      await browser.cdp('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 1});
      // A view set keeps its scrollbars over the page, as on phones and in
      // the other engines here: beside the page, one leaves the centred
      // canvas at x = 92.5, which Chromium draws from 93, while an element's
      // screenshot at density 2 starts a device pixel early (measured: 81% of
      // the halved picture within 4 of the desktop's, against 94% in place).
      browser.setView = async (view) => {
        await browser.cdp('Emulation.setScrollbarsHidden', {hidden: !!view});
        if (view) await browser.cdp('Emulation.setDeviceMetricsOverride', {width: view.width, height: view.height,
          deviceScaleFactor: view.ratio, mobile: view.mobile});
        else await browser.cdp('Emulation.clearDeviceMetricsOverride', {});
        return true;
      };
    },
  },
  webkit: {
    name: 'WebKitGTK',
    driver: WEBKIT_DRIVER,
    driverArgs: (port) => [`--port=${port}`, '--host=local'],
    environment: webkitEnvironment,
    capabilities: () => ({'webkitgtk:browserOptions': {binary: findMiniBrowser(), args: ['--automation']}}),
    async prepare(browser) {
      await sizeView(browser, VIEWPORT);
      // A view of another density needs a browser started at it.
      browser.setView = async (view) => {
        if (view && view.ratio !== browser.pixelRatio) return false;
        await sizeView(browser, view || VIEWPORT);
        return true;
      };
      // Found on the first page that takes input: a blank one gets no events.
      /** @type {{x: number, y: number, scale: number} | null} */
      let view = null;
      browser.actions = async (sources) => {
        view = view || await viewOnScreen(browser);
        await xActions(browser, view, sources);
      };
      browser.touchStart = browser.touchEnd = () => Promise.reject(new Error(WEBKIT_TOUCH_MISSING));
      // The window's own screenshot of an element shows a WebGL canvas
      // squeezed and shifted (measured); that of the whole view is right.
      // An element's place comes from the page: the driver's own answer for
      // it fails now and then (measured: with no message, on a failure
      // notice, in WebKitGTK 2.50; as "element not interactable", on a canvas
      // that a failed frame had just hidden, in 2.54).
      /** @param {Element} element */
      const place = (element) => browser.execute(`const r = arguments[0].getBoundingClientRect();
          return {x: r.x, y: r.y, width: r.width, height: r.height, scrollX, scrollY, ratio: devicePixelRatio};`,
        {[ELEMENT]: element});
      browser.rect = async (element) => {
        const p = await place(element);
        return {x: p.x + p.scrollX, y: p.y + p.scrollY, width: p.width, height: p.height};
      };
      browser.screenshot = async (element) => {
        const p = await place(element), d = p.ratio;
        return cropPng(await browser.viewShot(), {x: p.x * d, y: p.y * d, width: p.width * d, height: p.height * d});
      };
    },
    pageLog: true,
    prelude: PAGE_LOG + PAGE_INPUTS,
    touchMissing: WEBKIT_TOUCH_MISSING,
  },
};

// The window's tool bar takes some of its height: the window is sized until
// the page's own view is SIZE, starting from the tool bar's size last time.
// The view follows the window a little later, by one or more resizes
// (measured in WebKitGTK 2.54, after a window taller than the screen), so
// each size is read once it has stopped changing.
/** @param {ClassicBrowser} browser @param {{width: number, height: number}} size */
async function sizeView(browser, size) {
  const bar = browser.toolBar || {width: 0, height: 0};
  let window = {width: size.width + bar.width, height: size.height + bar.height};
  for (let attempt = 0; attempt < VIEW_SIZE_ATTEMPTS; ++attempt) {
    await browser.call('POST', '/window/rect', window);
    const inner = await browser.executeAsync(`
      const [settle, limit, done] = arguments, start = performance.now();
      let last = [innerWidth, innerHeight], since = start;
      (function poll() {
        const now = performance.now();
        if (innerWidth !== last[0] || innerHeight !== last[1]) [last, since] = [[innerWidth, innerHeight], now];
        if (now - since >= settle || now - start > limit) done(last);
        else setTimeout(poll, ${POLL_MS});
      })();`, VIEW_SETTLE_MS, INPUT_LIMIT_MS);
    browser.toolBar = {width: window.width - inner[0], height: window.height - inner[1]};
    if (inner[0] === size.width && inner[1] === size.height) return;
    window = {width: size.width + browser.toolBar.width, height: size.height + browser.toolBar.height};
  }
  throw new Error(`the MiniBrowser window would not give the page a view of ${size.width} by ${size.height}`);
}

// MiniBrowser's tool bar is as wide as its buttons and address field, wider
// than a phone: drawn tiny, it lets the window narrow to a phone's width.
// The page's own controls are WebKit's, not GTK's, and keep their look.
const SMALL_TOOL_BAR = '* { font-size: 1px; padding: 0; margin: 0; min-width: 0; min-height: 0; border-width: 0; }\n';

// The environment of a WebKitGTK session: its own GTK settings, and the
// screen's density, which GTK takes in whole numbers only from the start.
/** @param {string} profile @param {number} pixelRatio */
function webkitEnvironment(profile, pixelRatio) {
  const config = `${profile}-config`;
  fs.mkdirSync(`${config}/gtk-3.0`, {recursive: true});
  fs.writeFileSync(`${config}/gtk-3.0/gtk.css`, SMALL_TOOL_BAR);
  return {...process.env, XDG_CONFIG_HOME: config, GDK_SCALE: String(pixelRatio)};
}

/** @param {string} engine @param {string} profile @param {number} pixelRatio @returns {Promise<Browser>} */
async function startClassic(engine, profile, pixelRatio) {
  const setup = CLASSIC[engine];
  const port = await freePort();
  const logFile = fs.openSync(`${profile}.log`, 'w');
  const env = setup.environment ? setup.environment(profile, pixelRatio) : process.env;
  const driver = spawn(setup.driver, setup.driverArgs(port, profile), {stdio: ['ignore', logFile, logFile], env});
  fs.closeSync(logFile);
  const deadline = Date.now() + DRIVER_START_LIMIT_MS;
  for (;;) {
    const ready = await command(port, 'GET', '/status').then((v) => v.ready, () => false);
    if (ready) break;
    if (Date.now() > deadline || driver.exitCode !== null) {
      driver.kill();
      throw new Error(`${setup.driver} did not take commands within ${DRIVER_START_LIMIT_MS} ms`);
    }
    await sleep(POLL_MS);
  }
  let session;
  try {
    session = await command(port, 'POST', '/session', {capabilities: {alwaysMatch: setup.capabilities(profile)}});
  } catch (e) {
    driver.kill();
    throw e;
  }
  const base = `/session/${session.sessionId}`;
  /** @param {string} method @param {string} path @param {unknown} [body] */
  const call = (method, path, body) => command(port, method, base + path, body);
  // The log of pages already left, for an engine whose log lives in the page.
  /** @type {LogEntry[]} */
  const earlierLog = [];
  const drainPage = async () => earlierLog.push(...await call('POST', '/execute/sync',
                                                              {script: DRAIN_PAGE_LOG, args: []}).catch(() => []));
  /** @param {Source[]} sources */
  const actions = (sources) => call('POST', '/actions', {actions: sources});
  /** @type {ClassicBrowser} */
  const browser = {
    engine,
    name: setup.name,
    version: session.capabilities.browserVersion,
    // The driver answered: it runs, so it has its process.
    driverPid: /** @type {number} */ (driver.pid),
    pixelRatio,
    pagePrelude: setup.prelude || '',
    touchMissing: setup.touchMissing || null,
    logsFailedLoads: engine === 'chromium',
    call,
    async navigate(url) {
      if (setup.pageLog) await drainPage();
      await call('POST', '/url', {url});
    },
    title: () => call('GET', '/title'),
    execute: (script, ...args) => call('POST', '/execute/sync', {script, args}),
    executeAsync: (script, ...args) => call('POST', '/execute/async', {script, args}),
    cdp: (cmd, params) => call('POST', '/goog/cdp/execute', {cmd, params}),
    actions,
    // Through the driver in every engine, also in WebKitGTK, whose mouse and
    // wheel come from the X server instead (actions, below).
    keys: (values) => call('POST', '/actions', {actions: [keyboard(values)]}),
    touchStart: (x, y) => actions([finger([moveTo(x, y), press(0)])]),
    touchEnd: () => actions([finger([release(0)])]),
    find: (selector) => call('POST', '/element', {using: 'css selector', value: selector}).then((e) => e[ELEMENT]),
    rect: (element) => call('GET', `/element/${element}/rect`),
    text: (element) => call('GET', `/element/${element}/text`),
    screenshot: (element) => call('GET', `/element/${element}/screenshot`).then((b) => Buffer.from(b, 'base64')),
    viewShot: () => call('GET', '/screenshot').then((b) => Buffer.from(b, 'base64')),
    async log() {
      if (!setup.pageLog) return call('POST', '/se/log', {type: 'browser'});
      await drainPage();
      return earlierLog.splice(0);
    },
    // Each driver's own, set by its preparation.
    setView: () => Promise.reject(new Error(`${setup.name}: no view set up`)),
    async quit() {
      await call('DELETE', '').catch(() => {});
      driver.kill();
    },
  };
  if (engine === 'chromium') {
    // Touches go through the browser's own input pipeline: chromedriver's
    // touch actions lose every touch after a page's first.
    browser.touchStart = (x, y) => browser.cdp('Input.dispatchTouchEvent',
      {type: 'touchStart', touchPoints: [{x: Math.round(x), y: Math.round(y)}]});
    browser.touchEnd = () => browser.cdp('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }
  try {
    await call('POST', '/timeouts', {script: COMMAND_LIMIT_MS});
    await setup.prepare(browser);
  } catch (e) {
    await browser.quit();
    throw e;
  }
  return browser;
}

// Starts ENGINE (one of ENGINES) with a fresh profile in the folder
// `profile`, the driver's and browser's own log beside it in `profile`.log;
// returns the session's commands, the same in every engine. Among them,
// setView({width, height, ratio, mobile}) gives the page a view of that size
// and density (mobile: a phone's), and setView(null) the view it started
// with; it resolves to false in WebKitGTK, which takes a density only at its
// start: PIXELRATIO, there.
/** @param {string} engine @param {string} profile @param {number} [pixelRatio] @returns {Promise<Browser>} */
function startBrowser(engine, profile, pixelRatio = 1) {
  if (engine === 'gecko') return require('./bidi').startFirefox(profile, VIEWPORT);
  if (!(engine in CLASSIC)) throw new Error(`no engine ${engine}; there are ${ENGINES.join(', ')}`);
  return startClassic(engine, profile, pixelRatio);
}

// Input as W3C actions, which WebDriver BiDi takes in the same form: a
// mouse, a finger and a wheel.
/** @param {Action[]} steps @returns {Source} */
const mouse = (steps) => ({type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions: steps});
/** @param {Action[]} steps @returns {Source} */
const finger = (steps) => ({type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'}, actions: steps});
/** @param {number} x @param {number} y @returns {Action} */
const moveTo = (x, y) => ({type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0});
/** @param {number} button @returns {Action} */
const press = (button) => ({type: 'pointerDown', button});
/** @param {number} button @returns {Action} */
const release = (button) => ({type: 'pointerUp', button});
// Each key pressed and let go, one after the other.
/** @param {string[]} values @returns {Source} */
const keyboard = (values) => ({type: 'key', id: 'keyboard',
  actions: values.flatMap((value) => [{type: 'keyDown', value}, {type: 'keyUp', value}])});
/** @param {number} x @param {number} y @param {number} deltaY @returns {Source} */
const wheel = (x, y, deltaY) => ({type: 'wheel', id: 'wheel', actions: [
  {type: 'scroll', x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY, origin: 'viewport', duration: 0}]});

module.exports = {ENGINES, startBrowser, mouse, finger, keyboard, moveTo, press, release, wheel};
