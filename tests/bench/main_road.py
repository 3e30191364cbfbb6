#!/usr/bin/env python3
"""Whole-program benchmark of the portal's main road.

For each company size it generates a data folder (one company, ABC, with N employees
and a year of weekly pay history), lays out an installation around it, and runs the
main road's page programs directly, one request at a time, through the CGI runner
(build/bench/cgi_run, which writes each request with the CGI harness and times the
program from fork to wait4):

  login check     gatehouse, employer sign-in (ADMIN of ABC)
  record page     staffedit, the first employee from the main menu
  record save     staffedit, the record form posted back with a changed city (one change
                  row written with the record)
  new employee    hireintake, a new employee saved (numbered, initial web password)
  tab pages       regionlevy, withholdform, depositsetup, offsetdesk, opened from the record
                  page's tab row, and each saved with a change (the tab's form posted back)
  user list       accountadmin, the administrator's list of the company's web users
  user save       accountadmin, a user's change saved (the password kept)
  chooser         Choice, the payroll entry's pay date and layout
  grid, new rows  wagesheet, first request of a pay date: a paycheck per weekly employee
  grid page       wagesheet, line layout of the same payroll
  grid detail     wagesheet, detail layout
  grid save       wagesheet, the line layout posted back with hours on every hourly line
  grid dialogs    wagesheet, from the saved grid: the first line's deductions dialog and
                  its save, its other-pay dialog and its save, the payroll list, the
                  missing employees, and the add, remove and clear confirmations
  totals          tallyview, all departments
  detail report   lineitemview from the totals page: the current payroll, every paycheck
  staffpick       the employee selection of the chooser, the employees of the frequency
  add check       checkappend: a paycheck added for the first employee, posted from the
                  add dialog
  remove check    checkdrop: that paycheck removed again, posted from its remove dialog
  submit confirm  wagesheet, the submit button
  export          batchsend: the export file, then the payroll emptied
  detail, export  lineitemview from the submitted totals: the export file
  export delete   batchdrop: the export file deleted
  clear           sheetwipe: a payroll made again, then cleared from the clear dialog
  job cost entry  laborsplit, the job-cost entry page of the first employee (ABC pays by
                  job), from the chooser's payroll query
  job cost save   laborsplit, that employee's lines saved (one line of 8 hours)
  job cost totals laborsplit, the totals page over the work table, with the lines of 250
                  employees (all of them at smaller sizes)
  job cost report laborsplit, the job-cost report of those lines, by job
  job cost export laborsplit, the submission: the .RDY and .JOB files, the payroll emptied

Each repetition walks the whole road (the export empties the payroll, and the clear
empties the payroll the road makes again after it, so the next repetition creates the
rows again); the export file is deleted by batchdrop in every repetition.
Printed: the median wall time and the median peak resident memory of each program
per size. Figures only; nothing here passes or fails on them.

  tests/bench/main_road.py [--build DIR] [--sizes 10,100,1000,5000] [--runs 7]
                           [--paydates 52] [--keep] [--compare OTHER_BUILD]

With --compare the same road is walked with another build as well (say one of an
earlier commit), one walk of each in turn, and both figures are printed side by side.
"""
import argparse
import html
import html.parser
import re
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(os.path.dirname(HERE))

