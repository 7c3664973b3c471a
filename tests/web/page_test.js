// The page in a real browser (Debian's Chromium, headless): the dialogue typed into the
// page's terminal, the canvas against apfel-render's raw pictures, a drag zoom, Esc, one
// thread against all, the reference kernel, the page without cross-origin isolation, and
// the page in a browser without WebAssembly SIMD.
//   node tests/web/page_test.js PAGE_FOLDER APFEL_RENDER [SCREENSHOT]
// NODE_PATH names the folder of the npm packages (puppeteer-core). The test starts the
// page's servers itself and stops them by their process ids.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, test } = require('node:test');
const driver = require('./page_driver.js');

const { kRest, answer, canvasPicture, expectCanvas, pointAt, terminalRows, waitForPicture, waitForRows,
  withCrosshair } = driver;
const [pageFolder, apfelRender, screenshot] = process.argv.slice(2);

let pages;
let browser;
let isolated;
let plain;
before(async () => {
  pages = await driver.startPages(pageFolder);
  ({ browser, isolated, plain } = pages);
});
after(async () => {
  if (pages) await pages.stop();
});

const nativePicture = (recipe) => driver.nativePicture(apfelRender, recipe);
const openPage = (address, query) => driver.openPage(browser, address, query);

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
    await driver.drag(page, [100, 60, 419, 300]);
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

describe('a browser without WebAssembly SIMD', () => {
  // The browser's engine compiles WebAssembly SIMD only on processors with SSE4.1: told to
  // use none, it is, as far as any page can see, a browser without SIMD.
  const kNoSimd = ['--js-flags=--no-enable-sse4-1'];
  const kLine = 'This browser has no WebAssembly SIMD, which apfel needs: a current browser has it.';
  let bare;
  before(async () => {
    bare = await driver.launchBrowser(kNoSimd);
  });
  after(async () => {
    if (bare) await bare.close();
  });

  test('gets one line saying so, and nothing else starts', async (t) => {
    const probe = await driver.loadPage(bare, plain, '?probe');
    const compiled = await probe.evaluate(async () => {
      try {
        await WebAssembly.compile(await (await fetch('apfel-single.wasm')).arrayBuffer());
        return 'compiled';
      } catch (error) {
        return error.name;
      }
    });
    await probe.close();
    if (compiled !== 'CompileError') {
      t.skip(`${kNoSimd} leaves this browser its WebAssembly SIMD: the program ${compiled}`);
      return;
    }
    for (const address of [isolated, plain]) {
      const page = await driver.loadPage(bare, address);
      await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 20000 });
      assert.equal(await page.evaluate(() => document.body.innerText.trim()), kLine, address);
      // No terminal, no program, no workers: the page has asked for nothing of the program's.
      assert.equal(await page.evaluate(() => document.getElementById('terminal').childElementCount), 0);
      assert.equal(await page.evaluate(() => window.apfel), undefined);
      assert.deepEqual(page.requested.filter((name) => /apfel-(single|threads)/.test(name)), []);
      assert.deepEqual(page.workers(), []);
      assert.deepEqual([...page.errors, ...page.consoleErrors], []);
      await page.close();
    }
  });
});
