#!/usr/bin/env node
// The browser page's goals, each against a baseline measured in the same run:
//   size   what the page loads, gzipped, against 300 KB and against the pictures
//          alone as they are stored (gzipped)
//   load   navigation to the title picture on the canvas, against a bare page
//          showing the same picture as an <img>; runs alternate
//   cpu    Chromium's renderer and GPU processes over a running game (a shot
//          every 2 s) against a page whose 60 ms timer writes one pixel; and on
//          the title screen, their wake-ups against a blank page
// usage: bench/web_page.js size|load|cpu|all [RUNS] [SECONDS]
//        (RUNS: load runs of each page, 20; SECONDS: each cpu stretch, 20)
// Needs build/ (morvane-replay, for the picture) and build-web/.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const root = path.resolve(__dirname, '..');
const webDir = path.join(root, 'build-web');
const pageDir = path.join(webDir, 'page');
const { chromium } = require(require.resolve('playwright-core', { paths: [root] }));
const { serve } = require(path.join(webDir, 'serve.js'));
const [mode = 'all', runsArg, secondsArg] = process.argv.slice(2);
const runs = Number(runsArg || 20), seconds = Number(secondsArg || 20);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-web-bench.'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

function size() {
  console.log('== size: what the page loads, gzip -9');
  let total = 0;
  for (const name of fs.readdirSync(pageDir)) {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    total += gz;
    console.log(`  ${name.padEnd(14)} ${kb(bytes.length).padStart(10)} raw  ${kb(gz).padStart(10)} gzipped`);
  }
  let pictures = 0;
  const picturesDir = path.join(root, 'assets', 'pictures');
  for (const name of fs.readdirSync(picturesDir))
    pictures += zlib.gzipSync(fs.readFileSync(path.join(picturesDir, name)), { level: 9 }).length;
  console.log(`  total ${kb(total)} gzipped; goal at most 300.0 KB: ${(total / 1024 / 300).toFixed(2)} of it`);
  console.log(`  baseline: the pictures alone as stored, gzipped: ${kb(pictures)} (ratio ${(total / pictures).toFixed(2)})`);
}

// The bare page: the same title picture as an image, timed to its decoding.
function barePage() {
  const dir = path.join(work, 'bare');
  fs.mkdirSync(dir, { recursive: true });
  execFileSync(path.join(root, 'build', 'morvane-replay'), {
    input: `frame ${path.join(dir, 'title.png')}\n`, env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' },
  });
  fs.writeFileSync(path.join(dir, 'index.html'), `<!DOCTYPE html><html><head><meta charset="utf-8">
<title>bare</title></head><body><img id="t" src="title.png" width="524" height="254">
<script>document.getElementById('t').decode().then(() => { window.shownAt = performance.now(); });</script>
</body></html>\n`);
  // Three baselines for the cpu figures: a 60 ms timer writing a pixel, a blank page.
  fs.writeFileSync(path.join(dir, 'pixel.html'), `<!DOCTYPE html><html><head><meta charset="utf-8">
<title>pixel</title></head><body><canvas id="c" width="524" height="254"></canvas><script>
const c = document.getElementById('c').getContext('2d'); const p = c.createImageData(1, 1); let n = 0;
setInterval(() => { p.data[0] = n++ & 255; p.data[3] = 255; c.putImageData(p, n % 524, 0); }, 60);
</script></body></html>\n`);
  fs.writeFileSync(path.join(dir, 'blank.html'), '<!DOCTYPE html><html><head><meta charset="utf-8"><title>blank</title></head><body></body></html>\n');
  return dir;
}

async function load(browser, ours, bare) {
  console.log(`== load: navigation start to the title picture, ${runs} runs each, alternating`);
  const times = { ours: [], bare: [] };
  for (let i = 0; i < runs; ++i)
    for (const which of i % 2 ? ['bare', 'ours'] : ['ours', 'bare']) {
      const context = await browser.newContext();
      const page = await context.newPage();
      if (which === 'ours')
        await page.addInitScript(() => {
          // The first whole picture put or drawn on the canvas: the browser's
          // decoding of the title (index.html) or the core's (page.js).
          const proto = CanvasRenderingContext2D.prototype;
          for (const name of ['putImageData', 'drawImage']) {
            const real = proto[name];
            proto[name] = function (...args) {
              if (window.shownAt === undefined && args.length === 3)
                window.shownAt = performance.now();
              return real.apply(this, args);
            };
          }
        });
      await page.goto(which === 'ours' ? ours.address : bare.address);
      await page.waitForFunction(() => window.shownAt !== undefined, null, { timeout: 30000 });
      times[which].push(await page.evaluate(() => window.shownAt));
      await context.close();
    }
  const o = median(times.ours), b = median(times.bare);
  console.log(`  page: median ${o.toFixed(1)} ms (min ${Math.min(...times.ours).toFixed(1)}, max ${Math.max(...times.ours).toFixed(1)})`);
  console.log(`  bare: median ${b.toFixed(1)} ms (min ${Math.min(...times.bare).toFixed(1)}, max ${Math.max(...times.bare).toFixed(1)})`);
  console.log(`  ratio ${(o / b).toFixed(2)}; goal at most 1.25`);
}

