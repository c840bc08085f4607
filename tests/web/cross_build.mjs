// The native game and the browser build (under node) play the same game: the park with the bot
// and the stress level, same seed, compared second by second. On a difference both runs are
// stopped at that second and their state is compared piece by piece, naming the first object
// and field that differs.
//   node cross_build.mjs ROOT WASM_GAME_JS NATIVE_GAME
// Exits 77 (skipped) when the native game is not built, except in CI, where that fails.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [root, wasmGame, nativeGame] = process.argv.slice(2);
if (!root || !wasmGame || !nativeGame) {
    console.error('usage: node cross_build.mjs ROOT WASM_GAME_JS NATIVE_GAME');
    process.exit(2);
}
if (!existsSync(nativeGame)) {
    const why = `the native game ${nativeGame} is not built (./paddock test builds it)`;
    if (process.env.CI) {
        console.error(`cross build: ${why}`);
        console.log('0 passed, 1 failed');
        process.exit(1);
    }
    console.log(`cross build skipped: ${why}`);
    process.exit(77);
}

const builds = {
    native: (args) => [nativeGame, args],
    wasm: (args) => [process.execPath, [wasmGame, ...args]],
};

function sim(build, args) {
    const [cmd, argv] = builds[build](['sim', ...args]);
    const r = spawnSync(cmd, argv, { cwd: root, encoding: 'utf8', maxBuffer: 64 << 20 });
    if (r.status !== 0) throw new Error(`${build} sim ${args.join(' ')}: exit ${r.status}\n${r.stderr}`);
    return r.stdout;
}

function hashes(build, run) {
    return sim(build, [...run.args, '--seconds', String(run.seconds), '--hash'])
        .split('\n').filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
}

// Both builds' state at second t, one hashed piece a line; the first line that differs.
function firstDifference(run, t) {
    const dir = mkdtempSync(join(tmpdir(), 'paddock-cross-'));
    try {
        const parts = {};
        for (const build of Object.keys(builds)) {
            const file = join(dir, `${build}.state`);
            sim(build, [...run.args, '--seconds', String(t), '--state', file]);
            parts[build] = readFileSync(file, 'utf8').split('\n');
        }
        const n = Math.max(parts.native.length, parts.wasm.length);
        for (let i = 0; i < n; ++i)
            if (parts.native[i] !== parts.wasm[i])
                return `native "${parts.native[i] ?? '(end)'}" / wasm "${parts.wasm[i] ?? '(end)'}"`;
        return 'no piece differs (the hash covers something the state lines do not)';
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

const runs = [
    { name: 'park with the bot', args: ['--level', 'content/levels/park.json', '--autoplay', '--seed', '1'], seconds: 300 },
    { name: 'stress level', args: ['--level', 'content/levels/stress.json', '--seed', '1'], seconds: 30 },
];

let passed = 0, failed = 0;
for (const run of runs) {
    const native = hashes('native', run), wasm = hashes('wasm', run);
    let problem = null;
    if (native.length !== run.seconds || wasm.length !== run.seconds)
        problem = `hash lines: native ${native.length}, wasm ${wasm.length}, want ${run.seconds}`;
    for (let i = 0; !problem && i < run.seconds; ++i)
        if (native[i].hash !== wasm[i].hash)
            problem = `first differs at t = ${native[i].t}: ${firstDifference(run, native[i].t)}`;
    if (problem) {
        console.log(`FAIL ${run.name}: ${problem}`);
        ++failed;
    } else {
        console.log(`ok ${run.name}: ${run.seconds} seconds agree`);
        ++passed;
    }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
