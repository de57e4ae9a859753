// Drives Debian's Firefox ESR through its built-in WebDriver BiDi, a JSON
// protocol over one WebSocket, with the same commands as webdriver.js's W3C
// drivers: no geckodriver. The WebSocket is Debian's node-ws, which every
// Node.js from Debian 12 on can load, where a WebSocket of Node's own needs
// Node 22 or an experimental switch.
'use strict';
const {execFile, spawn} = require('child_process');
const fs = require('fs');
const path = require('path');
// Named through a constant, so that the type checker takes the socket's
// type from Socket below and does not check node-ws's own code.
const WS_MODULE = '/usr/share/nodejs/ws';
/**
 * What is used of node-ws's WebSocket.
 * @typedef {{on: (event: string, listener: (data: Buffer) => void) => void,
 *   once: (event: string, listener: (error?: Error) => void) => void,
 *   send: (text: string) => void, close: () => void}} Socket
 * @type {new (url: string) => Socket}
 */
const WebSocket = require(WS_MODULE);

/**
 * @typedef {import('./webdriver').Browser} Browser
 * @typedef {import('./webdriver').Source} Source
 * @typedef {{selector: string, index: number}} Element
 * @typedef {{send: (method: string, params: object) => Promise<any>, close: () => void}} Bidi
 * @typedef {{method: string, params: any}} BidiEvent
 */

const FIREFOX = '/usr/bin/firefox-esr';
// WebGL 2 needs a real display: headless Firefox has none here, and on a
// display it has it only when told to trust Mesa's software renderer. Touch
// events exist only on a machine with a touch screen, unless switched on.
// The device pixel stays the CSS pixel, as the desktop's screenshots assume.
const PREFERENCES = {
  'webgl.force-enabled': true,
  'dom.w3c_touch_events.enabled': 1,
  'layout.css.devPixelsPerPx': '1.0',
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
};
const LISTENING = /WebDriver BiDi listening on (ws:\/\/[\d.]+:\d+)/;
const START_LIMIT_MS = 60000;
const COMMAND_LIMIT_MS = 120000;
const QUIT_LIMIT_MS = 10000;
// The window is given the keyboard focus as a window manager gives it to a
// window a person clicks: by a click of the X server's pointer on its blank
// page, which is then moved off the window. Without the focus (on a private
// X server there is no window manager to give it), Firefox matches no
// :focus, so no focus ring shows, and it activates no button on Enter or
// Space (measured: the keys reach the button, no click follows).
const XDOTOOL = '/usr/bin/xdotool';
const FOCUS_LIMIT_MS = 10000;
const POLL_MS = 50;

// The page's functions run with their arguments from JSON and answer in
// JSON, so values cross the socket as in the W3C drivers, without BiDi's
// own typed form.
/** @param {string} body */
const syncCall = (body) => `function(json) {
  const value = (function() { ${body} }).apply(this, JSON.parse(json));
  return JSON.stringify(value === undefined ? null : value);
}`;
/** @param {string} body */
const asyncCall = (body) => `function(json) {
  const args = JSON.parse(json);
  return new Promise((done) => { (function() { ${body} }).apply(this, args.concat([done])); })
    .then((value) => JSON.stringify(value === undefined ? null : value));
}`;

/**
 * @param {string} profile @param {{width: number, height: number}} viewport
 * @returns {Promise<{firefox: import('child_process').ChildProcess, url: string}>}
 */
function launch(profile, viewport) {
  fs.mkdirSync(profile, {recursive: true});
  fs.writeFileSync(path.join(profile, 'user.js'), Object.entries(PREFERENCES)
    .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(''));
  const log = fs.createWriteStream(`${profile}.log`);
  const firefox = spawn(FIREFOX, ['--remote-debugging-port=0', '--profile', profile, '--no-remote', '--new-instance',
                                  '--width', String(viewport.width), '--height', String(viewport.height),
                                  'about:blank'],
                        {stdio: ['ignore', 'ignore', 'pipe'], env: {...process.env, MOZ_CRASHREPORTER_DISABLE: '1'}});
  return new Promise((done, fail) => {
    /** @type {string | null} */
    let seen = '';
    const timer = setTimeout(() => {
      firefox.kill();
      fail(new Error(`Firefox did not open WebDriver BiDi within ${START_LIMIT_MS} ms; see ${profile}.log`));
    }, START_LIMIT_MS);
    firefox.stderr.on('data', (chunk) => {
      log.write(chunk);
      if (seen === null) return;
      seen += chunk.toString('utf8');
      const found = LISTENING.exec(seen);
      if (found) {
        seen = null;
        clearTimeout(timer);
        done({firefox, url: found[1]});
      }
    });
    firefox.on('exit', (code) => {
      log.end();
      if (seen === null) return;
      clearTimeout(timer);
      fail(new Error(`Firefox ended (status ${code}) before opening WebDriver BiDi; see ${profile}.log`));
    });
  });
}

