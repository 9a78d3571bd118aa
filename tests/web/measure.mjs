// Not a test: measures browser builds side by side in one run, each on a fresh Chromium profile in
// turn. For every build folder given: the page's download (raw, and gzip -9 as a server could send
// it), the time from navigation to the title with its pictures, the first key's answer on that
// title (pressed as soon as it shows; from the title's showing to the game leaving it), and in a
// battle at x8 once KELVO_UNITS (default 60) units are on the field (or after KELVO_FULL_WAIT_S,
// default 300, seconds), over
// 15 s each: the frames shown per second, game time per real second, the units on the field, and
// the sound (the shares of blocks sent to the speakers that were silent or repeated, and of the
// audio library's callbacks on the page's thread that came late: see AUDIO_TAP), first as the page
// runs, then with every display frame slowed by KELVO_SLOW_MS (default 100; 0 leaves it out) ms of
// other work on the page's thread before the game's callback. The music plays throughout, so a
// silent or repeated block is a break in it.
// The battle is the first one with an army bought at the setup, or with KELVO_SAVE=FILE a later
// one: FILE (a bare game.save at an army setup, as kelvo-fieldsave writes it) is loaded through
// the page's "Load save from disk…", and the same hand is played in every build: roster slot 0
// bought into the army grid's next cell (column by column), three times at the setup and then
// once every 60 game frames in the battle at x8 until the field is full. Older builds that lack a page call
// (the money, the game frames, the stage's pictures) are measured without it.
// KELVO_RUNS=N measures the builds N times over, alternating (A B A B ...), with the machine's load
// average at each run, and ends with each build's medians and ranges.
// KELVO_TITLE_ONLY=1 stops after the first key (a build may be given more than once, to see the spread);
// KELVO_THROTTLE_MBPS=10 has the browser download at 10 Mbit/s with 20 ms latency, as over a network.
// Usage: node tests/web/measure.mjs BUILD_WEB_DIR [BUILD_WEB_DIR ...]
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { AUDIO_TAP, Browser, STAGE, TITLE_WATCH, cleanUp, firstKeyOnTitle, log, measureWindow, sleep, startServer } from './page.mjs';

const PAGE_FILES = /^(index\.html|kelvo(-rest)?\.(js|wasm|data)|favicon\.png)$/;
const SLOW_MS = Number(process.env.KELVO_SLOW_MS ?? 100);
const TITLE_ONLY = process.env.KELVO_TITLE_ONLY === '1';
const THROTTLE_MBPS = Number(process.env.KELVO_THROTTLE_MBPS || 0);
const SAVE = process.env.KELVO_SAVE ? resolve(process.env.KELVO_SAVE) : null;
const UNITS = Number(process.env.KELVO_UNITS || 60);
const RUNS = Number(process.env.KELVO_RUNS || 1);
const FULL_WAIT_S = Number(process.env.KELVO_FULL_WAIT_S || 300);
const ARMY_ROWS = 12, ARMY_COLS = 6;

// A page expression true once `call` (a page call of the game) says so, or when the build lacks it.
const orOlder = (call, expression) => `(!Module.${call} || ${expression})`;
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const fieldUnits = 'Module._kelvo_units(0) + Module._kelvo_units(1)';
// Game frames run (a build older than kelvo_game_frames drew every game frame it ran).
const gameFrames = '(Module._kelvo_game_frames || Module._kelvo_frames)()';
// A purchase is tried every 60 game frames (8 s of battle at x8, about the money of one unit), so
// that a slow build, whose drags take little game time, does not spend its cells on refusals.
const FRAMES_PER_PURCHASE = 60;

// Drags roster slot 0 onto army cell `cell` (column by column): the unit is bought when the money
// is there and refused otherwise. The press and the release each wait for a frame that reads input.
async function buyIntoCell(b, cell) {
  const [rx, ry] = await b.uiPoint(74, 304);
  const [cx, cy] = await b.uiPoint(234 + 130 * Math.floor(cell / ARMY_ROWS), 368 + 130 * (cell % ARMY_ROWS));
  await b.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: rx, y: ry, button: 'none' });
  await b.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: rx, y: ry, button: 'left', clickCount: 1 });
  await b.frames(1);
  await b.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: cx, y: cy, button: 'left' });
  await b.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: cx, y: cy, button: 'left', clickCount: 1 });
  await b.frames(1);
}

