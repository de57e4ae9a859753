// The page around the program: the seeker's plan drawn as a map beside the
// world, with the numbers a teacher talks about, read from the program's own
// search after every change; buttons and keys that step and choose exactly
// as a click and the menu do; and the address that shares the world.
'use strict';

(function() {
  var GRID = 20;
  var FIELD = {stepsTaken: 0, reachable: 1, routeSteps: 2, routeCost: 3, shortestReachable: 4,
               shortestSteps: 5, shortestCost: 6, replans: 7, lastStep: 8, seekerX: 9, seekerZ: 10,
               targetX: 11, targetZ: 12, fog: 13};
  var LAST_STEP = {none: 0, kept: 1, crate: 2, estimate: 3};
  var CELL = {open: 1, fogged: 2, closed: 4};
  var NOT_A_MENU_CHOICE = -1, WORLD_STARTED = -2;
  // A presentation clicker sends Page Down or the right arrow.
  var STEP_KEYS = {' ': true, Enter: true, ArrowRight: true, PageDown: true};
  var MAX_PIXEL_RATIO = 2;
  var COLOUR = {
    floor: '#f4f0e6', crate: '#8b5a2b', crateMark: '#f2d6a8', fog: '#80858f', fogLine: '#b3b7bf',
    hidden: 'rgba(139, 90, 43, 0.5)', closed: 'rgba(40, 120, 255, 0.3)', closedDot: '#1d4fa8',
    route: '#f2a100', routeEdge: '#3a2a00', seeker: '#1f5fd6', target: '#d62020', grid: 'rgba(0, 0, 0, 0.18)',
  };
  var $ = function(id) { return document.getElementById(id); };
  var shared = null;

  // The program's plan and what the seeker knows, as plain numbers.
  function readPlan() {
    var s = {cells: [], route: []};
    for (var name in FIELD) s[name] = Module._planNumber(FIELD[name]);
    for (var x = 0; x < GRID; ++x)
      for (var z = 0; z < GRID; ++z) s.cells.push(Module._planCell(x, z));
    for (var i = 0, c; (c = Module._planRouteCell(i)) >= 0; ++i) s.route.push(c);
    return s;
  }

  // The map shows the world as the camera faces it: far cells (low x) on
  // top, and z falling to the right.
  function spot(x, z, size) { return [(GRID - 1 - z) * size, x * size]; }

  // One cell: open floor plain; a crate filled and crossed; unknown hatched,
  // with a faint crate outline where the fog hides one; a closed cell tinted
  // and dotted. Each differs in mark as well as colour.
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

  function line(g, colour, x0, y0, x1, y1) {
    g.strokeStyle = colour;
    g.beginPath();
    g.moveTo(x0, y0);
    g.lineTo(x1, y1);
    g.stroke();
  }

  function dot(g, colour, x, y, r) {
    g.fillStyle = colour;
    g.beginPath();
    g.arc(x, y, r, 0, 2 * Math.PI);
    g.fill();
  }

  // The seeker is a round pawn marked S, the target a square one marked T.
  function paintPawn(g, left, top, size, which) {
    var c = size / 2, r = size * 0.4;
    g.fillStyle = which === 'S' ? COLOUR.seeker : COLOUR.target;
    g.strokeStyle = '#fff';
    g.lineWidth = Math.max(1, size / 14);
    g.beginPath();
    if (which === 'S') g.arc(left + c, top + c, r, 0, 2 * Math.PI);
    else g.rect(left + c - r, top + c - r, 2 * r, 2 * r);
    g.fill();
    g.stroke();
    g.fillStyle = '#fff';
    g.font = 'bold ' + Math.round(size * 0.55) + 'px sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(which, left + c, top + c + size * 0.03);
  }

  function paintRoute(g, points, size) {
    g.lineCap = g.lineJoin = 'round';
    [[COLOUR.routeEdge, size * 0.32], [COLOUR.route, size * 0.18]].forEach(function(pen) {
      g.strokeStyle = pen[0];
      g.lineWidth = pen[1];
      g.beginPath();
      points.forEach(function(p, i) { if (i) g.lineTo(p[0], p[1]); else g.moveTo(p[0], p[1]); });
      g.stroke();
    });
  }

  function cellKind(bits, fog) {
    if (fog && bits & CELL.fogged) return bits & CELL.open ? 'unknown' : 'hidden';
    return bits & CELL.open ? 'open' : 'crate';
  }

  function fitCanvas(canvas) {
    var ratio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
    var side = Math.round(canvas.clientWidth * ratio);
    if (canvas.width !== side) canvas.width = canvas.height = side;
    return canvas.getContext('2d');
  }

  function drawMap(s) {
    var canvas = $('map');
    if (!canvas.clientWidth) return;
    var g = fitCanvas(canvas), size = canvas.width / GRID;
    for (var x = 0; x < GRID; ++x)
      for (var z = 0; z < GRID; ++z) {
        var bits = s.cells[x * GRID + z], p = spot(x, z, size);
        paintCell(g, p[0], p[1], size, cellKind(bits, s.fog), bits & CELL.closed);
      }
    g.strokeStyle = COLOUR.grid;
    g.lineWidth = 1;
    for (var i = 1; i < GRID; ++i) {
      line(g, COLOUR.grid, i * size, 0, i * size, canvas.height);
      line(g, COLOUR.grid, 0, i * size, canvas.width, i * size);
    }
    var centre = function(x, z) { var p = spot(x, z, size); return [p[0] + size / 2, p[1] + size / 2]; };
    var points = [centre(s.seekerX, s.seekerZ)].concat(s.route.map(function(c) {
      return centre(Math.floor(c / GRID), c % GRID);
    }));
    if (points.length > 1) paintRoute(g, points, size);
    var t = spot(s.targetX, s.targetZ, size), k = spot(s.seekerX, s.seekerZ, size);
    paintPawn(g, t[0], t[1], size, 'T');
    paintPawn(g, k[0], k[1], size, 'S');
    if (points.length > 1) {
      g.strokeStyle = COLOUR.routeEdge;
      g.lineWidth = size * 0.12;
      g.beginPath();
      g.arc(points[1][0], points[1][1], size * 0.38, 0, 2 * Math.PI);
      g.stroke();
    }
  }

  // The legend's samples are painted by the map's own painters.
  function drawLegend() {
    Array.prototype.forEach.call(document.querySelectorAll('canvas[data-sample]'), function(canvas) {
      var g = fitCanvas(canvas), size = canvas.width, kind = canvas.getAttribute('data-sample');
      if (kind === 'S' || kind === 'T') {
        paintCell(g, 0, 0, size, 'open');
        paintPawn(g, 0, 0, size, kind);
      } else if (kind === 'route') {
        paintCell(g, 0, 0, size, 'open');
        paintRoute(g, [[0, size / 2], [size, size / 2]], size);
        g.strokeStyle = COLOUR.routeEdge;
        g.lineWidth = size * 0.12;
        g.beginPath();
        g.arc(size / 2, size / 2, size * 0.38, 0, 2 * Math.PI);
        g.stroke();
      } else {
        paintCell(g, 0, 0, size, kind === 'closed' ? 'open' : kind, kind === 'closed');
      }
    });
  }

  function routeSentence(s) {
    var here = s.seekerX === s.targetX && s.seekerZ === s.targetZ;
    if (here) return 'The seeker stands on the target: there is nothing left to plan, and a click takes no step.';
    if (!s.reachable)
      return 'There is no route: as far as the seeker knows, the target is walled in, so a click leaves it where it is.';
    return 'The seeker plans ' + s.routeSteps + ' step' + (s.routeSteps === 1 ? '' : 's') +
      ' to the target, at a cost of ' + s.routeCost + '; the ring marks its next step.';
  }

  var WHY = {};
  WHY[LAST_STEP.kept] = 'After the last step the seeker kept to its plan.';
  WHY[LAST_STEP.crate] = 'After the last step the plan changed: a crate came into view on the route it had ' +
    'planned through the fog.';
  WHY[LAST_STEP.estimate] = 'After the last step the plan changed, though nothing new stood in its way: the ' +
    "search's estimate counts a diagonal step as 20 where it costs 14, so a search from the new cell chose " +
    'another route.';

  function show(s, announce) {
    var noRoute = 'no route';
    var numbers = {
      'steps-taken': s.stepsTaken,
      'route-steps': s.reachable ? s.routeSteps : noRoute,
      'route-cost': s.reachable ? s.routeCost : noRoute,
      'shortest-steps': s.shortestReachable ? s.shortestSteps : noRoute,
      'shortest-cost': s.shortestReachable ? s.shortestCost : noRoute,
      'replans': s.replans,
    };
    for (var id in numbers) $(id).textContent = String(numbers[id]);
    var plan = routeSentence(s), why = WHY[s.lastStep] || '';
    $('plan-state').textContent = plan;
    $('plan-why').textContent = why;
    // What the map draws, as cells [x, z], for whoever reads the page by script.
    var cell = function(i) { return [Math.floor(i / GRID), i % GRID]; };
    $('map').dataset.route = JSON.stringify(s.route.map(cell));
    $('map').dataset.closed = JSON.stringify(s.cells.map(function(bits, i) {
      return bits & CELL.closed ? cell(i) : null;
    }).filter(Boolean));
    drawMap(s);
    if (announce) {
      $('announce').textContent = announce + ' ' + plan + ' ' + why + ' Steps taken ' + s.stepsTaken +
        ', replans ' + s.replans + '.';
    }
  }

  function showShare() {
    $('share-address').value = pageClock.address(shared);
  }

  // Every change the program makes reaches the page here, from its GLUT layer.
  Module.glutEvent = function(kind, value) {
    if (kind === 'start') {
      shared = pageClock.lastSecond();
      pageClock.started();
      Module._planRefresh(WORLD_STARTED);
      show(readPlan(), '');
      Array.prototype.forEach.call(document.querySelectorAll('.controls button'), function(b) {
        b.disabled = false;
      });
      showShare();
      return;
    }
    var rebuilt = Module._planRefresh(kind === 'menu' ? value : NOT_A_MENU_CHOICE);
    if (rebuilt) {
      shared = pageClock.lastSecond();
      showShare();
    }
    var s = readPlan();
    show(s, kind === 'menu' ? 'Menu entry chosen.' : s.lastStep === LAST_STEP.none ? 'No step.' :
      'Step ' + s.stepsTaken + '.');
  };

  function step() { if (Module.glutWindow) Module.glutWindow.step(); }

  // Space, Enter, the right arrow and Page Down step wherever the page has
  // focus, except on the controls that those keys work themselves.
  document.addEventListener('keydown', function(e) {
    if (!STEP_KEYS[e.key] || e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented) return;
    if (e.target.closest && e.target.closest('button, input, a, select, textarea, [role=menu]')) return;
    e.preventDefault();
    step();
  });
  $('step').addEventListener('click', step);
  Array.prototype.forEach.call(document.querySelectorAll('[data-entry]'), function(b) {
    b.addEventListener('click', function() {
      if (Module.glutWindow) Module.glutWindow.choose(b.getAttribute('data-entry'));
    });
  });
  $('show-map').addEventListener('change', function() {
    $('map-figure').hidden = !this.checked;
    if (this.checked && Module.calledRun) drawMap(readPlan());
  });
  $('share').addEventListener('click', function() {
    showShare();
    var field = $('share-address');
    field.focus();
    field.select();
    if (navigator.clipboard) {
      navigator.clipboard.writeText(field.value).then(function() {
        $('share-note').textContent = 'The address is copied.';
      }, function() {
        $('share-note').textContent = 'Copy the address above to share it.';
      });
    }
  });
  if (pageClock.refused)
    $('share-note').textContent = 'The address names no second this page can use, so the world comes ' +
      'from the clock. A second is a whole number, as in #second=1765000000.';
  window.addEventListener('resize', function() { if (Module.calledRun) drawMap(readPlan()); });
  drawLegend();
})();