# (key, label, target ms at 1,000 employees) of each measured step, in the order of the road
STEPS = [
    ("login", "login check (gatehouse)", 100),
    ("record", "record page (staffedit)", 100),
    ("record_save", "record save, log (staffedit)", 100),
    ("new_employee", "new employee (hireintake)", 100),
    ("tab_tax", "tab page, state tax", 100),
    ("tab_tax_save", "tab save, state tax", 100),
    ("tab_w4", "tab page, W-4", 100),
    ("tab_w4_save", "tab save, W-4", 100),
    ("tab_deposit", "tab page, direct deposit", 100),
    ("tab_deposit_save", "tab save, direct deposit", 100),
    ("tab_deductions", "tab page, deductions", 100),
    ("tab_deductions_save", "tab save, deductions", 100),
    ("tab_tax_old", "tab page, older state tax", 100),
    ("tab_other_pay", "tab page, other pay", 100),
    ("admin", "user list (accountadmin)", 100),
    ("admin_save", "user save (accountadmin)", 100),
    ("chooser", "chooser (Choice)", 100),
    ("grid_new", "grid, new rows (wagesheet)", 100),
    ("grid", "grid page, line (wagesheet)", 100),
    ("grid_detail", "grid page, detail (wagesheet)", 100),
    ("save", "grid save (wagesheet)", 100),
    ("ded_dialog", "deductions dialog (wagesheet)", 50),
    ("ded_store", "deductions save (wagesheet)", 100),
    ("oth_dialog", "other-pay dialog (wagesheet)", 50),
    ("oth_store", "other-pay save (wagesheet)", 100),
    ("print_list", "payroll list (wagesheet)", 50),
    ("missing", "missing employees (wagesheet)", 50),
    ("add_dialog", "add dialog (wagesheet)", 50),
    ("remove_dialog", "remove dialog (wagesheet)", 50),
    ("clear_dialog", "clear dialog (wagesheet)", 50),
    ("totals", "totals (tallyview)", 100),
    ("detail", "detail report (lineitemview)", 100),
    ("staffpick", "selection (staffpick)", 100),
    ("add_check", "add check (checkappend)", 50),
    ("remove_check", "remove check (checkdrop)", 50),
    ("confirm", "submit confirm (wagesheet)", 100),
    ("export", "export (batchsend)", 100),
    ("detail_export", "detail, export (lineitemview)", 100),
    ("export_delete", "export delete (batchdrop)", 50),
    ("clear", "clear (sheetwipe)", 50),
    ("job_entry", "job cost entry (laborsplit)", 50),
    ("job_save", "job cost save (laborsplit)", 100),
    ("job_totals", "job cost totals (laborsplit)", 100),
    ("job_report", "job cost report (laborsplit)", 150),
    ("job_export", "job cost export (laborsplit)", 200),
]


class Forms(html.parser.HTMLParser):
    """The forms of a page: name, action and the values a browser would post."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.forms = []
        self.form = None
        self.select = None
        self.refresh = None
        self.options = {}  # the values of each list, by its name

    def handle_starttag(self, tag, attrs):
        a = {k.lower(): (v if v is not None else "") for k, v in attrs}
        if tag == "form":
            self.form = {"name": a.get("name", ""), "action": a.get("action", ""), "fields": []}
            self.forms.append(self.form)
        elif tag == "meta" and a.get("http-equiv", "").lower() == "refresh":
            content = a.get("content", "")
            if "url=" in content.lower():
                self.refresh = content[content.lower().index("url=") + 4:]
        elif self.form is None:
            return
        elif tag == "input":
            kind = a.get("type", "text").lower()
            if kind in ("image", "submit", "button", "reset", "file"):
                self.form["fields"].append((a.get("name", ""), None, kind))
            elif kind in ("checkbox", "radio"):
                if "checked" in a:
                    self.form["fields"].append((a.get("name", ""), a.get("value", "on"), kind))
            else:
                self.form["fields"].append((a.get("name", ""), a.get("value", ""), kind))
        elif tag == "select":
            self.select = [a.get("name", ""), None, None]
        elif tag == "option" and self.select is not None:
            value = a.get("value")
            self.options.setdefault(self.select[0], []).append(value)
            if self.select[1] is None:
                self.select[1] = value
            if "selected" in a:
                self.select[2] = value

    def handle_endtag(self, tag):
        if tag == "form":
            self.form = None
        elif tag == "select" and self.select is not None:
            name, first, chosen = self.select
            if self.form is not None and name:
                self.form["fields"].append((name, chosen if chosen is not None else first or "", "select"))
            self.select = None


def parse(page):
    p = Forms()
    p.feed(page)
    return p


def form(page, name):
    for f in parse(page).forms:
        if f["name"].lower() == name.lower():
            return f
    raise RuntimeError(f"no form {name!r} on the page:\n{page[:3000]}")


def field(f, name):
    return next((v for n, v, _ in f["fields"] if n == name), None)


def values(f, button=None, change=None):
    """The pairs a browser posts for form f when `button` (an image button) is pressed."""
    out = []
    for name, value, kind in f["fields"]:
        if not name or value is None:
            continue
        if change:
            value = change(name, value, kind)
        out.append((name, value))
    if button:
        out += [(button + ".x", "5"), (button + ".y", "5")]
    return out


def link(page, program):
    """The query of the page's first link to `program`."""
    for m in __import__("re").finditer(r'HREF="([^"]*)"', page, __import__("re").I):
        href = html.unescape(m.group(1))
        if href.lower().startswith(program + ".dll?"):
            return urllib.parse.unquote(href.split("?", 1)[1], encoding="latin-1")
    raise RuntimeError(f"no link to {program} on the page:\n{page[:3000]}")


