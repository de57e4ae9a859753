// Times the page in headless Chromium and prints its ratios, one line each:
//   web.frames           frames the page drew against the animation frames
//                        the browser offered, over a few seconds
//   web.processor        processor time a second of every browser process
//                        while the page runs, against the desktop program's
//   web.processor.empty  the same for an empty WebGL page that clears its
//                        canvas on every frame: what the browser costs alone
//   web.first-frame      time to the first frame of the page in one file
//                        opened from disk, against an empty WebGL page
//                        opened from disk
//   web.weight           bytes of the page in one file against 200 kB
// and, as notes, the memory the page takes with the shipped pictures and with
// two of the largest the desktop takes (4096 by 4096).
//
// Usage: node web_bench.js SITE_DIR EMPTY_PAGE DESKTOP_CPU_PER_SECOND
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {pathToFileURL} = require('url');
const {startBrowser} = require('../../tests/web/webdriver');
const {uniformBitmap} = require('../../tests/web/pictures');

const [site, emptyPage, desktopCpu, factsFile] = process.argv.slice(2);
// The empty page is sized and coloured as the program's window, from the facts
// the build writes from the program's own header.
const facts = JSON.parse(fs.readFileSync(factsFile, 'utf8'));
const EMPTY_QUERY = `?width=${facts.window.width}&height=${facts.window.height}&clear=${facts.clearRgb.join(',')}`;
const LOAD_LIMIT_MS = 60000;
const POLL_MS = 20;
const WARM_UP_MS = 2000;
const MEASURE_MS = 5000;
const FIRST_FRAME_RUNS = 9;
const WEIGHT_GOAL_BYTES = 200000;
const LARGEST_PICTURE_SIDE = 4096;
const LARGE_PICTURE_RGB = [40, 200, 40];
const MEGABYTE = 1 << 20;
const KILOBYTE = 1024;
const CLOCK_TICKS = 100;  // USER_HZ, the unit of /proc/PID/stat's times
const CONTENT_TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Bytes served, by file, since the last reset. Under large/ the page gets
// the largest pictures.
let served = {};
let largePicture = null;
function serve(request, response) {
  let name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1);
  const large = name.startsWith('large/');
  if (large) name = name.slice('large/'.length);
  const file = name === 'empty.html' ? emptyPage : path.join(site, name);
  if (!/^[\w.]+$/.test(name) || !fs.existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  const body = large && path.extname(name) === '.bmp' ? largePicture : fs.readFileSync(file);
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

// The process and all it started, each with its /proc/PID/stat fields
// after the name.
function processTree(pid) {
  const children = {};
  const fields = {};
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch (e) {
      continue;  // ended meanwhile
    }
    fields[entry] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[entry][1]);
    (children[parent] = children[parent] || []).push(Number(entry));
  }
  const tree = [];
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    if (fields[p]) tree.push({pid: p, fields: fields[p]});
    todo.push(...(children[p] || []));
  }
  return tree;
}

// Processor time so far, in seconds, of the process and all it started.
function treeCpuSeconds(pid) {
  const ticks = processTree(pid).map((p) => Number(p.fields[11]) + Number(p.fields[12]));
  return ticks.reduce((a, b) => a + b, 0) / CLOCK_TICKS;
}

// The highest resident memory so far, in bytes, of the browser's page
// processes and of its GPU process (which holds the textures), each summed.
function peakMemory(pid) {
  const peaks = {renderer: 0, gpu: 0};
  for (const p of processTree(pid)) {
    let cmdline, status;
    try {
      cmdline = fs.readFileSync(`/proc/${p.pid}/cmdline`, 'utf8');
      status = fs.readFileSync(`/proc/${p.pid}/status`, 'utf8');
    } catch (e) {
      continue;
    }
    const kind = /--type=renderer/.test(cmdline) ? 'renderer' : /--type=gpu-process/.test(cmdline) ? 'gpu' : null;
    const peak = /^VmHWM:\s+(\d+) kB/m.exec(status);
    if (kind && peak) peaks[kind] += Number(peak[1]) * KILOBYTE;
  }
  return peaks;
}

