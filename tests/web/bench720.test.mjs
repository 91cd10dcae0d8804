// The game in Debian's headless Chromium, driven by playwright-core:
//  - the walk (walk.txt) played with real touches and keys, each frame
//    compared byte for byte with the headless host's frame of the same step;
//  - saved values coming back from the browser's storage after a reload,
//    and a damaged stored file treated like a damaged store file;
//  - the canvas fitting the page, and the page's background pausing music;
//  - the frame benchmark (printed).
// Any console error or uncaught exception fails the test that caused it.
//
// Needs build-web/ (scripts/web.sh --build) and build/lumora.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { decodePng, encodePng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const webDir = path.join(root, 'build-web');
const referenceDir = path.join(webDir, 'test-reference');
const failureDir = path.join(webDir, 'test-failures');
const walkFile = path.join(here, 'walk.txt');

let server, origin, browser;

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error(`${name} is not on PATH (scripts/setup.sh installs it)`);
}

// A static server on a free loopback port.
function serve(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                        { stdio: ['ignore', 'pipe', 'ignore'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /port (\d+)/.exec(text);
      if (m) resolve({ child, origin: `http://127.0.0.1:${m[1]}` });
    });
    child.on('exit', (code) => reject(new Error(`the static server ended (${code})`)));
  });
}

before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'lumora.html')), 'build-web/lumora.html is missing: run scripts/web.sh --build');
  ({ child: server, origin } = await serve(webDir));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  browser = await chromium.launch({ executablePath: onPath('chromium'), args });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// A fresh profile (its own storage) with a page; `problems` collects
// console errors and uncaught exceptions.
async function open(query, options = {}) {
  const context = await browser.newContext({ viewport: { width: 768, height: 1024 }, hasTouch: true, ...options });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`uncaught: ${e.message}`));
  await load(page, query);
  return { context, page, problems };
}

async function load(page, query) {
  await page.goto(`${origin}/lumora.html?${query}`);
  await page.waitForFunction(() => window.lumora && window.lumora.started, null, { timeout: 60000 });
}

const state = (page) => page.evaluate(() => window.lumora.state());
const advance = (page, n, key, value) => page.evaluate(([n, k, v]) => window.lumora.advance(n, k, v), [n, key, value]);

// The probe's `key` reads `value` (buttons: whether they show).
function matches(s, key, value) {
  if (['play', 'next', 'skip', 'menu', 'camera', 'save', 'close'].includes(key)) return String(key in s) === value;
  return key in s && String(s[key]) === value;
}

// A game point (y up) to the page's CSS pixels.
async function toPage(page, x, y, win) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return [r.left + (x / win.w) * r.width, r.top + ((win.h - y) / win.h) * r.height];
}

async function canvasPixels(page) {
  const [width, height, b64] = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return [c.width, c.height, btoa(s)];
  });
  return { width, height, rgba: Buffer.from(b64, 'base64') };
}

// '' when equal, else which pixels differ.
function compareFrames(name, got, want) {
  if (got.width !== want.width || got.height !== want.height)
    return `${name}: the page's frame is ${got.width}x${got.height}, the headless one ${want.width}x${want.height}`;
  let count = 0, minX = Infinity, minY = Infinity, maxX = -1, maxY = -1;
  const samples = [];
  for (let i = 0; i < got.rgba.length; i += 4) {
    if (got.rgba.readUInt32BE(i) === want.rgba.readUInt32BE(i)) continue;
    const p = i / 4, x = p % got.width, y = Math.floor(p / got.width);
    ++count;
    minX = Math.min(minX, x); maxX = Math.max(maxX, x); minY = Math.min(minY, y); maxY = Math.max(maxY, y);
    if (samples.length < 5)
      samples.push(`(${x},${y}) page ${[...got.rgba.subarray(i, i + 4)]} headless ${[...want.rgba.subarray(i, i + 4)]}`);
  }
  if (!count) return '';
  fs.mkdirSync(failureDir, { recursive: true });
  fs.writeFileSync(path.join(failureDir, `${name}.png`), encodePng(got.width, got.height, got.rgba));
  return `${name}: ${count} pixels differ within x ${minX}..${maxX}, y ${minY}..${maxY} (top row 0): ` +
         `${samples.join('; ')}; the page's frame is in ${failureDir}`;
}

