// The comparison of estimates beside the plan: the seeker's own search and
// two others over the same world (one whose estimate never overestimates,
// one with none), each as the program's search module ran it, in the
// `compare` table; the choice of which one the map draws (and which one is
// watched); and the truly shortest route, dashed on the map, with its switch.
// Every number is read from the program's exports after each change.
'use strict';

(() => {
  const fogseek = window.fogseek;
  // A page that could not start has no program, and nothing to compare.
  if (!fogseek.page || !fogseek.program) return;
  const page = fogseek.page, program = fogseek.program;
  const {grid: GRID, estimate: ESTIMATE, search: SEARCH, selection: SELECTION} = fogseek.facts;
  // The table's rows name the estimates as the page's contract does.
  /** @type {Record<string, number>} */
  const ESTIMATE_OF = {'program': ESTIMATE.program, 'never-over': ESTIMATE.neverOver, 'none': ESTIMATE.none};
  const NO_ROUTE = 'no route';
  const SHORTEST = {colour: '#7a1fa2', edge: '#fff', width: 0.12, edgeWidth: 0.22, dash: 0.28, gap: 0.18};
  /** @param {string} id @returns {any} */
  const $ = (id) => document.getElementById(id);
  let drawn = ESTIMATE.program;

  /** @param {(index: number) => number} cellAt @returns {number[]} */
  function cellsUntilEnd(cellAt) {
    const cells = [];
    for (let i = 0, c; (c = cellAt(i)) >= 0; ++i) cells.push(c);
    return cells;
  }

  /** @param {number} estimate @returns {FogseekDrawnSearch} */
  function searchOf(estimate) {
    const closed = [];
    const selections = program._planSearchNumber(estimate, SEARCH.selections);
    for (let i = 0; i < selections; ++i)
      closed.push(program._planSelection(estimate, i, SELECTION.x) * GRID +
                  program._planSelection(estimate, i, SELECTION.z));
    return {route: cellsUntilEnd((i) => program._planSearchRouteCell(estimate, i)), closed};
  }

  function showTable() {
    for (const row of /** @type {NodeListOf<HTMLTableRowElement>} */ (document.querySelectorAll('#compare tbody tr'))) {
      const estimate = ESTIMATE_OF[row.dataset.estimate || ''];
      /** @param {number} field */
      const number = (field) => program._planSearchNumber(estimate, field);
      const reachable = number(SEARCH.reachable) === 1;
      const values = {
        cost: reachable ? String(number(SEARCH.cost)) : NO_ROUTE,
        steps: reachable ? String(number(SEARCH.steps)) : NO_ROUTE,
        closed: String(number(SEARCH.closed)),
      };
      Object.assign(row.dataset, values);
      [values.cost, values.steps, values.closed].forEach((text, i) => { row.cells[i + 1].textContent = text; });
    }
  }

  /** @param {number} estimate */
  function choose(estimate) {
    drawn = estimate;
    page.drawSearch(estimate === ESTIMATE.program ? null : () => searchOf(drawn));
    if (fogseek.search) fogseek.search.watch(estimate);
  }

  // The shortest route dashed over the cells, on a white edge so that it
  // shows on floor, fog and crates alike; the plan's route, drawn over it,
  // hides it where the two run together. The dashes are strokes of their
  // own: a dash pattern would stay in the canvas's state.
  /** @param {CanvasRenderingContext2D} g @param {number[][]} points @param {number} size */
  function paintShortest(g, points, size) {
    /** @type {number[][]} */
    const dashes = [];
    const period = (SHORTEST.dash + SHORTEST.gap) * size, dash = SHORTEST.dash * size;
    // Dash k covers [k period, k period + dash] of the length along the route.
    let start = 0;
    for (let i = 1; i < points.length; ++i) {
      const [x0, y0] = points[i - 1], [x1, y1] = points[i], length = Math.hypot(x1 - x0, y1 - y0);
      /** @param {number} at */
      const point = (at) => [x0 + (x1 - x0) * (at - start) / length, y0 + (y1 - y0) * (at - start) / length];
      for (let k = Math.floor(start / period); k * period < start + length; ++k) {
        const from = Math.max(start, k * period), to = Math.min(start + length, k * period + dash);
        if (to > from) dashes.push([...point(from), ...point(to)]);
      }
      start += length;
    }
    for (const [colour, width] of /** @type {[string, number][]} */ (
      [[SHORTEST.edge, SHORTEST.edgeWidth], [SHORTEST.colour, SHORTEST.width]])) {
      g.lineWidth = width * size;
      for (const [x0, y0, x1, y1] of dashes) page.paint.line(g, colour, x0, y0, x1, y1);
    }
  }

  /** @param {number} x @param {number} z @param {number} size @returns {number[]} */
  const centre = (x, z, size) => page.spot(x, z, size).map((p) => p + size / 2);

  page.addMapLayer((g, size, plan) => {
    const cells = cellsUntilEnd((i) => program._planShortestRouteCell(i));
    $('map').dataset.shortest = JSON.stringify(cells.map((c) => [Math.floor(c / GRID), c % GRID]));
    if (!$('show-shortest').checked || !cells.length) return;
    paintShortest(g, [centre(plan.seekerX, plan.seekerZ, size),
                      ...cells.map((c) => centre(Math.floor(c / GRID), c % GRID, size))], size);
  }, true);

  function drawLegendSample() {
    const canvas = /** @type {HTMLCanvasElement | null} */ (document.querySelector('canvas[data-sample=shortest]'));
    if (!canvas) return;
    const g = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d')), size = canvas.width;
    page.paint.cell(g, 0, 0, size, 'open', false);
    paintShortest(g, [[0, size / 2], [size, size / 2]], size);
  }

  page.onShow(showTable);
  for (const radio of document.querySelectorAll('input[name=drawn-search]')) {
    radio.addEventListener('change', () => {
      const input = /** @type {HTMLInputElement} */ (radio);
      if (input.checked) choose(ESTIMATE_OF[input.value]);
    });
  }
  $('show-shortest').addEventListener('change', page.redrawMap);
  drawLegendSample();
})();