/**
 * The socket's commands: each resolves to its result; events go to
 * `onEvent`.
 * @param {string} url @param {(event: BidiEvent) => void} onEvent @returns {Promise<Bidi>}
 */
function connect(url, onEvent) {
  const socket = new WebSocket(`${url}/session`);
  /** @type {Map<number, {method: string, done: (result: any) => void, fail: (error: Error) => void, timer: ReturnType<typeof setTimeout>}>} */
  const pending = new Map();
  let next = 0;
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString('utf8'));
    if (message.type === 'event') {
      onEvent(message);
      return;
    }
    const waiter = pending.get(message.id);
    if (!waiter) return;
    pending.delete(message.id);
    clearTimeout(waiter.timer);
    if (message.type === 'error') waiter.fail(new Error(`${waiter.method}: ${message.error}: ${message.message}`));
    else waiter.done(message.result);
  });
  socket.on('close', () => {
    for (const waiter of pending.values()) {
      clearTimeout(waiter.timer);
      waiter.fail(new Error(`${waiter.method}: the connection closed`));
    }
    pending.clear();
  });
  /** @param {string} method @param {object} params @returns {Promise<any>} */
  const send = (method, params) => new Promise((done, fail) => {
    const id = ++next;
    const timer = setTimeout(() => {
      pending.delete(id);
      fail(new Error(`${method}: no answer in ${COMMAND_LIMIT_MS} ms`));
    }, COMMAND_LIMIT_MS);
    pending.set(id, {method, done, fail, timer});
    socket.send(JSON.stringify({id, method, params}));
  });
  return new Promise((done, fail) => {
    socket.once('open', () => done({send, close: () => socket.close()}));
    socket.once('error', fail);
  });
}

/**
 * One xdotool command; resolves to what it printed.
 * @param {...(string | number)} args @returns {Promise<string>}
 */
const xdotool = (...args) => new Promise((done, fail) =>
  execFile(XDOTOOL, args.map(String), {timeout: FOCUS_LIMIT_MS},
           (e, out) => (e ? fail(new Error(`xdotool ${args.join(' ')}: ${e.message}`)) : done(out.trim()))));

/**
 * Resolves once the page, asked by HASFOCUS, says its window has the focus.
 * @param {import('child_process').ChildProcess} firefox @param {() => Promise<boolean>} hasFocus
 */
async function focusWindow(firefox, hasFocus) {
  const window = (await xdotool('search', '--sync', '--onlyvisible', '--pid', Number(firefox.pid))).split('\n')[0];
  const geometry = /WIDTH=(\d+)\nHEIGHT=(\d+)/.exec(await xdotool('getwindowgeometry', '--shell', window));
  if (!geometry) throw new Error(`xdotool gave no size of the Firefox window ${window}`);
  const [width, height] = geometry.slice(1).map(Number);
  const [screenWidth, screenHeight] = (await xdotool('getdisplaygeometry')).split(' ').map(Number);
  await xdotool('mousemove', '--window', window, '--sync', width >> 1, height >> 1, 'click', 1,
                'mousemove', screenWidth - 1, screenHeight - 1);
  const deadline = Date.now() + FOCUS_LIMIT_MS;
  while (!(await hasFocus())) {
    if (Date.now() > deadline) throw new Error(`the Firefox window took no keyboard focus within ${FOCUS_LIMIT_MS} ms`);
    await new Promise((done) => setTimeout(done, POLL_MS));
  }
}

/**
 * @param {string} profile @param {{width: number, height: number}} viewport @returns {Promise<Browser>}
 */
