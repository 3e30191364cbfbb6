#!/usr/bin/env python3
"""Whole-program benchmark of the reports.

For each company size it generates a data folder (company ABC with N employees and a
year of weekly pay history), lays out an installation around it, signs in as the
company's administrator and runs the reports menu and each report program directly,
one request at a time, through the CGI runner (build/bench/cgi_run), as
tests/bench/main_road.py does for the payroll road.

Each report request writes its page, its Excel workbook and its PDF. With the setting
debug on, the report frame notes on standard error how long the workbook and the PDF
took; the page's own time is the rest of the request. Printed per report and size: the
median wall time of the request, of the page, of the workbook and of the PDF, the peak
resident memory, and the sizes of the documents. Figures only; nothing here passes or
fails on them.

Later report programs add a line to REPORTS (program, label, how the request is made).

  tests/bench/reports.py [--build DIR] [--sizes 10,100,1000] [--runs 7]
                         [--paydates 52] [--keep]
"""
import datetime
import os
import re
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from main_road import Road, bench_arguments, form, run_request, values, walk_sizes  # noqa: E402


def menu_post(road, menu):
    """The reports menu's form posted to a report, as a board button posts it."""
    return values(form(menu, "testform"))


def setup_then_go(program, change=None):
    """A report with a setup page: the setup page's form posted with its start button."""

    def request(road, menu):
        setup = road.run(None, program, "POST", fields=menu_post(road, menu), record=False)
        return values(form(setup, "myform"), "startreport", change)

    return request


def from_menu(program):
    def request(road, menu):
        return menu_post(road, menu)

    return request


def first_of_year(name, value, kind):
    """The changes of the whole year to date."""
    return "01/01/20" + YEAR if name == "date18" else value


def first_pay_date(name, value, kind):
    """The year's first pay date: the generated company's new hires are paid then."""
    return FIRST_PAY_DATE if name == "RepDate" else value


# (program, label, request maker, text the page must show)
REPORTS = [
    ("tallybook25", "terminated employees (25)", from_menu("tallybook25"), "Terminated Employees Report"),
    ("tallybook26", "inactive employees (26)", from_menu("tallybook26"), "Inactive Employees Report"),
    ("tallybook18", "master list (18)", from_menu("tallybook18"), "Company Totals..."),
    ("tallybook24", "employee changes (24), year", setup_then_go("tallybook24", first_of_year), "Employee Changes Report"),
    ("tallybook28", "new hires (28), first pay date", setup_then_go("tallybook28", first_pay_date), "REPORT OF NEW"),
    ("tallybook20", "job cost summary (20), stand-in", from_menu("tallybook20"), "not part of the web portal"),
    ("tallybook21", "job cost detail (21), stand-in", from_menu("tallybook21"), "not part of the web portal"),
    ("tallybook27", "active employees (27), stand-in", from_menu("tallybook27"), "not part of the web portal"),
    ("tallybook29", "employee profile (29), stand-in", from_menu("tallybook29"), "not part of the web portal"),
]

YEAR = "%02d" % (datetime.date.today().year % 100)


def first_friday(year):
    """The data tool's first weekly pay date: the first Friday of the year."""
    d = datetime.date(year, 1, 1)
    return (d + datetime.timedelta(days=(4 - d.weekday()) % 7)).strftime("%m/%d/%y")


FIRST_PAY_DATE = first_friday(2000 + int(YEAR))
TIMING = re.compile(r"workbook ([\d.]+) ms, pdf ([\d.]+) ms")


class Reports(Road):
    """The installation of one size (the main road's), walked through the reports."""

    def __init__(self, args, root, year):
        super().__init__(args, root, year)
        self.times = {}  # program -> [(wall, workbook, pdf, kb)]
        self.sizes = {}  # program -> (pdf bytes, workbook bytes)

    def run(self, key, program, method="GET", query="", fields=(), record=True, expect=None):
        page, figures, errors = run_request(self, program, method, query, fields, expect)
        if record:
            m = TIMING.search(errors)
            workbook, pdf = (float(m.group(1)), float(m.group(2))) if m else (0.0, 0.0)
            self.times.setdefault(key, []).append(
                (float(figures["wall_ms"]), workbook, pdf, int(figures["maxrss_kb"])))
        return page

    def documents(self):
        pdf = [n for n in os.listdir(self.folder) if n.upper().endswith(".PDF")]
        xlsx = [n for n in os.listdir(self.folder) if n.upper().endswith(".XLSX")]
        size = lambda names: sum(os.path.getsize(os.path.join(self.folder, n)) for n in names)
        return size(pdf), size(xlsx), xlsx

    def walk(self, runs):
        login = [("xyz", "XYZ"), ("justbegin", "T"), ("employee", "F"), ("UserID", "ADMIN"),
                 ("UserPassword", "ADMIN1"), ("getYear", self.year), ("logbutton.x", "5"), ("logbutton.y", "5")]
        menu = self.run(None, "gatehouse", "POST", fields=login, record=False, expect="Main Menu")
        entry = values(form(menu, "catalogdesk"))
        for _ in range(runs):
            reports = self.run("catalogdesk", "catalogdesk", "POST", fields=entry, expect="Payroll Reports")
        for program, _, request, expect in REPORTS:
            fields = request(self, reports)
            for _ in range(runs):
                for n in self.documents()[2]:
                    os.remove(os.path.join(self.folder, n))
                self.run(program, program, "POST", fields=fields, expect=expect)
                self.sizes[program] = self.documents()[:2]


def debug_settings(root):
    with open(os.path.join(root, "portal.conf"), "a", encoding="latin-1") as f:
        f.write("debug = on\n")


def main():
    args, sizes = bench_arguments(__doc__, "reports.py", "catalogdesk")
    results = walk_sizes(args, sizes, YEAR, Reports, debug_settings)

    print(f"\nMedian times (ms), peak memory (MB) and document sizes (kB) per report, {args.runs} runs each, "
          f"company ABC with {args.paydates} weekly pay dates of history\n")
    over = []
    rows = [("catalogdesk", "reports menu (catalogdesk)")] + [(p, label) for p, label, _, _ in REPORTS]
    for size in sizes:
        print(f"{size} employees")
        print(f"  {'report':<32}{'request':>9}{'page':>9}{'xlsx':>9}{'pdf':>9}{'MB':>8}{'pdf kB':>9}{'xlsx kB':>9}")
        for key, label in rows:
            runs = results[size].times[key]
            wall = statistics.median(r[0] for r in runs)
            xlsx = statistics.median(r[1] for r in runs)
            pdf = statistics.median(r[2] for r in runs)
            page = statistics.median(r[0] - r[1] - r[2] for r in runs)
            mb = statistics.median(r[3] for r in runs) / 1024
            pdf_kb, xlsx_kb = (s / 1024 for s in results[size].sizes.get(key, (0, 0)))
            print(f"  {label:<32}{wall:>9.1f}{page:>9.1f}{xlsx:>9.1f}{pdf:>9.1f}{mb:>8.1f}{pdf_kb:>9.0f}{xlsx_kb:>9.0f}")
            if size >= 1000 and (page >= 150 or pdf >= 300 or xlsx >= 500 or mb >= 64):
                over.append(f"{label} at {size} employees: page {page:.1f} ms, workbook {xlsx:.1f} ms, "
                            f"pdf {pdf:.1f} ms, {mb:.1f} MB")
        print()
    print("Targets at 1,000 employees: page under 150 ms, PDF under 300 ms, workbook under 500 ms, 64 MB.")
    for line in over:
        print("  over target: " + line)


if __name__ == "__main__":
    main()