function readWalk() {
  return fs.readFileSync(walkFile, 'utf8').split('\n').map((line, i) => ({ line: i + 1, words: line.replace(/#.*/, '').trim().split(/\s+/).filter(Boolean) }))
    .filter((c) => c.words.length);
}

test('the walk in the page matches the headless host frame for frame', async () => {
  fs.rmSync(referenceDir, { recursive: true, force: true });
  const replay = spawnSync(path.join(root, 'build/lumora'), ['--headless', '--replay', walkFile, '--shots', referenceDir],
                           { encoding: 'utf8' });
  assert.equal(replay.status, 0, `the headless replay failed:\n${replay.stdout}${replay.stderr}`);

  const walk = readWalk();
  assert.equal(walk[0].words[0], 'size');
  const win = { w: Number(walk[0].words[1]), h: Number(walk[0].words[2]) };
  const { context, page, problems } = await open(`size=${win.w}x${win.h}&clock=manual`);
  assert.equal(await page.title(), 'Lumora');
  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  const differences = [];
  for (const { line, words: [op, ...args] } of walk.slice(1)) {
    const where = `walk.txt line ${line} (${op} ${args.join(' ')})`;
    if (op === 'frames') {
      await advance(page, Number(args[0]));
    } else if (op === 'until') {
      await advance(page, Number(args[2]), args[0], args[1]);
      const s = await state(page);
      assert.ok(matches(s, args[0], args[1]), `${where}: now ${JSON.stringify(s)}`);
    } else if (op === 'expect') {
      const s = await state(page);
      assert.ok(matches(s, args[0], args[1]), `${where}: now ${JSON.stringify(s)}`);
    } else if (op === 'tap' || op === 'press') {
      const s = await state(page);
      const at = op === 'tap' ? args.map(Number) : s[args[0]];
      assert.ok(at, `${where}: no ${args[0]} on screen, now ${JSON.stringify(s)}`);
      const [x, y] = await toPage(page, at[0], at[1], win);
      await page.touchscreen.tap(x, y);
    } else if (op === 'back') {
      await page.keyboard.press('Escape');
    } else if (op === 'shot') {
      const want = decodePng(fs.readFileSync(path.join(referenceDir, `${args[0]}.png`)));
      const diff = compareFrames(args[0], await canvasPixels(page), want);
      if (diff) differences.push(diff);
    } else {
      assert.fail(`${where}: unknown command`);
    }
  }
  // The photo the walk saved came down as a PNG, the same picture the
  // headless host wrote.
  assert.equal(downloads.length, 1, 'one photo was downloaded');
  assert.match(downloads[0].suggestedFilename(), /^lumora_\d{8}_\d{6}_1\.png$/);
  const photo = decodePng(fs.readFileSync(await downloads[0].path()));
  const diff = compareFrames('photo-download', photo, decodePng(fs.readFileSync(path.join(referenceDir, 'photo-1.png'))));
  if (diff) differences.push(diff);
  await context.close();
  assert.deepEqual(differences, []);
  assert.deepEqual(problems, []);
});

// The store file as the page keeps it.
const savedText = (page) => page.evaluate(() => {
  try { return window.Module.FS.readFile('/saved/store.txt', { encoding: 'utf8' }); } catch (e) { return null; }
});
// Writes the store file and lets the browser keep it.
const writeSaved = (page, text) => page.evaluate((text) => new Promise((resolve, reject) => {
  window.Module.FS.writeFile('/saved/store.txt', text);
  window.Module.FS.syncfs(false, (e) => (e ? reject(new Error(String(e))) : resolve()));
}), text);

test('saved values come back from the browser after a reload; a damaged file falls back to the last good copy', async () => {
  const { context, page, problems } = await open('size=768x1024&clock=manual');
  await advance(page, 10);
  assert.equal((await state(page)).coins, 300, 'the first launch gives 300 coins');
  assert.match(await savedText(page), /^b isFirstTimes 1$/m);

  // As a later session would have left it: fewer coins.
  await writeSaved(page, 'lumora-store 1\nb isFirstTimes 1\ni launchtimes 0\ni money 120\nend 3\n');
  await page.reload();
  await page.waitForFunction(() => window.lumora && window.lumora.started);
  await advance(page, 10);
  let s = await state(page);
  assert.equal(s.coins, 120, 'the coins are read back from the browser');
  // The meter lives in memory only: every launch starts it afresh.
  assert.equal(s.affection, 0);

  const warnings = [];
  page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await writeSaved(page, 'lumora-store 1\ni money 12');  // cut short
  await page.reload();
  await page.waitForFunction(() => window.lumora && window.lumora.started);
  await advance(page, 10);
  s = await state(page);
  assert.ok(warnings.some((w) => /damaged/.test(w)), `a warning names the damage: ${warnings.join(' | ')}`);
  assert.equal(s.coins, 120, 'the values come from the last good copy');
  assert.equal(await page.evaluate(() => window.Module.FS.readFile('/saved/store.txt.damaged-1', { encoding: 'utf8' })),
               'lumora-store 1\ni money 12', 'the damaged file is kept beside the store');
  await context.close();
  assert.deepEqual(problems, []);
});

test('the canvas keeps the aspect, fills the page and uses the screen\'s pixels', async () => {
  const { context, page, problems } = await open('size=720x1280', { viewport: { width: 1000, height: 640 }, deviceScaleFactor: 2 });
  const box = () => page.evaluate(() => {
    const c = document.getElementById('canvas'), b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height, px: c.width, py: c.height };
  });
  const near = (got, want, what) => assert.ok(Math.abs(got - want) < 0.05, `${what}: ${got}, not ${want}`);
  let b = await box();
  near(b.height, 640, 'height');
  near(b.width, 360, 'width');
  near(b.left, 320, 'left');
  assert.deepEqual([b.px, b.py], [720, 1280], 'two screen pixels a CSS pixel');
  await page.setViewportSize({ width: 400, height: 1000 });  // a phone turned upright
  await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().width === 400);
  b = await box();
  near(b.height, 400 * 1280 / 720, 'height');
  near(b.top, (1000 - 400 * 1280 / 720) / 2, 'top');
  assert.equal(b.px, 800);
  await context.close();
  assert.deepEqual(problems, []);
});

test('hiding the page pauses the music, showing it resumes', async () => {
  const { context, page, problems } = await open('size=768x1024&clock=manual');
  await advance(page, 10);
  const music = () => page.evaluate(() => {
    const m = window.Module.lumoraAudio && window.Module.lumoraAudio.music;
    return m ? { paused: m.paused, stopped: m.stopped } : null;
  });
  assert.deepEqual(await music(), { paused: false, stopped: false }, 'the title music plays');
  const visibility = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await visibility(true);
  assert.equal((await music()).paused, true);
  await visibility(false);
  assert.equal((await music()).paused, false);
  await context.close();
  assert.deepEqual(problems, []);
});

test('frame time in the page (benchmark, printed)', async () => {
  const { context, page, problems } = await open('size=720x1280&clock=manual');
  for (const scene of ['familytree', 'spa']) {
    const ms = await page.evaluate((scene) => window.lumora.bench(scene, 600), scene);
    assert.ok(ms > 0, `the ${scene} scene was set up`);
    console.log(`web frame ${scene}: median ${ms.toFixed(2)} ms (update + draw + canvas upload, 720x1280)`);
  }
  await context.close();
  assert.deepEqual(problems, []);
});
