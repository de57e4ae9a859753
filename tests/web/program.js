// The page tests' one way into the running program: the page's namespace
// (window.fogseek) and the exports the page ships with, read in the page.
// Nothing else in the tests names them, so a change of the page's handle is
// made here alone.
'use strict';

/** Script for the page: true once the program has run its main, else null (for pollPage). */
const STARTED = 'return window.fogseek && window.fogseek.started ? true : null;';

/** The exports the shipped program offers, each as the running module names it. */
const EXPORTS = [
  '_main', '_planBack', '_planCell', '_planCodeChar', '_planCodeClear', '_planCodeLength',
  '_planCodeOpen', '_planCodePut', '_planEdit', '_planForward', '_planHistory', '_planNumber',
  '_planRefresh', '_planRouteCell', '_planSearchNumber', '_planSearchRouteCell', '_planSelection',
  '_planSelectionReached', '_planShortestRouteCell', '_planWatch', '_planWatchCell'];

/**
 * Script for the page: every field the program's planNumber reads out, by
 * its name in facts.field, then each cell's planCell bits (x major, as the
 * grid's index x * grid + z), and the route's cells [x, z] from
 * planRouteCell, the next step first. Takes the facts as its argument.
 */
const READ_WORLD = `
  const [facts] = arguments, program = window.fogseek.program, world = {};
  for (const [name, field] of Object.entries(facts.field)) world[name] = program._planNumber(field);
  world.cells = [];
  for (let x = 0; x < facts.grid; ++x)
    for (let z = 0; z < facts.grid; ++z) world.cells.push(program._planCell(x, z));
  world.route = [];
  for (let i = 0, c; (c = program._planRouteCell(i)) >= 0; ++i)
    world.route.push([Math.floor(c / facts.grid), c % facts.grid]);
  return world;`;

/**
 * Script for the page: one search of the lesson's three, by its value in
 * facts.estimate (the second argument), as its exports read it out: every
 * number of facts.search by name, its route's cells [x, z] from
 * planSearchRouteCell, the next step first, and the cells its selections
 * took [x, z], in order. Takes the facts as its first argument.
 */
const READ_SEARCH = `
  const [facts, estimate] = arguments, program = window.fogseek.program, search = {};
  for (const [name, field] of Object.entries(facts.search)) search[name] = program._planSearchNumber(estimate, field);
  search.route = [];
  for (let i = 0, c; (c = program._planSearchRouteCell(estimate, i)) >= 0; ++i)
    search.route.push([Math.floor(c / facts.grid), c % facts.grid]);
  search.taken = [];
  for (let i = 0; i < search.selections; ++i)
    search.taken.push(['x', 'z'].map((k) => program._planSelection(estimate, i, facts.selection[k])));
  return search;`;

/**
 * Script for the page: the names of the C functions the running module
 * exports, sorted. Those of Emscripten's runtime (a C name that starts with
 * two underscores, such as __wasm_call_ctors) are not the program's own.
 */
const EXPORTED = 'return Object.keys(window.fogseek.program).filter((k) => /^_[^_]/.test(k)).sort();';

module.exports = {STARTED, EXPORTS, READ_WORLD, READ_SEARCH, EXPORTED};
