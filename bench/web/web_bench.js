// Times the page in each browser engine it is tested in (Chromium,
// WebKitGTK, Firefox) and prints its ratios, one line each, ENGINE being
// chromium, webkit or gecko:
//   web.ENGINE.frames           frames the page drew against the animation
//                               frames the browser offered, over a few seconds
//   web.ENGINE.processor        processor time a second of every browser
//                               process while the page runs, against the
//                               desktop program's
//   web.ENGINE.processor.empty  the same for an empty WebGL page that clears
//                               its canvas on every frame: what the browser
//                               costs alone
//   web.ENGINE.processor.out-of-view  processor time a second with the
//                               page's canvas scrolled out of the view,
//                               against in view: what drawing for nobody
//                               would cost
//   web.ENGINE.first-frame      time to the first frame of the page in one
//                               file opened from disk, against an empty WebGL
//                               page opened from disk
//   web.weight                  bytes of the page in one file against 200 kB,
//                               once: the same file goes to every engine
// and, as notes, the browser's name and version, the raw figures, and the
// memory the page takes with the shipped pictures and with two of the
// largest the desktop takes (4096 by 4096). Processor time counts the
// browser's processes only: WebKitGTK and Firefox show their frames through
// the private X server, as the desktop program does, whose time counts on
// neither side.
//
// Usage: node web_bench.js SITE_DIR EMPTY_PAGE DESKTOP_CPU_PER_SECOND FACTS_JSON [ENGINE...]
//   (all three engines, in turn, when none is named)
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {pathToFileURL} = require('url');
const {ENGINES, startBrowser} = require('../../tests/web/webdriver');
const {uniformBitmap} = require('../../tests/web/pictures');

/**
 * A browser under the driver's commands (tests/web/webdriver.js), and what a
 * page measured counts in itself (PRELUDE).
 * @typedef {Awaited<ReturnType<typeof startBrowser>>} Browser
 * @typedef {{offered: number, drawn: number, firstDrawnMs: number, stopped?: boolean}} FrameCounts
 * @typedef {Window & {frameCounts: FrameCounts, programMemory?: WebAssembly.Memory}} MeasuredPage
 * @typedef {'page' | 'gpu' | 'main'} ProcessKind
 */

const [site, emptyPage, desktopCpu, factsFile, ...chosen] = process.argv.slice(2);
const engines = chosen.length ? chosen : ENGINES;
for (const engine of engines) {
  if (!ENGINES.includes(engine)) {
    console.error(`web_bench.js: no engine ${engine}; there are ${ENGINES.join(', ')}`);
    process.exit(2);
  }
}
// The empty page is sized and coloured as the program's window, from the facts
// the build writes from the program's own header.
const facts = JSON.parse(fs.readFileSync(factsFile, 'utf8'));
const EMPTY_QUERY = `?width=${facts.window.width}&height=${facts.window.height}&clear=${facts.clearRgb.join(',')}`;
const LOAD_LIMIT_MS = 60000;
const POLL_MS = 20;
const WARM_UP_MS = 2000;
const MEASURE_MS = 5000;
// Once the canvas has left the view, WebKitGTK works for some seconds more
// (measured: a second of processor time spread over the 5 s after the
// scroll, then 0.03 s a second), so the page's steady cost is measured after this.
const OUT_OF_VIEW_SETTLE_MS = 7000;
const FIRST_FRAME_RUNS = 9;
const WEIGHT_GOAL_BYTES = 200000;
const LARGEST_PICTURE_SIDE = 4096;
/** @type {[number, number, number]} */
const LARGE_PICTURE_RGB = [40, 200, 40];
const MEGABYTE = 1 << 20;
const KILOBYTE = 1024;
const CLOCK_TICKS = 100;  // USER_HZ, the unit of /proc/PID/stat's times
const CONTENT_TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Which of a browser's processes hold its pages, which stands in for a GPU,
// and which is the browser's own, from each process's arguments (measured
// on Debian 12: Chromium 156, WebKitGTK 2.50, Firefox ESR 153). Firefox
// names a content process's kind in its last argument; here it starts no
// GPU process, and WebKitGTK none either, so their WebGL runs elsewhere:
// in Firefox's own process, in WebKit's page process.
/** @param {string[]} args */
const base = (args) => path.basename(args[0]);
/** @param {string[]} args */
const last = (args) => args[args.length - 1];
/** @type {Record<string, Record<ProcessKind, function(string[]): boolean>>} */
const PROCESS_KINDS = {
  chromium: {page: (args) => args.includes('--type=renderer'),
             gpu: (args) => args.includes('--type=gpu-process'),
             main: (args) => base(args) === 'chromium' && !args.some((a) => a.startsWith('--type='))},
  webkit: {page: (args) => base(args) === 'WebKitWebProcess',
           gpu: (args) => base(args) === 'WebKitGPUProcess',
           main: (args) => base(args) === 'MiniBrowser'},
  gecko: {page: (args) => args.includes('-contentproc') && last(args) === 'tab',
          gpu: (args) => args.includes('-contentproc') && last(args) === 'gpu',
          main: (args) => base(args) === 'firefox-esr' && !args.includes('-contentproc') && last(args) !== 'forkserver'},
};

