// Plays the served browser build in headless Chromium, driven over the DevTools protocol on a pipe:
// the served folder holds the page alone; the title draws and the story language chosen there
// survives a reload; SPACE leads through the intro to the army setup, whose save is in IndexedDB
// when the page says it is saved; a drag let go outside the canvas ends there; a battle starts and
// its first wave spawns, and a slow page catches up with one draw per shown frame; a click inside
// one frame counts; after a reload "Load Saved Game" returns to the setup. "Download save" gives
// the save and the family tree in one file, which loads back; loading asks first; a huge file is
// refused at once and a damaged one with its reason; a desktop save is taken and kept in IndexedDB.
// The canvas keeps 16:9 in a window of another shape, and the first key on a fresh title is
// answered while the pictures load. Screenshots of each step go to build-web/screenshots/.
// Usage: node tests/web/browser.mjs BUILD_WEB_DIR DESKTOP_SAVE_FILE
import { closeSync, existsSync, ftruncateSync, mkdirSync, openSync, readdirSync, readFileSync, rmSync,
         writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { Browser, STAGE, SAVE_SIZE, cleanUp, log, profile, sleep, startServer } from './page.mjs';

const webDir = resolve(process.argv[2] || 'build-web');
// The page's own folder (an older build kept the page in the build folder's root).
const siteDir = existsSync(join(webDir, 'site', 'index.html')) ? join(webDir, 'site') : webDir;
const desktopSave = process.argv[3] ? resolve(process.argv[3]) : null;
const shotDir = join(webDir, 'screenshots');
mkdirSync(shotDir, { recursive: true });

// KELVO_WEB_KEEP_GOING=1 logs a failed check and goes on (to see every fault of an old build in one
// run); the run still fails at the end.
const keepGoing = process.env.KELVO_WEB_KEEP_GOING === '1';
const failures = [];
function check(condition, message) {
  if (!condition) {
    if (!keepGoing) throw new Error(message);
    failures.push(message);
    log('FAILED: ' + message);
    return;
  }
  log('ok: ' + message);
}

// Gives a file to the page's "Load save from disk" input, as choosing it in the dialog would.
async function upload(b, path) {
  const { root } = await b.send('DOM.getDocument', {});
  const { nodeId } = await b.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  await b.send('DOM.setFileInputFiles', { nodeId, files: [path] });
}

// A page expression: `reduce` (the source of a function) applied to the contents of file `path` as
// kept in IndexedDB (a Uint8Array, or null when it is not there).
const idbFile = (path, reduce) => `new Promise((done) => {
  const open = indexedDB.open('/save');
  open.onerror = () => done(null);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); done(null); return; }
    const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('${path}');
    get.onsuccess = () => { db.close(); done((get.result && get.result.contents) || null); };
    get.onerror = () => { db.close(); done(null); };
  };
}).then(${reduce})`;
// The save's length in IndexedDB (-1 when there is none), and the stage recorded in it.
const SAVE_IN_IDB = idbFile('/save/game.save', '(c) => c ? c.length : -1');
const SAVED_STAGE_IN_IDB = idbFile('/save/game.save', `(c) => c && c.length === ${SAVE_SIZE}
  ? new DataView(c.buffer, c.byteOffset).getInt32(8196, true) : -1`);

// Army grid cells and the first roster slot, centres in interface units.
const ROSTER_SLOT_0 = [74, 304];
const armyCell = (row, col) => [234 + 130 * col, 368 + 130 * row];

// A roster unit dragged towards the army grid and let go outside the game's screen (three ways),
// then an ordinary click on an empty army cell: the drag must have ended with the release, so the
// click buys nothing. A drop on the grid afterwards still buys, so the drag itself works.
async function dragReleasedOutside(b) {
  const ends = [
    ['over the page\'s tool bar', async () => {
      const [x] = await b.uiPoint(1920, 0);
      await b.mouse('mouseReleased', [x, (await b.eval('innerHeight')) - 10]);
    }],
    ['on the black bar beside the canvas', async () => {
      await b.mouse('mouseReleased', [3, (await b.eval('innerHeight')) / 2]);
    }],
    ['with the page losing the focus', async () => {
      await b.eval("window.dispatchEvent(new Event('blur')), 0");
      await b.frames(2);
      await b.mouse('mouseReleased', await b.uiPoint(...armyCell(2, 0)));  // the button let go later
    }],
  ];
  for (let i = 0; i < ends.length; i++) {
    const [how, end] = ends[i];
    const before = await b.eval('[Module._kelvo_money(), Module._kelvo_army_units()]');
    await b.mouse('mouseMoved', await b.uiPoint(...ROSTER_SLOT_0));
    await b.mouse('mousePressed', await b.uiPoint(...ROSTER_SLOT_0));
    await b.mouse('mouseMoved', await b.uiPoint(...armyCell(i, 0)));
    await end();
    const cell = await b.uiPoint(...armyCell(i, 1));
    await b.mouse('mouseMoved', cell);
    await b.mouse('mousePressed', cell);
    await b.mouse('mouseReleased', cell);
    const after = await b.eval('[Module._kelvo_money(), Module._kelvo_army_units()]');
    check(after[0] === before[0] && after[1] === before[1],
          `a drag released ${how} ends there: the next click buys nothing ($${before[0]} -> $${after[0]}, ` +
          `${before[1]} -> ${after[1]} units in the army)`);
  }
  const before = await b.eval('[Module._kelvo_money(), Module._kelvo_army_units()]');
  await b.mouse('mouseMoved', await b.uiPoint(...ROSTER_SLOT_0));
  await b.mouse('mousePressed', await b.uiPoint(...ROSTER_SLOT_0));
  await b.mouse('mouseMoved', await b.uiPoint(...armyCell(5, 0)));
  await b.mouse('mouseReleased', await b.uiPoint(...armyCell(5, 0)));
  const after = await b.eval('[Module._kelvo_money(), Module._kelvo_army_units()]');
  check(after[1] === before[1] + 1 && after[0] < before[0],
        `a unit dropped on the grid is bought ($${before[0]} -> $${after[0]})`);
}

// Reloads the page and waits for the title with its pictures (the old page stops counting as ready
// first, so that it is not taken for the new one).
async function reloadToTitle(b) {
  await b.eval('window.kelvoReady = false');
  await b.send('Page.reload', {});
  await b.waitFor('the title after a reload', `window.kelvoReady === true && typeof Module === 'object' &&
                                             Module._kelvo_stage_ready() === 1`, 120000);
}

let browser = null;

async function main() {
  const port = await startServer(siteDir);
  const url = `http://127.0.0.1:${port}/index.html`;
  const b = new Browser(shotDir);
  browser = b;
  await b.attach();

  // 0. The served folder holds the page's files alone (no build files with this machine's paths).
  const served = readdirSync(siteDir).sort().join(' ');
  check(served === 'favicon.png index.html kelvo.data kelvo.js kelvo.wasm', `the served folder holds the page alone (${served})`);

  // 1. The title.
  const t0 = Date.now();
  await b.send('Page.navigate', { url });
  await b.waitFor('the title', 'window.kelvoReady === true', 120000);
  await b.waitFor('the title\'s pictures', 'Module._kelvo_stage_ready() === 1', 120000);
  const [dataMs, titleMs] = await b.eval('[window.kelvoDataReadyMs, window.kelvoTitleMs]');
  log(`time to the title: ${((Date.now() - t0) / 1000).toFixed(1)} s with its pictures (page clock: data in at ` +
      `${(dataMs / 1000).toFixed(1)} s, first frame at ${(titleMs / 1000).toFixed(1)} s)`);
  await sleep(1500);
  check((await b.stage()) === STAGE.TITLE, 'the game opens on the title');
  check(await b.eval("fetch('favicon.png').then((r) => r.ok)"), 'the page has its icon');
  const title = await b.shot('01-title');
  check(title.mean > 0.08 && title.colours > 200, 'the title is drawn (not a black canvas)');
  check(await b.eval("typeof window.miniaudio === 'object' && typeof window.miniaudio.unlock === 'function'"),
        'the audio library offers the unlock that the page calls on the first key');

  // The story in English, chosen on the title (kept across the reload below).
  const english = await b.eval('[Module._kelvo_language_button(1, 0), Module._kelvo_language_button(1, 1)]');
  await b.clickUi(english[0], english[1]);
  check((await b.eval('Module._kelvo_story_language()')) === 1, 'the English story is chosen on the title');

  // 2. SPACE: the intro, then slide by slide to the army setup.
  await b.press(' ', 'Space', 32);
  await b.waitFor('the intro', `Module._kelvo_stage() === ${STAGE.INTRO}`, 20000);
  await sleep(1500);
  await b.shot('02-intro');
  for (let i = 0; i < 12 && (await b.stage()) === STAGE.INTRO; i++) await b.press(' ', 'Space', 32);
  await b.waitFor('the army setup', `Module._kelvo_stage() === ${STAGE.FIRST_SETUP}`, 20000);
  check(true, 'SPACE leads through the intro to the army setup');
  await sleep(1500);
  await b.shot('03-setup');

  // 3. The save in IndexedDB: the page says the setup is saved only once the save is there, and
  // asks before leaving while a copy is on its way.
  await b.until(`window.kelvoSavedStage === ${STAGE.FIRST_SETUP}`, 20000);
  await b.waitFor('a save in IndexedDB', `(${SAVE_IN_IDB}).then((n) => n === ${SAVE_SIZE})`, 20000);
  const savedStage = await b.eval(SAVED_STAGE_IN_IDB);
  check(savedStage === STAGE.FIRST_SETUP && (await b.eval('window.kelvoSavedStage')) === STAGE.FIRST_SETUP,
        `when the page says the setup is saved, the ${SAVE_SIZE}-byte save of the setup is in IndexedDB (stage ${savedStage})`);
  const leaving = await b.eval(`typeof persistSaveFolder !== 'function' ? [false, false] : (() => {
    const ask = () => { const e = new Event('beforeunload', { cancelable: true }); window.dispatchEvent(e); return e.defaultPrevented; };
    persistSaveFolder();
    const during = ask();
    return new Promise((done) => { const wait = () => savePending() ? setTimeout(wait, 10) : done([during, ask()]); wait(); });
  })()`);
  check(leaving[0] && !leaving[1], 'leaving the page asks first while the save is being copied, and not after');

  await dragReleasedOutside(b);

  // 4. A battle at x8, until the first wave has spawned units on the field.
  await b.press(' ', 'Space', 32);
  await b.waitFor('the battle', `Module._kelvo_stage() === ${STAGE.BATTLE}`, 20000);
  await b.press('4', 'Digit4', 52);
  await b.waitFor('the first wave', 'Module._kelvo_round() >= 1 && Module._kelvo_units(1) > 2', 240000);
  check(true, `a battle runs and its first wave spawned (${await b.eval('Module._kelvo_units(1)')} computer units)`);
  await sleep(2000);
  await b.shot('04-battle');

  // Catch-up: with every display frame made slow (40 ms of other work before the game's callback),
  // about three game frames are due per display frame; they all run, and only one is drawn.
  const [mostClears, gameFrames, shown] = await b.eval(`new Promise((done) => {
    const protos = [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter((c) => c).map((c) => c.prototype);
    const clears0 = protos.map((p) => p.clear), raf = window.requestAnimationFrame;
    let clears = 0, most = 0, shown = 0;
    const start = Module._kelvo_game_frames();
    protos.forEach((p, i) => { p.clear = function (...args) { clears += 1; return clears0[i].apply(this, args); }; });
    window.requestAnimationFrame = (callback) => raf((t) => {
      const until = performance.now() + 40;
      while (performance.now() < until) { /* another task's work */ }
      clears = 0;
      callback(t);
      most = Math.max(most, clears);
      shown += 1;
      if (shown === 30) {
        protos.forEach((p, i) => { p.clear = clears0[i]; });
        window.requestAnimationFrame = raf;
        done([most, Module._kelvo_game_frames() - start, shown]);
      }
    });
  })`);
  check(mostClears === 1 && gameFrames >= 2 * shown,
        `a slow page runs ${(gameFrames / shown).toFixed(1)} game frames per shown frame and clears ` +
        `the screen at most ${mostClears} time(s) per shown frame`);

  // 5. Reload: the title again, "Load Saved Game" enabled, and it returns to the setup.
  await reloadToTitle(b);
  await sleep(1500);
  check((await b.stage()) === STAGE.TITLE, 'a reload opens the title');
  check((await b.eval('Module._kelvo_story_language()')) === 1, 'the story language chosen before the reload is kept');

  // A click whose press and release both come between two frames (a short click on a slow page)
  // still counts: the language buttons are clicked so, one way and back.
  for (const [language, name] of [[0, 'Русский'], [1, 'English']]) {
    await b.eval(`(() => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      const at = { clientX: r.left + Module._kelvo_language_button(${language}, 0) / 3840 * r.width,
                   clientY: r.top + Module._kelvo_language_button(${language}, 1) / 2160 * r.height, bubbles: true };
      c.dispatchEvent(new MouseEvent('mousemove', at));
      c.dispatchEvent(new MouseEvent('mousedown', { ...at, button: 0 }));
      c.dispatchEvent(new MouseEvent('mouseup', { ...at, button: 0 }));
    })()`);
    await b.until(`Module._kelvo_story_language() === ${language}`, 10000);
    check((await b.eval('Module._kelvo_story_language()')) === language,
          `a click pressed and released between two frames chooses "${name}"`);
  }
  await b.shot('05-title-after-reload');
  await b.clickUi(1740 + 300, 1030 + 20);
  await b.waitFor('the loaded setup', `Module._kelvo_stage() === ${STAGE.FIRST_SETUP}`, 20000);
  check(true, '"Load Saved Game" is enabled and returns to the setup');
  await sleep(1500);
  await b.shot('06-loaded-setup');

  // 6. Save files from disk. "Download save" gives one file with the save and the family tree.
  const downloads = join(profile, 'downloads');
  mkdirSync(downloads);
  await b.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads }, null);
  await b.eval("document.getElementById('download').click(), 0");
  const campaignFile = join(downloads, 'kelvo-campaign.kelvo');
  const bareFile = join(downloads, 'game.save');
  for (let i = 0; i < 100 && !existsSync(campaignFile) && !existsSync(bareFile); i++) await sleep(100);
  await sleep(500);
  const exported = existsSync(campaignFile) ? readFileSync(campaignFile) : existsSync(bareFile) ? readFileSync(bareFile) : Buffer.alloc(0);
  const [treeNow, saveNow] = await b.eval(`[Array.from(FS.readFile('/save/game.lineage')), Array.from(FS.readFile('/save/game.save'))]`);
  const parts = new Map();
  if (exported.subarray(0, 8).toString() === 'KELVOCMP') {
    for (let at = 16, i = exported.readUInt32LE(12); i > 0; i--) {
      const name = exported.subarray(at, at + 16).toString().replace(/\0+$/, '');
      const length = exported.readUInt32LE(at + 16);
      parts.set(name, exported.subarray(at + 20, at + 20 + length));
      at += 20 + length;
    }
  }
  check(parts.has('game.save') && Buffer.from(saveNow).equals(parts.get('game.save')) &&
        parts.has('game.lineage') && Buffer.from(treeNow).equals(parts.get('game.lineage')),
        `"Download save" gives one file with the save and the family tree (${exported.length} bytes)`);

  // Loading a file asks first while a campaign is in progress; "Cancel" keeps it.
  if (desktopSave) {
    b.dialogAnswer = false;
    const asked = b.dialogs.length;
    await upload(b, desktopSave);
    await b.until('document.getElementById("message").textContent.startsWith("Nothing was loaded")', 5000);
    await b.frames(3);
    b.dialogAnswer = true;
    check(b.dialogs.length === asked + 1 && (await b.stage()) === STAGE.FIRST_SETUP,
          `loading a file asks first ("${b.dialogs[asked] || 'no question'}"), and "Cancel" keeps the campaign`);
  }

  // A huge file is refused at once, with its size as the reason.
  const huge = join(profile, 'huge.save');
  const fd = openSync(huge, 'w');
  ftruncateSync(fd, 1200 * 1024 * 1024);
  closeSync(fd);
  const hugeStart = Date.now();
  await upload(b, huge);
  const hugeRefused = await b.until('document.getElementById("message").className === "refused"', 60000);
  const hugeMs = Date.now() - hugeStart;
  const hugeMessage = await b.eval('document.getElementById("message").textContent');
  rmSync(huge);
  check(hugeRefused && hugeMs < 3000 && /MB/.test(hugeMessage),
        `a 1.2 GB file is refused in ${hugeMs} ms, before being read ("${hugeMessage}")`);

  // A damaged one is refused and changes nothing, and the message says why; a desktop one is taken.
  const damaged = join(profile, 'damaged.save');
  const bytes = Buffer.alloc(SAVE_SIZE, 7);
  writeFileSync(damaged, bytes);
  await upload(b, damaged);
  await b.waitFor('the refusal', 'document.getElementById("message").className === "refused"', 20000);
  await b.frames(2);
  check((await b.stage()) === STAGE.FIRST_SETUP &&
        (await b.eval(`(${SAVE_IN_IDB}).then((n) => n === ${SAVE_SIZE})`)) &&
        /damaged .*\((?!not a Kelvo save)[a-z ]+\)/.test(await b.eval('document.getElementById("message").textContent')),
        `a damaged file is refused ("${await b.eval('document.getElementById("message").textContent')}"), the game and its save untouched`);
  if (desktopSave) {
    await upload(b, desktopSave);
    await b.waitFor('the desktop save', 'document.getElementById("message").textContent.startsWith("Loaded")', 20000);
    await b.frames(3);
    const stage = await b.stage();
    check(stage === STAGE.SHOP, `a save written by the desktop build loads in the browser (stage ${stage}, the shop)`);
    await b.shot('07-desktop-save-loaded');
    const same = await b.eval(idbFile('/save/game.save', "(c) => Array.from(c.slice(0, 64)).join(',')"));
    check(same === Array.from(readFileSync(desktopSave).subarray(0, 64)).join(','),
          'the loaded desktop file is the one kept in IndexedDB');

    // The downloaded campaign loads back: its setup, and its family tree kept in IndexedDB.
    if (parts.has('game.lineage')) {
      await b.eval("document.getElementById('message').textContent = ''");
      await upload(b, campaignFile);
      await b.until('document.getElementById("message").textContent.startsWith("Loaded")', 20000);
      await b.frames(3);
      await b.until('!savePending()', 10000);
      const treeKept = await b.eval(idbFile('/save/game.lineage', '(c) => c ? Array.from(c) : []'));
      check((await b.stage()) === STAGE.FIRST_SETUP && Buffer.from(treeKept).equals(parts.get('game.lineage')),
            'the downloaded campaign loads back with its family tree, which is kept in IndexedDB');
    }
  }

  // 7. A window of another shape: the whole 16:9 canvas stays visible, with bars.
  await b.send('Emulation.setDeviceMetricsOverride', { width: 1000, height: 1000, deviceScaleFactor: 1, mobile: false });
  await sleep(1500);
  const r = await b.eval(`(() => { const b = document.getElementById('canvas').getBoundingClientRect();
                                   return [b.left, b.top, b.width, b.height, innerWidth, innerHeight]; })()`);
  check(Math.abs(r[2] / r[3] - 16 / 9) < 0.01 && r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= r[4] + 0.5 &&
        r[1] + r[3] <= r[5] + 0.5, `a square window shows the whole canvas at 16:9 (${r[2].toFixed(0)} x ${r[3].toFixed(0)})`);
  const { data } = await b.send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(join(shotDir, '08-square-window.png'), Buffer.from(data, 'base64'));
  check((await b.eval('[Module._kelvo_stage(), document.getElementById("canvas").width]'))[1] === 1920,
        'the canvas keeps its 1920 pixels, so the layout does not change');

  // 8. The first key on the title, pressed as soon as the title shows while the battle pictures
  // still load, is answered at once: page time from the key to the first moment the stage has
  // changed (the figure is 0.2 s; the bound leaves room for a loaded test machine).
  await b.send('Emulation.clearDeviceMetricsOverride', {});
  await reloadToTitle(b);
  await b.eval(`(() => {
    window.kelvoKey = null;
    addEventListener('keydown', () => {
      if (window.kelvoKey) return;
      const key = window.kelvoKey = { at: performance.now(), loading: !Module._kelvo_field_pictures_ready() };
      const watch = () => {
        if (Module._kelvo_stage() !== ${STAGE.TITLE}) key.reactedMs = performance.now() - key.at;
        else setTimeout(watch, 1);
      };
      watch();
    }, true);
  })()`);
  await b.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' });
  await b.until('window.kelvoKey && window.kelvoKey.reactedMs !== undefined', 20000);
  await b.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ' ', code: 'Space', windowsVirtualKeyCode: 32 });
  const key = await b.eval('window.kelvoKey');
  log(`first key: answered ${key && key.reactedMs !== undefined ? key.reactedMs.toFixed(0) + ' ms' : 'never'} after it ` +
      `was pressed, ${key && key.loading ? 'while' : 'after'} the battle pictures loaded`);
  check(key && key.reactedMs !== undefined && key.reactedMs < 1000,
        'the first key on the title is answered within a second while the pictures load');
}

main().then(() => {
  if (failures.length) throw new Error(`${failures.length} check(s) failed`);
}).then(async () => {
  log('all browser checks passed');
  await cleanUp();
  process.exit(0);
}, async (err) => {
  console.error('[browser] FAILED: ' + err.message);
  if (browser) {
    for (const line of browser.consoleLines.filter((l) => !l.startsWith('INFO')).slice(-30)) console.error('  page: ' + line);
  }
  await cleanUp();
  process.exit(1);
});
