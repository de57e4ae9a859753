// The page's start-up: fetches the two pictures from the page's own folder
// while the program loads, puts them in its working directory, and keeps
// whatever the program prints off the console.
'use strict';

var PICTURES = ['ground.bmp', 'box.bmp'];

// A picture that cannot be fetched is left out: the program then draws that
// texture plain, as it does with a missing file on the desktop.
var fetched = Promise.all(PICTURES.map(function(name) {
  return fetch(name)
    // The body is read even from a refusal, so that no request is left open.
    .then(function(r) {
      return r.arrayBuffer().then(function(b) { return r.ok ? b : null; });
    })
    .catch(function() { return null; });
}));

// The program's code is fetched at once too, rather than once fogseek.js
// runs, and compiled from its bytes, whatever type the host says it is.
var code = fetch('fogseek.wasm').then(function(r) { return r.arrayBuffer(); });

var Module = {
  canvas: document.getElementById('window'),
  // The program's window is this canvas with these attributes: single-sampled
  // as the desktop's, and opaque, so that the page behind never shows through.
  webglContextAttributes: {antialias: false, alpha: false, depth: true},
  messages: [],
  print: function(text) { Module.messages.push(text); },
  printErr: function(text) { Module.messages.push(text); },
  instantiateWasm: function(imports, receive) {
    code.then(function(bytes) { return WebAssembly.instantiate(bytes, imports); })
      .then(function(result) { receive(result.instance, result.module); });
    return {};
  },
  preRun: [function() {
    Module.addRunDependency('pictures');
    fetched.then(function(buffers) {
      buffers.forEach(function(b, i) {
        if (b) Module.FS.writeFile(PICTURES[i], new Uint8Array(b));
      });
      Module.removeRunDependency('pictures');
    });
  }],
};

// A software renderer takes long to make a context; made now, that overlaps
// the program's download. The window the program opens takes this context.
Module.canvas.getContext('webgl2', Module.webglContextAttributes);
