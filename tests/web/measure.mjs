// Not a test: measures browser builds side by side in one run, each on a fresh Chromium profile in
// turn. For every build folder given: the page's download (raw, and gzip -9 as a server could send
// it), the time from navigation to the title with its pictures, the first key's answer on that
// title, and in the first battle at x8 once 60 units are on the field (or after two minutes), the
// frames shown per second and game time per real second over 15 s.
// Usage: node tests/web/measure.mjs BUILD_WEB_DIR [BUILD_WEB_DIR ...]
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Browser, STAGE, cleanUp, log, sleep, startServer } from './page.mjs';

const PAGE_FILES = /^(index\.html|kelvo\.(js|wasm|data)|favicon\.png)$/;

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
  await b.send('Page.addScriptToEvaluateOnNewDocument', { source: `
    (function watch() {
      if (typeof Module === 'object' && Module._kelvo_stage_ready && window.kelvoReady && Module._kelvo_stage_ready())
        window.kelvoTitleShownMs = performance.now();
      else setTimeout(watch, 5);
    })();
    addEventListener('keydown', () => {
      if (window.kelvoKey) return;
      const key = window.kelvoKey = { at: performance.now() };
      (function watch() {
        if (Module._kelvo_stage() !== ${STAGE.TITLE}) key.answeredMs = performance.now() - key.at;
        else setTimeout(watch, 1);
      })();
    }, true);` });
  await b.send('Page.navigate', { url: `http://127.0.0.1:${port}/index.html` });
  await b.waitFor('the title', 'window.kelvoTitleShownMs !== undefined', 300000);
  const titleMs = await b.eval('window.kelvoTitleShownMs');
  await b.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' });
  await b.waitFor('the first key', 'window.kelvoKey && window.kelvoKey.answeredMs !== undefined', 60000);
  await b.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ' ', code: 'Space', windowsVirtualKeyCode: 32 });
  const keyMs = await b.eval('window.kelvoKey.answeredMs');
  // Through the story to the setup, then the battle at x8.
  for (let i = 0; i < 20 && (await b.stage()) === STAGE.INTRO; i++) await b.press(' ', 'Space', 32);
  await b.waitFor('the setup', `Module._kelvo_stage() === ${STAGE.FIRST_SETUP}`, 60000);
  await b.press(' ', 'Space', 32);
  await b.waitFor('the battle', `Module._kelvo_stage() === ${STAGE.BATTLE}`, 60000);
  await b.press('4', 'Digit4', 52);
  await b.until('Module._kelvo_units(0) + Module._kelvo_units(1) >= 60', 120000);
  const units = await b.eval('Module._kelvo_units(0) + Module._kelvo_units(1)');
  const [shown, gameFrames, seconds] = await b.eval(`new Promise((done) => {
    const protos = [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter((c) => c).map((c) => c.prototype);
    const clears0 = protos.map((p) => p.clear), raf = window.requestAnimationFrame;
    let clears = 0, shown = 0;
    protos.forEach((p, i) => { p.clear = function (...args) { clears += 1; return clears0[i].apply(this, args); }; });
    window.requestAnimationFrame = (callback) => raf((t) => { clears = 0; callback(t); if (clears > 0) shown += 1; });
    const start = performance.now(), frames0 = Module._kelvo_game_frames();
    setTimeout(() => {
      protos.forEach((p, i) => { p.clear = clears0[i]; });
      window.requestAnimationFrame = raf;
      done([shown, Module._kelvo_game_frames() - frames0, (performance.now() - start) / 1000]);
    }, 15000);
  })`);
  await cleanUp();
  return { webDir, raw, gzip, titleMs, keyMs, units, fps: shown / seconds, gameRate: gameFrames / 60 / seconds };
}

const results = [];
for (const dir of process.argv.slice(2)) {
  log(`measuring ${dir}`);
  results.push(await measure(resolve(dir)));
  log(JSON.stringify(results[results.length - 1]));
}
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
for (const r of results) {
  console.log(`${r.webDir}: download ${mb(r.raw)} (gzip ${mb(r.gzip)}), title at ${(r.titleMs / 1000).toFixed(2)} s, ` +
              `first key answered in ${r.keyMs.toFixed(0)} ms, x8 battle with ${r.units} units: ` +
              `${r.fps.toFixed(1)} frames shown/s, game time ${r.gameRate.toFixed(2)} of real time`);
}
process.exit(0);