def grid_fields(page, button):
    """The grid's hidden fields as the add, remove and clear dialogs post them on, with their
    confirm button pressed."""
    keep = ("hregister", "haddendum", "hcompany", "hworkdate", "henddate", "hstartdate", "hfilter", "hwchar",
            "xxUname", "xxUpass", "cMethod")
    f = form(page, "payroll")
    return [(n, v) for n, v, _ in f["fields"] if n in keep and v is not None] + [
        ("hnewdel", "F"), (button + ".x", "5"), (button + ".y", "5")]


def q(text):
    return urllib.parse.quote(text, safe="", encoding="latin-1", errors="replace")


def run_request(site, program, method="GET", query="", fields=(), expect=None):
    """One request to a program of `site` (runner, bin, folder, settings, scratch, year) through
    cgi_run: the page, the runner's figures and the program's standard error. A program that
    fails, or a page without `expect`, raises."""
    req = os.path.join(site.scratch, "request.txt")
    out = os.path.join(site.scratch, "output.txt")
    with open(req, "w", encoding="latin-1") as f:
        f.write(f"method {method}\npath {q(f'/exes/dlls{site.year}/{program}.dll')}\n")
        if query:
            f.write(f"query {q(query)}\n")
        for name, value in fields:
            f.write(f"field {q(name)} {q(value)}\n")
    r = subprocess.run([site.runner, "--cwd", site.folder, "--settings", site.settings, "--out", out,
                        os.path.join(site.bin, program.lower()), req],
                       capture_output=True, text=True, encoding="latin-1")
    if r.returncode != 0:
        raise RuntimeError(f"cgi_run failed on {program}: {r.stderr}")
    figures = dict(item.split("=") for item in r.stdout.split())
    with open(out, encoding="latin-1") as f:
        page = f.read()
    if figures["exit"] != "0" or (expect and expect not in page):
        raise RuntimeError(f"{program} exit {figures['exit']}, expected {expect!r}:\n{r.stderr}{page[:4000]}")
    return page, figures, r.stderr


