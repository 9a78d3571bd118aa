// Headless Chromium driven over the DevTools protocol on a pipe, and a page server: shared by the
// browser test (browser.mjs) and the side-by-side measurement (measure.mjs).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const STAGE = { TITLE: 0, INTRO: 1, FIRST_SETUP: 2, SETUP: 3, BATTLE: 4, SHOP: 6 };
export const SAVE_SIZE = 2055816;
const started = Date.now();
export const log = (text) => console.log(`[browser ${((Date.now() - started) / 1000).toFixed(1)}s] ${text}`);

const children = [];
export const profile = mkdtempSync(join(tmpdir(), 'kelvo-chromium-'));
export async function cleanUp() {
  for (const c of children) if (c.exitCode === null) c.kill('SIGKILL');
  await sleep(1000);
  try { rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch (e) { /* left in the temp folder */ }
}

// A server of folder `dir` on a free port of 127.0.0.1.
export async function startServer(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(server);
  let out = '';
  server.stdout.on('data', (d) => { out += d; });
  for (let i = 0; i < 300; i++) {
    const m = out.match(/port (\d+)/);
    if (m) return Number(m[1]);
    await sleep(100);
  }
  throw new Error('the page server did not start');
}

// The DevTools protocol over Chromium's pipe (fd 3 in, fd 4 out, messages ending in NUL).
export class Browser {
  constructor(shotDir) {
    this.shotDir = shotDir;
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
    this.dialogs = [];
    this.dialogAnswer = true;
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
        } else if (msg.method === 'Page.javascriptDialogOpening') {
          // The page's questions are answered as `dialogAnswer` says, and remembered.
          this.dialogs.push(msg.params.message);
          this.send('Page.handleJavaScriptDialog', { accept: this.dialogAnswer }, msg.sessionId);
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
  // True as soon as `expression` is, false after `timeoutMs`.
  async until(expression, timeoutMs) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      if (await this.eval(expression)) return true;
      await sleep(100);
    }
    return false;
  }
  async waitFor(what, expression, timeoutMs) {
    if (!(await this.until(expression, timeoutMs))) throw new Error(`timed out waiting for ${what}`);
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
  // The page point of a point of the game's 3840 x 2160 interface canvas.
  async uiPoint(x, y) {
    const r = await this.eval(`(() => { const b = document.getElementById('canvas').getBoundingClientRect();
                                        return [b.left, b.top, b.width, b.height]; })()`);
    return [r[0] + (x / 3840) * r[2], r[1] + (y / 2160) * r[3]];
  }
  // A mouse event at page point [x, y] (type mouseMoved, mousePressed or mouseReleased), then two frames.
  async mouse(type, [x, y]) {
    const button = type === 'mouseMoved' ? 'none' : 'left';
    await this.send('Input.dispatchMouseEvent', { type, x, y, button, clickCount: type === 'mouseMoved' ? 0 : 1 });
    await this.frames(2);
  }
  // Clicks at a point of the game's 3840 x 2160 interface canvas.
  async clickUi(x, y) {
    const [px, py] = await this.uiPoint(x, y);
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
    const file = join(this.shotDir, name + '.png');
    writeFileSync(file, Buffer.from(data, 'base64'));
    const [mean, colours] = execFileSync('convert', [file, '-format', '%[fx:mean] %k', 'info:'])
      .toString().trim().split(' ').map(Number);
    log(`screenshot ${name}.png: brightness ${mean.toFixed(3)}, ${colours} colours`);
    return { mean, colours };
  }
  stage() { return this.eval('Module._kelvo_stage()'); }
}