// Counts, from the first script on, the frames the browser offers and the
// frames drawn: each of the page's frames starts with one clear. Offers are
// counted by asking for every frame, which keeps the browser making them:
// the count stops, once stopped is set, for a page that should ask for none.
function countFrames() {
  const page = /** @type {MeasuredPage} */ (/** @type {unknown} */ (window));
  page.frameCounts = {offered: 0, drawn: 0, firstDrawnMs: 0};
  const tick = () => {
    if (page.frameCounts.stopped) return;
    ++page.frameCounts.offered;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const clear = WebGL2RenderingContext.prototype.clear;
  /** @this {WebGL2RenderingContext} @param {number} mask */
  WebGL2RenderingContext.prototype.clear = function(mask) {
    if (++page.frameCounts.drawn === 1) page.frameCounts.firstDrawnMs = performance.now();
    return clear.call(this, mask);
  };
}

// The program's own memory, found as the page compiles it.
function watchProgramMemory() {
  const page = /** @type {MeasuredPage} */ (/** @type {unknown} */ (window));
  const instantiate = WebAssembly.instantiate;
  // Either of its forms: from bytes, to a module and an instance, or from a
  // module, to an instance.
  /** @param {[BufferSource, WebAssembly.Imports?]} args @returns {Promise<any>} */
  const watched = (...args) => instantiate.apply(WebAssembly, args).then((/** @type {any} */ result) => {
    const memory = Object.values((result.instance || result).exports).find((e) => e instanceof WebAssembly.Memory);
    if (memory) page.programMemory = /** @type {WebAssembly.Memory} */ (memory);
    return result;
  });
  WebAssembly.instantiate = /** @type {typeof WebAssembly.instantiate} */ (watched);
}

// The counters go into the HTML itself, first in its head, of every page
// measured: served ones and the copies opened from disk alike. Only
// Chromium's driver can add a script to each new page, and a script the
// driver runs after the page has loaded would miss its first frame; the
// page and the empty page both carry the same script, so a ratio stays fair.
// It follows the page's charset, which a browser looks for in the first
// kilobyte only.
const PRELUDE = `<script>(${countFrames})(); (${watchProgramMemory})();</script>`;
/** @param {Buffer} html @returns {Buffer} */
function instrument(html) {
  const text = html.toString('utf8');
  const head = /<head(\s[^>]*)?>/i.exec(text);
  if (!head) throw new Error('a page without a <head>');
  const charset = /<meta\s+charset[^>]*>/i.exec(text.slice(head.index));
  const at = head.index + (charset ? charset.index + charset[0].length : head[0].length);
  return Buffer.from(text.slice(0, at) + PRELUDE + text.slice(at));
}

// Bytes served, by file, since the last reset. Under large/ the page gets
// the largest pictures.
/** @type {Record<string, number>} */
let served = {};
/** @type {?Buffer} */
let largePicture = null;
/** @param {import('http').IncomingMessage} request @param {import('http').ServerResponse} response */
function serve(request, response) {
  let name = new URL(request.url || '/', 'http://127.0.0.1').pathname.slice(1);
  const large = name.startsWith('large/');
  if (large) name = name.slice('large/'.length);
  const file = name === 'empty.html' ? emptyPage : path.join(site, name);
  if (!/^[\w.]+$/.test(name) || !fs.existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  let body = large && largePicture && path.extname(name) === '.bmp' ? largePicture : fs.readFileSync(file);
  served[name] = (served[name] || 0) + body.length;
  if (path.extname(name) === '.html') body = instrument(body);
  const type = /** @type {Record<string, string>} */ (CONTENT_TYPES)[path.extname(file)];
  response.writeHead(200, {'Content-Type': type || 'application/octet-stream'});
  response.end(body);
}

// The process and all it started, each with its /proc/PID/stat fields
// after the name.
/** @param {number} pid @returns {{pid: number, fields: string[]}[]} */
function processTree(pid) {
  /** @type {Record<number, number[]>} */
  const children = {};
  /** @type {Record<number, string[]>} */
  const fields = {};
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch (e) {
      continue;  // ended meanwhile
    }
    const id = Number(entry);
    fields[id] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[id][1]);
    (children[parent] = children[parent] || []).push(id);
  }
  const tree = [];
  const todo = [pid];
  for (let p = todo.pop(); p !== undefined; p = todo.pop()) {
    if (fields[p]) tree.push({pid: p, fields: fields[p]});
    todo.push(...(children[p] || []));
  }
  return tree;
}

