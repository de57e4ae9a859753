// Watching the seeker's search on the page: the map shows the search one
// selection at a time (closed and open cells, the cell just taken, the cells
// it reached, each reached cell's parent), a line gives any cell's numbers,
// and the search log lists every selection as a table. Every number is the
// program's own record of its search, read through its exports; this script
// only draws it and moves the watched position.
'use strict';

(() => {
  const fogseek = window.fogseek;
  // page.js sets the seam only once start.js has made the program.
  if (!fogseek.program || !fogseek.page) return;
  const program = /** @type {FogseekProgram} */ (fogseek.program), page = /** @type {FogseekPage} */ (fogseek.page);
  const {grid: GRID, field: FIELD, cell: CELL, estimate: ESTIMATE, search: SEARCH, selection: SELECTION,
         watch: WATCH, watchState: STATE} = fogseek.facts;
  const COLOUR = {
    open: '#0b8a3a', openFill: 'rgba(40, 190, 90, 0.28)', taken: '#c0188c', reached: '#0b8a3a',
    arrow: '#2b2b2b', number: '#111', numberBack: 'rgba(255, 255, 255, 0.7)',
  };
  // Below this many CSS pixels a cell cannot hold three numbers legibly.
  const NUMBERS_MIN_CELL_PX = 32;
  const MS_PER_SECOND = 1000;
  // A pointer that moved further than this between press and release dragged.
  const DRAG_PX = 4;
  // A parent arrow's length in cells, and its place and length under written numbers.
  const ARROW_REACH = 0.36, ARROW_UNDER_NUMBERS_Y = 0.8, ARROW_UNDER_NUMBERS_REACH = 0.16;
  // Each search by name, for the log's caption.
  /** @type {Record<number, string>} */
  const ESTIMATE_NAMES = {
    [ESTIMATE.program]: "the seeker's own search", [ESTIMATE.neverOver]: 'the never-overestimating search',
    [ESTIMATE.none]: 'the search with no estimate',
  };
  /** @param {string} id @returns {any} */
  const $ = (id) => document.getElementById(id);

  /**
   * What is watched: whether the map shows the search as it ran, which
   * estimate's search, the number of selections shown and of all there are,
   * and the play timer while playing.
   */
  const watch = {on: false, estimate: ESTIMATE.program, position: 0, total: 0, stepsTaken: -1,
                 /** @type {number | null} */ timer: null};

  /**
   * One cell's numbers at the watched position, as planWatchCell gives them.
   * @typedef {{state: number, g: number, h: number, f: number, parentX: number, parentZ: number,
   *            taken: number, reachedNow: number}} CellNumbers
   */
  /** @type {CellNumbers[]} */
  let cells = [];

  /** @param {number} index @param {string} field */
  const selectionField = (index, field) => program._planSelection(watch.estimate, index, SELECTION[field]);

  // The cells' numbers after POSITION selections of the watched search.
  /** @param {number} position */
  function readCells(position) {
    program._planWatch(watch.estimate, position);
    cells = [];
    for (let x = 0; x < GRID; ++x)
      for (let z = 0; z < GRID; ++z) {
        /** @type {Record<string, number>} */
        const c = {};
        for (const [name, field] of Object.entries(WATCH)) c[name] = program._planWatchCell(x, z, field);
        cells.push(/** @type {CellNumbers} */ (c));
      }
  }

  /** @param {number} x @param {number} z */
  const cellOf = (x, z) => cells[x * GRID + z];
  /** @param {number} i @returns {[number, number]} */
  const xz = (i) => [Math.floor(i / GRID), i % GRID];
  /** @param {number} x @param {number} z */
  const named = (x, z) => `(${x}, ${z})`;

  // What the map's layer shows, as cells [x, z], for whoever reads the page by script.
  function markMap() {
    const map = $('map'), data = map.dataset;
    /** @param {(c: CellNumbers) => boolean} test */
    const where = (test) => JSON.stringify(cells.flatMap((c, i) => (test(c) ? [xz(i)] : [])));
    data.watchPosition = watch.on ? String(watch.position) : '';
    data.watchOpen = watch.on ? where((c) => c.state === STATE.open) : '';
    data.watchClosed = watch.on ? where((c) => c.state === STATE.closed) : '';
    data.watchReached = watch.on ? where((c) => c.reachedNow === 1) : '';
    const taken = cells.findIndex((c) => c.taken === 1);
    data.watchTaken = watch.on && taken >= 0 ? JSON.stringify(xz(taken)) : '';
  }

  /** @param {CanvasRenderingContext2D} g @param {number} left @param {number} top @param {number} size */
  function paintOpen(g, left, top, size) {
    const c = size / 2, r = size * 0.3;
    g.fillStyle = COLOUR.openFill;
    g.fillRect(left, top, size, size);
    g.strokeStyle = COLOUR.open;
    g.lineWidth = Math.max(1.5, size / 10);
    g.beginPath();
    g.moveTo(left + c, top + c - r);
    g.lineTo(left + c + r, top + c);
    g.lineTo(left + c, top + c + r);
    g.lineTo(left + c - r, top + c);
    g.closePath();
    g.stroke();
  }

  // The cell just taken: a thick frame inside its edge.
  /** @param {CanvasRenderingContext2D} g @param {number} left @param {number} top @param {number} size */
  function paintTaken(g, left, top, size) {
    const w = Math.max(3, size * 0.16);
    g.strokeStyle = COLOUR.taken;
    g.lineWidth = w;
    g.setLineDash([]);
    g.strokeRect(left + w / 2, top + w / 2, size - w, size - w);
  }

  // A cell the last selection opened or improved: a dashed frame.
  /** @param {CanvasRenderingContext2D} g @param {number} left @param {number} top @param {number} size */
  function paintReached(g, left, top, size) {
    const w = Math.max(2, size * 0.1);
    g.strokeStyle = COLOUR.reached;
    g.lineWidth = w;
    g.setLineDash([size * 0.18, size * 0.12]);
    g.strokeRect(left + w / 2, top + w / 2, size - w, size - w);
    g.setLineDash([]);
  }

  // A short arrow from (CX, CY) towards a cell's parent, REACH cells long,
  // DX and DY one of -1, 0, 1 in the map's own directions.
  /**
   * @param {CanvasRenderingContext2D} g @param {number} cx @param {number} cy @param {number} size
   * @param {number} dx @param {number} dy @param {number} reach
   */
  function paintArrow(g, cx, cy, size, dx, dy, reach) {
    const length = Math.hypot(dx, dy), ux = dx / length, uy = dy / length;
    const tipX = cx + ux * size * reach, tipY = cy + uy * size * reach, head = size * reach * 0.45;
    g.strokeStyle = g.fillStyle = COLOUR.arrow;
    g.lineWidth = Math.max(1, size / 16);
    g.beginPath();
    g.moveTo(cx - ux * size * 0.05, cy - uy * size * 0.05);
    g.lineTo(tipX, tipY);
    g.stroke();
    g.beginPath();
    g.moveTo(tipX, tipY);
    g.lineTo(tipX - ux * head - uy * head * 0.6, tipY - uy * head + ux * head * 0.6);
    g.lineTo(tipX - ux * head + uy * head * 0.6, tipY - uy * head - ux * head * 0.6);
    g.closePath();
    g.fill();
  }

  // g, h and f written in a cell on a pale ground: g and h small at the top,
  // f bold below them.
  /**
   * @param {CanvasRenderingContext2D} g @param {number} left @param {number} top @param {number} size
   * @param {CellNumbers} c
   */
  function paintNumbers(g, left, top, size, c) {
    const small = Math.round(size * 0.22), large = Math.round(size * 0.26), margin = size * 0.05;
    g.fillStyle = COLOUR.numberBack;
    g.fillRect(left + 1, top + 1, size - 2, margin + small * 1.1 + large * 1.1);
    g.fillStyle = COLOUR.number;
    g.textBaseline = 'top';
    g.font = `${small}px sans-serif`;
    g.textAlign = 'left';
    g.fillText(String(c.g), left + margin, top + margin);
    g.textAlign = 'right';
    g.fillText(String(c.h), left + size - margin, top + margin);
    g.textAlign = 'center';
    g.font = `bold ${large}px sans-serif`;
    g.fillText(String(c.f), left + size / 2, top + margin + small * 1.1);
  }

  /** @param {number} bits @param {number} fog */
  function cellKind(bits, fog) {
    if (fog && bits & CELL.fogged) return bits & CELL.open ? 'unknown' : 'hidden';
    return bits & CELL.open ? 'open' : 'crate';
  }

  // The map's cell side in CSS pixels.
  const cellPixels = () => $('map').clientWidth / GRID;
  const numbersShown = () => $('search-numbers').checked && cellPixels() >= NUMBERS_MIN_CELL_PX;

  // The search as it stood at the watched position (or, with the numbers
  // written and no watch, as it ended), over the whole map the page drew:
  // every cell again, the numbers under the marks, the route only once the
  // search is over, then the pawns and the watch's marks on top.
  /** @type {FogseekMapLayer} */
  function paintWatch(g, size, plan) {
    const numbers = numbersShown();
    if (!watch.on && !numbers) return;
    const paint = page.paint;
    for (let x = 0; x < GRID; ++x)
      for (let z = 0; z < GRID; ++z) {
        const [left, top] = page.spot(x, z, size), c = cellOf(x, z);
        paint.cell(g, left, top, size, cellKind(plan.cells[x * GRID + z], plan.fogOfWar), c.state === STATE.closed);
        if (watch.on && c.state === STATE.open) paintOpen(g, left, top, size);
      }
    g.lineWidth = 1;
    for (let i = 1; i < GRID; ++i) {
      paint.line(g, page.colour.grid, i * size, 0, i * size, GRID * size);
      paint.line(g, page.colour.grid, 0, i * size, GRID * size, i * size);
    }
    if (numbers) {
      cells.forEach((c, i) => {
        if (c.state !== STATE.notReached) paintNumbers(g, ...page.spot(...xz(i), size), size, c);
      });
    }
    if (!watch.on || watch.position === watch.total) paintRoute(g, size, plan);
    paint.pawn(g, ...page.spot(plan.targetX, plan.targetZ, size), size, 'T');
    paint.pawn(g, ...page.spot(plan.seekerX, plan.seekerZ, size), size, 'S');
    if (!watch.on) return;
    // Under written numbers the arrows keep to the cells' lower part.
    const [arrowY, reach] = numbers ? [ARROW_UNDER_NUMBERS_Y, ARROW_UNDER_NUMBERS_REACH] : [0.5, ARROW_REACH];
    cells.forEach((c, i) => {
      if (c.parentX < 0) return;
      const [x, z] = xz(i), [left, top] = page.spot(x, z, size), [pl, pt] = page.spot(c.parentX, c.parentZ, size);
      paintArrow(g, left + size / 2, top + size * arrowY, size, Math.sign(pl - left), Math.sign(pt - top), reach);
    });
    cells.forEach((c, i) => {
      if (c.reachedNow) paintReached(g, ...page.spot(...xz(i), size), size);
    });
    const taken = cells.findIndex((c) => c.taken === 1);
    if (taken >= 0) paintTaken(g, ...page.spot(...xz(taken), size), size);
  }

  // The watched search's route, as the page draws the plan's.
  /** @param {CanvasRenderingContext2D} g @param {number} size @param {FogseekPlan} plan */
  function paintRoute(g, size, plan) {
    /** @param {number} x @param {number} z */
    const centre = (x, z) => page.spot(x, z, size).map((p) => p + size / 2);
    const points = [centre(plan.seekerX, plan.seekerZ)];
    for (let i = 0, c; (c = program._planSearchRouteCell(watch.estimate, i)) >= 0; ++i) points.push(centre(...xz(c)));
    if (points.length < 2) return;
    page.paint.route(g, points, size);
    page.paint.ring(g, points[1][0], points[1][1], size);
  }

  // The log's rows, one per selection of the watched search.
  function buildLog() {
    const body = /** @type {HTMLTableSectionElement} */ ($('search-log').tBodies[0]);
    const rows = [];
    for (let i = 0; i < watch.total; ++i) {
      const x = selectionField(i, 'x'), z = selectionField(i, 'z'), px = selectionField(i, 'parentX');
      const numbers = {g: selectionField(i, 'g'), h: selectionField(i, 'h'), f: selectionField(i, 'f')};
      const row = document.createElement('tr');
      for (const [name, value] of Object.entries({x, z, ...numbers, selection: i + 1})) row.dataset[name] = String(value);
      const texts = [i + 1, named(x, z), numbers.g, numbers.h, numbers.f,
                     px < 0 ? 'none' : named(px, selectionField(i, 'parentZ')), selectionField(i, 'ties')];
      for (const text of texts) row.insertCell().textContent = String(text);
      rows.push(row);
    }
    body.replaceChildren(...rows);
    $('search-log-caption').textContent =
      `Search log of ${ESTIMATE_NAMES[watch.estimate]}: ${watch.total} cell${watch.total === 1 ? '' : 's'} taken`;
  }

  /** @param {number} position */
  function markRow(position) {
    const body = /** @type {HTMLTableSectionElement} */ ($('search-log').tBodies[0]);
    for (const row of body.querySelectorAll('[aria-current]')) row.removeAttribute('aria-current');
    const row = watch.on && position > 0 ? body.rows[position - 1] : null;
    if (!row) return;
    row.setAttribute('aria-current', 'true');
    // Scrolled inside the log's own box, so that the page itself stays put;
    // measured on screen, since the row's offsets count from whichever
    // ancestor the page's layout happens to position.
    const box = $('search-log-box'), head = /** @type {HTMLElement} */ ($('search-log').tHead);
    const r = row.getBoundingClientRect(), b = box.getBoundingClientRect();
    const top = b.top + head.getBoundingClientRect().height;
    if (r.top < top) box.scrollTop -= top - r.top;
    else if (r.bottom > b.bottom) box.scrollTop += r.bottom - b.bottom;
  }

  function positionText() {
    if (!watch.on) {
      return `The map shows the whole plan. Its search took ${watch.total} cell${watch.total === 1 ? '' : 's'} ` +
        'from the open set; switch on "Watch the search" to see them one at a time.';
    }
    if (watch.total === 0) return 'Selection 0 of 0: the seeker stands on the target, so the search takes no cell.';
    const where = watch.position === 0 ? ' Only the target is open: the search starts there and works back to ' +
      'the seeker.' : watch.position === watch.total ? ' The search is over.' : '';
    return `selection ${watch.position} of ${watch.total}.${where}`;
  }

  // Everything that shows the watched position, after it or the world changed.
  function showWatch() {
    readCells(watch.on ? watch.position : watch.total);
    markMap();
    markRow(watch.position);
    $('search-position').textContent = positionText();
    $('search-legend').hidden = !watch.on;
    $('search-watch').checked = watch.on;
    showNumbersNote();
    page.redrawMap();
    const cursor = page.cursor();
    if (cursor) tellCell(...cursor);
  }

  function stopPlay() {
    if (watch.timer !== null) clearInterval(watch.timer);
    watch.timer = null;
    $('search-play').textContent = 'Play';
    $('search-position').setAttribute('aria-live', 'polite');
  }

  /** @param {number} position */
  function watchAt(position) {
    watch.on = true;
    watch.position = Math.min(watch.total, Math.max(0, position));
    if (watch.position === watch.total) stopPlay();
    showWatch();
  }

  function play() {
    if (watch.timer !== null) {
      stopPlay();
      return;
    }
    if (!watch.on || watch.position === watch.total) watchAt(0);
    const rate = Number($('search-speed').value);
    // Said once as it starts, not at every cell.
    $('search-position').setAttribute('aria-live', 'off');
    $('search-play').textContent = 'Pause';
    watch.timer = window.setInterval(() => watchAt(watch.position + 1), MS_PER_SECOND / rate);
  }

  // Back to the whole search the map draws: the seeker's own, or the one chosen to compare.
  function leave() {
    stopPlay();
    watch.on = false;
    watch.position = 0;
    showWatch();
  }

  // A world the page shows anew: a step restarts a running watch on the new
  // plan; any other change ends it.
  /** @param {FogseekPlan} plan */
  function onShow(plan) {
    const stepped = plan.stepsTaken === watch.stepsTaken + 1;
    watch.stepsTaken = plan.stepsTaken;
    watch.total = program._planSearchNumber(watch.estimate, SEARCH.selections);
    buildLog();
    for (const b of document.querySelectorAll('.search-controls button')) /** @type {HTMLButtonElement} */ (b).disabled = false;
    if (watch.on && stepped) {
      stopPlay();
      watch.position = 0;
      showWatch();
    } else if (watch.on) {
      leave();
    } else {
      showWatch();
    }
  }

  /** @param {number} x @param {number} z */
  function terrainWords(x, z) {
    const plan = page.read(), bits = plan.cells[x * GRID + z];
    if (plan.fogOfWar && bits & CELL.fogged) return 'in the fog (the search counts it as open floor)';
    if (!(bits & CELL.open)) return 'a crate (the search never enters it)';
    return '';
  }

  // A cell's numbers as a line of text, at the watched position while watching.
  /** @param {number} x @param {number} z */
  function tellCell(x, z) {
    const c = cellOf(x, z);
    if (!c) return;
    const terrain = terrainWords(x, z);
    const state = c.state === STATE.closed ? 'closed' : c.state === STATE.open ? 'open' : 'not reached';
    const parts = [`Cell ${named(x, z)}: ${terrain ? terrain + ', ' : ''}${state}`];
    if (c.state !== STATE.notReached) {
      parts.push(`g ${c.g}, h ${c.h}, f ${c.f}`);
      parts.push(c.parentX < 0 ? 'no parent (the search starts here)' : `parent ${named(c.parentX, c.parentZ)}`);
    }
    if (watch.on && c.taken) parts.push('taken by this selection');
    else if (watch.on && c.reachedNow) parts.push('reached by this selection');
    const info = $('cell-info');
    info.textContent = parts.join('; ') + '.';
    info.dataset.x = String(x);
    info.dataset.z = String(z);
  }

  function showNumbersNote() {
    // The map grows while the numbers are asked for, so its size is read after.
    $('map-figure').classList.toggle('with-numbers', $('search-numbers').checked);
    const note = $('search-numbers-note'), px = Math.floor(cellPixels());
    note.textContent = $('search-numbers').checked && px < NUMBERS_MIN_CELL_PX ?
      `The map's cells are ${px} pixels wide here, too small to write three numbers in (they need ` +
      `${NUMBERS_MIN_CELL_PX}): widen the window or make the page's text smaller, print the worksheet, or ` +
      'point at a cell to read its numbers above.' : '';
  }

  // The samples in the watch's legend, painted by the layer's own painters.
  function drawLegend() {
    for (const canvas of document.querySelectorAll('canvas[data-watch-sample]')) {
      const c = /** @type {HTMLCanvasElement} */ (canvas), ratio = Math.min(window.devicePixelRatio || 1, 2);
      c.width = c.height = Math.round(c.clientWidth * ratio) || c.width;
      const g = /** @type {CanvasRenderingContext2D} */ (c.getContext('2d')), size = c.width;
      const kind = c.dataset.watchSample;
      page.paint.cell(g, 0, 0, size, 'open', kind === 'closed' || kind === 'taken');
      if (kind === 'open') paintOpen(g, 0, 0, size);
      else if (kind === 'taken') paintTaken(g, 0, 0, size);
      else if (kind === 'reached') paintReached(g, 0, 0, size);
      else if (kind === 'parent') paintArrow(g, size / 2, size / 2, size, -1, 0, ARROW_REACH);
    }
  }

  page.addMapLayer(paintWatch);
  page.onShow(onShow);
  page.onCell((kind, x, z) => {
    if (kind === 'point' || kind === 'press' || kind === 'cursor') tellCell(x, z);
  });

  /** @type {Record<string, () => void>} */
  const BUTTONS = {
    'search-start': () => watchAt(0),
    'search-back': () => watchAt(watch.on ? watch.position - 1 : 0),
    'search-step': () => watchAt(watch.on ? watch.position + 1 : 1),
    'search-end': () => watchAt(watch.total),
    'search-play': play,
  };
  for (const [id, act] of Object.entries(BUTTONS)) {
    $(id).addEventListener('click', () => {
      if (id !== 'search-play') stopPlay();
      act();
    });
  }
  $('search-watch').addEventListener('change', () => ($('search-watch').checked ? watchAt(0) : leave()));
  $('search-speed').addEventListener('change', () => {
    if (watch.timer === null) return;
    stopPlay();
    play();
  });
  $('search-numbers').addEventListener('change', showWatch);
  window.addEventListener('resize', showNumbersNote);

  // A click on a row watches that selection; a drag across the rows selects
  // their text to copy, and watches nothing. (A quick second click selects a
  // word, and still watches its row.)
  const pressedAt = {x: 0, y: 0};
  $('search-log').addEventListener('pointerdown', (/** @type {PointerEvent} */ e) => {
    pressedAt.x = e.clientX;
    pressedAt.y = e.clientY;
  });
  $('search-log').addEventListener('click', (/** @type {MouseEvent} */ e) => {
    if (Math.hypot(e.clientX - pressedAt.x, e.clientY - pressedAt.y) > DRAG_PX) return;
    const row = /** @type {HTMLElement | null} */ (/** @type {Element} */ (e.target).closest('tbody tr'));
    if (!row) return;
    stopPlay();
    watchAt(Number(row.dataset.selection));
  });
  // In the log's box the arrow keys move the watch a selection at a time.
  /** @type {Record<string, () => number>} */
  const LOG_KEYS = {
    ArrowUp: () => watch.position - 1, ArrowDown: () => watch.position + 1, Home: () => 0, End: () => watch.total,
  };
  $('search-log-box').addEventListener('keydown', (/** @type {KeyboardEvent} */ e) => {
    const to = LOG_KEYS[e.key];
    if (!to || e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    stopPlay();
    watchAt(to());
  });

  fogseek.search = {
    // Another script's choice of the search the map draws (compare.js):
    // its log, and while watching, the watch from its first selection.
    watch(estimate) {
      if (!(estimate in ESTIMATE_NAMES)) return;
      stopPlay();
      watch.estimate = estimate;
      watch.total = program._planSearchNumber(estimate, SEARCH.selections);
      buildLog();
      if (watch.on) watchAt(0);
      else showWatch();
    },
  };
  drawLegend();
})();
