// The browser build, end to end, in Debian's chromium (headless, WebGL2 on
// SwiftShader) driven by playwright-core, as a phone: 390 x 844 CSS pixels at
// a device pixel ratio of 2, with touch.
//
//   node tests/web/e2e.mjs BUILD_DIR [drive|cash|follow|replay|measure] [--seconds S] [--shot FILE]
//                          [--native GAME]
//
//   drive    (default) first frame, a joystick drag moves the truck the drag's
//            way, a hidden page pauses, a screenshot that is not blank, no
//            console errors
//   cash     earn cash in the park by touch (a catch, a delivery, its coins),
//            reload, the cash is still there; exits 77 (skipped) when
//            content/levels/park.json does not exist
//   menu     tap through the park's menu: targets of 44 CSS px or more, the park standing under it, a switch
//            and a look kept after a reload
//   follow   the bot plays the park (?autoplay=1) of a returning player (tours
//            seen) for 60 s of game time and the truck stays inside the canvas all along
//   replay   play a returning player's park by touch for 20 s of game time, open the menu (the park
//            stands under it) and flip a switch, save the replay from
//            the page's button and replay it with the native game (--native
//            GAME) with --verify; exits 77 (skipped) without that game, except in CI.
//   measure  frames per second in the park over S seconds (default 5); prints one line
//
// Chromium comes from $PADDOCK_CHROMIUM or the PATH (chromium, chromium-browser).
// Waits have generous limits only to end a hung run; nothing asserts on time.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { makeServer } from '../../tools/web_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const SKIP = 77;
const HANG_MS = 180_000;

class Failure extends Error {}
function fail(why) {
  throw new Failure(why);
}
const describe = (e) => (e instanceof Failure ? e.message : e && e.stack ? e.stack : String(e));

function findChromium() {
  const set = process.env.PADDOCK_CHROMIUM;
  if (set) {
    if (!fs.existsSync(set)) fail(`PADDOCK_CHROMIUM=${set} does not exist`);
    return set;
  }
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  fail('no chromium on the PATH (install Debian\'s chromium, or set PADDOCK_CHROMIUM)');
}

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch {
    fail('playwright-core is not installed: run `npm ci` in the repository (./paddock test does)');
  }
}

// The PNG's pixels are not all one colour (decodes 8-bit RGB/RGBA, non-interlaced).
function pngColours(buf) {
  let pos = 8, width = 0, height = 0, colourType = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      colourType = data[9];
      if (data[8] !== 8 || data[12] !== 0 || (colourType !== 2 && colourType !== 6))
        fail('screenshot PNG in an unexpected format');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const bpp = colourType === 6 ? 4 : 3, stride = width * bpp;
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; x += 3) colours.add(cur.readUIntBE(x * bpp, 3));
    cur.copy(prev);
  }
  return { width, height, colours: colours.size };
}

