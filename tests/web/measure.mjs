// Not a test: measures browser builds side by side in one run, each on a fresh Chromium profile in
// turn. For every build folder given: the page's download (raw, and gzip -9 as a server could send
// it), the time from navigation to the title with its pictures, the first key's answer on that
// title (pressed as soon as it shows; from the title's showing to the game leaving it), and in the first battle at x8 once 60 units are on the field (or after five minutes), over
// 15 s each: the frames shown per second, game time per real second, and the sound (the shares of
// blocks sent to the speakers that were silent or repeated, and of the audio library's callbacks
// on the page's thread that came late: see AUDIO_TAP), first as the page runs, then with every
// display frame slowed by KELVO_SLOW_MS (default 100) ms of other work on the page's thread before
// the game's callback. The music plays throughout, so a silent or repeated block is a break in it.
// KELVO_TITLE_ONLY=1 stops after the first key (a build may be given more than once, to see the spread);
// KELVO_THROTTLE_MBPS=10 has the browser download at 10 Mbit/s with 20 ms latency, as over a network.
// Usage: node tests/web/measure.mjs BUILD_WEB_DIR [BUILD_WEB_DIR ...]
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { AUDIO_TAP, Browser, STAGE, TITLE_WATCH, cleanUp, firstKeyOnTitle, log, measureWindow, startServer } from './page.mjs';

const PAGE_FILES = /^(index\.html|kelvo(-rest)?\.(js|wasm|data)|favicon\.png)$/;
const SLOW_MS = Number(process.env.KELVO_SLOW_MS || 100);
const TITLE_ONLY = process.env.KELVO_TITLE_ONLY === '1';
const THROTTLE_MBPS = Number(process.env.KELVO_THROTTLE_MBPS || 0);

async function measure(webDir) {
  const siteDir = existsSync(join(webDir, 'site', 'index.html')) ? join(webDir, 'site') : webDir;
  let raw = 0, gzip = 0;
  for (const f of readdirSync(siteDir).filter((f) => PAGE_FILES.test(f))) {
    raw += statSync(join(siteDir, f)).size;
    gzip += gzipSync(readFileSync(join(siteDir, f)), { level: 9 }).length;
  }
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
    return { webDir, raw, gzip, titleMs, keyMs };
  }
  // Through the story to the setup, then the battle at x8.
  await b.waitFor('the story\'s pictures', 'Module._kelvo_stage_ready() === 1', 120000);
  for (let i = 0; i < 20 && (await b.stage()) === STAGE.INTRO; i++) await b.press(' ', 'Space', 32);
  await b.waitFor('the setup', `Module._kelvo_stage() === ${STAGE.FIRST_SETUP}`, 60000);
  await b.waitFor('the setup\'s pictures', 'Module._kelvo_stage_ready() === 1', 120000);
  // An army: the first roster unit dragged onto the grid's first column while the money lasts.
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
  await b.until('Module._kelvo_units(0) + Module._kelvo_units(1) >= 60', 300000);
  const units = await b.eval('Module._kelvo_units(0) + Module._kelvo_units(1)');
  const army = await b.eval('Module._kelvo_army_units()');
  const plain = await b.eval(measureWindow(0, 15));
  const slowed = await b.eval(measureWindow(SLOW_MS, 15));
  await cleanUp();
  return { webDir, raw, gzip, titleMs, keyMs, units, army, plain, slowed };
}

const results = [];
for (const dir of process.argv.slice(2)) {
  log(`measuring ${dir}`);
  results.push(await measure(resolve(dir)));
  log(JSON.stringify(results[results.length - 1]));
}
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
const share = (part, all) => `${part}/${all} (${(100 * part / Math.max(1, all)).toFixed(1)}%)`;
const window_ = (w) => `${w.fps.toFixed(1)} frames shown/s, game time ${w.gameRate.toFixed(2)} of real time, ` +
                       `sound blocks silent ${share(w.silent, w.blocks)}, repeated ${share(w.repeated, w.blocks)}, ` +
                       `audio callbacks late ${share(w.late, w.callbacks)}, ${w.units} units at the end`;
for (const r of results) {
  if (TITLE_ONLY) {
    console.log(`${r.webDir}: download ${mb(r.raw)} (gzip ${mb(r.gzip)}), title at ${(r.titleMs / 1000).toFixed(2)} s, ` +
                `first key answered ${r.keyMs.toFixed(0)} ms after the title showed`);
    continue;
  }
  console.log(`${r.webDir}: download ${mb(r.raw)} (gzip ${mb(r.gzip)}), title at ${(r.titleMs / 1000).toFixed(2)} s, ` +
              `first key answered ${r.keyMs.toFixed(0)} ms after the title showed, x8 battle (an army of ${r.army}) with ${r.units} units:\n` +
              `  as it runs: ${window_(r.plain)}\n  slowed by ${SLOW_MS} ms a display frame: ${window_(r.slowed)}`);
}
process.exit(0);
