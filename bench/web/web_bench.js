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
const FIRST_FRAME_RUNS = 9;
const WEIGHT_GOAL_BYTES = 200000;
const LARGEST_PICTURE_SIDE = 4096;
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
const base = (args) => path.basename(args[0]);
const last = (args) => args[args.length - 1];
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

// The counters go into the HTML itself, first in its head, of every page
// measured: served ones and the copies opened from disk alike. Only
// Chromium's driver can add a script to each new page, and a script the
// driver runs after the page has loaded would miss its first frame; the
// page and the empty page both carry the same script, so a ratio stays fair.
// It follows the page's charset, which a browser looks for in the first
// kilobyte only.
const PRELUDE = `<script>(${countFrames})(); (${watchProgramMemory})();</script>`;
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
  let body = large && path.extname(name) === '.bmp' ? largePicture : fs.readFileSync(file);
  served[name] = (served[name] || 0) + body.length;
  if (path.extname(name) === '.html') body = instrument(body);
  response.writeHead(200, {'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream'});
  response.end(body);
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
// processes, of its GPU process (which holds the textures where there is
// one) and of its own: of each kind the largest, since a browser keeps spare
// page processes beside the page's own; null for a kind the browser has no
// process of.
function peakMemory(engine, pid) {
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
    for (const kind of Object.keys(peaks))
      if (PROCESS_KINDS[engine][kind](args)) peaks[kind] = Math.max(peaks[kind] || 0, Number(peak[1]) * KILOBYTE);
  }
  return peaks;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const report = (name, ratio, goal) => console.log(`${name.padEnd(34)} ${ratio.toFixed(2).padStart(6)}   goal ${goal}`);
const megabytes = (n) => `${(n / MEGABYTE).toFixed(0)} MB`;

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
async function cpuPerSecond(browser) {
  const before = treeCpuSeconds(browser.driverPid);
  await sleep(MEASURE_MS);
  return (treeCpuSeconds(browser.driverPid) - before) / (MEASURE_MS / 1000);
}

const frameCounts = (browser) => browser.execute('return Object.assign({}, window.frameCounts);');

// A browser of ENGINE with a fresh profile in WORK, for the span of USE.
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
    await firstFrameMs(browser, `${origin}/empty.html${EMPTY_QUERY}`);
    await browser.execute(`
      const gl = document.getElementById('window').getContext('webgl2');
      (function frame() { gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(frame); })();`);
    await sleep(WARM_UP_MS);
    const emptyCpu = await cpuPerSecond(browser);
    console.log(`# ${engine} page: ${drawn} frames drawn of ${offered} offered in ${MEASURE_MS / 1000} s; ` +
                `${pageCpu.toFixed(2)} processor s/s in all browser processes, ` +
                `${emptyCpu.toFixed(2)} for the empty page, desktop ${Number(desktopCpu).toFixed(2)}`);

    const pageMs = [], emptyMs = [];
    for (let run = 0; run < FIRST_FRAME_RUNS; ++run) {
      pageMs.push(await firstFrameMs(browser, pathToFileURL(pages.oneFile).href));
      emptyMs.push(await firstFrameMs(browser, pathToFileURL(pages.empty).href + EMPTY_QUERY));
    }
    console.log(`# ${engine} first frame from disk: the page in one file ${median(pageMs).toFixed(0)} ms, ` +
                `an empty WebGL page ${median(emptyMs).toFixed(0)} ms (medians of ${FIRST_FRAME_RUNS})`);
    return [['frames', drawn / offered, '>= 0.95'],
            ['processor', pageCpu / Number(desktopCpu), '<= 1.0'],
            ['processor.empty', emptyCpu / Number(desktopCpu), 'none'],
            ['first-frame', median(pageMs) / median(emptyMs), '<= 1.5']];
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
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const failed = [];
  try {
    console.log(`# the page in one file: ${oneFileBytes} bytes`);
    report('web.weight', oneFileBytes / WEIGHT_GOAL_BYTES, '<= 1.0');
    for (const engine of engines) {
      try {
        await measure(engine, work, origin, pages);
      } catch (e) {
        console.error(`web_bench.js: ${engine} could not be measured: ${e.stack}`);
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
