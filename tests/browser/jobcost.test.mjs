// Job cost in the browser: a company that pays by job (ABC) enters its payroll by job.
// The employer opens job cost from the chooser, enters lines on two jobs (the page works
// out the gross as units are typed), adds a job, enters a deduction, and finds all of it
// again when the payroll is opened anew; then the totals page, the report in its three
// orders, clearing one employee, the submission (the .RDY and .JOB files read back with a
// second DBF reader) and clearing all.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { Road, clickAndLoad, pageText, signIn } from './lib/road.mjs';
import { readDbf, screenshot } from './lib/site.mjs';

const ENTRY = 'Wagora WEB - Job Cost Payroll';

describe('job cost of an employer', () => {
  const road = new Road();
  let page;
  let broken;

  before(async () => {
    ({ page, broken } = await road.open());
  });
  after(() => road.close());

  const form = () => page.locator('form[name="laborsplit"]');
  const field = (name) => form().locator(`[name="${name}"]`);
  const press = (button) => clickAndLoad(page, form().locator(`input[name="${button}"]`).first());
  const openJobCost = async () => {
    await clickAndLoad(page, page.locator('img[alt="Payroll"]'));
    assert.equal(await page.locator('select[name="cMethod"]').inputValue(), 'J');
    await page.locator('input[name="choose"]').click();
    await page.waitForURL(/laborsplit\.dll/i);
    await page.waitForLoadState('load');
    assert.equal(await page.title(), ENTRY);
  };

  road.step('the chooser opens job cost for the first employee', async () => {
    await signIn(page, road.site, { name: 'ADMIN', password: 'ADMIN1' });
    await openJobCost();
    assert.match(await field('getSSN').inputValue(), /^Dep-0001 {2}BAKER, MARY_+\(0101\) Prd-W {2}Hrly-Pay/);
    await screenshot(page, 'jobcost-entry');
  });

  road.step('lines on two jobs: the page works out each gross', async () => {
    await field('nCol2_1').fill('8');
    await field('nCol2_1').press('Tab');
    assert.equal(await field('nCol4_1').inputValue(), '242.00');  // 8 x 30.25
    await press('jobcnewr');
    assert.equal(await page.title(), ENTRY);
    await field('nCol1_2').selectOption('(02) Overtime       ');
    assert.equal(await field('nCol3_2').inputValue(), '45.38');
    await field('nCol2_2').fill('2');
    await field('nCol2_2').press('Tab');
    assert.equal(await field('nCol4_2').inputValue(), '90.76');
    await field('nCol5_2').selectOption('(0002) Catering Orders');
    assert.match(await pageText(page), /Gross Pay: 332\.76/);
    await press('jobcwrite');
    assert.equal(await field('nCol4_2').inputValue(), '90.76');
    assert.match(await field('getSSN').inputValue(), /\(processed\)$/);
  });

  road.step('a new job', async () => {
    await press('jobcdeff');
    assert.equal(await page.title(), 'Wagora WEB - Job Cost Definitions');
    await press('addjob');
    const last = form().locator('input[name^="JDesc"]').last();
    await last.fill('Wedding Cakes');
    await press('savenjob');
    assert.equal(await page.title(), ENTRY);
    const jobs = await field('nCol5_1').locator('option').evaluateAll((l) => l.map((o) => o.value));
    assert.ok(jobs.includes('(0006) Wedding Cakes'), jobs.join(', '));
  });

  road.step('a deduction', async () => {
    await press('jdeduc');
    assert.equal(await page.title(), 'Wagora WEB - Deductions Data (Job Costs)');
    await field('Units5').fill('25');
    await field('Units5').press('Tab');
    await press('AllSave');
    assert.equal(await field('Units5').inputValue(), '25.00');
    await screenshot(page, 'jobcost-deductions');
    await press('back1tojo');
    assert.equal(await page.title(), ENTRY);
  });

  road.step('opened anew, the payroll holds all of it', async () => {
    await clickAndLoad(page, page.locator('form[name="mainmenu"] input[name="mainmenu"]'));
    await openJobCost();
    assert.equal(await field('nCol4_1').inputValue(), '242.00');
    assert.equal(await field('nCol4_2').inputValue(), '90.76');
    assert.equal(await field('nCol5_2').inputValue(), '(0002) Catering Orders');
    await press('jdeduc');
    assert.equal(await field('Units5').inputValue(), '25.00');

    const lines = readDbf(path.join(road.site.dataDir, 'ABC_JTMP.dbf'));
    assert.deepEqual(
      lines.map((l) => [l.EMP_NO, Number(l.JOBID), l.RATE_TYPE, Number(l.UNITS), Number(l.GROSS)]),
      [['0101', 1, '01', 8, 242], ['0101', 2, '02', 2, 90.76]]);
    const rows = readDbf(path.join(road.site.dataDir, 'ABC_TEXT.dbf'));
    assert.equal(rows.length, 1);
    assert.equal(Number(rows[0].DED5), 25);
  });

  const back = () => press('back1tojo');
  const chooseEmployee = async (emp) => {
    const entries = await field('getSSN').locator('option').evaluateAll((l) => l.map((o) => o.value));
    await Promise.all([page.waitForEvent('load'), field('getSSN').selectOption(entries.find((e) => e.includes(`(${emp})`)))]);
  };

  road.step('the totals page', async () => {
    await back();
    await press('printjt');
    // The title has two blanks, which the browser shows as one.
    assert.match(await page.title(), /^Wagora WEB - +Payroll Totals \(Job Costs\)$/);
    const text = await pageText(page);
    // 8 regular hours and 2 overtime hours at the master's rates (2 x 45.375 = 90.75).
    for (const figure of ['Regular_Hours 8.00', 'Overtime_Hours 2.00', 'Regular_Pay 242.00', 'Overtime_Pay 90.75'])
      assert.ok(text.includes(figure), `${figure} not on the totals page: ${text}`);
    await screenshot(page, 'jobcost-totals');
    await back();
    assert.equal(await page.title(), ENTRY);
  });

  road.step('the report in its three orders', async () => {
    for (const [order, sorted, heading] of [['1. Job ID', 'Sorted by JOB ID', 'Catering Orders'],
                                            ['2. Employee Name', 'Sorted by NAME', 'BAKER, MARY'],
                                            ['3. Department', 'Sorted by DEPARTMENT', 'Sales']]) {
      await field('getSort').selectOption(order);
      await press('lprintJ');
      assert.equal(await page.title(), 'Orlenta, Inc - Deductions Data Report (Job Costs)');
      const text = await pageText(page);
      assert.ok(text.includes(sorted), text);
      assert.ok(text.includes(heading), `${heading} missing in ${order}`);
      assert.match(text, /GRAND Total 10\.00 332\.76/);
      if (order === '1. Job ID') await screenshot(page, 'jobcost-report');
      await back();
    }
  });

  road.step('clearing one employee', async () => {
    await chooseEmployee('0105');
    await field('nCol2_1').fill('5');
    await field('nCol2_1').press('Tab');
    await press('jobcwrite');
    assert.match(await field('getSSN').inputValue(), /\(0105\).*\(processed\)$/);
    await press('goclear');
    assert.equal(await page.title(), 'Wagora WEB - Clearing Current Payroll Data');
    assert.match(await pageText(page), /\(0105\) O'BRIEN, PAT/);
    await press('ClearOne');
    assert.match(await pageText(page), /Deleted: \(0105\) O'BRIEN, PAT/);
    await press('DontClear');
    assert.equal(await page.title(), ENTRY);
    const lines = readDbf(path.join(road.site.dataDir, 'ABC_JTMP.dbf'));
    assert.deepEqual([...new Set(lines.map((l) => l.EMP_NO))], ['0101']);
  });

  road.step('the submission: the .RDY and the .JOB file', async () => {
    const payDate = await field('cPayDate').inputValue();
    await press('jobcsubm');
    assert.equal(await page.title(), 'Wagora WEB - Exporting the Payroll Data');
    assert.match(await pageText(page), /Departments whithout Payroll data:/);
    await screenshot(page, 'jobcost-submit');
    await clickAndLoad(page, page.locator('input[name="gosubmit"]'));
    const [mm, dd] = payDate.split('/');
    assert.match(await pageText(page), new RegExp(`Submitted file: ABC_${mm}${dd}\\.RDY`));
    const rdy = readDbf(path.join(road.site.dataDir, `ABC_${mm}${dd}.RDY`));
    assert.equal(rdy.length, 1);
    const check = rdy[0];
    const expected = { HOURS: 8, PAYRATE: 30.25, REGPAY: 242, HRSOT: 2, OTRATE: 45.38, OTPAY: 90.76, GROSS: 332.76, DED5: 25 };
    for (const [f, value] of Object.entries(expected)) assert.equal(Number(check[f]), value, f);
    assert.equal(check.EMP_NO, '0101');
    assert.equal(check.DATE, payDate);
    const job = readDbf(path.join(road.site.dataDir, `ABC_${mm}${dd}.JOB`));
    assert.deepEqual(job.map((l) => [l.EMP_NO, Number(l.JOBID), l.RATE_TYPE, Number(l.GROSS)]),
      [['0101', 1, '01', 242], ['0101', 2, '02', 90.76]]);
    assert.deepEqual(readDbf(path.join(road.site.dataDir, 'ABC_JTMP.dbf')), []);
    assert.deepEqual(readDbf(path.join(road.site.dataDir, 'ABC_TEXT.dbf')), []);
  });

  road.step('clearing all', async () => {
    await clickAndLoad(page, page.locator('form[name="mainmenu"] input[name="mainmenu"]'));
    await openJobCost();
    await field('nCol2_1').fill('3');
    await field('nCol2_1').press('Tab');
    await press('jobcwrite');
    // The report gives the lines their department, which clearing all looks at.
    await press('lprintJ');
    await back();
    await press('goclear');
    await press('OkClear');
    assert.match(await pageText(page), /1 payroll row\(s\) and 1 job-cost line\(s\) cleared\./);
    assert.deepEqual(readDbf(path.join(road.site.dataDir, 'ABC_JTMP.dbf')), []);
  });

  it('every picture and page on the way is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
