// Makes the page one HTML file that needs nothing beside it, so that it
// opens from disk, where a page may not fetch its own files: every script
// and stylesheet the page names is put inside it, and each file its scripts
// fetch is carried in it packed with gzip, as base64, in a <script
// type="application/octet-stream" data-file="NAME"> block that start.js
// unpacks in place of fetching NAME.
// Anything else the page would still fetch stops the build.
//
// Usage: node inline_page.js PAGE OUT [FETCHED...]
//   PAGE     the page's index.html; what it names is read from its folder
//   OUT      the one file to write
//   FETCHED  files of that folder that the page's scripts fetch
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const ATTRIBUTE = /([^\s"'=<>`/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?/g;
// Addresses that need no request: the page's own data and its own places.
const NO_REQUEST = /^(data:|#|$)/;

/**
 * An attribute as written: its name in lower case, and its value, or null
 * when it has none.
 * @typedef {{name: string, value: ?string}} Attribute
 */

/** @param {string} message @returns {never} */
function fail(message) {
  console.error(`inline_page: ${message}`);
  process.exit(1);
}

/** @param {string} text @returns {Attribute[]} */
function parseAttributes(text) {
  /** @type {Attribute[]} */
  const attributes = [];
  for (const m of text.matchAll(ATTRIBUTE))
    attributes.push({name: m[1].toLowerCase(), value: m[2] ?? m[3] ?? m[4] ?? null});
  return attributes;
}

/** @param {Attribute[]} attributes @param {string} name @returns {?string | undefined} */
const attribute = (attributes, name) => (attributes.find((a) => a.name === name) || {}).value;

/** @param {string} value */
const escapeAttribute = (value) => value.replace(/&/g, '&amp;').replace(/"/g, '&quot;');

/** @param {Attribute[]} attributes */
function writeAttributes(attributes) {
  return attributes.map((a) => (a.value === null ? ` ${a.name}` : ` ${a.name}="${escapeAttribute(a.value)}"`)).join('');
}

/** @param {string} folder @param {string} name @param {string} by */
function readNamed(folder, name, by) {
  if (!NO_REQUEST.test(name) && /^[a-z][a-z0-9+.-]*:|^\/\//i.test(name))
    fail(`${by} names ${name}, which is not in the page's folder`);
  const file = path.join(folder, decodeURIComponent(name));
  if (!fs.existsSync(file)) fail(`${by} names ${name}, which is not in ${folder}`);
  return fs.readFileSync(file, 'utf8');
}

// A script's text, made safe to stand between <script> and </script>.
/** @param {string} text @param {string} name */
function scriptText(text, name) {
  if (/<!--/.test(text)) fail(`${name} holds "<!--", which would change how the page around it is read`);
  return text.replace(/<\/(script)/gi, '<\\/$1');
}

/** @param {string} text @param {string} name */
function styleText(text, name) {
  for (const m of text.matchAll(/url\(\s*['"]?([^'")]*)/gi))
    if (!NO_REQUEST.test(m[1])) fail(`${name} fetches ${m[1]}; give it as a data: address`);
  if (/@import/i.test(text)) fail(`${name} imports another stylesheet`);
  return text.replace(/<\/(style)/gi, '<\\/$1');
}

/** @param {string} html @param {string} folder */
function inlineScripts(html, folder) {
  return html.replace(/<script\b([^>]*)>\s*<\/script\s*>/gi, (/** @type {string} */ whole, /** @type {string} */ text) => {
    const attributes = parseAttributes(text);
    const src = attribute(attributes, 'src');
    if (src === undefined) return whole;
    if (!src) fail('a script names no file in its src');
    // An inline script runs where it stands, so async and defer mean nothing.
    const kept = attributes.filter((a) => !['src', 'async', 'defer'].includes(a.name));
    return `<script${writeAttributes(kept)}>${scriptText(readNamed(folder, src, 'a script'), src)}</script>`;
  });
}

/** @param {string} html @param {string} folder */
function inlineStylesheets(html, folder) {
  return html.replace(/<link\b([^>]*)>/gi, (/** @type {string} */ whole, /** @type {string} */ text) => {
    const attributes = parseAttributes(text);
    const rel = (attribute(attributes, 'rel') || '').toLowerCase().split(/\s+/);
    if (!rel.includes('stylesheet')) return whole;
    const href = attribute(attributes, 'href');
    if (!href) fail('a stylesheet names no file in its href');
    const media = attribute(attributes, 'media');
    const style = styleText(readNamed(folder, href, 'a stylesheet'), href);
    return `<style${media ? ` media="${escapeAttribute(media)}"` : ''}>${style}</style>`;
  });
}

// What is left must fetch nothing: a link to follow is no request, but an
// address in any other element's src or href would be one.
/** @param {string} html */
function checkNothingFetched(html) {
  const withoutScripts = html.replace(/(<script\b[^>]*>)[\s\S]*?<\/script\s*>/gi, '$1')
    .replace(/(<style\b[^>]*>)([\s\S]*?)<\/style\s*>/gi, (whole, open, text) => {
      styleText(text, 'a <style> of the page');
      return open;
    });
  for (const m of withoutScripts.matchAll(/<([a-z][\w-]*)\b([^>]*)>/gi)) {
    if (m[1].toLowerCase() === 'a') continue;
    for (const a of parseAttributes(m[2]))
      if (['src', 'href', 'srcset', 'poster', 'data'].includes(a.name) && a.value !== null && !NO_REQUEST.test(a.value))
        fail(`<${m[1]} ${a.name}="${a.value}"> would be fetched; the one file cannot carry it`);
  }
}

/** @param {string} html @param {string} folder @param {string[]} names */
function embedFetched(html, folder, names) {
  const blocks = names.map((name) => {
    const file = path.join(folder, name);
    if (!fs.existsSync(file)) fail(`${name} is not in ${folder}`);
    return `<script type="application/octet-stream" data-file="${escapeAttribute(name)}">` +
           `${zlib.gzipSync(fs.readFileSync(file), {level: zlib.constants.Z_BEST_COMPRESSION}).toString('base64')}` +
           '</script>\n';
  }).join('');
  const first = html.search(/<script\b/i);
  if (first < 0) fail('the page has no script to read the files it fetches');
  return html.slice(0, first) + blocks + html.slice(first);
}

function main() {
  const [page, out, ...fetched] = process.argv.slice(2);
  if (!page || !out) {
    console.error('usage: node inline_page.js PAGE OUT [FETCHED...]');
    process.exit(2);
  }
  const folder = path.dirname(page);
  let html = fs.readFileSync(page, 'utf8');
  html = inlineStylesheets(inlineScripts(html, folder), folder);
  checkNothingFetched(html);
  html = embedFetched(html, folder, fetched);
  fs.writeFileSync(out, html);
}

main();
