// The page in a real browser (Debian's Chromium, headless): the dialogue typed into the
// page's terminal, the canvas against apfel-render's raw pictures, a drag zoom, Esc, one
// thread against all, the reference kernel, and the page without cross-origin isolation.
//   node tests/web/page_test.js PAGE_FOLDER APFEL_RENDER [SCREENSHOT]
// NODE_PATH names the folder of the npm packages (puppeteer-core). The test starts the
// page's servers itself and stops them by their process ids.
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const puppeteer = require('puppeteer-core');

const [pageFolder, apfelRender, screenshot] = process.argv.slice(2);
const kWidth = 640;
const kHeight = 480;
// Where the prompt "1. Ecke:" replaces the picture's pixels: 8 cells of 8 x 16 at the top left.
const kPromptWidth = 64;
const kPromptHeight = 16;
// Where the pointer rests while a picture is compared (its crosshair inverts row and column).
const kRest = { x: 517, y: 389 };
// A picture at the deepest depth takes seconds where the page computes on one thread.
const kPictureMs = 60000;

const servers = [];
let browser;

// A server of the page's folder; resolves to its address once it listens.
function startServer(extra) {
  const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), pageFolder, '--port', '0', ...extra],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  servers.push(server);
  return new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    server.stdout.once('data', (data) => resolve(String(data).trim()));
  });
}

let isolated;
let plain;
before(async () => {
  [isolated, plain] = await Promise.all([startServer([]), startServer(['--no-isolation'])]);
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--window-size=1600,1000'] });
});
after(async () => {
  if (browser) await browser.close();
  for (const server of servers) process.kill(server.pid);
});

// The picture apfel-render makes of the recipe: palette indices, row by row.
function nativePicture(recipe) {
  const result = spawnSync(apfelRender, [...recipe, '--raw', '-'], { maxBuffer: 1 << 20 });
  assert.equal(result.status, 0, `apfel-render ${recipe.join(' ')}: ${result.stderr}`);
  assert.equal(result.stdout.length, kWidth * kHeight);
  return result.stdout;
}

async function openPage(address, query = '') {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport({ width: 1600, height: 1000 });
  await page.goto(address + query);
  await page.waitForFunction(() => window.apfel !== undefined, { timeout: 20000 });
  page.errors = errors;
  return page;
}

// The terminal's rows as they show, up to the last one written (blanks the program wrote
// are kept).
async function terminalRows(page) {
  return page.evaluate(() => {
    const buffer = window.apfel.term.buffer.active;
    const rows = [];
    for (let i = 0; i < buffer.length; i++) rows.push(buffer.getLine(i).translateToString(true));
    while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
    return rows;
  });
}

async function waitForRows(page, rows) {
  try {
    await page.waitForFunction((wanted) => {
      const buffer = window.apfel.term.buffer.active;
      const shown = [];
      for (let i = 0; i < buffer.length; i++) shown.push(buffer.getLine(i).translateToString(true));
      while (shown.length > 0 && shown[shown.length - 1] === '') shown.pop();
      return JSON.stringify(shown) === JSON.stringify(wanted);
    }, { timeout: 10000 }, rows);
  } catch {
    assert.deepEqual(await terminalRows(page), rows);
  }
}

const title = (page) => page.evaluate(() => document.getElementById('title').textContent);

// Resolves once the window's title tells of a complete picture other than `previous`.
async function waitForPicture(page, previous) {
  await page.waitForFunction((old) => {
    const shown = document.getElementById('title').textContent;
    return !document.getElementById('window').hidden && shown !== 'apfel' && shown !== old;
  }, { timeout: kPictureMs }, previous);
  return title(page);
}

// The canvas's pixels as palette indices (-1 for a colour not in the palette).
async function canvasPicture(page) {
  return page.evaluate(() => {
    const { program, canvas } = window.apfel;
    const palette = new Uint32Array(program.HEAPU8.slice(program._apfel_web_palette(), program._apfel_web_palette() + 64).buffer);
    const index = new Map([...palette].map((colour, i) => [colour, i]));
    const data = new Uint32Array(canvas.getContext('2d').getImageData(0, 0, 640, 480).data.buffer);
    return Array.from(data, (colour) => (index.has(colour) ? index.get(colour) : -1));
  });
}

// Moves the pointer to a pixel of the canvas.
async function pointAt(page, x, y) {
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(box.x + (x + 0.5) * box.width / kWidth, box.y + (y + 0.5) * box.height / kHeight);
}

// The native picture as the canvas shows it during the first corner's choice: the
// crosshair through the pointer's pixel inverts its row and column (their crossing twice),
// the prompt's cells are left out of the comparison.
function withCrosshair(picture, at) {
  return Array.from(picture, (index, i) => {
    const x = i % kWidth;
    const y = Math.floor(i / kWidth);
    if (x < kPromptWidth && y < kPromptHeight) return null;
    return (x === at.x) !== (y === at.y) ? index ^ 15 : index;
  });
}

function differences(shown, expected) {
  let count = 0;
  let first = null;
  for (let i = 0; i < expected.length; i++) {
    if (expected[i] === null || shown[i] === expected[i]) continue;
    count++;
    if (first === null) first = { x: i % kWidth, y: Math.floor(i / kWidth), shown: shown[i], expected: expected[i] };
  }
  return { count, first };
}

// Waits until the canvas shows the expected pixels (the crosshair follows the pointer at
// the program's next poll); fails with the differences left after the time.
async function expectCanvas(page, expected, what) {
  const end = Date.now() + 10000;
  let found;
  do {
    found = differences(await canvasPicture(page), expected);
    if (found.count === 0) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  } while (Date.now() < end);
  assert.fail(`${what}: ${found.count} pixels differ, the first ${JSON.stringify(found.first)}`);
}

