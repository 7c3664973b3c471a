// Recipes in and out of the page in a real browser (Debian's Chromium, headless): the
// address's recipe opens its picture (the canvas against apfel-render's), a zoom puts its
// recipe into the address, hostile addresses and files get apfel-render's own messages,
// a saved PNG renders natively to the native PNG, and a dropped or chosen PNG continues.
//   node tests/web/recipe_test.js PAGE_FOLDER APFEL_RENDER WORK_FOLDER
// NODE_PATH names the folder of the npm packages (puppeteer-core). The test starts the
// page's server itself and stops it by its process id.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { after, before, describe, test } = require('node:test');
const driver = require('./page_driver.js');

const { kRest, canvasPicture, pointAt, title, waitForPicture } = driver;

const [pageFolder, apfelRender, workFolder] = process.argv.slice(2).map((p) => path.resolve(p));
const kMaxRecipeBytes = 262144;

let pages;
let browser;
let address;
// The page without cross-origin isolation: the program on the page's own thread.
let plainAddress;

before(async () => {
  fs.rmSync(workFolder, { recursive: true, force: true });
  fs.mkdirSync(workFolder, { recursive: true });
  pages = await driver.startPages(pageFolder);
  ({ browser, isolated: address, plain: plainAddress } = pages);
});
after(async () => {
  if (pages) await pages.stop();
});

// ---- the native side ----

const work = (name) => path.join(workFolder, name);

// apfel-render with these arguments in the work folder (files named relative to it).
function render(args) {
  return spawnSync(apfelRender, args, { cwd: workFolder, maxBuffer: 1 << 24 });
}

