// make bench-web: the page's picture times in headless Chromium beside apfel-render's on the
// same machine, for the deep first picture and a depth-5000 zoom, on one thread and on one
// per core. The runs are interleaved (apfel-render, then the page, for each case and
// thread count, once per round), so that a load from elsewhere falls on both; the table
// gives the medians over the rounds and their ratios.
//   node bench/page_bench.js PAGE_FOLDER APFEL_RENDER [ROUNDS]
// NODE_PATH names the folder of the npm packages (puppeteer-core).
//
// What is timed in the page, on its own clock (performance.now), polled every few
// milliseconds: for the first picture, from the moment the answer to the second prompt is
// handed to the program until its title tells of the complete picture, and until the
// canvas is first drawn with the picture's top row; for the zoom, from the moment the
// title drops its window (the zoomed picture begins) until it tells of the complete picture.
// apfel-render times the same picture alone (--window of the zoomed picture's window), its
// threads started within that time. The first picture is also timed on the page without
// cross-origin isolation, where the program runs on the page's own thread.
'use strict';

const { spawnSync } = require('node:child_process');
const os = require('node:os');
const driver = require('../tests/web/page_driver.js');

const [pageFolder, apfelRender, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText) || 5;
if (!pageFolder || !apfelRender || !Number.isInteger(rounds) || rounds < 1) {
  console.error('usage: node bench/page_bench.js PAGE_FOLDER APFEL_RENDER [ROUNDS]');
  process.exit(2);
}

// The zoom goes six times into the valley between the main cardioid and the period-2 bulb,
// to a window 1e-5 wide (its pixels finer than binary32 spacing there); the boundary is one
// zoom into the same valley, 0.035 wide, with border everywhere and escapes late, a heavier
// picture to tell how the threads share the work.
const kCases = [
  { name: 'first_32767', depth: 32767, z0: '0,0', zooms: [] },
  { name: 'zoom_5000', depth: 5000, z0: '0,0', zooms: [[203, 201, 266, 248], [288, 215, 351, 262],
    [289, 219, 352, 266], [290, 220, 353, 267], [289, 218, 352, 265], [265, 194, 378, 278]] },
  { name: 'boundary_32767', depth: 32767, z0: '0,0', zooms: [[233, 224, 236, 226]] },
];

// The second answer comes this long after its prompt, as a person takes to type it: the
// page computes a picture nobody sees meanwhile, so that the first is as quick as the others.
const kAnswerPauseMs = 1000;

function run(args) {
  const result = spawnSync(apfelRender, args, { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`apfel-render ${args.join(' ')}: ${result.stderr}`);
  return result;
}

// The window of the case's last picture, as apfel-render prints it: --window's value.
function lastWindow(benchCase) {
  const zooms = benchCase.zooms.flatMap((corners) => ['--zoom', corners.join(',')]);
  const printed = run(['--depth', '1', `--z0=${benchCase.z0}`, ...zooms, '--raw', '/dev/null']).stdout;
  const field = (name) => printed.match(new RegExp(`^${name} (\\S+)$`, 'm'))[1];
  return `${field('xMin')},${field('xMax')},${field('yMax')}`;
}

// apfel-render's time for the case's last picture alone, in milliseconds.
function nativeMs(benchCase, kernel, threads) {
  const window = benchCase.zooms.length > 0 ? [`--window=${lastWindow(benchCase)}`] : [];
  const { stderr } = run(['--depth', String(benchCase.depth), `--z0=${benchCase.z0}`, ...window, '--kernel', kernel,
    '--threads', String(threads), '--time', '--raw', '/dev/null']);
  return 1000 * Number(stderr.match(/render time: ([0-9.]+) s/)[1]);
}

// Watches the page from inside: each change of the window's title (complete or not) with the
// program's time of it, and each drawing of the canvas (whether the middle pixel of its top
// row has a colour, as the first picture's has), with the time; times on the page's clock
// (performance.timeOrigin + performance.now(), the same in every worker).
function installProbe() {
  const { program } = window.apfel;
  const probe = { titles: [], draws: [] };
  const complete = () => {
    const address = program._apfel_web_title();
    return !['a', 'p', 'f', 'e', 'l', '\0'].every((c, i) => program.HEAPU8[address + i] === c.charCodeAt(0));
  };
  let version = program._apfel_web_title_version();
  setInterval(() => {
    const now = program._apfel_web_title_version();
    if (now === version) return;
    version = now;
    probe.titles.push({ version, at: program._apfel_web_title_changed_ms(), complete: complete() });
  }, 1);
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    probe.draws.push({ at: performance.timeOrigin + performance.now(),
      coloured: new Uint32Array(image.data.buffer, 4 * 320, 1)[0] !== 0xff000000 });
    return putImageData.call(this, image, ...rest);
  };
  window.benchProbe = probe;
}

const completePictures = (page) => page.evaluate(() => window.benchProbe.titles.filter((t) => t.complete).length);

async function waitForPictures(page, count) {
  await page.waitForFunction((wanted) => window.benchProbe.titles.filter((t) => t.complete).length >= wanted,
    { timeout: 5 * driver.kPictureMs, polling: 20 }, count);
}