// The stick a player would hold in the park, from the state hook's world:
// empty, over any coins lying about, else to the dinosaur lassoing the truck,
// else to the nearest roaming one whose pen has room, waiting beside it for
// the catch; loaded, to the pen of what it carries, turning away from another
// dinosaur that starts lassoing it. Fields are 12 x 12 with a gap in the middle
// of the south fence, which the route goes through. Stick up is world +z.
function parkStick(s) {
  const at = [s.truck.position[0], s.truck.position[2]];
  const w = s.world;
  const steer = (t, arrive) => {
    const dx = t[0] - at[0], dz = t[1] - at[1], len = Math.hypot(dx, dz);
    if (len < arrive) return [0, 0];
    const k = Math.min(1, Math.max(0.3, len / 3)) / len;
    return [dx * k, dz * k];
  };
  const inside = (p, f) => Math.abs(p[0] - f[0]) < 6 && Math.abs(p[1] - f[1]) < 6;
  const route = (t) => {
    for (const f of w.fields) {
      const isIn = inside(at, f), wantIn = inside(t, f);
      if (isIn === wantIn) continue;
      const gapZ = f[1] - 6, lined = Math.abs(at[0] - f[0]) < 1.2;
      if (wantIn) return lined ? [f[0], gapZ + 2.5] : [f[0], gapZ - 2];
      return lined ? [f[0], gapZ - 2.5] : [f[0], gapZ + 2];
    }
    return t;
  };
  const dist = (p) => Math.hypot(p[0] - at[0], p[1] - at[1]);
  const nearest = (list) => list.reduce((best, p) => (!best || dist(p.at || p) < dist(best.at || best) ? p : best), null);
  const holder = w.dinos.find((d) => d.lassoing);
  if (s.truck.load === 0) {
    const coin = nearest(w.coins);
    if (coin) return steer(route(coin), 0.2);
    const room = new Set(w.pens.filter((p) => p.room).map((p) => p.kind));
    const dino = holder || nearest(w.dinos.filter((d) => room.has(d.kind)));
    if (!dino) return [0, 0];
    const via = route(dino.at);
    return steer(via, via === dino.at ? 1.5 : 0.5);
  }
  if (holder) {
    const dx = at[0] - holder.at[0], dz = at[1] - holder.at[1], len = Math.hypot(dx, dz);
    return len > 1e-4 ? [dx / len, dz / len] : [0, -1];
  }
  const pen = w.pens.find((p) => s.truck.carried[p.kind] > 0);
  return pen ? steer(route(pen.at), 0.4) : [0, 0];
}