class Road:
    def __init__(self, args, root, year):
        self.args = args
        self.root = root
        self.year = year
        self.bin = os.path.join(args.build, "bin")
        self.runner = os.path.join(args.build, "bench", "cgi_run")
        self.folder = os.path.join(root, "exes", f"dlls{year}")
        self.settings = os.path.join(root, "portal.conf")
        self.scratch = tempfile.mkdtemp(prefix="bench-req-")
        self.times = {k: [] for k, _, _ in STEPS}
        self.paychecks = None  # rows of the payroll that the grid made and shows
        self.hired = 0  # new employees saved so far (each walk hires under a new number)
        self.job_lines = None  # employees with job-cost lines in the job-cost steps
        self.dialogs_built = None  # whether the grid opens its dialogs (has_dialogs)

    def has(self, program):
        """Whether the build has the program (a build of an earlier commit, walked with
        --compare, may not have every one)."""
        return os.access(os.path.join(self.bin, program.lower()), os.X_OK)

    def run(self, step, program, method="GET", query="", fields=(), record=True, expect=None):
        page, figures, _ = run_request(self, program, method, query, fields, expect)
        if record:
            self.times[step].append((float(figures["wall_ms"]), int(figures["maxrss_kb"])))
        return page

    def walk(self, runs):
        login = [("xyz", "XYZ"), ("justbegin", "T"), ("employee", "F"), ("UserID", "ADMIN"),
                 ("UserPassword", "ADMIN1"), ("getYear", self.year), ("logbutton.x", "5"), ("logbutton.y", "5")]
        for _ in range(runs):
            menu = self.run("login", "gatehouse", "POST", fields=login, expect="Main Menu")
        if self.has("staffedit"):
            self.employees(menu, runs)
        admin = values(form(menu, "accountadmin1"))
        for _ in range(runs if self.has("accountadmin") else 0):
            users = self.run("admin", "accountadmin", "POST", fields=admin, expect="Payroll Reports")
            change = self.run("admin", "accountadmin", "POST", fields=values(form(users, "payroll"), "usrchange"),
                              record=False, expect="usrsaveChange")
            saved = self.run("admin_save", "accountadmin", "POST",
                             fields=values(form(change, "payroll"), "usrsaveChange"), expect="usrnew")
            if "Nothing saved" in saved:
                raise RuntimeError("the user save failed:\n" + saved[:4000])
        choice = values(form(menu, "choice"))
        for _ in range(runs):
            chooser = self.run("chooser", "Choice", "POST", fields=choice, expect="choice")
        start = values(form(chooser, "choice"), "choose", lambda n, v, k: "B" if n == "cMethod" else v)
        refresh = parse(self.run("chooser", "Choice", "POST", fields=start, record=False)).refresh
        if not refresh or "?" not in refresh:
            raise RuntimeError("the chooser did not open the grid")
        line_query = urllib.parse.unquote(refresh.split("?", 1)[1], encoding="latin-1")
        detail_query = line_query[:-1] + "A"
        for _ in range(runs):
            self.run("grid_new", "wagesheet", query=line_query, expect="payroll")
            grid = self.run("grid", "wagesheet", query=line_query, expect="payroll")
            self.paychecks = field(form(grid, "payroll"), "hrecords")
            self.run("grid_detail", "wagesheet", query=detail_query, expect="payroll")

            def hours(name, value, kind):
                return "40.00" if kind == "text" and name.startswith("Hours") else value

            saved = self.run("save", "wagesheet", "POST", fields=values(form(grid, "payroll"), "refresh", hours),
                             expect="payroll")
            if "NOT saved" in saved:
                raise RuntimeError("the grid save failed:\n" + saved[:4000])
            if self.has_dialogs(saved):
                self.dialogs(saved)
            totals = values(form(saved, "tallyview"), "refresh")
            tally = self.run("totals", "tallyview", "POST", fields=totals, expect="Totals")
            # The payroll's actions (a build walked with --compare may lack them).
            actions = self.has("lineitemview")
            if actions:
                self.run("detail", "lineitemview", query=link(tally, "lineitemview"), expect="Detailed Report")
                self.actions(chooser, grid)
            confirm = self.run("confirm", "wagesheet", "POST", fields=values(form(saved, "payroll"), "batchsend"),
                               expect="batchsend")
            submit = values(form(confirm, next(f["name"] for f in parse(confirm).forms
                                               if f["action"].lower().startswith("batchsend"))), "AllSave")
            submitted = self.run("export", "batchsend", "POST", fields=submit, expect="Submitted")
            data = os.path.join(self.root, "data", f"DATA{self.year}")
            exports = [n for n in os.listdir(data) if n.upper().endswith(".RDY")]
            if not exports:
                raise RuntimeError("the export wrote no file")
            if not actions:
                for n in exports:
                    os.remove(os.path.join(data, n))
                continue
            exported = self.run("detail_export", "lineitemview", query=link(submitted, "lineitemview"),
                                expect="Detailed Report")
            menu_state = values(form(exported, "mainmenu"))
            for n in exports:
                self.run("export_delete", "batchdrop", "POST", fields=menu_state + [("rdyfile", n)],
                         expect="Deleting the Exported File")
            if any(n.upper().endswith(".RDY") for n in os.listdir(data)):
                raise RuntimeError("batchdrop left the export")
            # A payroll made again, and cleared.
            again = self.run("grid_new", "wagesheet", query=line_query, record=False, expect="payroll")
            if self.has_dialogs(again):
                page = self.grid_post("clear_dialog", again, "clearall", "Clearing Current Payroll", record=False)
                clear = values(form(page, "clearpayroll"), "AllSave")
            else:
                clear = grid_fields(again, "AllSave")
            cleared = self.run("clear", "sheetwipe", "POST", fields=clear, expect="Cleared Payroll")
            if "paycheck(s) cleared" not in cleared:
                raise RuntimeError("the clear failed:\n" + cleared[:4000])

        if self.has("laborsplit"):
            self.job_cost(line_query, runs)

    def job_cost(self, payroll_query, runs):
        """Job cost, after the grid's road: the entry page of the first employee and a save
        of that employee's lines; the lines and the payroll row stay from one run to the
        next (every save replaces the same lines)."""
        query = payroll_query[:-1] + "A"
        cents = __import__("decimal").Decimal("0.01")
        for _ in range(runs):
            entry = self.run("job_entry", "laborsplit", query=query, expect="Job Cost Payroll")
            f = form(entry, "laborsplit")
            rate = __import__("decimal").Decimal(field(f, "nCol3_1") or "0")
            gross = str((rate * 8).quantize(cents, rounding=__import__("decimal").ROUND_HALF_UP))

            def line(name, value, kind):
                return {"nCol2_1": "8.00", "nCol4_1": gross}.get(name, value)

            saved = self.run("job_save", "laborsplit", "POST", fields=values(f, "jobcwrite", line),
                             expect="Job Cost Payroll")
            if "NOT saved" in saved:
                raise RuntimeError("the job-cost save failed:\n" + saved[:4000])

        # The lines of up to 250 employees, one save each, kept aside so that every export
        # run starts from the same payroll.
        page = self.run("job_entry", "laborsplit", query=query, record=False, expect="Job Cost Payroll")
        f = form(page, "laborsplit")
        entries = parse(page).options.get("getSSN", [])[:250]
        for entry in entries:
            def employee(name, value, kind, entry=entry):
                return {"getSSN": entry, "nCol2_1": "8.00", "nCol3_1": "20.00", "nCol4_1": "160.00"}.get(name, value)

            self.run("job_save", "laborsplit", "POST", fields=values(f, "jobcwrite", employee), record=False,
                     expect="Job Cost Payroll")
        data = os.path.join(self.root, "data", f"DATA{self.year}")
        kept = {n: open(os.path.join(data, n), "rb").read() for n in os.listdir(data)
                if n.upper() in ("ABC_JTMP.DBF", "ABC_TEXT.DBF", "ABC_TEXT.CDX")}
        self.job_lines = len(entries)
        for _ in range(runs):
            for n, content in kept.items():
                with open(os.path.join(data, n), "wb") as out:
                    out.write(content)
            for n in os.listdir(data):
                if n.upper().endswith((".RDY", ".JOB")):
                    os.remove(os.path.join(data, n))
            self.run("job_totals", "laborsplit", "POST", fields=values(f, "printjt"), expect="Payroll Totals")
            self.run("job_report", "laborsplit", "POST", fields=values(f, "lprintJ"), expect="Sorted by JOB ID")
            self.run("job_export", "laborsplit", "POST", fields=values(f, "gosubmit"), expect="Submitted file")
        # The next walk (--compare walks the road once per repetition) starts without them.
        for n in os.listdir(data):
            if n.upper().endswith((".RDY", ".JOB")):
                os.remove(os.path.join(data, n))

    def has_dialogs(self, grid):
        """Whether the grid of this build opens its dialogs (one of an earlier commit, walked
        with --compare, shows the grid again for a dialog's button). Asked once per walk."""
        if self.dialogs_built is None:
            page = self.run("ded_dialog", "wagesheet", "POST",
                            fields=values(form(grid, "payroll"), "ButDed" + self.first_key(grid)), record=False)
            self.dialogs_built = "Deductions Data" in page
        return self.dialogs_built

    def grid_post(self, step, grid, button, expect, record=True):
        """The grid's form posted with `button` pressed (as a browser does, the line values
        with it)."""
        return self.run(step, "wagesheet", "POST", fields=values(form(grid, "payroll"), button), expect=expect,
                        record=record)

    @staticmethod
    def first_key(grid):
        """The paycheck key of the grid's first line (its row buttons end in it)."""
        return next(n[len("ButDed"):] for n, _, _ in form(grid, "payroll")["fields"] if n.startswith("ButDed"))

    def dialogs(self, grid):
        """The first line's deductions and other pay, each opened and saved as it stands, the
        payroll list, the missing employees, and the add, remove and clear confirmations
        (opened only; the action programs are walked in actions())."""
        key = self.first_key(grid)
        page = self.grid_post("ded_dialog", grid, "ButDed" + key, "Deductions Data")
        saved = self.run("ded_store", "wagesheet", "POST", fields=values(form(page, "deductions"), "AllSave"),
                         expect="payroll")
        if "NOT saved" in saved or "Another user" in saved:
            raise RuntimeError("the deductions save failed:\n" + saved[:4000])
        page = self.grid_post("oth_dialog", grid, "ButOth" + key, "Other Pay Entries")
        saved = self.run("oth_store", "wagesheet", "POST", fields=values(form(page, "sidewage"), "AllSave"),
                         expect="payroll")
        if "NOT saved" in saved or "Another user" in saved:
            raise RuntimeError("the other-pay save failed:\n" + saved[:4000])
        self.grid_post("print_list", grid, "printre", "Payroll Data Report")
        self.grid_post("missing", grid, "leftover", "Missing Employees")
        self.grid_post("add_dialog", grid, "addempl", "addWorker")
        self.grid_post("remove_dialog", grid, "ButDel" + key, "Remove Employee")
        self.grid_post("clear_dialog", grid, "clearall", "Clearing Current Payroll")

    def actions(self, chooser, grid):
        """The employee selection, and a paycheck added and removed again (from the add and
        remove dialogs where the build has them)."""
        pick = values(form(chooser, "choice"), "pick", lambda n, v, k: "B" if n == "cMethod" else v)
        self.run("staffpick", "staffpick", "POST", fields=pick, expect="staffpick")
        first = field(form(grid, "payroll"), "aa00001")  # "(0101) BAKER, MARY"
        emp = first[1:5]
        fields = grid_fields(grid, "AllSave")
        dialogs = self.has_dialogs(grid)
        if dialogs:
            page = self.grid_post("add_dialog", grid, "addempl", "addWorker", record=False)
            options = [html.unescape(o) for o in re.findall(r'<OPTION VALUE="([^"]*)">', page)]
            worker = next(o for o in options if o.startswith(emp + " - "))
            fields = values(form(page, "addemployee"), "AllSave", lambda n, v, k: worker if n == "addWorker" else v)
        else:
            fields = fields + [("addWorker", emp)]
        added = self.run("add_check", "checkappend", "POST", fields=fields, expect="Adding Employee")
        if "Database problem" in added:
            raise RuntimeError("the paycheck was not added:\n" + added[:4000])
        back = self.run("grid", "wagesheet", "POST", fields=values(form(added, "wagesheet"), "backpayr"),
                        record=False, expect="payroll")
        keys = [n[len("ButDel"):] for n, _, kind in form(back, "payroll")["fields"]
                if n.startswith("ButDel" + emp) and len(n) > len("ButDel") + 4]
        if not keys:
            raise RuntimeError("no added paycheck on the grid")
        if dialogs:
            page = self.grid_post("remove_dialog", back, "ButDel" + keys[-1], "Remove Employee", record=False)
            remove = values(form(page, "removecheck"), "AllSave")
        else:
            remove = grid_fields(grid, "AllSave") + [("hssn", keys[-1])]
        removed = self.run("remove_check", "checkdrop", "POST", fields=remove, expect="Delete Employee")
        if "NOT removed" in removed or "Not removed" in removed:
            raise RuntimeError("the paycheck was not removed:\n" + removed[:4000])

    def employees(self, menu, runs):
        """The employee record page, its save with the change log, a new employee."""
        chge = values(form(menu, "chge"))
        for i in range(runs):
            page = self.run("record", "staffedit", "POST", fields=chge, expect="Change Employe Data")

            def city(name, value, kind, i=i):
                return f"BENCH CITY {i}" if name == "City" else value

            saved = self.run("record_save", "staffedit", "POST", fields=values(form(page, "oldempl"), "AllSave", city),
                             expect="Change Employe Data")
            if "Not saved" in saved:
                raise RuntimeError("the record save kept fields:\n" + saved[:4000])
        # The settings tabs, as the record page's tab row links to them, and their saves.
        tabs = [("tab_tax", "regionlevy", "regionlevy", lambda i: {"FICA": "on" if i % 2 else ""}),
                ("tab_w4", "withholdform", "offsetdesk", lambda i: {"w4-1": "on", "w4-3": str(1000 + i)}),
                ("tab_deposit", "depositsetup", "depositsetup",
                 lambda i: {"r2c1": "BENCH BANK", "r2c2": "121000358", "r2c3": f"ACC{i}", "r2c4": "C"}),
                ("tab_deductions", "offsetdesk", "offsetdesk", lambda i: {"aray2": "Amount", "nnDed2": f"{i}.50"})]
        for key, program, name, change in tabs:
            m = re.search(r'HREF="' + program + r'\.dll\?([^"]*)"', page)
            if not m:
                raise RuntimeError(f"no {program} tab on the record page")
            query = html.unescape(m.group(1))
            for i in range(runs):
                tab = self.run(key, program, query=query, expect="Emp_no")

                def changed(fname, value, kind, i=i, change=change):
                    return change(i).get(fname, value)

                f = values(form(tab, name), "AllSave", changed)
                for extra, v in change(i).items():
                    if v and not any(n == extra for n, _ in f):
                        f.append((extra, v))
                f = [(n, v) for n, v in f if not (n in change(i) and change(i)[n] == "")]
                saved = self.run(key + "_save", program, "POST", fields=f, expect="Emp_no")
                if "NOT saved" in saved or "Not saved" in saved:
                    raise RuntimeError(f"the {program} save failed:\n" + saved[:4000])
        # The older state tax tab takes the tax tab's page state; the other-pay tab only shows.
        for key, program, link in [("tab_tax_old", "leavebook", "regionlevy"), ("tab_other_pay", "sidewage", "sidewage")]:
            m = re.search(r'HREF="' + link + r'\.dll\?([^"]*)"', page) or re.search(r'HREF="' + link + r'\.dll\?([^"]*)"', tab)
            if not m:
                raise RuntimeError(f"no {link} tab on the record page")
            for _ in range(runs):
                self.run(key, program, query=html.unescape(m.group(1)), expect="Emp_no" if program == "leavebook" else "Other Pay")
        empty = self.run("new_employee", "hireintake", "POST", fields=values(form(menu, "newe")), record=False,
                         expect="New Employe Data")
        for _ in range(runs):
            i = self.hired
            self.hired += 1

            def hire(name, value, kind, i=i):
                new = {"First": "BENCH", "Last": f"HIRE{i}", "Address": "1 BENCH ST", "State": "CA",
                       "SSN": f"900-00-{1000 + i}"}
                return new.get(name, value)

            added = self.run("new_employee", "hireintake", "POST", fields=values(form(empty, "oldempl"), "AllSave", hire),
                             expect="New employee added")

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)