// The first battle: through the story to the setup, an army dragged onto the grid's first column
// while the money lasts, "Fight!".
async function firstBattle(b) {
  await b.waitFor('the story\'s pictures', 'Module._kelvo_stage_ready() === 1', 120000);
  for (let i = 0; i < 20 && (await b.stage()) === STAGE.INTRO; i++) await b.press(' ', 'Space', 32);
  await b.waitFor('the setup', `Module._kelvo_stage() === ${STAGE.FIRST_SETUP}`, 60000);
  await b.waitFor('the setup\'s pictures', 'Module._kelvo_stage_ready() === 1', 120000);
  for (let row = 0; row < 6; row++) {
    const money = await b.eval('Module._kelvo_money()');
    await b.mouse('mouseMoved', await b.uiPoint(74, 304));
    await b.mouse('mousePressed', await b.uiPoint(74, 304));
    await b.mouse('mouseMoved', await b.uiPoint(234, 368 + 130 * row));
    await b.mouse('mouseReleased', await b.uiPoint(234, 368 + 130 * row));
    if ((await b.eval('Module._kelvo_money()')) === money) break;
  }
  // "Fight!" (a second SPACE when it asks about an empty army).
  for (let i = 0; i < 3 && (await b.stage()) === STAGE.FIRST_SETUP; i++) await b.press(' ', 'Space', 32);
  await b.waitFor('the battle', `Module._kelvo_stage() === ${STAGE.BATTLE}`, 60000);
  await b.press('4', 'Digit4', 52);
  await b.until(`${fieldUnits} >= ${UNITS}`, FULL_WAIT_S * 1000);
  return {};
}

// A later battle from the save file, with the same hand in every build: the save loaded through
// the page's file input (a question about replacing the campaign is answered yes), three purchases
// at the setup, "Fight!", x8, then a purchase every FRAMES_PER_PURCHASE game frames until the
// field holds UNITS units.
async function savedBattle(b) {
  await b.waitFor('the rest of the files', orOlder('_kelvo_stage_ready', 'Module.kelvoAllAssetsIn === true'), 120000);
  const { root } = await b.send('DOM.getDocument');
  const { nodeId } = await b.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  await b.send('DOM.setFileInputFiles', { nodeId, files: [SAVE] });
  await b.waitFor('the saved setup', `Module._kelvo_stage() === ${STAGE.SETUP}`, 60000);
  await b.waitFor('the battle\'s pictures', orOlder('_kelvo_field_pictures_ready', 'Module._kelvo_field_pictures_ready() === 1'), 120000);
  let cell = 0;
  for (; cell < 3; cell++) await buyIntoCell(b, cell);
  const army = await b.eval(orOlder('_kelvo_army_units', 'Module._kelvo_army_units()'));
  await b.press(' ', 'Space', 32);
  await b.waitFor('the battle', `Module._kelvo_stage() === ${STAGE.BATTLE}`, 60000);
  await b.press('4', 'Digit4', 52);
  const start = Date.now();
  let due = await b.eval(gameFrames);
  while (Date.now() - start < FULL_WAIT_S * 1000 && (await b.stage()) === STAGE.BATTLE && (await b.eval(fieldUnits)) < UNITS) {
    const now = await b.eval(gameFrames);
    if (now >= due && cell < ARMY_ROWS * ARMY_COLS) {
      await buyIntoCell(b, cell++);
      due = now + FRAMES_PER_PURCHASE;
    } else {
      await sleep(100);
    }
  }
  await b.shot('measure-battle');
  return { army: army === true ? null : army, purchases: cell, secondsToFull: (Date.now() - start) / 1000 };
}

