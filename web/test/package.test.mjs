// The npm package as a user gets it: packed, installed from its tarball into an empty folder
// without the network, imported by its name from a Node script there; its frames equal the
// frames of kova render, compile and decompile equal kova's, and what kova refuses it refuses.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  examples, galleryNames, installPackage, kova, kovaOrFail, readPng, runNode, temporaryFolder,
} from './support.mjs';

// Each case is the package's options and the same settings for kova render.
const cases = [
  { name: 'default settings', options: {}, args: [] },
  { name: '40*32', options: { width: 40, height: 32 }, args: ['--size', '40x32'] },
  { name: '320*240', options: { width: 320, height: 240 }, args: ['--size', '320x240'] },
  // A width that is no multiple of 8: frames are wider than the drawing.
  { name: '123*77', options: { width: 123, height: 77 }, args: ['--size', '123x77'] },
  { name: 'portrait 320*240', options: { width: 320, height: 240, portrait: true }, args: ['--size', '320x240', '--portrait'] },
  { name: 'depth 1', options: { depth: 1 }, args: ['--colour', 'bw'] },
  { name: 'depth 2', options: { depth: 2 }, args: ['--colour', 'gray'] },
  { name: '5 fps', options: { fps: 5 }, args: ['--fps', '5'] },
  { name: '30 fps', options: { fps: 30 }, args: ['--fps', '30'] },
  { name: 'animation off', options: { animation: false }, args: ['--no-animation'] },
];

// Options the package refuses, as kova render refuses their counterparts, with the words of
// its message that name the rule.
const refusals = [
  [{ width: 0 }, /invalid width 0: expected a whole number from 1 to 65535/],
  [{ height: 65536 }, /invalid height 65536: expected a whole number from 1 to 65535/],
  [{ width: 1.5 }, /invalid width 1.5/],
  [{ width: '160' }, /invalid width "160"/],
  [{ depth: 3 }, /invalid depth 3: expected 1 \(black and white\), 2 \(grey\) or 6 \(colour\) bits per pixel/],
  [{ depth: '6' }, /invalid depth "6"/],
  [{ fps: 31 }, /invalid fps 31: expected a whole number from 0 to 30 \(0 for the default of 12\)/],
  [{ fps: -1 }, /invalid fps -1/],
  [{ portrait: 'yes' }, /invalid portrait "yes": expected true or false/],
  [{ colour: 'bw' }, /unknown option colour/],
];

// The script run in the folder the package was installed into: it reads a request, a JSON file,
// and prints what the package gave as JSON.
const script = `
import { FILE_LIMIT, KovaError, compile, decode, decompile } from 'kova-player';
import { KovaPlayer } from 'kova-player/element';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const request = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const caught = async (run) => {
  try {
    await run();
    return null;
  } catch (error) {
    return { type: error.constructor.name, isKovaError: error instanceof KovaError, message: error.message,
      code: error.code, line: error.line, column: error.column, reason: error.reason };
  }
};
const out = { limit: FILE_LIMIT, decodes: [], compiles: [], decompiles: [], refusals: [],
  element: typeof KovaPlayer, defined: typeof customElements };
for (const { file, options } of request.decodes) {
  const d = await decode(readFileSync(file), options);
  out.decodes.push({ ...d, frames: d.frames.map((f) => ({ width: f.width, height: f.height,
    isClamped: f.data instanceof Uint8ClampedArray, size: f.data.length, dirty: f.dirty, sha256: sha256(f.data) })) });
}
for (const file of request.compiles) out.compiles.push(Buffer.from(await compile(readFileSync(file, 'utf8'))).toString('base64'));
for (const { file, name } of request.decompiles) {
  const bytes = readFileSync(file);
  const { text, warnings } = await decompile(bytes, { name });
  const again = warnings.length ? null : Buffer.from(await compile(text)).equals(bytes);
  out.decompiles.push({ text, warnings, again });
}
for (const options of request.refusals) out.refusals.push(await caught(() => decode(new Uint8Array(0), options)));
out.faultyText = await caught(() => compile(request.faultyText));
out.tooLarge = await caught(() => decode(new Uint8Array(FILE_LIMIT + 1), { name: 'big.kva' }));
out.tooLargeText = await caught(() => decompile(new Uint8Array(FILE_LIMIT + 1), { name: 'big.kva' }));
out.atLimit = (await decode(new Uint8Array(FILE_LIMIT))).frames.length;
process.stdout.write(JSON.stringify(out));
`;

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// kova render's geometry (JSON) and frames (PNGs of the frame alone) for a case.
function rendered(folder, c) {
  const drawings = galleryNames.map((name) => join(examples, `${name}.kva`));
  const json = join(folder, 'json');
  const frames = join(folder, 'frames');
  kovaOrFail(['render', ...drawings, ...c.args, '-o', json + '/', '--format', 'json']);
  kovaOrFail(['render', ...drawings, ...c.args, '-o', join(folder, 'png') + '/', '--frame-only', '--frames', frames]);
  const files = readdirSync(frames).sort();
  return galleryNames.map((name) => ({
    geometry: JSON.parse(readFileSync(join(json, `${name}.json`), 'utf8')),
    frames: files.filter((f) => f.startsWith(`${name}-`)).map((f) => readPng(join(frames, f))),
  }));
}

