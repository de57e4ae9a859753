// Drives Debian's Chromium through Debian's chromedriver with the W3C
// WebDriver protocol, over plain HTTP from Node.js: the few commands the
// page's tests and benchmark use, and nothing fetched from elsewhere.
'use strict';
const {spawn} = require('child_process');
const http = require('http');
const net = require('net');

const CHROMIUM = '/usr/bin/chromium';
const CHROMEDRIVER = '/usr/bin/chromedriver';
// WebGL on the processor, and no network beyond the page's own server.
// chromedriver speaks to Chromium over a pipe: over TCP it would look up
// "localhost", which a bare root without /etc/hosts cannot resolve.
const CHROMIUM_FLAGS = [
  '--headless=new', '--no-sandbox', '--remote-debugging-pipe', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--disable-extensions', '--window-size=1000,750',
];
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const DRIVER_START_LIMIT_MS = 30000;
const POLL_MS = 50;
const COMMAND_LIMIT_MS = 120000;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function freePort() {
  return new Promise((done, fail) => {
    const s = net.createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const port = s.address().port;
      s.close(() => done(port));
    });
  });
}

// One WebDriver command; resolves to its value, rejects with its error.
function command(port, method, path, body) {
  return new Promise((done, fail) => {
    const data = body === undefined ? '' : JSON.stringify(body);
    const request = http.request({host: '127.0.0.1', port, method, path, timeout: COMMAND_LIMIT_MS,
                                  headers: {'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data)}},
                                 (response) => {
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
        if (reply.value && reply.value.error) fail(new Error(`${method} ${path}: ${reply.value.message}`));
        else done(reply.value);
      });
    });
    request.on('timeout', () => request.destroy(new Error(`${method} ${path}: no answer in ${COMMAND_LIMIT_MS} ms`)));
    request.on('error', fail);
    request.end(data);
  });
}

// Starts chromedriver on a free port and one Chromium session with a fresh
// profile in the folder `profile`, their own log beside it in
// `profile`.log; returns the session's commands.
async function startBrowser(profile) {
  const port = await freePort();
  const driver = spawn(CHROMEDRIVER, [`--port=${port}`, `--log-path=${profile}.log`, '--enable-chrome-logs'],
                       {stdio: 'ignore'});
  const deadline = Date.now() + DRIVER_START_LIMIT_MS;
  for (;;) {
    const ready = await command(port, 'GET', '/status').then((v) => v.ready, () => false);
    if (ready) break;
    if (Date.now() > deadline || driver.exitCode !== null) {
      driver.kill();
      throw new Error(`chromedriver did not take commands within ${DRIVER_START_LIMIT_MS} ms`);
    }
    await sleep(POLL_MS);
  }
  let session;
  try {
    session = await command(port, 'POST', '/session', {capabilities: {alwaysMatch: {
      'goog:chromeOptions': {binary: CHROMIUM, args: CHROMIUM_FLAGS.concat([`--user-data-dir=${profile}`])},
      'goog:loggingPrefs': {browser: 'ALL'},
    }}});
  } catch (e) {
    driver.kill();
    throw e;
  }
  const base = `/session/${session.sessionId}`;
  const call = (method, path, body) => command(port, method, base + path, body);
  const browser = {
    version: session.capabilities.browserVersion,
    driverPid: driver.pid,
    call,
    navigate: (url) => call('POST', '/url', {url}),
    title: () => call('GET', '/title'),
    execute: (script, ...args) => call('POST', '/execute/sync', {script, args}),
    // The script gets its arguments, then a function to call with its result.
    executeAsync: (script, ...args) => call('POST', '/execute/async', {script, args}),
    cdp: (cmd, params) => call('POST', '/goog/cdp/execute', {cmd, params}),
    actions: (actions) => call('POST', '/actions', {actions}),
    // Touches go through the browser's own input pipeline: chromedriver's
    // touch actions lose every touch after a page's first.
    touchStart: (x, y) => call('POST', '/goog/cdp/execute', {cmd: 'Input.dispatchTouchEvent',
      params: {type: 'touchStart', touchPoints: [{x: Math.round(x), y: Math.round(y)}]}}),
    touchEnd: () => call('POST', '/goog/cdp/execute', {cmd: 'Input.dispatchTouchEvent',
      params: {type: 'touchEnd', touchPoints: []}}),
    find: (selector) => call('POST', '/element', {using: 'css selector', value: selector}).then((e) => e[ELEMENT]),
    findAll: (selector) => call('POST', '/elements', {using: 'css selector', value: selector})
      .then((es) => es.map((e) => e[ELEMENT])),
    rect: (element) => call('GET', `/element/${element}/rect`),
    text: (element) => call('GET', `/element/${element}/text`),
    screenshot: (element) => call('GET', `/element/${element}/screenshot`).then((b) => Buffer.from(b, 'base64')),
    // The browser's log since the last call: console messages, uncaught
    // errors and the network's own notes.
    log: () => call('POST', '/se/log', {type: 'browser'}),
    async quit() {
      await call('DELETE', '').catch(() => {});
      driver.kill();
    },
  };
  await browser.call('POST', '/timeouts', {script: COMMAND_LIMIT_MS});
  return browser;
}

// Input as W3C actions: a mouse and a wheel.
const mouse = (steps) => ({type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions: steps});
const moveTo = (x, y) => ({type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0});
const press = (button) => ({type: 'pointerDown', button});
const release = (button) => ({type: 'pointerUp', button});
const wheel = (x, y, deltaY) => ({type: 'wheel', id: 'wheel', actions: [
  {type: 'scroll', x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY, origin: 'viewport', duration: 0}]});

module.exports = {startBrowser, mouse, moveTo, press, release, wheel};
