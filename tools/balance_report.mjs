// The balance report: reads one trace per bot run (paddock-game sim --trace),
// writes runs.jsonl (every run's raw series) and report.html (one page, inline
// SVG, nothing fetched).
//
//   node tools/balance_report.mjs --traces DIR --out DIR [--level NAME] [--build TEXT]
//
// A trace file is named after its seed: 7.jsonl.
import fs from 'node:fs';
import path from 'node:path';

export function readRuns(dir) {
    return fs.readdirSync(dir).filter((f) => /^\d+\.jsonl$/.test(f))
        .map((f) => ({
            seed: Number(f.replace('.jsonl', '')),
            series: fs.readFileSync(path.join(dir, f), 'utf8').split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l)),
        }))
        .sort((a, b) => a.seed - b.seed);
}

// The q-quantile (0..1) of numbers, interpolated between neighbours.
export function quantile(values, q) {
    if (!values.length) return null;
    const s = [...values].sort((a, b) => a - b);
    const i = (s.length - 1) * q, lo = Math.floor(i), hi = Math.ceil(i);
    return s[lo] + (s[hi] - s[lo]) * (i - lo);
}

const sum = (o) => Object.values(o ?? {}).reduce((a, b) => a + b, 0);

// What a run's minutes come to: cash at each minute's end, earnings per source,
// the purchases (pad, step reached, second) and the idle minutes.
export function summarise(run) {
    const minutes = Math.floor((run.series.at(-1)?.t ?? 0) / 60);
    const cash = [], earned = [], idle = [];
    const purchases = [];
    let last = {};
    let prevEarned = {};
    for (let m = 0; m < minutes; m++) {
        const lines = run.series.filter((l) => l.t > m * 60 && l.t <= (m + 1) * 60);
        const end = lines.at(-1) ?? {};
        cash.push(end.cash ?? 0);
        const e = {};
        for (const [k, v] of Object.entries(end.earned ?? {})) e[k] = v - (prevEarned[k] ?? 0);
        prevEarned = end.earned ?? {};
        earned.push(e);
        // Idle: at no second of the minute was any pad's remaining price within reach.
        const affordable = lines.some((l) => Object.values(l.pads ?? {}).some((p) => p.remaining > 0 && p.remaining <= (l.cash ?? 0)));
        idle.push(!affordable);
    }
    for (const l of run.series) {
        for (const [pad, p] of Object.entries(l.pads ?? {})) {
            const before = last[pad] ?? p.level;
            for (let step = before + 1; step <= p.level; step++) purchases.push({ pad, step, t: l.t });
            last[pad] = p.level;
        }
    }
    return { seed: run.seed, minutes, cash, earned, idle, purchases, idleMinutes: idle.filter(Boolean).length };
}

const esc = (s) => String(s).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const W = 640, H = 260, PAD = 40;
const COLOURS = ['#2a9d8f', '#e9c46a', '#f4a261', '#e76f51', '#264653', '#8ab17d'];

// A chart's frame; `h` is its height (a timeline grows with its rows).
function frame(title, xMax, yMax, body, xLabel, h = H) {
    const x = (v) => PAD + (v / (xMax || 1)) * (W - 2 * PAD);
    const ticks = [0, 0.25, 0.5, 0.75, 1].map((f) => `<text x="${x(f * xMax)}" y="${h - 22}" font-size="10" text-anchor="middle">${Math.round(f * xMax)}</text>`
        + (yMax ? `<text x="${PAD - 4}" y="${h - PAD - f * (h - 2 * PAD) + 3}" font-size="10" text-anchor="end">${Math.round(f * yMax)}</text>` : '')).join('');
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${h}" viewBox="0 0 ${W} ${h}">`
        + `<title>${esc(title)}</title><rect width="${W}" height="${h}" fill="#fff"/>`
        + `<line x1="${PAD}" y1="${h - PAD}" x2="${W - PAD}" y2="${h - PAD}" stroke="#999"/><line x1="${PAD}" y1="${PAD}" x2="${PAD}" y2="${h - PAD}" stroke="#999"/>`
        + `<text x="${PAD}" y="20" font-size="13" font-weight="bold">${esc(title)}</text>`
        + `<text x="${W / 2}" y="${h - 6}" font-size="10" text-anchor="middle">${esc(xLabel)}</text>${ticks}${body}</svg>`;
}
const scaler = (xMax, yMax) => ({
    x: (v) => (PAD + (v / (xMax || 1)) * (W - 2 * PAD)).toFixed(1),
    y: (v) => (H - PAD - (v / (yMax || 1)) * (H - 2 * PAD)).toFixed(1),
});

