// Every frame the page shows equals the frame kova render writes for the same drawing and
// settings, for every gallery drawing and a table of settings.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  canvasState, crop, examples, firstDifference, galleryNames, kovaOrFail, openPage, readPng,
  settle, useBrowser,
} from './support.mjs';

const PRESET_SIZES = ['40x32', '80x64', '160x120', '160x160', '320x240'];

// Each case sets controls of the page and names the same settings for kova render.
const cases = [
  { name: 'preset 40*32', preset: 0 },
  { name: 'preset 80*64', preset: 1 },
  { name: 'preset 160*120', preset: 2 },
  { name: 'preset 160*160', preset: 3 },
  { name: 'preset 320*240', preset: 4 },
  // A width that is no multiple of 8: frames are wider than the drawing.
  { name: 'user size 123*77', preset: 5, user: [123, 77] },
  { name: 'portrait 320*240', preset: 4, portrait: true },
  { name: 'Black/White', colour: ['Black/White', 'bw'] },
  { name: '2-bit Gray', colour: ['2-bit Gray', 'gray'] },
  { name: 'Full Color at 80*64', preset: 1, colour: ['Full Color', 'color'] },
  { name: '5 frames per sec', rate: 5 },
  { name: '30 frames per sec', rate: 30 },
  { name: 'animation off', animationOff: true },
];

function renderArgs(c, drawing, out) {
  const size = c.user ? `${c.user[0]}x${c.user[1]}` : PRESET_SIZES[c.preset ?? 2];
  const args = ['render', join(examples, `${drawing}.kva`), '--size', size];
  if (c.portrait) args.push('--portrait');
  if (c.colour) args.push('--colour', c.colour[1]);
  if (c.rate !== undefined) args.push('--fps', String(c.rate));
  if (c.animationOff) args.push('--no-animation');
  return args;
}

async function applySettings(page, c) {
  const label = (text) => page.locator('.settings label').filter({ hasText: text }).first();
  if (c.preset !== undefined) await page.check(`input[name="preset"][value="${c.preset}"]`);
  if (c.user) {
    await page.fill('#user-width', String(c.user[0]));
    await page.fill('#user-height', String(c.user[1]));
  }
  if (c.portrait) await label('Portrait').click();
  if (c.colour) await label(c.colour[0]).click();
  if (c.rate !== undefined) await page.fill('#frame-rate', String(c.rate));
  if (c.animationOff) await label('Off').click();
  await settle(page);
}

// Opens a gallery drawing paused at frame 0 and steps through every frame with the step button:
// the hash of each frame's pixels as placed on the canvas, and the whole canvas of frame 0.
async function showEveryFrame(page, drawing, frameWidth, frameHeight) {
  await page.selectOption('#gallery', drawing);
  await settle(page);
  return page.evaluate(async ({ frameWidth, frameHeight }) => {
    // The page's player draws on the canvas of its shadow root and says which frame it shows.
    const player = document.getElementById('screen');
    const canvas = player.shadowRoot.querySelector('canvas');
    const g = canvas.getContext('2d');
    const left = Math.trunc((canvas.width - frameWidth) / 2);
    const top = Math.trunc((canvas.height - frameHeight) / 2);
    const hashes = [];
    const count = Number(player.dataset.frames);
    const shown = [];
    for (let k = 0; k < count; k++) {
      shown.push(Number(player.dataset.frame));
      const pixels = g.getImageData(left, top, frameWidth, frameHeight).data;
      const digest = await crypto.subtle.digest('SHA-256', pixels);
      hashes.push(Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join(''));
      document.getElementById('step-forward').click();
    }
    return { hashes, shown, count, after: Number(player.dataset.frame) };
  }, { frameWidth, frameHeight });
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

describe('the canvas shows the frames of kova render', () => {
  const session = useBrowser();

  for (const c of cases) {
    test(c.name, async () => {
      const page = await openPage(session.browser);
      await page.click('#play');   // paused: the step button moves through the frames
      await applySettings(page, c);
      for (const drawing of galleryNames) {
        const dir = join(session.folder.path, `${c.name.replace(/\W+/g, '_')}-${drawing}`);
        const args = renderArgs(c, drawing, dir);
        // The screen as kova render shows it, every frame centred on the grey target and cut
        // to it: the canvas is that screen, pixel for pixel.
        kovaOrFail([...args, '-o', join(dir, 'first.png'), '--frames', dir]);
        kovaOrFail([...args, '-o', join(dir, 'geometry.json')]);
        const geometry = JSON.parse(readFileSync(join(dir, 'geometry.json'), 'utf8'));
        const files = readdirSync(dir).filter((f) => f.startsWith(`${drawing}-`)).sort();
        const expected = files.map((f) => readPng(join(dir, f)));
        const { width: frameWidth, height: frameHeight } = expected[0];
        assert.deepEqual([frameWidth, frameHeight], geometry.screen);

        const shown = await showEveryFrame(page, drawing, frameWidth, frameHeight);
        assert.equal(shown.count, expected.length, `${drawing}: frame count`);
        assert.deepEqual(shown.shown, expected.map((_, k) => k), `${drawing}: frames in order`);
        assert.equal(shown.after, 0, `${drawing}: stepping on from the last frame shows the first`);
        assert.equal(await page.textContent('#drawing-size'),
          `${geometry.drawing_size[0]}*${geometry.drawing_size[1]}`);
        assert.equal(await page.textContent('#file-size'),
          String(readFileSync(join(examples, `${drawing}.kva`)).length));

        const mismatch = shown.hashes.findIndex((h, k) => h !== sha256(expected[k].rgba));
        const canvas = await canvasState(page);
        const [screenWidth, screenHeight] = geometry.screen;
        assert.equal(canvas.width, screenWidth);
        assert.equal(canvas.height, screenHeight);
        const rgba = Buffer.from(canvas.rgba, 'base64');
        const left = Math.trunc((canvas.width - frameWidth) / 2);
        const top = Math.trunc((canvas.height - frameHeight) / 2);
        if (mismatch >= 0) {
          // Show the frame that differs, to say where.
          await page.evaluate((k) => {
            for (let i = 0; i < k; i++) document.getElementById('step-forward').click();
          }, mismatch);
          const bad = Buffer.from((await canvasState(page)).rgba, 'base64');
          assert.fail(`${drawing}, frame ${mismatch}: ` + firstDifference(
            crop(bad, canvas.width, left, top, frameWidth, frameHeight), expected[mismatch].rgba,
            frameWidth));
        }
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
