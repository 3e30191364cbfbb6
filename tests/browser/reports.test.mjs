// The reports as an employer walks them in the browser: the reports menu from the main
// menu, each employee list run from its button (through its setup page where it has one),
// its PDF and workbook downloaded through the server (and refused with another company's
// sign-in or none), the printable re-post, the stand-in reports, and back to the menu.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, pageText, signIn, watchedPage } from './lib/road.mjs';
import { screenshot } from './lib/site.mjs';

describe('reports of an employer', () => {
  const road = new Road();
  let page;
  let broken;
  let otherCompanyQuery; // the page-state query of a sign-in to XYZ

  before(async () => {
    ({ page, broken } = await road.open());
  });
  after(() => road.close());

  // The reports menu from the main menu.
  const openReports = async () => {
    await clickAndLoad(page, page.locator('img[alt="Reports"]'));
    assert.equal(await page.title(), 'Wagora Web - Payroll Reports');
  };
  // A report from its button on the reports menu.
  const runReport = async (id) => {
    await clickAndLoad(page, page.locator(`input[name="rep${id}"]`));
  };
  // A document as the browser downloads it from a link of the page.
  const fetchDocument = async (href) => {
    const url = new URL(href, page.url()).href;
    const r = await page.request.get(url);
    return { status: r.status(), type: r.headers()['content-type'] || '', body: await r.body() };
  };
  const documentLinks = async () => ({
    pdf: await page.locator('a[href*=".pdf?"]').first().getAttribute('href'),
    xlsx: await page.locator('a[href*=".XLSX?"]').first().getAttribute('href'),
  });
  // The documents of the report page: served with this sign-in, refused with another
  // company's or none.
  const checkDownloads = async (name) => {
    const { pdf, xlsx } = await documentLinks();
    assert.match(pdf, new RegExp(`^\\./ABC_\\d{8}_R${name}\\.pdf\\?`));
    const got = await fetchDocument(pdf);
    assert.equal(got.status, 200);
    assert.match(got.type, /application\/pdf/);
    assert.equal(got.body.subarray(0, 8).toString('latin1'), '%PDF-1.3');
    const book = await fetchDocument(xlsx);
    assert.equal(book.status, 200);
    assert.match(book.type, /spreadsheetml/);
    assert.equal(book.body.subarray(0, 2).toString('latin1'), 'PK');
    for (const href of [pdf, xlsx]) {
      const bare = href.split('?')[0];
      assert.equal((await fetchDocument(bare)).status, 403, `${bare} without a sign-in`);
      assert.equal((await fetchDocument(`${bare}?${otherCompanyQuery}`)).status, 403, `${bare} with XYZ's sign-in`);
    }
  };

  road.step("another company's sign-in, for the refused downloads", async () => {
    const other = await watchedPage(road.browser, broken);
    await signIn(other.page, road.site, { name: 'ADMIN', password: 'XYZADMIN' });
    await clickAndLoad(other.page, other.page.locator('img[alt="Reports"]'));
    await clickAndLoad(other.page, other.page.locator('input[name="rep25"]'));
    const href = await other.page.locator('a[href*=".pdf?"]').first().getAttribute('href');
    assert.match(href, /^\.\/XYZ_/);
    otherCompanyQuery = href.split('?')[1];
    await other.page.close();
  });

  road.step('the reports menu', async () => {
    await signIn(page, road.site, { name: 'ADMIN', password: 'ADMIN1' });
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
    await openReports();
    // ABC works with departments and job cost: the whole board.
    assert.equal(await page.locator('form[name="testform"] input[type="image"][name^="rep"]').count(), 29);
    assert.match(await pageText(page), /Client: ACME BAKERY COMPANY/);
    await screenshot(page, 'reports-menu');
  });

  road.step('terminated employees: page, PDF and workbook', async () => {
    await runReport('25');
    assert.equal(await page.title(), 'Wagora WEB Reports - Terminated Employees');
    const text = await pageText(page);
    assert.match(text, /Terminated Employees Report/);
    assert.match(text, /0107 NGUYEN, TAM T 11\/24\/19 01\/23\/26/);
    await screenshot(page, 'report-terminated');
    await checkDownloads('25');
  });

  road.step('the printable list of the same report', async () => {
    await clickAndLoad(page, page.locator('input[name="printable"]'));
    assert.equal(await page.locator('input[name="printable"]').count(), 0);
    assert.equal(await page.locator('form[action="catalogdesk.dll"]').count(), 0);
    assert.match(await pageText(page), /0107 NGUYEN, TAM/);
    await page.goBack();
    await page.waitForLoadState('load');
  });

  road.step('inactive employees', async () => {
    await clickAndLoad(page, page.locator('input[name="backtorep"]').first());
    assert.equal(await page.title(), 'Wagora Web - Payroll Reports');
    await runReport('26');
    assert.equal(await page.title(), 'Wagora WEB Reports - Inactive Employees');
    assert.match(await pageText(page), /0108 BLANC, REN/);
    await screenshot(page, 'report-inactive');
    await checkDownloads('26');
  });

  road.step('the employee master list', async () => {
    await clickAndLoad(page, page.locator('input[name="backtorep"]').first());
    await runReport('18');
    assert.equal(await page.title(), 'Wagora WEB Reports - Master List');
    const text = await pageText(page);
    assert.match(text, /Dept 1 Sales/);
    assert.match(text, /NGUYEN, TAM \*\* Terminated \*\*/);
    assert.match(text, /Company Totals\.\.\./);
    await screenshot(page, 'report-master-list');
    await checkDownloads('18');
  });

  road.step('employee changes: the setup page, then the year to date', async () => {
    await clickAndLoad(page, page.locator('input[name="backtorep"]').first());
    await runReport('24');
    assert.equal(await page.title(), 'Wagora WEB Reports - Employee Changes');
    await screenshot(page, 'report-changes-setup');
    // The calendar writes the first of the month it shows into the field.
    await page.locator('input[name="cal_date18"]').click();
    await page.locator('#calendar a', { hasText: /^1$/ }).first().click();
    // A javascript: link runs after the click returns, so wait for the field to change.
    await page.waitForFunction(() => /^\d\d\/01\/\d{4}$/.test(document.forms['myform'].elements['date18'].value),
      null, { timeout: 5000 });
    await page.locator('input[name="date18"]').fill(`01/01/20${road.site.year}`);
    await clickAndLoad(page, page.locator('input[name="startreport"]'));
    assert.equal(await page.title(), 'Wagora WEB Reports - Employee Changes');
    const text = await pageText(page);
    assert.match(text, /Employee Changes Report/);
    assert.match(text, /0101 BAKER, MARY 1 585-91-6192 ADMIN W \d\d\/\d\d\/\d\d/);
    await screenshot(page, 'report-changes');
    await checkDownloads('24');
  });

  road.step('new hires of the first pay date', async () => {
    await clickAndLoad(page, page.locator('input[name="backtorep"]').first());
    await runReport('28');
    assert.equal(await page.title(), 'Wagora WEB Reports - New Hires Report');
    const dates = await page.locator('select[name="RepDate"] option').allTextContents();
    assert.deepEqual(dates, [...new Set(dates)], 'each pay date once');
    await page.locator('select[name="RepDate"]').selectOption(dates[dates.length - 1]);
    await clickAndLoad(page, page.locator('input[name="startreport"]'));
    const text = await pageText(page);
    assert.match(text, /REPORT OF NEW EMPLOYEES/);
    assert.match(text, /695-98-2906 O'BRIEN, PAT/);
    assert.match(text, /Employment Dev\. Dept/);
    await screenshot(page, 'report-new-hires');
    await checkDownloads('28');
  });

  road.step('the stand-in reports', async () => {
    for (const [id, name] of [['20', 'Job Cost Summary'], ['21', 'Job Cost Detail'], ['27', 'Active Employees'],
      ['29', 'Employee Profile']]) {
      await clickAndLoad(page, page.locator('input[name="backtorep"]').first());
      await runReport(id);
      assert.equal(await page.title(), `Wagora WEB Reports - ${name}`);
      assert.match(await pageText(page), /not part of the web portal/);
    }
    await clickAndLoad(page, page.locator('input[name="backtorep"]').first());
    assert.equal(await page.title(), 'Wagora Web - Payroll Reports');
  });

  road.step('back to the main menu', async () => {
    await clickAndLoad(page, page.locator('input[name="mainmenu"]'));
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
  });

  it('every picture and page on the way is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});

describe("reports of an employee's own sign-in", () => {
  const road = new Road();
  let page;
  let broken;

  before(async () => {
    ({ page, broken } = await road.open());
  });
  after(() => road.close());

  road.step('the reduced board', async () => {
    await signIn(page, road.site, { name: 'ABC0101', password: 'EMP0101', employee: true });
    await clickAndLoad(page, page.locator('img[alt="Reports"]'));
    assert.equal(await page.title(), 'Wagora Web - Payroll Reports');
    assert.equal(await page.locator('input[type="image"][name^="rep"]').count(), 14);
    assert.equal(await page.locator('input[name="rep25"]').count(), 0);
    await screenshot(page, 'reports-menu-employee');
  });

  road.step("the master list shows the employee's own block and its PDF", async () => {
    await clickAndLoad(page, page.locator('input[name="rep18"]'));
    assert.equal(await page.title(), 'Wagora WEB Reports - Master List');
    const text = await pageText(page);
    assert.match(text, /BAKER, MARY/);
    assert.doesNotMatch(text, /GARCIA, ROSA/);
    const pdf = await page.locator('a[href*=".pdf?"]').first().getAttribute('href');
    const r = await page.request.get(new URL(pdf, page.url()).href);
    assert.equal(r.status(), 200);
    assert.equal((await r.body()).subarray(0, 8).toString('latin1'), '%PDF-1.3');
  });

  it('every picture and page on the way is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
