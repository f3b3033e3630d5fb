// Writes the npm package kova-player into OUT_DIR: the sources of package/ as they are, its
// package.json with the project's version, and engine-source.js, the engine as one classic script
// (the WebAssembly module's loader, the module's code gzipped as base64, then engine.js), which
// the package runs inside a function on the calling thread or as the player's worker.
//   node package.mjs WEB_DIR MODULE_JS VERSION OUT_DIR
import { copyFileSync, mkdirSync, readFileSync, readdirSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipWasm } from './wasm_gzip.mjs';

const [webDir, moduleJs, version, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node package.mjs WEB_DIR MODULE_JS VERSION OUT_DIR');
  process.exit(2);
}
const read = (path) => readFileSync(path, 'utf8');
const write = (path, text) => {
  writeFileSync(`${path}.new`, text);
  renameSync(`${path}.new`, path);
};

mkdirSync(out, { recursive: true });
const sources = join(webDir, 'package');
for (const name of readdirSync(sources)) {
  if (name !== 'package.json') copyFileSync(join(sources, name), join(out, name));
}
const wasm = gzipWasm(moduleJs);
const engine = `${read(moduleJs)}\nconst KOVA_WASM_GZIP = '${wasm.toString('base64')}';\n` +
  read(join(webDir, 'engine.js'));
write(join(out, 'engine-source.js'),
  '// The engine as one classic script: generated, see package.mjs of the Kova sources.\n' +
  `export default ${JSON.stringify(engine)};\n`);
// package.json last: the build takes it as the sign that the package is complete.
const manifest = JSON.parse(read(join(sources, 'package.json')));
const { name, ...rest } = manifest;
write(join(out, 'package.json'), `${JSON.stringify({ name, version, ...rest }, null, 2)}\n`);
