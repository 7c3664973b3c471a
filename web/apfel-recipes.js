// Recipes in and out of the page. The address's fragment carries the recipe of the picture
// on the screen (the text of its PNG's apfel chunk), so a copied link opens that picture;
// Ctrl+S or the button saves the picture as a PNG with the programs' text chunks, deflated
// by the browser; a PNG dropped on the page or chosen continues from its recipe. What a
// recipe or a PNG may cost and every message are the program's (apfel_web_* functions):
// this file only moves bytes between it and the browser.
'use strict';

self.apfelRecipes = (() => {
  // The bytes the page reads of a file at once: a file of many small chunks costs few reads.
  const kReadBlock = 1 << 16;
  // The compressed bytes handed to the inflater at once: each gives at most about a thousand
  // times as many, so a text far beyond the limit is stopped soon after it.
  const kInflatePiece = 256;

  // A copy of the program's bytes (a view on shared memory cannot be decoded or sent).
  const bytesAt = (program, address, length) => program.HEAPU8.slice(address, address + length);
  const stringAt = (program, address) => {
    let end = address;
    while (program.HEAPU8[end] !== 0) end++;
    return new TextDecoder().decode(bytesAt(program, address, end - address));
  };
  // Calls fn with the bytes copied into the program's memory, freed again afterwards.
  const withBytes = (program, bytes, fn) => {
    const address = program._malloc(Math.max(1, bytes.length));
    try {
      program.HEAPU8.set(bytes, address);
      return fn(address, bytes.length);
    } finally {
      program._free(address);
    }
  };
  const withString = (program, text, fn) =>
    withBytes(program, new TextEncoder().encode(`${text}\0`), (address) => fn(address));

  // The fragment's bytes with its percent escapes decoded (anything else as it stands), at
  // most `limit` of them: past the program's limit one more byte is all it needs to refuse.
  const fragmentBytes = (hash, limit) => {
    const text = hash.startsWith('#') ? hash.slice(1) : hash;
    const bytes = [];
    const encoder = new TextEncoder();
    for (let i = 0; i < text.length && bytes.length < limit; i++) {
      if (text[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(text.slice(i + 1, i + 3))) {
        bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
        i += 2;
      } else {
        bytes.push(...encoder.encode(text[i]));
      }
    }
    return new Uint8Array(bytes.slice(0, limit));
  };
  // A recipe as a fragment: its own characters as they are, blanks (and anything else) escaped.
  const fragmentOf = (text) =>
    `#${Array.from(new TextEncoder().encode(text), (byte) => {
      const c = String.fromCharCode(byte);
      return /[A-Za-z0-9,.+\-_~]/.test(c) ? c : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
    }).join('')}`;

  // Hands the program the recipe of the page's address (none: the dialogue), before
  // anything else reaches it.
  const start = (program) => {
    const bytes = fragmentBytes(location.hash, program._apfel_web_max_recipe_bytes() + 1);
    withBytes(program, bytes, (address, length) => program._apfel_web_start(address, length));
  };

  // The zlib stream of the bytes, from the browser's deflate.
  const deflate = async (bytes) =>
    new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate')))
      .arrayBuffer());

  // The zlib stream's bytes handed to a new inflater of the browser, those before `whole`
  // in pieces of kInflatePiece, the rest a byte at a time, and what it gives read until it
  // passes `limit`: { tooLong } once it has, else { text, refused } where `refused` is
  // where the piece starts that the inflater refused (null: none; bytes.length: the end,
  // the stream being cut short). An inflater refuses a piece when its bytes are damaged,
  // and when they go on past the end of the stream.
  const feed = async (bytes, whole, limit) => {
    const stream = new DecompressionStream('deflate');
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    let refused = null;
    const writing = (async () => {
      let at = 0;
      try {
        while (at < bytes.length) {
          const end = at < whole ? Math.min(whole, at + kInflatePiece) : at + 1;
          await writer.write(bytes.subarray(at, end));
          at = end;
        }
        await writer.close();
      } catch {
        refused = at;
      }
    })();
    const pieces = [];
    let total = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > limit) {
          reader.cancel().catch(() => {});
          await writing;
          return { tooLong: true };
        }
        pieces.push(value);
      }
    } catch {
      // Refused: what it is, the writing tells.
    }
    await writing;
    const text = new Uint8Array(total);
    let at = 0;
    for (const piece of pieces) {
      text.set(piece, at);
      at += piece.length;
    }
    return { text, refused };
  };

  // The zlib stream inflated by the browser, a small piece of it at a time: { outcome: 0,
  // text } with at most `limit` bytes, { outcome: 1 } once it passes the limit (the rest is
  // not inflated), { outcome: 2 } when it does not inflate. Bytes after the end of the
  // stream are no part of it, as for zlib, which stops at the end and never reads them.
  // Where the browser refuses a piece, the stream is handed over again up to that piece and
  // then byte by byte: where the bytes before the byte it refuses inflate as a whole, they
  // are the stream, and the rest comes after it; else the stream is damaged.
  const inflate = async (bytes, limit) => {
    const outcome = ({ tooLong, text, refused }) => {
      if (tooLong) return { outcome: 1 };
      return refused === null ? { outcome: 0, text } : { outcome: 2 };
    };
    const all = await feed(bytes, bytes.length, limit);
    if (all.tooLong || all.refused === null || all.refused === bytes.length) return outcome(all);
    const byByte = await feed(bytes, all.refused, limit);
    if (byByte.tooLong || byByte.refused === null || byByte.refused === bytes.length) return outcome(byByte);
    return outcome(await feed(bytes.subarray(0, byByte.refused), byByte.refused, limit));
  };

  // Reads `count` bytes from `offset` of the file (fewer where it ends), from a block of it
  // kept since the last read where it holds them.
  const blockReader = (file) => {
    let blockStart = 0;
    let block = new Uint8Array(0);
    return async (offset, count) => {
      if (offset < blockStart || offset + count > blockStart + block.length) {
        blockStart = offset;
        const end = Math.min(file.size, offset + Math.max(count, kReadBlock));
        block = offset >= file.size ? new Uint8Array(0) : new Uint8Array(await file.slice(offset, end).arrayBuffer());
      }
      return block.subarray(offset - blockStart, offset - blockStart + count);
    };
  };

  // The search for the recipe of a PNG file, driven by the program: the recipe's text as
  // the programs write it, or null with the program's message at apfel_web_message.
  const recipeOfFile = async (program, file) => {
    const read = blockReader(file);
    let step = withString(program, file.name, (name) => program._apfel_web_png_open(name));
    while (step === 0 || step === 1) {
      if (step === 0) {
        let bytes;
        try {
          bytes = await read(program._apfel_web_png_offset(), program._apfel_web_png_count());
        } catch (error) {
          withString(program, String(error.message), (reason) => program._apfel_web_png_unreadable(reason));
          return null;
        }
        step = withBytes(program, bytes, (address, length) => program._apfel_web_png_give(address, length));
      } else {
        const compressed = bytesAt(program, program._apfel_web_png_compressed(), program._apfel_web_png_compressed_length());
        const { outcome, text } = await inflate(compressed, program._apfel_web_max_recipe_bytes());
        step = withBytes(program, text || new Uint8Array(0),
          (address, length) => program._apfel_web_png_inflated(address, length, outcome));
      }
    }
    if (step === -1 || program._apfel_web_png_recipe() !== 1) return null;
    return stringAt(program, program._apfel_web_recipe_text());
  };

  // The picture on the screen as a PNG file's bytes, null before the first picture.
  const pngOfPicture = async (program) => {
    const length = program._apfel_web_save_begin();
    if (length === 0) return null;
    const zlibStream = await deflate(bytesAt(program, program._apfel_web_save_data(), length));
    const size = withBytes(program, zlibStream, (address, count) => program._apfel_web_save_finish(address, count));
    return bytesAt(program, program._apfel_web_save_file(), size);
  };

  const download = (bytes, name) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download has its own copy once it has started.
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  };

  // The page's part once the program runs: `say` shows a line above the page.
  const connect = (program, say) => {
    const saveButton = document.getElementById('save');
    const openInput = document.getElementById('open');
    // Shown once there is a program to save from and to continue in.
    document.getElementById('tools').hidden = false;
    // One file at a time: the program keeps one search and one saved picture.
    let queue = Promise.resolve();
    const inTurn = (task) => {
      queue = queue.then(task).catch((error) => say(`apfel: ${error.message}`));
      return queue;
    };

    const save = () => inTurn(async () => {
      const png = await pngOfPicture(program);
      if (png) download(png, 'apfel.png');
    });

    // A recipe that reads opens its picture as a link to it would; the refusal of one is
    // told on the terminal (or above the page while the dialogue edits a line there), and
    // the picture on the screen stays.
    const open = (file) => inTurn(async () => {
      const recipe = await recipeOfFile(program, file);
      if (recipe === null) {
        if (program._apfel_web_tell_message() === 0) say(stringAt(program, program._apfel_web_message()));
        return;
      }
      const fragment = fragmentOf(recipe);
      if (fragment === location.hash) location.reload();
      else location.hash = fragment;
    });

    saveButton.addEventListener('click', save);
    document.addEventListener('keydown', (event) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 's') {
        // Before the terminal sees it (which would send the program a Ctrl-S).
        event.preventDefault();
        event.stopPropagation();
        save();
      }
    }, true);
    openInput.addEventListener('change', () => {
      if (openInput.files.length > 0) open(openInput.files[0]);
      openInput.value = '';
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      if (event.dataTransfer && event.dataTransfer.files.length > 0) open(event.dataTransfer.files[0]);
    });
    // A link pasted into this page's address differs only in its fragment: it opens anew.
    window.addEventListener('hashchange', () => location.reload());

    // The address follows the picture on the screen; without one (after the end) it
    // carries none, so that starting again asks the dialogue.
    let shown = 0;
    const follow = () => {
      const ended = program._apfel_web_ended() !== 0;
      const version = ended ? -1 : program._apfel_web_picture_version();
      if (version !== shown) {
        shown = version;
        const recipe = ended ? '' : stringAt(program, program._apfel_web_picture_recipe());
        history.replaceState(null, '', recipe ? fragmentOf(recipe) : location.pathname + location.search);
        saveButton.disabled = ended || version === 0;
      }
      if (!ended) requestAnimationFrame(follow);
    };
    requestAnimationFrame(follow);
    return { save, open };
  };

  return { start, connect, fragmentOf };
})();
