#!/usr/bin/env python3
"""Checks a results document of vdproc --json against the text table the same run wrote.

usage: check_results.py run|series RESULTS.json TABLE.txt
       check_results.py batch RESULTS.json FAILED
  run:    one file's object, against tabl.txt
  series: {"runs", "summary"}, against tabsum.txt (the rows of every run in turn)
  batch:  the runs of vdproc --batch in the order of their paths, FAILED of them failed;
          prints the number of rows the same results make as CSV
Exit 0 when the document is strict JSON of the expected shape and every peak carries the
numbers the table prints (null exactly where the table shows "-"); otherwise the first fault
on stderr and exit 1.
"""
import json
import math
import sys

NUMBER = (int, float)
PEAK_KEYS = ["n", "t", "t_rel", "h", "b", "k_asym", "area", "area_pct", "conc", "name", "status"]
# System suitability follows the table's keys: a number, or null where it shows "-".
SUITABILITY_KEYS = ["k_prime", "plates", "resolution", "tailing", "asymmetry"]
CONDITION_TEXTS = ["detector", "gas", "column", "temp_program", "sm", "note"]
CONDITION_NUMBERS = ["frequency_hz", "decimation", "points", "duration_s", "range_exponent",
                     "attenuation", "channel_factor"]
METHOD_TEXTS = ["name", "calibration", "ref_substance"]
METHOD_NUMBERS = ["filter_time_ms", "min_peak_mv", "marking_mode", "ident_criterion",
                  "rt_tolerance_pct", "ref_peak", "quant_method", "std_peak", "std_amount",
                  "std_divisor", "area_method"]