def make_site(args, size, year):
    root = tempfile.mkdtemp(prefix=f"portal-bench-{size}-")
    data = os.path.join(root, "data", f"DATA{year}")
    os.makedirs(data)
    bin_dir = os.path.join(args.build, "bin")
    made = subprocess.run([os.path.join(bin_dir, "portal-data"), "create", "--dir", data, "--year", year,
                           "--company", "ABC", "--employees", str(size), "--paydates", str(args.paydates)],
                          capture_output=True, text=True, check=True)
    subprocess.run([os.path.join(bin_dir, "portal-install"), "--root", root, "--bin", bin_dir, "--years", year,
                    "--no-pictures"], capture_output=True, text=True, check=True)
    return root, made.stdout.strip().splitlines()[0]


def walk_sizes(args, sizes, year, walker, prepare=None):
    """For each size: a new installation (`prepare(root)` may change it), `walker(args, root,
    year).walk(args.runs)`, then the installation removed (kept with --keep). Returns the
    walkers by size."""
    results = {}
    for size in sizes:
        root, made = make_site(args, size, year)
        if prepare:
            prepare(root)
        print(f"{size} employees: {made}", file=sys.stderr)
        walk = walker(args, root, year)
        try:
            walk.walk(args.runs)
        finally:
            done_with(args, walk, root)
        results[size] = walk
    return results


