// The fixed-function OpenGL and GLU calls that the drawing code makes, kept
// as state here and drawn through WebGL 2: matrices, one light with
// colour-tracked material computed per vertex, modulated 2-D textures and
// immediate-mode strips, batched until the state they depend on changes.
// Everything given to WebGL is kept too, so that a context the browser takes
// away and gives back is made again as it was. A frame allocates nothing:
// every array a call fills was made once, and WebGL hears only of uniforms
// whose value changed. An Emscripten JavaScript library: its objects live
// inside the program's module, and functions stand in it as text, so they
// are written as function expressions; its typed arrays are made by init,
// and what init makes starts as null, typed as what it becomes.
'use strict';

/**
 * @typedef {function(WebGL2RenderingContext, ?WebGLUniformLocation, Float32Array): void} UniformSender
 * @typedef {{location: ?WebGLUniformLocation, held: Float32Array, send: UniformSender}} Uniform
 * @typedef {{level: number, internalFormat: number, width: number, height: number, format: number,
 *            type: number, pixels: Uint8Array}} TextureImage
 * @typedef {{matrices: Float32Array[], depth: number}} MatrixStack
 */

// What the library's functions share, as the program's module holds it.
const FixedGL = {
  /** @type {WebGL2RenderingContext} */
  gl: /** @type {?} */ (null),
  /** @type {?WebGLProgram} */
  program: null,
  // Per active uniform's name: its location, the value it holds and how
  // to send a value of its type; made once per program.
  /** @type {Record<string, Uniform>} */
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
  BYTES_PER_FLOAT: 4,
  // The batch, and the vertex buffer it is drawn from, start with room
  // for this many vertices: the largest batch the program draws, its
  // crates with every cell a crate (20 by 20 cells, 42 vertices each),
  // fits twice over, so they grow only for a program that draws more.
  FIRST_BATCH_VERTICES: 32768,
  // Past this a batch is drawn and begun again rather than grown.
  LARGEST_BATCH_VERTICES: 1048576,
  MATRIX_STACK_DEPTH: 32,
  MATRIX_FLOATS: 16,
  // GL's global ambient light, which the program leaves as it starts.
  LIGHT_MODEL_AMBIENT: [0.2, 0.2, 0.2, 1],
  // Per uniform type (WebGL's enum): how many floats its value holds and
  // how it is sent. Booleans and samplers are sent as integers.
  /** @type {Record<number, [number, UniformSender]>} */
  UNIFORM_TYPES: {
    0x8B5C: [16, function(gl, at, v) { gl.uniformMatrix4fv(at, false, v); }],
    0x8B5B: [9, function(gl, at, v) { gl.uniformMatrix3fv(at, false, v); }],
    0x8B52: [4, function(gl, at, v) { gl.uniform4fv(at, v); }],
    0x8B51: [3, function(gl, at, v) { gl.uniform3fv(at, v); }],
    0x1406: [1, function(gl, at, v) { gl.uniform1f(at, v[0]); }],
    0x8B56: [1, function(gl, at, v) { gl.uniform1i(at, v[0]); }],
    0x1404: [1, function(gl, at, v) { gl.uniform1i(at, v[0]); }],
    0x8B5E: [1, function(gl, at, v) { gl.uniform1i(at, v[0]); }],
  },

  /** @type {Record<number, boolean>} */
  enabled: {},
  matrixMode: 0x1700,
  // Per matrix mode: the stack's MATRIX_STACK_DEPTH matrices made once,
  // the top at `depth`.
  /** @type {Record<number, MatrixStack>} */
  stacks: {},
  // Scratch matrices: the operand of a multiplication and its product.
  /** @type {Float32Array} */
  operand: /** @type {?} */ (null),
  /** @type {Float32Array} */
  product: /** @type {?} */ (null),
  /** @type {{ambient: Float32Array, diffuse: Float32Array, specular: Float32Array, position: Float32Array,
   *           attenuation: Float32Array, given: Float32Array}} */
  light: /** @type {?} */ (null),
  /** @type {{ambient: Float32Array, diffuse: Float32Array, specular: Float32Array, emission: Float32Array,
   *           shininess: number}} */
  material: /** @type {?} */ (null),
  // What the light's colours are sent as: zero while the light is off.
  /** @type {{ambient: Float32Array, diffuse: Float32Array, specular: Float32Array}} */
  lightShown: /** @type {?} */ (null),
  /** @type {Float32Array} */
  normalMatrix: /** @type {?} */ (null),
  // Per texture name: the WebGL texture, its parameters and the image
  // given to it, kept for a context made anew.
  /** @type {Array<?WebGLTexture>} */
  textures: [null],
  /** @type {Array<?Record<number, number>>} */
  textureParameters: [null],
  /** @type {Array<?TextureImage>} */
  textureImages: [null],
  boundTexture: 0,
  // The widest texture this context takes, asked once.
  largestTexture: 0,
  clearColour: [0, 0, 0, 0],
  viewportBox: [0, 0, 0, 0],
  viewportSet: false,
  // GL_LESS, GL's own to start with.
  depthFunction: 0x0201,
  // Called once a lost context is back and made again as it was.
  /** @type {?function(): void} */
  onRestored: null,
  /** @type {?TextDecoder} */
  decoder: null,
  /** @type {Float32Array} */
  current: /** @type {?} */ (null),
  primitive: -1,
  primitiveCount: 0,
  /** @type {Float32Array} */
  corners: /** @type {?} */ (null),
  // The vertices gathered since the last draw, room for `batchRoom`.
  /** @type {Float32Array} */
  batch: /** @type {?} */ (null),
  batchRoom: 0,
  batchVertices: 0,
  // The one vertex buffer, room for `bufferRoom` vertices; each draw
  // writes past the last one's, so that it does not overwrite vertices a
  // draw before it may still be reading, and starts again at the front
  // when it would not fit.
  /** @type {?WebGLBuffer} */
  buffer: null,
  bufferRoom: 0,
  bufferNext: 0,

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

  // Each attribute's name, its floats and where they start in a vertex.
  /** @type {Array<[string, number, number]>} */
  ATTRIBUTES: [['position', 3, 0], ['normal', 3, 3], ['colour', 4, 6], ['texCoord', 2, 10]],

  // A new stack of matrices for a mode, its one matrix the identity.
  /** @returns {MatrixStack} */
  newStack: function() {
    const matrices = [];
    for (let i = 0; i < FixedGL.MATRIX_STACK_DEPTH; ++i) matrices.push(new Float32Array(FixedGL.MATRIX_FLOATS));
    FixedGL.loadIdentity(matrices[0]);
    return {matrices: matrices, depth: 0};
  },

  /** @param {Float32Array} m */
  loadIdentity: function(m) {
    m.fill(0);
    m[0] = m[5] = m[10] = m[15] = 1;
  },

  // Column-major product a * b into OUT, as GL multiplies the current
  // matrix; OUT is neither a nor b.
  /** @param {Float32Array} a @param {Float32Array} b @param {Float32Array} out */
  multiply: function(a, b, out) {
    for (let c = 0; c < 4; ++c)
      for (let row = 0; row < 4; ++row) {
        let s = 0;
        for (let k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
        out[c * 4 + row] = s;
      }
  },

  /** @param {number} mode @returns {Float32Array} */
  topOf: function(mode) {
    const s = FixedGL.stacks[mode];
    return s.matrices[s.depth];
  },

  /** @returns {Float32Array} */
  top: function() { return FixedGL.topOf(FixedGL.matrixMode); },

  // The current matrix is about to change: what was gathered under it is
  // drawn first.
  /** @returns {Float32Array} */
  changeTop: function() {
    FixedGL.flush();
    return FixedGL.top();
  },

  // The current matrix times the operand, which the caller has filled.
  applyOperand: function() {
    const m = FixedGL.changeTop();
    FixedGL.multiply(m, FixedGL.operand, FixedGL.product);
    m.set(FixedGL.product);
  },

  // The upper 3x3 of the inverse transpose of M, which carries normals,
  // into FixedGL.normalMatrix.
  /** @param {Float32Array} m @returns {Float32Array} */
  computeNormalMatrix: function(m) {
    const a = m[0], b = m[4], c = m[8];
    const d = m[1], e = m[5], f = m[9];
    const g = m[2], h = m[6], i = m[10];
    const A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    const det = a * A + b * B + c * C;
    const k = det === 0 ? 0 : 1 / det;
    const n = FixedGL.normalMatrix;
    // The inverse's transpose, laid out column-major.
    n[0] = A * k; n[1] = (c * h - b * i) * k; n[2] = (b * f - c * e) * k;
    n[3] = B * k; n[4] = (a * i - c * g) * k; n[5] = (c * d - a * f) * k;
    n[6] = C * k; n[7] = (b * g - a * h) * k; n[8] = (a * e - b * d) * k;
    return n;
  },

  // M times the point V, into OUT; OUT is not V.
  /** @param {Float32Array} m @param {Float32Array} v @param {Float32Array} out */
  transformPoint: function(m, v, out) {
    for (let row = 0; row < 4; ++row)
      out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  },

  // A context lost meanwhile makes no shader; all is made again when it
  // comes back. Whether it compiled is not asked here: see createObjects.
  /** @param {WebGL2RenderingContext} gl @param {number} type @param {string} source @returns {?WebGLShader} */
  compile: function(gl, type, source) {
    const s = gl.createShader(type);
    if (!s) return null;
    gl.shaderSource(s, source);
    gl.compileShader(s);
    return s;
  },

  // The program and buffer every frame draws with, on the current
  // context; its uniforms' locations are looked up here once, and what
  // each holds is unknown (NaN) until it is first sent. Of the questions
  // whose answer waits for the GPU, only the link's is asked on the way to
  // the first frame: a shader that did not compile fails the link, and the
  // shaders' logs are read only then. A lost context answers null to every
  // question, so only a real failure stops the page.
  createObjects: function() {
    const gl = FixedGL.gl;
    FixedGL.uniforms = {};
    FixedGL.bufferRoom = 0;
    FixedGL.bufferNext = 0;
    const p = gl.createProgram();
    const vertex = FixedGL.compile(gl, gl.VERTEX_SHADER, FixedGL.VERTEX_SHADER);
    const fragment = FixedGL.compile(gl, gl.FRAGMENT_SHADER, FixedGL.FRAGMENT_SHADER);
    if (!p || !vertex || !fragment) return;
    gl.attachShader(p, vertex);
    gl.attachShader(p, fragment);
    FixedGL.ATTRIBUTES.forEach(function(a, index) { gl.bindAttribLocation(p, index, a[0]); });
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS) && !gl.isContextLost()) {
      const log = [gl.getShaderInfoLog(vertex), gl.getShaderInfoLog(fragment), gl.getProgramInfoLog(p)];
      throw new Error(`the drawing code (a WebGL program) did not build: ${log.join(' ').trim()}`);
    }
    FixedGL.largestTexture = gl.getParameter(gl.MAX_TEXTURE_SIZE);
    gl.useProgram(p);
    FixedGL.program = p;
    const count = gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS) || 0;
    for (let u = 0; u < count; ++u) {
      const info = gl.getActiveUniform(p, u);
      const type = info && FixedGL.UNIFORM_TYPES[info.type];
      if (!type) continue;
      FixedGL.uniforms[info.name] = {location: gl.getUniformLocation(p, info.name),
                                     held: new Float32Array(type[0]).fill(NaN), send: type[1]};
    }
    FixedGL.buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, FixedGL.buffer);
    const stride = FixedGL.FLOATS_PER_VERTEX * FixedGL.BYTES_PER_FLOAT;
    FixedGL.ATTRIBUTES.forEach(function(a, index) {
      gl.enableVertexAttribArray(index);
      gl.vertexAttribPointer(index, a[1], gl.FLOAT, false, stride, a[2] * FixedGL.BYTES_PER_FLOAT);
    });
    FixedGL.sendNumber('picture', 0);
  },

  // Called once the canvas has its context: GL's initial state.
  /** @param {WebGL2RenderingContext} gl */
  init: function(gl) {
    FixedGL.gl = gl;
    FixedGL.batchRoom = FixedGL.FIRST_BATCH_VERTICES;
    FixedGL.batch = new Float32Array(FixedGL.batchRoom * FixedGL.FLOATS_PER_VERTEX);
    FixedGL.createObjects();
    // Without this the browser would never give a lost context back.
    gl.canvas.addEventListener('webglcontextlost', function(e) {
      e.preventDefault();
      FixedGL.batchVertices = 0;
    });
    gl.canvas.addEventListener('webglcontextrestored', FixedGL.restore);
    FixedGL.stacks[FixedGL.MODELVIEW] = FixedGL.newStack();
    FixedGL.stacks[FixedGL.PROJECTION] = FixedGL.newStack();
    FixedGL.operand = new Float32Array(FixedGL.MATRIX_FLOATS);
    FixedGL.product = new Float32Array(FixedGL.MATRIX_FLOATS);
    FixedGL.normalMatrix = new Float32Array(9);
    FixedGL.light = {
      ambient: new Float32Array([0, 0, 0, 1]), diffuse: new Float32Array([1, 1, 1, 1]),
      specular: new Float32Array([1, 1, 1, 1]), position: new Float32Array([0, 0, 1, 0]),
      attenuation: new Float32Array([1, 0, 0]),
      // The position as given, before the modelview matrix carries it.
      given: new Float32Array(4),
    };
    FixedGL.lightShown = {ambient: new Float32Array(4), diffuse: new Float32Array(4),
                          specular: new Float32Array(4)};
    FixedGL.material = {
      ambient: new Float32Array([0.2, 0.2, 0.2, 1]), diffuse: new Float32Array([0.8, 0.8, 0.8, 1]),
      specular: new Float32Array([0, 0, 0, 1]), emission: new Float32Array([0, 0, 0, 1]), shininess: 0,
    };
    // position, normal, colour, texture coordinate
    FixedGL.current = new Float32Array([0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0]);
    FixedGL.corners = new Float32Array(2 * FixedGL.FLOATS_PER_VERTEX);
  },

  // The context is back, empty: everything the program gave it is given
  // again, then the frame is drawn anew.
  restore: function() {
    const gl = FixedGL.gl, c = FixedGL.clearColour, v = FixedGL.viewportBox;
    FixedGL.createObjects();
    gl.clearColor(c[0], c[1], c[2], c[3]);
    if (FixedGL.viewportSet) gl.viewport(v[0], v[1], v[2], v[3]);
    gl.depthFunc(FixedGL.depthFunction);
    for (const cap of [gl.DEPTH_TEST, gl.CULL_FACE]) {
      if (FixedGL.enabled[cap]) gl.enable(cap); else gl.disable(cap);
    }
    for (let name = 1; name < FixedGL.textures.length; ++name) {
      FixedGL.textures[name] = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, FixedGL.textures[name]);
      // Emscripten's minifier drops a pattern in a for-of, so none is used here.
      const parameters = FixedGL.textureParameters[name] || {};
      for (const pname of Object.keys(parameters).map(Number)) gl.texParameteri(gl.TEXTURE_2D, pname, parameters[pname]);
      const image = FixedGL.textureImages[name];
      if (image && !FixedGL.upload(image)) FixedGL.textureImages[name] = null;
    }
    gl.bindTexture(gl.TEXTURE_2D, FixedGL.textures[FixedGL.boundTexture] || null);
    if (FixedGL.onRestored) FixedGL.onRestored();
  },

  // Gives the bound texture IMAGE ({level, internalFormat, width, height,
  // format, type, pixels}); false when WebGL could not take it.
  /** @param {TextureImage} image @returns {boolean} */
  upload: function(image) {
    const gl = FixedGL.gl;
    gl.texImage2D(gl.TEXTURE_2D, image.level, image.internalFormat, image.width, image.height, 0,
                  image.format, image.type, image.pixels);
    return gl.getError() === gl.NO_ERROR;
  },

  // Sends VALUES to the uniform NAME unless it holds them already; a
  // uniform the shader compiler left out takes nothing.
  /** @param {string} name @param {ArrayLike<number>} values */
  send: function(name, values) {
    const u = FixedGL.uniforms[name];
    if (!u) return;
    const held = u.held;
    let changed = false;
    for (let i = 0; i < held.length; ++i) {
      // Compared as the uniform holds it, in single precision.
      const v = Math.fround(values[i]);
      if (held[i] !== v) {
        held[i] = v;
        changed = true;
      }
    }
    if (changed) u.send(FixedGL.gl, u.location, held);
  },

  /** @param {string} name @param {number} x */
  sendNumber: function(name, x) {
    const u = FixedGL.uniforms[name];
    if (!u || u.held[0] === Math.fround(x)) return;
    u.held[0] = x;
    u.send(FixedGL.gl, u.location, u.held);
  },

  uploadState: function() {
    const L = FixedGL.light, M = FixedGL.material, shown = FixedGL.lightShown;
    const modelview = FixedGL.topOf(FixedGL.MODELVIEW);
    FixedGL.send('modelview', modelview);
    FixedGL.send('projection', FixedGL.topOf(FixedGL.PROJECTION));
    const lit = Boolean(FixedGL.enabled[FixedGL.LIGHTING]);
    FixedGL.sendNumber('lighting', lit ? 1 : 0);
    if (lit) {
      FixedGL.send('normalMatrix', FixedGL.computeNormalMatrix(modelview));
      FixedGL.sendNumber('normalizing', FixedGL.enabled[FixedGL.NORMALIZE] ? 1 : 0);
      FixedGL.sendNumber('colorMaterial', FixedGL.enabled[FixedGL.COLOR_MATERIAL] ? 1 : 0);
      FixedGL.send('lightModelAmbient', FixedGL.LIGHT_MODEL_AMBIENT);
      // A light switched off adds nothing.
      const on = FixedGL.enabled[FixedGL.LIGHT0] ? 1 : 0;
      for (let i = 0; i < 4; ++i) {
        shown.ambient[i] = L.ambient[i] * on;
        shown.diffuse[i] = L.diffuse[i] * on;
        shown.specular[i] = L.specular[i] * on;
      }
      FixedGL.send('lightAmbient', shown.ambient);
      FixedGL.send('lightDiffuse', shown.diffuse);
      FixedGL.send('lightSpecular', shown.specular);
      FixedGL.send('lightPosition', L.position);
      FixedGL.send('lightAttenuation', L.attenuation);
      FixedGL.send('materialAmbient', M.ambient);
      FixedGL.send('materialDiffuse', M.diffuse);
      FixedGL.send('materialSpecular', M.specular);
      FixedGL.send('materialEmission', M.emission);
      FixedGL.sendNumber('materialShininess', M.shininess);
    }
    // A texture object without an image is incomplete: GL then draws as if
    // texturing were off.
    const t = FixedGL.boundTexture;
    FixedGL.sendNumber('texturing', FixedGL.enabled[FixedGL.TEXTURE_2D] && FixedGL.textureImages[t] ? 1 : 0);
  },

  // Draws what was gathered under the state it was gathered with. The
  // vertex buffer takes the room the batch has, once, when it has less.
  flush: function() {
    const n = FixedGL.batchVertices;
    if (n === 0) return;
    const gl = FixedGL.gl, stride = FixedGL.FLOATS_PER_VERTEX * FixedGL.BYTES_PER_FLOAT;
    FixedGL.uploadState();
    if (FixedGL.bufferRoom < FixedGL.batchRoom) {
      FixedGL.bufferRoom = FixedGL.batchRoom;
      gl.bufferData(gl.ARRAY_BUFFER, FixedGL.bufferRoom * stride, gl.STREAM_DRAW);
      FixedGL.bufferNext = 0;
    }
    if (FixedGL.bufferNext + n > FixedGL.bufferRoom) FixedGL.bufferNext = 0;
    gl.bufferSubData(gl.ARRAY_BUFFER, FixedGL.bufferNext * stride, FixedGL.batch, 0, n * FixedGL.FLOATS_PER_VERTEX);
    gl.drawArrays(gl.TRIANGLES, FixedGL.bufferNext, n);
    FixedGL.bufferNext += n;
    FixedGL.batchVertices = 0;
  },

  // Room for one more triangle: the batch doubles, up to its largest,
  // past which what it holds is drawn.
  makeRoom: function() {
    if (FixedGL.batchVertices + 3 <= FixedGL.batchRoom) return;
    if (FixedGL.batchRoom >= FixedGL.LARGEST_BATCH_VERTICES) {
      FixedGL.flush();
      return;
    }
    FixedGL.batchRoom *= 2;
    const batch = new Float32Array(FixedGL.batchRoom * FixedGL.FLOATS_PER_VERTEX);
    batch.set(FixedGL.batch);
    FixedGL.batch = batch;
  },

  // Copies vertex FROM of `source` to the end of the batch.
  /** @param {Float32Array} source @param {number} from */
  emit: function(source, from) {
    const f = FixedGL.FLOATS_PER_VERTEX, to = FixedGL.batchVertices * f, b = FixedGL.batch;
    for (let i = 0; i < f; ++i) b[to + i] = source[from * f + i];
    ++FixedGL.batchVertices;
  },

  // A strip or a fan becomes separate triangles, so that a whole frame is
  // a few draws. `corners` keeps the two earlier vertices that the next
  // triangle uses: the strip's last two, or the fan's centre and last one.
  // Nothing is allocated per vertex: a frame has thousands.
  /** @param {number} x @param {number} y @param {number} z */
  vertex: function(x, y, z) {
    const c = FixedGL.current, k = FixedGL.corners, n = FixedGL.primitiveCount++;
    c[0] = x; c[1] = y; c[2] = z;
    if (n < 2) {
      k.set(c, n * FixedGL.FLOATS_PER_VERTEX);
      return;
    }
    FixedGL.makeRoom();
    const strip = FixedGL.primitive === FixedGL.TRIANGLE_STRIP;
    // Every other triangle of a strip is wound the other way round.
    const odd = strip && n % 2 === 1;
    FixedGL.emit(k, odd ? 1 : 0);
    FixedGL.emit(k, odd ? 0 : 1);
    FixedGL.emit(c, 0);
    if (strip) k.copyWithin(0, FixedGL.FLOATS_PER_VERTEX);
    k.set(c, FixedGL.FLOATS_PER_VERTEX);
  },

  /** @param {number} mode */
  begin: function(mode) {
    FixedGL.primitive = mode;
    FixedGL.primitiveCount = 0;
  },

  /** @param {number} x @param {number} y @param {number} z */
  normal: function(x, y, z) {
    FixedGL.current[3] = x; FixedGL.current[4] = y; FixedGL.current[5] = z;
  },

  end: function() {
    FixedGL.primitive = -1;
    FixedGL.primitiveCount = 0;
  },

  /** @param {number} cap @param {boolean} on */
  setEnabled: function(cap, on) {
    FixedGL.flush();
    const gl = FixedGL.gl;
    if (cap === gl.DEPTH_TEST || cap === gl.CULL_FACE) {
      if (on) gl.enable(cap); else gl.disable(cap);
    }
    FixedGL.enabled[cap] = on;
  },

  // The COUNT floats at PTR into OUT.
  /** @param {number} ptr @param {Float32Array} out @param {number} count */
  readFloats: function(ptr, out, count) {
    for (let i = 0; i < count; ++i) out[i] = HEAPF32[(ptr >> 2) + i];
  },

  /** @param {number} ptr @returns {string} */
  readString: function(ptr) {
    let end = ptr;
    while (HEAPU8[end]) ++end;
    if (!FixedGL.decoder) FixedGL.decoder = new TextDecoder();
    return FixedGL.decoder.decode(HEAPU8.subarray(ptr, end));
  },
};

