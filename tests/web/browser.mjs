// Plays the served browser build in headless Chromium, driven over the DevTools protocol on a pipe:
// the title draws, SPACE leads through the intro to the army setup, the save reaches IndexedDB, a
// battle starts and its first wave spawns, and after a reload "Load Saved Game" returns to the
// setup. The canvas keeps 16:9 in a window of another shape. Screenshots of each step go to
// build-web/screenshots/. A damaged file given to "Load save from disk" is refused on the page with
// the game untouched; a file written by the desktop build is taken and kept in IndexedDB.
// Usage: node tests/web/browser.mjs BUILD_WEB_DIR DESKTOP_SAVE_FILE
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const webDir = resolve(process.argv[2] || 'build-web');
const desktopSave = process.argv[3] ? resolve(process.argv[3]) : null;
const shotDir = join(webDir, 'screenshots');
mkdirSync(shotDir, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const STAGE = { TITLE: 0, INTRO: 1, FIRST_SETUP: 2, SETUP: 3, BATTLE: 4, SHOP: 6 };
const SAVE_SIZE = 2055816;
const started = Date.now();
const log = (text) => console.log(`[browser ${((Date.now() - started) / 1000).toFixed(1)}s] ${text}`);

const children = [];
const profile = mkdtempSync(join(tmpdir(), 'kelvo-chromium-'));
async function cleanUp() {
  for (const c of children) if (c.exitCode === null) c.kill('SIGKILL');
  await sleep(1000);
  try { rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch (e) { /* left in the temp folder */ }
}

// The page server on a free port of 127.0.0.1.
async function startServer() {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', webDir],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(server);
  let out = '';
  server.stdout.on('data', (d) => { out += d; });
  for (let i = 0; i < 100; i++) {
    const m = out.match(/port (\d+)/);
    if (m) return Number(m[1]);
    await sleep(100);
  }
  throw new Error('the page server did not start');
}

// The DevTools protocol over Chromium's pipe (fd 3 in, fd 4 out, messages ending in NUL).
class Browser {
  constructor() {
    const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                  '--window-size=1920,1080', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
                  '--no-first-run', '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required',
                  'about:blank'];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    this.proc = spawn('chromium', args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    children.push(this.proc);
    this.proc.stderr.on('data', () => {});
    this.next = 1;
    this.pending = new Map();
    this.consoleLines = [];
    let buffer = '';
    this.proc.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const msg = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (msg.id && this.pending.has(msg.id)) {
          const { ok, fail } = this.pending.get(msg.id);
          this.pending.delete(msg.id);
          if (msg.error) fail(new Error(JSON.stringify(msg.error))); else ok(msg.result);
        } else if (msg.method === 'Runtime.consoleAPICalled') {
          this.consoleLines.push(msg.params.args.map((a) => a.value ?? a.description).join(' '));
        } else if (msg.method === 'Runtime.exceptionThrown') {
          this.consoleLines.push('EXCEPTION ' + JSON.stringify(msg.params.exceptionDetails.exception?.description));
        }
      }
    });
  }
  send(method, params = {}, session = this.session) {
    const id = this.next++;
    const msg = { id, method, params };
    if (session) msg.sessionId = session;
    this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    return new Promise((ok, fail) => this.pending.set(id, { ok, fail }));
  }
  async attach() {
    const { targetInfos } = await this.send('Target.getTargets', {}, null);
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: page.targetId, flatten: true }, null);
    this.session = sessionId;
    await this.send('Page.enable');
    await this.send('Runtime.enable');
  }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error('page: ' + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  }
  async waitFor(what, expression, timeoutMs) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      if (await this.eval(expression)) return;
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${what}`);
  }
  // Waits until the game has run `count` more frames: software WebGL draws only a few a second.
  async frames(count) {
    const start = await this.eval('Module._kelvo_frames()');
    await this.waitFor(`${count} frames`, `Module._kelvo_frames() >= ${start + count}`, 60000);
  }
  // Holds a key for two frames, then lets it go for two, so that the game sees one press.
  async press(key, code, keyCode) {
    const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', ...base, text: key === ' ' ? ' ' : key });
    await this.frames(2);
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
    await this.frames(2);
  }
  // Clicks at a point of the game's 3840 x 2160 interface canvas.
  async clickUi(x, y) {
    const r = await this.eval(`(() => { const b = document.getElementById('canvas').getBoundingClientRect();
                                        return [b.left, b.top, b.width, b.height]; })()`);
    const px = r[0] + (x / 3840) * r[2], py = r[1] + (y / 2160) * r[3];
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: px, y: py });
    await this.frames(2);
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: px, y: py, button: 'left', clickCount: 1 });
    await this.frames(2);
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: px, y: py, button: 'left', clickCount: 1 });
    await this.frames(2);
  }

  // Saves a screenshot of the canvas and returns its mean brightness (0..1) and number of colours.
  async shot(name) {
    const r = await this.eval(`(() => { const b = document.getElementById('canvas').getBoundingClientRect();
                                        return [b.left, b.top, b.width, b.height]; })()`);
    const { data } = await this.send('Page.captureScreenshot',
                                     { format: 'png', clip: { x: r[0], y: r[1], width: r[2], height: r[3], scale: 1 } });
    const file = join(shotDir, name + '.png');
    writeFileSync(file, Buffer.from(data, 'base64'));
    const [mean, colours] = execFileSync('convert', [file, '-format', '%[fx:mean] %k', 'info:'])
      .toString().trim().split(' ').map(Number);
    log(`screenshot ${name}.png: brightness ${mean.toFixed(3)}, ${colours} colours`);
    return { mean, colours };
  }
  stage() { return this.eval('Module._kelvo_stage()'); }
}

function check(condition, message) {
  if (!condition) throw new Error(message);
  log('ok: ' + message);
}

// Gives a file to the page's "Load save from disk" input, as choosing it in the dialog would.
async function upload(b, path) {
  const { root } = await b.send('DOM.getDocument', {});
  const { nodeId } = await b.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  await b.send('DOM.setFileInputFiles', { nodeId, files: [path] });
}

const SAVE_IN_IDB = `new Promise((done) => {
  const open = indexedDB.open('/save');
  open.onerror = () => done(-1);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); done(-1); return; }
    const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/game.save');
    get.onsuccess = () => { db.close(); done(get.result && get.result.contents ? get.result.contents.length : -1); };
    get.onerror = () => { db.close(); done(-1); };
  };
})`;

let browser = null;

async function main() {
  const port = await startServer();
  const url = `http://127.0.0.1:${port}/index.html`;
  const b = new Browser();
  browser = b;
  await b.attach();

  // 1. The title.
  const t0 = Date.now();
  await b.send('Page.navigate', { url });
  await b.waitFor('the title', 'window.kelvoReady === true', 120000);
  const [dataMs, titleMs] = await b.eval('[window.kelvoDataReadyMs, window.kelvoTitleMs]');
  log(`time to the title: ${((Date.now() - t0) / 1000).toFixed(1)} s (page clock: data in at ` +
      `${(dataMs / 1000).toFixed(1)} s, first title frame at ${(titleMs / 1000).toFixed(1)} s)`);
  await sleep(1500);
  check((await b.stage()) === STAGE.TITLE, 'the game opens on the title');
  const title = await b.shot('01-title');
  check(title.mean > 0.08 && title.colours > 200, 'the title is drawn (not a black canvas)');
  check(await b.eval("typeof window.miniaudio === 'object' && typeof window.miniaudio.unlock === 'function'"),
        'the audio library offers the unlock that the page calls on the first key');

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

  // 3. The save in IndexedDB.
  await b.waitFor('the save in IndexedDB', `(${SAVE_IN_IDB}).then((n) => n === ${SAVE_SIZE})`, 20000);
  check(true, `the ${SAVE_SIZE}-byte save is in IndexedDB`);

  // 4. A battle at x8, until the first wave has spawned units on the field.
  await b.press(' ', 'Space', 32);
  await b.waitFor('the battle', `Module._kelvo_stage() === ${STAGE.BATTLE}`, 20000);
  await b.press('4', 'Digit4', 52);
  await b.waitFor('the first wave', 'Module._kelvo_round() >= 1 && Module._kelvo_units(1) > 2', 240000);
  check(true, `a battle runs and its first wave spawned (${await b.eval('Module._kelvo_units(1)')} computer units)`);
  await sleep(2000);
  await b.shot('04-battle');

  // 5. Reload: the title again, "Load Saved Game" enabled, and it returns to the setup.
  await b.send('Page.reload', {});
  await b.waitFor('the title after the reload', 'window.kelvoReady === true', 120000);
  await sleep(1500);
  check((await b.stage()) === STAGE.TITLE, 'a reload opens the title');
  await b.shot('05-title-after-reload');
  await b.clickUi(1740 + 300, 1030 + 20);
  await b.waitFor('the loaded setup', `Module._kelvo_stage() === ${STAGE.FIRST_SETUP}`, 20000);
  check(true, '"Load Saved Game" is enabled and returns to the setup');
  await sleep(1500);
  await b.shot('06-loaded-setup');

  // 6. Save files from disk: a damaged one is refused and changes nothing, a desktop one is taken.
  const damaged = join(profile, 'damaged.save');
  const bytes = Buffer.alloc(SAVE_SIZE, 7);
  writeFileSync(damaged, bytes);
  await upload(b, damaged);
  await b.waitFor('the refusal', 'document.getElementById("message").className === "refused"', 20000);
  await b.frames(2);
  check((await b.stage()) === STAGE.FIRST_SETUP &&
        (await b.eval(`(${SAVE_IN_IDB}).then((n) => n === ${SAVE_SIZE})`)),
        `a damaged file is refused ("${await b.eval('document.getElementById("message").textContent')}"), the game and its save untouched`);
  if (desktopSave) {
    await upload(b, desktopSave);
    await b.waitFor('the desktop save', 'document.getElementById("message").textContent.startsWith("Loaded")', 20000);
    await b.frames(3);
    const stage = await b.stage();
    check(stage === STAGE.SHOP, `a save written by the desktop build loads in the browser (stage ${stage}, the shop)`);
    await b.shot('07-desktop-save-loaded');
    const same = await b.eval(`new Promise((done) => {
      const open = indexedDB.open('/save');
      open.onsuccess = () => {
        const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/game.save');
        get.onsuccess = () => done(Array.from(get.result.contents.slice(0, 64)).join(','));
      };
    })`);
    const { readFileSync } = await import('node:fs');
    check(same === Array.from(readFileSync(desktopSave).subarray(0, 64)).join(','),
          'the loaded desktop file is the one kept in IndexedDB');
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
}

main().then(async () => {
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