// The renderer and GPU processes under the browser `pid`: CPU ticks and context
// switches, summed over their threads.
function processes(pid) {
  const all = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d));
  const parent = new Map();
  for (const d of all) {
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      parent.set(Number(d), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const under = (p) => { for (let q = p; q > 1; q = parent.get(q)) if (q === pid) return true; return false; };
  return [...parent.keys()].filter((p) => {
    if (!under(p))
      return false;
    try {
      return /--type=(renderer|gpu-process)/.test(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8'));
    } catch { return false; }
  });
}
// The browser process launched with `marker` on its command line.
function browserPid(marker) {
  for (const d of fs.readdirSync('/proc').filter((e) => /^\d+$/.test(e)))
    try {
      const args = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8').split('\0');
      if (args.includes(marker) && !args.some((a) => a.startsWith('--type=')))
        return Number(d);
    } catch { /* gone */ }
  throw new Error('the browser process was not found');
}
function usage(pids) {
  let ticks = 0, switches = 0;
  for (const p of pids)
    for (const t of (() => { try { return fs.readdirSync(`/proc/${p}/task`); } catch { return []; } })()) {
      try {
        const stat = fs.readFileSync(`/proc/${p}/task/${t}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        ticks += Number(f[11]) + Number(f[12]);
        const status = fs.readFileSync(`/proc/${p}/task/${t}/status`, 'utf8');
        switches += Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]) +
                    Number(/nonvoluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]);
      } catch { /* gone */ }
    }
  return { ticks, switches };
}

async function stretch(url, play) {
  // A browser of its own, so that its processes are the page's.
  const marker = `--morvane-bench=${process.pid}-${Date.now()}`;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: [marker] });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    if (play)
      await play.setUp(page);
    // Past the page's start: the compiler's later tiers, the first collections.
    await page.waitForTimeout(5000);
    const pids = processes(browserPid(marker));
    const before = usage(pids);
    const started = Date.now();
    const end = started + seconds * 1000;
    while (Date.now() < end) {
      if (play)
        await play.each(page);
      await page.waitForTimeout(Math.min(2000, end - Date.now()));
    }
    const after = usage(pids);
    const elapsed = (Date.now() - started) / 1000;
    // Ticks of 1/100 s (USER_HZ).
    return { cpu: (after.ticks - before.ticks) / 100 / elapsed * 100,
             wakeups: (after.switches - before.switches) / elapsed };
  } finally {
    await browser.close();
  }
}

async function cpu(ours, bare) {
  console.log(`== cpu: renderer and GPU processes, ${seconds} s a stretch, each page twice, alternating`);
  const game = {
    async setUp(page) {
      await page.waitForFunction(() => window.morvaneState === 'running');
      await page.click('#start');
    },
    async each(page) { await page.keyboard.press('Space'); },
  };
  const sums = { game: [], pixel: [], title: [], blank: [] };
  for (let round = 0; round < 2; ++round) {
    sums.game.push(await stretch(ours.address, game));
    sums.pixel.push(await stretch(`${bare.address}pixel.html`));
    sums.title.push(await stretch(ours.address));
    sums.blank.push(await stretch(`${bare.address}blank.html`));
  }
  const mean = (xs, k) => xs.reduce((s, x) => s + x[k], 0) / xs.length;
  for (const [name, xs] of Object.entries(sums))
    console.log(`  ${name.padEnd(6)} CPU ${mean(xs, 'cpu').toFixed(2)} % of a core, ${mean(xs, 'wakeups').toFixed(1)} context switches a second`);
  console.log(`  running game / one-pixel timer: CPU ratio ${(mean(sums.game, 'cpu') / mean(sums.pixel, 'cpu')).toFixed(2)}; goal at most 1.25`);
  console.log(`  title screen / blank page: wake-ups ratio ${(mean(sums.title, 'wakeups') / mean(sums.blank, 'wakeups')).toFixed(2)}; goal at most 1`);
}

(async () => {
  if (mode === 'size' || mode === 'all')
    size();
  if (mode === 'size')
    return;
  const bareDir = barePage();
  const ours = await serve(pageDir), bare = await serve(bareDir);
  try {
    if (mode === 'load' || mode === 'all') {
      const browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
      try {
        await load(browser, ours, bare);
      } finally {
        await browser.close();
      }
    }
    if (mode === 'cpu' || mode === 'all')
      await cpu(ours, bare);
  } finally {
    await ours.close();
    await bare.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
})();
