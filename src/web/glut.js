// The GLUT calls the program makes, over the page's canvas: the window is the
// canvas, frames follow the browser's animation frames, buttons, wheel and
// touch arrive as GLUT's presses and releases, and the pop-up menu is made of
// the page's own elements.

var LibraryFixedGLUT = {
  $FixedGLUT__deps: ['$FixedGL'],
  $FixedGLUT: {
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

    canvas: null,
    displayFunc: 0,
    reshapeFunc: 0,
    mouseFunc: 0,
    redisplayPending: false,
    menus: [null],
    currentMenu: 0,
    attached: {},
    openMenu: null,
    pressed: {},
    touch: null,

    display: function() {
      FixedGLUT.redisplayPending = false;
      if (FixedGLUT.displayFunc) {{{ makeDynCall('v', 'FixedGLUT.displayFunc') }}}();
      FixedGL.flush();
    },

    mouse: function(button, state, x, y) {
      if (FixedGLUT.mouseFunc)
        {{{ makeDynCall('viiii', 'FixedGLUT.mouseFunc') }}}(button, state, x, y);
    },

    // Where an event stands in window pixels, row 0 on top.
    place: function(e) {
      var r = FixedGLUT.canvas.getBoundingClientRect();
      return [Math.round((e.clientX - r.left) * FixedGLUT.canvas.width / r.width),
              Math.round((e.clientY - r.top) * FixedGLUT.canvas.height / r.height)];
    },

    click: function(button, p) {
      FixedGLUT.mouse(button, FixedGLUT.DOWN, p[0], p[1]);
      FixedGLUT.mouse(button, FixedGLUT.UP, p[0], p[1]);
    },

    showMenu: function(id, e) {
      FixedGLUT.hideMenu();
      var m = FixedGLUT.menus[id];
      m.element.style.left = (e.pageX + FixedGLUT.MENU_OFFSET_PX) + 'px';
      m.element.style.top = (e.pageY + FixedGLUT.MENU_OFFSET_PX) + 'px';
      m.element.hidden = false;
      FixedGLUT.openMenu = m;
      if (m.element.firstChild) m.element.firstChild.focus({preventScroll: true});
    },

    hideMenu: function() {
      if (FixedGLUT.openMenu) FixedGLUT.openMenu.element.hidden = true;
      FixedGLUT.openMenu = null;
    },

    choose: function(m, value) {
      FixedGLUT.hideMenu();
      {{{ makeDynCall('vi', 'm.callback') }}}(value);
    },

    onMouseDown: function(e) {
      if (e.button >= FixedGLUT.BUTTONS) return;
      e.preventDefault();
      if (FixedGLUT.openMenu) { FixedGLUT.hideMenu(); return; }
      var menu = FixedGLUT.attached[e.button];
      if (menu) { FixedGLUT.showMenu(menu, e); return; }
      FixedGLUT.pressed[e.button] = true;
      var p = FixedGLUT.place(e);
      FixedGLUT.mouse(e.button, FixedGLUT.DOWN, p[0], p[1]);
    },

    // Listened for on the whole window: a button pressed over the canvas
    // reports its release wherever it happens, as a pointer grab does.
    onMouseUp: function(e) {
      if (!FixedGLUT.pressed[e.button]) return;
      FixedGLUT.pressed[e.button] = false;
      var p = FixedGLUT.place(e);
      FixedGLUT.mouse(e.button, FixedGLUT.UP, p[0], p[1]);
    },

    onWheel: function(e) {
      e.preventDefault();
      if (e.deltaY === 0) return;
      FixedGLUT.click(e.deltaY < 0 ? FixedGLUT.WHEEL_UP_BUTTON : FixedGLUT.WHEEL_DOWN_BUTTON,
                      FixedGLUT.place(e));
    },

    // A tap is a left click; a finger held still opens the menu attached to
    // the right button, if any.
    onTouchStart: function(e) {
      e.preventDefault();
      if (e.touches.length !== 1) { FixedGLUT.cancelTouch(); return; }
      var t = e.touches[0];
      FixedGLUT.hideMenu();
      FixedGLUT.cancelTouch();
      FixedGLUT.touch = {
        start: t,
        timer: setTimeout(function() {
          FixedGLUT.touch = null;
          var menu = FixedGLUT.attached[FixedGLUT.RIGHT_BUTTON];
          if (menu) FixedGLUT.showMenu(menu, t);
        }, FixedGLUT.LONG_PRESS_MS),
      };
    },

    onTouchMove: function(e) {
      e.preventDefault();
      var s = FixedGLUT.touch;
      if (!s) return;
      var t = e.touches[0];
      if (Math.hypot(t.clientX - s.start.clientX, t.clientY - s.start.clientY) > FixedGLUT.TAP_SLOP_PX)
        FixedGLUT.cancelTouch();
    },

    onTouchEnd: function(e) {
      e.preventDefault();
      var s = FixedGLUT.touch;
      if (!s) return;
      FixedGLUT.cancelTouch();
      FixedGLUT.click(FixedGLUT.LEFT_BUTTON, FixedGLUT.place(e.changedTouches[0]));
    },

    cancelTouch: function() {
      if (FixedGLUT.touch) clearTimeout(FixedGLUT.touch.timer);
      FixedGLUT.touch = null;
    },

    listen: function() {
      var c = FixedGLUT.canvas, active = {passive: false};
      c.addEventListener('mousedown', FixedGLUT.onMouseDown);
      window.addEventListener('mouseup', FixedGLUT.onMouseUp);
      c.addEventListener('wheel', FixedGLUT.onWheel, active);
      c.addEventListener('touchstart', FixedGLUT.onTouchStart, active);
      c.addEventListener('touchmove', FixedGLUT.onTouchMove, active);
      c.addEventListener('touchend', FixedGLUT.onTouchEnd, active);
      c.addEventListener('touchcancel', FixedGLUT.cancelTouch);
      c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      document.addEventListener('keydown', function(e) {
        if (e.key === 'Escape') FixedGLUT.hideMenu();
      });
      document.addEventListener('mousedown', function(e) {
        if (FixedGLUT.openMenu && !FixedGLUT.openMenu.element.contains(e.target) && e.target !== c)
          FixedGLUT.hideMenu();
      });
    },

    // A side of the cone and its base, in the cone's own frame: the base
    // circle of radius `base` lies at z = 0, the apex at z = `height`.
    coneSide: function(base, height, slices, stacks) {
      var slant = Math.hypot(base, height);
      for (var i = 0; i < stacks; ++i) {
        FixedGL.begin(FixedGL.TRIANGLE_STRIP);
        for (var j = 0; j <= slices; ++j) {
          var a = 2 * Math.PI * j / slices, c = Math.cos(a), s = Math.sin(a);
          FixedGL.normal(c * height / slant, s * height / slant, base / slant);
          for (var k = i; k <= i + 1; ++k) {
            var r = base * (1 - k / stacks);
            FixedGL.vertex(c * r, s * r, height * k / stacks);
          }
        }
        FixedGL.end();
      }
    },

    coneBase: function(base, slices) {
      FixedGL.begin(FixedGL.TRIANGLE_FAN);
      FixedGL.normal(0, 0, -1);
      FixedGL.vertex(0, 0, 0);
      for (var j = slices; j >= 0; --j) {
        var a = 2 * Math.PI * j / slices;
        FixedGL.vertex(Math.cos(a) * base, Math.sin(a) * base, 0);
      }
      FixedGL.end();
    },
  },

  glutInit: function(argc, argv) {
    FixedGLUT.canvas = Module['canvas'];
  },
  glutInitWindowSize: function(width, height) {
    FixedGLUT.canvas.width = width;
    FixedGLUT.canvas.height = height;
  },
  // The page places its canvas; a position on the screen has no meaning there.
  glutInitWindowPosition: function(x, y) {},
  // The context always has colour, depth and a back buffer.
  glutInitDisplayMode: function(mode) {},
  glutCreateWindow: function(title) {
    document.title = FixedGL.readString(title);
    var gl = FixedGLUT.canvas.getContext('webgl2', Module['webglContextAttributes']);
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
    setTimeout(function() { {{{ makeDynCall('vi', 'f') }}}(value); }, ms);
  },
  glutPostRedisplay: function() {
    if (FixedGLUT.redisplayPending) return;
    FixedGLUT.redisplayPending = true;
    requestAnimationFrame(FixedGLUT.display);
  },
  // The browser shows what was drawn once the animation frame ends.
  glutSwapBuffers: function() { FixedGL.flush(); },
  glutMainLoop: function() {
    var c = FixedGLUT.canvas;
    if (FixedGLUT.reshapeFunc) {{{ makeDynCall('vii', 'FixedGLUT.reshapeFunc') }}}(c.width, c.height);
    _glutPostRedisplay();
    // Control stays with the browser's event loop, as GLUT's never returns.
    throw 'unwind';
  },
  glutMainLoop__deps: ['glutPostRedisplay'],

  glutCreateMenu: function(callback) {
    var element = document.createElement('div');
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
    var m = FixedGLUT.menus[FixedGLUT.currentMenu];
    if (!m) return;
    var entry = document.createElement('button');
    entry.type = 'button';
    entry.setAttribute('role', 'menuitem');
    entry.textContent = FixedGL.readString(label);
    // A click, a tap or the keyboard chooses; so does releasing the button
    // that opened the menu over the entry, as on the desktop.
    entry.addEventListener('click', function() { FixedGLUT.choose(m, value); });
    entry.addEventListener('mouseup', function(e) {
      if (e.button !== 0) FixedGLUT.choose(m, value);
    });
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
