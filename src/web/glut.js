// The GLUT calls the program makes, over the page's canvas: the window is the
// canvas, drawn at the screen's density; frames follow the browser's
// animation frames, asked for only while someone can see the canvas; mouse,
// pen, touch and wheel notches arrive as GLUT's presses and releases; and
// the pop-up menu is made of the page's own elements. It knows nothing of
// the page around the canvas: it offers the program's module one small
// interface, glut (see `face` below), through which anyone may hear of the
// program's changes, and step and choose as a person does. An Emscripten JavaScript library: its objects live inside the
// program's module, and functions stand in it as text, so they are written
// as function expressions.
'use strict';

/**
 * @typedef {{element: HTMLDivElement, callback: number}} Menu
 * @typedef {{pointerId: number, button: number, clientX: number, clientY: number}} PointerPlace
 */

// What the library's functions share, as the program's module holds it.
const FixedGLUT = {
  DOWN: 0,
  UP: 1,
  // The wheel is two more buttons, as the desktop's toolkit reports it.
  WHEEL_UP_BUTTON: 3,
  WHEEL_DOWN_BUTTON: 4,
  LEFT_BUTTON: 0,
  RIGHT_BUTTON: 2,
  // DOM buttons 0..2 are left, middle and right, numbered as GLUT numbers them.
  BUTTONS: 3,
  LONG_PRESS_MS: 500,
  // A press that moves further than this is no longer a tap.
  TAP_SLOP_PX: 10,
  // The menu opens just beside the pointer, so that the release of the
  // press that opened it does not land on an entry.
  MENU_OFFSET_PX: 2,

  // Wheel deltas in pixels, whatever their unit: a mouse wheel's notch is
  // about this many pixels, three lines, or a page.
  NOTCH_PX: 100,
  LINES_PER_NOTCH: 3,
  // One event this large is a wheel's notch, in engines that make a notch
  // as small as 40 pixels: a step, or one per NOTCH_PX.
  ONE_NOTCH_PX: 30,
  // Smaller deltas, as a trackpad sends dozens of, add up: half a notch
  // steps once and the rest is dropped, so one gentle scroll gives few steps.
  WHEEL_STEP_PX: 50,
  // The canvas draws at the screen's density up to this, for a sharp
  // picture without a huge drawing buffer.
  MAX_PIXEL_RATIO: 2,
  // The DOM's pressed-buttons bit of buttons 0..2.
  BUTTON_BITS: [1, 4, 2],

  /** @type {HTMLCanvasElement} */
  canvas: /** @type {?} */ (null),
  width: 0,
  height: 0,
  displayFunc: 0,
  reshapeFunc: 0,
  mouseFunc: 0,
  redisplayPending: false,
  // An animation frame was asked for and has not come yet.
  frameAsked: false,
  // The canvas is in the page's view; the page's own visibility is the
  // document's. Out of sight no frame is asked for, so that an idle page
  // that nobody sees costs nothing to draw, and a redisplay posted
  // meanwhile waits for the canvas to be seen again.
  inView: true,
  timersRun: 0,
  // Per menu id, from 1: its element and the program's callback.
  /** @type {Array<?Menu>} */
  menus: [null],
  currentMenu: 0,
  // Per button: the id of the menu it opens.
  /** @type {Record<number, number>} */
  attached: {},
  /** @type {?Menu} */
  openMenu: null,
  // The pointer and button that opened the menu, while that button is down.
  /** @type {?{pointer: number, button: number}} */
  menuOpener: null,
  /** @type {Record<number, boolean>} */
  pressed: {},
  // A finger down that may become a tap or a long press.
  /** @type {?{start: PointerPlace, timer: number}} */
  touch: null,
  wheelPx: 0,
  // Whoever subscribed, and whether the main loop runs, after which a
  // step or a choice has a window and a menu to act on.
  /** @type {FogseekGlutListener[]} */
  listeners: [],
  looping: false,

  /** @type {FogseekGlut} */
  face: {
    // LISTENER(kind, value) hears of every change the program made:
    // 'start' once its main loop runs, 'release' of a button (which may
    // have stepped) with the button, 'menu' with the value chosen.
    subscribe: function(listener) { FixedGLUT.listeners.push(listener); },
    // A step is a press and a release of the left button, in the window's middle.
    step: function() {
      if (FixedGLUT.looping)
        FixedGLUT.click(FixedGLUT.LEFT_BUTTON, [FixedGLUT.width >> 1, FixedGLUT.height >> 1]);
    },
    // How many of the program's timer callbacks have run: they run whether
    // or not the canvas is seen, as a covered window's timers do.
    /** @returns {number} */
    timersRun: function() { return FixedGLUT.timersRun; },
    // An entry is chosen by its label through the menu's own callback.
    choose: function(label) {
      if (!FixedGLUT.looping) return;
      for (const m of FixedGLUT.menus) {
        if (!m) continue;
        for (const entry of m.element.children)
          if (entry.textContent === label) /** @type {HTMLElement} */ (entry).click();
      }
    },
  },

  /** @returns {boolean} */
  seen: function() { return FixedGLUT.inView && document.visibilityState !== 'hidden'; },

  // One animation frame for a waiting redisplay, while the canvas is seen.
  askFrame: function() {
    if (!FixedGLUT.redisplayPending || FixedGLUT.frameAsked || !FixedGLUT.seen()) return;
    FixedGLUT.frameAsked = true;
    requestAnimationFrame(FixedGLUT.display);
  },

  // A frame asked for just before the canvas left sight draws nothing: its
  // redisplay waits for the return.
  display: function() {
    FixedGLUT.frameAsked = false;
    if (!FixedGLUT.seen()) return;
    FixedGLUT.redisplayPending = false;
    if (FixedGLUT.displayFunc) getWasmTableEntry(FixedGLUT.displayFunc)();
    FixedGL.flush();
  },

  // A timer's callback F with its VALUE, given to setTimeout as they are, so
  // that the spin's timer, set anew on every tick, makes no closure.
  /** @param {number} f @param {number} value */
  timer: function(f, value) {
    ++FixedGLUT.timersRun;
    getWasmTableEntry(f)(value);
  },

  /** @param {string} kind @param {number} value */
  tell: function(kind, value) {
    for (const listener of FixedGLUT.listeners) listener(kind, value);
  },

  /** @param {number} button @param {number} state @param {number} x @param {number} y */
  mouse: function(button, state, x, y) {
    if (FixedGLUT.mouseFunc)
      getWasmTableEntry(FixedGLUT.mouseFunc)(button, state, x, y);
    if (state === FixedGLUT.UP) FixedGLUT.tell('release', button);
  },

  // Where an event stands in window pixels, row 0 on top, whatever the
  // canvas's drawing density.
  /** @param {{clientX: number, clientY: number}} e @returns {[number, number]} */
  place: function(e) {
    const r = FixedGLUT.canvas.getBoundingClientRect();
    return [Math.round((e.clientX - r.left) * FixedGLUT.width / r.width),
            Math.round((e.clientY - r.top) * FixedGLUT.height / r.height)];
  },

  /** @param {number} button @param {[number, number]} p */
  click: function(button, p) {
    FixedGLUT.mouse(button, FixedGLUT.DOWN, p[0], p[1]);
    FixedGLUT.mouse(button, FixedGLUT.UP, p[0], p[1]);
  },

  // The drawing buffer holds the canvas's shown size at the screen's
  // density, in the window's proportions, so the picture is sharp and the
  // same in proportion everywhere; true when its size changed.
  /** @returns {boolean} */
  fitDensity: function() {
    const c = FixedGLUT.canvas;
    const ratio = Math.min(window.devicePixelRatio || 1, FixedGLUT.MAX_PIXEL_RATIO);
    const width = Math.max(1, Math.round((c.clientWidth || FixedGLUT.width) * ratio));
    const height = Math.max(1, Math.round(width * FixedGLUT.height / FixedGLUT.width));
    if (width === c.width && height === c.height) return false;
    c.width = width;
    c.height = height;
    return true;
  },

  // The canvas came into the view or left it.
  /** @param {IntersectionObserverEntry[]} entries */
  onSight: function(entries) {
    FixedGLUT.inView = entries[entries.length - 1].isIntersecting;
    FixedGLUT.askFrame();
  },

  // The program hears of a new buffer size as a window's reshape.
  refit: function() {
    if (!FixedGLUT.fitDensity()) return;
    const c = FixedGLUT.canvas;
    if (FixedGLUT.reshapeFunc) getWasmTableEntry(FixedGLUT.reshapeFunc)(c.width, c.height);
    _glutPostRedisplay();
  },

  // The menu opens beside the pointer, never under it, so that the release
  // of the press that opened it chooses nothing; where there is no room on
  // one side it opens on the other, and always inside the visible page.
  /** @param {number} id @param {PointerEvent | PointerPlace} e */
  showMenu: function(id, e) {
    FixedGLUT.hideMenu();
    const m = FixedGLUT.menus[id];
    if (!m) return;
    const el = m.element, gap = FixedGLUT.MENU_OFFSET_PX;
    el.hidden = false;
    const view = window.visualViewport;
    const left = view ? view.offsetLeft : 0, top = view ? view.offsetTop : 0;
    const right = left + (view ? view.width : document.documentElement.clientWidth);
    const bottom = top + (view ? view.height : document.documentElement.clientHeight);
    /** @param {number} at @param {number} size @param {number} low @param {number} high */
    const place = function(at, size, low, high) {
      const p = at + gap + size <= high ? at + gap : at - gap - size;
      return Math.max(low, Math.min(p, high - size));
    };
    el.style.left = place(e.clientX, el.offsetWidth, left, right) + 'px';
    el.style.top = place(e.clientY, el.offsetHeight, top, bottom) + 'px';
    FixedGLUT.openMenu = m;
    FixedGLUT.menuOpener = e.pointerId === undefined ? null : {pointer: e.pointerId, button: e.button};
    const first = /** @type {?HTMLElement} */ (el.firstElementChild);
    if (first) first.focus({preventScroll: true});
  },

  hideMenu: function() {
    if (FixedGLUT.openMenu) FixedGLUT.openMenu.element.hidden = true;
    FixedGLUT.openMenu = null;
  },

  /** @param {Menu} m @param {number} value */
  choose: function(m, value) {
    FixedGLUT.hideMenu();
    getWasmTableEntry(m.callback)(value);
    FixedGLUT.tell('menu', value);
  },

  /** @param {number} button @param {PointerEvent} e */
  press: function(button, e) {
    if (FixedGLUT.pressed[button]) return;
    FixedGLUT.pressed[button] = true;
    const p = FixedGLUT.place(e);
    FixedGLUT.mouse(button, FixedGLUT.DOWN, p[0], p[1]);
  },

  /** @param {number} button @param {PointerEvent} e */
  release: function(button, e) {
    if (!FixedGLUT.pressed[button]) return;
    FixedGLUT.pressed[button] = false;
    const p = FixedGLUT.place(e);
    FixedGLUT.mouse(button, FixedGLUT.UP, p[0], p[1]);
  },

  // Mouse, pen and touch arrive alike as pointers. A mouse or pen button
  // pressed over the canvas captures the pointer, so its release is
  // reported wherever it happens, as a pointer grab does.
  /** @param {PointerEvent} e */
  onPointerDown: function(e) {
    // A finger's press brings no mouse events after it.
    if (e.pointerType === 'touch') { e.preventDefault(); FixedGLUT.touchDown(e); return; }
    if (e.button < 0 || e.button >= FixedGLUT.BUTTONS) return;
    if (FixedGLUT.openMenu) { FixedGLUT.hideMenu(); return; }
    const menu = FixedGLUT.attached[e.button];
    if (menu) { FixedGLUT.showMenu(menu, e); return; }
    FixedGLUT.canvas.setPointerCapture(e.pointerId);
    FixedGLUT.press(e.button, e);
  },

  // A second button pressed or released while another is held comes as a
  // move that names the button.
  /** @param {PointerEvent} e */
  onPointerMove: function(e) {
    if (e.pointerType === 'touch') { FixedGLUT.touchMove(e); return; }
    if (e.button < 0 || e.button >= FixedGLUT.BUTTONS || FixedGLUT.attached[e.button]) return;
    if (e.buttons & FixedGLUT.BUTTON_BITS[e.button]) FixedGLUT.press(e.button, e);
    else FixedGLUT.release(e.button, e);
  },

  /** @param {PointerEvent} e */
  onPointerUp: function(e) {
    if (e.pointerType === 'touch') { FixedGLUT.touchUp(e); return; }
    if (e.button >= 0 && e.button < FixedGLUT.BUTTONS) FixedGLUT.release(e.button, e);
  },

  /** @param {WheelEvent} e */
  onWheel: function(e) {
    e.preventDefault();
    const unit = [1, FixedGLUT.NOTCH_PX / FixedGLUT.LINES_PER_NOTCH, FixedGLUT.NOTCH_PX][e.deltaMode] || 1;
    const delta = e.deltaY * unit;
    if (delta === 0) return;
    // A turn the other way starts afresh.
    if (delta * FixedGLUT.wheelPx < 0) FixedGLUT.wheelPx = 0;
    FixedGLUT.wheelPx += delta;
    const size = Math.abs(FixedGLUT.wheelPx);
    if (size < FixedGLUT.WHEEL_STEP_PX && Math.abs(delta) < FixedGLUT.ONE_NOTCH_PX) return;
    const button = FixedGLUT.wheelPx < 0 ? FixedGLUT.WHEEL_UP_BUTTON : FixedGLUT.WHEEL_DOWN_BUTTON;
    FixedGLUT.wheelPx = 0;
    for (let n = Math.max(1, Math.floor(size / FixedGLUT.NOTCH_PX)); n > 0; --n)
      FixedGLUT.click(button, FixedGLUT.place(e));
  },

  // A tap is a left click; a finger held still opens the menu attached to
  // the right button, if any, and lifted over an entry chooses it.
  /** @param {PointerEvent} e */
  touchDown: function(e) {
    FixedGLUT.hideMenu();
    FixedGLUT.cancelTouch();
    if (!e.isPrimary) return;
    const start = {pointerId: e.pointerId, button: e.button, clientX: e.clientX, clientY: e.clientY};
    FixedGLUT.touch = {
      start: start,
      timer: window.setTimeout(function() {
        FixedGLUT.touch = null;
        const menu = FixedGLUT.attached[FixedGLUT.RIGHT_BUTTON];
        if (!menu) return;
        if (FixedGLUT.canvas.hasPointerCapture(start.pointerId))
          FixedGLUT.canvas.releasePointerCapture(start.pointerId);
        FixedGLUT.showMenu(menu, start);
      }, FixedGLUT.LONG_PRESS_MS),
    };
  },

  /** @param {PointerEvent} e */
  touchMove: function(e) {
    const s = FixedGLUT.touch;
    if (s && s.start.pointerId === e.pointerId &&
        Math.hypot(e.clientX - s.start.clientX, e.clientY - s.start.clientY) > FixedGLUT.TAP_SLOP_PX)
      FixedGLUT.cancelTouch();
  },

  /** @param {PointerEvent} e */
  touchUp: function(e) {
    const s = FixedGLUT.touch;
    if (!s || s.start.pointerId !== e.pointerId) return;
    FixedGLUT.cancelTouch();
    FixedGLUT.click(FixedGLUT.LEFT_BUTTON, FixedGLUT.place(e));
  },

  cancelTouch: function() {
    if (FixedGLUT.touch) clearTimeout(FixedGLUT.touch.timer);
    FixedGLUT.touch = null;
  },

  listen: function() {
    const c = FixedGLUT.canvas;
    c.addEventListener('pointerdown', FixedGLUT.onPointerDown);
    c.addEventListener('pointermove', FixedGLUT.onPointerMove);
    c.addEventListener('pointerup', FixedGLUT.onPointerUp);
    c.addEventListener('pointercancel', FixedGLUT.cancelTouch);
    c.addEventListener('wheel', FixedGLUT.onWheel, {passive: false});
    c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    // The buttons' own effects (selecting, scrolling by the middle button)
    // stay off the canvas; the pointer events above are the input.
    c.addEventListener('mousedown', function(e) { e.preventDefault(); });
    window.addEventListener('resize', FixedGLUT.refit);
    if (window.ResizeObserver) new ResizeObserver(FixedGLUT.refit).observe(c);
    if (window.IntersectionObserver) new IntersectionObserver(FixedGLUT.onSight).observe(c);
    document.addEventListener('visibilitychange', FixedGLUT.askFrame);
    document.addEventListener('keydown', FixedGLUT.onMenuKey);
    document.addEventListener('pointerdown', function(e) {
      if (FixedGLUT.openMenu && !FixedGLUT.openMenu.element.contains(/** @type {?Node} */ (e.target)) &&
          e.target !== c)
        FixedGLUT.hideMenu();
    });
    // Once the button that opened the menu is up, only a new press chooses.
    const forget = function(/** @type {PointerEvent} */ e) { if (FixedGLUT.openerReleased(e)) FixedGLUT.menuOpener = null; };
    document.addEventListener('pointerup', forget);
    document.addEventListener('pointermove', forget);
  },

  // The button that opened the menu came up: a pointer's last button
  // comes up as pointerup, one of several as a move that names it.
  /** @param {PointerEvent} e @returns {boolean} */
  openerReleased: function(e) {
    const o = FixedGLUT.menuOpener;
    return !!o && o.pointer === e.pointerId && o.button === e.button &&
      (e.type === 'pointerup' || !(e.buttons & FixedGLUT.BUTTON_BITS[e.button]));
  },

  // Escape closes the menu; the arrows move among its entries.
  /** @param {KeyboardEvent} e */
  onMenuKey: function(e) {
    const m = FixedGLUT.openMenu;
    if (!m) return;
    if (e.key === 'Escape') { FixedGLUT.hideMenu(); return; }
    const entries = Array.prototype.slice.call(m.element.children);
    const at = entries.indexOf(document.activeElement);
    const move = {ArrowDown: 1, ArrowUp: -1}[e.key];
    if (!move) return;
    e.preventDefault();
    entries[(at + move + entries.length) % entries.length].focus();
  },

  // A side of the cone and its base, in the cone's own frame: the base
  // circle of radius `base` lies at z = 0, the apex at z = `height`.
  /** @param {number} base @param {number} height @param {number} slices @param {number} stacks */
  coneSide: function(base, height, slices, stacks) {
    const slant = Math.hypot(base, height);
    for (let i = 0; i < stacks; ++i) {
      FixedGL.begin(FixedGL.TRIANGLE_STRIP);
      for (let j = 0; j <= slices; ++j) {
        const a = 2 * Math.PI * j / slices, c = Math.cos(a), s = Math.sin(a);
        FixedGL.normal(c * height / slant, s * height / slant, base / slant);
        for (let k = i; k <= i + 1; ++k) {
          const r = base * (1 - k / stacks);
          FixedGL.vertex(c * r, s * r, height * k / stacks);
        }
      }
      FixedGL.end();
    }
  },

  /** @param {number} base @param {number} slices */
  coneBase: function(base, slices) {
    FixedGL.begin(FixedGL.TRIANGLE_FAN);
    FixedGL.normal(0, 0, -1);
    FixedGL.vertex(0, 0, 0);
    for (let j = slices; j >= 0; --j) {
      const a = 2 * Math.PI * j / slices;
      FixedGL.vertex(Math.cos(a) * base, Math.sin(a) * base, 0);
    }
    FixedGL.end();
  },
};

