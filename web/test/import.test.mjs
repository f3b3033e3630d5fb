// The page's SVG import: an SVG file opened there goes through the import of kova import, and its
// drawing text appears in the editor.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { kova, kovaOrFail, openPage, settle, useBrowser } from './support.mjs';

const session = useBrowser();

const art = `<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 48 48">
  <style>.roof { fill: #c00 }</style>
  <defs>
    <linearGradient id="wall"><stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#888"/></linearGradient>
    <symbol id="window"><rect width="6" height="6" fill="#36c"/></symbol>
  </defs>
  <g transform="translate(0 2)">
    <path class="roof" d="M4 22 L24 4 L44 22 Z"/>
    <rect x="8" y="22" width="32" height="20" fill="url(#wall)" stroke="#333" stroke-width="1"/>
    <use xlink:href="#window" x="12" y="26"/><use xlink:href="#window" x="30" y="26"/>
    <circle cx="24" cy="14" r="3" fill="none" stroke="black"/>
    <text x="2" y="46">left out</text>
  </g>
</svg>
`;

function textOf(page, selector) {
  return page.textContent(selector).then((t) => t.trim());
}

describe('importing SVG art', () => {
  test('an SVG file opened on the page becomes the drawing text kova import writes', async () => {
    writeFileSync(join(session.folder.path, 'house.svg'), art);
    const native = kovaOrFail(['import', 'house.svg', '-o', '-'], { cwd: session.folder.path }).stdout;
    const page = await openPage(session.browser);
    await page.setInputFiles('#file-input', join(session.folder.path, 'house.svg'));
    await settle(page);
    assert.equal(await page.inputValue('#source'), native);
    assert.equal(await textOf(page, '#file-name'), 'house.kva');
    kovaOrFail(['import', 'house.svg', '-o', 'house.kva'], { cwd: session.folder.path });
    const size = readFileSync(join(session.folder.path, 'house.kva')).length;
    assert.equal(await textOf(page, '#byte-count'), `${size} / 1024 bytes`);
    assert.equal(await page.isVisible('#message'), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('bad art is refused with the reason kova import gives', async () => {
    const cases = [
      ['bomb.svg', '<!DOCTYPE svg [<!ENTITY a "x"><!ENTITY b "&a;&a;">]><svg viewBox="0 0 1 1">&b;</svg>'],
      ['flat.svg', '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 0 10"><circle r="1"/></svg>'],
      ['empty.svg', '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d=""/></svg>'],
      ['deep.svg', `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1">${'<g>'.repeat(150)}${'</g>'.repeat(150)}</svg>`],
    ];
    const page = await openPage(session.browser);
    for (const [name, content] of cases) {
      writeFileSync(join(session.folder.path, name), content);
      const native = kova(['import', name, '-o', 'out.kva'], { cwd: session.folder.path });
      assert.equal(native.status, 1, name);
      const reason = native.stderr.trim().replace(`kova: ${name}: `, '');
      await page.setInputFiles('#file-input', join(session.folder.path, name));
      await settle(page);
      assert.equal(await page.isVisible('#message'), true, name);
      assert.equal(await textOf(page, '#message-text'), `Cannot import ${name}: ${reason}`);
      await page.click('#message-close');
    }
    // Malformed XML is refused in the browser parser's words.
    writeFileSync(join(session.folder.path, 'broken.svg'), '<svg viewBox="0 0 1 1"><g></svg>');
    await page.setInputFiles('#file-input', join(session.folder.path, 'broken.svg'));
    await settle(page);
    assert.match(await textOf(page, '#message-text'), /^Cannot import broken\.svg: malformed XML: /);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