// Processor time so far, in seconds, of the process and all it started.
/** @param {number} pid */
function treeCpuSeconds(pid) {
  const ticks = processTree(pid).map((p) => Number(p.fields[11]) + Number(p.fields[12]));
  return ticks.reduce((a, b) => a + b, 0) / CLOCK_TICKS;
}

// The highest resident memory so far, in bytes, of the browser's page
// processes, of its GPU process (which holds the textures where there is
// one) and of its own: of each kind the largest, since a browser keeps spare
// page processes beside the page's own; null for a kind the browser has no
// process of.
/** @param {string} engine @param {number} pid */
function peakMemory(engine, pid) {
  /** @type {Record<ProcessKind, ?number>} */
  const peaks = {page: null, gpu: null, main: null};
  for (const p of processTree(pid)) {
    let args, status;
    try {
      // Chromium and Firefox write their page processes' arguments over
      // their own, as one line with spaces.
      args = fs.readFileSync(`/proc/${p.pid}/cmdline`, 'utf8').split(/[\0 ]/).filter((a) => a !== '');
      status = fs.readFileSync(`/proc/${p.pid}/status`, 'utf8');
    } catch (e) {
      continue;
    }
    const peak = /^VmHWM:\s+(\d+) kB/m.exec(status);
    if (!peak || args.length === 0) continue;
    for (const kind of /** @type {ProcessKind[]} */ (Object.keys(peaks)))
      if (PROCESS_KINDS[engine][kind](args)) peaks[kind] = Math.max(peaks[kind] || 0, Number(peak[1]) * KILOBYTE);
  }
  return peaks;
}

/** @param {number} ms */
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
/** @param {number[]} xs */
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
/** @param {string} name @param {number} ratio @param {string} goal */
const report = (name, ratio, goal) => console.log(`${name.padEnd(34)} ${ratio.toFixed(2).padStart(6)}   goal ${goal}`);
/** @param {number} n */
const megabytes = (n) => `${(n / MEGABYTE).toFixed(0)} MB`;

