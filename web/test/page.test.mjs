// The page's ways of opening drawings, its controls and keys, the editor, and its decoding off the
// page's thread, each checked against what the native tool says of the same drawing.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { join, resolve } from 'node:path';
import { describe, test } from 'node:test';
import {
  canvasState, crop, examples, firstDifference, galleryNames, kova, kovaOrFail, openPage,
  pagePath, readPng, root, settle, useBrowser,
} from './support.mjs';

const session = useBrowser();

// The frame kova render writes for a drawing file with the page's default settings.
function nativeFrame(kvaPath, frame = 0) {
  const dir = join(session.folder.path, `frames-${Math.random().toString(36).slice(2)}`);
  kovaOrFail(['render', kvaPath, '-o', join(dir, 'first.png'), '--frame-only', '--frames', dir]);
  const name = kvaPath.replace(/^.*\//, '').replace(/\.kva$/, '');
  return readPng(join(dir, `${name}-${String(frame).padStart(2, '0')}.png`));
}

// The frame the canvas shows, cut out of the target screen it is centred on.
async function shownFrame(page, expected) {
  const canvas = await canvasState(page);
  const left = Math.trunc((canvas.width - expected.width) / 2);
  const top = Math.trunc((canvas.height - expected.height) / 2);
  return crop(Buffer.from(canvas.rgba, 'base64'), canvas.width, left, top, expected.width,
    expected.height);
}

// Pauses (if playing) on frame k, then compares the canvas with kova render's frame.
async function assertShows(page, expected, k = 0) {
  if (await page.getAttribute('#play', 'aria-label') === 'Pause') await page.click('#play');
  await page.evaluate((frame) => {
    while (Number(document.getElementById('screen').dataset.frame) !== frame) {
      document.getElementById('step-forward').click();
    }
  }, k);
  const difference = firstDifference(await shownFrame(page, expected), expected.rgba,
    expected.width);
  assert.equal(difference, null, `the canvas differs from kova render at ${difference}`);
}

const text = (page, selector) => page.textContent(selector);
const frameShown = (page) => page.evaluate(() => Number(document.getElementById('screen').dataset.frame));

describe('one self-contained file', () => {
  test('is under 200 KB gzipped, asks for nothing beyond itself and holds the whole gallery', async () => {
    const html = readFileSync(pagePath);
    assert.ok(gzipSync(html, { level: 9 }).length < 200 * 1024);
    const page = await session.browser.newPage();
    const asked = [];
    page.on('request', (request) => asked.push(request.url()));
    const address = pathToFileURL(pagePath).href;
    await page.goto(address);
    await settle(page);
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    assert.deepEqual(asked.filter((url) => !url.startsWith('blob:')), [address]);
    const menu = await page.$$eval('#gallery option', (options) => options.map((o) => o.value));
    assert.deepEqual(menu, ['', ...galleryNames]);
    await page.close();
  });

  test('works the same served as a static file', async () => {
    const html = readFileSync(pagePath);
    const server = createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(html);
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    try {
      const page = await session.browser.newPage();
      await page.goto(`http://127.0.0.1:${server.address().port}/kova.html`);
      await settle(page);
      await page.selectOption('#gallery', 'house');
      await settle(page);
      await assertShows(page, nativeFrame(join(examples, 'house.kva')));
      await page.close();
    } finally {
      server.close();
    }
  });
});

describe('opening drawings', () => {
  test('the file button opens a drawing, decompiles it into the editor and shows its frames', async () => {
    const page = await openPage(session.browser);
    await page.setInputFiles('#file-input', join(examples, 'house.kva'));
    await settle(page);
    assert.equal(await text(page, '#file-name'), 'house.kva');
    const size = readFileSync(join(examples, 'house.kva')).length;
    assert.equal(await text(page, '#file-size'), String(size));
    assert.equal(await text(page, '#byte-count'), `${size} / 1024 bytes`);
    const decompiled = kovaOrFail(['decompile', 'house.kva'], { cwd: examples }).stdout;
    assert.equal(await page.inputValue('#source'), decompiled);
    await assertShows(page, nativeFrame(join(examples, 'house.kva')));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a file dropped anywhere on the page opens', async () => {
    const page = await openPage(session.browser);
    const bytes = [...readFileSync(join(examples, 'rocket.kva'))];
    const transfer = await page.evaluateHandle((data) => {
      const t = new DataTransfer();
      t.items.add(new File([new Uint8Array(data)], 'rocket.kva'));
      return t;
    }, bytes);
    // Dropped on the settings panel, far from the canvas.
    await page.dispatchEvent('.settings', 'dragenter', { dataTransfer: transfer });
    assert.equal(await page.isVisible('#drop-hint'), true);
    await page.dispatchEvent('.settings', 'drop', { dataTransfer: transfer });
    await settle(page);
    assert.equal(await page.isVisible('#drop-hint'), false);
    assert.equal(await text(page, '#file-name'), 'rocket.kva');
    await assertShows(page, nativeFrame(join(examples, 'rocket.kva')));
    await page.close();
  });

  test('a text source (.kvt) opens into the editor and compiles', async () => {
    const page = await openPage(session.browser);
    await page.setInputFiles('#file-input', join(examples, 'clock.kvt'));
    await settle(page);
    assert.equal(await page.inputValue('#source'), readFileSync(join(examples, 'clock.kvt'), 'utf8'));
    await assertShows(page, nativeFrame(join(examples, 'clock.kva')));
    await page.close();
  });

  test('a file over 1024 bytes is refused with the desktop viewer\'s message', async () => {
    const page = await openPage(session.browser);
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    for (const [size, refused] of [[1025, true], [1024, false]]) {
      const name = `blank-${size}.kva`;
      writeFileSync(join(session.folder.path, name), Buffer.alloc(size));
      const native = kova(['info', name], { cwd: session.folder.path });
      await page.setInputFiles('#file-input', { name, mimeType: 'application/octet-stream',
        buffer: Buffer.alloc(size) });
      await settle(page);
      assert.equal(await page.isVisible('#message'), refused, name);
      // A refused file is not decoded: the drawing before stays, under its own name and size.
      assert.equal(await text(page, '#file-size'), refused ? '67' : String(size));
      if (refused) {
        assert.equal(native.status, 1);
        assert.equal(await text(page, '#message-text'), native.stderr.trim().replace(/^kova: /, ''));
        assert.equal(await text(page, '#file-name'), 'clock.kva');
        assert.equal((await canvasState(page)).frames, 24);
        await page.click('#message-close');
        assert.equal(await page.isVisible('#message'), false);
      } else {
        assert.equal(native.status, 0);
        assert.equal((await canvasState(page)).frames, 1);
      }
    }
    await page.close();
  });
});

describe('controls and keys', () => {
  test('pause, step back and forward, the counter and the keys', async () => {
    const page = await openPage(session.browser);
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    assert.equal(await text(page, '#frame-counter'), `Frame ${await frameShown(page) + 1} / 24`);
    // Playing: the frames move on by themselves.
    const first = await frameShown(page);
    await page.waitForFunction((f) => Number(document.getElementById('screen').dataset.frame) !== f, first);

    await page.click('#play');
    assert.equal(await page.getAttribute('#play', 'aria-label'), 'Play');
    const held = await frameShown(page);
    await page.waitForTimeout(400);
    assert.equal(await frameShown(page), held, 'a paused drawing stays on its frame');

    const steps = [
      ['#step-forward', 1], ['#step-forward', 1], ['#step-back', -1],
    ];
    let expected = held;
    for (const [button, by] of steps) {
      await page.click(button);
      expected = (expected + by + 24) % 24;
      assert.equal(await frameShown(page), expected);
      assert.equal(await text(page, '#frame-counter'), `Frame ${expected + 1} / 24`);
    }
    // Stepping back from the first frame shows the last.
    while (await frameShown(page) !== 0) await page.click('#step-back');
    await page.click('#step-back');
    assert.equal(await frameShown(page), 23);

    await page.click('#stage');
    await page.keyboard.press('ArrowRight');
    assert.equal(await frameShown(page), 0);
    await page.keyboard.press('ArrowLeft');
    assert.equal(await frameShown(page), 23);
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#play', 'aria-label'), 'Pause');
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#play', 'aria-label'), 'Play');

    // A paused frame is the frame kova render writes for that index.
    await assertShows(page, nativeFrame(join(examples, 'clock.kva'), 23), 23);
    await page.close();
  });

  test('zoom by buttons, slider and keys, between 1 and 8, in whole pixels', async () => {
    const page = await openPage(session.browser);
    await page.selectOption('#gallery', 'stroke-and-circle');
    await settle(page);
    const zoomOf = async () => {
      const c = await canvasState(page);
      assert.equal(c.cssWidth, `${c.width * Number(await page.inputValue('#zoom'))}px`);
      assert.equal(c.cssHeight, `${c.height * Number(await page.inputValue('#zoom'))}px`);
      const box = await page.locator('#screen').boundingBox();
      assert.equal(Math.round(box.width), c.width * Number(await page.inputValue('#zoom')));
      return Number((await text(page, '#zoom-value')).replace('×', ''));
    };
    assert.equal(await zoomOf(), 2);
    await page.click('#zoom-in');
    assert.equal(await zoomOf(), 3);
    await page.click('#zoom-out');
    await page.click('#zoom-out');
    await page.click('#zoom-out');
    assert.equal(await zoomOf(), 1);
    await page.fill('#zoom', '7');
    assert.equal(await zoomOf(), 7);
    for (let i = 0; i < 3; i++) await page.click('#zoom-in');
    assert.equal(await zoomOf(), 8);
    await page.click('#stage');
    await page.keyboard.press('-');
    assert.equal(await zoomOf(), 7);
    await page.keyboard.press('+');
    assert.equal(await zoomOf(), 8);
    await page.close();
  });

  test('Download PNG saves the frame shown at the zoom shown; Download .kva the drawing', async () => {
    const page = await openPage(session.browser);
    await page.selectOption('#gallery', 'snowflake');
    await settle(page);
    await page.click('#zoom-in');
    const zoom = 3;
    const canvas = await canvasState(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
    assert.equal(download.suggestedFilename(), 'snowflake-00.png');
    const png = readPng(await download.path());
    assert.equal(png.width, canvas.width * zoom);
    assert.equal(png.height, canvas.height * zoom);
    const shown = Buffer.from(canvas.rgba, 'base64');
    for (let y = 0; y < png.height; y++) {
      for (let x = 0; x < png.width; x++) {
        const s = (Math.floor(y / zoom) * canvas.width + Math.floor(x / zoom)) * 4;
        const p = (y * png.width + x) * 4;
        if (shown.compare(png.rgba, p, p + 4, s, s + 4) !== 0) {
          assert.fail(`PNG pixel (${x}, ${y}) is not canvas pixel (${Math.floor(x / zoom)}, ${Math.floor(y / zoom)})`);
        }
      }
    }
    const [kva] = await Promise.all([page.waitForEvent('download'), page.click('#download-kva')]);
    assert.equal(kva.suggestedFilename(), 'snowflake.kva');
    assert.deepEqual(readFileSync(await kva.path()), readFileSync(join(examples, 'snowflake.kva')));
    await page.close();
  });

  test('settings: user size, orientation, animation and frame rate decode as the desktop viewer', async () => {
    const page = await openPage(session.browser);
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    assert.equal(await text(page, '#rate-in-effect'), '12 per sec, 24 frames');

    // A typed rate above 30 plays at 30; 0 means 12.
    for (const [typed, shown] of [['50', '30 per sec, 60 frames'], ['0', '12 per sec, 24 frames'],
      ['7', '7 per sec, 14 frames']]) {
      await page.fill('#frame-rate', typed);
      await settle(page);
      assert.equal(await text(page, '#rate-in-effect'), shown, `rate ${typed}`);
    }
    await page.check('input[name="animation"][value="off"]');
    await settle(page);
    assert.equal(await text(page, '#frame-counter'), 'Frame 1 / 1');
    await page.check('input[name="animation"][value="on"]');
    await settle(page);
    assert.equal(await text(page, '#rate-in-effect'), '7 per sec, 14 frames');

    assert.equal(await page.isDisabled('#user-width'), true);
    await page.check('input[name="preset"][value="5"]');
    assert.equal(await page.isDisabled('#user-width'), false);
    // 400 x 100 in portrait: the longer side goes upright and is cut to 320.
    await page.check('input[name="orientation"][value="portrait"]');
    await page.fill('#user-width', '400');
    await page.fill('#user-height', '100');
    await settle(page);
    assert.equal(await text(page, '#screen-size'), '100*320');
    // Text that is no number leaves the size as it was.
    await page.fill('#user-width', 'abc');
    await settle(page);
    assert.equal(await text(page, '#screen-size'), '100*320');
    await page.check('input[name="orientation"][value="landscape"]');
    await settle(page);
    assert.equal(await text(page, '#screen-size'), '320*100');
    await page.check('input[name="preset"][value="0"]');
    await settle(page);
    assert.equal(await text(page, '#screen-size'), '40*32');
    assert.equal(await page.inputValue('#user-width'), '40');
    await page.close();
  });

  test('every control has a label', async () => {
    const page = await openPage(session.browser);
    const unlabelled = await page.evaluate(() => Array.from(
      document.querySelectorAll('button, input:not([hidden]), select, textarea'))
      .filter((e) => !(e.getAttribute('aria-label') || (e.labels && e.labels.length) ||
        e.textContent.trim()))
      .map((e) => e.outerHTML));
    assert.deepEqual(unlabelled, []);
    await page.close();
  });

  test('a phone-width window shows every control without sideways scrolling', async () => {
    const page = await openPage(session.browser, { width: 390, height: 844 });
    await page.selectOption('#gallery', 'windmill');
    await settle(page);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
    for (const id of ['#play', '#step-back', '#step-forward', '#zoom-in', '#download-png',
      '#download-kva', '#source', '#frame-rate']) {
      const box = await page.locator(id).boundingBox();
      assert.ok(box && box.x >= 0 && box.x + box.width <= 390, `${id} lies within the window`);
    }
    await page.close();
  });
});

describe('the editor', () => {
  test('typing a drawing compiles it and shows its frame, with its byte count', async () => {
    const page = await openPage(session.browser);
    await page.selectOption('#gallery', 'stroke-and-circle');
    await settle(page);
    const source = [
      '# a square and a star',
      'header colour_mode=3 has_fill_flag=1',
      'Stroke colour=48 points=(2, 2) (12, 2) (12, 12) (2, 12) (2, 2)',
      'Shape shape_type=Star x=7 y=7 sides_code=3 point_angle_code=1 size=5 filled=1 fill_colour=12',
      '',
    ].join('\n');
    const sourcePath = join(session.folder.path, 'typed.kvt');
    const kvaPath = join(session.folder.path, 'typed.kva');
    writeFileSync(sourcePath, source);
    kovaOrFail(['compile', sourcePath, '-o', kvaPath]);
    const bytes = readFileSync(kvaPath);

    await page.fill('#source', '');
    await page.click('#source');
    await page.keyboard.type(source);
    await settle(page);
    assert.equal(await text(page, '#byte-count'), `${bytes.length} / 1024 bytes`);
    await assertShows(page, nativeFrame(kvaPath));
    const [kva] = await Promise.all([page.waitForEvent('download'), page.click('#download-kva')]);
    assert.deepEqual(readFileSync(await kva.path()), bytes);

    // One more edit: the view follows.
    await page.keyboard.press('Backspace');
    await page.keyboard.type('\nShape shape_type=Circle x=7 y=7 diameter=12\n');
    writeFileSync(sourcePath, await page.inputValue('#source'));
    kovaOrFail(['compile', sourcePath, '-o', kvaPath]);
    await settle(page);
    await assertShows(page, nativeFrame(kvaPath));
    await page.close();
  });

  test('a fault names its line and column and marks the line until it is mended', async () => {
    const page = await openPage(session.browser);
    const faults = [
      'header colour_mode=3\nStroke points=(2, 5) (9, 5)\nStrok x=1\n',
      'header colour_mode=3\n\nShape shape_type=Circle x=7 y=7 diameter=4 colour=64\n',
      'header colour_mode=3\nStroke points=(2, 5) (9, 5)\nShape shape_type=Circle x=7 y=7\n  diameter=4 wobble=1\n',
    ];
    for (const fault of faults) {
      const sourcePath = join(session.folder.path, 'fault.kvt');
      writeFileSync(sourcePath, fault);
      const native = kova(['compile', sourcePath, '-o', join(session.folder.path, 'fault.kva')]);
      assert.equal(native.status, 1);
      const [, line, column, message] = /:(\d+):(\d+): (.*)$/.exec(native.stderr.trim());
      await page.fill('#source', fault);
      await settle(page);
      assert.equal(await text(page, '#editor-status'), `Line ${line}, column ${column}: ${message}`);
      assert.equal(await text(page, '#byte-count'), '– / 1024 bytes');
      assert.equal(await page.textContent('.gutter .error'), line);
      const mark = await page.locator('#line-mark').boundingBox();
      const number = await page.locator(`.gutter [data-line="${line}"]`).boundingBox();
      assert.ok(Math.abs(mark.y - number.y) <= 1 && Math.abs(mark.height - number.height) <= 1,
        `the mark covers line ${line}`);
    }
    await page.fill('#source', 'header colour_mode=3\nStroke points=(2, 5) (9, 5)\n');
    await settle(page);
    assert.equal(await page.isVisible('#line-mark'), false);
    assert.equal(await page.locator('.gutter .error').count(), 0);
    assert.equal(await text(page, '#editor-status'), '');
    await page.close();
  });
});

describe('decoding off the page\'s thread', () => {
  // Nested groups revisit their followers: a 36-byte drawing whose every frame spends the
  // decoder's whole work budget.
  const slowSource = [
    'header colour_mode=3 has_fill_flag=1',
    'Animation rotating=1 pivot_x=7 pivot_y=7',
    ...Array(14).fill('Group count=2'),
    'MaskedGroup count=1',
    'Shape shape_type=Circle x=7 y=7 diameter=10 filled=1 fill_colour=48',
    'Shape shape_type=Circle x=7 y=7 diameter=6 filled=1 fill_colour=12',
    '',
  ].join('\n');

  test('a click is handled at once while a slow drawing decodes, and a newer drawing replaces it', async () => {
    const page = await openPage(session.browser);
    await page.fill('#frame-rate', '30');
    await page.check('input[name="preset"][value="3"]');
    await page.fill('#source', slowSource);
    await settle(page, 120000);
    const zoomIn = await page.locator('#zoom-in').boundingBox();
    await page.evaluate(() => {
      // What the page does, in order: requests sent to the worker, clicks handled, frames shown.
      window.events = [];
      document.addEventListener('kova-request', () => window.events.push('request'));
      document.addEventListener('kova-frames', (e) => window.events.push(`frames of ${e.detail.name}`));
      document.getElementById('zoom-in').addEventListener('click', () => window.events.push('click'));
    });
    // The down arrow moves the screen size to 320*240, which starts a decode of 60 slow frames;
    // a click and the choice of another drawing follow at once. Had the decode held up the page,
    // its frames would show before the click was handled.
    await page.focus('input[name="preset"][value="3"]');
    await page.keyboard.press('ArrowDown');
    await page.mouse.click(zoomIn.x + zoomIn.width / 2, zoomIn.y + zoomIn.height / 2);
    await page.evaluate(() => {
      const gallery = document.getElementById('gallery');
      gallery.value = 'clock';
      gallery.dispatchEvent(new Event('change'));
    });
    await settle(page);
    assert.deepEqual(await page.evaluate(() => window.events),
      ['request', 'click', 'request', 'frames of clock.kva']);
    assert.equal(await text(page, '#zoom-value'), '3×');
    assert.equal(await text(page, '#rate-in-effect'), '30 per sec, 60 frames');
    assert.equal(await text(page, '#screen-size'), '320*240');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the slow drawing decodes to kova render\'s frames when left to finish', async () => {
    const page = await openPage(session.browser);
    await page.fill('#source', slowSource);
    await settle(page, 120000);
    const sourcePath = join(session.folder.path, 'slow.kvt');
    const kvaPath = join(session.folder.path, 'slow.kva');
    writeFileSync(sourcePath, slowSource);
    kovaOrFail(['compile', sourcePath, '-o', kvaPath]);
    await assertShows(page, nativeFrame(kvaPath, 0));
    await page.close();
  });
});

// The README's picture of the page, taken when asked for: KOVA_WEB_SCREENSHOT names the PNG file
// (relative to the repository's top).
if (process.env.KOVA_WEB_SCREENSHOT) {
  test('screenshot', async () => {
    const page = await openPage(session.browser, { width: 1440, height: 820 });
    await page.selectOption('#gallery', 'aquarium');
    await settle(page);
    await page.click('#play');
    for (let i = 0; i < 6; i++) await page.click('#step-forward');
    await page.click('#zoom-in');
    await page.screenshot({ path: resolve(root, process.env.KOVA_WEB_SCREENSHOT) });
    await page.close();
  });
}
