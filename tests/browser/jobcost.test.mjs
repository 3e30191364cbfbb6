// Job cost in the browser: a company that pays by job (ABC) enters its payroll by job.
// The employer opens job cost from the chooser, enters lines on two jobs (the page works
// out the gross as units are typed), adds a job, enters a deduction, and finds all of it
// again when the payroll is opened anew; the lines are read back with a second DBF reader.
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
  const press = (button) => clickAndLoad(page, form().locator(`input[name="${button}"]`));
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

  it('every picture and page on the way is served', () => {
    assert.deepEqual([...broken].sort(), []);
  });
});
