// Steps of a walk through the portal that later steps build on, and the moves that
// several tests make (signing in, opening the payroll).
//
//   const road = new Road();
//   road.step('employer sign-in', async () => { ... });
//
// A step is skipped, with its reason, when an earlier step of the same walk failed (it
// would only fail again on the page the failed step left); a failing step adds the
// programs' log to its error and leaves a screenshot, failed-<step>.png.
import { it } from 'node:test';

import { launchBrowser, screenshot, startSite } from './site.mjs';

export class Road {
  constructor() {
    this.site = null;
    this.browser = null;
    this.page = null;
    this.failed = null;
  }

  // Starts the site (startSite options) and the browser, and opens the walk's tab.
  async open(options) {
    this.site = await startSite(options);
    this.browser = await launchBrowser();
    const watched = await watchedPage(this.browser);
    this.page = watched.page;
    return watched;
  }

  async close() {
    await this.browser?.close();
    await this.site?.stop();
  }

  step(name, body) {
    it(name, async (t) => {
      if (this.failed) return t.skip(`an earlier step failed: ${this.failed}`);
      try {
        await body(t);
      } catch (e) {
        this.failed = name;
        if (this.page && !this.page.isClosed())
          await screenshot(this.page, `failed-${name.replace(/[^A-Za-z0-9]+/g, '-')}`).catch(() => {});
        const log = this.site?.programsLog().trim();
        if (log) e.message += `\n--- logs/programs.log ---\n${log.slice(-4000)}`;
        throw e;
      }
    });
  }
}

// A new tab that says OK to every alert() and confirm() as a person would, and keeps
// the messages, every request answered with an error status ("404 /path") and
// everything the server's content policy kept from running or loading ("CSP ..."), in
// `broken` when given (to gather them over several tabs).
export async function watchedPage(browser, broken = new Set()) {
  const page = await browser.newPage();
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.accept();
  });
  page.on('response', (r) => {
    if (r.status() >= 400) broken.add(`${r.status()} ${new URL(r.url()).pathname}`);
  });
  page.on('console', (m) => {
    if (m.type() === 'error' && /Content Security Policy/i.test(m.text())) broken.add(`CSP ${m.text()}`);
  });
  return { page, dialogs, broken };
}

// What a page shows as text, blanks run together.
export async function pageText(page) {
  return (await page.locator('body').innerText()).replace(/\s+/g, ' ');
}

// Clicks and waits for the page that the click loads.
export async function clickAndLoad(page, locator) {
  await Promise.all([page.waitForEvent('load'), locator.click()]);
}

// From the start page to the main menu of an employer (or an employee with employee: true).
export async function signIn(page, site, { name, password, employee = false }) {
  await page.goto(site.url('/velnor.htm'));
  await clickAndLoad(page, page.locator(`img[alt="${employee ? 'Employee' : 'Employer'} sign-in"]`));
  await clickAndLoad(page, page.locator(`input[name="${employee ? 'lemployee' : 'lemployer'}"]`));
  await page.locator(employee ? 'input[name="UserIDE"]' : 'input[name="UserID"]').fill(name);
  await page.locator(employee ? 'input[name="UserPasswordE"]' : 'input[name="UserPassword"]').fill(password);
  const form = page.locator(employee ? 'form[name="testform1"]' : 'form[name="testform"]');
  await clickAndLoad(page, form.locator('input[name="logbutton"]'));
}

// From the main menu through the chooser to the grid in a layout: "B" line, "A" detail.
export async function openPayroll(page, method) {
  await clickAndLoad(page, page.locator('img[alt="Payroll"]'));
  await page.locator('select[name="cMethod"]').selectOption(method);
  // The chooser answers with a page that moves on to the grid by itself.
  await page.locator('input[name="choose"]').click();
  await page.waitForURL(/wagesheet\.dll/i);
  await page.waitForLoadState('load');
}

// Back to the main menu from a grid page.
export async function mainMenuFromGrid(page) {
  await clickAndLoad(page, page.locator('form[name="payroll"] img[alt="Main menu"]').first());
}