async function startFirefox(profile, viewport) {
  const {firefox, url} = await launch(profile, viewport);
  /** @type {import('./webdriver').LogEntry[]} */
  const log = [];
  /** @type {Bidi | undefined} */
  let bidi;
  const quit = async () => {
    if (bidi) {
      await bidi.send('browser.close', {}).catch(() => {});
      bidi.close();
    }
    const ended = new Promise((done) => firefox.exitCode !== null ? done(null) : firefox.once('exit', done));
    const limit = new Promise((done) => setTimeout(done, QUIT_LIMIT_MS));
    await Promise.race([ended, limit]);
    if (firefox.exitCode === null) firefox.kill('SIGKILL');
  };
  try {
    const socket = await connect(url, (event) => {
      if (event.method === 'log.entryAdded') log.push({level: event.params.level, message: event.params.text});
    });
    bidi = socket;
    const session = await socket.send('session.new', {capabilities: {}});
    await socket.send('session.subscribe', {events: ['log.entryAdded']});
    const context = (await socket.send('browsingContext.getTree', {})).contexts[0].context;
    await socket.send('browsingContext.setViewport', {context, viewport});
    /** @param {string} declaration @param {unknown[]} args */
    const call = async (declaration, args) => {
      const answer = await socket.send('script.callFunction', {
        functionDeclaration: declaration, arguments: [{type: 'string', value: JSON.stringify(args)}],
        target: {context}, awaitPromise: true, resultOwnership: 'none'});
      if (answer.type === 'exception') throw new Error(`script: ${answer.exceptionDetails.text}`);
      return JSON.parse(answer.result.value);
    };
    /** @param {string} script @param {...unknown} args */
    const execute = (script, ...args) => call(syncCall(script), args);
    await focusWindow(firefox, () => execute('return document.hasFocus();'));
    /** @param {Source[]} sources */
    const actions = (sources) => socket.send('input.performActions', {context, actions: sources});
    // An element is its selector and place among the matches: BiDi's own
    // references would need its typed values.
    /** @param {string} selector @returns {Promise<Element[]>} */
    const findAll = async (selector) => {
      const count = await execute('return document.querySelectorAll(arguments[0]).length;', selector);
      return Array.from({length: count}, (_, index) => ({selector, index}));
    };
    /** @param {Element} element */
    const rect = (element) => execute(`
      const r = document.querySelectorAll(arguments[0])[arguments[1]].getBoundingClientRect();
      return {x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height};`, element.selector, element.index);
    const {finger, keyboard, moveTo, press, release} = require('./webdriver');
    // The tab put in front of the page to hide it.
    /** @type {string | null} */
    let cover = null;
    return {
      engine: 'gecko',
      name: 'Firefox',
      version: session.capabilities.browserVersion,
      // Firefox opened its WebDriver BiDi: it runs, so it has its process.
      driverPid: /** @type {number} */ (firefox.pid),
      pixelRatio: 1,
      pagePrelude: '',
      touchMissing: null,
      logsFailedLoads: false,
      navigate: (address) => socket.send('browsingContext.navigate', {context, url: address, wait: 'complete'}),
      title: () => execute('return document.title;'),
      execute,
      executeAsync: (script, ...args) => call(asyncCall(script), args),
      actions,
      keys: (values) => actions([keyboard(values)]),
      touchStart: (x, y) => actions([finger([moveTo(x, y), press(0)])]),
      touchEnd: () => actions([finger([release(0)])]),
      async find(selector) {
        const all = await findAll(selector);
        if (all.length === 0) throw new Error(`no element matches ${selector}`);
        return all[0];
      },
      rect,
      text: (element) => execute('return document.querySelectorAll(arguments[0])[arguments[1]].innerText;',
                                 element.selector, element.index),
      async screenshot(element) {
        const r = await execute(`
          const r = document.querySelectorAll(arguments[0])[arguments[1]].getBoundingClientRect();
          return {x: r.x, y: r.y, width: r.width, height: r.height};`, element.selector, element.index);
        const shot = await socket.send('browsingContext.captureScreenshot', {context, clip: {type: 'box', ...r}});
        return Buffer.from(shot.data, 'base64');
      },
      async viewShot() {
        return Buffer.from((await socket.send('browsingContext.captureScreenshot', {context})).data, 'base64');
      },
      // Firefox emulates no phone beyond its size and density.
      async setView(view) {
        await socket.send('browsingContext.setViewport', view ?
          {context, viewport: {width: view.width, height: view.height}, devicePixelRatio: view.ratio} :
          {context, viewport, devicePixelRatio: null});
        return true;
      },
      async setHidden(hidden) {
        if (hidden && !cover) {
          cover = (await socket.send('browsingContext.create', {type: 'tab'})).context;
        } else if (!hidden && cover) {
          await socket.send('browsingContext.close', {context: cover});
          cover = null;
          await socket.send('browsingContext.activate', {context});
        }
      },
      log: async () => log.splice(0),
      quit,
    };
  } catch (e) {
    await quit();
    throw e;
  }
}

module.exports = {startFirefox};
