// Plays the served browser build in headless Chromium, driven over the DevTools protocol on a pipe:
// the served folder holds the page alone; the title draws and the story language chosen there
// survives a reload; SPACE leads through the intro to the army setup, whose save is in IndexedDB
// when the page says it is saved; a drag let go outside the canvas ends there; a battle starts and
// its first wave spawns, and a slow page catches up with one draw per shown frame; a click inside
// one frame counts; after a reload "Load Saved Game" returns to the setup. "Download save" gives
// the save and the family tree in one file, which loads back; loading asks first; a huge file is
// refused at once and a damaged one with its reason; a desktop save is taken and kept in IndexedDB.
// The battle won with "I am a pot" leaves its replay, kept in IndexedDB across a reload (with its pin
// as the list left it) and shown in the Replays list; "Download replay" gives its bytes; a replay from disk (the desktop build's) is
// added and a damaged, foreign or huge one refused with the loader's line; the campaign carries the
// difficulty and the last battle's figures, and older or partly damaged campaigns still load.
// The canvas keeps 16:9 in a window of another shape; in fullscreen Escape reaches the game; a slow
// page keeps game time and the music going; the title shows from its own small package and answers
// the first key within 0.2 s while the rest is held back, and the story waits for the rest.
// Screenshots of each step go to build-web/screenshots/.
// Usage: node tests/web/browser.mjs BUILD_WEB_DIR DESKTOP_SAVE_FILE DESKTOP_REPLAY_FILE [REPLAY_OUT]
import { closeSync, existsSync, ftruncateSync, mkdirSync, openSync, readdirSync, readFileSync, rmSync,
         writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { AUDIO_TAP, Browser, STAGE, SAVE_SIZE, TITLE_WATCH, cleanUp, firstKeyOnTitle, log, measureWindow, profile, sleep,
         startServer } from './page.mjs';

const webDir = resolve(process.argv[2] || 'build-web');
// The page's own folder (an older build kept the page in the build folder's root).
const siteDir = existsSync(join(webDir, 'site', 'index.html')) ? join(webDir, 'site') : webDir;
const desktopSave = process.argv[3] ? resolve(process.argv[3]) : null;
const desktopReplay = process.argv[4] ? resolve(process.argv[4]) : null;
// Where the replay downloaded from the page is copied, for the desktop build to verify.
const replayOut = process.argv[5] ? resolve(process.argv[5]) : null;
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

// Gives a file to one of the page's file inputs ("Load save from disk" by default), as choosing it
// in the dialog would.
async function upload(b, path, input = '#file') {
  const { root } = await b.send('DOM.getDocument', {});
  const { nodeId } = await b.send('DOM.querySelector', { nodeId: root.nodeId, selector: input });
  if (nodeId) await b.send('DOM.setFileInputFiles', { nodeId, files: [path] });
  else log(`the page has no ${input} input`);
}

// The page's message line.
const MESSAGE = 'document.getElementById("message").textContent';

// A downloaded campaign's files by name (empty when it is not one).
function campaignParts(bytes) {
  const parts = new Map();
  if (bytes.subarray(0, 8).toString() !== 'KELVOCMP') return parts;
  for (let at = 16, i = bytes.readUInt32LE(12); i > 0; i--) {
    const name = bytes.subarray(at, at + 16).toString().replace(/\0+$/, '');
    const length = bytes.readUInt32LE(at + 16);
    parts.set(name, bytes.subarray(at + 20, at + 20 + length));
    at += 20 + length;
  }
  return parts;
}

// A campaign file of `files` ([name, bytes] pairs), as the page packs one.
function packCampaign(files) {
  const head = Buffer.alloc(16);
  head.write('KELVOCMP');
  head.writeUInt32LE(1, 8);
  head.writeUInt32LE(files.length, 12);
  const out = [head];
  for (const [name, bytes] of files) {
    const entry = Buffer.alloc(20);
    entry.write(name);
    entry.writeUInt32LE(bytes.length, 16);
    out.push(entry, bytes);
  }
  return Buffer.concat(out);
}

// Clicks the page's button `id` and waits for the file `name` in `folder`: its bytes.
async function downloadFrom(b, id, folder, name) {
  const file = join(folder, name);
  if (existsSync(file)) rmSync(file);
  await b.eval(`document.getElementById('${id}')?.click(), 0`);
  for (let i = 0; i < 100 && !existsSync(file); i++) await sleep(100);
  await sleep(500);
  return existsSync(file) ? readFileSync(file) : Buffer.alloc(0);
}

// The rows of the Replays list, opened with H and closed again (-1 when it did not open).
async function replayListRows(b, shot) {
  await b.press('h', 'KeyH', 72);
  await b.until('Module._kelvo_replay_list_rows() >= 0', 5000);
  const rows = await b.eval('Module._kelvo_replay_list_rows()');
  if (shot) await b.shot(shot);
  await b.press('h', 'KeyH', 72);
  return rows;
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
  check(served === 'favicon.png index.html kelvo-rest.data kelvo-rest.js kelvo.data kelvo.js kelvo.wasm',
        `the served folder holds the page alone (${served})`);

  // Every document's sound to the speakers is counted (silent blocks) on the browser's audio thread.
  await b.send('Page.addScriptToEvaluateOnNewDocument', { source: AUDIO_TAP });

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
  await fullscreenKeepsEscape(b);

  // 4. A battle at x8, until the first wave has spawned units on the field.
  await b.press(' ', 'Space', 32);
  await b.waitFor('the battle', `Module._kelvo_stage() === ${STAGE.BATTLE}`, 20000);
  await b.press('4', 'Digit4', 52);
  await b.waitFor('the first wave', 'Module._kelvo_round() >= 1 && Module._kelvo_units(1) > 2', 240000);
  check(true, `a battle runs and its first wave spawned (${await b.eval('Module._kelvo_units(1)')} computer units)`);
  await sleep(2000);
  await b.shot('04-battle');

  // Catch-up: with every display frame made slow (100 ms of other work on the page's thread before
  // the game's callback), six or more game frames are owed per display frame: they all run, so game
  // time keeps up with real time, and only one is drawn. The music goes on meanwhile: almost no
  // block of the sound sent to the speakers is silent or a repeat (a late callback's).
  const slow = await b.eval(measureWindow(100, 6));
  log(`slowed page: ${JSON.stringify(slow)}`);
  check(slow.mostClears === 1 && slow.gameRate > 0.9,
        `a slow page (${slow.fps.toFixed(1)} frames shown a second) keeps game time at ${slow.gameRate.toFixed(2)} of ` +
        `real time and clears the screen at most ${slow.mostClears} time(s) per shown frame`);
  check(slow.blocks > 1000 && slow.silent + slow.repeated < 0.02 * slow.blocks,
        `the music goes on through slow frames: of ${slow.blocks} sound blocks ${slow.silent} silent and ` +
        `${slow.repeated} repeated (${slow.late} of ${slow.callbacks} audio callbacks on the page's thread late)`);

  // The battle switched to Normal Mode and won with "I am a pot" and X: its replay is written into
  // the save folder's replays/ and copied to IndexedDB; SPACE leads on to the shop, whose save point
  // keeps the difficulty and the battle's figures.
  await b.clickUi(await b.eval('Module._kelvo_battle_button(1, 0)'), await b.eval('Module._kelvo_battle_button(1, 1)'));
  check((await b.eval('Module._kelvo_normal_mode()')) === 1, 'the battle\'s difficulty button switches to Normal Mode');
  await b.clickUi(await b.eval('Module._kelvo_battle_button(0, 0)'), await b.eval('Module._kelvo_battle_button(0, 1)'));
  await b.press('x', 'KeyX', 88);
  await b.waitFor('the result', `Module._kelvo_stage() === ${STAGE.POST_BATTLE}`, 20000);
  const replayFolder = '/save/replays';
  const replayNames = () => b.eval(`FS.analyzePath('${replayFolder}').exists ? FS.readdir('${replayFolder}').filter((n) => n.endsWith('.replay')) : []`);
  const written = await replayNames();
  check(written.length === 1, `the battle's replay is written (${written.join(', ') || 'none'})`);
  await b.press(' ', 'Space', 32);
  await b.waitFor('the shop', `Module._kelvo_stage() === ${STAGE.SHOP}`, 20000);
  await b.until(`window.kelvoSavedStage === ${STAGE.SHOP}`, 20000);
  const replayInIdb = written.length ? await b.eval(idbFile(`${replayFolder}/${written[0]}`, '(c) => c ? c.length : -1')) : -1;
  const replayBytes = written.length ? await b.eval(`FS.readFile('${replayFolder}/${written[0]}').length`) : 0;
  check(replayBytes > 128 && replayInIdb === replayBytes, `the replay (${replayBytes} bytes) is in IndexedDB (${replayInIdb})`);
  // Pinned in the Replays list and unpinned again: the pin's removal reaches IndexedDB too.
  const pinFile = `${replayFolder}/${written[0]}.pin`;
  const pinState = () => b.eval(`FS.analyzePath('${pinFile}').exists`);
  await b.press('h', 'KeyH', 72);
  await b.clickUi(1980, 405);
  const pinnedByClick = await pinState();
  await b.clickUi(1980, 405);
  const unpinnedByClick = !(await pinState());
  await b.press('h', 'KeyH', 72);
  await b.until('!savePending()', 10000);
  check(pinnedByClick && unpinnedByClick, 'a click on the replay\'s pin mark pins it, a second one unpins it');

  // 5. Reload: the title again, "Load Saved Game" enabled, and it returns to the shop.
  await reloadToTitle(b);
  await sleep(1500);
  check((await b.stage()) === STAGE.TITLE, 'a reload opens the title');
  const afterReload = await replayNames();
  const listed = await replayListRows(b, '05a-replays-after-reload');
  const pinAfterReload = await pinState();
  check(written.length === 1 && afterReload.includes(written[0]) && listed === afterReload.length && !pinAfterReload,
        `the battle's replay survives the reload (${afterReload.join(', ') || 'none'}), unpinned as it was left ` +
        `(pinned: ${pinAfterReload}), and the Replays list shows it (${listed} row(s))`);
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
  await b.waitFor('the loaded shop', `Module._kelvo_stage() === ${STAGE.SHOP}`, 20000);
  check((await b.eval('[Module._kelvo_normal_mode(), Module._kelvo_last_battle_known()]')).join() === '1,1',
        '"Load Saved Game" is enabled and returns to the shop, in Normal Mode with the last battle\'s figures');
  await sleep(1500);
  await b.shot('06-loaded-shop');

  // 6. Save files from disk. "Download save" gives one file with the save and its side files: the
  // family tree, the difficulty and the last battle's figures, each as it is in the save folder.
  const downloads = join(profile, 'downloads');
  mkdirSync(downloads);
  await b.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads }, null);
  const campaignFile = join(downloads, 'kelvo-campaign.kelvo');
  const exported = await downloadFrom(b, 'download', downloads, 'kelvo-campaign.kelvo');
  const parts = campaignParts(exported);
  const campaignNames = ['game.save', 'game.lineage', 'game.mode', 'game.ledger'];
  const inFolder = new Map(await b.eval(`${JSON.stringify(campaignNames)}.map((n) => [n, Array.from(FS.readFile('/save/' + n))])`));
  for (const [n, bytes] of inFolder) inFolder.set(n, Buffer.from(bytes));
  const carried = campaignNames.filter((n) => parts.has(n) && inFolder.get(n).equals(parts.get(n)));
  check(carried.length === campaignNames.length,
        `"Download save" gives one file (${exported.length} bytes) with the save folder's ${campaignNames.join(', ')} ` +
        `(carried: ${carried.join(', ') || 'none'})`);

  // "Download replay" gives the newest replay (the battle's), byte for byte as kept in IndexedDB.
  const newest = (await replayNames()).sort().pop() || 'none';
  const replayDownloaded = await downloadFrom(b, 'download-replay', downloads, newest);
  const replayKept = await b.eval(idbFile(`${replayFolder}/${newest}`, '(c) => c ? Array.from(c) : []'));
  check(replayDownloaded.length > 128 && replayDownloaded.equals(Buffer.from(replayKept)),
        `"Download replay" gives the newest replay "${newest}" with its ${replayKept.length} bytes (${replayDownloaded.length} downloaded)`);
  if (replayOut) writeFileSync(replayOut, replayDownloaded);

  // Loading a file asks first while a campaign is in progress; "Cancel" keeps it.
  if (desktopSave) {
    b.dialogAnswer = false;
    const asked = b.dialogs.length;
    await upload(b, desktopSave);
    await b.until('document.getElementById("message").textContent.startsWith("Nothing was loaded")', 5000);
    await b.frames(3);
    b.dialogAnswer = true;
    check(b.dialogs.length === asked + 1 && (await b.stage()) === STAGE.SHOP && (await b.eval('Module._kelvo_normal_mode()')) === 1,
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
  check((await b.stage()) === STAGE.SHOP && (await b.eval('Module._kelvo_normal_mode()')) === 1 &&
        (await b.eval(`(${SAVE_IN_IDB}).then((n) => n === ${SAVE_SIZE})`)) &&
        /damaged .*\((?!not a Kelvo save)[a-z ]+\)/.test(await b.eval('document.getElementById("message").textContent')),
        `a damaged file is refused ("${await b.eval('document.getElementById("message").textContent')}"), the game and its save untouched`);
  if (desktopSave) {
    await upload(b, desktopSave);
    await b.waitFor('the desktop save', 'document.getElementById("message").textContent.startsWith("Loaded")', 20000);
    await b.frames(3);
    const [stage, normal, known] = await b.eval('[Module._kelvo_stage(), Module._kelvo_normal_mode(), Module._kelvo_last_battle_known()]');
    check(stage === STAGE.SHOP && normal === 0 && known === 0,
          `a save written by the desktop build loads in the browser (stage ${stage}, the shop), alone: Easy Mode ` +
          `(${normal}), no last battle (${known})`);
    await b.shot('07-desktop-save-loaded');
    const same = await b.eval(idbFile('/save/game.save', "(c) => Array.from(c.slice(0, 64)).join(',')"));
    check(same === Array.from(readFileSync(desktopSave).subarray(0, 64)).join(','),
          'the loaded desktop file is the one kept in IndexedDB');

    // Campaign files load back; each side file is checked by the game's own loader, and one that
    // is missing or refused never stops the load. The downloaded campaign comes last: its shop in
    // Normal Mode with the battle's figures, every file of it kept in IndexedDB as it was in the
    // save folder when it was downloaded.
    {
      const damagedMode = Buffer.from(inFolder.get('game.mode'));
      damagedMode[12] ^= 1;
      const olderFile = join(profile, 'older.kelvo'), halfFile = join(profile, 'damaged-mode.kelvo');
      const [save, tree, ledgerFile] = ['game.save', 'game.lineage', 'game.ledger'].map((n) => inFolder.get(n));
      writeFileSync(olderFile, packCampaign([['game.save', save], ['game.lineage', tree]]));
      writeFileSync(halfFile, packCampaign([['game.save', save], ['game.lineage', tree], ['game.mode', damagedMode],
                                            ['game.ledger', ledgerFile]]));
      const campaigns = [
        // what, file, Normal Mode, last battle known, the message, the files kept as downloaded
        ['an older campaign (the save and the family tree)', olderFile, 0, 0, /^Loaded .* with its family tree\.$/, ['game.save', 'game.lineage']],
        ['a campaign with a damaged difficulty file', halfFile, 0, 1, /difficulty was not used \(damaged\)/, ['game.save', 'game.lineage', 'game.ledger']],
        ['the downloaded campaign', campaignFile, 1, 1, /with its family tree, difficulty, last battle\.$/, campaignNames],
      ];
      for (const [what, file, normal, known, says, same] of campaigns) {
        // The downloaded campaign is loaded while the battle's replay plays: the replay is left
        // first, or leaving it later would put the campaign from before the load back.
        const duringReplay = file === campaignFile;
        if (duringReplay) {
          await b.press('h', 'KeyH', 72);
          await b.clickUi(800, 405);
          await b.waitFor('the replay', 'Module._kelvo_campaign_on_hold() === 1', 20000);
        }
        await b.eval("document.getElementById('message').textContent = ''");
        await upload(b, file);
        await b.until(`${MESSAGE}.startsWith("Loaded")`, 20000);
        await b.until('!savePending()', 10000);
        const message = await b.eval(MESSAGE);
        if (duringReplay) await b.frames(30);
        const got = await b.eval('[Module._kelvo_stage(), Module._kelvo_normal_mode(), Module._kelvo_last_battle_known()]');
        const held = await b.eval('Module._kelvo_campaign_on_hold()');
        const kept = [];
        for (const n of same) {
          const c = await b.eval(idbFile(`/save/${n}`, '(c) => c ? Array.from(c) : []'));
          if (Buffer.from(c).equals(inFolder.get(n))) kept.push(n);
        }
        check(got.join() === [STAGE.SHOP, normal, known].join() && says.test(message) && kept.length === same.length && held === 0,
              `${what}${duringReplay ? ', loaded during a replay,' : ''} loads: the shop, no replay left open (${held}), ` +
              `${normal ? 'Normal' : 'Easy'} Mode, ${known ? 'with' : 'without'} the last battle ` +
              `(stage, mode, figures: ${got.join(', ')}); "${message}"; kept in IndexedDB as downloaded: ${kept.join(', ') || 'nothing'}`);
      }
    }
  }

  // Replays from disk: a sound one (the desktop build's) is added to the replays folder and the list,
  // byte for byte, and kept in IndexedDB; a damaged one, one that is no replay and a huge one are
  // refused with the game's loader's line (the size before reading), and nothing is added.
  if (desktopReplay) {
    const sound = readFileSync(desktopReplay);
    const damagedReplay = Buffer.from(sound);
    damagedReplay[damagedReplay.length >> 1] ^= 1;
    const files = { 'damaged.replay': damagedReplay, 'not-a-replay.replay': readFileSync(desktopSave || desktopReplay).subarray(0, 4096) };
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(profile, name), bytes);
    const hugeReplay = join(profile, 'huge.replay');
    const hfd = openSync(hugeReplay, 'w');
    ftruncateSync(hfd, 1024 * 1024 * 1024);
    closeSync(hfd);
    const rowsBefore = await replayListRows(b);
    const namesBefore = (await replayNames()).join();
    const refusals = [
      ['a damaged replay', join(profile, 'damaged.replay'), /^Replay "damaged\.replay" refused: damaged \(checksum mismatch\)\. Nothing was added\.$/],
      ['a file that is no replay', join(profile, 'not-a-replay.replay'), /^Replay "not-a-replay\.replay" refused: not a Kelvo replay\. Nothing was added\.$/],
      ['a 1 GB file', hugeReplay, /^Replay "huge\.replay" refused: it has 1024 MB, while a Kelvo replay has at most [0-9.]+ MB\. Nothing was added\.$/],
    ];
    for (const [what, file, says] of refusals) {
      await b.eval("document.getElementById('message').textContent = ''");
      const start = Date.now();
      await upload(b, file, '#replay-file');
      await b.until(`${MESSAGE} !== ''`, 20000);
      const ms = Date.now() - start;
      const message = await b.eval(MESSAGE);
      check(says.test(message) && (await b.eval('document.getElementById("message").className')) === 'refused' &&
            (await replayNames()).join() === namesBefore && ms < 3000,
            `${what} is refused in ${ms} ms ("${message}"), nothing added`);
    }
    rmSync(hugeReplay);
    await upload(b, desktopReplay, '#replay-file');
    await b.until(`${MESSAGE}.startsWith("Replay added")`, 20000);
    await b.until('!savePending()', 10000);
    const addedName = await b.eval('Module._kelvo_replay_added ? Module.ccall("kelvo_replay_added", "string", [], []) : ""');
    const addedBytes = await b.eval(idbFile(`${replayFolder}/${addedName}`, '(c) => c ? Array.from(c) : []'));
    const pinned = await b.eval(`FS.analyzePath('${replayFolder}/${addedName}.pin').exists`);
    const rowsAfter = await replayListRows(b, '11-replay-added');
    check(addedName === desktopReplay.slice(desktopReplay.lastIndexOf('/') + 1) && sound.equals(Buffer.from(addedBytes)) &&
          pinned && rowsAfter === rowsBefore + 1,
          `the desktop build's replay is added as "${addedName}", pinned (${pinned}), byte for byte in IndexedDB, and listed ` +
          `(${rowsBefore} -> ${rowsAfter} rows): "${await b.eval(MESSAGE)}"`);
  }

  // The whole page with its bar of buttons and the last message, at 1920 x 1080.
  const page = await b.send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(join(shotDir, '07b-page-bar.png'), Buffer.from(page.data, 'base64'));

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

  // 8. The title first: with the rest of the assets held back on the network, the title shows from
  // its own package, and the first key, pressed as soon as it shows, is answered within 0.2 s of
  // its showing (page time to the first moment the stage has changed). The story then waits, with a
  // "Loading..." line, until the rest has arrived.
  await b.send('Emulation.clearDeviceMetricsOverride', {});
  await b.send('Network.enable');
  await b.send('Network.setCacheDisabled', { cacheDisabled: true });
  const held = [];
  b.handlers.set('Fetch.requestPaused', (p) => held.push(p.requestId));
  await b.send('Fetch.enable', { patterns: [{ urlPattern: '*kelvo-rest.data*', requestStage: 'Request' }] });
  await b.send('Page.addScriptToEvaluateOnNewDocument', { source: TITLE_WATCH });
  await b.eval('window.kelvoReady = false');
  await b.send('Page.reload', {});
  const key = await firstKeyOnTitle(b);
  log(`reload with the rest held back (${held.length} request(s)): the title showed at ${(key.titleMs / 1000).toFixed(2)} s, ` +
      `SPACE pressed ${(key.pressedMs - key.titleMs).toFixed(0)} ms later and answered ` +
      `${(key.answeredMs - key.pressedMs).toFixed(0)} ms after that`);
  check(held.length > 0 && key.restIn === false, 'the title shows while the rest of the assets is still on its way');
  check(key.answeredMs - key.titleMs < 200,
        `the first key on the title is answered within 0.2 s of the title showing (${(key.answeredMs - key.titleMs).toFixed(0)} ms)`);
  await b.frames(3);
  const waiting = await b.eval('[Module._kelvo_stage(), Module._kelvo_stage_ready()]');
  await b.shot('09-story-waits-for-the-rest');
  check(waiting[0] === STAGE.INTRO && waiting[1] === 0, 'the story waits for its pictures while the rest is held back');
  for (const requestId of held) await b.send('Fetch.continueRequest', { requestId });
  await b.send('Fetch.disable');
  const arrived = await b.until('Module._kelvo_stage_ready() === 1', 60000);
  await sleep(1000);
  await b.shot('10-story-after-the-rest');
  check(arrived && (await b.eval('Module.kelvoAllAssetsIn === true && music.context !== null')),
        'once the rest has arrived the story shows and the music plays');
}

