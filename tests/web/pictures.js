// Pictures for the page's tests: reads the desktop's PPM captures and the
// browser's PNG screenshots into one RGB form, compares two of them, and
// makes pictures for the page to load.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const PNG_SIGNATURE_BYTES = 8;
const PNG_RGB = 2;
const PNG_RGBA = 6;
const BMP_HEADERS_BYTES = 54;
const BMP_INFO_HEADER_BYTES = 40;
const BMP_BITS_PER_PIXEL = 24;

/**
 * A picture as RGB bytes, row by row from the top.
 * @typedef {{width: number, height: number, rgb: Buffer}} Picture
 * @typedef {{x: number, y: number, r: number}} Circle
 */

/**
 * An 8-bit binary PPM as capture_window writes it.
 * @param {string} file @returns {Picture}
 */
function readPpm(file) {
  const data = fs.readFileSync(file);
  const fields = [];
  let i = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(data[i]))) ++i;
    if (data[i] === 0x23) { while (data[i] !== 0x0a) ++i; continue; }
    let start = i;
    while (!/\s/.test(String.fromCharCode(data[i]))) ++i;
    fields.push(data.toString('latin1', start, i));
  }
  if (fields[0] !== 'P6' || fields[3] !== '255') throw new Error(`${file}: not an 8-bit binary PPM`);
  const width = Number(fields[1]), height = Number(fields[2]);
  return {width, height, rgb: data.subarray(i + 1, i + 1 + width * height * 3)};
}

/** @param {number} a @param {number} b @param {number} c */
function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/**
 * An 8-bit, non-interlaced RGB or RGBA PNG, as Chromium writes screenshots.
 * @param {Buffer} data @returns {Picture}
 */
function decodePng(data) {
  let offset = PNG_SIGNATURE_BYTES, width = 0, height = 0, channels = 0;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset), type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== PNG_RGB && body[9] !== PNG_RGBA))
        throw new Error('screenshot: not an 8-bit non-interlaced RGB(A) PNG');
      channels = body[9] === PNG_RGB ? 3 : 4;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) predictor = paeth(a, b, x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0);
      rows[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p)
    for (let k = 0; k < 3; ++k) rgb[p * 3 + k] = rows[p * channels + k];
  return {width, height, rgb};
}

const CRC_TABLE = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

/** @param {Uint8Array} bytes */
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/**
 * The part {x, y, width, height} of a PNG, as a PNG of its own: for an
 * engine whose driver shoots only the whole view well.
 * @param {Buffer} data @param {{x: number, y: number, width: number, height: number}} box @returns {Buffer}
 */
function cropPng(data, box) {
  const whole = decodePng(data);
  const x0 = Math.round(box.x), y0 = Math.round(box.y), width = Math.round(box.width), height = Math.round(box.height);
  if (x0 < 0 || y0 < 0 || x0 + width > whole.width || y0 + height > whole.height)
    throw new Error(`screenshot: ${width}x${height} at ${x0},${y0} is not inside ${whole.width}x${whole.height}`);
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y)
    whole.rgb.copy(raw, y * (width * 3 + 1) + 1, ((y0 + y) * whole.width + x0) * 3, ((y0 + y) * whole.width + x0 + width) * 3);
  /** @param {string} type @param {Buffer} body */
  const chunk = (type, body) => {
    const head = Buffer.alloc(8), tail = Buffer.alloc(4);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = PNG_RGB;
  return Buffer.concat([data.subarray(0, PNG_SIGNATURE_BYTES), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(raw, {level: 1})), chunk('IEND', Buffer.alloc(0))]);
}

/**
 * The share of pixels outside the masks (circles {x, y, r}) whose channels
 * all lie within `tolerance` of the other picture's.
 * @param {Picture} a @param {Picture} b @param {Circle[]} masks @param {number} tolerance
 */
function agreement(a, b, masks, tolerance) {
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`pictures of ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let counted = 0, agreeing = 0;
  for (let y = 0; y < a.height; ++y)
    for (let x = 0; x < a.width; ++x) {
      if (masks.some((m) => Math.hypot(x - m.x, y - m.y) <= m.r)) continue;
      const p = (y * a.width + x) * 3;
      ++counted;
      if ([0, 1, 2].every((k) => Math.abs(a.rgb[p + k] - b.rgb[p + k]) <= tolerance)) ++agreeing;
    }
  return agreeing / counted;
}

/**
 * How many pixels have exactly this colour.
 * @param {Picture} picture @param {number[]} rgb
 */
function countColour(picture, rgb) {
  let n = 0;
  for (let p = 0; p < picture.rgb.length; p += 3)
    if (picture.rgb[p] === rgb[0] && picture.rgb[p + 1] === rgb[1] && picture.rgb[p + 2] === rgb[2]) ++n;
  return n;
}

/**
 * How many pixels are a pure grey, red, green and blue alike.
 * @param {Picture} picture
 */
function countGrey(picture) {
  let n = 0;
  for (let p = 0; p < picture.rgb.length; p += 3)
    if (picture.rgb[p] === picture.rgb[p + 1] && picture.rgb[p + 1] === picture.rgb[p + 2]) ++n;
  return n;
}

/**
 * The pixels near a pawn's centre (a circle {x, y, r}) that `isPawn` takes
 * for the pawn's: how many, and their mean colour.
 * @param {Picture} picture @param {Circle} circle @param {(rgb: number[]) => boolean} isPawn
 */
function pawnSummary(picture, circle, isPawn) {
  let count = 0;
  const sum = [0, 0, 0];
  for (let y = Math.max(0, Math.floor(circle.y - circle.r)); y < Math.min(picture.height, circle.y + circle.r); ++y)
    for (let x = Math.max(0, Math.floor(circle.x - circle.r)); x < Math.min(picture.width, circle.x + circle.r); ++x) {
      if (Math.hypot(x - circle.x, y - circle.y) > circle.r) continue;
      const p = (y * picture.width + x) * 3, rgb = [picture.rgb[p], picture.rgb[p + 1], picture.rgb[p + 2]];
      if (!isPawn(rgb)) continue;
      ++count;
      for (let k = 0; k < 3; ++k) sum[k] += rgb[k];
    }
  return {count, mean: sum.map((s) => (count ? s / count : 0))};
}

/**
 * A 24-bit BMP of SIDE by SIDE pixels, all of the colour [r, g, b]; its rows
 * need no padding when SIDE is a multiple of 4.
 * @param {number} side @param {number[]} rgb
 */
function uniformBitmap(side, [r, g, b]) {
  if (side % 4 !== 0) throw new Error(`uniformBitmap: ${side} is no multiple of 4`);
  const header = Buffer.alloc(BMP_HEADERS_BYTES);
  const pixels = side * side * 3;
  header.write('BM', 0, 'latin1');
  header.writeUInt32LE(BMP_HEADERS_BYTES + pixels, 2);
  header.writeUInt32LE(BMP_HEADERS_BYTES, 10);
  header.writeUInt32LE(BMP_INFO_HEADER_BYTES, 14);
  header.writeInt32LE(side, 18);
  header.writeInt32LE(side, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(BMP_BITS_PER_PIXEL, 28);
  const body = Buffer.alloc(pixels);
  for (let p = 0; p < pixels; p += 3) {
    body[p] = b;
    body[p + 1] = g;
    body[p + 2] = r;
  }
  return Buffer.concat([header, body]);
}

module.exports = {readPpm, decodePng, cropPng, agreement, countColour, countGrey, pawnSummary, uniformBitmap};
