// Headless Chromium driven over the DevTools protocol on a pipe, and a page server: shared by the
// browser test (browser.mjs) and the side-by-side measurement (measure.mjs).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const STAGE = { TITLE: 0, INTRO: 1, FIRST_SETUP: 2, SETUP: 3, BATTLE: 4, POST_BATTLE: 5, SHOP: 6 };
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
    this.handlers = new Map();  // other events by method: a function of their parameters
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
        } else if (this.handlers.has(msg.method)) {
          this.handlers.get(msg.method)(msg.params);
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

// A script for every new document: whatever the page connects to an audio context's speakers also
// goes through a counter on the browser's audio thread, which counts the 128-sample blocks, those
// that are all zero and those that repeat one of the 64 blocks before them exactly (a callback on
// the page's thread that came too late has its last output played again), summed over the page's
// audio contexts (the game has one) in window.kelvoAudio: blocks, silent, repeated. The audio
// library's callbacks on the page's thread are counted too: all, and those that ran after the time
// their output was due to be played (late).
export const AUDIO_TAP = `(() => {
  window.kelvoAudio = { blocks: 0, silent: 0, repeated: 0, callbacks: 0, late: 0 };
  const counter = \`registerProcessor('kelvo-silence', class extends AudioWorkletProcessor {
    constructor() { super(); this.counts = [0, 0, 0]; this.sent = 0; this.recent = []; }
    process(inputs) {
      let sum = 0;
      (inputs[0] || []).forEach((channel, c) => { for (let i = 0; i < channel.length; i++) sum += channel[i] * (i + 1 + 1000 * c); });
      this.counts[0] += 1;
      if (sum === 0) this.counts[1] += 1;
      else if (this.recent.includes(sum)) this.counts[2] += 1;
      this.recent.push(sum);
      if (this.recent.length > 64) this.recent.shift();
      if (this.counts[0] - this.sent >= 64) { this.sent = this.counts[0]; this.port.postMessage(this.counts); }
      return true;
    }
  });\`;
  const buses = new Map();
  function bus(context) {
    if (buses.has(context)) return buses.get(context);
    const gain = new GainNode(context);
    buses.set(context, gain);
    const url = URL.createObjectURL(new Blob([counter], { type: 'text/javascript' }));
    context.audioWorklet.addModule(url).then(() => {
      const node = new AudioWorkletNode(context, 'kelvo-silence');
      const counts = [0, 0, 0];
      node.port.onmessage = (e) => {
        ['blocks', 'silent', 'repeated'].forEach((name, i) => { window.kelvoAudio[name] += e.data[i] - counts[i]; counts[i] = e.data[i]; });
      };
      const mute = new GainNode(context, { gain: 0 });
      connect.call(gain, node);
      connect.call(node, mute);
      connect.call(mute, context.destination);
    });
    return gain;
  }
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) connect.call(this, bus(target.context));
    return connect.call(this, target, ...rest);
  };
  const createScriptProcessor = BaseAudioContext.prototype.createScriptProcessor;
  BaseAudioContext.prototype.createScriptProcessor = function (...args) {
    const node = createScriptProcessor.apply(this, args);
    node.addEventListener('audioprocess', (e) => {
      window.kelvoAudio.callbacks += 1;
      if (this.currentTime > e.playbackTime) window.kelvoAudio.late += 1;
    });
    return node;
  };
})();`;

// A page expression: over `seconds`, with every display frame first spending `slowMs` ms on other
// work on the page's thread, the frames shown per second (display frames that cleared the screen),
// the most clears in one display frame, game time per real second (game frames / 60), the audio
// blocks counted by AUDIO_TAP (all, and silent) and the units on the field, read four times a
// second (unitSamples) and at the end. A build older than kelvo_game_frames drew every game frame it
// ran, so there kelvo_frames counts the game frames.
export const measureWindow = (slowMs, seconds) => `new Promise((done) => {
  const protos = [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter((c) => c).map((c) => c.prototype);
  const clears0 = protos.map((p) => p.clear), raf = window.requestAnimationFrame;
  let clears = 0, shown = 0, mostClears = 0;
  protos.forEach((p, i) => { p.clear = function (...args) { clears += 1; return clears0[i].apply(this, args); }; });
  window.requestAnimationFrame = (callback) => raf((t) => {
    const until = performance.now() + ${slowMs};
    while (performance.now() < until) { /* another task's work */ }
    clears = 0;
    callback(t);
    if (clears > 0) shown += 1;
    mostClears = Math.max(mostClears, clears);
  });
  const gameFrames = Module._kelvo_game_frames || Module._kelvo_frames;
  const fieldUnits = () => Module._kelvo_units(0) + Module._kelvo_units(1);
  const start = performance.now(), frames0 = gameFrames();
  const audio0 = { ...window.kelvoAudio };
  const unitSamples = [fieldUnits()];
  const sampler = setInterval(() => unitSamples.push(fieldUnits()), 250);
  setTimeout(() => {
    clearInterval(sampler);
    protos.forEach((p, i) => { p.clear = clears0[i]; });
    window.requestAnimationFrame = raf;
    // The counter's last report comes from the audio thread a moment later.
    setTimeout(() => {
      const s = (performance.now() - start) / 1000;
      done({ fps: shown / s, shown, mostClears, gameRate: (gameFrames() - frames0) / 60 / s,
             blocks: window.kelvoAudio.blocks - audio0.blocks, silent: window.kelvoAudio.silent - audio0.silent,
             repeated: window.kelvoAudio.repeated - audio0.repeated, callbacks: window.kelvoAudio.callbacks - audio0.callbacks,
             late: window.kelvoAudio.late - audio0.late,
             units: fieldUnits(), unitSamples });
    }, 200);
  }, ${seconds * 1000});
})`;

// A script for every new document: window.kelvoTitleShown, a promise of the page time at which the
// title first showed with its pictures (a build without kelvo_stage_ready loaded every picture
// before its first frame); and for the first key pressed on the page, window.kelvoKey:
// its page time (at), whether the rest of the assets was in then (restIn), and the page time at
// which the game answered it by leaving the title (answeredAt).
export const TITLE_WATCH = `(() => {
  window.kelvoTitleShown = new Promise((done) => {
    (function watch() {
      if (typeof Module === 'object' && window.kelvoReady && (!Module._kelvo_stage_ready || Module._kelvo_stage_ready()))
        done(performance.now());
      else setTimeout(watch, 1);
    })();
  });
  addEventListener('keydown', () => {
    if (window.kelvoKey) return;
    const key = window.kelvoKey = { at: performance.now(), restIn: !!Module.kelvoAllAssetsIn };
    (function watch() {
      if (Module._kelvo_stage() !== ${STAGE.TITLE}) key.answeredAt = performance.now();
      else setTimeout(watch, 1);
    })();
  }, true);
})();`;

// Presses SPACE as soon as the title of the page being loaded shows (TITLE_WATCH must be in it) and
// waits for the game's answer: the page times of the title, the key and the answer, ms.
export async function firstKeyOnTitle(b) {
  await b.waitFor('the new page', "window.kelvoTitleShown !== undefined", 120000);
  const titleMs = await b.eval('window.kelvoTitleShown');
  const space = { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, nativeVirtualKeyCode: 32 };
  await b.send('Input.dispatchKeyEvent', { type: 'keyDown', ...space, text: ' ' });
  await b.until('window.kelvoKey && window.kelvoKey.answeredAt !== undefined', 20000);
  await b.send('Input.dispatchKeyEvent', { type: 'keyUp', ...space });
  const key = await b.eval('window.kelvoKey');
  return { titleMs, pressedMs: key ? key.at : NaN, answeredMs: key && key.answeredAt !== undefined ? key.answeredAt : NaN,
           restIn: key ? key.restIn : null };
}