async function main() {
  const args = process.argv.slice(2);
  const buildDir = args[0];
  if (!buildDir) fail('usage: node tests/web/e2e.mjs BUILD_DIR [drive|cash|menu|follow|measure] [--seconds S] [--shot FILE]');
  const mode = args[1] && !args[1].startsWith('--') ? args[1] : 'drive';
  const opt = (name, dflt) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : dflt;
  };
  const nativeGame = opt('--native', null);
  if (mode === 'replay' && !(nativeGame && fs.existsSync(nativeGame))) {
    const why = `the native game ${nativeGame} is not built (./paddock test builds it)`;
    if (process.env.CI) fail(why);
    console.log(`e2e: SKIPPED: ${why}`);
    process.exit(SKIP);
  }
  if ((mode === 'cash' || mode === 'menu' || mode === 'follow' || mode === 'replay') && !fs.existsSync(path.join(repo, 'content/levels/park.json'))) {
    console.log('e2e: SKIPPED (pending): cash by touch and its reload need content/levels/park.json, not there yet');
    process.exit(SKIP);
  }
  if (!fs.existsSync(path.join(buildDir, 'index.html'))) fail(`no ${buildDir}/index.html: build the wasm preset`);

  const server = makeServer(buildDir);
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const { chromium } = await loadPlaywright();
  const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'paddock-e2e-'));
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !isRoot,  // playwright adds --no-sandbox exactly when this is false
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
    env: { ...process.env, HOME: profile },
    timeout: HANG_MS,
  });
  const errors = [];
  let exitCode = 0;
  try {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
    });
    if (mode === 'follow' || mode === 'replay' || mode === 'cash') {
      // A returning player's park: the tours seen and the tutorial done, so no tour takes the camera or
      // holds the truck.
      await context.addInitScript(() => {
        for (const k of ['intialtut1', 'intialtut2', 'intialtut3', 'ReceptionShown', 'tutorialDone'])
          localStorage.setItem(`paddock:${k}`, 'i:1');
      });
    }
    const page = await context.newPage();
    page.setDefaultTimeout(HANG_MS);
    page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
    page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
    const state = () => page.evaluate(() => Module.paddockState());
    // drive plays the small test level; cash and measure the park (the start-up scene loads it).
    const url = mode === 'drive' ? `${base}?level=content/levels/test_drive.json`
      : mode === 'follow' ? `${base}?autoplay=1` : base;
    const open = async () => {
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(() => {
        const s = window.Module && Module.paddockState && Module.paddockState();
        return s && s.drawn >= 1 && s.frames >= 1 && s.truck !== null;  // the level is in (not the start-up scene)
      }, null, { polling: 100 });
    };
    await open();
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
    });
    // Holds a drag from (x, y) by (dx, dy) CSS pixels until the truck has gone
    // `dist` world units, and returns where it was and where it got to.
    const drag = async (x, y, dx, dy, dist) => {
      const before = (await state()).truck;
      if (!before) fail('no truck in the level');
      await touch('touchStart', x, y);
      for (let i = 1; i <= 5; i++) await touch('touchMove', x + (dx * i) / 5, y + (dy * i) / 5);
      const held = await state();
      if (!held.truck.stickHeld) fail(`the joystick did not take the touch at (${x}, ${y})`);
      await page.waitForFunction(([x0, z0, d]) => {
        const p = Module.paddockState().truck.position;
        return Math.hypot(p[0] - x0, p[2] - z0) >= d;
      }, [before.position[0], before.position[2], dist], { polling: 50 });
      await touch('touchEnd', x + dx, y + dy);
      const after = (await state()).truck;
      return { from: before.position, to: after.position, stick: held.truck.stick };
    };

    // Taps a menu target by its name, checking it is big enough for a thumb.
    const tap = async (name) => {
      const st = await state();
      const t = st.menu.targets.find((x) => x.name === name);
      if (!t) fail(`no "${name}" on screen (there: ${st.menu.targets.map((x) => x.name).join(', ')})`);
      const [x, y, w, h] = t.rect;
      if (w < 44 || h < 44) fail(`"${name}" is ${w.toFixed(0)}x${h.toFixed(0)} CSS pixels, under 44`);
      await touch('touchStart', x + w / 2, y + h / 2);
      await touch('touchEnd', x + w / 2, y + h / 2);
      await page.waitForFunction((d) => Module.paddockState().displayFrames > d + 1, st.displayFrames, { polling: 'raf' });
      return state();
    };
    // The park stands while the menu shows: frames go by, game time does not.
    const standsUnderTheMenu = async (where) => {
      const st = await state();
      await page.waitForFunction((f) => Module.paddockState().frames > f + 20, st.frames, { polling: 'raf' });
      const later = await state();
      if (later.time !== st.time) fail(`${where}: the park ran under the menu (${st.time} s to ${later.time} s)`);
      return later;
    };

    if (mode === 'drive') {
      const s0 = await state();
      if (s0.canvas[0] !== 780 || s0.canvas[1] !== 1688)
        fail(`canvas is ${s0.canvas.join('x')} pixels, not 780x1688 (390x844 at a pixel ratio of 2)`);
      // Screen up is the level's +z (the camera looks north), screen right +x.
      const up = await drag(195, 600, 0, -100, 2);
      const dzUp = up.to[2] - up.from[2], dxUp = up.to[0] - up.from[0];
      console.log(`e2e: drag up: stick (${up.stick.map((v) => v.toFixed(2))}), truck moved dx=${dxUp.toFixed(2)} dz=${dzUp.toFixed(2)}`);
      if (!(up.stick[1] > 0.5)) fail(`drag up gave the stick ${up.stick}`);
      if (!(dzUp > 1.5 && Math.abs(dxUp) < dzUp)) fail('the truck did not go up the screen (north)');
      await page.waitForFunction(() => Math.hypot(...Module.paddockState().truck.stick) === 0, null, { polling: 50 });
      const right = await drag(195, 600, 100, 0, 2);
      const dxRight = right.to[0] - right.from[0];
      console.log(`e2e: drag right: stick (${right.stick.map((v) => v.toFixed(2))}), truck moved dx=${dxRight.toFixed(2)} dz=${(right.to[2] - right.from[2]).toFixed(2)}`);
      if (!(right.stick[0] > 0.5)) fail(`drag right gave the stick ${right.stick}`);
      if (!(dxRight > 0.5)) fail('the truck did not turn towards the right of the screen (east)');

      // A hidden page runs no game frames; back in view it goes on without
      // making up the time it was away (at most 4 game frames a display frame).
      const setHidden = (on) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      }, on);
      await setHidden(true);
      const h0 = await state();
      if (!h0.hidden) fail('the page did not notice it was hidden');
      await page.waitForFunction((d) => Module.paddockState().displayFrames >= d + 10, h0.displayFrames, { polling: 50 });
      const h1 = await state();
      if (h1.frames !== h0.frames) fail(`${h1.frames - h0.frames} game frames ran while the page was hidden`);
      const pace = await page.evaluate(() => new Promise((done) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
        document.dispatchEvent(new Event('visibilitychange'));
        const seen = [];
        const step = () => {
          seen.push(Module.paddockState());
          if (seen.length < 12) requestAnimationFrame(step); else done(seen.map((s) => [s.displayFrames, s.frames]));
        };
        requestAnimationFrame(step);
      }));
      for (let i = 1; i < pace.length; i++) {
        const [d0, f0] = pace[i - 1], [d1, f1] = pace[i];
        if (d1 > d0 && f1 - f0 > 4 * (d1 - d0)) fail(`${f1 - f0} game frames in ${d1 - d0} display frames after the pause`);
      }
      if (!(pace[pace.length - 1][1] > h1.frames)) fail('the game did not go on after the page came back');
      console.log(`e2e: hidden: no game frames over ${h1.displayFrames - h0.displayFrames} display frames; back: ${pace[pace.length - 1][1] - h1.frames} game frames in ${pace[pace.length - 1][0] - h1.displayFrames}`);

      const png = await page.screenshot({ type: 'png' });
      const shot = opt('--shot', null);
      if (shot) fs.writeFileSync(shot, png);
      const px = pngColours(png);
      console.log(`e2e: screenshot ${px.width}x${px.height}, ${px.colours} colours sampled`);
      if (px.colours < 8) fail('the screenshot is blank');
      const s1 = await state();
      console.log(`e2e: ${s1.frames} game frames, ${s1.drawn} drawn, ${s1.drawCalls} draw calls in the last`);

      // Settings: haptics on by default and written on the first visit; the
      // player's "off" is read back after a reload.
      if (!s1.haptics.on) fail('haptics are off by default');
      const saved = await page.evaluate(() => localStorage.getItem('paddock-settings'));
      if (saved !== '{"haptics":true,"sound":true,"music":true}') fail(`settings item after the first visit: ${saved}`);
      await page.evaluate(() => localStorage.setItem('paddock-settings', '{"haptics":false}'));
      await open();
      if ((await state()).haptics.on) fail('haptics switched off in the settings came back on after a reload');
      console.log('e2e: settings: haptics on by default, off survives a reload');

      // The attract mode: with ?autoplay=1 the bot drives until the first touch.
      await page.goto(`${url}&autoplay=1`, { waitUntil: 'load' });
      await page.waitForFunction(() => {
        const s = window.Module && Module.paddockState && Module.paddockState();
        return s && s.truck && s.autoplay && s.time > 1;
      }, null, { polling: 100 });
      const a0 = (await state()).truck.position;
      await page.waitForFunction(([x0, z0]) => {
        const p = Module.paddockState().truck.position;
        return Math.hypot(p[0] - x0, p[2] - z0) >= 1;
      }, [a0[0], a0[2]], { polling: 50 });
      await touch('touchStart', 195, 600);
      await touch('touchEnd', 195, 600);
      await page.waitForFunction(() => !Module.paddockState().autoplay, null, { polling: 50 });
      await page.waitForFunction(() => Math.hypot(...Module.paddockState().truck.stick) === 0, null, { polling: 50 });
      console.log('e2e: attract mode: the bot drove the truck without a touch and let go at the first one');
    } else if (mode === 'cash') {
      // Play the park by touch, as a player would: drive to a dinosaur and wait
      // for the lasso, take it to its pen, drive over the coins it pays.
      const s0 = await state();
      if (s0.scene !== 'content/levels/park.json') fail(`the page opened ${s0.scene}, not the park`);
      if (s0.cash !== 0) fail(`a fresh browser starts with ${s0.cash} cash`);
      const C = [195, 640];  // where the thumb lands, in the joystick's lower two thirds
      await touch('touchStart', C[0], C[1]);
      await touch('touchMove', C[0], C[1] - 10);
      await page.waitForFunction(() => Module.paddockState().truck.stickHeld, null, { polling: 20 });
      const m = Math.hypot(...(await state()).truck.stick);
      if (!(m > 0.01 && m < 1)) fail(`a 10 px drag gave a stick of ${m}`);
      const full = 10 / m;  // CSS pixels for full deflection
      await touch('touchEnd', C[0], C[1] - 10);
      let down = false, caught = null, delivered = false, peakLoad = 0, s = await state();
      const budget = s.time + 240;  // game seconds: a hung run ends, it is not a deadline
      // Done once a delivery's coins have paid and the truck is empty. Coins
      // still lying elsewhere (the delivery truck's, by the tyrant pen) are
      // not waited for: the truck stands still from here, so they stay where
      // they are and the balance read below is final.
      const finished = (st) => caught && delivered && st.cash >= 5 && st.truck.load === 0;
      while (!finished(s)) {
        if (s.time > budget) fail(`no catch, delivery and coins in 240 s of play (caught ${caught}, delivered ${delivered}, cash ${s.cash})`);
        if (s.truck.dead) fail('the truck died while playing for cash');
        if (s.truck.load > 0 && !caught) caught = Object.keys(s.truck.carried)[0];
        if (peakLoad > 0 && s.truck.load === 0) delivered = true;
        peakLoad = Math.max(peakLoad, s.truck.load);
        const [sx, sy] = parkStick(s);
        const len = Math.hypot(sx, sy);
        if (len === 0) {
          if (down) await touch('touchEnd', C[0], C[1]);
          down = false;
        } else {
          if (!down) await touch('touchStart', C[0], C[1]);
          down = true;
          await touch('touchMove', C[0] + sx * full, C[1] - sy * full);  // screen y is down, stick y up
        }
        await page.waitForFunction((f) => Module.paddockState().frames > f, s.frames, { polling: 'raf' });
        s = await state();
      }
      if (down) await touch('touchEnd', C[0], C[1]);
      // The game runs on between two evaluations, so a late coin can land between reading the cash and
      // reading localStorage: wait for the balance to settle, then read both in one evaluation.
      const snapshot = () => page.evaluate(() => {
        const st = Module.paddockState();
        return { st, item: localStorage.getItem('paddock:CurrentCoinCollected') };
      });
      let snap = await snapshot();
      for (let tries = 0; tries < 20; tries++) {
        await page.waitForFunction((f) => Module.paddockState().frames > f + 60, snap.st.frames, { polling: 'raf' });
        const next = await snapshot();
        const settled = next.st.cash === snap.st.cash;
        snap = next;
        if (settled) break;
      }
      s = snap.st;
      const earned = s.cash;
      console.log(`e2e: cash: caught a ${caught}, delivered it, collected ${earned} cash in ${(s.time - s0.time).toFixed(1)} s of play`);
      if (s.store.CurrentCoinCollected !== earned) fail(`the store holds ${s.store.CurrentCoinCollected}, the cash is ${earned}`);
      if (snap.item !== `i:${earned}`) fail(`localStorage holds ${snap.item}, the cash is ${earned}`);
      await open();
      const back = await state();
      if (back.cash !== earned) fail(`after a reload the cash is ${back.cash}, not ${earned}`);
      console.log(`e2e: cash: ${back.cash} after a reload`);
    } else if (mode === 'menu') {
      // The menu by touch on the phone: every target at least 44 CSS pixels,
      // a switch and a look that a reload keeps.
      const s0 = await state();
      if (s0.scene !== 'content/levels/park.json') fail(`the page opened ${s0.scene}, not the park`);
      const checkTargets = (st, where) => {
        for (const t of st.menu.targets)
          if (t.rect[2] < 44 || t.rect[3] < 44) fail(`${where}: "${t.name}" is ${t.rect[2]}x${t.rect[3]} CSS pixels`);
      };
      let st = await tap('MenuButton');
      if (!st.menu.open) fail('the menu button did not open the menu');
      checkTargets(st, 'gameplay screen');
      await standsUnderTheMenu('gameplay screen');
      st = await tap('Settings');
      checkTargets(st, 'settings screen');
      st = await tap('Sound');
      if (st.settings.sound !== false) fail(`the sound switch left sound ${st.settings.sound}`);
      const shot = opt('--shot', null);
      if (shot) fs.writeFileSync(shot, await page.screenshot({ type: 'png' }));
      const item = await page.evaluate(() => localStorage.getItem('paddock-settings'));
      if (item !== '{"haptics":true,"sound":false,"music":true}') fail(`settings item after the switch: ${item}`);
      await tap('Back');
      st = await tap('Looks');
      checkTargets(st, 'looks screen');
      st = await tap('Next');
      if (st.menu.character !== 1) fail(`the next look is ${st.menu.character}, not 1`);
      if (st.store.selectedCharacter !== 1) fail(`the store keeps look ${st.store.selectedCharacter}`);
      await tap('Back');
      st = await tap('Store');
      checkTargets(st, 'store screen');
      await tap('Back');
      st = await tap('Resume');
      if (st.menu.open) fail('Resume left the menu open');
      await page.waitForFunction((f) => Module.paddockState().frames > f + 10, st.frames, { polling: 'raf' });
      await open();
      const back = await state();
      if (back.settings.sound !== false || back.settings.haptics !== true || back.settings.music !== true)
        fail(`after a reload the settings are ${JSON.stringify(back.settings)}`);
      if (back.menu.character !== 1) fail(`after a reload the truck wears look ${back.menu.character}`);
      console.log('e2e: menu: every target 44 CSS px or more, sound off and the Ranger look kept after a reload');
    } else if (mode === 'follow') {
      // The camera follows the truck wherever the bot takes it.
      const s0 = await state();
      if (s0.scene !== 'content/levels/park.json') fail(`the page opened ${s0.scene}, not the park`);
      const [w, h] = [s0.canvas[0] / s0.pixelRatio, s0.canvas[1] / s0.pixelRatio];
      let s = s0, checked = 0, far = 0;
      while (s.time < s0.time + 60) {
        if (!s.autoplay) fail('the bot stopped driving');
        const [x, y] = s.truck.screen;
        if (!(x >= 0 && x <= w && y >= 0 && y <= h))
          fail(`at ${s.time.toFixed(1)} s the truck at (${s.truck.position[0].toFixed(1)}, ${s.truck.position[2].toFixed(1)}) shows at (${x.toFixed(0)}, ${y.toFixed(0)}), outside the ${w}x${h} canvas`);
        far = Math.max(far, Math.hypot(s.truck.position[0] - s0.truck.position[0], s.truck.position[2] - s0.truck.position[2]));
        ++checked;
        await page.waitForFunction((f) => Module.paddockState().frames > f, s.frames, { polling: 'raf' });
        s = await state();
      }
      if (!(far > 10)) fail(`the bot took the truck only ${far.toFixed(1)} units from its start`);
      console.log(`e2e: follow: the truck stayed inside the ${w}x${h} canvas over ${checked} checks in 60 s of play, up to ${far.toFixed(1)} units from its start`);
    } else if (mode === 'replay') {
      // Twenty seconds of play by touch, recorded in the page and replayed on the desktop.
      const s0 = await state();
      if (s0.scene !== 'content/levels/park.json') fail(`the page opened ${s0.scene}, not the park`);
      const C = [195, 640], full = 60;
      let down = false, s = s0, moves = 0;
      while (s.time < 20) {
        const [sx, sy] = parkStick(s);
        if (Math.hypot(sx, sy) === 0) {
          if (down) await touch('touchEnd', C[0], C[1]);
          down = false;
        } else {
          if (!down) await touch('touchStart', C[0], C[1]);
          down = true;
          await touch('touchMove', C[0] + sx * full, C[1] - sy * full);
          ++moves;
        }
        await page.waitForFunction((f) => Module.paddockState().frames > f, s.frames, { polling: 'raf' });
        s = await state();
      }
      if (down) await touch('touchEnd', C[0], C[1]);
      const went = Math.hypot(s.truck.position[0] - s0.truck.position[0], s.truck.position[2] - s0.truck.position[2]);
      if (!(went > 5)) fail(`the touches took the truck only ${went.toFixed(1)} units from its start`);
      // The menu opened, waited on, a switch flipped and closed: the recording keeps those touches at
      // their frames while the park stands, and the park goes on after Resume.
      let st = await tap('MenuButton');
      if (!st.menu.open) fail('the menu button did not open the menu');
      await standsUnderTheMenu('the menu over the recorded run');
      await tap('Settings');
      st = await tap('Sound');
      if (st.settings.sound !== false) fail(`the sound switch left sound ${st.settings.sound}`);
      await tap('Back');
      st = await tap('Resume');
      if (st.menu.open) fail('Resume left the menu open');
      await page.waitForFunction((t) => Module.paddockState().time > t + 1, st.time, { polling: 'raf' });
      const [download] = await Promise.all([page.waitForEvent('download'), page.tap('#save-replay')]);
      const file = path.join(profile, 'replay.json');
      await download.saveAs(file);
      const rec = JSON.parse(fs.readFileSync(file, 'utf8'));
      const count = (key) => rec.input.filter((e) => key in e).length;
      const presses = count('press'), drags = count('move');
      console.log(`e2e: replay: ${moves} touch moves, a recording of ${rec.frames} frames, ${rec.input.length} input entries (${presses} presses, ${drags} moves), ${rec.hashes.length} hashes`);
      if (!(rec.hashes.length >= 20)) fail(`the recording holds ${rec.hashes.length} hashes, not one a second for 20 s`);
      if (presses === 0 || drags === 0) fail('the recording holds none of the touches');
      if (count('stick') > 0) fail('the recording overrides the stick instead of keeping the touches');
      const r = spawnSync(nativeGame, ['sim', '--input', file, '--verify'], { cwd: repo, encoding: 'utf8' });
      if (r.status !== 0) fail(`the native replay with --verify exited ${r.status}: ${r.stderr.trim()}`);
      console.log('e2e: replay: the native game replays the browser\'s recording with the same hashes');
    } else if (mode === 'measure') {
      const seconds = Number(opt('--seconds', '5'));
      const a = await state();
      const t0 = await page.evaluate(() => performance.now());
      await page.waitForFunction(([t, s]) => performance.now() - t >= s * 1000, [t0, seconds], { polling: 100 });
      const b = await state();
      const t1 = await page.evaluate(() => performance.now());
      const secs = (t1 - t0) / 1000;
      console.log(`e2e: ${((b.drawn - a.drawn) / secs).toFixed(1)} display frames/s, ${((b.frames - a.frames) / secs).toFixed(1)} game frames/s over ${secs.toFixed(1)} s at ${b.canvas.join('x')} pixels, ${b.drawCalls} draw calls; per display frame ${b.updateMs.toFixed(2)} ms in the game, ${b.drawMs.toFixed(2)} ms issuing the draw`);
    } else {
      fail(`unknown mode ${mode}`);
    }
    if (errors.length) fail(`errors in the page:\n  ${errors.join('\n  ')}`);
    console.log(`e2e: ${mode}: passed`);
  } catch (e) {
    console.error(`e2e: FAILED: ${describe(e)}`);
    if (errors.length) console.error(`errors in the page:\n  ${errors.join('\n  ')}`);
    exitCode = 1;
  } finally {
    await browser.close().catch(() => {});
    server.close();
    server.closeAllConnections();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(exitCode);
}

main().catch((e) => {
  console.error(`e2e: FAILED: ${describe(e)}`);
  process.exit(1);
});
