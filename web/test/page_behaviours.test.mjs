// The page as users meet it: every control reachable and named, the page's keys leaving form
// controls alone, one consistent state after a failure, large texts refused, the canvas exactly
// the target screen, and a layout that holds at every width and in the dark.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { canvasState, examples, openPage, pagePath, settle, useBrowser } from './support.mjs';

const session = useBrowser();

const text = (page, selector) => page.textContent(selector);
const frameShown = (page) => page.evaluate(() => Number(document.getElementById('screen').dataset.frame));

async function openClockPaused(page) {
  await page.selectOption('#gallery', 'clock');
  await settle(page);
  await page.click('#play');
  assert.equal(await page.getAttribute('#play', 'aria-label'), 'Play');
}

async function openBytes(page, name, buffer) {
  await page.setInputFiles('#file-input', { name, mimeType: 'application/octet-stream', buffer });
  await settle(page);
}

// What the page shows of the drawing it holds.
async function shownState(page) {
  const canvas = await canvasState(page);
  return {
    name: await text(page, '#file-name'),
    size: await text(page, '#file-size'),
    drawing: await text(page, '#drawing-size'),
    frames: canvas.frames,
    bytes: await text(page, '#byte-count'),
    source: await page.inputValue('#source'),
  };
}

const cases = [
  ['"Open file…" is a button that Tab reaches and Enter presses', async (page) => {
    const open = page.locator('#open-file');
    assert.equal(await open.evaluate((e) => e.tagName), 'BUTTON');
    assert.equal(await page.getByRole('button', { name: 'Open file…' }).count(), 1);
    // The first stop of Tab on the page, pressed by Enter, asks for a file.
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'open-file');
    // The button asks the hidden file input for a file (its own click opens the system's
    // chooser, which a test cannot rely on seeing); the input's file then opens.
    await page.evaluate(() => {
      const input = document.getElementById('file-input');
      input.click = () => { window.kovaChooserAsked = true; };
    });
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.kovaChooserAsked), true);
    await page.setInputFiles('#file-input', join(examples, 'house.kva'));
    await settle(page);
    assert.equal(await text(page, '#file-name'), 'house.kva');
  }],
  ['the page\'s keys leave a focused radio, slider or button alone', async (page) => {
    await openClockPaused(page);
    const frame = await frameShown(page);
    await page.focus('input[name="colour"][value="5"]');
    await page.keyboard.press('ArrowRight');      // moves the radio, not the frame
    await settle(page);
    assert.equal(await frameShown(page), frame);
    assert.equal(await page.isChecked('input[name="colour"][value="1"]'), true);
    await page.keyboard.press('Space');           // checks the radio, never plays
    assert.equal(await page.getAttribute('#play', 'aria-label'), 'Play');
    await page.focus('#zoom');
    await page.keyboard.press('ArrowRight');      // the slider zooms, the frame stays
    assert.equal(await page.inputValue('#zoom'), '3');
    assert.equal(await frameShown(page), frame);
    // Outside form controls the keys are the page's.
    await page.click('#stage');
    await page.keyboard.press('ArrowRight');
    assert.equal(await frameShown(page), (frame + 1) % 24);
  }],
  ['Escape closes the message bar', async (page) => {
    await openBytes(page, 'big.kva', Buffer.alloc(1025));
    assert.equal(await page.isVisible('#message'), true);
    await page.click('#stage');
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#message'), false);
  }],
  ['the frame is announced on pause and step, never while playing; the canvas is an image', async (page) => {
    assert.equal(await page.getAttribute('#screen', 'role'), 'img');
    assert.equal(await page.getAttribute('#frame-counter', 'aria-live'), null);
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    const live = page.locator('[aria-live]');
    const announced = async () => (await live.allTextContents()).join('|');
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 1);
    assert.equal(await announced(), '|');        // the editor status and the frame, both quiet
    await page.click('#play');
    assert.match(await announced(), /Frame \d+ \/ 24/);
    await page.click('#step-forward');
    assert.match(await announced(), new RegExp(`Frame ${await frameShown(page) + 1} / 24`));
  }],
  ['a refused or empty file leaves the last drawing that decoded, under its name', async (page) => {
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    const before = await shownState(page);
    assert.equal(before.size, '67');
    for (const [name, buffer, says] of [['big-1025.kva', Buffer.alloc(1025), '1024'],
      ['empty.kva', Buffer.alloc(0), 'the file is empty']]) {
      await openBytes(page, name, buffer);
      assert.match(await text(page, '#message-text'), new RegExp(says));
      assert.deepEqual(await shownState(page), before, name);
    }
    // Download .kva saves the drawing shown, under its own name.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-kva')]);
    assert.equal(download.suggestedFilename(), 'clock.kva');
    const saved = readFileSync(await download.path());
    assert.deepEqual(saved, readFileSync(join(examples, 'clock.kva')));
  }],
  ['a text that does not compile is refused as kova compile refuses it; the page stays as it was', async (page) => {
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    const before = await shownState(page);
    await openBytes(page, 'faulty.kvt', Buffer.from('header colour_mode=3\nStrok points=(1, 1)\n'));
    assert.equal(await text(page, '#message-text'), "faulty.kvt:2:1: unknown kind 'Strok'");
    assert.deepEqual(await shownState(page), before);
  }],
  ['a text over 1 MB is refused before it is read, and the page stays as it was', async (page) => {
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    const before = await shownState(page);
    const big = Buffer.alloc(5 << 20, '# a comment line of a very large text\n');
    await openBytes(page, 'huge.kvt', big);
    assert.match(await text(page, '#message-text'), /huge\.kvt: larger than the 1048576-byte \(1 MB\) limit/);
    assert.deepEqual(await shownState(page), before);
  }],
  ['the canvas is exactly the target screen, also when the frame\'s stride is wider', async (page) => {
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    await page.check('input[name="preset"][value="5"]');
    for (const [width, height] of [[7, 5], [123, 77]]) {
      await page.fill('#user-width', String(width));
      await page.fill('#user-height', String(height));
      await settle(page);
      const canvas = await canvasState(page);
      assert.deepEqual([canvas.width, canvas.height], [width, height]);
    }
  }],
  ['the message bar is in view however far the page is scrolled', async (page) => {
    await page.setViewportSize({ width: 800, height: 400 });
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    assert.ok(await page.evaluate(() => window.scrollY) > 100);
    await openBytes(page, 'big.kva', Buffer.alloc(1025));
    const box = await page.locator('#message').boundingBox();
    assert.ok(box.y >= 0 && box.y + box.height <= 400, `the bar at ${box.y}`);
  }],
  ['a dark colour scheme follows the system\'s', async (page) => {
    const ground = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    await page.emulateMedia({ colorScheme: 'light' });
    const light = await ground();
    await page.emulateMedia({ colorScheme: 'dark' });
    const dark = await ground();
    assert.notEqual(dark, light);
    const [r, g, b] = dark.match(/\d+/g).map(Number);
    assert.ok(r + g + b < 3 * 64, dark);
  }],
  ['at 1440 px the editor holds its lines, and Tab reaches the panes in the order they are drawn', async (page) => {
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.selectOption('#gallery', 'house');
    await settle(page);
    // In reading order (top to bottom, then left to right) the panes come as in the page.
    const panes = await page.evaluate(() => Array.from(document.querySelectorAll('main > *'), (e) => {
      const r = e.getBoundingClientRect();
      return { cls: e.className, key: Math.round(r.y) * 10000 + Math.round(r.x) };
    }));
    const keys = panes.map((p) => p.key);
    assert.deepEqual(keys, [...keys].sort((a, b) => a - b), JSON.stringify(panes));
    const fits = await page.evaluate(() => {
      const area = document.getElementById('source');
      return { scroll: area.scrollWidth, client: area.clientWidth };
    });
    assert.ok(fits.scroll <= fits.client, `text ${fits.scroll} px wide in ${fits.client} px`);
  }],
  ['the screen is the package\'s <kova-player>; under reduced motion a drawing opens paused until Play', async (page) => {
    assert.equal(await page.evaluate(() => document.getElementById('screen').tagName), 'KOVA-PLAYER');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.reload();
    await settle(page);
    await page.selectOption('#gallery', 'clock');
    await settle(page);
    assert.equal(await page.getAttribute('#play', 'aria-label'), 'Play');
    await page.waitForTimeout(400);
    assert.equal(await frameShown(page), 0, 'the first frame stays');
    await page.click('#play');
    assert.equal(await page.getAttribute('#play', 'aria-label'), 'Pause');
    await page.waitForFunction(() => Number(document.getElementById('screen').dataset.frame) > 0);
  }],
  ['at 390 px the zoom buttons stay on one line; the step buttons are steps', async (page) => {
    await page.setViewportSize({ width: 390, height: 844 });
    const minus = await page.locator('#zoom-out').boundingBox();
    const plus = await page.locator('#zoom-in').boundingBox();
    assert.ok(Math.abs(minus.y - plus.y) < 4, `− at ${minus.y}, + at ${plus.y}`);
    for (const id of ['#step-back', '#step-forward']) {
      assert.doesNotMatch(await text(page, id), /◀︎◀︎|▶︎▶︎/);
    }
  }],
];

describe('page behaviours', () => {
  for (const [name, run] of cases) {
    test(name, async () => {
      const page = await openPage(session.browser);
      await run(page);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('the keyboard hint is not shown on a phone', async () => {
    const context = await session.browser.newContext({ viewport: { width: 390, height: 844 },
      isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.goto(pathToFileURL(pagePath).href);
    await settle(page);
    assert.equal(await page.isVisible('.keys'), false);
    await context.close();
    const desktop = await openPage(session.browser);
    assert.equal(await desktop.isVisible('.keys'), true);
    await desktop.close();
  });
});
