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

var Module = {
  canvas: document.getElementById('window'),
  messages: [],
  print: function(text) { Module.messages.push(text); },
  printErr: function(text) { Module.messages.push(text); },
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
