// The page's hands on the world: the map as an editor of crates and pawns,
// play and pause, back and forward through the lesson's history, the world
// code and the address that share exactly what is on screen, and the
// ready-made lessons. Every change goes through the program's own exports;
// this script only asks, then has the page read everything again.
'use strict';

(() => {
  const fogseek = window.fogseek;
  // A page that could not start the program offers nothing to edit.
  if (!fogseek.program || !fogseek.glut || !fogseek.page) return;
  const program = fogseek.program, glut = fogseek.glut, page = fogseek.page;
  const {grid: GRID, cell: CELL, lastStep: LAST_STEP, edit: EDIT, editResult: EDIT_RESULT, history: HISTORY,
         codeResult: CODE_RESULT, lessons: LESSONS} = fogseek.facts;
  const WORLD_ADDRESS = '#world=';
  const SECOND_MS = 1000;
  // A presentation clicker's back button sends Page Up or the left arrow.
  const BACK_KEYS = new Set(['ArrowLeft', 'PageUp']);
  // The step keys' own rule (page.js): not where a control or the map uses the key.
  const KEYS_OWNED_BY = 'button, input, a, select, textarea, [role=menu], #map';
  /** @type {Record<string, number>} */
  const PAWN_KEYS = {s: EDIT.moveSeeker, t: EDIT.moveTarget};
  const GHOST_ALPHA = 0.55;
  const MARK_DASH = 0.2;
  /** @param {string} id @returns {any} */
  const $ = (id) => document.getElementById(id);

  /** @param {Readonly<Record<string, number>>} group @param {number} value */
  const nameOf = (group, value) => Object.keys(group).find((k) => group[k] === value) || '';
  /** @param {number} x @param {number} z */
  const where = (x, z) => `(${x}, ${z})`;

  // WORDS beside the world, and the numbers and the map read anew; screen
  // readers hear the words with the plan's sentence.
  /** @param {string} words */
  function say(words) {
    $('world-note').textContent = words;
    page.refresh(words);
  }

  // ---- Editing on the map ----

  // Refusals and no-ops in words; a done edit says what it did.
  /** @type {Record<string, string>} */
  const REFUSED = {
    unchanged: '',
    offGrid: 'That cell is not on the grid.',
    onPawn: 'A crate cannot go on a pawn: move the pawn away first.',
    onCrate: 'A pawn cannot stand on a crate: remove the crate first.',
  };
  /** @type {Record<number, (x: number, z: number) => string>} */
  const DONE = {
    [EDIT.placeCrate]: (x, z) => `Crate placed at ${where(x, z)}.`,
    [EDIT.removeCrate]: (x, z) => `Crate removed from ${where(x, z)}.`,
    [EDIT.moveSeeker]: (x, z) => `Seeker put at ${where(x, z)}; it sees the cells around it.`,
    [EDIT.moveTarget]: (x, z) => `Target put at ${where(x, z)}.`,
    [EDIT.clearCrates]: () => 'Every crate is cleared away.',
    [EDIT.coverFog]: () => 'Fog covers everything again, except the cells around the seeker.',
  };
  const IN_FOG = ' It is in the fog: the seeker does not know of it until it comes into view.';

  // KIND at [x, z] through the program; the page reads the new world after it.
  /** @param {number} kind @param {number} x @param {number} z */
  function edit(kind, x, z) {
    const result = nameOf(EDIT_RESULT, program._planEdit(kind, x, z));
    if (result !== 'done') {
      if (REFUSED[result]) say(REFUSED[result]);
      return;
    }
    const s = page.read();
    const hidden = kind === EDIT.placeCrate && s.fogOfWar && (s.cells[x * GRID + z] & CELL.fogged);
    const words = DONE[kind](x, z) + (hidden ? IN_FOG : '');
    say(words);
  }

  const editing = () => Boolean($('edit-world').checked);
  /** @type {{kind: string, x: number, z: number} | null} */
  let drag = null;
  // The cell "Put the seeker here" and "Put the target here" mean: the
  // keyboard cursor's, last time it moved.
  /** @type {[number, number] | null} */
  let mark = null;

  /** @param {FogseekPlan} s @param {number} x @param {number} z */
  function pawnAt(s, x, z) {
    if (s.seekerX === x && s.seekerZ === z) return 'seeker';
    if (s.targetX === x && s.targetZ === z) return 'target';
    return '';
  }

  /** @param {FogseekPlan} s @param {number} x @param {number} z */
  const crateAt = (s, x, z) => !(s.cells[x * GRID + z] & CELL.open);

  // A press on a pawn picks it up; elsewhere the first cell decides whether
  // the drag places or removes crates.
  /** @type {Record<string, (x: number, z: number) => void>} */
  const ON_CELL = {
    press(x, z) {
      const s = page.read(), pawn = pawnAt(s, x, z);
      if (pawn) {
        drag = {kind: pawn, x, z};
        return;
      }
      drag = {kind: crateAt(s, x, z) ? 'remove' : 'place', x, z};
      edit(drag.kind === 'place' ? EDIT.placeCrate : EDIT.removeCrate, x, z);
    },
    drag(x, z) {
      if (!drag) return;
      drag.x = x;
      drag.z = z;
      if (drag.kind === 'place' || drag.kind === 'remove')
        edit(drag.kind === 'place' ? EDIT.placeCrate : EDIT.removeCrate, x, z);
      else page.redrawMap();
    },
    release(x, z) {
      const held = drag;
      drag = null;
      if (held && (held.kind === 'seeker' || held.kind === 'target'))
        edit(held.kind === 'seeker' ? EDIT.moveSeeker : EDIT.moveTarget, x, z);
      page.redrawMap();
    },
    // A pointer that let go off the map dropped what it held.
    point() {
      if (!drag) return;
      drag = null;
      page.redrawMap();
    },
    cursor(x, z) {
      mark = [x, z];
    },
    choose(x, z) {
      mark = [x, z];
      edit(crateAt(page.read(), x, z) ? EDIT.removeCrate : EDIT.placeCrate, x, z);
    },
  };
  page.onCell((kind, x, z) => {
    if (editing() && ON_CELL[kind]) ON_CELL[kind](x, z);
  });

  /** @param {number} kind */
  function putPawn(kind) {
    const at = page.cursor() || mark;
    if (!at) {
      say('First choose a cell: give the map the focus and move its cursor with the arrow keys.');
      return;
    }
    edit(kind, at[0], at[1]);
  }

  // While editing: the pawn being dragged, faint where it would land, and
  // the cell the buttons put a pawn on while the map's own cursor is hidden.
  page.addMapLayer((g, size) => {
    if (!editing()) return;
    if (drag && (drag.kind === 'seeker' || drag.kind === 'target')) {
      g.globalAlpha = GHOST_ALPHA;
      page.paint.pawn(g, ...page.spot(drag.x, drag.z, size), size, drag.kind === 'seeker' ? 'S' : 'T');
      g.globalAlpha = 1;
    }
    if (mark && !page.cursor()) {
      const [left, top] = page.spot(mark[0], mark[1], size);
      g.setLineDash([size * MARK_DASH, size * MARK_DASH]);
      g.lineWidth = Math.max(2, size / 10);
      g.strokeStyle = page.colour.cursor;
      g.strokeRect(left + 1, top + 1, size - 2, size - 2);
      g.setLineDash([]);
    }
  });

  $('map').addEventListener('keydown', (/** @type {KeyboardEvent} */ e) => {
    const kind = PAWN_KEYS[e.key.toLowerCase()];
    if (!editing() || kind === undefined || e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    putPawn(kind);
  });
  $('edit-world').addEventListener('change', () => {
    const on = editing();
    $('edit-tools').hidden = !on;
    $('map').classList.toggle('editing', on);
    // The map is where editing happens: it shows while editing.
    if (on && !$('show-map').checked) $('show-map').click();
    drag = null;
    say(on ? 'Editing: the map now places and removes crates and moves the pawns.' : '');
    page.redrawMap();
  });
  /** @type {[string, () => void][]} */
  const EDIT_BUTTONS = [
    ['put-seeker', () => putPawn(EDIT.moveSeeker)],
    ['put-target', () => putPawn(EDIT.moveTarget)],
    ['clear-crates', () => edit(EDIT.clearCrates, 0, 0)],
    ['cover-fog', () => edit(EDIT.coverFog, 0, 0)],
  ];
  for (const [id, act] of EDIT_BUTTONS) $(id).addEventListener('click', act);

  // ---- Play ----

  /** @type {number} */
  let playTimer = 0;

  /** @param {FogseekPlan} s */
  function playStop(s) {
    if (s.seekerX === s.targetX && s.seekerZ === s.targetZ)
      return `The seeker is on the target, after ${s.stepsTaken} steps at a walk cost of ${s.walkCost}.`;
    if (!s.routeReachable) return 'There is no route to the target left, as far as the seeker knows.';
    return '';
  }

  /** @param {boolean} on */
  function showPlaying(on) {
    $('play').setAttribute('aria-pressed', String(on));
    $('play').textContent = on ? 'Pause' : 'Play';
  }

  /** @param {string} words */
  function pause(words) {
    if (!playTimer) return;
    clearTimeout(playTimer);
    playTimer = 0;
    showPlaying(false);
    if (words) say(words);
  }

  const stepGap = () => SECOND_MS / Number($('speed').value);

  // One step as a click takes it; play ends on the target, with no route,
  // or after a step that moved nothing.
  function playStep() {
    glut.step();
    const s = page.read();
    const end = playStop(s) || (s.lastStep === LAST_STEP.none ? 'The last step moved nothing.' : '');
    if (end) {
      pause(`Play stopped. ${end}`);
    } else {
      playTimer = window.setTimeout(playStep, stepGap());
    }
  }

  $('play').addEventListener('click', () => {
    if (playTimer) {
      pause('Paused.');
      return;
    }
    const end = playStop(page.read());
    if (end) {
      say(`Nothing to play. ${end}`);
      return;
    }
    showPlaying(true);
    say('Playing.');
    playTimer = window.setTimeout(playStep, 0);
  });
  $('speed').addEventListener('change', () => {
    if (!playTimer) return;
    clearTimeout(playTimer);
    playTimer = window.setTimeout(playStep, stepGap());
  });

  // ---- Back and forward ----

  /** @param {boolean} back */
  function travel(back) {
    pause('');
    if (!(back ? program._planBack() : program._planForward())) return;
    const words = back ? 'Back one action.' : 'Forward one action.';
    say(words);
  }

  function showHistory() {
    $('back').disabled = program._planHistory(HISTORY.back) <= 0;
    $('forward').disabled = program._planHistory(HISTORY.forward) <= 0;
  }

  $('back').addEventListener('click', () => travel(true));
  $('forward').addEventListener('click', () => travel(false));
  document.addEventListener('keydown', (e) => {
    if (!BACK_KEYS.has(e.key) || e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented || !fogseek.started) return;
    const target = /** @type {Element} */ (e.target);
    if (target.closest && target.closest(KEYS_OWNED_BY)) return;
    e.preventDefault();
    travel(true);
  });

  // ---- World codes and the address ----

  function currentCode() {
    let code = '';
    for (let i = 0, n = program._planCodeLength(); i < n; ++i) code += String.fromCharCode(program._planCodeChar(i));
    return code;
  }

  const addressOf = (/** @type {string} */ code) => location.href.replace(/#.*$/, '') + WORLD_ADDRESS + code;

  /** @type {Record<string, string>} */
  const CODE_REFUSED = {
    empty: 'There is no world code there: paste one into the field first.',
    malformed: 'That is not a world code: a code is made of letters, digits, - and _ alone, and this one has ' +
      'other characters or is not the length of one.',
    damaged: 'That world code has been cut short or changed: its check does not match what it says.',
    impossible: 'That world code describes a world that cannot be, such as a pawn on a crate.',
    tooLong: 'That text is far too long to be a world code.',
  };

  // The world of CODE, or the world left as it was; the result's name.
  /** @param {string} code */
  function openCode(code) {
    pause('');
    program._planCodeClear();
    for (const c of code) if (!program._planCodePut(/** @type {number} */ (c.codePointAt(0)))) return 'tooLong';
    return nameOf(CODE_RESULT, program._planCodeOpen());
  }

  // What was written in the world-code field last: a field that holds
  // something else is being typed in, and is left alone.
  let written = '';

  function showCode() {
    const code = currentCode(), field = $('world-code');
    if (document.activeElement !== field || field.value === written) field.value = code;
    written = code;
    $('share-address').value = addressOf(code);
  }

  function applyCode() {
    const text = $('world-code').value.trim();
    // A whole address pasted in holds the code after its mark.
    const at = text.indexOf(WORLD_ADDRESS);
    const result = openCode(at < 0 ? text : text.slice(at + WORLD_ADDRESS.length));
    if (result === 'opened') {
      written = '';
      say('The world code is opened: this is its world.');
    } else {
      say(`${CODE_REFUSED[result]} The world is as it was.`);
    }
  }

  const FROM_DISK = 'This page was opened from a file on this computer, so its address works only here: ' +
    'share the world code instead, which anyone can paste into their own page.';

  $('share').addEventListener('click', () => {
    showCode();
    const field = $('share-address');
    field.focus();
    field.select();
    const note = location.protocol === 'file:' ? `${FROM_DISK} ` : '';
    if (navigator.clipboard) {
      navigator.clipboard.writeText(field.value).then(() => {
        $('share-note').textContent = `${note}The address is copied.`;
      }, () => {
        $('share-note').textContent = `${note}Copy the address above to share it.`;
      });
    }
  });
  $('apply-code').addEventListener('click', applyCode);
  $('world-code').addEventListener('keydown', (/** @type {KeyboardEvent} */ e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    applyCode();
  });
  if (location.protocol === 'file:') $('share-note').textContent = FROM_DISK;

  // An address with a world code opens its world once the program has
  // built the clock's; a code it cannot open leaves the clock's world.
  function openAddress() {
    if (!location.hash.startsWith(WORLD_ADDRESS)) return;
    const result = openCode(location.hash.slice(WORLD_ADDRESS.length));
    if (result === 'opened') {
      say('This is the world the address holds.');
    } else {
      say(`The address does not hold a world this page can open. ${CODE_REFUSED[result]} ` +
        'This is the world the clock built instead.');
    }
  }

  // ---- Lessons ----

  /** @param {FogseekLesson} lesson */
  function openLesson(lesson) {
    const result = openCode(lesson.code);
    if (result !== 'opened') {
      say(`The lesson "${lesson.name}" could not be opened: ${CODE_REFUSED[result]}`);
      return;
    }
    const words = `Lesson opened: ${lesson.name}. ${lesson.watch}`;
    say(words);
    $('window').scrollIntoView({block: 'nearest'});
    $('step').focus({preventScroll: true});
  }

  for (const lesson of LESSONS) {
    const item = document.createElement('li'), button = document.createElement('button');
    const watch = document.createElement('span');
    item.dataset.lesson = lesson.id;
    button.type = 'button';
    button.disabled = true;
    button.textContent = lesson.name;
    button.addEventListener('click', () => openLesson(lesson));
    watch.textContent = ` ${lesson.watch}`;
    item.append(button, watch);
    $('lessons').append(item);
  }

  page.onShow(() => {
    showHistory();
    showCode();
  });
  // The page takes changes once the program's start has ended, just after
  // its main loop began.
  function whenStarted() {
    if (document.body.classList.contains('failed')) return;
    if (!fogseek.started) {
      window.setTimeout(whenStarted, 0);
      return;
    }
    for (const b of document.querySelectorAll('#walk-controls button, #editor button, #lessons button, #apply-code'))
      /** @type {HTMLButtonElement} */ (b).disabled = false;
    $('edit-world').disabled = false;
    $('speed').disabled = false;
    openAddress();
    showHistory();
    showCode();
  }
  // The page opened from disk holds the program inside itself, which may
  // start while the page's later scripts still load: this one among them.
  if (fogseek.started) whenStarted();
  else glut.subscribe((kind) => {
    if (kind === 'start') whenStarted();
  });
})();
