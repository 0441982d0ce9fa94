// The web build in headless Chromium: the page starts, the level preview's
// play button starts level 1 (a one-block map put in through the page's test
// hook), a straight shot wins it, the win window shows, and a reload keeps
// the progress (the level selection opens, level 2 unlocked). Screenshots of
// each step go to the output folder; the frame work is measured while playing.
// The page runs with a fixed seed, every frame 1/60 s of game time, and is
// held at the frame each step names, so every picture is the same on every run.
//   node page_test.js WEB_DIR OUT_DIR
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [webDir, outDir] = process.argv.slice(2);
if (!webDir || !outDir) {
  console.error('usage: node page_test.js WEB_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const chromium = process.env.BV_CHROMIUM || '/usr/bin/chromium';

// One block (type 2, life 1, doubled by its type) above the launch column.
function oneBlockMap() {
  const rows = 12, types = new Array(rows * 11).fill(0), lives = new Array(rows * 11).fill(0);
  types[6 * 11 + 5] = 2;
  lives[6 * 11 + 5] = 1;
  return '[map]=type=' + types.join(',') + ',=life=' + lives.join(',') + ',';
}

const mime = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(path.resolve(dir)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': mime[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let passed = 0, failed = 0;
function check(ok, what, detail) {
  if (ok) {
    passed++;
    console.log('ok - ' + what);
  } else {
    failed++;
    console.log('FAIL - ' + what + (detail !== undefined ? ': ' + JSON.stringify(detail) : ''));
  }
  return ok;
}

async function main() {
  const server = await serve(path.resolve(webDir));
  const url = 'http://127.0.0.1:' + server.address().port + '/index.html';
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bv-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    // Software WebGL: no GPU on a build machine.
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--mute-audio',
           '--autoplay-policy=no-user-gesture-required'],
  });
  const errors = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.evaluateOnNewDocument((map) => {
      window.bvBeforeStart = (Module) => {
        Module.ccall('bv_test_set_map', 'number', ['number', 'string'], [1, map]);
        Module._bv_test_seed(7);
        Module.bvPage.fixedStep = true;
        Module.bvPage.holdAt = 0;
      };
    }, oneBlockMap());

    const state = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._bv_test_state())));
    const frame = () => page.evaluate(() => (window.Module && Module.bvPage ? Module.bvPage.frame : -1));
    // Lets exactly n more frames run, then holds the page on the last one.
    const frames = async (n) => {
      const target = (await frame()) + n;
      await page.evaluate((t) => { Module.bvPage.holdAt = t; }, target);
      await page.waitForFunction((t) => Module.bvPage.frame >= t, { timeout: 120000, polling: 'raf' }, target);
    };
    // Runs the page ten frames at a time until test() holds (checked at the
    // same frames on every run), for at most `limit` frames.
    const framesUntil = async (what, test, limit) => {
      for (let n = 0; n < limit; n += 10) {
        if (await page.evaluate(test)) return true;
        await frames(10);
      }
      return check(false, what, await state());
    };
    const toClient = (p) => page.evaluate((x, y) => Module.bvPage.screenToClient(x, y, 1080, 1920), p[0], p[1]);
    const shot = async (name) => {
      const file = path.join(outDir, name);
      await page.screenshot({ path: file });
      console.log('screenshot: ' + file);
    };

    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.bvPage && Module.bvPage.frame >= 0, { timeout: 120000 });
    await frames(90);
    let s = await state();
    // A text's texture is as wide as the text: the first run at a size once
    // got the regular face's width and a bold run lost its last letters.
    const widths = await page.evaluate(() => {
      const size = Module._malloc(8), out = [];
      // Sizes the game does not use, so each is the first run at its size.
      for (const [px, bold] of [[97, true], [97, false], [101, false], [101, true]]) {
        Module.bvPage.textTexture('Brick Volley', px, bold, 0, 'en', size);
        out.push([px, bold, Module.HEAP32[size >> 2], Math.ceil(Module.bvPage.measure('Brick Volley', px, bold))]);
      }
      Module._free(size);
      return out;
    });
    check(widths.every(([, , texture, text]) => texture === text), 'text textures are as wide as their text', widths);
    check(s.level === 1 && s.windows.includes('MapPreviewWindow') && !s.isGameStart, 'a first run opens level 1 preview', s);
    await shot('web-map-preview.png');

    const play = await page.evaluate(() => JSON.parse(Module.UTF8ToString(
        Module.ccall('bv_test_widget', 'number', ['string', 'string'], ['MapPreviewWindow', 'playBtn']))));
    if (check(Array.isArray(play), 'the preview has a play button', play)) {
      const p = await toClient(play);
      await page.mouse.click(p.x, p.y);
    }
    await frames(60);
    s = await state();
    check(s.isGameStart && !s.windows.includes('MapPreviewWindow'), 'its play button starts the level', s);
    // The play button's sounds went to WebAudio, and the browser decoded them.
    const audio = await page.evaluate(async () => {
      const a = Module.bvAudio;
      if (!a) return null;
      const decoded = await Promise.all(Object.values(a.buffers).map((p) => p.then((b) => b.duration > 0, () => false)));
      return { clips: Object.keys(a.buffers), decoded: decoded.filter(Boolean).length };
    });
    check(audio && audio.clips.length > 0 && audio.decoded === audio.clips.length, 'the sounds play through WebAudio', audio);

    // The page losing focus is the app going to the background, and back.
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await frames(3);
    const away = (await state()).focused;
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await frames(3);
    check(away === false && (await state()).focused === true, 'focus lost and regained reaches the app', away);

    // Aim straight up from just above the launch point, hold it for a shot, release.
    const launch = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._bv_test_launch(0.5))));
    const far = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._bv_test_launch(6))));
    if (check(launch && far, 'the launch point is known', launch)) {
      const a = await toClient(launch.above), b = await toClient(far.above);
      await page.evaluate(() => Module.UTF8ToString(Module._bv_test_frame_stats()));  // start counting here
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      for (let i = 1; i <= 10; i++) await page.mouse.move(a.x + (b.x - a.x) * i / 10, a.y + (b.y - a.y) * i / 10);
      await frames(30);
      await shot('web-play.png');
      await page.mouse.up();
    }
    if (await framesUntil('the shot wins the level',
                          () => JSON.parse(Module.UTF8ToString(Module._bv_test_state())).windows.includes('GameWinWindow'), 3600)) {
      const stats = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._bv_test_frame_stats())));
      console.log('frame work while playing (software WebGL): ' + JSON.stringify(stats));
      await frames(90);
      s = await state();
      check(s.isGameWin && s.maxLevel === 2, 'the win window shows and level 2 is unlocked', s);
      await shot('web-win.png');
    }

    await page.reload();
    await page.waitForFunction(() => window.Module && Module.bvPage && Module.bvPage.frame >= 0, { timeout: 120000 });
    await frames(90);
    s = await state();
    check(s.maxLevel === 2 && s.windows.includes('ChoseLevelWindow'), 'a reload keeps the progress: the level selection opens', s);
    await shot('web-level-selection.png');
    check(errors.length === 0, 'no errors in the page', errors);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  console.log(passed + ' passed, ' + (failed + 1) + ' failed');
  process.exit(1);
});
