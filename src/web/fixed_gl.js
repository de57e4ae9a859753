// The fixed-function OpenGL and GLU calls that the drawing code makes, kept
// as state here and drawn through WebGL 2: matrices, one light with
// colour-tracked material computed per vertex, modulated 2-D textures and
// immediate-mode strips, batched until the state they depend on changes.
// Everything given to WebGL is kept too, so that a context the browser takes
// away and gives back is made again as it was.

var LibraryFixedGL = {
  $FixedGL: {
    gl: null,
    program: null,
    uniforms: {},
    // GL's own enum values for the state kept here rather than in WebGL.
    LIGHTING: 0x0B50,
    LIGHT0: 0x4000,
    NORMALIZE: 0x0BA1,
    COLOR_MATERIAL: 0x0B57,
    TEXTURE_2D: 0x0DE1,
    MODELVIEW: 0x1700,
    PROJECTION: 0x1701,
    TRIANGLE_STRIP: 0x0005,
    TRIANGLE_FAN: 0x0006,
    AMBIENT: 0x1200,
    DIFFUSE: 0x1201,
    SPECULAR: 0x1202,
    POSITION: 0x1203,
    CONSTANT_ATTENUATION: 0x1207,
    LINEAR_ATTENUATION: 0x1208,
    QUADRATIC_ATTENUATION: 0x1209,
    EMISSION: 0x1600,
    SHININESS: 0x1601,
    // A vertex: position 3, normal 3, colour 4, texture coordinate 2.
    FLOATS_PER_VERTEX: 12,
    // Enough for a frame of the whole grid with every cell drawn.
    BATCH_VERTICES: 65536,
    MATRIX_STACK_DEPTH: 32,
    // GL's global ambient light, which the program leaves as it starts.
    LIGHT_MODEL_AMBIENT: [0.2, 0.2, 0.2, 1],

    enabled: {},
    matrixMode: 0x1700,
    stacks: {},
    light: null,
    material: null,
    // Per texture name: the WebGL texture, its parameters and the image
    // given to it, kept for a context made anew.
    textures: [null],
    textureParameters: [null],
    textureImages: [null],
    boundTexture: 0,
    clearColour: [0, 0, 0, 0],
    viewportBox: null,
    // GL_LESS, GL's own to start with.
    depthFunction: 0x0201,
    // Called once a lost context is back and made again as it was.
    onRestored: null,
    current: null,
    primitive: -1,
    primitiveCount: 0,
    corners: null,
    batch: null,
    batchVertices: 0,
    buffer: null,

    VERTEX_SHADER: [
      '#version 300 es',
      'uniform mat4 modelview;',
      'uniform mat4 projection;',
      'uniform mat3 normalMatrix;',
      'uniform bool lighting;',
      'uniform bool normalizing;',
      'uniform bool colorMaterial;',
      'uniform vec4 lightModelAmbient;',
      'uniform vec4 lightAmbient, lightDiffuse, lightSpecular, lightPosition;',
      'uniform vec3 lightAttenuation;',
      'uniform vec4 materialAmbient, materialDiffuse, materialSpecular, materialEmission;',
      'uniform float materialShininess;',
      'in vec3 position;',
      'in vec3 normal;',
      'in vec4 colour;',
      'in vec2 texCoord;',
      'out vec4 shade;',
      'out vec2 texel;',
      'void main() {',
      '  vec4 eye = modelview * vec4(position, 1.0);',
      '  gl_Position = projection * eye;',
      '  texel = texCoord;',
      '  if (!lighting) { shade = colour; return; }',
      '  vec4 ambient = colorMaterial ? colour : materialAmbient;',
      '  vec4 diffuse = colorMaterial ? colour : materialDiffuse;',
      '  vec3 n = normalMatrix * normal;',
      '  if (normalizing) n = normalize(n);',
      '  vec3 toLight = lightPosition.xyz;',
      '  float attenuation = 1.0;',
      '  if (lightPosition.w != 0.0) {',
      '    toLight = lightPosition.xyz / lightPosition.w - eye.xyz / eye.w;',
      '    float d = length(toLight);',
      '    attenuation = 1.0 / (lightAttenuation.x + lightAttenuation.y * d + lightAttenuation.z * d * d);',
      '  }',
      '  vec3 l = normalize(toLight);',
      '  float lambert = max(dot(n, l), 0.0);',
      '  vec3 c = materialEmission.rgb + ambient.rgb * lightModelAmbient.rgb;',
      '  vec3 lit = ambient.rgb * lightAmbient.rgb + lambert * diffuse.rgb * lightDiffuse.rgb;',
      '  if (lambert > 0.0) {',
      '    vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));',
      // GL takes 0 to the power 0 as 1; GLSL leaves pow(0.0, 0.0) undefined.
      '    float nh = max(dot(n, h), 0.0);',
      '    float highlight = materialShininess == 0.0 ? 1.0 : pow(nh, materialShininess);',
      '    lit += highlight * materialSpecular.rgb * lightSpecular.rgb;',
      '  }',
      '  c += attenuation * lit;',
      '  shade = clamp(vec4(c, diffuse.a), 0.0, 1.0);',
      '}',
    ].join('\n'),

    FRAGMENT_SHADER: [
      '#version 300 es',
      'precision highp float;',
      'uniform bool texturing;',
      'uniform sampler2D picture;',
      'in vec4 shade;',
      'in vec2 texel;',
      'out vec4 colour;',
      'void main() {',
      '  colour = texturing ? shade * texture(picture, texel) : shade;',
      '}',
    ].join('\n'),

    ATTRIBUTES: [['position', 3, 0], ['normal', 3, 3], ['colour', 4, 6], ['texCoord', 2, 10]],

    identity: function() {
      return new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
    },

    // Column-major product a * b, as GL multiplies the current matrix.
    multiply: function(a, b) {
      var r = new Float32Array(16);
      for (var c = 0; c < 4; ++c)
        for (var row = 0; row < 4; ++row) {
          var s = 0;
          for (var k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
          r[c * 4 + row] = s;
        }
      return r;
    },

    top: function() {
      var s = FixedGL.stacks[FixedGL.matrixMode];
      return s[s.length - 1];
    },

    setTop: function(m) {
      FixedGL.flush();
      var s = FixedGL.stacks[FixedGL.matrixMode];
      s[s.length - 1] = m;
    },

    applyMatrix: function(m) {
      FixedGL.setTop(FixedGL.multiply(FixedGL.top(), m));
    },

    // The upper 3x3 of the inverse transpose, which carries normals.
    normalMatrix: function(m) {
      var a = m[0], b = m[4], c = m[8];
      var d = m[1], e = m[5], f = m[9];
      var g = m[2], h = m[6], i = m[10];
      var A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
      var det = a * A + b * B + c * C;
      var k = det === 0 ? 0 : 1 / det;
      // The inverse's transpose, laid out column-major.
      return new Float32Array([
        A * k, (c * h - b * i) * k, (b * f - c * e) * k,
        B * k, (a * i - c * g) * k, (c * d - a * f) * k,
        C * k, (b * g - a * h) * k, (a * e - b * d) * k,
      ]);
    },

    transformPoint: function(m, v) {
      var r = [0, 0, 0, 0];
      for (var row = 0; row < 4; ++row)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
      return r;
    },

    // A context lost meanwhile answers every question with null; it is made
    // again when it comes back, so only a real failure stops the page.
    compile: function(gl, type, source) {
      var s = gl.createShader(type);
      gl.shaderSource(s, source);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS) && !gl.isContextLost())
        throw new Error('the drawing code (a WebGL shader) did not compile: ' + gl.getShaderInfoLog(s).trim());
      return s;
    },

    // The program and buffer every frame draws with, on the current context.
    createObjects: function() {
      var gl = FixedGL.gl;
      var p = gl.createProgram();
      gl.attachShader(p, FixedGL.compile(gl, gl.VERTEX_SHADER, FixedGL.VERTEX_SHADER));
      gl.attachShader(p, FixedGL.compile(gl, gl.FRAGMENT_SHADER, FixedGL.FRAGMENT_SHADER));
      FixedGL.ATTRIBUTES.forEach(function(a, index) { gl.bindAttribLocation(p, index, a[0]); });
      gl.linkProgram(p);
      if (!gl.getProgramParameter(p, gl.LINK_STATUS) && !gl.isContextLost())
        throw new Error('the drawing code (a WebGL program) did not link: ' + gl.getProgramInfoLog(p).trim());
      gl.useProgram(p);
      FixedGL.program = p;
      FixedGL.uniforms = {};
      var count = gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS);
      for (var u = 0; u < count; ++u) {
        var name = gl.getActiveUniform(p, u).name;
        FixedGL.uniforms[name] = gl.getUniformLocation(p, name);
      }
      FixedGL.buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, FixedGL.buffer);
      var stride = FixedGL.FLOATS_PER_VERTEX * 4;
      FixedGL.ATTRIBUTES.forEach(function(a, index) {
        gl.enableVertexAttribArray(index);
        gl.vertexAttribPointer(index, a[1], gl.FLOAT, false, stride, a[2] * 4);
      });
      gl.uniform1i(FixedGL.uniforms.picture, 0);
    },

    // Called once the canvas has its context: GL's initial state.
    init: function(gl) {
      FixedGL.gl = gl;
      FixedGL.createObjects();
      // Without this the browser would never give a lost context back.
      gl.canvas.addEventListener('webglcontextlost', function(e) {
        e.preventDefault();
        FixedGL.batchVertices = 0;
      });
      gl.canvas.addEventListener('webglcontextrestored', FixedGL.restore);
      FixedGL.batch = new Float32Array(FixedGL.BATCH_VERTICES * FixedGL.FLOATS_PER_VERTEX);
      FixedGL.stacks[FixedGL.MODELVIEW] = [FixedGL.identity()];
      FixedGL.stacks[FixedGL.PROJECTION] = [FixedGL.identity()];
      FixedGL.light = {
        ambient: [0, 0, 0, 1], diffuse: [1, 1, 1, 1], specular: [1, 1, 1, 1],
        position: [0, 0, 1, 0], attenuation: [1, 0, 0],
      };
      FixedGL.material = {
        ambient: [0.2, 0.2, 0.2, 1], diffuse: [0.8, 0.8, 0.8, 1], specular: [0, 0, 0, 1],
        emission: [0, 0, 0, 1], shininess: 0,
      };
      // position, normal, colour, texture coordinate
      FixedGL.current = new Float32Array([0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0]);
      FixedGL.corners = new Float32Array(2 * FixedGL.FLOATS_PER_VERTEX);
    },

    // The context is back, empty: everything the program gave it is given
    // again, then the frame is drawn anew.
    restore: function() {
      var gl = FixedGL.gl;
      FixedGL.createObjects();
      gl.clearColor.apply(gl, FixedGL.clearColour);
      if (FixedGL.viewportBox) gl.viewport.apply(gl, FixedGL.viewportBox);
      gl.depthFunc(FixedGL.depthFunction);
      [gl.DEPTH_TEST, gl.CULL_FACE].forEach(function(cap) {
        if (FixedGL.enabled[cap]) gl.enable(cap); else gl.disable(cap);
      });
      for (var name = 1; name < FixedGL.textures.length; ++name) {
        FixedGL.textures[name] = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, FixedGL.textures[name]);
        var parameters = FixedGL.textureParameters[name];
        for (var pname in parameters) gl.texParameteri(gl.TEXTURE_2D, Number(pname), parameters[pname]);
        var image = FixedGL.textureImages[name];
        if (image && !FixedGL.upload(image)) FixedGL.textureImages[name] = null;
      }
      gl.bindTexture(gl.TEXTURE_2D, FixedGL.textures[FixedGL.boundTexture] || null);
      if (FixedGL.onRestored) FixedGL.onRestored();
    },

    // Gives the bound texture IMAGE ({level, internalFormat, width, height,
    // format, type, pixels}); false when WebGL could not take it.
    upload: function(image) {
      var gl = FixedGL.gl;
      gl.texImage2D(gl.TEXTURE_2D, image.level, image.internalFormat, image.width, image.height, 0,
                    image.format, image.type, image.pixels);
      return gl.getError() === gl.NO_ERROR;
    },

    uploadState: function() {
      var gl = FixedGL.gl, u = FixedGL.uniforms, L = FixedGL.light, M = FixedGL.material;
      var modelview = FixedGL.stacks[FixedGL.MODELVIEW];
      var mv = modelview[modelview.length - 1];
      var projection = FixedGL.stacks[FixedGL.PROJECTION];
      gl.uniformMatrix4fv(u.modelview, false, mv);
      gl.uniformMatrix4fv(u.projection, false, projection[projection.length - 1]);
      var lit = !!FixedGL.enabled[FixedGL.LIGHTING];
      gl.uniform1i(u.lighting, lit);
      if (lit) {
        gl.uniformMatrix3fv(u.normalMatrix, false, FixedGL.normalMatrix(mv));
        gl.uniform1i(u.normalizing, !!FixedGL.enabled[FixedGL.NORMALIZE]);
        gl.uniform1i(u.colorMaterial, !!FixedGL.enabled[FixedGL.COLOR_MATERIAL]);
        gl.uniform4fv(u.lightModelAmbient, FixedGL.LIGHT_MODEL_AMBIENT);
        // A light switched off adds nothing.
        var on = FixedGL.enabled[FixedGL.LIGHT0] ? 1 : 0;
        gl.uniform4fv(u.lightAmbient, L.ambient.map(function(x) { return x * on; }));
        gl.uniform4fv(u.lightDiffuse, L.diffuse.map(function(x) { return x * on; }));
        gl.uniform4fv(u.lightSpecular, L.specular.map(function(x) { return x * on; }));
        gl.uniform4fv(u.lightPosition, L.position);
        gl.uniform3fv(u.lightAttenuation, L.attenuation);
        gl.uniform4fv(u.materialAmbient, M.ambient);
        gl.uniform4fv(u.materialDiffuse, M.diffuse);
        gl.uniform4fv(u.materialSpecular, M.specular);
        gl.uniform4fv(u.materialEmission, M.emission);
        gl.uniform1f(u.materialShininess, M.shininess);
      }
      // A texture object without an image is incomplete: GL then draws as if
      // texturing were off.
      var t = FixedGL.boundTexture;
      gl.uniform1i(u.texturing, !!FixedGL.enabled[FixedGL.TEXTURE_2D] && !!FixedGL.textureImages[t]);
    },

    // Draws what was gathered under the state it was gathered with.
    flush: function() {
      if (FixedGL.batchVertices === 0) return;
      var gl = FixedGL.gl;
      FixedGL.uploadState();
      gl.bufferData(gl.ARRAY_BUFFER,
                    FixedGL.batch.subarray(0, FixedGL.batchVertices * FixedGL.FLOATS_PER_VERTEX),
                    gl.STREAM_DRAW);
      gl.drawArrays(gl.TRIANGLES, 0, FixedGL.batchVertices);
      FixedGL.batchVertices = 0;
    },

    // Copies vertex FROM of `source` to the end of the batch.
    emit: function(source, from) {
      var f = FixedGL.FLOATS_PER_VERTEX, to = FixedGL.batchVertices * f, b = FixedGL.batch;
      for (var i = 0; i < f; ++i) b[to + i] = source[from * f + i];
      ++FixedGL.batchVertices;
    },

    // A strip or a fan becomes separate triangles, so that a whole frame is
    // a few draws. `corners` keeps the two earlier vertices that the next
    // triangle uses: the strip's last two, or the fan's centre and last one.
    // Nothing is allocated per vertex: a frame has thousands.
    vertex: function(x, y, z) {
      var c = FixedGL.current, k = FixedGL.corners, n = FixedGL.primitiveCount++;
      c[0] = x; c[1] = y; c[2] = z;
      if (n < 2) {
        k.set(c, n * FixedGL.FLOATS_PER_VERTEX);
        return;
      }
      if (FixedGL.batchVertices + 3 > FixedGL.BATCH_VERTICES) FixedGL.flush();
      var strip = FixedGL.primitive === FixedGL.TRIANGLE_STRIP;
      // Every other triangle of a strip is wound the other way round.
      var odd = strip && n % 2 === 1;
      FixedGL.emit(k, odd ? 1 : 0);
      FixedGL.emit(k, odd ? 0 : 1);
      FixedGL.emit(c, 0);
      if (strip) k.copyWithin(0, FixedGL.FLOATS_PER_VERTEX);
      k.set(c, FixedGL.FLOATS_PER_VERTEX);
    },

    begin: function(mode) {
      FixedGL.primitive = mode;
      FixedGL.primitiveCount = 0;
    },

    normal: function(x, y, z) {
      FixedGL.current[3] = x; FixedGL.current[4] = y; FixedGL.current[5] = z;
    },

    end: function() {
      FixedGL.primitive = -1;
      FixedGL.primitiveCount = 0;
    },

    setEnabled: function(cap, on) {
      FixedGL.flush();
      var gl = FixedGL.gl;
      if (cap === gl.DEPTH_TEST || cap === gl.CULL_FACE) {
        if (on) gl.enable(cap); else gl.disable(cap);
      }
      FixedGL.enabled[cap] = on;
    },

    readFloats: function(ptr, count) {
      return Array.prototype.slice.call(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + count));
    },

    readString: function(ptr) {
      var end = ptr;
      while (HEAPU8[end]) ++end;
      return new TextDecoder().decode(HEAPU8.subarray(ptr, end));
    },
  },

  glClearColor__deps: ['$FixedGL'],
  glClearColor: function(r, g, b, a) {
    FixedGL.clearColour = [r, g, b, a];
    FixedGL.gl.clearColor(r, g, b, a);
  },
  glClear: function(mask) { FixedGL.flush(); FixedGL.gl.clear(mask); },
  glViewport: function(x, y, w, h) {
    FixedGL.flush();
    FixedGL.viewportBox = [x, y, w, h];
    FixedGL.gl.viewport(x, y, w, h);
  },
  glDepthFunc: function(f) {
    FixedGL.flush();
    FixedGL.depthFunction = f;
    FixedGL.gl.depthFunc(f);
  },
  glEnable: function(cap) { FixedGL.setEnabled(cap, true); },
  glDisable: function(cap) { FixedGL.setEnabled(cap, false); },

  glMatrixMode: function(mode) { FixedGL.matrixMode = mode; },
  glLoadIdentity: function() { FixedGL.setTop(FixedGL.identity()); },
  glPushMatrix: function() {
    var s = FixedGL.stacks[FixedGL.matrixMode];
    if (s.length < FixedGL.MATRIX_STACK_DEPTH) s.push(s[s.length - 1].slice());
  },
  glPopMatrix: function() {
    var s = FixedGL.stacks[FixedGL.matrixMode];
    if (s.length > 1) { FixedGL.flush(); s.pop(); }
  },
  glTranslatef: function(x, y, z) {
    var m = FixedGL.identity();
    m[12] = x; m[13] = y; m[14] = z;
    FixedGL.applyMatrix(m);
  },
  glScalef: function(x, y, z) {
    var m = FixedGL.identity();
    m[0] = x; m[5] = y; m[10] = z;
    FixedGL.applyMatrix(m);
  },
  glRotatef: function(angle, x, y, z) {
    var len = Math.sqrt(x * x + y * y + z * z);
    if (len === 0) return;
    x /= len; y /= len; z /= len;
    var r = angle * Math.PI / 180, c = Math.cos(r), s = Math.sin(r), t = 1 - c;
    FixedGL.applyMatrix(new Float32Array([
      x * x * t + c, y * x * t + z * s, x * z * t - y * s, 0,
      x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0,
      x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0,
      0, 0, 0, 1,
    ]));
  },
  glFrustum: function(l, r, b, t, n, f) {
    FixedGL.applyMatrix(new Float32Array([
      2 * n / (r - l), 0, 0, 0,
      0, 2 * n / (t - b), 0, 0,
      (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1,
      0, 0, -2 * f * n / (f - n), 0,
    ]));
  },
  gluLookAt: function(ex, ey, ez, cx, cy, cz, ux, uy, uz) {
    var f = [cx - ex, cy - ey, cz - ez];
    var fl = Math.hypot(f[0], f[1], f[2]);
    f = f.map(function(v) { return v / fl; });
    var s = [f[1] * uz - f[2] * uy, f[2] * ux - f[0] * uz, f[0] * uy - f[1] * ux];
    var sl = Math.hypot(s[0], s[1], s[2]);
    s = s.map(function(v) { return v / sl; });
    var u = [s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]];
    FixedGL.applyMatrix(new Float32Array([
      s[0], u[0], -f[0], 0,
      s[1], u[1], -f[1], 0,
      s[2], u[2], -f[2], 0,
      0, 0, 0, 1,
    ]));
    var m = FixedGL.identity();
    m[12] = -ex; m[13] = -ey; m[14] = -ez;
    FixedGL.applyMatrix(m);
  },

  // Only light 0 exists: the program lights its pawns with it alone.
  glLightf: function(light, pname, value) {
    if (light !== FixedGL.LIGHT0) return;
    FixedGL.flush();
    var i = [FixedGL.CONSTANT_ATTENUATION, FixedGL.LINEAR_ATTENUATION,
             FixedGL.QUADRATIC_ATTENUATION].indexOf(pname);
    if (i >= 0) FixedGL.light.attenuation[i] = value;
  },
  glLightfv: function(light, pname, ptr) {
    if (light !== FixedGL.LIGHT0) return;
    FixedGL.flush();
    var v = FixedGL.readFloats(ptr, 4), L = FixedGL.light;
    if (pname === FixedGL.AMBIENT) L.ambient = v;
    else if (pname === FixedGL.DIFFUSE) L.diffuse = v;
    else if (pname === FixedGL.SPECULAR) L.specular = v;
    // GL keeps the position in eye coordinates, as the modelview matrix
    // stands when it is given.
    else if (pname === FixedGL.POSITION) L.position = FixedGL.transformPoint(
        FixedGL.stacks[FixedGL.MODELVIEW][FixedGL.stacks[FixedGL.MODELVIEW].length - 1], v);
  },
  glMaterialfv: function(face, pname, ptr) {
    FixedGL.flush();
    var M = FixedGL.material;
    if (pname === FixedGL.SHININESS) { M.shininess = HEAPF32[ptr >> 2]; return; }
    var v = FixedGL.readFloats(ptr, 4);
    if (pname === FixedGL.AMBIENT) M.ambient = v;
    else if (pname === FixedGL.DIFFUSE) M.diffuse = v;
    else if (pname === FixedGL.SPECULAR) M.specular = v;
    else if (pname === FixedGL.EMISSION) M.emission = v;
  },

  glGenTextures: function(n, ptr) {
    for (var i = 0; i < n; ++i) {
      FixedGL.textures.push(FixedGL.gl.createTexture());
      FixedGL.textureParameters.push({});
      FixedGL.textureImages.push(null);
      HEAP32[(ptr >> 2) + i] = FixedGL.textures.length - 1;
    }
  },
  glBindTexture: function(target, name) {
    FixedGL.flush();
    FixedGL.boundTexture = name;
    FixedGL.gl.bindTexture(target, FixedGL.textures[name] || null);
  },
  glTexParameteri: function(target, pname, value) {
    var t = FixedGL.boundTexture;
    if (FixedGL.textureParameters[t]) FixedGL.textureParameters[t][pname] = value;
    FixedGL.gl.texParameteri(target, pname, value);
  },
  // A picture larger than this browser's textures, or one it has no memory
  // for, leaves the texture without an image: drawn plain, as GL draws an
  // incomplete texture. The program hands over 3-byte RGB pixels only.
  glTexImage2D: function(target, level, internalFormat, width, height, border, format, type, ptr) {
    var gl = FixedGL.gl, t = FixedGL.boundTexture;
    FixedGL.textureImages[t] = null;
    var largest = gl.getParameter(gl.MAX_TEXTURE_SIZE);
    if (width < 1 || height < 1 || width > largest || height > largest) return;
    // Rows are padded to the unpack alignment, 4 as in GL; the last one need not be.
    var row = width * 3, stride = Math.ceil(row / 4) * 4;
    var size = stride * (height - 1) + row;
    var image = {level: level, internalFormat: internalFormat, width: width, height: height,
                 format: format, type: type, pixels: HEAPU8.slice(ptr, ptr + size)};
    if (FixedGL.upload(image)) FixedGL.textureImages[t] = image;
  },

  glBegin: function(mode) { FixedGL.begin(mode); },
  glEnd: function() { FixedGL.end(); },
  glVertex3f: function(x, y, z) { FixedGL.vertex(x, y, z); },
  glNormal3f: function(x, y, z) { FixedGL.normal(x, y, z); },
  glTexCoord2f: function(s, t) { FixedGL.current[10] = s; FixedGL.current[11] = t; },
  glColor4fv: function(ptr) {
    var c = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 4);
    for (var i = 0; i < 4; ++i) FixedGL.current[6 + i] = c[i];
  },
};

autoAddDeps(LibraryFixedGL, '$FixedGL');
mergeInto(LibraryManager.library, LibraryFixedGL);