async function answer(page, depth, z0) {
  await page.keyboard.type(`${depth}\r`);
  await page.keyboard.type(`${z0}\r`);
}

// The first picture of a dialogue's answers on the page, against apfel-render's.
async function expectFirstPicture(page, depth, z0) {
  await answer(page, depth, z0);
  await waitForPicture(page, null);
  await pointAt(page, kRest.x, kRest.y);
  await expectCanvas(page, withCrosshair(nativePicture(['--depth', depth || '0', `--z0=${z0}`]), kRest),
    `depth ${depth}, z0 ${z0}`);
}

describe('the dialogue', () => {
  test('is edited and answered as natively', async () => {
    const page = await openPage(isolated);
    await waitForRows(page, ['Rechentiefe? ']);
    await page.keyboard.type('abc\r');
    await page.keyboard.type('99999\r');
    // Home and insert, then Backspace over a typed character.
    await page.keyboard.type('0');
    await page.keyboard.press('Home');
    await page.keyboard.type('5x');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await page.keyboard.type('1\r');
    await waitForRows(page, [
      'Rechentiefe? abc', '', 'Redo from start',
      'Rechentiefe? 99999', '', 'Overflow', 'Redo from start',
      'Rechentiefe? 50',
      'Konstante z0 (Real, Imaginär)? 1', '', 'Redo from start',
      'Konstante z0 (Real, Imaginär)? ',
    ]);
    assert.equal(await page.evaluate(() => document.getElementById('window').hidden), true);
    await page.close();
  });

  test('ends with "Overflow" and the closing step for a z0 beyond binary32', async () => {
    const page = await openPage(isolated);
    await answer(page, 10, '1E20,0');
    await waitForRows(page, ['Rechentiefe? 10', 'Konstante z0 (Real, Imaginär)? 1E20,0', '', 'Overflow', '',
      'Hit any key to return to system']);
    // Keys within the closing step's short pause are dropped: one more each moment until
    // one ends the program.
    const end = Date.now() + 10000;
    while (!(await page.evaluate(() => window.apfel.ended))) {
      assert.ok(Date.now() < end, 'no key ended the closing step');
      await page.keyboard.press('x');
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    await page.close();
  });
});

describe('the first pictures on every core', () => {
  const views = [
    ['50', '0,0'],
    ['', '0,0'],
    ['-1', '0,0'],
    ['300', '-0.25,0.125'],
    ['400', '0.85194033,1.631132e-05'],
    ['32767', '0,0'],
  ];
  for (const [depth, z0] of views) {
    test(`depth ${depth || '(empty)'}, z0 ${z0}`, async () => {
      const page = await openPage(isolated);
      assert.equal(await page.evaluate(() => window.apfel.threaded), true);
      await expectFirstPicture(page, depth, z0);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe('zoom and end', () => {
  test('a drag zooms as apfel-render --zoom does, Esc ends the viewer', async () => {
    const page = await openPage(isolated);
    await answer(page, 300, '0,0');
    const first = await waitForPicture(page, null);
    await pointAt(page, 100, 60);
    await page.mouse.down();
    await pointAt(page, 250, 200);
    await pointAt(page, 419, 300);
    await page.mouse.up();
    await waitForPicture(page, first);
    await pointAt(page, kRest.x, kRest.y);
    await expectCanvas(page, withCrosshair(nativePicture(['--depth', '300', '--z0', '0,0', '--zoom', '100,60,419,300']), kRest),
      'the zoomed picture');
    if (screenshot) await page.screenshot({ path: screenshot });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.apfel.ended, { timeout: 10000 });
    // The shutdown clears the text screen and the window goes.
    assert.deepEqual(await terminalRows(page), []);
    assert.equal(await page.evaluate(() => document.getElementById('window').hidden), true);
    assert.equal(await page.evaluate(() => document.getElementById('again').hidden), false);
    await page.close();
  });
});

describe('threads and kernels', () => {
  test('one thread and every thread give the same canvas', async () => {
    const pictures = [];
    for (const query of ['?threads=1', '']) {
      const page = await openPage(isolated, query);
      const threads = await page.evaluate(() => window.apfel.threads);
      assert.equal(threads, query === '' ? await page.evaluate(() => navigator.hardwareConcurrency) : 1);
      await answer(page, 2000, '0,0');
      await waitForPicture(page, null);
      await pointAt(page, kRest.x, kRest.y);
      await expectCanvas(page, withCrosshair(nativePicture(['--depth', '2000', '--z0', '0,0']), kRest), query || 'all threads');
      pictures.push(await canvasPicture(page));
      await page.close();
    }
    assert.deepEqual(pictures[0], pictures[1]);
  });

  test('the reference kernel gives the native picture too', async () => {
    const page = await openPage(isolated, '?kernel=reference');
    await expectFirstPicture(page, '400', '0.85194033,1.631132e-05');
    await page.close();
  });

  test('a page without cross-origin isolation computes on its own thread and says why', async () => {
    const page = await openPage(plain);
    assert.equal(await page.evaluate(() => window.apfel.threaded), false);
    const notice = await page.evaluate(() => document.getElementById('notice').textContent);
    assert.match(notice, /one thread/);
    assert.match(notice, /Cross-Origin-Opener-Policy: same-origin/);
    assert.match(notice, /Cross-Origin-Embedder-Policy: require-corp/);
    await expectFirstPicture(page, '300', '-0.25,0.125');
    await page.close();
  });
});