// The decoder's rectangle as the viewer copies it: an inverted one (right < left - 1 or
// bottom < top - 1) becomes the single pixel (0, 0).
function shownRect([left, top, right, bottom]) {
  if (right < left - 1 || bottom < top - 1) return { x: 0, y: 0, width: 1, height: 1 };
  return { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

describe('the npm package, installed from its tarball', () => {
  const folder = temporaryFolder();
  let answer;
  let tarball;
  const faultyText = 'header colour_mode=3\nStroke pts=1\n';

  before(() => {
    let app;
    ({ tarball, app } = installPackage(folder.path));
    console.log(`npm package: ${tarball.size} bytes (${tarball.file})`);
    writeFileSync(join(app, 'check.mjs'), script);
    const request = {
      decodes: cases.flatMap((c) => galleryNames.map((name) => ({ file: join(examples, `${name}.kva`), options: c.options }))),
      compiles: galleryNames.map((name) => join(examples, `${name}.kvt`)),
      decompiles: galleryNames.map((name) => ({ file: join(examples, `${name}.kva`), name: `${name}.kva` })),
      refusals: refusals.map(([options]) => options),
      faultyText,
    };
    writeFileSync(join(folder.path, 'request.json'), JSON.stringify(request));
    answer = JSON.parse(runNode(app, ['check.mjs', join(folder.path, 'request.json')]));
  });
  after(() => folder.remove());

  test('the tarball holds the package files and the manifest names its entry points', () => {
    assert.deepEqual(tarball.files.sort(), ['README.md', 'element.d.ts', 'element.js', 'engine-source.js',
      'index.d.ts', 'index.js', 'internal.js', 'package.json']);
    const manifest = tarball.manifest;
    assert.equal(manifest.name, 'kova-player');
    const cmake = readFileSync(join(examples, '../CMakeLists.txt'), 'utf8');
    assert.equal(manifest.version, /project\(kova VERSION ([0-9.]+)/.exec(cmake)[1]);
    assert.equal(manifest.type, 'module');
    assert.deepEqual(Object.keys(manifest.exports), ['.', './element', './package.json']);
  });

  test('the element\'s entry point imports in Node, where it defines nothing', () => {
    assert.deepEqual([answer.element, answer.defined], ['function', 'undefined']);
  });

  test('npm publish --dry-run is clean', () => {
    assert.deepEqual(tarball.publishWarnings, []);
  });

  cases.forEach((c, i) => {
    test(`frames equal kova render's: ${c.name}`, () => {
      const expected = rendered(join(folder.path, `case-${i}`), c);
      galleryNames.forEach((name, k) => {
        const got = answer.decodes[i * galleryNames.length + k];
        const { geometry, frames } = expected[k];
        const what = `${name}, ${c.name}`;
        assert.deepEqual([got.screen.width, got.screen.height], geometry.screen, `${what}: screen`);
        assert.deepEqual([got.drawing.width, got.drawing.height], geometry.drawing_size, `${what}: drawing size`);
        assert.deepEqual([got.width, got.height], [geometry.stride, geometry.height], `${what}: frame size`);
        assert.equal(got.depth, geometry.bits_per_pixel, `${what}: depth`);
        assert.equal(got.frameRate, geometry.frame_rate, `${what}: frame rate`);
        assert.equal(got.delay, geometry.timer_delay, `${what}: delay`);
        assert.equal(got.animated, geometry.animated, `${what}: animated`);
        assert.ok(frames.length > 0, `${what}: kova render wrote frames`);
        assert.equal(got.frames.length, frames.length, `${what}: frame count`);
        got.frames.forEach((f, n) => {
          assert.deepEqual([f.width, f.height], [frames[n].width, frames[n].height], `${what}, frame ${n}: size`);
          assert.equal(f.isClamped, true);
          assert.equal(f.size, f.width * f.height * 4);
          assert.equal(f.sha256, sha256(frames[n].rgba), `${what}, frame ${n}: pixels`);
          assert.deepEqual(f.dirty, shownRect(geometry.frames[n].dirty), `${what}, frame ${n}: rectangle`);
        });
      });
    });
  });

  test('compile gives the bytes of kova compile', () => {
    galleryNames.forEach((name, k) => {
      const out = join(folder.path, `${name}.kva`);
      kovaOrFail(['compile', join(examples, `${name}.kvt`), '-o', out]);
      assert.equal(answer.compiles[k], readFileSync(out).toString('base64'), name);
    });
  });

  test('decompile gives the text of kova decompile, which compiles back to the same bytes', () => {
    galleryNames.forEach((name, k) => {
      const text = kovaOrFail(['decompile', `${name}.kva`], { cwd: examples }).stdout;
      const got = answer.decompiles[k];
      assert.equal(got.text, text, name);
      assert.deepEqual(got.warnings, [], name);
      assert.equal(got.again, true, `${name}: compiled again`);
    });
  });

  test('a compile fault has the line, column and reason of kova compile', () => {
    const file = join(folder.path, 'faulty.kvt');
    writeFileSync(file, faultyText);
    const run = kova(['compile', file, '-o', join(folder.path, 'faulty.kva')]);
    assert.notEqual(run.status, 0);
    const [, line, column, reason] = /:(\d+):(\d+): (.*)\n/.exec(run.stderr);
    const fault = answer.faultyText;
    assert.equal(fault.isKovaError, true);
    assert.equal(fault.code, 'text');
    assert.deepEqual([fault.line, fault.column, fault.reason], [Number(line), Number(column), reason]);
    assert.equal(fault.message, `Line ${line}, column ${column}: ${reason}`);
  });

  test('a drawing over 1024 bytes is refused with kova\'s message; one of 1024 bytes decodes', () => {
    const file = join(folder.path, 'big.kva');
    writeFileSync(file, new Uint8Array(1025));
    const run = kova(['render', 'big.kva', '-o', 'big.png'], { cwd: folder.path });
    assert.notEqual(run.status, 0);
    const message = run.stderr.replace(/^kova: /, '').trim();
    for (const refused of [answer.tooLarge, answer.tooLargeText]) {
      assert.equal(refused.isKovaError, true);
      assert.equal(refused.code, 'too-large');
      assert.equal(refused.message, message);
    }
    assert.equal(answer.limit, 1024);
    assert.equal(answer.atLimit, 1);
  });

  test('options out of their range are refused, naming the option and its rule', () => {
    refusals.forEach(([options, words], k) => {
      const refused = answer.refusals[k];
      assert.ok(refused, `${JSON.stringify(options)} is refused`);
      assert.equal(refused.type, 'RangeError', JSON.stringify(options));
      assert.match(refused.message, words);
    });
  });
});
