#!/usr/bin/env python3
"""The benchmark's output in each of Google Benchmark's formats.

Usage: bench_formats_test.py BENCHMARK

With --benchmark_format=json or csv, stdout holds what Google Benchmark
prints and nothing else, so that tools can read it, and the ratios to the
floors go to stderr; with the console format they follow its table on
stdout. Runs one cheap pair of benchmarks (a measurement and its floor) for
a moment each.
"""

import csv
import io
import json
import subprocess
import sys

PAIR = ("BM_FilterName", "BM_FilterNameFloor")
RATIO = f"{PAIR[0]:<17} "  # the start of its ratio line


def run(benchmark, output_format):
    result = subprocess.run(
        [benchmark, f"--benchmark_filter=^({'|'.join(PAIR)})$", "--benchmark_min_time=0.01",
         f"--benchmark_format={output_format}"],
        capture_output=True, text=True, timeout=300, check=False)
    if result.returncode != 0:
        raise AssertionError(f"{output_format}: exit {result.returncode}\n{result.stderr}")
    return result.stdout, result.stderr


def ratio_lines(text):
    return [line for line in text.splitlines() if line.startswith(RATIO) and "x " in line]


def main():
    benchmark = sys.argv[1]
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    out, err = run(benchmark, "json")
    try:
        names = [entry["name"] for entry in json.loads(out)["benchmarks"]]
        check(names == list(PAIR), f"json: benchmarks {names}")
    except (ValueError, KeyError) as error:
        check(False, f"json: stdout is no Google Benchmark JSON ({error}):\n{out}")
    check(len(ratio_lines(err)) == 1, f"json: no ratio on stderr:\n{err}")

    out, err = run(benchmark, "csv")
    rows = list(csv.reader(io.StringIO(out)))
    check(bool(rows) and rows[0][:2] == ["name", "iterations"], f"csv: header {rows[:1]}")
    check([row[0] for row in rows[1:]] == list(PAIR), f"csv: stdout holds more than rows:\n{out}")
    check(len(ratio_lines(err)) == 1, f"csv: no ratio on stderr:\n{err}")

    out, err = run(benchmark, "console")
    check(len(ratio_lines(out)) == 1, f"console: no ratio after the table:\n{out}")
    check(not ratio_lines(err), "console: the ratio on stderr")

    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