/** @type {EmscriptenLibrary} */
const LibraryFixedGLUT = {
  $FixedGLUT__deps: ['$FixedGL', '$getWasmTableEntry', 'glutPostRedisplay'],
  $FixedGLUT__postset: "Module['glut'] = FixedGLUT.face;",
  $FixedGLUT: FixedGLUT,

  glutInit: function(argc, argv) {
    FixedGLUT.canvas = Module['canvas'];
  },
  glutInitWindowSize: function(width, height) {
    FixedGLUT.width = width;
    FixedGLUT.height = height;
    FixedGLUT.fitDensity();
  },
  // The page places its canvas; a position on the screen has no meaning there.
  glutInitWindowPosition: function(x, y) {},
  // The context always has colour, depth and a back buffer.
  glutInitDisplayMode: function(mode) {},
  // The title goes where the page shows a window's title, above the canvas;
  // the browser's tab keeps the page's own name.
  glutCreateWindow: function(title) {
    const bar = Module['titleBar'];
    if (bar) bar.textContent = FixedGL.readString(title);
    const gl = FixedGLUT.canvas.getContext('webgl2', Module['webglContextAttributes']);
    // start.js starts the program only where the canvas gave it one.
    if (!gl) throw new Error('the canvas gave no WebGL 2 context');
    FixedGL.init(gl);
    FixedGL.onRestored = _glutPostRedisplay;
    FixedGLUT.listen();
    return 1;
  },
  glutCreateWindow__deps: ['glutPostRedisplay'],
  glutReshapeFunc: function(f) { FixedGLUT.reshapeFunc = f; },
  glutDisplayFunc: function(f) { FixedGLUT.displayFunc = f; },
  glutMouseFunc: function(f) { FixedGLUT.mouseFunc = f; },
  glutTimerFunc: function(ms, f, value) {
    setTimeout(FixedGLUT.timer, ms, f, value);
  },
  glutPostRedisplay: function() {
    FixedGLUT.redisplayPending = true;
    FixedGLUT.askFrame();
  },
  // The browser shows what was drawn once the animation frame ends.
  glutSwapBuffers: function() { FixedGL.flush(); },
  glutMainLoop: function() {
    const c = FixedGLUT.canvas;
    if (FixedGLUT.reshapeFunc) getWasmTableEntry(FixedGLUT.reshapeFunc)(c.width, c.height);
    _glutPostRedisplay();
    FixedGLUT.looping = true;
    FixedGLUT.tell('start', 0);
    // Control stays with the browser's event loop, as GLUT's never returns.
    throw 'unwind';
  },
  glutMainLoop__deps: ['glutPostRedisplay'],

  glutCreateMenu: function(callback) {
    const element = document.createElement('div');
    element.setAttribute('role', 'menu');
    element.className = 'glut-menu';
    element.hidden = true;
    element.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    document.body.appendChild(element);
    FixedGLUT.menus.push({element: element, callback: callback});
    FixedGLUT.currentMenu = FixedGLUT.menus.length - 1;
    return FixedGLUT.currentMenu;
  },
  glutSetMenu: function(id) {
    if (FixedGLUT.menus[id]) FixedGLUT.currentMenu = id;
  },
  glutAddMenuEntry: function(label, value) {
    const m = FixedGLUT.menus[FixedGLUT.currentMenu];
    if (!m) return;
    const entry = document.createElement('button');
    entry.type = 'button';
    entry.setAttribute('role', 'menuitem');
    entry.textContent = FixedGL.readString(label);
    // A click, a tap or the keyboard chooses; so does releasing the button
    // or lifting the finger that opened the menu over the entry, as on the
    // desktop.
    entry.addEventListener('click', function() { FixedGLUT.choose(m, value); });
    const release = function(/** @type {PointerEvent} */ e) {
      if (FixedGLUT.openerReleased(e) && FixedGLUT.openMenu === m) FixedGLUT.choose(m, value);
    };
    entry.addEventListener('pointerup', release);
    entry.addEventListener('pointermove', release);
    m.element.appendChild(entry);
  },
  glutAttachMenu: function(button) {
    if (FixedGLUT.currentMenu) FixedGLUT.attached[button] = FixedGLUT.currentMenu;
  },

  glutSolidCone: function(base, height, slices, stacks) {
    if (slices < 1 || stacks < 1) return;
    FixedGLUT.coneSide(base, height, slices, stacks);
    FixedGLUT.coneBase(base, slices);
  },
};

autoAddDeps(LibraryFixedGLUT, '$FixedGLUT');
mergeInto(LibraryManager.library, LibraryFixedGLUT);