// The page's times for the case, in milliseconds: the last picture's, and for a first
// picture the time until its first rows show.
async function pageMs(browser, address, benchCase, threads) {
  const page = await driver.openPage(browser, address, threads === 1 ? '?threads=1' : '');
  try {
    await driver.waitForRows(page, ['Rechentiefe? ']);
    await page.evaluate(installProbe);
    await page.keyboard.type(`${benchCase.depth}\r`);
    await driver.waitForRows(page, [`Rechentiefe? ${benchCase.depth}`, 'Konstante z0 (Real, Imaginär)? ']);
    await new Promise((resolve) => setTimeout(resolve, kAnswerPauseMs));
    const answered = await page.evaluate((z0) => {
      const at = performance.timeOrigin + performance.now();
      window.apfel.program.ccall('apfel_web_typed', null, ['string'], [`${z0}\r`]);
      return at;
    }, benchCase.z0);
    await waitForPictures(page, 1);
    for (const corners of benchCase.zooms) {
      const pictures = await completePictures(page);
      await driver.drag(page, corners);
      await waitForPictures(page, pictures + 1);
    }
    // A quick picture may be complete before the canvas is first drawn.
    await page.waitForFunction((since) => window.benchProbe.draws.some((draw) => draw.at >= since && draw.coloured),
      { timeout: 10000, polling: 20 }, answered);
    const { titles, draws } = await page.evaluate(() => window.benchProbe);
    const end = titles[titles.length - 1];
    if (benchCase.zooms.length > 0) {
      // The title of the picture before it gives way to the plain one as the zoomed picture begins.
      const begin = titles[titles.length - 2];
      if (begin.complete || begin.version !== end.version - 1) throw new Error('the zoomed picture\'s start was not seen');
      return { picture: end.at - begin.at };
    }
    const firstRows = draws.find((draw) => draw.at >= answered && draw.coloured);
    return { picture: end.at - answered, firstRows: firstRows.at - answered };
  } finally {
    await page.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => `${value.toFixed(1)} ms`.padStart(10);
const ratio = (value) => `${value.toFixed(2)}x`.padStart(7);

async function main() {
  const server = await driver.startServer(pageFolder);
  const plain = await driver.startServer(pageFolder, ['--no-isolation']);
  const browser = await driver.launchBrowser();
  try {
    const probe = await driver.openPage(browser, server.address);
    const cores = await probe.evaluate(() => window.apfel.threads);
    await probe.close();
    const counts = [1, cores];
    const samples = {};
    const add = (key, value) => (samples[key] ??= []).push(value);
    for (let round = 1; round <= rounds; round++) {
      for (const benchCase of kCases) {
        for (const threads of counts) {
          const key = `${benchCase.name}/${threads}`;
          add(`${key}/sse4`, nativeMs(benchCase, 'sse4', threads));
          add(`${key}/auto`, nativeMs(benchCase, 'auto', threads));
          const times = await pageMs(browser, server.address, benchCase, threads);
          add(`${key}/page`, times.picture);
          if (times.firstRows !== undefined) add(`${key}/firstRows`, times.firstRows);
        }
      }
      // The page without cross-origin isolation: the program on the page's own thread.
      const single = await pageMs(browser, plain.address, kCases[0], 1);
      add('single/page', single.picture);
      add('single/firstRows', single.firstRows);
      console.error(`round ${round} of ${rounds} done (load average ${os.loadavg()[0].toFixed(1)})`);
    }
    const med = (key) => median(samples[key]);
    console.log(`${os.cpus()[0].model}, ${os.cpus().length} processors; medians of ${rounds} interleaved rounds`);
    console.log('case/threads       sse4 native  best native        page  page/sse4  page/best  first rows');
    for (const benchCase of kCases) {
      for (const threads of counts) {
        const key = `${benchCase.name}/${threads}`;
        const firstRows = samples[`${key}/firstRows`] ? ms(med(`${key}/firstRows`)) : '';
        console.log(`${key.padEnd(16)} ${ms(med(`${key}/sse4`))}   ${ms(med(`${key}/auto`))}  ${ms(med(`${key}/page`))}` +
          `    ${ratio(med(`${key}/page`) / med(`${key}/sse4`))}    ${ratio(med(`${key}/page`) / med(`${key}/auto`))}  ${firstRows}`);
      }
      const one = med(`${benchCase.name}/1/page`);
      const all = med(`${benchCase.name}/${cores}/page`);
      const nativeOne = med(`${benchCase.name}/1/sse4`);
      const nativeAll = med(`${benchCase.name}/${cores}/sse4`);
      console.log(`${benchCase.name}: ${cores} threads over one: page ${ratio(one / all)}, sse4 native ` +
        `${ratio(nativeOne / nativeAll)} (0.6 x cores = ${(0.6 * cores).toFixed(1)}x)`);
    }
    console.log(`${kCases[0].name} on the page's own thread (not isolated): ${ms(med('single/page'))}, ` +
      `first rows after ${ms(med('single/firstRows')).trim()}`);
  } finally {
    await browser.close();
    process.kill(server.pid);
    process.kill(plain.pid);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