def done_with(args, walk, root):
    """The walker's scratch files removed, and the installation (kept with --keep)."""
    walk.close()
    if args.keep:
        print(f"  installation kept in {root}", file=sys.stderr)
    else:
        shutil.rmtree(root, ignore_errors=True)


def bench_arguments(doc, script, program, sizes="10,100,1000"):
    """The benchmarks' command line: the arguments and the sizes. Ends the script when the
    runner, the data tool or `program` is not built."""
    ap = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(REPOSITORY, "build"))
    ap.add_argument("--sizes", default=sizes)
    ap.add_argument("--compare", metavar="BUILD",
                    help="another build (such as one of an earlier commit) walked in turn with this one")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--paydates", type=int, default=52)
    ap.add_argument("--keep", action="store_true", help="leave the installations on disk")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    if getattr(args, "compare", None):
        args.compare = os.path.abspath(args.compare)
    sizes = [int(s) for s in args.sizes.split(",") if s]
    for tool in (os.path.join("bench", "cgi_run"), os.path.join("bin", "portal-data"), os.path.join("bin", program)):
        if not os.access(os.path.join(args.build, tool), os.X_OK):
            sys.exit(f"{script}: {os.path.join(args.build, tool)} is not built (scripts/build, or --build DIR)")
    return args, sizes


