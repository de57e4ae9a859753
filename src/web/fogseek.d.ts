// Types for the type checker only (tsconfig.json): the page's one namespace,
// window.fogseek, as its scripts and its tests use it, and the names that
// Emscripten gives its JavaScript libraries (fixed_gl.js, glut.js) inside the
// program's module. Nothing here ships.

// The numbers the page shares with the program, written by the build from
// the program's headers (facts_page.cpp): each group by name, so that no
// name or number is copied here.
interface FogseekFacts {
  readonly grid: number;
  readonly field: Readonly<Record<string, number>>;
  readonly cell: Readonly<Record<string, number>>;
  readonly lastStep: Readonly<Record<string, number>>;
  readonly menu: Readonly<Record<string, number>>;
  readonly refresh: Readonly<Record<string, number>>;
  // The searches' read-outs.
  readonly estimate: Readonly<Record<string, number>>;
  readonly search: Readonly<Record<string, number>>;
  readonly selection: Readonly<Record<string, number>>;
  readonly reached: Readonly<Record<string, number>>;
  readonly watch: Readonly<Record<string, number>>;
  readonly watchState: Readonly<Record<string, number>>;
  readonly noRoute: Readonly<Record<string, number>>;
  readonly edit: Readonly<Record<string, number>>;
  readonly editResult: Readonly<Record<string, number>>;
  readonly history: Readonly<Record<string, number>>;
  readonly codeResult: Readonly<Record<string, number>>;
  readonly lessons: ReadonlyArray<FogseekLesson>;
}

// A ready-made lesson: its world as a world code, and what to watch in it.
interface FogseekLesson {
  readonly id: string;
  readonly name: string;
  readonly watch: string;
  readonly code: string;
}

// The page's clock (clock.js), which the program's world clock reads.
interface FogseekClock {
  readonly asked: number | null;
  readonly refused: boolean;
  seconds(): number;
  started(): void;
  lastSecond(): number;
  address(second: number | null): string;
}

// What the GLUT layer tells whoever subscribed: 'start', 'release' of a
// button, or 'menu' with the value chosen.
type FogseekGlutListener = (kind: string, value: number) => void;

// The GLUT layer's one interface to the page.
interface FogseekGlut {
  subscribe(listener: FogseekGlutListener): void;
  step(): void;
  // How many of the program's timer callbacks have run so far.
  timersRun(): number;
  choose(label: string): void;
}

// The file system the program reads its pictures from, as far as the page uses it.
interface FogseekFileSystem {
  writeFile(path: string, data: Uint8Array, options: {canOwn: boolean}): void;
  analyzePath(path: string): {exists: boolean};
  unlink(path: string): void;
}

// The program's module: what start.js hands startFogseek, and what the
// program adds to it (its exports and runtime methods, and the GLUT layer).
interface FogseekProgram {
  canvas: HTMLCanvasElement;
  // Where the window's title is shown, if the page has such a place.
  titleBar: HTMLElement | null;
  webglContextAttributes: WebGLContextAttributes;
  messages: string[];
  print(text: string): void;
  printErr(text: string): void;
  clockSeconds(): number;
  instantiateWasm(imports: WebAssembly.Imports,
                  receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void): object;
  preRun: Array<() => void>;
  postRun: Array<() => void>;
  glut: FogseekGlut;
  FS: FogseekFileSystem;
  addRunDependency(id: string): void;
  removeRunDependency(id: string): void;
  _planRefresh(menuValue: number): number;
  _planNumber(field: number): number;
  _planCell(x: number, z: number): number;
  _planRouteCell(index: number): number;
  // The searches of the last refresh, one per facts.estimate; -1 for any
  // argument out of range.
  _planSearchNumber(estimate: number, field: number): number;
  _planSearchRouteCell(estimate: number, index: number): number;
  _planSelection(estimate: number, index: number, field: number): number;
  _planSelectionReached(estimate: number, index: number, k: number, field: number): number;
  _planWatch(estimate: number, position: number): number;
  _planWatchCell(x: number, z: number, field: number): number;
  _planShortestRouteCell(index: number): number;
  _planEdit(kind: number, x: number, z: number): number;
  _planBack(): number;
  _planForward(): number;
  _planHistory(which: number): number;
  _planCodeLength(): number;
  _planCodeChar(index: number): number;
  _planCodeClear(): void;
  _planCodePut(charCode: number): number;
  _planCodeOpen(): number;
}