/** @type {EmscriptenLibrary} */
const LibraryFixedGL = {
  $FixedGL: FixedGL,

  glClearColor__deps: ['$FixedGL'],
  glClearColor: function(r, g, b, a) {
    const c = FixedGL.clearColour;
    c[0] = r; c[1] = g; c[2] = b; c[3] = a;
    FixedGL.gl.clearColor(r, g, b, a);
  },
  glClear: function(mask) { FixedGL.flush(); FixedGL.gl.clear(mask); },
  glViewport: function(x, y, w, h) {
    FixedGL.flush();
    const v = FixedGL.viewportBox;
    v[0] = x; v[1] = y; v[2] = w; v[3] = h;
    FixedGL.viewportSet = true;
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
  glLoadIdentity: function() { FixedGL.loadIdentity(FixedGL.changeTop()); },
  // A push past the stack's depth, or a pop of its last matrix, does
  // nothing (GL would flag an error).
  glPushMatrix: function() {
    const s = FixedGL.stacks[FixedGL.matrixMode];
    if (s.depth + 1 >= FixedGL.MATRIX_STACK_DEPTH) return;
    s.matrices[s.depth + 1].set(s.matrices[s.depth]);
    ++s.depth;
  },
  glPopMatrix: function() {
    const s = FixedGL.stacks[FixedGL.matrixMode];
    if (s.depth === 0) return;
    FixedGL.flush();
    --s.depth;
  },
  glTranslatef: function(x, y, z) {
    const m = FixedGL.operand;
    FixedGL.loadIdentity(m);
    m[12] = x; m[13] = y; m[14] = z;
    FixedGL.applyOperand();
  },
  glScalef: function(x, y, z) {
    const m = FixedGL.operand;
    FixedGL.loadIdentity(m);
    m[0] = x; m[5] = y; m[10] = z;
    FixedGL.applyOperand();
  },
  glRotatef: function(angle, x, y, z) {
    const len = Math.hypot(x, y, z);
    if (len === 0) return;
    x /= len; y /= len; z /= len;
    const r = angle * Math.PI / 180, c = Math.cos(r), s = Math.sin(r), t = 1 - c;
    const m = FixedGL.operand;
    FixedGL.loadIdentity(m);
    m[0] = x * x * t + c; m[1] = y * x * t + z * s; m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s; m[5] = y * y * t + c; m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s; m[9] = y * z * t - x * s; m[10] = z * z * t + c;
    FixedGL.applyOperand();
  },
  glFrustum: function(l, r, b, t, n, f) {
    const m = FixedGL.operand;
    m.fill(0);
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l); m[9] = (t + b) / (t - b); m[10] = -(f + n) / (f - n); m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    FixedGL.applyOperand();
  },
  // The eye's frame: forward f, side s = f x up and up u = s x f, each of
  // length 1, as rows; then the eye moved to the origin.
  gluLookAt: function(ex, ey, ez, cx, cy, cz, ux, uy, uz) {
    const fl = Math.hypot(cx - ex, cy - ey, cz - ez);
    const f0 = (cx - ex) / fl, f1 = (cy - ey) / fl, f2 = (cz - ez) / fl;
    let s0 = f1 * uz - f2 * uy, s1 = f2 * ux - f0 * uz, s2 = f0 * uy - f1 * ux;
    const sl = Math.hypot(s0, s1, s2);
    s0 /= sl; s1 /= sl; s2 /= sl;
    const u0 = s1 * f2 - s2 * f1, u1 = s2 * f0 - s0 * f2, u2 = s0 * f1 - s1 * f0;
    const m = FixedGL.operand;
    FixedGL.loadIdentity(m);
    m[0] = s0; m[1] = u0; m[2] = -f0;
    m[4] = s1; m[5] = u1; m[6] = -f1;
    m[8] = s2; m[9] = u2; m[10] = -f2;
    FixedGL.applyOperand();
    FixedGL.loadIdentity(m);
    m[12] = -ex; m[13] = -ey; m[14] = -ez;
    FixedGL.applyOperand();
  },

  // Only light 0 exists: the program lights its pawns with it alone.
  glLightf: function(light, pname, value) {
    if (light !== FixedGL.LIGHT0) return;
    FixedGL.flush();
    const i = [FixedGL.CONSTANT_ATTENUATION, FixedGL.LINEAR_ATTENUATION,
               FixedGL.QUADRATIC_ATTENUATION].indexOf(pname);
    if (i >= 0) FixedGL.light.attenuation[i] = value;
  },
  glLightfv: function(light, pname, ptr) {
    if (light !== FixedGL.LIGHT0) return;
    FixedGL.flush();
    const L = FixedGL.light;
    if (pname === FixedGL.AMBIENT) FixedGL.readFloats(ptr, L.ambient, 4);
    else if (pname === FixedGL.DIFFUSE) FixedGL.readFloats(ptr, L.diffuse, 4);
    else if (pname === FixedGL.SPECULAR) FixedGL.readFloats(ptr, L.specular, 4);
    // GL keeps the position in eye coordinates, as the modelview matrix
    // stands when it is given.
    else if (pname === FixedGL.POSITION) {
      FixedGL.readFloats(ptr, L.given, 4);
      FixedGL.transformPoint(FixedGL.topOf(FixedGL.MODELVIEW), L.given, L.position);
    }
  },
  glMaterialfv: function(face, pname, ptr) {
    FixedGL.flush();
    const M = FixedGL.material;
    if (pname === FixedGL.SHININESS) M.shininess = HEAPF32[ptr >> 2];
    else if (pname === FixedGL.AMBIENT) FixedGL.readFloats(ptr, M.ambient, 4);
    else if (pname === FixedGL.DIFFUSE) FixedGL.readFloats(ptr, M.diffuse, 4);
    else if (pname === FixedGL.SPECULAR) FixedGL.readFloats(ptr, M.specular, 4);
    else if (pname === FixedGL.EMISSION) FixedGL.readFloats(ptr, M.emission, 4);
  },

  glGenTextures: function(n, ptr) {
    for (let i = 0; i < n; ++i) {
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
    const parameters = FixedGL.textureParameters[FixedGL.boundTexture];
    if (parameters) parameters[pname] = value;
    FixedGL.gl.texParameteri(target, pname, value);
  },
  // A picture larger than this browser's textures, or one it has no memory
  // for, leaves the texture without an image: drawn plain, as GL draws an
  // incomplete texture. The program hands over 3-byte RGB pixels only.
  glTexImage2D: function(target, level, internalFormat, width, height, border, format, type, ptr) {
    const gl = FixedGL.gl, t = FixedGL.boundTexture;
    FixedGL.textureImages[t] = null;
    const largest = FixedGL.largestTexture;
    if (width < 1 || height < 1 || width > largest || height > largest) return;
    // Rows are padded to the unpack alignment, 4 as in GL; the last one need not be.
    const row = width * 3, stride = Math.ceil(row / 4) * 4;
    const size = stride * (height - 1) + row;
    const image = {level: level, internalFormat: internalFormat, width: width, height: height,
                   format: format, type: type, pixels: HEAPU8.slice(ptr, ptr + size)};
    if (FixedGL.upload(image)) FixedGL.textureImages[t] = image;
  },

  glBegin: function(mode) { FixedGL.begin(mode); },
  glEnd: function() { FixedGL.end(); },
  glVertex3f: function(x, y, z) { FixedGL.vertex(x, y, z); },
  glNormal3f: function(x, y, z) { FixedGL.normal(x, y, z); },
  glTexCoord2f: function(s, t) { FixedGL.current[10] = s; FixedGL.current[11] = t; },
  glColor4fv: function(ptr) {
    const c = FixedGL.current, at = ptr >> 2;
    c[6] = HEAPF32[at]; c[7] = HEAPF32[at + 1]; c[8] = HEAPF32[at + 2]; c[9] = HEAPF32[at + 3];
  },
};

autoAddDeps(LibraryFixedGL, '$FixedGL');
mergeInto(LibraryManager.library, LibraryFixedGL);
