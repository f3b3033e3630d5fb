// <kova-player> in chromium, from the package's files as installed from its tarball: its frames
// equal the plain API's and kova render's, attribute changes decode again, playback pauses off
// screen, on a hidden page and under reduced motion, faults are reported, and 24 players on one
// page all play with no long task on the page's thread.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  examples, firstDifference, galleryNames, installPackage, kovaOrFail, launch, readPng, serve,
  temporaryFolder,
} from './support.mjs';

// The test page: the element and the plain API imported from the installed package, and helpers
// that read a player's canvas and wait for its events.
const testPage = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>kova-player</title>
<style>body { margin: 0; } kova-player { margin: 2px; }</style></head>
<body>
<div id="players"></div>
<script>
// Counts the workers the page starts.
window.workersStarted = 0;
window.Worker = class extends Worker {
  constructor(...args) {
    super(...args);
    window.workersStarted += 1;
  }
};
</script>
<script type="module">
import * as api from '/kova-player/index.js';
import { KovaPlayer } from '/kova-player/element.js';
const hex = (digest) => Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
window.kova = {
  api,
  KovaPlayer,
  sha256: async (bytes) => hex(await crypto.subtle.digest('SHA-256', bytes)),
  // The player's canvas: its size and the RGBA of every pixel, base64.
  canvas(player) {
    const canvas = player.shadowRoot.querySelector('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, rgba: btoa(binary) };
  },
  // Resolves with the detail of the player's next load or error event.
  next(player) {
    return new Promise((resolve) => {
      const done = (event) => {
        player.removeEventListener('load', done);
        player.removeEventListener('error', done);
        resolve({ type: event.type, detail: event.detail });
      };
      player.addEventListener('load', done);
      player.addEventListener('error', done);
    });
  },
  // A player with these attributes added to the page; resolves once it loaded or failed.
  async add(attributes, where = document.getElementById('players')) {
    const player = document.createElement('kova-player');
    const settled = this.next(player);
    for (const [name, value] of Object.entries(attributes)) player.setAttribute(name, value);
    where.append(player);
    return { player, event: await settled };
  },
};
document.body.dataset.ready = 'yes';
</script>
</body></html>`;

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('<kova-player> in chromium', () => {
  const folder = temporaryFolder();
  let server;
  let browser;

  before(async () => {
    const { installed } = installPackage(folder.path);
    writeFileSync(join(folder.path, 'big.kva'), new Uint8Array(1025));
    server = await serve({ '/kova-player/': installed, '/examples/': examples, '/files/': folder.path },
      { '/': testPage });
    browser = await launch();
  });
  after(async () => {
    await browser.close();
    await server.close();
    folder.remove();
  });

  async function open(options = {}) {
    const page = await browser.newPage({ viewport: options.viewport || { width: 1280, height: 900 } });
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    if (options.reducedMotion) await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.goto(`${server.url}/`);
    await page.waitForFunction(() => document.body.dataset.ready === 'yes');
    return page;
  }

  // Every frame the player shows, stepped through while paused, against kova render's screens
  // and the plain API's frames in the same page.
  async function checkFrames(page, drawing, attributes, renderArgs) {
    const dir = join(folder.path, `${drawing}-${renderArgs.join('_').replace(/\W+/g, '_')}`);
    kovaOrFail(['render', join(examples, `${drawing}.kva`), ...renderArgs, '-o', join(dir, 'first.png'), '--frames', dir]);
    const expected = readdirSync(dir).filter((f) => f.startsWith(`${drawing}-`)).sort()
      .map((f) => readPng(join(dir, f)));
    const shown = await page.evaluate(async ({ drawing, attributes }) => {
      const { player, event } = await window.kova.add({ src: `/examples/${drawing}.kva`, paused: '', ...attributes });
      const frames = [];
      for (let k = 0; k < player.frameCount; k++) {
        player.frame = k;
        frames.push(window.kova.canvas(player));
      }
      // The plain API on the same bytes and options gives the same frames.
      const bytes = new Uint8Array(await (await fetch(`/examples/${drawing}.kva`)).arrayBuffer());
      const options = { width: Number(attributes.width), height: Number(attributes.height) };
      if (attributes.depth) options.depth = Number(attributes.depth);
      if (attributes.fps) options.fps = Number(attributes.fps);
      if ('portrait' in attributes) options.portrait = true;
      const api = await window.kova.api.decode(bytes, options);
      const same = [];
      for (let k = 0; k < api.frames.length; k++) {
        same.push((await window.kova.sha256(api.frames[k].data)) === (await window.kova.sha256(player.decoded.frames[k].data)));
      }
      player.remove();
      return { event, frames, same, apiFrames: api.frames.length, delay: api.delay };
    }, { drawing, attributes });
    assert.equal(shown.event.type, 'load', `${drawing}: ${JSON.stringify(shown.event.detail)}`);
    assert.equal(shown.frames.length, expected.length, `${drawing}: frame count`);
    assert.equal(shown.apiFrames, expected.length, `${drawing}: the plain API's frame count`);
    assert.deepEqual(shown.same, shown.same.map(() => true), `${drawing}: the plain API's frames`);
    assert.equal(shown.event.detail.delay, shown.delay);
    shown.frames.forEach((canvas, k) => {
      assert.deepEqual([canvas.width, canvas.height], [expected[k].width, expected[k].height], `${drawing}, frame ${k}: screen`);
      const rgba = Buffer.from(canvas.rgba, 'base64');
      if (sha256(rgba) !== sha256(expected[k].rgba)) {
        assert.fail(`${drawing}, frame ${k}: ${firstDifference(rgba, expected[k].rgba, canvas.width)}`);
      }
    });
  }

  const settings = [
    { name: '160*120, colour', attributes: { width: '160', height: '120', depth: '6' }, args: [] },
    { name: '123*77, grey, 5 fps', attributes: { width: '123', height: '77', depth: '2', fps: '5' }, args: ['--size', '123x77', '--colour', 'gray', '--fps', '5'] },
    { name: 'portrait 320*240, black and white', attributes: { width: '320', height: '240', depth: '1', portrait: '' }, args: ['--size', '320x240', '--portrait', '--colour', 'bw'] },
  ];
  for (const s of settings) {
    test(`every frame equals kova render's and the plain API's: ${s.name}`, async () => {
      const page = await open();
      for (const drawing of galleryNames) await checkFrames(page, drawing, s.attributes, s.args);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('an attribute change decodes again; bytes and text given by property decode', async () => {
    const page = await open();
    const result = await page.evaluate(async () => {
      const { player, event } = await window.kova.add({ src: '/examples/clock.kva', paused: '' });
      const first = { event, canvas: window.kova.canvas(player) };
      let settled = window.kova.next(player);
      player.setAttribute('width', '80');
      player.setAttribute('height', '64');
      const resized = { event: await settled, canvas: window.kova.canvas(player) };
      settled = window.kova.next(player);
      player.setAttribute('animation', 'off');
      const still = { event: await settled, frames: player.frameCount };
      settled = window.kova.next(player);
      player.removeAttribute('animation');
      player.bytes = new Uint8Array(await (await fetch('/examples/house.kva')).arrayBuffer());
      const byBytes = { event: await settled, canvas: window.kova.canvas(player) };
      settled = window.kova.next(player);
      player.text = await (await fetch('/examples/house.kvt')).text();
      const byText = { event: await settled, canvas: window.kova.canvas(player) };
      // Frames decoded by the plain API, handed over: shown as they are, and a change of the
      // decode's attributes then decodes nothing.
      const bytes = new Uint8Array(await (await fetch('/examples/clock.kva')).arrayBuffer());
      player.decoded = await window.kova.api.decode(bytes, { width: 80, height: 64 });
      const handed = { frames: player.frameCount, canvas: window.kova.canvas(player) };
      let loads = 0;
      player.addEventListener('load', () => { loads += 1; });
      player.setAttribute('depth', '1');
      await new Promise((resolve) => setTimeout(resolve, 300));
      handed.loads = loads;
      return { first, resized, still, byBytes, byText, handed };
    });
    assert.equal(result.first.event.type, 'load');
    assert.deepEqual(result.first.event.detail.screen, { width: 160, height: 120 });
    assert.equal(result.resized.event.type, 'load');
    assert.deepEqual(result.resized.event.detail.screen, { width: 80, height: 64 });
    const dir = join(folder.path, 'resized');
    mkdirSync(dir);
    kovaOrFail(['render', join(examples, 'clock.kva'), '--size', '80x64', '-o', join(dir, 'clock.png')]);
    const expected = readPng(join(dir, 'clock.png'));
    assert.equal(sha256(Buffer.from(result.resized.canvas.rgba, 'base64')), sha256(expected.rgba));
    assert.equal(result.still.event.type, 'load');
    assert.equal(result.still.frames, 1);
    kovaOrFail(['render', join(examples, 'house.kva'), '--size', '80x64', '-o', join(dir, 'house.png')]);
    const house = sha256(readPng(join(dir, 'house.png')).rgba);
    assert.equal(result.byBytes.event.type, 'load');
    assert.equal(sha256(Buffer.from(result.byBytes.canvas.rgba, 'base64')), house);
    assert.equal(result.byText.event.type, 'load');
    assert.equal(sha256(Buffer.from(result.byText.canvas.rgba, 'base64')), house);
    assert.equal(result.handed.frames, 24);
    assert.equal(sha256(Buffer.from(result.handed.canvas.rgba, 'base64')), sha256(expected.rgba));
    assert.equal(result.handed.loads, 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('faults are error events with the reason: a settings fault, a file over 1024 bytes, a text fault, a missing file', async () => {
    const page = await open();
    const events = await page.evaluate(async () => {
      const out = {};
      out.depth = (await window.kova.add({ src: '/examples/clock.kva', depth: '3' })).event;
      out.width = (await window.kova.add({ src: '/examples/clock.kva', width: 'wide' })).event;
      out.fps = (await window.kova.add({ src: '/examples/clock.kva', fps: '31' })).event;
      out.big = (await window.kova.add({ src: '/files/big.kva' })).event;
      out.missing = (await window.kova.add({ src: '/files/none.kva' })).event;
      const { player } = await window.kova.add({ src: '/examples/clock.kva' });
      const settled = window.kova.next(player);
      player.text = 'header colour_mode=3\nStroke pts=1\n';
      out.text = await settled;
      out.textFrames = player.frameCount;
      return out;
    });
    assert.equal(events.depth.type, 'error');
    assert.match(events.depth.detail.message, /invalid depth 3: expected 1 \(black and white\), 2 \(grey\) or 6/);
    assert.match(events.width.detail.message, /invalid width "wide": expected a whole number from 1 to 65535/);
    assert.match(events.fps.detail.message, /invalid fps 31: expected a whole number from 0 to 30/);
    assert.equal(events.big.type, 'error');
    assert.equal(events.big.detail.message, 'Cannot read big.kva: larger than the 1024-byte limit of a drawing');
    assert.equal(events.big.detail.code, 'too-large');
    assert.equal(events.missing.type, 'error');
    assert.match(events.missing.detail.message, /^Cannot read \/files\/none.kva: 404/);
    assert.equal(events.text.type, 'error');
    assert.deepEqual([events.text.detail.line, events.text.detail.column], [2, 8]);
    assert.equal(events.text.detail.message, "Line 2, column 8: unknown field 'pts' for a Stroke");
    assert.equal(events.textFrames, 0);
    await page.close();
  });

  // Frames a player shows over the next ms milliseconds.
  const framesOver = (page, selector, ms) => page.evaluate(({ selector, ms }) => new Promise((resolve) => {
    const player = document.querySelector(selector);
    let count = 0;
    const seen = () => { count += 1; };
    player.addEventListener('frame', seen);
    setTimeout(() => {
      player.removeEventListener('frame', seen);
      resolve({ count, playing: player.playing });
    }, ms);
  }), { selector, ms });

  test('a player off screen or on a hidden page stops, and plays again when it is back', async () => {
    const page = await open({ viewport: { width: 800, height: 600 } });
    await page.evaluate(async () => {
      const spacer = document.createElement('div');
      spacer.style.height = '3000px';
      document.getElementById('players').append(spacer);
      const { player } = await window.kova.add({ src: '/examples/clock.kva', id: 'below' });
      player.id = 'below';
    });
    // Let the observer report where the player is.
    await page.waitForFunction(() => !document.getElementById('below').playing);
    const offscreen = await framesOver(page, '#below', 600);
    assert.deepEqual(offscreen, { count: 0, playing: false });
    await page.evaluate(() => document.getElementById('below').scrollIntoView());
    await page.waitForFunction(() => document.getElementById('below').playing);
    const shown = await framesOver(page, '#below', 600);
    assert.ok(shown.count >= 2, `frames shown on screen: ${shown.count}`);

    // A hidden page, as the browser reports it.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.deepEqual(await framesOver(page, '#below', 600), { count: 0, playing: false });
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.ok((await framesOver(page, '#below', 600)).count >= 2);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('under prefers-reduced-motion a player shows frame 0 until play() or the play attribute starts it', async () => {
    const page = await open({ reducedMotion: true });
    const state = await page.evaluate(async () => {
      const { player } = await window.kova.add({ src: '/examples/clock.kva' });
      player.id = 'still';
      const { player: other } = await window.kova.add({ src: '/examples/clock.kva', play: '' });
      other.id = 'moving';
      return { frames: player.frameCount, frame: player.frame, playing: player.playing };
    });
    assert.ok(state.frames > 1);
    assert.deepEqual([state.frame, state.playing], [0, false]);
    assert.deepEqual(await framesOver(page, '#still', 600), { count: 0, playing: false });
    assert.ok((await framesOver(page, '#moving', 600)).count >= 2, 'the play attribute plays');
    await page.evaluate(() => document.getElementById('still').play());
    assert.ok((await framesOver(page, '#still', 600)).count >= 2, 'play() plays');
    await page.evaluate(() => document.getElementById('still').pause());
    assert.deepEqual(await framesOver(page, '#still', 600), { count: 0, playing: false });
    await page.close();
  });

  test('24 players on one page all play, with no task on the page\'s thread over 200 ms', async () => {
    const page = await open({ viewport: { width: 1280, height: 900 } });
    const result = await page.evaluate(async (names) => {
      const longTasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longTasks.push(entry.duration);
      }).observe({ entryTypes: ['longtask'] });
      const added = [];
      for (let i = 0; i < 24; i++) {
        added.push(window.kova.add({ src: `/examples/${names[i % names.length]}.kva`, width: '160', height: '120' }));
      }
      const players = await Promise.all(added);
      const counts = players.map(() => 0);
      players.forEach(({ player }, i) => player.addEventListener('frame', () => { counts[i] += 1; }));
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return {
        loads: players.map(({ event }) => event.type),
        animated: players.map(({ player }) => player.frameCount > 1),
        counts,
        longTasks,
        workers: window.workersStarted,
      };
    }, galleryNames);
    assert.deepEqual(result.loads, result.loads.map(() => 'load'));
    result.animated.forEach((animated, i) => {
      if (animated) assert.ok(result.counts[i] >= 3, `player ${i} showed ${result.counts[i]} frames in a second`);
    });
    assert.ok(result.animated.some((a) => a), 'animated players among them');
    assert.deepEqual(result.longTasks.filter((ms) => ms > 200), []);
    assert.equal(result.workers, 1, 'one worker decodes for every player');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