async function measure(webDir) {
  const siteDir = existsSync(join(webDir, 'site', 'index.html')) ? join(webDir, 'site') : webDir;
  let raw = 0, gzip = 0;
  for (const f of readdirSync(siteDir).filter((f) => PAGE_FILES.test(f))) {
    raw += statSync(join(siteDir, f)).size;
    gzip += gzipSync(readFileSync(join(siteDir, f)), { level: 9 }).length;
  }
  const loadAtStart = loadAverage();
  const port = await startServer(siteDir);
  const b = new Browser(webDir);
  await b.attach();
  // The title with its pictures, as the page's clock sees it, and the first key pressed at once.
  await b.send('Page.addScriptToEvaluateOnNewDocument', { source: AUDIO_TAP });
  await b.send('Page.addScriptToEvaluateOnNewDocument', { source: TITLE_WATCH });
  if (THROTTLE_MBPS > 0) {
    await b.send('Network.enable');
    await b.send('Network.emulateNetworkConditions', { offline: false, latency: 20, uploadThroughput: -1,
                                                       downloadThroughput: THROTTLE_MBPS * 1e6 / 8 });
  }
  await b.send('Page.navigate', { url: `http://127.0.0.1:${port}/index.html` });
  const first = await firstKeyOnTitle(b);
  const titleMs = first.titleMs, keyMs = first.answeredMs - first.titleMs;
  if (TITLE_ONLY) {
    await cleanUp();
    return { webDir, loadAtStart, raw, gzip, titleMs, keyMs };
  }
  const battle = SAVE ? await savedBattle(b) : await firstBattle(b);
  const units = await b.eval(fieldUnits);
  const army = battle.army !== undefined ? battle.army : await b.eval('Module._kelvo_army_units()');
  const loadAtBattle = loadAverage();
  const plain = await b.eval(measureWindow(0, 15));
  const slowed = SLOW_MS > 0 ? await b.eval(measureWindow(SLOW_MS, 15)) : null;
  const stageAfter = await b.stage();
  await cleanUp();
  return { webDir, loadAtStart, loadAtBattle, raw, gzip, titleMs, keyMs, units, army, ...battle, stageAfter, plain, slowed };
}

const dirs = process.argv.slice(2);
const results = [];
for (let run = 1; run <= RUNS; run++) {
  for (const dir of dirs) {
    log(`run ${run}: measuring ${dir} (load average ${loadAverage()})`);
    results.push({ run, ...(await measure(resolve(dir))) });
    log(JSON.stringify(results[results.length - 1]));
  }
}
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
const share = (part, all) => `${part}/${all} (${(100 * part / Math.max(1, all)).toFixed(1)}%)`;
const spread = (samples) => {
  const sorted = [...samples].sort((x, y) => x - y);
  return `${sorted[0]}-${sorted[sorted.length - 1]} (median ${sorted[Math.floor(sorted.length / 2)]})`;
};
const window_ = (w) => `${w.fps.toFixed(1)} frames shown/s, game time ${w.gameRate.toFixed(2)} of real time, ` +
                       `sound blocks silent ${share(w.silent, w.blocks)}, repeated ${share(w.repeated, w.blocks)}, ` +
                       `audio callbacks late ${share(w.late, w.callbacks)}, units on the field ${spread(w.unitSamples)}, ` +
                       `${w.units} at the end`;
for (const r of results) {
  const head = `run ${r.run} ${r.webDir} (load average ${r.loadAtStart}): download ${mb(r.raw)} (gzip ${mb(r.gzip)}), ` +
               `title at ${(r.titleMs / 1000).toFixed(2)} s, first key answered ${r.keyMs.toFixed(0)} ms after the title showed`;
  if (TITLE_ONLY) {
    console.log(head);
    continue;
  }
  const how = SAVE ? `${r.purchases} purchases tried, full after ${r.secondsToFull.toFixed(0)} s at x8` : `an army of ${r.army}`;
  console.log(`${head}, x8 battle (${how}) with ${r.units} units, load average ${r.loadAtBattle}, stage ${r.stageAfter} after:\n` +
              `  as it runs: ${window_(r.plain)}` + (r.slowed ? `\n  slowed by ${SLOW_MS} ms a display frame: ${window_(r.slowed)}` : ''));
}
// Each build's medians and ranges over the runs.
const median = (xs) => {
  const s = [...xs].sort((x, y) => x - y);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const figure = (xs, digits) => `${median(xs).toFixed(digits)} (${Math.min(...xs).toFixed(digits)}-${Math.max(...xs).toFixed(digits)})`;
if (RUNS > 1) {
  console.log(`medians (ranges) over ${RUNS} runs:`);
  for (const dir of dirs) {
    const rs = results.filter((r) => r.webDir === resolve(dir));
    let line = `${dir}: download ${mb(rs[0].raw)} (gzip ${mb(rs[0].gzip)}), title at ${figure(rs.map((r) => r.titleMs / 1000), 2)} s, ` +
               `first key answered after ${figure(rs.map((r) => r.keyMs), 0)} ms`;
    if (!TITLE_ONLY) {
      line += `, x8: ${figure(rs.map((r) => r.plain.fps), 1)} frames shown/s, game time ${figure(rs.map((r) => r.plain.gameRate), 2)} ` +
              `of real time, units on the field ${figure(rs.flatMap((r) => r.plain.unitSamples), 0)}`;
    }
    console.log(line);
  }
}
process.exit(0);