function nativePicture(recipe) {
  const result = render([...recipe, '--raw', '-']);
  assert.equal(result.status, 0, `apfel-render ${recipe.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

function nativePng(recipe, name) {
  const result = render([...recipe, '--png', name]);
  assert.equal(result.status, 0, `apfel-render ${recipe.join(' ')}: ${result.stderr}`);
  return fs.readFileSync(work(name));
}

// apfel-render's refusal of the file: its first line, after "apfel-render: --from: ".
function nativeRefusal(name) {
  const result = render(['--from', name, '--raw', 'refused.raw']);
  assert.equal(result.status, 2, `apfel-render --from ${name} was not refused`);
  const first = String(result.stderr).split('\n')[0];
  const prefix = 'apfel-render: --from: ';
  assert.ok(first.startsWith(prefix), first);
  return first.slice(prefix.length);
}

// ---- PNG files taken apart and put together ----

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunksOf(png) {
  assert.equal(png.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
  const chunks = [];
  for (let at = 8; at + 12 <= png.length;) {
    const length = png.readUInt32BE(at);
    chunks.push({ type: png.subarray(at + 4, at + 8).toString('latin1'), data: png.subarray(at + 8, at + 8 + length),
      crc: png.readUInt32BE(at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

function pngOf(chunks) {
  const parts = [Buffer.from('\x89PNG\r\n\x1a\n', 'latin1')];
  for (const { type, data, damaged } of chunks) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE((crc32(Buffer.concat([head.subarray(4), data])) ^ (damaged ? 1 : 0)) >>> 0);
    parts.push(head, data, crc);
  }
  return Buffer.concat(parts);
}

const textChunk = (key, text) => ({ type: 'tEXt', data: Buffer.concat([Buffer.from(`${key}\0`, 'latin1'), text]) });
const compressedChunk = (key, text) =>
  ({ type: 'zTXt', data: Buffer.concat([Buffer.from(`${key}\0\0`, 'latin1'), zlib.deflateSync(text)]) });

// The chunks of a native PNG with its recipe chunk replaced.
function withRecipe(base, recipeChunk) {
  return pngOf(chunksOf(base).map((chunk) =>
    (chunk.type === 'tEXt' && chunk.data.toString('latin1').startsWith('apfel\0') ? recipeChunk : chunk)));
}

// ---- the page ----

const openPage = (fragment = '', at = address, early = null) => driver.openPage(browser, at, fragment, early);

// Run in the page before its scripts: the browser's inflater as it is, but for the words
// of its refusals, which the page must not hang on.
function rewordedInflater() {
  const Inflater = DecompressionStream;
  self.DecompressionStream = class {
    constructor(format) {
      const inner = new Inflater(format);
      const writer = inner.writable.getWriter();
      const reader = inner.readable.getReader();
      const refuse = () => {
        throw new TypeError('These bytes are refused.');
      };
      this.writable = new WritableStream({
        write: (chunk) => writer.write(chunk).catch(refuse),
        close: () => writer.close().catch(refuse),
        abort: (reason) => writer.abort(reason),
      });
      this.readable = new ReadableStream({
        pull: (controller) => reader.read()
          .then(({ done, value }) => (done ? controller.close() : controller.enqueue(value)), refuse),
        cancel: (reason) => reader.cancel(reason),
      }, { highWaterMark: 0 });
    }
  };
}

// The terminal's lines, a line the terminal wrapped at its 80 columns as one.
const readRows = () => {
  const buffer = window.apfel.term.buffer.active;
  const rows = [];
  for (let i = 0; i < buffer.length; i++) {
    const line = buffer.getLine(i);
    if (line.isWrapped && rows.length > 0) rows[rows.length - 1] += line.translateToString(true);
    else rows.push(line.translateToString(true));
  }
  while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
  return rows;
};

async function waitForText(page, text) {
  try {
    await page.waitForFunction(`(${readRows})().join('\\n').includes(${JSON.stringify(text)})`, { timeout: 10000 });
  } catch {
    assert.fail(`the terminal does not show ${JSON.stringify(text)}:\n${(await page.evaluate(readRows)).join('\n')}`);
  }
}
const terminalText = async (page) => (await page.evaluate(readRows)).join('\n');

// Waits until the address carries the recipe (it follows a complete picture at the page's
// next animation frame); fails with the one it carries.
async function expectAddress(page, recipe) {
  const carried = () => page.evaluate(() => decodeURIComponent(location.hash.slice(1)));
  try {
    await page.waitForFunction((wanted) => decodeURIComponent(location.hash.slice(1)) === wanted, { timeout: 10000 },
      recipe);
  } catch {
    assert.equal(await carried(), recipe);
  }
}

// The native picture as the canvas shows it while the first corner is chosen, the pointer
// at kRest.
const withCrosshair = (picture) => driver.withCrosshair(picture, kRest);

async function expectCanvas(page, expected, what) {
  await pointAt(page, kRest.x, kRest.y);
  await driver.expectCanvas(page, expected, what);
}

async function zoom(page, from, to) {
  const before = await title(page);
  await driver.drag(page, [from.x, from.y, to.x, to.y]);
  await waitForPicture(page, before);
}

// The next download of the page, as bytes, once `start` has asked for it.
async function download(page, start) {
  const folder = fs.mkdtempSync(path.join(workFolder, 'download-'));
  const devtools = await browser.target().createCDPSession();
  await devtools.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: folder, eventsEnabled: true });
  const done = new Promise((resolve, reject) => {
    devtools.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') resolve(event.guid);
      if (event.state === 'canceled') reject(new Error('the download was cancelled'));
    });
  });
  await start();
  const guid = await done;
  await devtools.detach();
  return fs.readFileSync(path.join(folder, guid));
}

// Hands the page a file as the file input does, or as a drop on the canvas does.
async function chooseFile(page, file) {
  await (await page.$('#open')).uploadFile(file);
}
async function dropFile(page, bytes, name) {
  await page.evaluate((base64, fileName) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], fileName, { type: 'image/png' }));
    document.getElementById('canvas').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true,
      dataTransfer: transfer }));
  }, Buffer.from(bytes).toString('base64'), name);
}

// The page once a file it was given has opened the picture of its recipe.
async function reopened(page, give) {
  await Promise.all([page.waitForNavigation({ timeout: 20000 }), give()]);
  await page.waitForFunction(() => window.apfel !== undefined, { timeout: 20000 });
  await waitForPicture(page, null);
}

const fragmentOf = (recipe) => `#${recipe.replaceAll(' ', '%20')}`;

describe('the address', () => {
  const recipes = [
    '--depth 300 --z0 0,0 --zoom 100,60,419,300',
    '--depth 500 --z0 0.25,-0.125 --window -0.8,-0.6,0.2 --zoom 10,20,330,260 --zoom 0,479,320,0',
  ];
  for (const [recipe, isolated] of [[recipes[0], true], [recipes[1], true], [recipes[1], false]]) {
    test(`opens the picture of ${recipe}, without the dialogue${isolated ? '' : ', on one thread'}`, async () => {
      const page = await openPage(fragmentOf(recipe), isolated ? address : plainAddress);
      assert.equal(await page.evaluate(() => window.apfel.threaded), isolated);
      await waitForPicture(page, null);
      assert.equal(await terminalText(page), '');
      await expectCanvas(page, withCrosshair(nativePicture(recipe.split(' '))), recipe);
      // The address keeps the recipe: the one of the picture on the screen.
      await expectAddress(page, recipe);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('follows the picture on the screen, and a copied link opens it again', async () => {
    const page = await openPage();
    await page.keyboard.type('300\r0,0\r');
    const first = await waitForPicture(page, null);
    await expectAddress(page, '--depth 300 --z0 0,0');
    await zoom(page, { x: 100, y: 60 }, { x: 419, y: 300 });
    const recipe = '--depth 300 --z0 0,0 --zoom 100,60,419,300';
    await expectAddress(page, recipe);
    // The same text as the apfel chunk of apfel-render's PNG of that view.
    const chunk = chunksOf(nativePng(recipe.split(' '), 'view.png')).find((c) => c.data.toString('latin1').startsWith('apfel\0'));
    assert.equal(chunk.data.toString('latin1'), `apfel\0${recipe}`);
    const expected = withCrosshair(nativePicture(recipe.split(' ')));
    await expectCanvas(page, expected, 'the zoomed picture');
    const link = await page.evaluate(() => location.href);
    const copy = await browser.newPage();
    await copy.setViewport({ width: 1600, height: 1000 });
    await copy.goto(link);
    await copy.waitForFunction(() => window.apfel !== undefined, { timeout: 20000 });
    assert.notEqual(await waitForPicture(copy, null), first);
    await expectCanvas(copy, expected, 'the copied link');
    await copy.close();
    // Esc ends the viewer: no picture, no recipe, and starting again asks the dialogue.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.apfel.ended && location.hash === '', { timeout: 10000 });
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await page.waitForFunction(() => window.apfel !== undefined, { timeout: 20000 });
    await waitForText(page, 'Rechentiefe? ');
    await page.close();
  });

  test('with a hostile recipe gets the native message, and the dialogue asks', async () => {
    const base = nativePng(['--depth', '40', '--z0', '0,0'], 'base.png');
    const zooms = ` --zoom 1,2,3,4`.repeat(10001);
    const cases = [
      ['control characters', Buffer.from('--depth 50 --z0 \x1b[2J\x07\x9b,0', 'latin1')],
      ['a NUL and a byte that is no UTF-8', Buffer.from('--depth 5\0 --z0 0,0\xff', 'latin1')],
      ['a long word, its quote cut', Buffer.from(`--depth 50 --z0 0,0 --zoom ${'9'.repeat(200)}`)],
      ['a faulty value', Buffer.from('--depth 50 --z0 1')],
      ['a corner off the screen', Buffer.from('--depth 50 --z0 0,0 --zoom 640,0,0,0')],
      ['more zooms than a recipe holds', Buffer.from(`--depth 50 --z0 0,0${zooms}`)],
    ];
    for (const [what, recipe] of cases) {
      fs.writeFileSync(work('hostile.png'), withRecipe(base, textChunk('apfel', recipe)));
      const expected = `apfel: the recipe in the address: ${nativeRefusal('hostile.png')}`;
      const fragment = `#${Array.from(recipe, (byte) => (/[A-Za-z0-9,.-]/.test(String.fromCharCode(byte))
        ? String.fromCharCode(byte) : `%${byte.toString(16).padStart(2, '0')}`)).join('')}`;
      const page = await openPage(fragment);
      await waitForText(page, 'Rechentiefe? ');
      assert.equal(await terminalText(page), `${expected}\nRechentiefe? `, what);
      assert.doesNotMatch(await terminalText(page), /\x1b|\x07/, what);
      assert.deepEqual(page.errors, [], what);
      await page.close();
    }
  });

  test('longer than a recipe may hold is refused by the recipe\'s own bound', async () => {
    // A PNG's reader refuses such a text before the recipe's parser sees it; an address has
    // no reader, and the parser's own line names the same bound.
    const page = await openPage(`#--depth%2050%20--z0%20${'1'.repeat(kMaxRecipeBytes)}`);
    await waitForText(page, 'Rechentiefe? ');
    assert.equal(await terminalText(page),
      `apfel: the recipe in the address: a recipe longer than the ${kMaxRecipeBytes} bytes it may hold\nRechentiefe? `);
    await page.close();
  });

  test('whose zooms overflow on the way ends with "Overflow", as the viewer does', async () => {
    // The lower rows of the first window lie beyond binary32: the way to the zoom overflows.
    const page = await openPage(fragmentOf('--depth 5 --z0 0,0 --window -3E38,3E38,-3E38 --zoom 0,0,639,479'));
    await page.waitForFunction(`(${readRows})().join('|') === '|Overflow||Hit any key to return to system'`,
      { timeout: 10000 }).catch(async () => assert.fail((await page.evaluate(readRows)).join('\n')));
    await page.close();
  });
});

describe('saving', () => {
  test('the saved PNG holds the native chunks and apfel-render --from renders the native PNG of it', async () => {
    const page = await openPage();
    await page.keyboard.type('300\r-0.25,0.125\r');
    await waitForPicture(page, null);
    await zoom(page, { x: 200, y: 100 }, { x: 359, y: 220 });
    const recipe = '--depth 300 --z0 -0.25,0.125 --zoom 200,100,359,220';
    await expectAddress(page, recipe);
    const native = nativePng(recipe.split(' '), 'native.png');
    const byKey = await download(page, () => page.keyboard.down('Control').then(() => page.keyboard.press('s'))
      .then(() => page.keyboard.up('Control')));
    const byButton = await download(page, () => page.click('#save'));
    for (const saved of [byKey, byButton]) {
      // Chunk for chunk the native file, but for how the image data is compressed.
      const ours = chunksOf(saved);
      const theirs = chunksOf(native);
      const plain = (chunks) => chunks.filter((c) => c.type !== 'IDAT').map((c) => [c.type, c.data.toString('latin1'), c.crc]);
      assert.deepEqual(plain(ours), plain(theirs));
      assert.deepEqual(ours.map((c) => c.type).filter((t, i, all) => t !== 'IDAT' || all[i - 1] !== 'IDAT'),
        theirs.map((c) => c.type).filter((t, i, all) => t !== 'IDAT' || all[i - 1] !== 'IDAT'));
      const image = (chunks) => zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
      assert.ok(image(ours).equals(image(theirs)), 'the image data differs');
      fs.writeFileSync(work('saved.png'), saved);
      const again = render(['--from', 'saved.png', '--png', 'again.png']);
      assert.equal(again.status, 0, String(again.stderr));
      assert.ok(fs.readFileSync(work('again.png')).equals(native), 'apfel-render --from the saved PNG differs');
    }
    // Keys the page takes for saving do not reach the program: the zoom phase goes on.
    assert.equal(await page.evaluate(() => window.apfel.ended), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('a PNG given to the page', () => {
  test('continues from its recipe, dropped during the dialogue or chosen under a picture', async () => {
    const recipe = ['--depth', '400', '--z0', '0,0', '--zoom', '300,200,459,320'];
    const png = nativePng(recipe, 'given.png');
    const page = await openPage();
    await waitForText(page, 'Rechentiefe? ');
    await reopened(page, () => dropFile(page, png, 'given.png'));
    await expectAddress(page, recipe.join(' '));
    await expectCanvas(page, withCrosshair(nativePicture(recipe)), 'the dropped PNG');

    const other = ['--depth', '200', '--z0', '0.5,0.5', '--zoom', '0,0,320,240'];
    nativePng(other, 'other.png');
    await reopened(page, () => chooseFile(page, work('other.png')));
    await expectAddress(page, other.join(' '));
    await expectCanvas(page, withCrosshair(nativePicture(other)), 'the chosen PNG');
    await page.close();
  });

  test('with bytes after its compressed recipe\'s stream does what apfel-render does, whatever the inflater\'s words',
    async () => {
      const base = nativePng(['--depth', '1', '--z0', '0,0'], 'one.png');
      const zTXt = (stream) => ({ type: 'zTXt', data: Buffer.concat([Buffer.from('apfel\0\0', 'latin1'), stream]) });
      const iTXt = (stream) =>
        ({ type: 'iTXt', data: Buffer.concat([Buffer.from('apfel\0\x01\0de\0Rezept\0', 'latin1'), stream]) });
      const deflated = (depth) => zlib.deflateSync(Buffer.from(`--depth ${depth} --z0 0,0 --zoom 320,240,639,479`));
      // A stream of exactly `length` bytes: a recipe stored uncompressed (11 bytes around
      // it), zooms of the whole screen and zeros in z0 to make up its length.
      const storedOfLength = (depth, length) => {
        let text = `--depth ${depth} --z0 0.25,0`;
        while (text.length + 19 <= length - 11) text += ' --zoom 0,0,639,479';
        const stream = zlib.deflateSync(text.replace('0.25', `0.25${'0'.repeat(length - 11 - text.length)}`), { level: 0 });
        assert.equal(stream.length, length);
        return stream;
      };
      const flipped = (stream, at) => {
        const copy = Buffer.from(stream);
        copy[(at + copy.length) % copy.length] ^= 0x55;
        return copy;
      };
      const after = Buffer.from('after the stream');
      // The file, its recipe chunk and whether apfel-render reads a recipe from it. The page
      // hands the inflater pieces of 256 bytes: streams end where a piece ends, a byte
      // before, and within a later piece.
      const cases = [
        ['text-after.png', zTXt(Buffer.concat([deflated(100), after])), true],
        ['two-streams.png', zTXt(Buffer.concat([deflated(101), deflated(5)])), true],
        ['international.png', iTXt(Buffer.concat([deflated(102), Buffer.from([0, 0, 0])])), true],
        ['piece-end.png', zTXt(Buffer.concat([storedOfLength(103, 256), Buffer.alloc(300, 'x')])), true],
        ['byte-before.png', zTXt(Buffer.concat([storedOfLength(104, 255), Buffer.from('x')])), true],
        ['later-piece.png', zTXt(Buffer.concat([storedOfLength(105, 600), after])), true],
        ['cut-short.png', zTXt(deflated(106).subarray(0, -1)), false],
        ['checksum.png', zTXt(Buffer.concat([flipped(deflated(107), -1), after])), false],
        ['damaged.png', zTXt(Buffer.concat([flipped(deflated(108), 12), after])), false],
        ['too-long.png', zTXt(Buffer.concat([zlib.deflateSync(Buffer.alloc(2 * kMaxRecipeBytes, '1')), after])), false],
      ];
      for (const early of [null, rewordedInflater]) {
        const page = await openPage('', address, early);
        await page.keyboard.type('40\r0,0\r');
        await waitForPicture(page, null);
        for (const [name, chunk, reads] of cases) {
          const what = `${name}${early ? ', the inflater reworded' : ''}`;
          const png = withRecipe(base, chunk);
          fs.writeFileSync(work(name), png);
          const native = render(['--from', name, '--png', 'read.png']);
          assert.equal(native.status === 0, reads, `${what}: ${native.stderr}`);
          if (reads) {
            const read = chunksOf(fs.readFileSync(work('read.png'))).find((c) => c.data.toString('latin1').startsWith('apfel\0'));
            await reopened(page, () => dropFile(page, png, name)).catch(async (error) =>
              assert.fail(`${what}: ${error.message}\n${await terminalText(page)}`));
            await expectAddress(page, read.data.toString('latin1').slice('apfel\0'.length));
          } else {
            const link = await page.evaluate(() => location.href);
            await dropFile(page, png, name);
            await waitForText(page, `apfel: ${nativeRefusal(name)}`);
            assert.equal(await page.evaluate(() => location.href), link, what);
          }
        }
        assert.deepEqual(page.errors, []);
        await page.close();
      }
    });

  test('that is no PNG or holds no good recipe gets the native message, and the picture stays', async () => {
    const base = nativePng(['--depth', '40', '--z0', '0,0'], 'base.png');
    const recipe = Buffer.from('--depth 40 --z0 0,0 --zoom 100,60,419,300');
    const compressed = compressedChunk('apfel', recipe);
    const badStream = { type: 'zTXt', data: Buffer.from(compressed.data) };
    badStream.data[badStream.data.length >> 1] ^= 0x55;
    const zooms = Buffer.from(`--depth 50 --z0 0,0${' --zoom 1,2,3,4'.repeat(10001)}`);
    // The file, and whether the native message is the file's (else the recipe text's: the
    // page says where that came from).
    const cases = [
      ['text.png', Buffer.from('not a picture\n'), true],
      ['cut.png', base.subarray(0, 100), true],
      ['none.png', withRecipe(base, textChunk('Comment', recipe)), true],
      ['damaged.png', withRecipe(base, { ...textChunk('apfel', recipe), damaged: true }), true],
      ['zdamaged.png', withRecipe(base, badStream), true],
      ['long.png', withRecipe(base, textChunk('apfel', Buffer.alloc(3 * kMaxRecipeBytes, '1'))), true],
      ['bomb.png', withRecipe(base, compressedChunk('apfel', Buffer.alloc(64 << 20, '1'))), true],
      ['zooms.png', withRecipe(base, compressedChunk('apfel', zooms)), false],
      ['order.png', withRecipe(base, textChunk('apfel', Buffer.from('--z0 0,0 --depth 50'))), false],
      ['\x1b[31mred.png', withRecipe(base, textChunk('apfel', Buffer.from('--depth 50 --z0 \x1b]0;x\x07'))), false],
    ];
    const page = await openPage();
    await page.keyboard.type('40\r0,0\r');
    await waitForPicture(page, null);
    // The canvas is taken as it stays once its crosshair has come to rest (the program draws
    // it at its next poll of the pointer), the prompt's cells included.
    await expectCanvas(page, withCrosshair(nativePicture(['--depth', '40', '--z0', '0,0'])), 'the picture before the files');
    const picture = await canvasPicture(page);
    const link = await page.evaluate(() => location.href);
    for (const [name, bytes, ofFile] of cases) {
      const quotedName = nativeName(name);
      fs.writeFileSync(work(name), bytes);
      const native = nativeRefusal(name);
      const line = ofFile ? `apfel: ${native}` : `apfel: the recipe in ${quotedName}: ${native}`;
      await chooseFile(page, work(name));
      await waitForText(page, line);
      assert.doesNotMatch(await terminalText(page), /\x1b|\x07/, name);
      await expectCanvas(page, picture, `the picture after ${JSON.stringify(name)}`);
      assert.equal(await page.evaluate(() => location.href), link, name);
    }
    // A drop is refused the same way.
    await dropFile(page, Buffer.from('GIF89a'), 'drop.gif');
    await waitForText(page, 'apfel: drop.gif is no PNG file');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// A file's name as the messages quote it (the native refusal of a file named so).
function nativeName(name) {
  fs.writeFileSync(work(name), 'x');
  return nativeRefusal(name).replace(/ is no PNG file$/, '');
}
