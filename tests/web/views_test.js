// The page in a real browser against the native programs on views and ends beyond the first
// pictures: zoom sequences of several drags (down to where the pixels are finer than
// binary32 can tell apart) against apfel-render --zoom ... --zoom ..., a picture that ends
// in "Overflow", and Ctrl-C at either prompt.
//   node tests/web/views_test.js PAGE_FOLDER APFEL_RENDER
// NODE_PATH names the folder of the npm packages (puppeteer-core). The test starts the
// page's server itself and stops it by its process id.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { after, before, describe, test } = require('node:test');
const driver = require('./page_driver.js');

const { kRest, kWidth, answer, canvasPicture, expectCanvas, pointAt, terminalRows, waitForPicture, waitForRows,
  withCrosshair } = driver;
const [pageFolder, apfelRender] = process.argv.slice(2);

let server;
let browser;
before(async () => {
  server = await driver.startServer(pageFolder);
  browser = await driver.launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
  if (server) process.kill(server.pid);
});

const openPage = () => driver.openPage(browser, server.address);

// Keys within the closing step's short pause are dropped: one more each moment until one
// ends the program.
async function endClosingStep(page) {
  const end = Date.now() + 10000;
  while (!(await page.evaluate(() => window.apfel.ended))) {
    assert.ok(Date.now() < end, 'no key ended the closing step');
    await page.keyboard.press('x');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

describe('zoom sequences', () => {
  const sequences = [
    // The second corner of the middle drag lies above and left of the first.
    { name: 'three drags, one of them backwards', depth: '300', z0: '-0.25,0.125',
      zooms: [[64, 48, 383, 287], [447, 355, 208, 176], [560, 176, 623, 223]] },
    // Six times into the valley beside the main cardioid, to a window 1e-5 wide whose
    // pixels are finer than the binary32 spacing there (neighbouring columns share a
    // c.re), and once more, to 32 binary32 values of c.re over the 640 columns and about
    // ten rows for each value of c.im.
    { name: 'down to the binary32 spacing and below', depth: '500', z0: '0,0',
      zooms: [[203, 201, 266, 248], [288, 215, 351, 262], [289, 219, 352, 266], [290, 220, 353, 267],
        [289, 218, 352, 265], [265, 194, 378, 278], [288, 216, 351, 263]] },
  ];
  for (const { name, depth, z0, zooms } of sequences) {
    test(`${name} give apfel-render's picture`, async () => {
      const page = await openPage();
      await answer(page, depth, z0);
      let shown = await waitForPicture(page, null);
      for (const corners of zooms) {
        await driver.drag(page, corners);
        shown = await waitForPicture(page, shown);
      }
      await pointAt(page, kRest.x, kRest.y);
      const recipe = ['--depth', depth, `--z0=${z0}`, ...zooms.flatMap((corners) => ['--zoom', corners.join(',')])];
      await expectCanvas(page, withCrosshair(driver.nativePicture(apfelRender, recipe), kRest), name);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe('the ends the program meets', () => {
  test('a picture that overflows at its first pixel ends with "Overflow" on the canvas and the closing step', async () => {
    // absSquared(z0) is beyond binary32 while z0^2 still fits: the first test of the first
    // pixel overflows, as apfel-render's does.
    const z0 = '1.8477591E19,7.6536686E18';
    const native = spawnSync(apfelRender, ['--depth', '50', `--z0=${z0}`, '--raw', '-'], { encoding: 'latin1' });
    assert.equal(native.stdout, '');
    assert.match(native.stderr, /^apfel-render: Overflow$/m);

    const page = await openPage();
    await answer(page, 50, z0);
    await page.waitForFunction(() => !document.getElementById('window').hidden, { timeout: 10000 });
    // The graphics screen shows the report at the cursor (a line end, the message on the
    // second text row, a line end), then the closing step's line end and its line on the
    // fourth; no pixel of a picture is drawn.
    const rows = ['', 'Overflow', '', 'Hit any key to return to system'];
    await expectCanvas(page, textScreen(rows), 'the overflow report');
    expectGlyphs(await canvasPicture(page), rows);
    await endClosingStep(page);
    await page.waitForFunction(() => document.getElementById('window').hidden, { timeout: 10000 });
    assert.deepEqual(await terminalRows(page), []);
    assert.equal(await page.evaluate(() => document.getElementById('again').hidden), false);
    await page.close();
  });

  const breaks = [
    { name: 'the first prompt', typed: ['12'], rows: ['Rechentiefe? 12*Break*'] },
    { name: 'the second prompt', typed: ['7\r', '1,'], rows: ['Rechentiefe? 7', 'Konstante z0 (Real, Imaginär)? 1,*Break*'] },
  ];
  for (const { name, typed, rows } of breaks) {
    test(`Ctrl-C at ${name} ends with "*Break*" after the typed text and the closing step`, async () => {
      const page = await openPage();
      await waitForRows(page, ['Rechentiefe? ']);
      for (const text of typed) await page.keyboard.type(text);
      await page.keyboard.down('Control');
      await page.keyboard.press('c');
      await page.keyboard.up('Control');
      await waitForRows(page, [...rows, 'Hit any key to return to system']);
      assert.equal(await page.evaluate(() => window.apfel.ended), false);
      await endClosingStep(page);
      // The text screen stays as it was, the window never showed.
      assert.deepEqual(await terminalRows(page), [...rows, 'Hit any key to return to system']);
      assert.equal(await page.evaluate(() => document.getElementById('window').hidden), true);
      await page.close();
    });
  }
});

// The canvas of text rows on the black graphics screen: the cells of the characters other
// than spaces left open (null), every other pixel black.
function textScreen(rows) {
  const expected = new Array(kWidth * driver.kHeight).fill(0);
  forEachGlyphCell(rows, (x0, y0) => {
    for (let y = y0; y < y0 + 16; y++) expected.fill(null, y * kWidth + x0, y * kWidth + x0 + 8);
  });
  return expected;
}

// Calls visit(x, y, character) with the top left pixel of each 8 x 16 cell of the rows that
// holds a character other than a space.
function forEachGlyphCell(rows, visit) {
  rows.forEach((text, row) => {
    [...text].forEach((character, column) => {
      if (character !== ' ') visit(8 * column, 16 * row, character);
    });
  });
}

// Each such cell holds a glyph in white (palette index 15) on black, and glyphs of the
// same character are the same pixels.
function expectGlyphs(picture, rows) {
  const glyphs = new Map();
  forEachGlyphCell(rows, (x0, y0, character) => {
    const cell = [];
    for (let y = y0; y < y0 + 16; y++) cell.push(...picture.slice(y * kWidth + x0, y * kWidth + x0 + 8));
    assert.ok(cell.every((index) => index === 0 || index === 15), `the cell of '${character}' holds other colours`);
    assert.ok(cell.includes(15), `the cell of '${character}' is empty`);
    if (!glyphs.has(character)) glyphs.set(character, cell);
    assert.deepEqual(cell, glyphs.get(character), `two glyphs of '${character}' differ`);
  });
}