class Fault(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Fault(what)


def is_number(v):
    return isinstance(v, NUMBER) and not isinstance(v, bool) and math.isfinite(v)


def strict(name):
    raise Fault("not JSON: " + name)


def check_fields(obj, texts, numbers, where):
    expect(isinstance(obj, dict), where + " is not an object")
    for k in texts:
        expect(isinstance(obj.get(k), str), f"{where}.{k} is not a text")
    for k in numbers:
        expect(is_number(obj.get(k)), f"{where}.{k} is not a number")


def same(value, cut, decimals, where):
    """value as the table's w:d (or exponent) text shows it."""
    cut = cut.strip()
    if cut == "-":
        expect(value is None, f"{where}: the table shows '-', the results {value!r}")
        return
    expect(is_number(value), f"{where}: the table shows {cut}, the results {value!r}")
    shown = float(cut)
    if "E" in cut:
        ok = abs(value - shown) <= 0.051 * abs(shown)
    else:
        ok = abs(value - shown) <= 0.5 * 10 ** -decimals + 1e-9
    expect(ok, f"{where}: the table shows {cut}, the results {value!r}")


def check_run(run, rows, series, where):
    expect(isinstance(run, dict), where + " is not an object")
    expect(isinstance(run.get("file"), str) and run["file"], where + ".file is missing")
    check_fields(run.get("conditions"), CONDITION_TEXTS, CONDITION_NUMBERS, where + ".conditions")
    check_fields(run.get("method"), METHOD_TEXTS, METHOD_NUMBERS, where + ".method")
    peaks = run.get("peaks")
    expect(isinstance(peaks, list), where + ".peaks is not a list")
    expect(len(peaks) <= len(rows), f"{where}: more peaks than table rows")
    for i, p in enumerate(peaks):
        at = f"{where}.peaks[{i}]"
        expect(isinstance(p, dict), at + " is not an object")
        expect(list(p.keys()) == PEAK_KEYS + SUITABILITY_KEYS, f"{at}: keys {list(p.keys())}")
        for key in SUITABILITY_KEYS:
            expect(p[key] is None or is_number(p[key]), f"{at}.{key} is {p[key]!r}")
        expect(i == 0 or p["plates"] is None or p["plates"] > 0, f"{at}.plates is {p['plates']}")
        row = rows[i]
        expect(p["n"] == int(row[0:3]), f"{at}.n is {p['n']}, the table's {row[0:3]}")
        relative = p["t_rel"] is not None
        same(p["t_rel"] if relative else p["t"], row[3:11], 3 if relative else 2, at + ".t")
        expect(is_number(p["t"]), at + ".t is not a number")
        same(p["h"], row[11:21], 3, at + ".h")
        same(p["b"], row[21:28], 1, at + ".b")
        same(p["k_asym"], row[28:36], 1, at + ".k_asym")
        same(p["area"], row[36:46], 3, at + ".area")
        same(p["area_pct"], row[46:54], 2, at + ".area_pct")
        same(p["conc"], row[54:64], 3, at + ".conc")
        # the summary row puts the name after the first 64 columns and a space
        name = row[68:] if not series else row[65:]
        expect(p["name"] == name, f"{at}.name {p['name']!r}, the table's {name!r}")
        if series and p["name"] == "?":
            expect(p["status"] is None, at + ".status of '?' in a series is not null")
        else:
            expect(isinstance(p["status"], str) and p["status"], at + ".status is missing")
    return len(peaks)


def check_batch(doc, failed):
    expect(isinstance(doc, dict) and set(doc) == {"runs", "summary"}, "keys of the batch")
    runs = doc["runs"]
    files = [r.get("file") for r in runs]
    expect(files == sorted(files), "the runs are not in the order of their paths")
    rows = 0
    bad = 0
    for i, run in enumerate(runs):
        if "error" in run:
            expect(set(run) == {"file", "error"} and isinstance(run["error"], str)
                   and run["error"], f"runs[{i}]: a failed run is its file and error only")
            bad += 1
            rows += 1
            continue
        peaks = run.get("peaks")
        expect(isinstance(peaks, list) and peaks, f"runs[{i}] has no peaks")
        # no table to compare with: the shape, and the nulls where the table has "-"
        for j, p in enumerate(peaks):
            expect(list(p.keys())[:len(PEAK_KEYS)] == PEAK_KEYS, f"runs[{i}].peaks[{j}] keys")
            expect((p["conc"] is None) == (p["name"] == "?"), f"runs[{i}].peaks[{j}].conc")
        check_run(run, [row_of(p) for p in peaks], False, f"runs[{i}]")
        rows += len(peaks)
    expect(bad == failed, f"{bad} failed runs, {failed} expected")
    expect(doc["summary"] == {"files": len(runs), "processed": len(runs) - bad, "failed": bad},
           f"summary {doc['summary']}")
    print(rows + 1)


def row_of(p):
    """The table row a peak stands for, to check the shape of a run that has no table."""
    def f(v, w, d):
        return "-".rjust(w) if v is None else f"{v:{w}.{d}f}"
    return (f"{p['n']:3d}" + f(p["t_rel"] if p["t_rel"] is not None else p["t"], 8,
                                3 if p["t_rel"] is not None else 2)
            + f(p["h"], 10, 3) + f(p["b"], 7, 1) + f(p["k_asym"], 8, 1) + f(p["area"], 10, 3)
            + f(p["area_pct"], 8, 2) + f(p["conc"], 10, 3) + "    " + p["name"])


def main():
    mode, results, table = sys.argv[1:4]
    with open(results, encoding="utf-8") as f:
        doc = json.load(f, parse_constant=strict)
    if mode == "batch":
        check_batch(doc, int(table))
        return
    with open(table, encoding="cp1251", newline="") as f:
        lines = [l.rstrip("\r\n") for l in f]
    if mode == "run":
        check_run(doc, lines[4:], False, "run")
        expect(len(doc["peaks"]) == len(lines) - 4, "peaks and table rows differ in number")
    else:
        expect(isinstance(doc, dict) and set(doc) == {"runs", "summary"}, "keys of the series")
        rows = lines[3:]
        used = 0
        for i, run in enumerate(doc["runs"]):
            used += check_run(run, rows[used:], True, f"runs[{i}]")
        expect(used == len(rows), f"{used} peaks for {len(rows)} summary rows")
        expect(doc["summary"] == {"files": len(doc["runs"]), "peaks": used},
               f"summary {doc['summary']}")


if __name__ == "__main__":
    try:
        main()
    except Fault as e:
        print("check_results:", e, file=sys.stderr)
        sys.exit(1)