def compare_sizes(args, sizes, year):
    """Each size walked with this build and with --compare's, one walk of each in turn, so
    that both see the same machine. Returns {size: (ours, theirs)}."""
    other = argparse.Namespace(**vars(args))
    other.build = args.compare
    results = {}
    for size in sizes:
        sites = [make_site(args, size, year), make_site(other, size, year)]
        print(f"{size} employees: {sites[0][1]}", file=sys.stderr)
        walks = [Road(args, sites[0][0], year), Road(other, sites[1][0], year)]
        try:
            for _ in range(args.runs):
                for w in walks:
                    w.walk(1)
        finally:
            for w, (root, _) in zip(walks, sites):
                done_with(args, w, root)
        results[size] = walks
    return results


def print_comparison(args, sizes, results):
    print(f"\nMedian wall time (ms) and peak memory (MB) per program, {args.runs} runs each, "
          f"company ABC with {args.paydates} weekly pay dates of history, this build ({args.build}) "
          f"and the other ({args.compare}), walked in turn\n")
    print(f"{'program':<32}" + "".join(f"{str(s) + ' employees':>44}" for s in sizes))
    print(f"{'paychecks in the payroll':<32}" + "".join(f"{results[s][0].paychecks:>44}" for s in sizes))
    print(f"{'':<32}" + "".join(f"{'ms':>12}{'MB':>10}{'other ms':>12}{'other MB':>10}" for _ in sizes))
    for key, label, _ in STEPS:
        row = f"{label:<32}"
        for s in sizes:
            for walk in results[s]:
                runs = walk.times[key] or [(float("nan"), 0)]
                row += f"{statistics.median(t for t, _ in runs):>12.1f}{statistics.median(m for _, m in runs) / 1024:>10.1f}"
        print(row)