// Loads the page at URL and waits for its first frame; resolves to when it
// came, in milliseconds from the start of the navigation.
/** @param {Browser} browser @param {string} url @returns {Promise<number>} */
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
/** @param {Browser} browser */
async function cpuPerSecond(browser) {
  const before = treeCpuSeconds(browser.driverPid);
  await sleep(MEASURE_MS);
  return (treeCpuSeconds(browser.driverPid) - before) / (MEASURE_MS / 1000);
}

/** @param {Browser} browser @returns {Promise<FrameCounts>} */
const frameCounts = (browser) => browser.execute('return Object.assign({}, window.frameCounts);');

// A browser of ENGINE with a fresh profile in WORK, for the span of USE.
/**
 * @template T
 * @param {string} engine @param {string} work @param {function(Browser): Promise<T>} use @returns {Promise<T>}
 */
async function withBrowser(engine, work, use) {
  const profile = fs.mkdtempSync(path.join(work, `${engine}-`));
  const browser = await startBrowser(engine, profile);
  try {
    return await use(browser);
  } finally {
    await browser.quit();
  }
}

// Notes the memory the page at URL takes, with WHAT it was given, in a
// browser of its own, so that no other page's peak counts: the program's
// own and the highest of the browser's page, GPU and own processes.
/** @param {string} engine @param {string} work @param {string} url @param {string} what */
async function memoryNote(engine, work, url, what) {
  await withBrowser(engine, work, async (browser) => {
    await firstFrameMs(browser, url);
    await sleep(WARM_UP_MS);
    const program = await browser.execute('return window.programMemory ? programMemory.buffer.byteLength : 0;');
    const peaks = peakMemory(engine, browser.driverPid);
    const gpu = peaks.gpu === null ? 'no GPU process' : `${megabytes(peaks.gpu)} in the GPU process`;
    console.log(`# ${engine} memory with ${what}: the program ${megabytes(program)}; at most ` +
                `${megabytes(peaks.page || 0)} in the page's process, ${gpu}, ` +
                `${megabytes(peaks.main || 0)} in the browser's own`);
  });
}

// Every figure of one engine, its ratios last. PAGES holds the instrumented
// copies of the one file and the empty page, opened from disk.
/**
 * @param {string} engine @param {string} work @param {string} origin
 * @param {{oneFile: string, empty: string}} pages
 */
