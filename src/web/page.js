// The page around the program: the seeker's plan drawn as a map beside the
// world, with the numbers a teacher talks about, read from the program's own
// search after every change; buttons and keys that step and choose exactly
// as a click and the menu do (the address that shares the world is
// editor.js's). It hears of the program's changes by subscribing to the
// GLUT layer (fogseek.glut), and reads every number's meaning from
// fogseek.facts.
// The page's other scripts reach the map, its cells and the numbers through
// the one seam it offers them, fogseek.page.
'use strict';

(() => {
  const fogseek = window.fogseek;
  const {grid: GRID, field: FIELD, cell: CELL, lastStep: LAST_STEP, refresh: REFRESH, noRoute: NO_ROUTE} =
    fogseek.facts;
  // A presentation clicker sends Page Down or the right arrow.
  const STEP_KEYS = new Set([' ', 'Enter', 'ArrowRight', 'PageDown']);
  const MAX_PIXEL_RATIO = 2;
  const COLOUR = {
    floor: '#f4f0e6', crate: '#8b5a2b', crateMark: '#f2d6a8', fog: '#80858f', fogLine: '#b3b7bf',
    hidden: 'rgba(139, 90, 43, 0.5)', closed: 'rgba(40, 120, 255, 0.3)', closedDot: '#1d4fa8',
    route: '#f2a100', routeEdge: '#3a2a00', seeker: '#1f5fd6', target: '#d62020', grid: 'rgba(0, 0, 0, 0.18)',
    cursor: '#ffcc33',
  };
  /** @param {string} id @returns {any} */
  const $ = (id) => document.getElementById(id);

  /**
   * @typedef {FogseekPlan} Plan
   * @param {FogseekProgram} program @returns {Plan}
   */
  function readPlan(program) {
    const s = /** @type {Plan} */ (/** @type {unknown} */ ({cells: [], route: []}));
    for (const [name, field] of Object.entries(FIELD)) s[name] = program._planNumber(field);
    for (let x = 0; x < GRID; ++x)
      for (let z = 0; z < GRID; ++z) s.cells.push(program._planCell(x, z));
    for (let i = 0, c; (c = program._planRouteCell(i)) >= 0; ++i) s.route.push(c);
    return s;
  }

  // The map shows the world as the camera faces it: far cells (low x) on
  // top, and z falling to the right.
  /** @param {number} x @param {number} z @param {number} size @returns {[number, number]} */
  const spot = (x, z, size) => [(GRID - 1 - z) * size, x * size];

  /**
   * @param {CanvasRenderingContext2D} g @param {string} colour
   * @param {number} x0 @param {number} y0 @param {number} x1 @param {number} y1
   */
  function line(g, colour, x0, y0, x1, y1) {
    g.strokeStyle = colour;
    g.beginPath();
    g.moveTo(x0, y0);
    g.lineTo(x1, y1);
    g.stroke();
  }

  /** @param {CanvasRenderingContext2D} g @param {string} colour @param {number} x @param {number} y @param {number} r */
  function dot(g, colour, x, y, r) {
    g.fillStyle = colour;
    g.beginPath();
    g.arc(x, y, r, 0, 2 * Math.PI);
    g.fill();
  }

  // One cell: open floor plain; a crate filled and crossed; unknown hatched,
  // with a faint crate outline where the fog hides one; a closed cell tinted
  // and dotted. Each differs in mark as well as colour.
  /**
   * @param {CanvasRenderingContext2D} g @param {number} left @param {number} top @param {number} size
   * @param {string} kind @param {boolean} closed
   */
  function paintCell(g, left, top, size, kind, closed) {
    g.fillStyle = kind === 'crate' ? COLOUR.crate : kind === 'open' ? COLOUR.floor : COLOUR.fog;
    g.fillRect(left, top, size, size);
    g.lineWidth = Math.max(1, size / 12);
    if (kind === 'crate') {
      line(g, COLOUR.crateMark, left + size * 0.2, top + size * 0.2, left + size * 0.8, top + size * 0.8);
      line(g, COLOUR.crateMark, left + size * 0.8, top + size * 0.2, left + size * 0.2, top + size * 0.8);
    } else if (kind !== 'open') {
      line(g, COLOUR.fogLine, left, top + size * 0.5, left + size * 0.5, top);
      line(g, COLOUR.fogLine, left + size * 0.5, top + size, left + size, top + size * 0.5);
      if (kind === 'hidden') {
        g.strokeStyle = COLOUR.hidden;
        g.strokeRect(left + size * 0.2, top + size * 0.2, size * 0.6, size * 0.6);
      }
    }
    if (closed) {
      g.fillStyle = COLOUR.closed;
      g.fillRect(left, top, size, size);
      dot(g, COLOUR.closedDot, left + size / 2, top + size / 2, size * 0.1);
    }
  }

  // The seeker is a round pawn marked S, the target a square one marked T.
  /**
   * @param {CanvasRenderingContext2D} g @param {number} left @param {number} top @param {number} size
   * @param {string} which
   */
  function paintPawn(g, left, top, size, which) {
    const c = size / 2, r = size * 0.4;
    g.fillStyle = which === 'S' ? COLOUR.seeker : COLOUR.target;
    g.strokeStyle = '#fff';
    g.lineWidth = Math.max(1, size / 14);
    g.beginPath();
    if (which === 'S') g.arc(left + c, top + c, r, 0, 2 * Math.PI);
    else g.rect(left + c - r, top + c - r, 2 * r, 2 * r);
    g.fill();
    g.stroke();
    g.fillStyle = '#fff';
    g.font = `bold ${Math.round(size * 0.55)}px sans-serif`;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(which, left + c, top + c + size * 0.03);
  }

  /** @param {CanvasRenderingContext2D} g @param {number[][]} points @param {number} size */
  function paintRoute(g, points, size) {
    g.lineCap = 'round';
    g.lineJoin = 'round';
    for (const [colour, width] of /** @type {[string, number][]} */ (
      [[COLOUR.routeEdge, size * 0.32], [COLOUR.route, size * 0.18]])) {
      g.strokeStyle = colour;
      g.lineWidth = width;
      g.beginPath();
      points.forEach(([x, y], i) => (i ? g.lineTo(x, y) : g.moveTo(x, y)));
      g.stroke();
    }
  }

  // The ring around the route's next step.
  /** @param {CanvasRenderingContext2D} g @param {number} x @param {number} y @param {number} size */
  function paintRing(g, x, y, size) {
    g.strokeStyle = COLOUR.routeEdge;
    g.lineWidth = size * 0.12;
    g.beginPath();
    g.arc(x, y, size * 0.38, 0, 2 * Math.PI);
    g.stroke();
  }

  /** @param {number} bits @param {number} fog */
  function cellKind(bits, fog) {
    if (fog && bits & CELL.fogged) return bits & CELL.open ? 'unknown' : 'hidden';
    return bits & CELL.open ? 'open' : 'crate';
  }

  /** @param {HTMLCanvasElement} canvas */
  function fitCanvas(canvas) {
    const ratio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
    const side = Math.round(canvas.clientWidth * ratio);
    if (canvas.width !== side) canvas.width = canvas.height = side;
    return /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
  }

  /** @type {FogseekMapLayer[]} */
  const mapLayers = [];
  // Layers under the route and the pawns, over the cells.
  /** @type {FogseekMapLayer[]} */
  const underLayers = [];
  /** @type {FogseekCellListener[]} */
  const cellListeners = [];
  /** @type {Array<(plan: Plan) => void>} */
  const showListeners = [];
  // The map's keyboard cursor, shown while the map has the focus.
  const cursor = {x: 0, z: 0, shown: false};

  /** @param {CanvasRenderingContext2D} g @param {number} size */
  function paintCursor(g, size) {
    const [left, top] = spot(cursor.x, cursor.z, size);
    g.lineWidth = Math.max(2, size / 8);
    g.strokeStyle = COLOUR.cursor;
    g.strokeRect(left + g.lineWidth / 2, top + g.lineWidth / 2, size - g.lineWidth, size - g.lineWidth);
  }

  /**
   * Which search the map draws, when another script chose one: else the plan's own.
   * @type {(() => FogseekDrawnSearch | null) | null}
   */
  let drawnSearch = null;

  /** @param {Plan} s @returns {FogseekDrawnSearch} */
  function drawnOf(s) {
    const chosen = drawnSearch && drawnSearch();
    if (chosen) return chosen;
    return {route: s.route, closed: s.cells.flatMap((bits, i) => (bits & CELL.closed ? [i] : []))};
  }

  /** @param {Plan} s */
  function drawMap(s) {
    const canvas = $('map');
    if (!canvas.clientWidth) return;
    const g = fitCanvas(canvas), size = canvas.width / GRID, drawn = drawnOf(s), closed = new Set(drawn.closed);
    // Each drawing starts from the canvas's first state (the route's round
    // line ends, say, would otherwise shape the next drawing's grid), so the
    // same plan always gives the same pixels.
    g.save();
    for (let x = 0; x < GRID; ++x)
      for (let z = 0; z < GRID; ++z) {
        const bits = s.cells[x * GRID + z], [left, top] = spot(x, z, size);
        paintCell(g, left, top, size, cellKind(bits, s.fogOfWar), closed.has(x * GRID + z));
      }
    g.lineWidth = 1;
    for (let i = 1; i < GRID; ++i) {
      line(g, COLOUR.grid, i * size, 0, i * size, canvas.height);
      line(g, COLOUR.grid, 0, i * size, canvas.width, i * size);
    }
    for (const paint of underLayers) paint(g, size, s);
    /** @param {number} x @param {number} z */
    const centre = (x, z) => spot(x, z, size).map((p) => p + size / 2);
    const points = [centre(s.seekerX, s.seekerZ),
                    ...drawn.route.map((c) => centre(Math.floor(c / GRID), c % GRID))];
    if (points.length > 1) paintRoute(g, points, size);
    paintPawn(g, ...spot(s.targetX, s.targetZ, size), size, 'T');
    paintPawn(g, ...spot(s.seekerX, s.seekerZ, size), size, 'S');
    if (points.length > 1) paintRing(g, points[1][0], points[1][1], size);
    for (const paint of mapLayers) paint(g, size, s);
    if (cursor.shown) paintCursor(g, size);
    g.restore();
  }

  // The legend's samples are painted by the map's own painters.
  function drawLegend() {
    for (const canvas of document.querySelectorAll('canvas[data-sample]')) {
      const c = /** @type {HTMLCanvasElement} */ (canvas);
      const g = fitCanvas(c), size = c.width, kind = c.dataset.sample || '';
      if (kind === 'S' || kind === 'T') {
        paintCell(g, 0, 0, size, 'open', false);
        paintPawn(g, 0, 0, size, kind);
      } else if (kind === 'route') {
        paintCell(g, 0, 0, size, 'open', false);
        paintRoute(g, [[0, size / 2], [size, size / 2]], size);
        paintRing(g, size / 2, size / 2, size);
      } else {
        paintCell(g, 0, 0, size, kind === 'closed' ? 'open' : kind, kind === 'closed');
      }
    }
  }

  /** @param {Plan} s */
  function routeSentence(s) {
    const here = s.seekerX === s.targetX && s.seekerZ === s.targetZ;
    if (here) return 'The seeker stands on the target: there is nothing left to plan, and a click takes no step.';
    if (!s.routeReachable) return `There is no route: as far as the seeker knows, ${NO_ROUTE_WHY.get(s.noRoute)}, ` +
      'so a click leaves it where it is.';
    return `The seeker plans ${s.routeSteps} step${s.routeSteps === 1 ? '' : 's'} to the target, ` +
      `at a cost of ${s.routeCost}; the ring marks its next step.`;
  }

  const NO_ROUTE_WHY = new Map([
    [NO_ROUTE.targetShutIn, 'crates shut the target in'],
    [NO_ROUTE.seekerShutIn, 'crates shut the seeker in'],
    [NO_ROUTE.cratesDivide, 'crates divide the grid between the seeker and the target'],
  ]);

  const WHY = new Map([
    [LAST_STEP.kept, 'After the last step the seeker kept to its plan.'],
    [LAST_STEP.crate, 'After the last step the plan changed: a crate came into view on the route it had ' +
      'planned through the fog.'],
    [LAST_STEP.estimate, 'After the last step the plan changed, though nothing new stood in its way: the ' +
      "search's estimate counts a diagonal step as 20 where it costs 14, so a search from the new cell chose " +
      'another route.'],
  ]);

  /** @param {Plan} s @param {string} announce */
  function show(s, announce) {
    const noRoute = 'no route';
    const numbers = {
      'steps-taken': s.stepsTaken,
      'route-steps': s.routeReachable ? s.routeSteps : noRoute,
      'route-cost': s.routeReachable ? s.routeCost : noRoute,
      'shortest-steps': s.shortestReachable ? s.shortestSteps : noRoute,
      'shortest-cost': s.shortestReachable ? s.shortestCost : noRoute,
      'replans': s.replans,
    };
    for (const [id, value] of Object.entries(numbers)) $(id).textContent = String(value);
    const plan = routeSentence(s), why = WHY.get(s.lastStep) || '';
    $('plan-state').textContent = plan;
    $('plan-why').textContent = why;
    // What the map draws, as cells [x, z], for whoever reads the page by script.
    /** @param {number} i */
    const cell = (i) => [Math.floor(i / GRID), i % GRID];
    const drawn = drawnOf(s);
    $('map').dataset.route = JSON.stringify(drawn.route.map(cell));
    $('map').dataset.closed = JSON.stringify(drawn.closed.map(cell));
    showFog(Boolean(s.fogOfWar));
    drawMap(s);
    if (announce) {
      $('announce').textContent = `${announce} ${plan} ${why} Steps taken ${s.stepsTaken}, replans ${s.replans}.`;
    }
    for (const listener of showListeners) listener(s);
  }

  // The fog button is a switch: pressed while fog of war is on, said in words too.
  /** @param {boolean} on */
  function showFog(on) {
    const button = /** @type {HTMLElement} */ (document.querySelector('[data-entry="Fog Of War"]'));
    button.setAttribute('aria-pressed', String(on));
    $('fog-state').textContent = on ? 'on' : 'off';
  }

  // Every change the program makes reaches the page here, from its GLUT layer.
  /** @param {FogseekProgram} program @param {string} kind @param {number} value */
  function onProgramEvent(program, kind, value) {
    if (kind === 'start') {
      fogseek.clock.started();
      program._planRefresh(REFRESH.worldStarted);
      show(readPlan(program), '');
      for (const b of document.querySelectorAll('.controls button')) /** @type {HTMLButtonElement} */ (b).disabled = false;
      return;
    }
    program._planRefresh(kind === 'menu' ? value : REFRESH.notAMenuChoice);
    const s = readPlan(program);
    show(s, kind === 'menu' ? 'Menu entry chosen.' : s.lastStep === LAST_STEP.none ? 'No step.' :
      `Step ${s.stepsTaken}.`);
  }
  // start.js has made the program by now, unless the page could not start.
  const {program, glut} = fogseek;
  if (program && glut) glut.subscribe((kind, value) => onProgramEvent(program, kind, value));

  // The map anew, once the program runs.
  function redrawMap() {
    if (program && fogseek.started) drawMap(readPlan(program));
  }

  function step() {
    if (glut) glut.step();
  }

  // Space, Enter, the right arrow and Page Down step wherever the page has
  // focus, except on the controls that those keys work themselves.
  document.addEventListener('keydown', (e) => {
    if (!STEP_KEYS.has(e.key) || e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented) return;
    const target = /** @type {Element} */ (e.target);
    if (target.closest && target.closest('button, input, a, select, textarea, [role=menu], #map')) return;
    e.preventDefault();
    step();
  });
  $('step').addEventListener('click', step);
  for (const b of document.querySelectorAll('[data-entry]')) {
    b.addEventListener('click', () => {
      if (glut) glut.choose(/** @type {HTMLElement} */ (b).dataset.entry || '');
    });
  }
  $('show-map').addEventListener('change', () => {
    const shown = $('show-map').checked;
    $('map-figure').hidden = !shown;
    if (shown) redrawMap();
  });
  if (fogseek.clock.refused)
    $('share-note').textContent = 'The address names no second this page can use, so the world comes ' +
      'from the clock. A second is a whole number, as in #second=1765000000.';
  window.addEventListener('resize', redrawMap);

  // The map's cells by pointer and keyboard, for whichever script listens:
  // 'point' as a mouse or pen moves over a cell, 'press' as a button or
  // finger goes down on one, 'drag' as a pressed pointer enters another,
  // 'release' as it lifts, 'cursor' as the arrows move the keyboard cursor,
  // and 'choose' for Enter or Space on the cursor's cell.
  /** @param {string} kind @param {number} x @param {number} z */
  function tellCell(kind, x, z) {
    for (const listener of cellListeners) listener(kind, x, z);
  }

  /** @param {number} clientX @param {number} clientY @returns {[number, number] | null} */
  function cellAt(clientX, clientY) {
    const box = $('map').getBoundingClientRect();
    if (!box.width || !box.height) return null;
    const column = Math.floor((clientX - box.left) / box.width * GRID);
    const row = Math.floor((clientY - box.top) / box.height * GRID);
    if (column < 0 || column >= GRID || row < 0 || row >= GRID) return null;
    return [row, GRID - 1 - column];
  }

  // The pressed pointer and the cell it last reported, while one is down.
  /** @type {{pointer: number, cell: string} | null} */
  let pressed = null;
  const map = $('map');
  map.addEventListener('pointerdown', (/** @type {PointerEvent} */ e) => {
    const cell = cellAt(e.clientX, e.clientY);
    if (!cell || (e.pointerType === 'mouse' && e.button !== 0)) return;
    e.preventDefault();
    map.setPointerCapture(e.pointerId);
    pressed = {pointer: e.pointerId, cell: String(cell)};
    tellCell('press', ...cell);
  });
  map.addEventListener('pointermove', (/** @type {PointerEvent} */ e) => {
    const cell = cellAt(e.clientX, e.clientY);
    if (!cell) return;
    if (pressed && pressed.pointer === e.pointerId) {
      if (pressed.cell === String(cell)) return;
      pressed.cell = String(cell);
      tellCell('drag', ...cell);
    } else if (!pressed) {
      tellCell('point', ...cell);
    }
  });
  for (const kind of ['pointerup', 'pointercancel']) {
    map.addEventListener(kind, (/** @type {PointerEvent} */ e) => {
      if (!pressed || pressed.pointer !== e.pointerId) return;
      pressed = null;
      const cell = cellAt(e.clientX, e.clientY);
      if (cell) tellCell('release', ...cell);
    });
  }
  // Up on the map is low x, as the camera faces the world; right is low z.
  /** @type {Record<string, [number, number]>} */
  const CURSOR_MOVES = {ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, 1], ArrowRight: [0, -1]};
  map.addEventListener('keydown', (/** @type {KeyboardEvent} */ e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const move = CURSOR_MOVES[e.key];
    if (move) {
      e.preventDefault();
      cursor.x = Math.min(GRID - 1, Math.max(0, cursor.x + move[0]));
      cursor.z = Math.min(GRID - 1, Math.max(0, cursor.z + move[1]));
      redrawMap();
      tellCell('cursor', cursor.x, cursor.z);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      tellCell('choose', cursor.x, cursor.z);
    }
  });
  map.addEventListener('focus', () => {
    if (!cursor.shown && program && fogseek.started) {
      cursor.x = program._planNumber(FIELD.seekerX);
      cursor.z = program._planNumber(FIELD.seekerZ);
    }
    cursor.shown = true;
    redrawMap();
    tellCell('cursor', cursor.x, cursor.z);
  });
  map.addEventListener('blur', () => {
    cursor.shown = false;
    redrawMap();
  });

  fogseek.page = {
    read: () => readPlan(/** @type {FogseekProgram} */ (program)),
    // After a change the page's own scripts made through the program's
    // exports: the numbers and the map anew, said to screen readers too.
    refresh: (announce) => {
      if (program && fogseek.started) show(readPlan(program), announce);
    },
    redrawMap,
    drawSearch: (search) => {
      drawnSearch = search;
      if (program && fogseek.started) show(readPlan(program), '');
    },
    onShow: (listener) => { showListeners.push(listener); },
    addMapLayer: (paint, under) => { (under ? underLayers : mapLayers).push(paint); },
    onCell: (listener) => { cellListeners.push(listener); },
    spot,
    cellAt,
    cursor: () => (cursor.shown ? [cursor.x, cursor.z] : null),
    paint: {cell: paintCell, pawn: paintPawn, route: paintRoute, ring: paintRing, line, dot},
    colour: COLOUR,
  };
  drawLegend();
})();
