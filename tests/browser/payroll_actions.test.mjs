// The payroll's actions as an employer walks them in the browser: employees selected for
// a new payroll, a paycheck added, removed again, the payroll cleared (each from the grid's
// button through its dialog to the action program and back), the detailed report of the
// payroll and of its export, and the export deleted.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, mainMenuFromGrid, openPayroll, pageText, signIn } from './lib/road.mjs';
import { readDbf, screenshot } from './lib/site.mjs';

describe('payroll actions of an employer', () => {
  const road = new Road();
  let page;
  let broken;

  before(async () => {
    ({ page, broken } = await road.open());
  });
  after(() => road.close());

  const payrollRows = () => {
    const file = fs.readdirSync(road.site.dataDir).find((n) => n.toUpperCase() === 'ABC_TEXT.DBF');
    return file ? readDbf(path.join(road.site.dataDir, file)) : [];
  };
  // The grid's hidden fields (page state, dates, filter, method).
  const gridFields = () =>
    page.locator('form[name="payroll"] input[type="hidden"]').evaluateAll((l) =>
      Object.fromEntries(l.map((e) => [e.name, e.value])));
  // A form posted as a dialog's form is, with its image button pressed, and the page it
  // loads.
  async function postForm(action, fields, button = 'AllSave') {
    await Promise.all([
      page.waitForEvent('load'),
      page.evaluate(
        ([action, fields, button]) => {
          const f = document.createElement('form');
          f.method = 'POST';
          f.action = action;
          for (const [name, value] of Object.entries({ ...fields, [`${button}.x`]: '12', [`${button}.y`]: '7' })) {
            const i = document.createElement('input');
            i.type = 'hidden';
            i.name = name;
            i.value = value;
            f.appendChild(i);
          }
          document.body.appendChild(f);
          f.submit();
        },
        [action, fields, button],
      ),
    ]);
  }
  // A grid button that opens a dialog posting to `action`: the dialog's form, with what
  // `choose` makes in it, sent with its AllSave button.
  async function throughDialog(button, action, choose = async () => {}) {
    await clickAndLoad(page, page.locator(`form[name="payroll"] input[name="${button}"]`).first());
    const form = page.locator(`form[action="${action}"]`);
    assert.equal(await form.count(), 1, `no form to ${action} on ${await page.title()}`);
    await choose(form);
    await clickAndLoad(page, form.locator('input[name="AllSave"]'));
  }
  const gridCount = async () => Number(await page.locator('form[name="payroll"] input[name="hrecords"]').getAttribute('value'));

  road.step('employees selected for a new payroll', async () => {
    await signIn(page, road.site, { name: 'ADMIN', password: 'ADMIN1' });
    await clickAndLoad(page, page.locator('img[alt="Payroll"]'));
    await page.locator('select[name="payperiod"]').selectOption('W');
    await page.locator('select[name="cMethod"]').selectOption('B');
    await clickAndLoad(page, page.locator('input[name="pick"]'));
    assert.equal(await page.title(), 'Wagora WEB - Warning!');
    const text = await pageText(page);
    assert.match(text, /WEEKLY/);
    assert.match(text, /BAKER, MARY W XXX-XX-6192/);
    assert.match(text, /O'BRIEN, PAT W XXX-XX-2906/);
    assert.doesNotMatch(text, /GARCIA, ROSA/);
    // Select all, then deselect all, then one box.
    await page.locator('a', { hasText: 'Select all' }).first().click();
    assert.equal(await page.locator('input[type="checkbox"]:checked').count(), 2);
    await page.locator('a', { hasText: 'Deselect all' }).first().click();
    assert.equal(await page.locator('input[type="checkbox"]:checked').count(), 0);
    await page.locator('input[name="Emp0101"]').check();
    await screenshot(page, 'staffpick');
    await clickAndLoad(page, page.locator('input[name="aaa"]').first());
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
    assert.equal(await gridCount(), 1);
    const rows = payrollRows();
    assert.deepEqual(rows.map((r) => r.EMP_NO), ['0101']);
    assert.equal(rows[0].MYSERIAL.length, 23);
  });

  road.step('a paycheck added', async () => {
    await throughDialog('addempl', 'checkappend.dll', async (form) => {
      // The payroll came from the employee selection.
      assert.equal(await form.locator('input[name="hwchar"]').getAttribute('value'), 'T');
      const option = await form.locator('select[name="addWorker"] option', { hasText: 'BRIEN' }).getAttribute('value');
      await form.locator('select[name="addWorker"]').selectOption(option);
    });
    assert.equal(await page.title(), 'Wagora WEB - Adding Employee to Payroll');
    assert.match(await pageText(page), /\(695-98-2906\) O'BRIEN, PAT/);
    await screenshot(page, 'checkappend');
    await clickAndLoad(page, page.locator('input[name="backpayr"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
    assert.equal(await gridCount(), 2);
    assert.match(await pageText(page), /O'BRIEN, PAT/);
  });

  road.step('the paycheck removed again', async () => {
    const button = await page.locator('form[name="payroll"] input[name^="ButDel0105"]').getAttribute('name');
    await throughDialog(button, 'checkdrop.dll', async (form) => {
      assert.equal(await form.locator('input[name="hssn"]').getAttribute('value'), button.slice('ButDel'.length));
    });
    assert.equal(await page.title(), 'Orlenta, Inc - Delete Employee from Payroll Data');
    assert.doesNotMatch(await pageText(page), /NOT removed/);
    await clickAndLoad(page, page.locator('input[name="backpayr"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
    assert.equal(await gridCount(), 1);
    assert.deepEqual(payrollRows().map((r) => r.EMP_NO), ['0101']);
  });

  road.step('the payroll cleared', async () => {
    const fields = await gridFields();
    await throughDialog('clearall', 'sheetwipe.dll');
    assert.equal(await page.title(), 'Wagora WEB - Updating the Cleared Payroll Data');
    const text = await pageText(page);
    assert.match(text, /1 paycheck\(s\) cleared\./);
    assert.ok(text.includes(`Pay Date: ${fields.hworkdate}`), text);
    await screenshot(page, 'sheetwipe');
    assert.deepEqual(payrollRows(), []);
    await clickAndLoad(page, page.locator('input[name="mainmenu"]'));
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
  });

  let report; // the detailed report's employee blocks, as the page shows them
  let exportFile;

  road.step('the detailed report of the payroll', async () => {
    await openPayroll(page, 'B');
    const form = page.locator('form[name="payroll"]');
    await form.locator('input[name="Hours0101"]').fill('35');
    await form.locator('input[name="HrsOT0101"]').fill('2');
    await form.locator('input[name="HrsOT0101"]').blur();
    await clickAndLoad(page, form.locator('input[name="refresh"]').first());
    await clickAndLoad(page, page.locator('form[name="tallyview"] input[name="refresh"]'));
    assert.equal(await page.title(), 'Wagora WEB - Payroll Totals');
    await clickAndLoad(page, page.locator('img[alt="Detailed report"]'));
    assert.equal(await page.title(), 'Wagora WEB - Payroll Detailed Report');
    report = (await page.locator('#DetailList').innerText()).replace(/\s+/g, ' ');
    assert.match(report, /BAKER, MARY \( XXX-XX-6192\)/);
    assert.match(report, /Regular Hours 35\.00 30\.25 1058\.75/);
    assert.match(report, /OT Hours 2\.00 45\.38 90\.75/);
    assert.ok(report.indexOf('BAKER, MARY') < report.indexOf("O'BRIEN, PAT"), report);
    await screenshot(page, 'lineitemview');
    await clickAndLoad(page, page.locator('img[alt="Back to payroll"]'));
    assert.equal(await page.title(), 'Velnor Payroll Data Entry');
  });

  road.step('the detailed report of the submitted payroll, from its export', async () => {
    const payDate = await page.locator('form[name="payroll"] input[name="hworkdate"]').getAttribute('value');
    const [mm, dd] = payDate.split('/');
    exportFile = `ABC_${mm}${dd}.RDY`;
    await clickAndLoad(page, page.locator('form[name="payroll"] input[name="batchsend"]').first());
    await clickAndLoad(page, page.locator('input[name="AllSave"]'));
    assert.equal(await page.title(), 'Wagora WEB - Submitted Payroll Totals');
    assert.ok(fs.readdirSync(road.site.dataDir).some((n) => n.toUpperCase() === exportFile));
    await clickAndLoad(page, page.locator('img[alt="Detailed report"]'));
    assert.equal(await page.title(), 'Wagora WEB - Payroll Detailed Report');
    const exported = (await page.locator('#DetailList').innerText()).replace(/\s+/g, ' ');
    // The same figures (the page ends with the main menu instead of the way back).
    assert.equal(exported, report);
    assert.equal(await page.locator('form[name="mainmenu"] input[name="mainmenu"]').count(), 1);
    await screenshot(page, 'lineitemview-export');
  });

  road.step('the export deleted', async () => {
    const state = await page.locator('form[name="mainmenu"] input[type="hidden"]').evaluateAll((l) =>
      Object.fromEntries(l.map((e) => [e.name, e.value])));
    await postForm('batchdrop.dll', { ...state, rdyfile: exportFile.toLowerCase() }, 'send');
    assert.equal(await page.title(), 'Wagora WEB - Deleting the Exported File');
    const text = await pageText(page);
    assert.ok(text.includes(exportFile), text);
    assert.doesNotMatch(text, /Nothing was deleted/);
    await screenshot(page, 'batchdrop');
    assert.ok(!fs.readdirSync(road.site.dataDir).some((n) => n.toUpperCase() === exportFile));
    await clickAndLoad(page, page.locator('input[name="mainmenu"]'));
    assert.equal(await page.title(), 'Wagora Web - Main Menu');
  });

  it('every picture and page on the way is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
