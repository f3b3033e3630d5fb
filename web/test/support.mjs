// What the browser tests share: the page and the native tool, the system's chromium, waiting for
// the page to settle, reading PNG files and the frame the page shows.
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const examples = join(root, 'examples');
// The page under test and the native tool whose output it must equal.
export const pagePath = process.env.KOVA_PAGE || join(root, 'build/web/kova.html');
export const kovaBinary = process.env.KOVA_BINARY || join(root, 'build/tools/kova/kova');

// The gallery: every drawing of examples/ that has its text source.
export const galleryNames = readdirSync(examples).filter((f) => f.endsWith('.kvt'))
  .map((f) => f.slice(0, -'.kvt'.length)).sort();

export async function launch() {
  return chromium.launch({
    executablePath: process.env.KOVA_CHROMIUM || '/usr/bin/chromium',
    // The sandbox needs user namespaces, which containers and root shells often lack; a
    // container's /dev/shm is often too small for the browser's shared memory.
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
}

// Starts chromium and a scratch folder before the tests of a file, and ends both after them.
export function useBrowser() {
  const session = {};
  before(async () => {
    session.browser = await launch();
    session.folder = temporaryFolder();
  });
  after(async () => {
    await session.browser.close();
    session.folder.remove();
  });
  return session;
}

export async function openPage(browser, viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage({ viewport, acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(pathToFileURL(pagePath).href);
  await settle(page);
  return page;
}

// Waits until nothing waits for typing to pause and the worker has answered the last request.
export async function settle(page, timeout = 60000) {
  await page.waitForFunction(() => document.body.dataset.state === 'idle', null, { timeout });
}

export function temporaryFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'kova-web-'));
  return { path: folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// Runs the native tool; returns its status, standard output and standard error.
export function kova(args, options = {}) {
  const run = spawnSync(kovaBinary, args, { encoding: 'utf8', ...options });
  if (run.error) throw run.error;
  return run;
}

export function kovaOrFail(args, options = {}) {
  const run = kova(args, options);
  if (run.status !== 0) throw new Error(`kova ${args.join(' ')} failed: ${run.stderr}`);
  return run;
}

// An 8-bit grey, RGB or RGBA PNG file as RGBA pixels.
export function readPng(path) {
  const data = readFileSync(path);
  let offset = 8;
  let width = 0;
  let height = 0;
  let type = 0;
  const compressed = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const name = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (name === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || body[12] !== 0 || ![0, 2, 6].includes(type)) {
        throw new Error(`${path}: only 8-bit grey, RGB and RGBA PNG files without interlace are read`);
      }
    } else if (name === 'IDAT') {
      compressed.push(body);
    }
    offset += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 6: 4 }[type];
  const raw = inflateSync(Buffer.concat(compressed));
  const row = width * channels;
  const pixels = Buffer.alloc(row * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (row + 1)];
    const line = raw.subarray(y * (row + 1) + 1, (y + 1) * (row + 1));
    for (let i = 0; i < row; i++) {
      const left = i >= channels ? pixels[y * row + i - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * row + i] : 0;
      const corner = y > 0 && i >= channels ? pixels[(y - 1) * row + i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * row + i] = (line[i] + predictor) & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    for (let c = 0; c < 3; c++) rgba[p * 4 + c] = pixels[p * channels + (channels >= 3 ? c : 0)];
    rgba[p * 4 + 3] = channels === 4 ? pixels[p * 4 + 3] : 255;
  }
  return { width, height, rgba };
}

// The canvas as the page shows it now: its size, the drawing pixels as RGBA (base64) and what the
// page says about the frames.
export async function canvasState(page) {
  return page.evaluate(() => {
    // The page's player, <kova-player id="screen">, draws on the canvas in its shadow root and
    // says on itself which frame it shows.
    const player = document.getElementById('screen');
    const canvas = player.shadowRoot.querySelector('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return {
      width: canvas.width,
      height: canvas.height,
      rgba: btoa(binary),
      frame: Number(player.dataset.frame),
      frames: Number(player.dataset.frames),
      cssWidth: canvas.style.width,
      cssHeight: canvas.style.height,
    };
  });
}

// The w x h pixels of an RGBA image of the given width at (left, top).
export function crop(rgba, width, left, top, w, h) {
  const out = Buffer.alloc(w * h * 4);
  for (let y = 0; y < h; y++) {
    rgba.copy(out, y * w * 4, ((top + y) * width + left) * 4, ((top + y) * width + left + w) * 4);
  }
  return out;
}

// Where two images of the same size first differ, or null.
export function firstDifference(a, b, width) {
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) {
      const p = i >> 2;
      return `pixel (${p % width}, ${Math.floor(p / width)}): ` +
        `${[...a.subarray(p * 4, p * 4 + 4)]} instead of ${[...b.subarray(p * 4, p * 4 + 4)]}`;
    }
  }
  return a.length === b.length ? null : `${a.length} bytes instead of ${b.length}`;
}

