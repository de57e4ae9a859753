// The page's start-up: makes sure the browser offers WebGL 2, gathers the
// program's code and its two pictures, starts the program on the canvas and
// keeps whatever the program prints off the console. The files come from the
// page's own folder, or from inside the page when it is the one-file download
// (inline_page.js puts them there). A page that cannot start, or a program
// that stops, says why in place of the canvas, and nothing reaches the
// console uncaught.
'use strict';

var PICTURES = ['ground.bmp', 'box.bmp'];
var CODE = 'fogseek.wasm';
// The program's window is this canvas with these attributes: single-sampled
// as the desktop's, and opaque, so that the page behind never shows through.
var CONTEXT_ATTRIBUTES = {antialias: false, alpha: false, depth: true};

var canvas = document.getElementById('window');
var failure = document.getElementById('failure');
var started = false;

// Puts TITLE and the paragraphs TEXTS in place of the canvas and whatever
// stands over it. Only the first failure is told: it is the cause.
function showFailure(title, texts) {
  if (document.body.classList.contains('failed')) return;
  document.body.classList.add('failed');
  var heading = document.createElement('h1');
  heading.textContent = title;
  failure.appendChild(heading);
  texts.forEach(function(text) {
    var p = document.createElement('p');
    p.textContent = text;
    failure.appendChild(p);
  });
  failure.hidden = false;
}

function reasonOf(error) {
  if (error instanceof WebAssembly.CompileError || error instanceof WebAssembly.LinkError)
    return "the program's code could not be compiled: " + error.message;
  if (error && error.message) return error.message;
  return String(error);
}

function stop(error) {
  if (started) {
    showFailure('This page stopped', ['Reason: ' + reasonOf(error), 'Reload the page to start it again.']);
  } else {
    showFailure('This page could not start',
                ['Reason: ' + reasonOf(error), 'Reloading the page may help; if it does not, try another browser.']);
  }
}

// Whatever the program or the page throws later, in a frame, a timer or an
// input handler, is said on the page instead of in the console.
window.addEventListener('error', function(e) {
  e.preventDefault();
  stop(e.error || e.message);
});
window.addEventListener('unhandledrejection', function(e) {
  e.preventDefault();
  stop(e.reason);
});

// The bytes of a file that the one-file page carries inside itself, or null.
function carried(name) {
  var block = document.querySelector('script[type="application/octet-stream"][data-file="' + name + '"]');
  if (!block) return null;
  var text = atob(block.textContent), bytes = new Uint8Array(text.length);
  for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}

// A file of the page's folder; a page opened from disk may not fetch it.
function fetchFile(name) {
  return fetch(name).catch(function() {
    throw new Error(location.protocol === 'file:'
      ? name + ' could not be read: this browser lets no page opened from disk read the files beside it. ' +
        'Open fogseek.html, the page in one file, instead, or put this folder on a web host.'
      : name + ' could not be fetched.');
  });
}

// A picture that cannot be had is left out: the program then draws that
// texture plain, as it does with a missing file on the desktop.
function picture(name) {
  var bytes = carried(name);
  if (bytes) return Promise.resolve(bytes);
  return fetch(name)
    // The body is read even from a refusal, so that no request is left open.
    .then(function(r) {
      return r.arrayBuffer().then(function(b) { return r.ok ? b : null; });
    })
    .catch(function() { return null; });
}

// The program's code, compiled from its bytes whatever type the host says it is.
function code() {
  var bytes = carried(CODE);
  if (bytes) return Promise.resolve(bytes);
  return fetchFile(CODE).then(function(r) {
    if (!r.ok) throw new Error(CODE + ' could not be fetched: the host answered ' + r.status + '.');
    return r.arrayBuffer();
  });
}

var Module = {
  canvas: canvas,
  webglContextAttributes: CONTEXT_ATTRIBUTES,
  messages: [],
  print: function(text) { Module.messages.push(text); },
  printErr: function(text) { Module.messages.push(text); },
};

function start() {
  // Both are asked for at once, and while the program's JavaScript loads.
  var bytes = code(), pictures = Promise.all(PICTURES.map(picture));
  Module.instantiateWasm = function(imports, receive) {
    bytes.then(function(b) { return WebAssembly.instantiate(b, imports); })
      .then(function(result) { receive(result.instance, result.module); })
      .catch(stop);
    return {};
  };
  Module.preRun = [function() {
    Module.addRunDependency('pictures');
    pictures.then(function(buffers) {
      buffers.forEach(function(b, i) {
        // The file system keeps the bytes as they are, without a copy.
        if (b) Module.FS.writeFile(PICTURES[i], new Uint8Array(b), {canOwn: true});
      });
      // The program runs from here on, in this call.
      Module.removeRunDependency('pictures');
    }).catch(stop);
  }];
  // The program read its pictures once, at its start: their memory goes back.
  Module.postRun = [function() {
    started = true;
    PICTURES.forEach(function(name) {
      if (Module.FS.analyzePath(name).exists) Module.FS.unlink(name);
    });
  }];
  var scriptsLoaded = new Promise(function(done) {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', done);
    else done();
  });
  scriptsLoaded.then(function() {
    if (typeof startFogseek !== 'function') throw new Error("the program's script, fogseek.js, could not be loaded.");
    return startFogseek(Module);
  }).catch(stop);
}

// A software renderer takes long to make a context; made now, that overlaps
// the program's download. The window the program opens takes this context.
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