// The program's own memory, found as the page compiles it.
function watchProgramMemory() {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function(...args) {
    return instantiate.apply(this, args).then((result) => {
      const memory = Object.values((result.instance || result).exports)
        .find((e) => e instanceof WebAssembly.Memory);
      if (memory) window.programMemory = memory;
      return result;
    });
  };
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const report = (name, ratio, goal) => console.log(`${name.padEnd(34)} ${ratio.toFixed(2).padStart(6)}   goal ${goal}`);

// Loads the page at URL and waits for its first frame; resolves to when it
// came, in milliseconds from the start of the navigation.
async function firstFrameMs(browser, url) {
  await browser.navigate(url);
  const ms = await browser.executeAsync(`
    const [limit, done] = arguments, start = performance.now();
    (function poll() {
      if (window.frameCounts.drawn > 0) done(window.frameCounts.firstDrawnMs);
      else if (performance.now() - start > limit) done(null);
      else setTimeout(poll, ${POLL_MS});
    })();`, LOAD_LIMIT_MS);
  if (ms === null) throw new Error(`${url} drew no frame within ${LOAD_LIMIT_MS} ms`);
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

// Notes the memory the page at URL takes, with WHAT it was given, in a
// browser of its own, so that no other page's peak counts: the program's
// own and the highest of the browser's page and GPU processes.
async function memoryNote(url, what) {
  const profile = fs.mkdtempSync(path.join(site, '..', 'web-bench-profile-'));
  const own = await startBrowser('chromium', profile);
  try {
    await own.cdp('Page.addScriptToEvaluateOnNewDocument',
                  {source: `(${countFrames})(); (${watchProgramMemory})();`});
    await firstFrameMs(own, url);
    await sleep(WARM_UP_MS);
    const program = await own.execute('return window.programMemory ? programMemory.buffer.byteLength : 0;');
    const peaks = peakMemory(own.driverPid);
    const mb = (n) => `${(n / MEGABYTE).toFixed(0)} MB`;
    console.log(`# memory with ${what}: the program ${mb(program)}; at most ${mb(peaks.renderer)} in the ` +
                `page's process and ${mb(peaks.gpu)} in the GPU process`);
  } finally {
    await own.quit();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

async function main() {
  const server = http.createServer(serve);
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(site, '..', 'web-bench-profile-'));
  try {
    browser = await startBrowser('chromium', profile);
    console.log(`# Chromium ${browser.version}`);
    await browser.cdp('Page.addScriptToEvaluateOnNewDocument',
                      {source: `(${countFrames})(); (${watchProgramMemory})();`});
    served = {};
    await firstFrameMs(browser, `${origin}/index.html`);
    const files = Object.entries(served), bytes = files.reduce((sum, [, n]) => sum + n, 0);
    console.log(`# the page's folder: ${bytes} bytes in ${files.length} files (${files.map((f) => f.join(' ')).join(', ')})`);
    const oneFile = path.join(site, 'fogseek.html'), oneFileBytes = fs.statSync(oneFile).size;
    console.log(`# the page in one file: ${oneFileBytes} bytes`);
    await sleep(WARM_UP_MS);
    const before = await frameCounts();
    const pageCpu = await cpuPerSecond();
    const after = await frameCounts();
    const offered = after.offered - before.offered, drawn = after.drawn - before.drawn;
    await firstFrameMs(browser, `${origin}/empty.html${EMPTY_QUERY}`);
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
      pageMs.push(await firstFrameMs(browser, pathToFileURL(oneFile).href));
      emptyMs.push(await firstFrameMs(browser, pathToFileURL(emptyPage).href + EMPTY_QUERY));
    }
    console.log(`# first frame from disk: the page in one file ${median(pageMs).toFixed(0)} ms, ` +
                `an empty WebGL page ${median(emptyMs).toFixed(0)} ms (medians of ${FIRST_FRAME_RUNS})`);

    await memoryNote(`${origin}/index.html`, 'the shipped pictures');
    largePicture = uniformBitmap(LARGEST_PICTURE_SIDE, LARGE_PICTURE_RGB);
    await memoryNote(`${origin}/large/index.html`, `two pictures of ${LARGEST_PICTURE_SIDE} by ${LARGEST_PICTURE_SIDE}`);
    report('web.frames', drawn / offered, '>= 0.95');
    report('web.processor', pageCpu / Number(desktopCpu), '<= 1.0');
    report('web.processor.empty', emptyCpu / Number(desktopCpu), 'none');
    report('web.first-frame', median(pageMs) / median(emptyMs), '<= 1.5');
    report('web.weight', oneFileBytes / WEIGHT_GOAL_BYTES, '<= 1.0');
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
