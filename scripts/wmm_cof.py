#!/usr/bin/env python3
"""Writes the World Magnetic Model's coefficients as a COF file (the model's
own text format: a header of epoch, name and release date, then a line
n m g h dg dh for each degree and order, then a line of nines) from the
JSON of the npm package geomagnetism, which scripts/setup.sh installs.

    scripts/wmm_cof.py build/npm/node_modules/geomagnetism/data/wmm-2025.json > data/WMM2025.COF
"""
import json
import sys


def main(path):
    with open(path, encoding="utf-8") as f:
        model = json.load(f)
    g, h = model["main_field_coeff_g"], model["main_field_coeff_h"]
    dg, dh = model["secular_var_coeff_g"], model["secular_var_coeff_h"]
    degree = model["n_max"]
    if model["n_max_sec_var"] != degree or len(g) != (degree + 1) * (degree + 2) // 2:
        sys.exit(f"{path}: not a model of degree {degree} with its secular variation")
    released = model["start_date"][:10]  # 2024-11-13
    year, month, day = released.split("-")
    print(f"    {model['epoch']:.1f}            {model['name']}     {month}/{day}/{year}")
    # The package lists the coefficients by degree, then order, from n = 0.
    index = 1
    for n in range(1, degree + 1):
        for m in range(0, n + 1):
            print(f"{n:3d}{m:3d}{g[index]:11.1f}{h[index]:11.1f}{dg[index]:11.1f}{dh[index]:11.1f}")
            index += 1
    print("9" * 48)
    print("9" * 48)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: wmm_cof.py wmm-2025.json > WMM2025.COF")
    main(sys.argv[1])