async function measure(engine, work, origin, pages) {
  const started = Date.now();
  const ratios = await withBrowser(engine, work, async (browser) => {
    console.log(`# ${engine}: ${browser.name} ${browser.version}`);
    served = {};
    await firstFrameMs(browser, `${origin}/index.html`);
    const files = Object.entries(served), bytes = files.reduce((sum, [, n]) => sum + n, 0);
    console.log(`# ${engine} fetched the page's folder: ${bytes} bytes in ${files.length} files ` +
                `(${files.map((f) => f.join(' ')).join(', ')})`);
    await sleep(WARM_UP_MS);
    const before = await frameCounts(browser);
    const pageCpu = await cpuPerSecond(browser);
    const after = await frameCounts(browser);
    const offered = after.offered - before.offered, drawn = after.drawn - before.drawn;
    const scrolledAway = await browser.execute(`frameCounts.stopped = true;
      scrollTo(0, document.documentElement.scrollHeight);
      const r = document.getElementById('window').getBoundingClientRect();
      return r.bottom <= 0 || r.top >= innerHeight;`);
    if (!scrolledAway) throw new Error("the page is too short in this view to scroll its canvas out of it");
    await sleep(OUT_OF_VIEW_SETTLE_MS);
    const beforeOut = await frameCounts(browser);
    const outCpu = await cpuPerSecond(browser);
    const drawnOut = (await frameCounts(browser)).drawn - beforeOut.drawn;
    await firstFrameMs(browser, `${origin}/empty.html${EMPTY_QUERY}`);
    await browser.execute(`
      const gl = document.getElementById('window').getContext('webgl2');
      (function frame() { gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(frame); })();`);
    await sleep(WARM_UP_MS);
    const emptyCpu = await cpuPerSecond(browser);
    console.log(`# ${engine} page: ${drawn} frames drawn of ${offered} offered in ${MEASURE_MS / 1000} s; ` +
                `${pageCpu.toFixed(2)} processor s/s in all browser processes, ` +
                `${emptyCpu.toFixed(2)} for the empty page, desktop ${Number(desktopCpu).toFixed(2)}`);
    console.log(`# ${engine} page with its canvas scrolled out of the view: ${drawnOut} frames drawn in ` +
                `${MEASURE_MS / 1000} s; ${outCpu.toFixed(2)} processor s/s in all browser processes`);

    const pageMs = [], emptyMs = [];
    for (let run = 0; run < FIRST_FRAME_RUNS; ++run) {
      pageMs.push(await firstFrameMs(browser, pathToFileURL(pages.oneFile).href));
      emptyMs.push(await firstFrameMs(browser, pathToFileURL(pages.empty).href + EMPTY_QUERY));
    }
    console.log(`# ${engine} first frame from disk: the page in one file ${median(pageMs).toFixed(0)} ms, ` +
                `an empty WebGL page ${median(emptyMs).toFixed(0)} ms (medians of ${FIRST_FRAME_RUNS})`);
    return /** @type {[string, number, string][]} */ ([['frames', drawn / offered, '>= 0.95'],
            ['processor', pageCpu / Number(desktopCpu), '<= 1.0'],
            ['processor.empty', emptyCpu / Number(desktopCpu), 'none'],
            ['processor.out-of-view', outCpu / pageCpu, '<= 0.25'],
            ['first-frame', median(pageMs) / median(emptyMs), '<= 1.5']]);
  });
  await memoryNote(engine, work, `${origin}/index.html`, 'the shipped pictures');
  await memoryNote(engine, work, `${origin}/large/index.html`,
                   `two pictures of ${LARGEST_PICTURE_SIDE} by ${LARGEST_PICTURE_SIDE}`);
  console.log(`# ${engine} measured in ${Math.round((Date.now() - started) / 1000)} s`);
  for (const [name, ratio, goal] of ratios) report(`web.${engine}.${name}`, ratio, goal);
}

async function main() {
  const oneFile = path.join(site, 'fogseek.html');
  const oneFileBytes = fs.statSync(oneFile).size;
  largePicture = uniformBitmap(LARGEST_PICTURE_SIDE, LARGE_PICTURE_RGB);
  // Profiles, the browsers' logs and the copies opened from disk; kept
  // when an engine fails, for its logs.
  const work = fs.mkdtempSync(path.join(site, '..', 'web-bench-'));
  const pages = {oneFile: path.join(work, 'fogseek.html'), empty: path.join(work, 'empty.html')};
  fs.writeFileSync(pages.oneFile, instrument(fs.readFileSync(oneFile)));
  fs.writeFileSync(pages.empty, instrument(fs.readFileSync(emptyPage)));
  const server = http.createServer(serve);
  /** @type {number} */
  const port = await new Promise((done) => server.listen(0, '127.0.0.1', () => {
    const address = server.address();
    done(address && typeof address === 'object' ? address.port : 0);
  }));
  const origin = `http://127.0.0.1:${port}`;
  const failed = [];
  try {
    console.log(`# the page in one file: ${oneFileBytes} bytes`);
    report('web.weight', oneFileBytes / WEIGHT_GOAL_BYTES, '<= 1.0');
    for (const engine of engines) {
      try {
        await measure(engine, work, origin, pages);
      } catch (e) {
        console.error(`web_bench.js: ${engine} could not be measured: ${e instanceof Error ? e.stack : e}`);
        failed.push(engine);
      }
    }
  } finally {
    server.close();
  }
  if (failed.length) {
    console.error(`web_bench.js: failed in ${failed.join(', ')}; the browsers' logs are in ${work}`);
    process.exitCode = 1;
  } else {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e.stack);
  process.exitCode = 1;
});
