// What the page's tests and its benchmark do with the page in Debian's Chromium: serve the
// page's folder, open it, type into its terminal, read its terminal, title and canvas,
// drag over the canvas, and compare the canvas with apfel-render's raw pictures.
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const kWidth = 640;
const kHeight = 480;
// Where the prompt "1. Ecke:" replaces the picture's pixels: 8 cells of 8 x 16 at the top left.
const kPromptWidth = 64;
const kPromptHeight = 16;
// Where the pointer rests while a picture is compared (its crosshair inverts row and column).
const kRest = { x: 517, y: 389 };
// A picture at the deepest depth takes seconds where the page computes on one thread.
const kPictureMs = 60000;

// A server of the page's folder (extra: its options); resolves to the server's process and
// address once it listens. The caller stops it by its process id.
function startServer(pageFolder, extra = []) {
  const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), pageFolder, '--port', '0', ...extra],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    server.stdout.once('data', (data) => resolve({ pid: server.pid, address: String(data).trim() }));
  });
}

function launchBrowser(args = []) {
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--window-size=1600,1000', ...args] });
}

// The page served twice, cross-origin isolated and not, and a browser: resolves to the two
// addresses, the browser and stop(), which closes the browser and stops the servers by
// their process ids.
async function startPages(pageFolder) {
  const servers = [];
  let browser;
  const stop = async () => {
    if (browser) await browser.close();
    for (const server of servers) process.kill(server.pid);
  };
  try {
    servers.push(...await Promise.all([startServer(pageFolder), startServer(pageFolder, ['--no-isolation'])]));
    browser = await launchBrowser();
  } catch (error) {
    await stop();
    throw error;
  }
  return { isolated: servers[0].address, plain: servers[1].address, browser, stop };
}

// A page of the browser at the address, once it has loaded (not yet the program); `early`
// (a function) runs in each document of the page before the page's own scripts. The page
// keeps its uncaught errors in page.errors, the lines written to its console as errors in
// page.consoleErrors and the addresses it asked its server for in page.requested.
async function loadPage(browser, address, query = '', early = null) {
  const page = await browser.newPage();
  if (early) await page.evaluateOnNewDocument(early);
  page.errors = [];
  page.consoleErrors = [];
  page.requested = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => message.type() === 'error' && page.consoleErrors.push(message.text()));
  page.on('request', (request) => page.requested.push(new URL(request.url()).pathname));
  await page.setViewport({ width: 1600, height: 1000 });
  await page.goto(address + query);
  return page;
}

// The page at the address once the program runs in it.
async function openPage(browser, address, query = '', early = null) {
  const page = await loadPage(browser, address, query, early);
  await page.waitForFunction(() => window.apfel !== undefined, { timeout: 20000 });
  return page;
}

// The picture apfel-render makes of the recipe: palette indices, row by row.
function nativePicture(apfelRender, recipe) {
  const result = spawnSync(apfelRender, [...recipe, '--raw', '-'], { maxBuffer: 1 << 20 });
  assert.equal(result.status, 0, `apfel-render ${recipe.join(' ')}: ${result.stderr}`);
  assert.equal(result.stdout.length, kWidth * kHeight);
  return result.stdout;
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

// A zoom as the user makes it: the button pressed over the first corner, held on the way
// to the second and released there; corners as apfel-render's --zoom takes them.
async function drag(page, [x1, y1, x2, y2]) {
  await pointAt(page, x1, y1);
  await page.mouse.down();
  await pointAt(page, Math.round((x1 + x2) / 2), Math.round((y1 + y2) / 2));
  await pointAt(page, x2, y2);
  await page.mouse.up();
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

// Waits until the canvas shows the expected pixels (null: any; the crosshair follows the
// pointer at the program's next poll); fails with the differences left after the time.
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

module.exports = {
  kWidth, kHeight, kPromptWidth, kPromptHeight, kRest, kPictureMs,
  startServer, launchBrowser, startPages, loadPage, openPage, nativePicture, terminalRows, waitForRows, title, waitForPicture,
  canvasPicture, pointAt, drag, withCrosshair, differences, expectCanvas, answer,
};
