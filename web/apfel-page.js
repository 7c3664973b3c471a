// The page around the program: the terminal (xterm.js) and the canvas, the program's build
// for this page (on threads where the page is cross-origin isolated, else on the page's
// own thread), and once an animation frame what the program has written and drawn.
// Address parameters, for trying and testing: ?threads=N (default: one per core),
// ?kernel=NAME (default: the fastest); the fragment holds a recipe (apfel-recipes.js).
'use strict';

(async () => {
  const kWidth = 640;
  const kHeight = 480;
  const notice = document.getElementById('notice');
  const say = (line) => {
    notice.textContent = line;
    notice.hidden = false;
  };

  // A module with one function using a SIMD instruction: valid only where the browser
  // has WebAssembly SIMD.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
    65, 0, 253, 15, 253, 98, 11]);
  if (typeof WebAssembly !== 'object' || !WebAssembly.validate(simdProbe)) {
    say('This browser has no WebAssembly SIMD, which apfel needs: a current browser has it.');
    return;
  }

  const parameters = new URLSearchParams(location.search);
  const threaded = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  const cores = Math.max(1, navigator.hardwareConcurrency || 1);
  const threads = threaded ? Math.max(1, Math.min(cores, Number(parameters.get('threads')) || cores)) : 1;
  const args = ['--threads', String(threads)];
  if (parameters.get('kernel')) args.push('--kernel', parameters.get('kernel'));
  if (!threaded) {
    say('Running on one thread, so slower: this page is not cross-origin isolated. Served with the headers ' +
      '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp" it computes on every core.');
  }

  const script = threaded ? 'apfel-threads.js' : 'apfel-single.js';
  await new Promise((resolve, reject) => {
    const element = document.createElement('script');
    element.src = script;
    element.onload = resolve;
    element.onerror = () => reject(new Error(`${script} not loaded`));
    document.head.appendChild(element);
  });

  const term = new Terminal({ cols: 80, rows: 25, convertEol: true, cursorBlink: true, scrollback: 1000,
    fontFamily: 'monospace', fontSize: 15 });
  term.open(document.getElementById('terminal'));
  term.focus();

  const windowElement = document.getElementById('window');
  const titleElement = document.getElementById('title');
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d');
  const image = context.createImageData(kWidth, kHeight);
  const imagePixels = new Uint32Array(image.data.buffer);

  const factory = threaded ? self.createApfelThreads : self.createApfelSingle;
  const program = await factory({
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  });

  // Bytes of the program's memory, copied (a view on shared memory cannot be decoded).
  const bytesAt = (address, length) => program.HEAPU8.slice(address, address + length);
  const stringAt = (address) => {
    let end = address;
    while (program.HEAPU8[end] !== 0) end++;
    return new TextDecoder().decode(bytesAt(address, end - address));
  };
  const palette = new Uint32Array(bytesAt(program._apfel_web_palette(), 64).buffer);
  // The address's recipe first, before any input: the program waits for it.
  self.apfelRecipes.start(program);
  const recipes = self.apfelRecipes.connect(program, say);

  term.onData((data) => program.ccall('apfel_web_typed', null, ['string'], [data]));

  // The pointer's pixel: the canvas is shown scaled, the program counts its own pixels.
  const pointer = (event) => {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * kWidth / box.width);
    const y = Math.floor((event.clientY - box.top) * kHeight / box.height);
    program._apfel_web_pointer(x, y, event.buttons & 1);
  };
  canvas.addEventListener('pointermove', pointer);
  canvas.addEventListener('pointerdown', (event) => {
    // Keys stay with the terminal; the release is seen also outside the canvas.
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    term.focus();
    pointer(event);
  });
  canvas.addEventListener('pointerup', pointer);

  // Whole pixels of the program's screen, as many as fit beside the terminal (or below it).
  const fitCanvas = () => {
    const terminalWidth = document.getElementById('terminal').offsetWidth;
    const besideWidth = window.innerWidth - terminalWidth - 40;
    const width = besideWidth >= kWidth ? besideWidth : window.innerWidth - 24;
    const scale = Math.max(1, Math.floor(Math.min(width / kWidth, (window.innerHeight - 60) / kHeight)));
    canvas.style.width = `${kWidth * scale}px`;
    canvas.style.height = `${kHeight * scale}px`;
  };
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  const drawScreen = () => {
    const address = program._apfel_web_pixels();
    if (address === 0) return;
    const indices = program.HEAPU8.subarray(address, address + kWidth * kHeight);
    for (let i = 0; i < imagePixels.length; i++) imagePixels[i] = palette[indices[i] & 15];
    context.putImageData(image, 0, 0);
  };

  let titleVersion = 0;
  let screenVersion = -1;
  const frame = () => {
    // Read first, so that what the program wrote before it ended is shown below.
    const ended = program._apfel_web_ended() !== 0;
    const length = program._apfel_web_take_output();
    if (length > 0) term.write(bytesAt(program._apfel_web_output(), length));
    const newTitle = program._apfel_web_title_version();
    if (newTitle !== titleVersion) {
      titleVersion = newTitle;
      titleElement.textContent = stringAt(program._apfel_web_title());
    }
    const graphics = program._apfel_web_graphics() !== 0;
    windowElement.hidden = !graphics;
    const newScreen = program._apfel_web_screen_version();
    if (graphics && newScreen !== screenVersion) {
      screenVersion = newScreen;
      drawScreen();
    }
    if (ended) {
      document.getElementById('again').hidden = false;
      window.apfel.ended = true;
      return;
    }
    requestAnimationFrame(frame);
  };
  document.getElementById('again').addEventListener('click', () => location.reload());

  window.apfel = { program, term, canvas, threaded, threads, recipes, ended: false };
  requestAnimationFrame(frame);
})().catch((error) => {
  const notice = document.getElementById('notice');
  notice.textContent = `apfel could not start: ${error.message}`;
  notice.hidden = false;
});