// Fullscreen keeps Escape for the game: the page asks the browser to let it have Escape (the
// keyboard lock) while in fullscreen, so that Escape closes the family tree instead of only leaving
// fullscreen, and gives it back on leaving. (Headless Chromium has no browser frame that would
// take Escape itself, so this shows the page's side: the lock asked for in fullscreen, and the game
// getting Escape there.)
async function fullscreenKeepsEscape(b) {
  await b.eval(`(() => {
    window.kelvoLocks = [];
    const k = navigator.keyboard;
    if (!k) return;
    const lock = k.lock.bind(k), unlock = k.unlock.bind(k);
    k.lock = (keys) => { window.kelvoLocks.push('lock ' + (keys || []).join() + (document.fullscreenElement ? ' in fullscreen' : '')); return lock(keys); };
    k.unlock = () => { window.kelvoLocks.push('unlock'); return unlock(); };
  })()`);
  const clickFullscreenButton = async () => {
    const [x, y] = await b.eval(`(() => { const r = document.getElementById('fullscreen').getBoundingClientRect();
                                          return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await b.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await b.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await b.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  };
  const escape = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27, nativeVirtualKeyCode: 27 };
  await clickFullscreenButton();
  const full = await b.until('document.fullscreenElement !== null', 10000);
  await b.until('window.kelvoLocks.length > 0', 5000);
  await b.frames(2);
  await b.press('l', 'KeyL', 76);
  const opened = (await b.eval('Module._kelvo_lineage_open ? Module._kelvo_lineage_open() : -1')) === 1;
  await b.shot('03b-family-tree-in-fullscreen');
  await b.send('Input.dispatchKeyEvent', { type: 'keyDown', ...escape });
  await b.frames(2);
  await b.send('Input.dispatchKeyEvent', { type: 'keyUp', ...escape });
  await b.frames(2);
  const [closed, stillFull] = await b.eval('[Module._kelvo_lineage_open && Module._kelvo_lineage_open() === 0, document.fullscreenElement !== null]');
  const locks = await b.eval('window.kelvoLocks');
  check(full && locks[0] === 'lock Escape in fullscreen' && opened && closed && stillFull,
        `in fullscreen the page keeps Escape (${locks.join('; ') || 'no lock asked'}) and Escape closes the family tree ` +
        `(opened ${opened}, closed ${closed}, still in fullscreen ${stillFull})`);
  // The page's bar is not part of the fullscreen view: fullscreen is left as holding Escape would.
  await b.eval('document.exitFullscreen().then(() => 0, () => 0)');
  const left = await b.until('document.fullscreenElement === null', 10000);
  await b.frames(2);
  check(left && (await b.eval('window.kelvoLocks')).includes('unlock'), 'leaving fullscreen gives Escape back to the browser');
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
