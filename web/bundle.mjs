// Writes the viewer's one-file page: the page template with its styles, its script, the worker
// (the WebAssembly module's loader, the module's code gzipped, the engine, then the worker's own
// script) and the gallery drawings in place of its placeholders.
//   node bundle.mjs WEB_DIR MODULE_JS EXAMPLES_DIR OUT_HTML
import { readFileSync, readdirSync, writeFileSync, renameSync } from 'node:fs';
import { basename, join } from 'node:path';
import { gzipWasm } from './wasm_gzip.mjs';

const [webDir, moduleJs, examplesDir, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node bundle.mjs WEB_DIR MODULE_JS EXAMPLES_DIR OUT_HTML');
  process.exit(2);
}
const pageDir = join(webDir, 'page');

const read = (path) => readFileSync(path, 'utf8');
// A script of ours without its lines of comment only, which the page need not carry.
const script = (path) => read(path).replace(/^[ \t]*\/\/.*\n/gm, '');

// Text inside a script element must not close it.
const scriptSafe = (text) => text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');
const literal = (value) => scriptSafe(JSON.stringify(value)).replace(/\u2028/g, '\\u2028')
  .replace(/\u2029/g, '\\u2029');

// The drawings of the gallery: each .kva with its text source, whose first comment line says what
// it shows.
const gallery = readdirSync(examplesDir).filter((f) => f.endsWith('.kvt')).sort().map((f) => {
  const name = basename(f, '.kvt');
  const source = read(join(examplesDir, f));
  const caption = (source.split('\n').find((line) => line.startsWith('#')) || '').replace(/^#\s*/, '');
  const bytes = readFileSync(join(examplesDir, `${name}.kva`)).toString('base64');
  return { name, caption, source, bytes };
});

// The module's loader, its WebAssembly beside it (MODULE_JS with .wasm for .js) gzipped as base64
// (the engine inflates it), the engine and the worker's script.
const wasm = gzipWasm(moduleJs);
const engine = `${read(moduleJs)}\nconst KOVA_WASM_GZIP = '${wasm.toString('base64')}';\n` +
  script(join(webDir, 'engine.js'));
const worker = `\n${script(join(pageDir, 'worker.js'))}`;

// The npm package's element and what it needs, as a classic script: its modules without their
// imports and exports, inside a function that gives the page kovaPlayer. The engine source the
// package imports is the page's.
const packageScript = (name) => script(join(webDir, 'package', name))
  .replace(/^import\b[^;]*;\n/gm, '').replace(/^export \{[^}]*\};\n/gm, '').replace(/^export /gm, '');
const player = 'const kovaPlayer = (() => {\nconst engineSource = KOVA_ENGINE_SOURCE;\n' +
  `${packageScript('internal.js')}\n${packageScript('element.js')}\n` +
  'return { decodedFrames, KovaPlayer };\n})();\n';
const parts = {
  '/*STYLE*/': read(join(pageDir, 'style.css')).replace(/<\/(style)/gi, '<\\/$1'),
  '/*GALLERY*/': literal(gallery),
  '/*ENGINE*/': literal(engine),
  '/*WORKER*/': literal(worker),
  '/*PLAYER*/': scriptSafe(player),
  '/*APP*/': scriptSafe(script(join(pageDir, 'app.js'))),
};
let html = read(join(pageDir, 'index.html'));
for (const [mark, text] of Object.entries(parts)) {
  if (!html.includes(mark)) throw new Error(`the page template lacks ${mark}`);
  html = html.replace(mark, () => text);
}
writeFileSync(`${out}.new`, html);
renameSync(`${out}.new`, out);
