// The balance report builder on three recorded traces: its figures match the
// traces, the page holds the four charts and the tables, and it fetches nothing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { figures, purchaseChart, readRuns } from '../../tools/balance_report.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const traces = path.join(root, 'tests/fixtures/balance');
const runs = readRuns(traces);
const f = figures(runs);

assert.deepEqual(runs.map((r) => r.seed), [1, 2, 3]);
assert.equal(f.minutes, 2);
// Cash at each minute's end: 40, 20, 30 then 20, 30, 45.
assert.deepEqual(f.cash.map((c) => c.median), [30, 30]);
assert.deepEqual(f.cash.map((c) => [c.p10, c.p90].map((v) => Math.round(v))), [[22, 38], [22, 42]]);
// Coins earned per minute, the mean over seeds: (40 + 20 + 30) / 3, (110 + 60 + 15) / 3.
assert.deepEqual(f.sources, ['coins']);
assert.deepEqual(f.earned.map((e) => Math.round(e.coins * 100) / 100), [30, 61.67]);
// The gate's unlock at 70 s and 90 s, its next level at 110 s in one run only.
assert.deepEqual(f.purchases, [
    { pad: 'Gate', step: 0, runs: 2, median: 80, min: 70, max: 90 },
    { pad: 'Gate', step: 1, runs: 1, median: 110, min: 110, max: 110 },
]);
// Idle: no second of the minute with a price within reach (seed 1 could pay at 65 s, seed 2 at 80 s).
assert.deepEqual(f.runs, [{ seed: 1, idleMinutes: 1 }, { seed: 2, idleMinutes: 1 }, { seed: 3, idleMinutes: 2 }]);

// A timeline of many purchases grows to hold them: every row above the time axis.
{
    const many = { minutes: 60, purchases: Array.from({ length: 20 }, (_, i) => ({ pad: `Pad${i}`, step: 0, runs: 1, median: 60 * i, min: 60 * i, max: 60 * i })) };
    const svg = purchaseChart(many);
    const h = Number(svg.match(/viewBox="0 0 \d+ (\d+)"/)[1]);
    const axis = Number(svg.match(/<line x1="40" y1="([\d.]+)"/)[1]);
    assert.equal(axis, h - 40, 'the axis at the bottom of the grown chart');
    const rows = [...svg.matchAll(/<circle cx="[\d.]+" cy="([\d.]+)"/g)].map((m) => Number(m[1]));
    assert.equal(rows.length, 20);
    assert.ok(Math.max(...rows) < axis, `rows down to ${Math.max(...rows)}, axis at ${axis}`);
}

const out = fs.mkdtempSync(path.join(os.tmpdir(), 'paddock-balance-'));
try {
    execFileSync('node', [path.join(root, 'tools/balance_report.mjs'), '--traces', traces, '--out', out,
        '--level', 'content/levels/park.json', '--build', 'abc123']);
    const html = fs.readFileSync(path.join(out, 'report.html'), 'utf8');
    assert.equal((html.match(/<svg /g) ?? []).length, 4, 'cash, purchases, earnings and idle charts');
    for (const title of ['Cash over time', 'Purchases', 'Earnings per minute by source', 'Idle minutes'])
        assert.ok(html.includes(`<title>${title}`), title);
    assert.match(html, /class="band"/);
    assert.match(html, /class="source"/);
    for (const id of ['minutes', 'purchases', 'idle']) assert.ok(html.includes(`<table id="${id}">`), id);
    assert.ok(html.includes('<tr><td>Gate</td><td>0</td><td>2</td><td>80</td><td>70</td><td>90</td></tr>'));
    assert.ok(html.includes('<tr><td>3</td><td>2</td></tr>'), 'seed 3 idle both minutes');
    assert.ok(html.includes('Seeds: 1, 2, 3. Level: content/levels/park.json. Build: abc123.'));
    assert.doesNotMatch(html, /\b(src|href)=|<script|@import|url\(/, 'nothing is fetched');
    const lines = fs.readFileSync(path.join(out, 'runs.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.deepEqual(lines.map((r) => [r.seed, r.series.length]), [[1, 6], [2, 4], [3, 2]]);
} finally {
    fs.rmSync(out, { recursive: true, force: true });
}
console.log('balance report: ok');