export function cashChart(figures) {
    const n = figures.cash.length, yMax = Math.max(1, ...figures.cash.map((c) => c.p90));
    const { x, y } = scaler(n, yMax);
    const upper = figures.cash.map((c, i) => `${x(i + 1)},${y(c.p90)}`), lower = figures.cash.map((c, i) => `${x(i + 1)},${y(c.p10)}`).reverse();
    const band = n ? `<polygon class="band" points="${[...upper, ...lower].join(' ')}" fill="#2a9d8f" fill-opacity="0.25"/>` : '';
    const median = `<polyline class="median" points="${figures.cash.map((c, i) => `${x(i + 1)},${y(c.median)}`).join(' ')}" fill="none" stroke="#264653" stroke-width="2"/>`;
    return frame('Cash over time: median and 10-90 % band', n, yMax, band + median, 'minute');
}

export function purchaseChart(figures) {
    const rows = figures.purchases, xMax = figures.minutes * 60 || 1;
    const h = Math.max(H, PAD * 2 + rows.length * 18);
    const { x } = scaler(xMax, 1);
    const body = rows.map((r, i) => {
        const yy = PAD + i * 18 + 9;
        return `<text x="${PAD + 2}" y="${yy - 5}" font-size="9">${esc(r.pad)} ${r.step}</text>`
            + `<line x1="${x(r.min)}" y1="${yy}" x2="${x(r.max)}" y2="${yy}" stroke="#e76f51" stroke-width="3"/>`
            + `<circle cx="${x(r.median)}" cy="${yy}" r="4" fill="#264653"/>`;
    }).join('') || `<text x="${W / 2}" y="${H / 2}" font-size="12" text-anchor="middle">no purchase in any run</text>`;
    return frame('Purchases: median and range over seeds', xMax, 0, body, 'second', h);
}

function earningsChart(figures) {
    const n = figures.earned.length, sources = figures.sources;
    const totals = figures.earned.map((e) => sum(e)), yMax = Math.max(1, ...totals);
    const { x, y } = scaler(n, yMax);
    let base = figures.earned.map(() => 0), body = '';
    sources.forEach((s, k) => {
        const top = figures.earned.map((e, i) => base[i] + (e[s] ?? 0));
        const pts = [...top.map((v, i) => `${x(i + 1)},${y(v)}`), ...base.map((v, i) => `${x(i + 1)},${y(v)}`).reverse()];
        body += `<polygon class="source" points="${pts.join(' ')}" fill="${COLOURS[k % COLOURS.length]}" fill-opacity="0.8"><title>${esc(s)}</title></polygon>`;
        body += `<text x="${W - PAD - 80}" y="${PAD + 12 * k}" font-size="10" fill="${COLOURS[k % COLOURS.length]}">${esc(s)}</text>`;
        base = top;
    });
    return frame('Earnings per minute by source (mean over seeds)', n, yMax, body, 'minute');
}

function idleChart(figures) {
    const runs = figures.runs, yMax = Math.max(1, figures.minutes);
    const bw = (W - 2 * PAD) / Math.max(1, runs.length);
    const { y } = scaler(1, yMax);
    const body = runs.map((r, i) => `<rect x="${(PAD + i * bw + 2).toFixed(1)}" y="${y(r.idleMinutes)}" width="${(bw - 4).toFixed(1)}" height="${(H - PAD - y(r.idleMinutes)).toFixed(1)}" fill="#e9c46a"><title>seed ${r.seed}: ${r.idleMinutes}</title></rect>`
        + `<text x="${(PAD + (i + 0.5) * bw).toFixed(1)}" y="${H - PAD + 12}" font-size="9" text-anchor="middle">${r.seed}</text>`).join('');
    return frame('Idle minutes (nothing affordable) per run', 0, yMax, body, 'seed').replace(/<text x="[^"]*" y="238"[^>]*>[^<]*<\/text>/g, '');
}

