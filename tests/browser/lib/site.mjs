// What every browser test needs: a freshly generated installation in a temporary
// folder, the portal server serving it on a free loopback port, and headless Chromium.
//
//   const site = await startSite({ data: ['--employee-name', name] });
//   const browser = await launchBrowser();
//   const page = await browser.newPage();
//   await page.goto(site.url('/velnor.htm'));
//   ...
//   await browser.close();
//   await site.stop();
//
// Settings (environment):
//   PORTAL_BIN        the built programs (default <repository>/build/bin)
//   PORTAL_CHROMIUM   the browser to run (default: chromium, chromium-browser or
//                     google-chrome found on PATH)
//   PORTAL_ARTIFACTS  where screenshots go (default <repository>/tests/artifacts/browser;
//                     CTest passes <build>/artifacts/browser)
//   PORTAL_KEEP_SITE  "1" leaves each test's installation on disk and prints where
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '..', '..', '..');
export const binDir = path.resolve(process.env.PORTAL_BIN || path.join(repository, 'build', 'bin'));
export const artifactsDir = path.resolve(
  process.env.PORTAL_ARTIFACTS || path.join(repository, 'tests', 'artifacts', 'browser'));

// The payroll year of a new installation: this year's last two digits.
export const year = String(new Date().getFullYear() % 100).padStart(2, '0');

export function programPath(name) {
  const p = path.join(binDir, name);
  if (!fs.existsSync(p)) throw new Error(`${p} is not built (set PORTAL_BIN to the build's bin folder)`);
  return p;
}

function run(program, args) {
  const r = spawnSync(program, args, { encoding: 'latin1' });
  if (r.error) throw r.error;
  if (r.status !== 0)
    throw new Error(`${path.basename(program)} ${args.join(' ')} failed (${r.status}):\n${r.stdout}${r.stderr}`);
  return r.stdout;
}

// Lays out an installation with generated data and serves it.
//   data: more arguments for portal-data create of the registered data folder
export async function startSite({ data = [] } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'portal-browser-'));
  const dataDir = path.join(root, 'data', `DATA${year}`);
  // The installer keeps a data folder that already holds tables, so the registered
  // folder is made here with the test's options and the demo folder by the installer.
  fs.mkdirSync(dataDir, { recursive: true });
  run(programPath('portal-data'), ['create', '--dir', dataDir, '--year', year, ...data]);
  run(programPath('portal-install'), ['--root', root, '--bin', binDir, '--years', year]);

  const server = spawn(programPath('portal-server'), ['--port', '0', path.join(root, 'portal.conf')], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  server.stderr.on('data', (d) => { errors += d; });
  const base = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`portal-server did not start: ${out}${errors}`)), 15000);
    server.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/[^/\s]+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    server.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`portal-server ended (${code}): ${out}${errors}`));
    });
  });
  server.removeAllListeners('exit');

  return {
    root,
    dataDir,
    demoDir: path.join(root, 'data', `DEMO${year}`),
    year,
    base,
    url: (p) => base + p,
    // The programs' standard error and the server's notes on them, for failure messages.
    programsLog: () => {
      try {
        return fs.readFileSync(path.join(root, 'logs', 'programs.log'), 'latin1');
      } catch {
        return '';
      }
    },
    async stop() {
      if (server.exitCode === null) {
        const ended = new Promise((resolve) => server.once('exit', resolve));
        server.kill('SIGTERM');
        await ended;
      }
      if (process.env.PORTAL_KEEP_SITE === '1') console.log(`installation kept in ${root}`);
      else fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

export function findChromium() {
  const given = process.env.PORTAL_CHROMIUM;
  if (given) return given;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir || '.', name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {
        // next
      }
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium (scripts/deps) or set PORTAL_CHROMIUM');
}

// Headless Chromium with a new empty profile, kept off every network but loopback.
// The returned context's close() also removes the profile.
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'portal-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
  ];
  // Chromium will not start as root with its sandbox; users of the portal are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args,
    viewport: { width: 1100, height: 900 },
  });
  context.setDefaultTimeout(20000);
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

// Keeps a picture of the whole page as a test artifact: <artifacts>/<name>.png.
export async function screenshot(page, name) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

// Reads a DBF file with an independent reader (python3-dbfread under Debian's python)
// and returns its live records as objects with trimmed text values.
export function readDbf(file) {
  const script = [
    'import json, sys, dbfread',
    't = dbfread.DBF(sys.argv[1], encoding="cp1252", char_decode_errors="replace")',
    'print(json.dumps([{k: (v.strip() if isinstance(v, str) else v) for k, v in r.items()} for r in t], default=str))',
  ].join('\n');
  const r = spawnSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`reading ${file}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}