// The npm package's folder, as the build writes it.
export const packageFolder = process.env.KOVA_NPM_PACKAGE || join(root, 'build/web/npm');

// The environment of a child npm or node, without what the npm running these tests put there
// (its prefix, above all, would send an install elsewhere).
export function cleanEnvironment() {
  const env = {};
  for (const [name, value] of Object.entries(process.env)) {
    if (!/^npm_/i.test(name)) env[name] = value;
  }
  return env;
}

function run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, encoding: 'utf8', env: cleanEnvironment(), maxBuffer: 1 << 28 });
  if (result.error) throw result.error;
  if (result.status !== 0) {
    throw new Error(`${command} ${args.join(' ')} failed (${result.status}): ${result.stderr}`);
  }
  return result;
}

export function runNode(cwd, args) {
  return run(process.execPath, args, cwd ?? undefined).stdout;
}

// Packs the package into folder: the tarball's file, size, files and manifest, the warnings of
// npm publish --dry-run, and install(app), which installs the tarball into the folder app
// without the network.
export function packageTarball(folder) {
  const [packed] = JSON.parse(run('npm', ['pack', '--json', '--pack-destination', folder], packageFolder).stdout);
  const file = join(folder, packed.filename);
  const dry = run('npm', ['publish', '--dry-run', '--offline'], packageFolder);
  // The dry run needs no login: its one remark about that is the registry's, not the package's.
  const publishWarnings = `${dry.stdout}\n${dry.stderr}`.split('\n')
    .filter((line) => /\bwarn/i.test(line) && !/requires you to be logged in/.test(line));
  return {
    file,
    size: readFileSync(file).length,
    files: packed.files.map((f) => f.path),
    manifest: JSON.parse(readFileSync(join(packageFolder, 'package.json'), 'utf8')),
    publishWarnings,
    install: (app) => run('npm', ['install', '--offline', '--no-audit', '--no-fund', file], app),
  };
}

// The package packed and installed into folder/app as a user installs it; returns the tarball
// and the installed package's folder.
export function installPackage(folder) {
  const tarball = packageTarball(folder);
  const app = join(folder, 'app');
  mkdirSync(app, { recursive: true });
  writeFileSync(join(app, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'module' }));
  tarball.install(app);
  return { tarball, app, installed: join(app, 'node_modules', 'kova-player') };
}

const CONTENT_TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.json': 'application/json' };

// A static server on 127.0.0.1 for the browser tests: mounts maps URL prefixes to folders, pages
// maps paths to HTML texts. Resolves to { url, close }.
export function serve(mounts, pages = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (pages[path] !== undefined) {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(pages[path]);
      return;
    }
    for (const [prefix, folder] of Object.entries(mounts)) {
      if (!path.startsWith(prefix)) continue;
      const file = join(folder, path.slice(prefix.length));
      if (!file.startsWith(folder)) break;
      try {
        const body = readFileSync(file);
        response.writeHead(200, { 'content-type': CONTENT_TYPES[extname(file)] || 'application/octet-stream' });
        response.end(body);
      } catch {
        break;
      }
      return;
    }
    response.writeHead(404, { 'content-type': 'text/plain' });
    response.end('not found');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}