// The figures over all runs: what the charts and the table show.
export function figures(runs) {
    const per = runs.map(summarise), minutes = Math.min(...per.map((r) => r.minutes), Infinity);
    const m = Number.isFinite(minutes) ? minutes : 0;
    const sources = [...new Set(per.flatMap((r) => r.earned.flatMap((e) => Object.keys(e))))];
    const cash = [], earned = [];
    for (let i = 0; i < m; i++) {
        const c = per.map((r) => r.cash[i]);
        cash.push({ minute: i + 1, median: quantile(c, 0.5), p10: quantile(c, 0.1), p90: quantile(c, 0.9) });
        const e = {};
        for (const s of sources) e[s] = per.reduce((a, r) => a + (r.earned[i][s] ?? 0), 0) / per.length;
        earned.push(e);
    }
    const groups = new Map();
    for (const r of per) for (const p of r.purchases) {
        const key = `${p.pad}\u0000${p.step}`;
        if (!groups.has(key)) groups.set(key, { pad: p.pad, step: p.step, times: [] });
        groups.get(key).times.push(p.t);
    }
    const purchases = [...groups.values()].map((g) => ({ pad: g.pad, step: g.step, runs: g.times.length,
        median: quantile(g.times, 0.5), min: Math.min(...g.times), max: Math.max(...g.times) }))
        .sort((a, b) => a.median - b.median);
    return { minutes: m, sources, cash, earned, purchases, runs: per.map((r) => ({ seed: r.seed, idleMinutes: r.idleMinutes })) };
}

export function reportHtml(runs, meta) {
    const f = figures(runs);
    const td = (v) => `<td>${esc(v)}</td>`;
    const round = (v) => (v === null ? '' : Math.round(v * 10) / 10);
    const cashRows = f.cash.map((c, i) => `<tr>${td(c.minute)}${td(round(c.median))}${td(round(c.p10))}${td(round(c.p90))}`
        + f.sources.map((s) => td(round(f.earned[i][s]))).join('') + '</tr>').join('\n');
    const buyRows = f.purchases.map((p) => `<tr>${td(p.pad)}${td(p.step)}${td(p.runs)}${td(round(p.median))}${td(p.min)}${td(p.max)}</tr>`).join('\n');
    const idleRows = f.runs.map((r) => `<tr>${td(r.seed)}${td(r.idleMinutes)}</tr>`).join('\n');
    return `<!doctype html>
<html><head><meta charset="utf-8"><title>Paddock balance report</title>
<style>body{font:14px sans-serif;margin:2em;max-width:760px}table{border-collapse:collapse;margin:1em 0}td,th{border:1px solid #ccc;padding:2px 8px;text-align:right}</style></head>
<body><h1>Balance report</h1>
<p id="source">Seeds: ${esc(f.runs.map((r) => r.seed).join(', '))}. Level: ${esc(meta.level)}. Build: ${esc(meta.build)}. Minutes: ${f.minutes}.</p>
${cashChart(f)}
${purchaseChart(f)}
${earningsChart(f)}
${idleChart(f)}
<h2>Per minute</h2>
<table id="minutes"><tr><th>minute</th><th>cash median</th><th>cash 10 %</th><th>cash 90 %</th>${f.sources.map((s) => `<th>earned/min ${esc(s)}</th>`).join('')}</tr>
${cashRows}
</table>
<h2>Purchases</h2>
<table id="purchases"><tr><th>pad</th><th>level</th><th>runs</th><th>median s</th><th>first s</th><th>last s</th></tr>
${buyRows}
</table>
<h2>Idle minutes</h2>
<table id="idle"><tr><th>seed</th><th>idle minutes</th></tr>
${idleRows}
</table>
</body></html>
`;
}

function main(argv) {
    const opt = {};
    for (let i = 0; i < argv.length; i += 2) opt[argv[i].replace(/^--/, '')] = argv[i + 1];
    if (!opt.traces || !opt.out) {
        console.error('usage: node tools/balance_report.mjs --traces DIR --out DIR [--level NAME] [--build TEXT]');
        process.exit(2);
    }
    const runs = readRuns(opt.traces);
    fs.mkdirSync(opt.out, { recursive: true });
    fs.writeFileSync(path.join(opt.out, 'runs.jsonl'), runs.map((r) => JSON.stringify(r)).join('\n') + '\n');
    fs.writeFileSync(path.join(opt.out, 'report.html'), reportHtml(runs, { level: opt.level ?? 'the start-up scene', build: opt.build ?? '' }));
    fs.writeFileSync(path.join(opt.out, 'cash.svg'), cashChart(figures(runs)) + '\n');
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) main(process.argv.slice(2));
