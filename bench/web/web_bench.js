// Times the page in headless Chromium and prints its ratios, one line each:
//   web.frames           frames the page drew against the animation frames
//                        the browser offered, over a few seconds
//   web.processor        processor time a second of every browser process
//                        while the page runs, against the desktop program's
//   web.processor.empty  the same for an empty WebGL page that clears its
//                        canvas on every frame: what the browser costs alone
//   web.first-frame      time to the first frame against an empty WebGL page
//   web.weight           bytes of every file the page loads against 500 kB
//
// Usage: node web_bench.js SITE_DIR EMPTY_PAGE DESKTOP_CPU_PER_SECOND
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {startBrowser} = require('../../tests/web/webdriver');

const [site, emptyPage, desktopCpu] = process.argv.slice(2);
const LOAD_LIMIT_MS = 60000;
const POLL_MS = 20;
const WARM_UP_MS = 2000;
const MEASURE_MS = 5000;
const FIRST_FRAME_RUNS = 9;
const WEIGHT_GOAL_BYTES = 500000;
const CLOCK_TICKS = 100;  // USER_HZ, the unit of /proc/PID/stat's times
const CONTENT_TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Bytes served, by file, since the last reset.
let served = {};
function serve(request, response) {
  const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1);
  const file = name === 'empty.html' ? emptyPage : path.join(site, name);
  if (!/^[\w.]+$/.test(name) || !fs.existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  const body = fs.readFileSync(file);
  served[name] = (served[name] || 0) + body.length;
  response.writeHead(200, {'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream'});
  response.end(body);
}

// Counts, from the first script on, the frames the browser offers and the
// frames drawn: each of the page's frames starts with one clear.
function countFrames() {
  window.frameCounts = {offered: 0, drawn: 0, firstDrawnMs: 0};
  const tick = () => { ++window.frameCounts.offered; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  const clear = WebGL2RenderingContext.prototype.clear;
  WebGL2RenderingContext.prototype.clear = function(mask) {
    if (++window.frameCounts.drawn === 1) window.frameCounts.firstDrawnMs = performance.now();
    return clear.call(this, mask);
  };
}

// Processor time so far, in seconds, of the process and all it started.
function treeCpuSeconds(pid) {
  const children = {};
  const ticks = {};
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch (e) {
      continue;  // ended meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    (children[parent] = children[parent] || []).push(Number(entry));
    ticks[entry] = Number(fields[11]) + Number(fields[12]);
  }
  let total = 0;
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    total += ticks[p] || 0;
    todo.push(...(children[p] || []));
  }
  return total / CLOCK_TICKS;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const report = (name, ratio, goal) => console.log(`${name.padEnd(34)} ${ratio.toFixed(2).padStart(6)}   goal ${goal}`);

// Loads PAGE and waits for its first frame; resolves to when it came, in
// milliseconds from the start of the navigation.
async function firstFrameMs(browser, origin, page) {
  await browser.navigate(`${origin}/${page}`);
  const ms = await browser.executeAsync(`
    const [limit, done] = arguments, start = performance.now();
    (function poll() {
      if (window.frameCounts.drawn > 0) done(window.frameCounts.firstDrawnMs);
      else if (performance.now() - start > limit) done(null);
      else setTimeout(poll, ${POLL_MS});
    })();`, LOAD_LIMIT_MS);
  if (ms === null) throw new Error(`${page} drew no frame within ${LOAD_LIMIT_MS} ms`);
  return ms;
}

// Processor seconds a second that the browser's processes take, over MEASURE_MS.
async function cpuPerSecond() {
  const before = treeCpuSeconds(browser.driverPid);
  await sleep(MEASURE_MS);
  return (treeCpuSeconds(browser.driverPid) - before) / (MEASURE_MS / 1000);
}

const frameCounts = () => browser.execute('return Object.assign({}, window.frameCounts);');
let browser;

async function main() {
  const server = http.createServer(serve);
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(site, '..', 'web-bench-profile-'));
  try {
    browser = await startBrowser('chromium', profile);
    console.log(`# Chromium ${browser.version}`);
    await browser.cdp('Page.addScriptToEvaluateOnNewDocument', {source: `(${countFrames})();`});
    served = {};
    await firstFrameMs(browser, origin, 'index.html');
    const files = Object.entries(served), bytes = files.reduce((sum, [, n]) => sum + n, 0);
    console.log(`# page weight: ${bytes} bytes in ${files.length} files (${files.map((f) => f.join(' ')).join(', ')})`);
    await sleep(WARM_UP_MS);
    const before = await frameCounts();
    const pageCpu = await cpuPerSecond();
    const after = await frameCounts();
    const offered = after.offered - before.offered, drawn = after.drawn - before.drawn;
    await firstFrameMs(browser, origin, 'empty.html');
    await browser.execute(`
      const gl = document.getElementById('window').getContext('webgl2');
      (function frame() { gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(frame); })();`);
    await sleep(WARM_UP_MS);
    const emptyCpu = await cpuPerSecond();
    console.log(`# page: ${drawn} frames drawn of ${offered} offered in ${MEASURE_MS / 1000} s; ` +
                `${pageCpu.toFixed(2)} processor s/s in all browser processes, ` +
                `${emptyCpu.toFixed(2)} for the empty page, desktop ${Number(desktopCpu).toFixed(2)}`);

    const pageMs = [], emptyMs = [];
    for (let run = 0; run < FIRST_FRAME_RUNS; ++run) {
      pageMs.push(await firstFrameMs(browser, origin, 'index.html'));
      emptyMs.push(await firstFrameMs(browser, origin, 'empty.html'));
    }
    console.log(`# first frame: page ${median(pageMs).toFixed(0)} ms, empty WebGL page ` +
                `${median(emptyMs).toFixed(0)} ms (medians of ${FIRST_FRAME_RUNS})`);
    report('web.frames', drawn / offered, '>= 0.95');
    report('web.processor', pageCpu / Number(desktopCpu), '<= 1.0');
    report('web.processor.empty', emptyCpu / Number(desktopCpu), 'none');
    report('web.first-frame', median(pageMs) / median(emptyMs), '<= 1.5');
    report('web.weight', bytes / WEIGHT_GOAL_BYTES, '<= 1.0');
  } finally {
    if (browser) await browser.quit();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e.stack);
  process.exitCode = 1;
});