def main():
    args, sizes = bench_arguments(__doc__, "main_road.py", "wagesheet", sizes="10,100,1000,5000")
    year = "%02d" % (__import__("datetime").date.today().year % 100)

    if args.compare:
        print_comparison(args, sizes, compare_sizes(args, sizes, year))
        return
    results = walk_sizes(args, sizes, year, Road)

    print(f"\nMedian wall time (ms) and peak memory (MB) per program, {args.runs} runs each, "
          f"company ABC with {args.paydates} weekly pay dates of history\n")
    head = f"{'program':<32}" + "".join(f"{str(s) + ' employees':>22}" for s in sizes)
    print(head)
    print(f"{'paychecks in the payroll':<32}" + "".join(f"{results[s].paychecks:>22}" for s in sizes))
    print(f"{'':<32}" + "".join(f"{'ms':>12}{'MB':>10}" for _ in sizes))
    over = []
    for key, label, target in STEPS:
        row = f"{label:<32}"
        for s in sizes:
            runs = results[s].times[key] or [(float("nan"), 0)]
            ms = statistics.median(t for t, _ in runs)
            mb = statistics.median(m for _, m in runs) / 1024
            row += f"{ms:>12.1f}{mb:>10.1f}"
            # The job-cost steps with the lines of 250 employees have targets of their own.
            limit = (6 if key == "chooser" else 50 if key == "job_entry" else target
                     if key in ("job_totals", "job_report", "job_export") else min(target, 40 if s == 1000 else 100))
            if s >= 1000 and (ms >= limit or mb >= 32):
                over.append(f"{label} at {s} employees: {ms:.1f} ms, {mb:.1f} MB")
        print(row)
    print(f"{'employees with job-cost lines':<32}" + "".join(f"{results[s].job_lines or 0:>22}" for s in sizes))
    print("\nTargets: under 100 ms and 32 MB per program at 1,000 and at 5,000 employees; "
          "under 40 ms at 1,000; the chooser under 6 ms; the job-cost entry page, the paycheck "
          "actions and the export deletion under 50 ms; with the job-cost lines of 250 employees "
          "the job-cost totals under 100 ms, its report under 150 ms and its export under 200 ms.")
    for line in over:
        print("  over target: " + line)


if __name__ == "__main__":
    main()