// The program's plan and what the seeker knows, as plain numbers: one per
// field of fogseek.facts.field, under the field's name, and the cells (x * grid
// + z) and the route's cells.
type FogseekPlan = Record<string, number> & {cells: number[], route: number[]};

// Paints over the map, after its cells, route and pawns; SIZE is a cell's side
// in the canvas's pixels.
type FogseekMapLayer = (g: CanvasRenderingContext2D, size: number, plan: FogseekPlan) => void;

// A map cell met by pointer or keyboard: 'point', 'press', 'drag', 'release',
// 'cursor' or 'choose' (page.js says when each comes).
type FogseekCellListener = (kind: string, x: number, z: number) => void;

// A search the map draws in place of the plan's own: its route, the next
// step first, and its closed cells, each as x * grid + z.
type FogseekDrawnSearch = {route: number[], closed: number[]};

// What page.js offers the page's other scripts: the numbers, the map and its cells.
interface FogseekPage {
  read(): FogseekPlan;
  refresh(announce: string): void;
  redrawMap(): void;
  // Has the map draw the search SEARCH returns whenever it draws, or the
  // plan's own where it returns null or SEARCH is null; shows it at once.
  drawSearch(search: (() => FogseekDrawnSearch | null) | null): void;
  onShow(listener: (plan: FogseekPlan) => void): void;
  // A layer over everything, or with UNDER, over the cells but under the
  // route and the pawns.
  addMapLayer(paint: FogseekMapLayer, under?: boolean): void;
  onCell(listener: FogseekCellListener): void;
  // A cell's top left corner on a map of cells SIZE wide, as [left, top].
  spot(x: number, z: number, size: number): [number, number];
  // The cell under a point of the window, as [x, z], or null off the map.
  cellAt(clientX: number, clientY: number): [number, number] | null;
  // The keyboard cursor's cell while the map has the focus, else null.
  cursor(): [number, number] | null;
  paint: {
    cell(g: CanvasRenderingContext2D, left: number, top: number, size: number, kind: string, closed: boolean): void;
    pawn(g: CanvasRenderingContext2D, left: number, top: number, size: number, which: string): void;
    route(g: CanvasRenderingContext2D, points: number[][], size: number): void;
    ring(g: CanvasRenderingContext2D, x: number, y: number, size: number): void;
    line(g: CanvasRenderingContext2D, colour: string, x0: number, y0: number, x1: number, y1: number): void;
    dot(g: CanvasRenderingContext2D, colour: string, x: number, y: number, r: number): void;
  };
  colour: Readonly<Record<string, string>>;
}

interface Fogseek {
  facts: FogseekFacts;
  clock: FogseekClock;
  // Set once the program has run its main.
  started: boolean;
  // Set once start.js has made the program: absent on a page that could not.
  program?: FogseekProgram;
  glut?: FogseekGlut;
  // Set by page.js for the page's other scripts.
  page?: FogseekPage;
  // Set by search.js: which estimate's search (a value of fogseek.facts.estimate) the map watches.
  search?: FogseekSearch;
}

// What search.js offers the page's other scripts: watching another estimate's
// search from its first selection.
interface FogseekSearch {
  watch(estimate: number): void;
}

interface Window {
  fogseek: Fogseek;
  // The program's script (fogseek.js) defines it, when it loaded.
  startFogseek?: (program: FogseekProgram) => Promise<FogseekProgram>;
}

// The browser's gzip unpacker, which this TypeScript's own types do not know yet.
declare class DecompressionStream {
  constructor(format: string);
  readonly readable: ReadableStream<Uint8Array>;
  readonly writable: WritableStream<Uint8Array>;
}

// Emscripten's own, inside the program's module and while it builds it.
declare function mergeInto(library: object, items: object): void;
declare function autoAddDeps(items: object, name: string): void;
declare const LibraryManager: {library: object};
declare const Module: FogseekProgram;
declare const HEAPU8: Uint8Array;
declare const HEAP32: Int32Array;
declare const HEAPF32: Float32Array;
// The program's function at a pointer: a GLUT callback.
declare function getWasmTableEntry(pointer: number): (...args: number[]) => void;
declare function _glutPostRedisplay(): void;
// An Emscripten JavaScript library: the functions C calls, which take
// numbers only (its integers, floats and pointers), their dependencies, and
// the objects they share.
type EmscriptenLibrary = Record<string, ((...args: number[]) => unknown) | string[] | string | object>;

// The browser's gzip unpacking, which this type checker's DOM library does
// not know yet; start.js checks that it is there before it uses it.
declare class DecompressionStream extends TransformStream<Uint8Array, Uint8Array> {
  constructor(format: string);
}
