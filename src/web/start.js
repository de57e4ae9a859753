// The page's start-up: makes sure the browser offers WebGL 2, gathers the
// program's code and its two pictures, starts the program on the canvas as
// fogseek.program, and keeps whatever the program prints off the console.
// The files come from the page's own folder, or from inside the page when it
// is the one-file download (inline_page.js puts them there, packed with
// gzip, which keeps that one file small). A page that
// cannot start, or a program that stops, says why in place of the canvas,
// and nothing reaches the console uncaught. Runs after fogseek.js, which
// defines startFogseek, and before page.js, which subscribes to the GLUT
// layer that starting the program makes.
'use strict';

(() => {
  const fogseek = window.fogseek;
  const PICTURES = ['ground.bmp', 'box.bmp'];
  const CODE = 'fogseek.wasm';
  // The program's window is this canvas with these attributes: single-sampled
  // as the desktop's, and opaque, so that the page behind never shows through.
  const CONTEXT_ATTRIBUTES = {antialias: false, alpha: false, depth: true};

  const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('window'));
  const failure = /** @type {HTMLElement} */ (document.getElementById('failure'));
  fogseek.started = false;

  // Puts TITLE and the paragraphs TEXTS in place of the canvas and whatever
  // stands over it. Only the first failure is told: it is the cause.
  /** @param {string} title @param {string[]} texts */
  function showFailure(title, texts) {
    if (document.body.classList.contains('failed')) return;
    document.body.classList.add('failed');
    const heading = document.createElement('h1');
    heading.textContent = title;
    failure.appendChild(heading);
    for (const text of texts) {
      const p = document.createElement('p');
      p.textContent = text;
      failure.appendChild(p);
    }
    failure.hidden = false;
  }

  /** @param {unknown} error */
  function reasonOf(error) {
    if (error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError)
      return `the program's code could not be compiled: ${error.message}`;
    if (error instanceof Error && error.message) return error.message;
    return String(error);
  }

  /** @param {unknown} error */
  function fail(error) {
    if (fogseek.started) {
      showFailure('This page stopped', [`Reason: ${reasonOf(error)}`, 'Reload the page to start it again.']);
    } else {
      showFailure('This page could not start',
                  [`Reason: ${reasonOf(error)}`, 'Reloading the page may help; if it does not, try another browser.']);
    }
  }

  // Whatever the program or the page throws later, in a frame, a timer or an
  // input handler, is said on the page instead of in the console.
  window.addEventListener('error', (e) => {
    e.preventDefault();
    fail(e.error || e.message);
  });
  window.addEventListener('unhandledrejection', (e) => {
    e.preventDefault();
    fail(e.reason);
  });

  // The bytes of a file that the one-file page carries inside itself,
  // unpacked by the browser's own gzip stream, or null when it carries none.
  /** @param {string} name @returns {Promise<ArrayBuffer | null>} */
  function carried(name) {
    const block = document.querySelector(`script[type="application/octet-stream"][data-file="${name}"]`);
    if (!block) return Promise.resolve(null);
    if (typeof DecompressionStream !== 'function')
      return Promise.reject(new Error('this browser cannot unpack the files this page carries inside itself ' +
        '(it has no DecompressionStream); a browser from 2023 or later can, or open the page from a web host.'));
    const text = atob(block.textContent || ''), bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  }

  // A file of the page's folder; a page opened from disk may not fetch it.
  /** @param {string} name */
  function fetchFile(name) {
    return fetch(name).catch(() => {
      throw new Error(location.protocol === 'file:'
        ? `${name} could not be read: this browser lets no page opened from disk read the files beside it. ` +
          'Open fogseek.html, the page in one file, instead, or put this folder on a web host.'
        : `${name} could not be fetched.`);
    });
  }

  // A picture that cannot be had is left out: the program then draws that
  // texture plain, as it does with a missing file on the desktop.
  /** @param {string} name @returns {Promise<ArrayBuffer | null>} */
  function picture(name) {
    return carried(name).then((bytes) => bytes || fetch(name)
      // The body is read even from a refusal, so that no request is left open.
      .then((r) => r.arrayBuffer().then((b) => (r.ok ? b : null)))
      .catch(() => null));
  }

  // The program's code, compiled from its bytes whatever type the host says it is.
  /** @returns {Promise<ArrayBuffer>} */
  function code() {
    return carried(CODE).then((bytes) => bytes || fetchFile(CODE).then((r) => {
      if (!r.ok) throw new Error(`${CODE} could not be fetched: the host answered ${r.status}.`);
      return r.arrayBuffer();
    }));
  }

  function start() {
    // Both are asked for at once, while the context is made.
    const bytes = code(), pictures = Promise.all(PICTURES.map(picture));
    // The rest of the module the program makes of these.
    const program = /** @type {FogseekProgram} */ ({
      canvas,
      titleBar: document.getElementById('window-title'),
      webglContextAttributes: CONTEXT_ATTRIBUTES,
      messages: /** @type {string[]} */ ([]),
      print: (/** @type {string} */ text) => { program.messages.push(text); },
      printErr: (/** @type {string} */ text) => { program.messages.push(text); },
      // The program's world clock (page_clock.cpp) reads the page's clock.
      clockSeconds: () => fogseek.clock.seconds(),
      instantiateWasm(imports, receive) {
        bytes.then((b) => WebAssembly.instantiate(b, imports))
          .then((result) => receive(result.instance, result.module))
          .catch(fail);
        return {};
      },
      preRun: [() => {
        program.addRunDependency('pictures');
        pictures.then((buffers) => {
          buffers.forEach((b, i) => {
            // The file system keeps the bytes as they are, without a copy.
            if (b) program.FS.writeFile(PICTURES[i], new Uint8Array(b), {canOwn: true});
          });
          // The program runs from here on, in this call.
          program.removeRunDependency('pictures');
        }).catch(fail);
      }],
      // The program read its pictures once, at its start: their memory goes back.
      postRun: [() => {
        fogseek.started = true;
        for (const name of PICTURES)
          if (program.FS.analyzePath(name).exists) program.FS.unlink(name);
      }],
    });
    if (typeof window.startFogseek !== 'function') {
      fail(new Error("the program's script, fogseek.js, could not be loaded."));
      return;
    }
    fogseek.program = program;
    // Making the program sets up its GLUT layer at once; its code then
    // compiles and its main runs later, once its files are in.
    window.startFogseek(program).catch(fail);
    fogseek.glut = program.glut;
  }

  // A software renderer takes long to make a context; the window the program
  // opens takes this one.
  if (canvas.getContext('webgl2', CONTEXT_ATTRIBUTES)) {
    start();
  } else {
    showFailure('This page needs WebGL 2', [
      'This browser did not let the page use WebGL 2, which it needs to draw in 3-D: it may be ' +
        "turned off in this browser, or this computer's graphics may not offer it.",
      'Try another browser, or turn on hardware acceleration (also called graphics acceleration) in ' +
        "this browser's settings, then reload the page.",
    ]);
  }
})();
